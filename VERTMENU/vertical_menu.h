// The boxed vertical menu: a framed, shadowed column of entries with a highlight bar,
// scrolling inside the frame when the list is longer than the room allowed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "toolkit/color_scheme.h"
#include "toolkit/video.h"

namespace vertmenu {

// Lets the user pick one of items[1..N], N being the last non-empty entry; items[0] is never
// shown. The frame's top-left corner goes at the cursor. Entries that are exactly "-" and are
// drawn at opening become separator lines (rewritten in the list as width times 196), which
// Up and Down step over. Returns when Enter or Esc closes the menu: choice holds the entry
// chosen or last highlighted, key "\r" or "\x1b", the screen under the menu is put back and
// the cursor is shown.
//
// choice: entry to start on; below 1 or above N means 1.
// limitRow: lowest row for the bottom frame line; 0 means the screen's last row but one, and
// it comes back as no more than that.
//
// A menu that would not fit keeps to the screen: it moves left when its right side and
// shadow would pass column 80, and up when the cursor leaves fewer rows above the limit than
// one entry (three when the list scrolls); a width below 1 counts as 1. A list without a
// non-empty entry opens nothing: the call returns at once with choice 0 and an empty key
// (neither Enter nor Esc), the screen untouched and the cursor shown.
void VerticalMenu(toolkit::Video& video, runtime::Console& console, std::vector<std::string>& items,
                  int16_t& choice, int16_t width, int16_t& limitRow, std::string& key,
                  const toolkit::ColorScheme& scheme);

// Looks at the last element of list_up_to_element and at the count - 1 elements before it,
// from the last backwards, and returns the position of the first non-empty one met, counted
// from the lowest of them (1) up to the last (count); 0 when all are empty or count is 0 or
// less. Elements that count reaches before the start of the list count as empty.
int16_t LastNonEmpty(std::span<const std::string> list_up_to_element, int16_t count);

}  // namespace vertmenu
