#include "MSGBOX/message_box.h"

#include <vector>

#include "pc/cp437.h"

namespace msgbox {

namespace {

constexpr size_t kMaxLines = 23;

// Lines of at most width characters, each ending before the last blank within reach;
// that blank is dropped and blanks that would open a line are skipped. A word longer than
// width is cut at width characters.
std::vector<std::string> wrap(const std::string& message, int width) {
  std::vector<std::string> lines;
  const int length = static_cast<int>(message.size());
  auto is_blank = [&](int pos) { return pos >= 1 && pos <= length && message[pos - 1] == ' '; };
  int start = 1;
  while (lines.size() < kMaxLines) {
    while (is_blank(start)) ++start;
    int end = start + width;
    while (!is_blank(end) && end <= length && start < end) --end;
    // No blank within reach: the line is cut, and the character at the cut opens the next
    // line instead of being dropped like a blank.
    const bool cut = end == start;
    if (cut) end = start + width;
    std::string line;
    for (int pos = start; pos < end && pos <= length; ++pos) line += message[pos - 1];
    lines.push_back(line);
    start = cut ? end : end + 1;
    if (cut ? start > length : end >= length) break;
  }
  return lines;
}

}  // namespace

void MessageBox(toolkit::Video& video, runtime::Console& console, const std::string& message, int16_t width,
                const toolkit::ColorScheme& scheme) {
  if (width < 1) width = 1;
  if (width > 74) width = 74;  // box and shadow stay within columns 1 to 80
  const int16_t top = console.CursorRow();
  std::vector<std::string> lines = wrap(message, width);
  const int16_t count = static_cast<int16_t>(lines.size());
  const int16_t box_width = static_cast<int16_t>(width + 4);
  const int16_t left = static_cast<int16_t>(40 - box_width / 2);
  const int16_t frame = scheme.attr(2), text = scheme.attr(3);
  const std::string bar(static_cast<size_t>(width + 2), pc::glyph::kDoubleHorizontal);

  video.PrintAt(std::string(1, pc::glyph::kDoubleTopLeft) + bar + pc::glyph::kDoubleTopRight, top, left,
                frame);
  for (int16_t i = 1; i <= count; ++i) {
    video.PrintAt(std::string(1, pc::glyph::kDoubleVertical) +
                      std::string(static_cast<size_t>(width + 2), ' ') + pc::glyph::kDoubleVertical,
                  static_cast<int16_t>(top + i), left, frame);
    video.PrintAt(lines[static_cast<size_t>(i - 1)], static_cast<int16_t>(top + i),
                  static_cast<int16_t>(left + 2), text);
  }
  const int16_t bottom = static_cast<int16_t>(top + count + 1);
  video.PrintAt(std::string(1, pc::glyph::kDoubleBottomLeft) + bar + pc::glyph::kDoubleBottomRight, bottom,
                left, frame);
  video.PaintBox(static_cast<int16_t>(top + 1), static_cast<int16_t>(left + box_width), bottom,
                 static_cast<int16_t>(left + box_width + 1), 8);
  video.PaintBox(static_cast<int16_t>(bottom + 1), static_cast<int16_t>(left + 2),
                 static_cast<int16_t>(bottom + 1), static_cast<int16_t>(left + box_width + 1), 8);
  console.MoveCursor(bottom, left);
}

}  // namespace msgbox
