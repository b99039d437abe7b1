// Request bodies in gzip form: line protocol shrinks to a tenth or so, which
// spares a slow uplink from the station to the server.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// `text` as a gzip stream, fast rather than small; nothing when the
// compressor cannot be made.
std::optional<std::string> Gzipped(std::string_view text);

}  // namespace corvane
