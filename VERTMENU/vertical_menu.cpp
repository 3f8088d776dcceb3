/*
 * Draws a framed menu over the text screen and handles its keys until Enter or Esc. VerticalMenu
 * builds one Menu; Open must succeed before Run, since it fixes the geometry, saves the covered
 * cells and draws the box. Run hands keys to LetterKey or ExtendedKey, which move choice_ and the
 * scroll offset t_, then repaint text through RedrawEntries and colours through RedrawHighlight.
 * Between keys t_ < choice_ <= t_ + v_ holds, so the chosen entry is in the window. items_ and
 * choice_ are references, so the caller sees changes to them directly.
 */
#include "VERTMENU/vertical_menu.h"

#include <algorithm>

#include "pc/cp437.h"

namespace vertmenu {

namespace {

constexpr char kSeparator = pc::glyph::kSingleHorizontal;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEsc = 27;
constexpr uint8_t kScanUp = 72, kScanDown = 80, kScanPgUp = 73, kScanPgDn = 81;
constexpr uint8_t kScanHome = 71, kScanEnd = 79;
constexpr int16_t kShadowAttribute = 8;

// count must not be negative, as the cast would turn it into a huge length; the widths passed here
// are at least 1.
std::string Repeat(int16_t count, char ch) { return std::string(static_cast<size_t>(count), ch); }

// The geometry and state of one open menu; it lives for one call of VerticalMenu.
class Menu {
 public:
  Menu(toolkit::Video& video, runtime::Console& console, std::vector<std::string>& items, int16_t& choice,
       const toolkit::ColorScheme& scheme)
      : video_(video),
        console_(console),
        items_(items),
        choice_(choice),
        frame_(scheme.attr(2)),
        entry_(scheme.attr(3)),
        highlight_(scheme.attr(5)) {}

  // False when the list has no entry to show; nothing is drawn then.
  bool Open(int16_t width, int16_t& limitRow);
  void Run(std::string& key);

 private:
  bool IsSeparator(int16_t e) const {
    const std::string& s = items_[static_cast<size_t>(e)];
    return !s.empty() && s[0] == kSeparator;
  }
  void RedrawEntries();
  void RedrawHighlight();
  void LetterKey(std::string& key);
  void ExtendedKey(uint8_t code);
  void Close();

