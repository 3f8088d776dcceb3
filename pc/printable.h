// Outside text (a file name, a script line, an option's value) as it may be quoted in a
// message: control bytes, bytes that are not UTF-8 and the invisible Unicode controls that
// reorder or hide text (U+202E and its kind) are written as escapes, so that the message stays
// one line, says what it seems to say, and cannot drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace host {

// "\x1B", "\x0A" for bytes; "\u202E" for the invisible controls; the rest as it is.
std::string printable(std::string_view text);

}  // namespace host
