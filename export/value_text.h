// The three text forms of channel values, as the grid shows them and the
// exports write them. The decimal separator is the caller's (the user's
// locale's); non-finite values are written "NaN", "Inf" and "-Inf".
#pragma once

#include <cstddef>
#include <string>

#include "records.h"

namespace corvane {

// Rounded to an integer, an exact half going to the even neighbour.
std::string WholeNumberText(double value);
// The format "0.00": rounded from the exact binary value, an exact tie going
// away from zero, every integer digit written, no "-" when it rounds to zero.
std::string TwoDecimalsText(double value, char decimalSeparator);
// The same text appended to `out`, for exports of millions of values.
void AppendTwoDecimals(std::string& out, double value, char decimalSeparator);
// The same text written at `out`, which has room for kSmallTwoDecimalsRoom
// characters, for the values whose hundredths stay below 2^53 (all but huge
// ones and non-finite ones): the end of the text, or null for the others.
inline constexpr std::size_t kSmallTwoDecimalsRoom = 20;
char* PutSmallTwoDecimals(char* out, double value, char decimalSeparator);
// Up to 15 significant digits, no trailing zeros, no separator when whole.
std::string GeneralNumberText(double value, char decimalSeparator);

// A value in the channel's text form; nothing for a slot without a row.
std::string ChannelValueText(const Channel& channel, double value, char decimalSeparator);
// The text the grid shows for a channel of a record, in the channel's text
// form; nothing for indices without a grid row.
std::string GridValueText(const TelemetryRecord& record, int channelIndex, char decimalSeparator);

}  // namespace corvane
