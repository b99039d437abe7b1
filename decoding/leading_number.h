// The numbers of pointing records, as stations write them.
#pragma once

#include <string_view>

namespace corvane {

// The number at the start of a text: blanks, tabs and line feeds are ignored,
// "." is the decimal point, E or D starts an exponent; 0 when the text does
// not begin with a number.
double LeadingNumber(std::string_view text);

}  // namespace corvane
