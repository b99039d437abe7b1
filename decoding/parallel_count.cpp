#include "parallel_count.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include "inputs/input_forms.h"
#include "kiss_count_reader.h"
#include "kiss_reader.h"

namespace corvane {

std::vector<std::size_t> CutPoints(std::span<const std::uint8_t> bytes, int parts) {
  std::vector<std::size_t> cuts;
  for (int part = 1; part < parts; ++part) {
    std::size_t from = bytes.size() / static_cast<std::size_t>(parts) * static_cast<std::size_t>(part);
    if (!cuts.empty()) from = std::max(from, cuts.back() + 1);
    if (from >= bytes.size()) break;
    const void* fend = std::memchr(bytes.data() + from, kFend, bytes.size() - from);
    if (fend == nullptr) break;
    cuts.push_back(static_cast<std::size_t>(static_cast<const std::uint8_t*>(fend) - bytes.data()));
  }
  return cuts;
}

namespace {

// What a decoder with no store and no observer reads of a frame besides its
// length: the command byte and the address field, positions 1 to 15.
constexpr std::size_t kPositionsACountReads = 15;

// One part's decode: frames from a reader that hands on only the positions
// a count reads.
class PartCount {
 public:
  explicit PartCount(std::string_view name) : reader_(kPositionsACountReads) { decoder_.BeginInput(name); }
  void Feed(std::span<const std::uint8_t> bytes) {
    bytes_ += bytes.size();
    reader_.Feed(bytes, decoder_);
  }
  FileSummary End() {
    reader_.Finish(decoder_);
    FileSummary reading;
    reading.bytes = bytes_;
    reading.form = InputForm::Kiss;
    reading.bytesBeforeFirstFend = reader_.Drops().bytesBeforeFirstFend;
    reading.brokenEscapes = reader_.Drops().brokenEscapes;
    return decoder_.EndInput(std::move(reading));
  }

 private:
  LogDecoder decoder_{static_cast<DecodeObserver*>(nullptr)};
  KissCountReader reader_;
  std::uint64_t bytes_ = 0;
};

// Where the parts run: from one cut's FEND to the next one's, included. The
// cut FENDs belong to both parts they join: each ends one part's last frame
// and opens the next part's first.
struct Part {
  std::uint64_t begin, end;
};
std::vector<Part> PartsOf(std::uint64_t size, std::span<const std::size_t> cuts) {
  std::vector<Part> parts;
  std::uint64_t begin = 0;
  for (const std::size_t cut : cuts) {
    parts.push_back({begin, cut + 1});
    begin = cut;
  }
  parts.push_back({begin, size});
  return parts;
}

// Decodes every part on a thread of its own; `feed(part, counter)` hands the
// part's bytes to its decoder and gives false when they could not be read.
template <typename Feed>
std::optional<FileSummary> CountParts(std::uint64_t size, std::span<const std::size_t> cuts, std::string_view name,
                                      const Feed& feed) {
  const std::vector<Part> parts = PartsOf(size, cuts);
  std::vector<std::optional<FileSummary>> counted(parts.size());
  const auto count = [&](std::size_t i) {
    PartCount counter(name);
    if (feed(parts[i], counter)) counted[i] = counter.End();
  };
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 1; i < parts.size(); ++i) threads.emplace_back(count, i);
    count(0);
  }
  FileSummary total;
  total.path = std::string(name);
  total.bytes = size;
  for (const std::optional<FileSummary>& part : counted) {
    if (!part) return std::nullopt;
    total.frames += part->frames;
    total.pointingRecords += part->pointingRecords;
    total.records += part->records;
    total.cutOffFrames += part->cutOffFrames;
    total.rejectedFrames += part->rejectedFrames;
    total.rejectedAsTooShort += part->rejectedAsTooShort;
    total.bytesBeforeFirstFend += part->bytesBeforeFirstFend;
    total.brokenEscapes += part->brokenEscapes;
  }
  return total;
}

// Reads from an open file at any offset; closes it when it goes.
class FileReader {
 public:
  explicit FileReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~FileReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // Bytes read at `offset`, up to out.size(): fewer only at the end; -1 on an error.
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
  }

 private:
  int fd_;
};

// The system copies a read into a block that stays in the core's L2 cache
// (copies into larger blocks took measurably longer), where the count
// reader then finds it.
constexpr std::size_t kReadBlock = std::size_t{256} << 10;

// The first FEND at or after `from`, or nothing.
std::optional<std::size_t> FendFrom(const FileReader& file, std::uint64_t from, std::uint64_t size) {
  std::vector<std::uint8_t> block(kReadBlock);
  for (std::uint64_t at = from; at < size;) {
    const std::int64_t got = file.ReadAt(at, std::span(block).first(std::min<std::uint64_t>(block.size(), size - at)));
    if (got <= 0) return std::nullopt;
    const auto* begin = block.data();
    if (const void* fend = std::memchr(begin, kFend, static_cast<std::size_t>(got)))
      return static_cast<std::size_t>(at + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(fend) - begin));
    at += static_cast<std::uint64_t>(got);
  }
  return std::nullopt;
}

}  // namespace

FileSummary CountInParts(std::span<const std::uint8_t> bytes, std::span<const std::size_t> cuts, std::string_view name) {
  return *CountParts(bytes.size(), cuts, name, [&](const Part& part, PartCount& counter) {
    counter.Feed(bytes.subspan(part.begin, part.end - part.begin));
    return true;
  });
}

std::optional<FileSummary> CountBigLogFile(const std::string& path, std::uint64_t minBytes) {
  if (std::thread::hardware_concurrency() < 2) return std::nullopt;
  const FileReader file(path);
  struct stat info {};
  if (!file.IsOpen() || ::fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size < minBytes || size == 0) return std::nullopt;
  std::array<std::uint8_t, kSniffBytes> head;
  const std::int64_t headBytes = file.ReadAt(0, head);
  if (headBytes <= 0) return std::nullopt;
  const auto headRead = std::span(head).first(static_cast<std::size_t>(headBytes));
  if (ChooseInputForm(headRead, static_cast<std::uint64_t>(headBytes) == size) != InputForm::Kiss) return std::nullopt;
  std::vector<std::size_t> cuts;
  if (const auto cut = FendFrom(file, size / 2, size)) cuts.push_back(*cut);
  // Any read that fails or falls short leaves the file to the one-core
  // decode, which reports the failure as for every log.
  return CountParts(size, cuts, path, [&](const Part& part, PartCount& counter) {
    std::vector<std::uint8_t> block(kReadBlock);
    for (std::uint64_t at = part.begin; at < part.end;) {
      const auto wanted = std::min<std::uint64_t>(block.size(), part.end - at);
      const std::int64_t got = file.ReadAt(at, std::span(block).first(static_cast<std::size_t>(wanted)));
      if (got != static_cast<std::int64_t>(wanted)) return false;
      counter.Feed(std::span(block).first(static_cast<std::size_t>(got)));
      at += wanted;
    }
    return true;
  });
}

}  // namespace corvane
