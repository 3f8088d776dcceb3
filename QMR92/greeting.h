// One's own greeting for the ticker, in place of the card's line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qmr92 {

inline constexpr std::string_view kGreeting = "Merry Christmas & Happy New Year. . . .";
inline constexpr size_t kGreetingMaxLength = 60;

// A greeting typed in UTF-8 as the card's code page 437 bytes: 1 to 60 characters, each one
// the code page has. nullopt with a one-line error (for --greeting) naming the first that is not.
std::optional<std::string> GreetingToCp437(const std::string& utf8, std::string& error);

}  // namespace qmr92
