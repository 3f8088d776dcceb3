// The built-in input of a recording without a script: from the menu into the greeting show,
// through it to its goodbye screens, back to the menu and out through the card's goodbye.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace app {

// Answers what the screen asks for, a moment after it asks, as a person would: on the menu
// "R" and Enter (the greeting) the first time and Esc the second; Space at every press-key
// line.
class ShowTour {
 public:
  explicit ShowTour(pc::Pc& pc);
  // The screen shows something the tour answers (the menu, a press-key line).
  bool will_answer() const;

 private:
  void step();

  pc::Pc& pc_;
  pc::BoundaryHook hook_;
  int menus_seen_ = 0;
  bool on_menu_ = false, on_line_ = false, answered_ = false;
  int64_t since_ns_ = 0;
};

}  // namespace app
