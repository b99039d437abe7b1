#include "parallel_lines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "jsonl_export.h"
#include "records.h"

namespace corvane {
namespace {

// Records whose frames, time stamps, files and pointing numbers change from
// one record to the next, or stay for a few.
void FillStore(Records& records, int count) {
  std::vector<std::uint8_t> frame(300);
  for (int i = 1; i <= count; ++i) {
    if (i % 3 == 1) records.SetUtc(std::to_string(i / 3).append(" UTC"));
    if (i % 5 == 0) records.BeginFile(i % 10 == 0 ? "b.kss" : "a.kss");
    if (i % 4 == 0) records.SetStation(std::to_string(i).append("-S"));
    records.SetPointing({i * 0.5, i % 2 == 0 ? -0.0 : 0.0, -i * 1.0});
    for (std::size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<std::uint8_t>(i * 7 + static_cast<int>(k));
    records.Append(frame);
  }
}

std::string Line(const TelemetryRecord& record, std::int64_t number) { return JsonlLine(record, number) + '\n'; }

// Whichever thread formats a batch, the text is the lines of one thread, in
// the records' order: batches of one, a few and more than all records, and
// a decode that ends inside a batch or on its border.
TEST(ParallelLines, TextIsTheLinesInTheRecordsOrder) {
  for (const int count : {0, 1, 6, 7, 40}) {
    Records records;
    FillStore(records, count);
    std::string expected;
    for (std::int64_t n = 1; n <= count; ++n) expected += Line(records.At(n), n);
    for (const std::size_t batch : {1u, 2u, 3u, 7u, 64u}) {
      std::ostringstream out;
      {
        ParallelLines lines(out, [](std::string& text, const TelemetryRecord& record, std::int64_t number) {
          text += Line(record, number);
        }, batch);
        for (std::int64_t n = 1; n <= count; ++n) lines.OnRecordAccepted(records.At(n), n);
        lines.Finish();
      }
      EXPECT_EQ(out.str(), expected) << count << " records in batches of " << batch;
    }
  }
}

// When one thread formats far slower than the other, batches queue up
// behind it (beyond the most that are held at once) or are formatted out of
// turn by the other; the text is still the lines in the records' order.
TEST(ParallelLines, OrderHoldsWhenOneThreadIsSlow) {
  constexpr int kCount = 60;
  Records records;
  FillStore(records, kCount);
  std::string expected;
  for (std::int64_t n = 1; n <= kCount; ++n) expected += Line(records.At(n), n);
  for (const bool decoderSlow : {false, true}) {
    const std::thread::id decoder = std::this_thread::get_id();
    std::ostringstream out;
    {
      ParallelLines lines(out, [&](std::string& text, const TelemetryRecord& record, std::int64_t number) {
        if ((std::this_thread::get_id() == decoder) == decoderSlow) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        text += Line(record, number);
      }, 2);
      for (std::int64_t n = 1; n <= kCount; ++n) lines.OnRecordAccepted(records.At(n), n);
      lines.Finish();
    }
    EXPECT_EQ(out.str(), expected) << (decoderSlow ? "the decoder's thread" : "the second thread") << " slow";
  }
}

}  // namespace
}  // namespace corvane
