// Text in URLs and form bodies: every byte but letters, digits, "-", "_",
// "." and "~" (and those in `alsoKept`) written as "%XX".
#pragma once

#include <string>
#include <string_view>

namespace corvane {

std::string PercentEncoded(std::string_view text, std::string_view alsoKept = {});

}  // namespace corvane
