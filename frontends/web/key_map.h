// Browser keys (KeyboardEvent.key and .code) to the BIOS words the keyboard interrupt would
// store.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace frontends::web {

// key: the event's key value (UTF-8), code: its physical key. F12 is taken as F10 (F10 is
// the browser's menu key in some places). nullopt for keys the PC would not see: modifiers
// alone, dead keys, F11 (left to the browser's full screen) and chords with Ctrl, Alt or
// Meta, which stay the browser's shortcuts.
std::optional<uint16_t> key_word_of(std::string_view key, std::string_view code, bool ctrl, bool alt,
                                    bool meta);

}  // namespace frontends::web
