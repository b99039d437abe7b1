/*
 * Turns an errno value into the system's message text.
 */
#include "system_reason.h"

#include <system_error>

namespace corvane {

std::string SystemReason(int error) { return std::generic_category().message(error); }

}  // namespace corvane
