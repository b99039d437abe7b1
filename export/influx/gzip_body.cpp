#include "influx/gzip_body.h"

#include <libdeflate.h>

#include <memory>

namespace corvane {

namespace {

constexpr int kFastestLevel = 1;

using Compressor = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;

}  // namespace

std::optional<std::string> Gzipped(std::string_view text) {
  // One compressor for each sending thread, made once: it holds a few
  // hundred kilobytes of tables that need not be set up for every body.
  thread_local const Compressor compressor(libdeflate_alloc_compressor(kFastestLevel), libdeflate_free_compressor);
  if (!compressor) return std::nullopt;
  std::string packed(libdeflate_gzip_compress_bound(compressor.get(), text.size()), '\0');
  const std::size_t size =
      libdeflate_gzip_compress(compressor.get(), text.data(), text.size(), packed.data(), packed.size());
  if (size == 0) return std::nullopt;
  packed.resize(size);
  return packed;
}

}  // namespace corvane
