// The screen library's password: a setting (--password, QMR92_PASSWORD) with this default.
#pragma once

#include <string_view>

namespace qmr92 {

inline constexpr std::string_view kDefaultPassword = "53764815";

}  // namespace qmr92
