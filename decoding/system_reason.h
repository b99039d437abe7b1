// The system's text for an error number (errno), as the user is told why a
// file or a peer failed.
#pragma once

#include <string>

namespace corvane {

// Safe on any thread, unlike std::strerror.
std::string SystemReason(int error);

}  // namespace corvane
