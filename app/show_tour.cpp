/*
 * Watches the PC's visible screen from a boundary hook and types the keys that move the show
 * along. Each step compares what is shown with what the previous step saw: a change restarts the
 * wait, and once the wait is over one answer goes in. The running count of menu appearances
 * decides which answer the menu gets.
 */
#include "app/show_tour.h"

#include "pc/keys.h"

namespace app {

namespace {

constexpr int64_t kMenuDelayNs = 1'500'000'000;
constexpr int64_t kLineDelayNs = 2'000'000'000;

// The menu's box (its corners at row 12, columns 23 and 60) and its highlight bar.
bool menu_shown(const pc::Pc& p) {
  if ((p.visible_cell(12, 23) & 0xFF) != 201 || (p.visible_cell(12, 60) & 0xFF) != 187) return false;
  // The bar can stand on any of these rows, so column 30 of each is tested for its attribute, the
  // cell's high byte.
  for (int row = 13; row <= 17; ++row)
    if ((p.visible_cell(row, 30) >> 8) == 0x2F) return true;
  return false;
}

// "Press Any Key To Continue" across row 25, white on black.
bool press_key_line_shown(const pc::Pc& p) {
  const char* word = "Press";
  for (int i = 0; i < 5; ++i)
    if (p.visible_cell(25, 30 + i) != (static_cast<uint16_t>(static_cast<uint8_t>(word[i])) | 0x0F00))
      return false;
  return true;
}

}  // namespace

ShowTour::ShowTour(pc::Pc& pc) : pc_(pc) {
  hook_ = pc_.add_boundary_hook([this] { step(); });
}

bool ShowTour::will_answer() const { return menu_shown(pc_) || press_key_line_shown(pc_); }

void ShowTour::step() {
  bool menu = menu_shown(pc_);
  bool line = !menu && press_key_line_shown(pc_);
  int64_t now = pc_.now_ns();
  if (menu != on_menu_ || line != on_line_) {
    on_menu_ = menu;
    on_line_ = line;
    // Rearms the answer; left set, it would keep every later screen from getting a key.
    answered_ = false;
    since_ns_ = now;
    if (menu) ++menus_seen_;
  }
  if (answered_) return;
  if (menu && now - since_ns_ >= kMenuDelayNs) {
    answered_ = true;
    if (menus_seen_ == 1) {
      pc_.key_press(*pc::key_word("R"));
      pc_.key_press(pc::kKeyEnter);
    } else {
      pc_.key_press(pc::kKeyEsc);
    }
  } else if (line && now - since_ns_ >= kLineDelayNs) {
    answered_ = true;
    pc_.key_press(*pc::key_word("Space"));
  }
}

}  // namespace app
