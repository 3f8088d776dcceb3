// One's own greeting for the ticker, in place of the card's line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pc/result.h"

namespace qmr92 {

inline constexpr std::string_view kGreeting = "Merry Christmas & Happy New Year. . . .";
inline constexpr size_t kGreetingMaxLength = 60;

// A greeting typed in UTF-8 as the card's code page 437 bytes: 1 to 60 characters, each one
// the code page has. It comes from the command line, so a failure is a one-line message (for
// --greeting) naming the first character that is not.
host::Result<std::string> GreetingToCp437(const std::string& utf8);

// What goes round the ticker: the card's own line (empty greeting), or one's own followed by the
// gap the card's line ends with, so that it does not run into itself when it comes round:
// "...from us . . . . Happy Holidays...".
std::string TickerLine(const std::string& greeting);

}  // namespace qmr92
