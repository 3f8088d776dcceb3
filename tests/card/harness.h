// A small rig for whole-card runs: a card directory with a fixture library, the card on a
// fast PC, an autopilot that answers the menu and the press-key lines, and the trace.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "QMR92/card.h"
#include "QMR92/password.h"
#include "SCRNDISP/library_format.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "tests/support/temp_dir.h"
#include "tools/scrnlib/cipher.h"
#include "tools/scrnlib/library.h"

namespace cardtest {

// The order matters: a name's index sets its fixture screen's effect and colour, and tests pass
// the same index to fixture_screen, 0 for Menu and 3 for WANTED. Add new names at the end.
inline const std::vector<std::string>& all_screen_names() {
  static const std::vector<std::string> names = {
      "Menu",     "Read",     "ThisCard", "WANTED", "lastone", "divider",  "Cmas1992",
      "qmrcover", "XBells2",  "XMAS0016", "XMas2",  "Flower",  "XMAS",     "Xcard2a",
      "Xcard2b",  "Angel-01", "E-Star2",  "Santa1", "Santa2",  "Xmas0006", "XMAS10",
      "XMAS0018", "XMAS0007", "XMAS0013", "XMAS90", "qmr2",    "qmrend2"};
  return names;
}

// Screens drawn over another one cover only their own rectangle.
inline bool drawn_over(const std::string& name) {
  return name == "Cmas1992" || name == "E-Star2" || name == "WANTED";
}

// A screen filled with '.' in a colour of its own (index i), each effect in turn.
inline scrnlib::Screen fixture_screen(const std::string& name, int i) {
  scrnlib::Screen s;
  s.name = name;
  s.effect = i % (scrndisp::EffectNumber(scrndisp::kLastEffect) + 1);
  s.rows = 25;
  if (drawn_over(name))
    s.rect = {8, 20, 14, 60};
  else
    s.rect = {1, 1, 25, 80};
  // The shift binds before the OR, so the attribute lands in the high byte: index 0 gives 0x1E2E
  // and index 3 gives 0x4E2E. Backgrounds run from 1 to 7 and repeat every seven screens. The
  // foreground is 0x0E throughout, so no fixture cell has the 0x2F or 0x0F that the checks look
  // for.
  uint16_t cell = static_cast<uint16_t>('.' | (0x10 * (i % 7 + 1) + 0x0E) << 8);
  s.cells.assign(static_cast<size_t>(s.rect.height() * s.rect.width()), cell);
  return s;
}

inline std::vector<uint8_t> fixture_library(const std::set<std::string>& omit = {}) {
  std::vector<scrnlib::Screen> screens;
  int i = 0;
  for (const auto& n : all_screen_names()) {
    if (!omit.count(n)) screens.push_back(fixture_screen(n, i));
    // Counts omitted names too, so leaving one out does not change the effect or colour of the
    // rest.
    ++i;
  }
  auto bytes = scrnlib::write_library(screens);
  scrnlib::crypt_buffer(bytes, qmr92::kDefaultPassword);
  return bytes;
}

using test_support::TempDir;

// One trace line. Field values are kept as text, numbers and booleans included, and strings keep
// their JSON escapes, so expected texts must be escaped before comparing.
struct Event {
  double t;
  std::string event;
  std::map<std::string, std::string> fields;
};

inline std::vector<Event> read_trace(const std::filesystem::path& file) {
  std::vector<Event> events;
  std::ifstream in(file);
  std::string line;
  static const std::regex field(R"re("([a-z]+)":("((?:[^"\\]|\\.)*)"|[-0-9.]+|true|false))re");
  while (std::getline(in, line)) {
    Event e{};
    for (auto it = std::sregex_iterator(line.begin(), line.end(), field); it != std::sregex_iterator();
         ++it) {
      // Group 3 is the inside of a quoted value. Testing whether it matched, not whether it is
      // empty, keeps "" as an empty string.
      std::string key = (*it)[1], value = (*it)[3].matched ? std::string((*it)[3]) : std::string((*it)[2]);
      if (key == "t")
        e.t = std::stod(value);
      else if (key == "event")
        e.event = value;
      else
        e.fields[key] = value;
    }
    events.push_back(e);
  }
  return events;
}

inline std::vector<std::string> names_of(const std::vector<Event>& events, const std::string& kind,
                                         const std::string& field = "name") {
  std::vector<std::string> out;
  // An event of this kind without the field makes at() throw, so the field must be one that each
  // such event carries.
  for (const auto& e : events)
    if (e.event == kind) out.push_back(e.fields.at(field));
  return out;
}

// Looks at three corners of the frame. Rows 12 and 18 are its top and bottom, which leaves rows 13
// to 17 for the five items.
inline bool menu_frame_shown(const pc::Pc& p) {
  return (p.visible_cell(12, 23) & 0xFF) == 201 && (p.visible_cell(18, 23) & 0xFF) == 200 &&
         (p.visible_cell(12, 60) & 0xFF) == 187;
}

// Row of the menu's highlight bar (13..17) while the card's menu is on the screen, else 0.
inline int menu_bar_row(const pc::Pc& p) {
  if (!menu_frame_shown(p)) return 0;
  for (int row = 13; row <= 17; ++row)
    if ((p.visible_cell(row, 30) >> 8) == 0x2F) return row;
  return 0;
}

inline bool press_key_line_shown(const pc::Pc& p) {
  std::string text;
  for (int c = 30; c <= 34; ++c) text += static_cast<char>(p.visible_cell(25, c) & 0xFF);
  return text == "Press" && (p.visible_cell(25, 30) >> 8) == 0x0F;
}

// Presses keys when what the card shows asks for them: `menu_keys` in turn whenever the menu
// appears, a blank whenever a press-key line appears. Each answer comes a moment after the
// prompt, as a person's would.
class Autopilot {
 public:
  // The hook captures this, so the object must stay where it is while the hook is in place. It is
  // added in the body, when all the state that step() reads has been set.
  Autopilot(pc::Pc& p, std::vector<std::string> menu_keys) : pc_(p), menu_keys_(std::move(menu_keys)) {
    hook_ = pc_.add_boundary_hook([this] { step(); });
  }
  std::vector<int> menu_rows_seen;  // the bar's row at each showing of the menu
  std::function<void(pc::Pc&)> on_boundary;

 private:
  pc::BoundaryHook hook_;
  // Menu and press-key line each go through the same states: armed when first seen, answered once
  // after the delay, and reset when gone from the screen. The reset lets the next showing be
  // answered, and it keeps one showing from using up two entries.
  void step() {
    if (on_boundary) on_boundary(pc_);
    bool menu = menu_frame_shown(pc_);
    int bar = menu_bar_row(pc_);
    bool line = press_key_line_shown(pc_);
    int64_t now = pc_.now_ns();
    if (menu && bar != 0 && !menu_armed_) {
      menu_armed_ = true;
      menu_since_ = now;
      menu_rows_seen.push_back(bar);
    }
    if (!menu) menu_armed_ = false, menu_answered_ = false;
    // Once the entries have run out the menu gets no answer, and the run goes on until something
    // else ends it, such as max_time_ns. The words of one entry are all pressed in this one step.
    if (menu_armed_ && !menu_answered_ && now - menu_since_ > kDelay && next_ < menu_keys_.size()) {
      for (const auto& k : split(menu_keys_[next_++])) pc_.key_press(*pc::key_word(k));
      menu_answered_ = true;
    }
    if (line && !line_armed_) line_armed_ = true, line_since_ = now;
    if (!line) line_armed_ = false, line_answered_ = false;
    if (line_armed_ && !line_answered_ && now - line_since_ > kDelay) {
      pc_.key_press(*pc::key_word("Space"));
      line_answered_ = true;
    }
  }
  static std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  }
  // In nanoseconds: 0.3 s on the simulated clock.
  static constexpr int64_t kDelay = 300'000'000;
  pc::Pc& pc_;
  std::vector<std::string> menu_keys_;
  size_t next_ = 0;
  bool menu_armed_ = false, menu_answered_ = false, line_armed_ = false, line_answered_ = false;
  int64_t menu_since_ = 0, line_since_ = 0;
};

struct RunResult {
  int status = -1;
  std::vector<Event> trace;
  std::vector<int> menu_rows;
  std::vector<uint16_t> final_screen;
  bool working_copy_left = false;
  bool library_unchanged = false;
  int64_t end_ns = 0;
  int32_t letter_count = 0;
};

struct RunSetup {
  std::vector<std::string> menu_keys;
  std::set<std::string> omit;
  std::string tail;
  std::string adapter = "vga";
  std::function<void(pc::Pc&)> on_boundary;
  // An hour of simulated time, which ends a run whose menu keys have run out. With the noon start
  // below, such a run stays clear of midnight unless a test sets the time itself.
  std::optional<int64_t> max_time_ns = 3600 * pc::kNsPerSecond;
  std::function<void(TempDir&)> prepare;  // after the library is written
  bool with_library = true;
  int64_t time_of_day_ns = 12 * 3600 * pc::kNsPerSecond;
  std::function<void(std::vector<uint8_t>&)> damage;  // done to the enciphered library
  // Goes to the card only; fixture_library keeps to the default password, so a different value
  // here plays the wrong password.
  std::string password = std::string(qmr92::kDefaultPassword);
  std::function<bool()> claim_directory;
  std::string greeting;  // code page 437; empty: the card's own
};

inline RunResult run_card(const RunSetup& setup) {
  TempDir dir{"qmr92_card"};
  auto library = fixture_library(setup.omit);
  // Damage is done before the file is written, so the comparison at the end is with the damaged
  // bytes the card was given.
  if (setup.damage) setup.damage(library);
  if (setup.with_library) dir.write("Qmr.Qmr", library);
  if (setup.prepare) setup.prepare(dir);
  RunResult r;
  {
    pc::PcConfig config;
    config.adapter = *pc::find_adapter(setup.adapter);
    config.dir = dir.path();
    config.time_of_day_ns = setup.time_of_day_ns;
    config.max_time_ns = setup.max_time_ns;
    pc::Pc p(config);
    auto trace = dir.path() / "trace.jsonl";
    auto opened = p.trace().open(trace.string());
    EXPECT_TRUE(opened.ok()) << opened.error();
    Autopilot pilot(p, setup.menu_keys);
    pilot.on_boundary = setup.on_boundary;
    qmr92::Card card(p, setup.tail,
                     qmr92::CardSettings{setup.password, nullptr, setup.claim_directory, setup.greeting});
    r.status = card.Run();
    r.letter_count = card.letter_count();
    // Closed before it is read back, so that the last events are in the file.
    p.trace().close();
    r.trace = read_trace(trace);
    r.menu_rows = pilot.menu_rows_seen;
    r.final_screen = p.visible_cells();
    r.end_ns = p.now_ns();
  }
  // The card, the autopilot and the PC are gone by now, so this sees the directory as the finished
  // run leaves it.
  r.working_copy_left = dir.exists("Qmr.Cpt");
  std::ifstream in(dir.path() / "Qmr.Qmr", std::ios::binary);
  std::vector<uint8_t> now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as no bytes, so in a run without a library this checks that
  // the card has not made one with content.
  r.library_unchanged = setup.with_library ? now == library : now.empty();
  return r;
}

}  // namespace cardtest