  toolkit::Video& video_;
  runtime::Console& console_;
  std::vector<std::string>& items_;
  int16_t& choice_;
  const int16_t frame_, entry_, highlight_;
  int16_t bar_ = 0;  // the frame attribute with its halves swapped
  int16_t width_ = 0;
  int16_t n_ = 0;   // item count
  int16_t f_ = 0;   // first entry row
  int16_t x_ = 0;   // left frame column
  int16_t r_ = 0;   // right frame column
  int16_t l_ = 0;   // last entry row
  int16_t v_ = 0;   // entry rows in the window
  bool s_ = false;  // the list scrolls
  int16_t t_ = 0;   // entry t_ + 1 is on row f_
  int16_t h_ = 0;   // highlight row
  int16_t prev_h_ = 0;
  int16_t thumb_ = 0;
  int16_t prev_thumb_ = 0;
  std::vector<uint16_t> band_;  // the screen under the menu
};

bool Menu::Open(int16_t width, int16_t& limitRow) {
  int16_t mode = 0, page = 0, pageSize = 0, rows = 0, columns = 0;
  video_.GetVideoState(mode, page, pageSize, rows, columns);
  if (columns < 8) columns = 80;
  if (limitRow == 0) limitRow = static_cast<int16_t>(rows - 1);
  limitRow = toolkit::MinInt(limitRow, static_cast<int16_t>(rows - 1));

  const int a = frame_ & 0xFF;
  // The bright bit of the old foreground is dropped, or it would land in bit 7 of the result. A
  // frame attribute of 0x1E gives (14 % 8) << 4 | 1 = 0x61.
  bar_ = static_cast<int16_t>(((a % 16) % 8) << 4 | a / 16);

  if (items_.size() < 2) return false;
  // Entry numbers are int16_t, so entries past 32767 are left out.
  const auto u = static_cast<int16_t>(std::min<size_t>(items_.size() - 1, 32767));
  n_ = LastNonEmpty(std::span<const std::string>(items_.data(), static_cast<size_t>(u) + 1), u);
  if (n_ == 0) return false;

  f_ = static_cast<int16_t>(console_.CursorRow() + 1);
  x_ = console_.CursorColumn();
  // Keep frame and shadow on the screen whatever the caller passed: the menu moves left or
  // up rather than spill into the next row or off the bottom.
  width_ = toolkit::ClampInt(width, 1, static_cast<int16_t>(columns - 6));
  // Frame and shadow need width_ + 6 columns. At 80 columns a width_ of 20 allows x_ up to 55: the
  // right frame is then in column 78 and the shadow ends in column 80.
  x_ = toolkit::ClampInt(x_, 1, static_cast<int16_t>(columns - 5 - width_));
  // A list of up to three entries gets all its rows, so a window that scrolls has at least three:
  // two for the arrows and one for the thumb. RedrawHighlight relies on this when it computes v_ -
  // 3.
  const int16_t least = toolkit::MinInt(n_, 3);  // entry rows a window must have
  const int16_t limit =
      toolkit::ClampInt(limitRow, static_cast<int16_t>(least + 2), static_cast<int16_t>(rows - 1));
  // The top frame line sits on f_ - 1, so the first entry can be no higher than row 2.
  f_ = toolkit::ClampInt(f_, 2, static_cast<int16_t>(limit - least));

  l_ = static_cast<int16_t>(n_ - 1 + f_);
  s_ = false;
  prev_h_ = 0;
  // Row limit belongs to the bottom frame line. With n_ 30, f_ 6 and limit 24, l_ would be 35; it
  // becomes 23, and v_ is then 18.
  if (l_ >= limit) {
    s_ = true;
    l_ = static_cast<int16_t>(limit - 1);
  }
  v_ = static_cast<int16_t>(l_ - f_ + 1);
  r_ = static_cast<int16_t>(width_ + x_ + 3);

  // One value per cell of box and shadow: v_ + 3 rows from f_ - 1 to l_ + 2, and width_ + 6
  // columns from x_ to r_ + 2. The save must come before the first PrintAt, and Close must name
  // the same rectangle.
  band_.assign(static_cast<size_t>(v_ + 3) * static_cast<size_t>(width_ + 6), 0);
  video_.ScreenSave(static_cast<int16_t>(f_ - 1), x_, static_cast<int16_t>(l_ + 2),
                    static_cast<int16_t>(r_ + 2), band_);

  t_ = 0;
  if (choice_ < 1 || choice_ > n_) choice_ = 1;
  // A starting entry below the first window goes on its last row: choice_ 20 with v_ 18 gives t_
  // 2, which shows entries 3 to 20.
  if (v_ + t_ < choice_) t_ = static_cast<int16_t>(choice_ - v_);

  const std::string bar = Repeat(static_cast<int16_t>(width_ + 2), pc::glyph::kDoubleHorizontal);
  video_.PrintAt(pc::glyph::kDoubleTopLeft + bar + pc::glyph::kDoubleTopRight, static_cast<int16_t>(f_ - 1),
                 x_, frame_);
  for (int16_t row = f_; row <= l_; ++row) {
    // Being a reference, this puts the separator line into the caller's list, where IsSeparator
    // later knows it by its first character.
    std::string& e = items_[static_cast<size_t>(t_ + row - f_ + 1)];
    if (e == "-") e = Repeat(width_, kSeparator);
    std::string field = e.substr(0, static_cast<size_t>(width_ + 1));
    // The padding overwrites what the screen showed between a short entry and the right frame
    // column.
    field.resize(static_cast<size_t>(width_ + 1), ' ');
    video_.PrintAt(std::string{pc::glyph::kDoubleVertical, ' '}, row, x_, frame_);
    video_.PrintAt(field, row, static_cast<int16_t>(x_ + 2), entry_);
    if (!s_)
      video_.PrintAt(std::string(1, pc::glyph::kDoubleVertical), row, r_, frame_);
    else if (row == f_)
      video_.PrintAt(std::string(1, pc::glyph::kArrowUp), row, r_, bar_);
    else if (row == l_)
      video_.PrintAt(std::string(1, pc::glyph::kArrowDown), row, r_, bar_);
    else
      video_.PrintAt(std::string(1, pc::glyph::kDarkShade), row, r_, bar_);
  }
  video_.PrintAt(pc::glyph::kDoubleBottomLeft + bar + pc::glyph::kDoubleBottomRight,
                 static_cast<int16_t>(l_ + 1), x_, frame_);
  video_.PaintBox(f_, static_cast<int16_t>(r_ + 1), static_cast<int16_t>(l_ + 1),
                  static_cast<int16_t>(r_ + 2), kShadowAttribute);
  video_.PaintBox(static_cast<int16_t>(l_ + 2), static_cast<int16_t>(x_ + 2), static_cast<int16_t>(l_ + 2),
                  static_cast<int16_t>(r_ + 2), kShadowAttribute);
  // Row 0 stands for no thumb yet, so the first RedrawHighlight draws one without erasing another.
  prev_thumb_ = 0;
  RedrawHighlight();
  return true;
}

// Scrolls just far enough to bring choice_ into the window, then reprints its rows. The bar's
// colour is still on the old row afterwards, so RedrawHighlight has to follow.
void Menu::RedrawEntries() {
  if (choice_ <= t_) t_ = static_cast<int16_t>(choice_ - 1);
  if (v_ + t_ < choice_) t_ = static_cast<int16_t>(choice_ - v_);
  console_.MoveCursor(f_, static_cast<int16_t>(x_ + 2));
  // Characters only: the colours on the screen, the bar's among them, stay.
  video_.PrintStringList(std::span<const std::string>(items_).subspan(static_cast<size_t>(t_) + 1), v_, 1,
                         width_);
}

void Menu::RedrawHighlight() {
  h_ = static_cast<int16_t>(choice_ - t_ - 1 + f_);
  const int16_t left = static_cast<int16_t>(x_ + 1), right = static_cast<int16_t>(x_ + width_ + 2);
  if (prev_h_ > 0 && prev_h_ != h_) video_.PaintBox(prev_h_, left, prev_h_, right, entry_);
  video_.PaintBox(h_, left, h_, right, highlight_);
  prev_h_ = h_;
  if (s_) {
    // Maps the choice onto the rows between the two arrows. With v_ 18 and n_ 30, choice 1 gives
    // step 0, choice 15 gives 225 / 29 = 7 and choice 30 gives 15, the row just above the lower
    // arrow. The product is taken in 32 bits because it can exceed int16_t.
    const int32_t step = static_cast<int32_t>(choice_) * (v_ - 3) / (n_ - 1);
    thumb_ = static_cast<int16_t>(f_ + 1 + step);
    if (thumb_ != prev_thumb_) {
      if (prev_thumb_ != 0) {
        console_.MoveCursor(prev_thumb_, r_);
        video_.PrintAtCursor(std::string(1, pc::glyph::kDarkShade), bar_);
      }
      console_.MoveCursor(thumb_, r_);
      video_.PrintAtCursor(std::string(1, static_cast<char>(8)), frame_);
      prev_thumb_ = thumb_;
    }
  }
  console_.MoveCursor(h_, static_cast<int16_t>(x_ + 2));
}

// Moves to the next entry that starts with the typed character, ignoring ASCII case. Digits and
// punctuation pass through unfolded, so upper and lower are then the same.
void Menu::LetterKey(std::string& key) {
  char upper = key[0];
  if (upper >= 'a' && upper <= 'z') upper = static_cast<char>(upper - 'a' + 'A');
  key = std::string(1, upper);
  const char lower = upper >= 'A' && upper <= 'Z' ? static_cast<char>(upper - 'A' + 'a') : upper;
  auto search = [&](int16_t from) -> int16_t {
    for (int16_t e = from; e <= n_; ++e) {
      const std::string& s = items_[static_cast<size_t>(e)];
      if (!s.empty() && (s[0] == upper || s[0] == lower)) return e;
    }
    return 0;
  };
  int16_t found = search(choice_ == n_ ? 1 : static_cast<int16_t>(choice_ + 1));
  // Wraps round to the top. If the current entry is the only match, this search finds it again and
  // the bar stays.
  if (found == 0 && choice_ > 1) found = search(1);
  if (found != 0) {
    choice_ = found;
    if (v_ + t_ < choice_) {
      t_ = static_cast<int16_t>(choice_ - v_);
      RedrawEntries();
    }
    if (choice_ <= t_) {
      t_ = static_cast<int16_t>(choice_ - 1);
      RedrawEntries();
    }
  }
  RedrawHighlight();
}

void Menu::ExtendedKey(uint8_t code) {
  switch (code) {
    case kScanUp:
      if (choice_ > 1) {
        // Over separators; with none but separators above, the bar stays where it is.
        int16_t c = choice_, t = t_;
        // c and t are trial values, so a run of separators reaching the top leaves the state
        // alone. h_ stays fixed in the loop, so t may lag: with t_ 4, choice_ 6 and a separator at
        // 5, c ends at 4 and t at 4, and RedrawEntries then lowers t_ to 3.
        do {
          --c;
          if (h_ - 1 < f_) --t;
        } while (c >= 1 && IsSeparator(c));
        if (c >= 1) {
          choice_ = c;
          t_ = t;
        }
        RedrawEntries();
      } else if (!s_) {
        // Only a list that fits its window wraps; its text is already all on screen, so moving the
        // bar is enough.
        choice_ = n_;
      }
      break;
    case kScanDown:
      if (choice_ < n_) {
        int16_t c = choice_, t = t_;
        do {
          ++c;
          if (h_ + 1 > l_) ++t;
        } while (c <= n_ && IsSeparator(c));
        if (c <= n_) {
          choice_ = c;
          t_ = t;
        }
        RedrawEntries();
      } else if (!s_) {
        choice_ = 1;
      }
      break;
    case kScanPgUp:
      if (t_ > 0) {
        t_ = t_ - v_ > 0 ? static_cast<int16_t>(t_ - v_) : int16_t{0};
        choice_ = static_cast<int16_t>(h_ - f_ + 1 + t_);
        RedrawEntries();
      }
      break;
    case kScanPgDn:
      // A full page down if another full window remains, else the last window. With n_ 50 and v_
      // 18, t_ goes 0, 18, 32; the bar keeps its row and choice_ follows it.
      t_ = 2 * v_ + t_ < n_ ? static_cast<int16_t>(t_ + v_) : static_cast<int16_t>(n_ - v_);
      choice_ = static_cast<int16_t>(h_ - f_ + 1 + t_);
      RedrawEntries();
      break;
    case kScanHome:
      choice_ = 1;
      t_ = 0;
      RedrawEntries();
      break;
    case kScanEnd:
      choice_ = n_;
      t_ = static_cast<int16_t>(n_ - v_);
      RedrawEntries();
      break;
    default: break;
  }
  RedrawHighlight();
}

void Menu::Close() {
  video_.ScreenRestore(static_cast<int16_t>(f_ - 1), x_, static_cast<int16_t>(l_ + 2),
                       static_cast<int16_t>(r_ + 2), band_);
  band_.clear();
  band_.shrink_to_fit();
  console_.MoveCursor(std::nullopt, std::nullopt, 1);
}

void Menu::Run(std::string& key) {
  for (;;) {
    key = console_.ReadKey();
    // Plain keys arrive as one character, extended keys as two with the scan code second; anything
    // else is ignored.
    if (key.size() == 1) {
      const auto ch = static_cast<uint8_t>(key[0]);
      if (ch == kKeyEnter || ch == kKeyEsc) {
        Close();
        return;
      }
      if (ch >= 33 && ch <= 122) LetterKey(key);
    } else if (key.size() == 2) {
      ExtendedKey(static_cast<uint8_t>(key[1]));
    }
  }
}

}  // namespace

int16_t LastNonEmpty(std::span<const std::string> list_up_to_element, int16_t count) {
  const size_t size = list_up_to_element.size();
  // Stops at the front of the list even when count is larger. For {"", "A", "B", ""} and count 3,
  // back 0 is empty and back 1 is "B", so the result is 2.
  for (int16_t back = 0; back < count && static_cast<size_t>(back) < size; ++back)
    if (!list_up_to_element[size - 1 - static_cast<size_t>(back)].empty())
      return static_cast<int16_t>(count - back);
  return 0;
}

void VerticalMenu(toolkit::Video& video, runtime::Console& console, std::vector<std::string>& items,
                  int16_t& choice, int16_t width, int16_t& limitRow, std::string& key,
                  const toolkit::ColorScheme& scheme) {
  Menu menu(video, console, items, choice, scheme);
  if (!menu.Open(width, limitRow)) {
    choice = 0;
    key.clear();
    console.MoveCursor(std::nullopt, std::nullopt, 1);
    return;
  }
  menu.Run(key);
}

}  // namespace vertmenu
