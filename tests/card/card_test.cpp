/*
 * Runs the whole card on a simulated PC and compares what it did with what the menu, the scene
 * table and the song book call for. A test fills a RunSetup with scripted menu keys and often a
 * callback; run_card plays it out and returns a RunResult with the parsed trace, the menu rows
 * seen and the last screen. The callback runs at the PC's boundaries, where tests sample cells or
 * press keys of their own. WholeRun and F10 each make one run in suite set-up and keep its result
 * for their tests to read.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "QMR92/exit_status.h"
#include "QMR92/song_book.h"
#include "pc/dos/dos.h"
#include "tests/card/harness.h"

namespace cardtest {
namespace {

const std::vector<std::string> kShowScreens = {
    "divider",  "Cmas1992", "qmrcover", "XBells2", "XMAS0016", "XMas2",  "Flower",   "XMAS",
    "Xcard2a",  "Xcard2b",  "Angel-01", "E-Star2", "Santa1",   "Santa2", "Xmas0006", "XMAS10",
    "XMAS0018", "XMAS0007", "XMAS0013", "XMAS90",  "qmr2",     "qmrend2"};

// Walks the song tables in playing order, not table order: 12 comes between 2 and 11, 9 comes
// before 8, and 7 plays twice. Both ends of a range count, so add(10, 5, 15) gives eleven entries,
// and the list has 100. The texts are escaped because read_trace leaves a string's JSON escapes in
// place.
std::vector<std::string> expected_show_music() {
  qmr92::SongBook songs;
  songs.LoadSongs();
  std::vector<std::string> out;
  auto add = [&](int table, int first, int last) {
    for (int slot = first; slot <= last; ++slot)
      out.push_back(pc::json_escape_cp437(songs.song(table, slot)));
  };
  add(10, 1, 4);
  add(10, 5, 15);  // the ticker's refills
  add(1, 1, 3), add(2, 1, 3), add(12, 1, 24), add(11, 1, 4), add(3, 1, 5), add(4, 1, 5);
  add(5, 1, 5), add(6, 1, 5), add(7, 1, 7), add(9, 1, 11), add(8, 1, 6);
  add(7, 1, 7);  // on "qmr2"
  return out;
}

// Gives the time in seconds of the nth showing of a screen, counted from 1. nth goes down only
// when the name matches, so other screens do not use it up. A screen that never came records a
// failure and gives 0, and the calling test carries on.
double time_of(const std::vector<Event>& trace, const std::string& screen, int nth = 1) {
  for (const auto& e : trace)
    if (e.event == "screen" && e.fields.at("name") == screen && --nth == 0) return e.t;
  ADD_FAILURE() << "no screen " << screen;
  return 0;
}

// 0x0F20 is a blank (0x20) with attribute 0x0F, white on black. One leftover character or colour
// in any cell makes this false; an empty vector would count as cleared.
bool cleared_15_on_0(const std::vector<uint16_t>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](uint16_t c) { return c == 0x0F20; });
}

// The whole card: every page, the whole show, the exit.
class WholeRun : public ::testing::Test {
 protected:
  // One Enter for each showing of the menu. The bar moves on one item after each choice, so the
  // first three open the pages, the fourth starts the show and the fifth leaves. The tests must
  // only read the shared result, since a change would reach the tests after it.
  static void SetUpTestSuite() {
    RunSetup setup;
    setup.menu_keys = {"Enter", "Enter", "Enter", "Enter", "Enter"};
    result_ = new RunResult(run_card(setup));
  }
  static void TearDownTestSuite() { delete result_; }
  static RunResult* result_;
};
RunResult* WholeRun::result_ = nullptr;

TEST_F(WholeRun, LeavesThroughTheMenuWithTheWorkingCopyGone) {
  EXPECT_EQ(result_->status, qmr92::kExitNormal);
  EXPECT_FALSE(result_->working_copy_left);
  EXPECT_TRUE(result_->library_unchanged);
  EXPECT_TRUE(cleared_15_on_0(result_->final_screen));
  const auto& trace = result_->trace;
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().event, "exit");
  EXPECT_GE(trace.back().t - time_of(trace, "lastone"), 3.0);
  EXPECT_LT(trace.back().t - time_of(trace, "lastone"), 4.0);  // the pause and lastone's effect
}

TEST_F(WholeRun, MenuReopensOnTheNextItemAndOnExitAfterTheShow) {
  EXPECT_EQ(result_->menu_rows, (std::vector<int>{13, 14, 15, 16, 17}));
}

TEST_F(WholeRun, ScreensFollowTheMenuAndTheSceneTable) {
  std::vector<std::string> expected = {"Menu", "Read", "Menu", "ThisCard", "Menu", "WANTED", "Menu"};
  expected.insert(expected.end(), kShowScreens.begin(), kShowScreens.end());
  expected.push_back("Menu");
  expected.push_back("lastone");
  EXPECT_EQ(names_of(result_->trace, "screen"), expected);
  // A screen that is not in the library still leaves its event, as the missing-screens test shows,
  // so the names alone do not prove that the screens were drawn; the code has to be 0 too.
  for (const auto& e : result_->trace) {
    if (e.event == "screen") {
      EXPECT_EQ(e.fields.at("code"), "0") << e.fields.at("name");
    }
  }
}

TEST_F(WholeRun, MusicFollowsTheSongBook) {
  EXPECT_EQ(names_of(result_->trace, "music", "text"), expected_show_music());
}

TEST_F(WholeRun, WorkingLibraryStepsAreTraced) {
  std::vector<std::string> ops;
  for (const auto& e : result_->trace)
    if (e.event == "file") ops.push_back(e.fields.at("op") + ":" + e.fields.at("ok"));
  EXPECT_EQ(ops, (std::vector<std::string>{"copy:true", "decipher:true", "verify:true", "delete:true"}));
}

TEST(Menu, EscLeavesThroughLastone) {
  RunSetup setup;
  setup.menu_keys = {"Esc"};
  RunResult r = run_card(setup);
  EXPECT_EQ(r.status, qmr92::kExitNormal);
  EXPECT_EQ(names_of(r.trace, "screen"), (std::vector<std::string>{"Menu", "lastone"}));
  EXPECT_FALSE(r.working_copy_left);
  EXPECT_TRUE(cleared_15_on_0(r.final_screen));
}

TEST(Menu, TheClosingPauseEndsOnTimeAcrossMidnight) {
  RunSetup setup;
  setup.menu_keys = {"Esc"};
  // The closing pause of about 3 s starts before the time of day wraps to 0 and ends after it:
  // 23:59:58.5 plus 3 s is 00:00:01.5.
  setup.time_of_day_ns = pc::kNsPerDay - 2 * pc::kNsPerSecond;  // lastone comes at 23:59:58.5
  RunResult r = run_card(setup);
  EXPECT_EQ(r.status, qmr92::kExitNormal);
  EXPECT_GE(r.trace.back().t - time_of(r.trace, "lastone"), 3.0);
  EXPECT_LT(r.trace.back().t - time_of(r.trace, "lastone"), 4.0);
}

TEST(Menu, AboutQuillmereIsDrawnOverTheMenuScreen) {
  RunSetup setup;
  setup.menu_keys = {"A A Enter", "Esc"};  // "About This...", then "About Quillmere"
  std::vector<uint16_t> page;
  // Keeps the first sight of the page only. This callback runs before the autopilot's own checks,
  // so the cells are copied before the blank that ends the page is pressed.
  setup.on_boundary = [&](pc::Pc& p) {
    if (page.empty() && press_key_line_shown(p)) page = p.visible_cells();
  };
  RunResult r = run_card(setup);
  ASSERT_EQ(names_of(r.trace, "screen"), (std::vector<std::string>{"Menu", "WANTED", "Menu", "lastone"}));
  ASSERT_FALSE(page.empty());
  // The menu screen's own cells stay around the page's rectangle (rows 8-14, columns 20-60);
  // the menu's frame has been put back to what was under it.
  uint16_t menu_cell = fixture_screen("Menu", 0).cells[0];
  EXPECT_EQ(page[0], menu_cell);
  EXPECT_EQ(page[(20 - 1) * 80 + 70], menu_cell);
  // Row 10, column 31, inside the rectangle. WANTED has index 3 in all_screen_names(), which gives
  // the cell 0x4E2E, against 0x1E2E for the menu at index 0.
  EXPECT_EQ(page[(10 - 1) * 80 + 30], fixture_screen("WANTED", 3).cells[0]);
}

TEST(Failures, MissingScreensPrintTheirLineAndTheCardGoesOn) {
  RunSetup setup;
  setup.omit = {"Read", "XMAS"};
  // The first Enter opens Read, which shows only its message. The menu then reopens on row 14, two
  // Downs reach the greeting on 16, and after the show the last Enter leaves from 17.
  setup.menu_keys = {"Enter", "Down Down Enter", "Enter"};
  std::string first_row;
  setup.on_boundary = [&](pc::Pc& p) {
    if (first_row.empty() && press_key_line_shown(p))
      for (int c = 1; c <= 40; ++c) first_row += static_cast<char>(p.visible_cell(1, c) & 0xFF);
  };
  RunResult r = run_card(setup);
  EXPECT_EQ(r.status, qmr92::kExitNormal);
  EXPECT_EQ(first_row.substr(0, 27), "Read is not in the library.");
  auto screens = names_of(r.trace, "screen");
  auto at = std::find(screens.begin(), screens.end(), "XMAS");
  ASSERT_NE(at, screens.end());
  EXPECT_EQ(*(at + 1), "Xcard2a");
  EXPECT_NE(std::find(screens.begin(), screens.end(), "qmrend2"), screens.end());
}

// F10 during the show at a given moment (seconds after a screen was shown).
struct F10Case {
  const char* label;
  const char* screen;
  // May be negative: -0.8 on XMAS0016 falls in the pause before that screen.
  double after_s;
};

void PrintTo(const F10Case& c, std::ostream* os) { *os << c.label; }

class F10 : public ::testing::TestWithParam<F10Case> {
 protected:
  // Plays the show undisturbed, with the same keys as the tests. Their F10 moments are read from
  // this run's trace, which works only while two runs with the same setup keep the same time up to
  // the key press.
  static void SetUpTestSuite() {
    RunSetup setup;
    setup.menu_keys = {"R Enter", "Esc"};
    reference_ = new RunResult(run_card(setup));
  }
  static void TearDownTestSuite() { delete reference_; }
  static RunResult* reference_;
};
RunResult* F10::reference_ = nullptr;

TEST_P(F10, ReturnsToTheMenuOnTheGreetingItem) {
  const F10Case& c = GetParam();
  double at = time_of(reference_->trace, c.screen) + c.after_s;
  RunSetup setup;
  setup.menu_keys = {"R Enter", "Esc"};
  bool pressed = false, cleared = false;
  // F10 is pressed once, at the first boundary at or after the chosen moment. A cleared screen is
  // looked for only from the next boundary on, so a blank screen earlier in the run cannot count.
  // Once seen it stays recorded, though the menu then covers it.
  setup.on_boundary = [&](pc::Pc& p) {
    if (!pressed && p.now_ns() >= static_cast<int64_t>(at * 1e9)) {
      p.key_press(pc::kKeyF10);
      pressed = true;
    } else if (pressed && !cleared) {
      cleared = cleared_15_on_0(p.visible_cells());
    }
  };
  RunResult r = run_card(setup);
  EXPECT_EQ(r.status, qmr92::kExitNormal);
  EXPECT_TRUE(cleared) << c.label;
  // The bar is back on 16, the greeting just broken off; a show played to its end would leave it
  // on 17.
  EXPECT_EQ(r.menu_rows, (std::vector<int>{13, 16})) << c.label;
  auto screens = names_of(r.trace, "screen");
  EXPECT_EQ(std::find(screens.begin(), screens.end(), "qmrend2"), screens.end()) << c.label;
  EXPECT_EQ(screens.back(), "lastone");
  EXPECT_FALSE(r.working_copy_left);
}

// The cases are named by index, because GoogleTest takes only letters, digits and underscores in a
// test name and the labels hold blanks and brackets.
INSTANTIATE_TEST_SUITE_P(
    Show, F10,
    ::testing::Values(F10Case{"the Cmas1992 wait", "Cmas1992", 0.1}, F10Case{"the ticker", "qmrcover", 3.0},
                      F10Case{"mid-effect (curtains on ThisCard's slot)", "divider", 0.2},
                      F10Case{"scene 1", "XBells2", 0.05}, F10Case{"scene 2", "XMAS0016", 0.05},
                      F10Case{"scene 3", "Flower", 0.05}, F10Case{"scene 4", "Xcard2b", 0.05},
                      F10Case{"scene 5", "E-Star2", 0.05}, F10Case{"scene 6", "Santa2", 0.05},
                      F10Case{"scene 7", "XMAS0013", 0.05}, F10Case{"scene 8", "XMAS90", 0.05},
                      F10Case{"mid-pause before scene 2", "XMAS0016", -0.8}),
    [](const ::testing::TestParamInfo<F10Case>& param) { return std::to_string(param.index); });

TEST(F10Elsewhere, DoesNothingOnTheMenuOnAPageOrAfterQmr2) {
  // On the menu and on a page F10 is an ordinary key; after "qmr2" it is too, so the show
  // runs to its end and the menu opens on "Exit To DOS".
  RunSetup setup;
  setup.menu_keys = {"F10 Enter", "R Enter", "Enter"};
  bool on_page = false, after_qmr2 = false;
  setup.on_boundary = [&](pc::Pc& p) {
    if (!on_page && press_key_line_shown(p) && menu_bar_row(p) == 0) {
      p.key_press(pc::kKeyF10);  // ends the page's wait like any key
      on_page = true;
    }
  };
  RunResult reference = run_card(setup);
  double qmr2 = time_of(reference.trace, "qmr2");
  // This replaces the callback that pressed F10 on the page, so the page now waits for the
  // autopilot's blank, a little over 0.3 s. The run falls behind the reference by about that much,
  // and the 0.5 s margin still puts the key after "qmr2".
  setup.on_boundary = [&, qmr2](pc::Pc& p) {
    if (!after_qmr2 && p.now_ns() > static_cast<int64_t>((qmr2 + 0.5) * 1e9)) {
      p.key_press(pc::kKeyF10);
      after_qmr2 = true;
    }
  };
  RunResult r = run_card(setup);
  EXPECT_EQ(reference.menu_rows, (std::vector<int>{13, 14, 17}));
  EXPECT_EQ(r.menu_rows, (std::vector<int>{13, 14, 17}));
  auto screens = names_of(r.trace, "screen");
  EXPECT_NE(std::find(screens.begin(), screens.end(), "qmrend2"), screens.end());
}

TEST(Ticker, TextEntersFromTheRightOneLetterEachFifteenHundredths) {
  RunSetup setup;
  setup.menu_keys = {"R Enter", "Esc"};
  std::vector<std::pair<int64_t, std::string>> strips;
  std::vector<uint8_t> attributes;
  setup.on_boundary = [&](pc::Pc& p) {
    std::string strip;
    for (int c = 27; c <= 57; ++c) strip += static_cast<char>(p.visible_cell(22, c) & 0xFF);
    // Nothing is stored until an M appears in the strip; otherwise the dots of the fixture screens
    // would be taken for the ticker's first step.
    if (strip.find("Merry") == std::string::npos && strip.find('M') == std::string::npos && strips.empty())
      return;
    // A strip is stored only when it differs from the last one, with the time of the change, so
    // strips[k] is the strip after k + 1 letters. The attribute list grows in step and shares its
    // index.
    if (strips.size() < 60 && (strips.empty() || strips.back().second != strip)) {
      strips.emplace_back(p.now_ns(), strip);
      attributes.push_back(static_cast<uint8_t>(p.visible_cell(22, 40) >> 8));
    }
  };
  run_card(setup);
  const std::string text = "Merry Christmas & Happy New Year. . . .";
  ASSERT_GE(strips.size(), 41u);
  EXPECT_EQ(strips[0].second, std::string(30, ' ') + "M");
  EXPECT_EQ(strips[4].second, std::string(26, ' ') + "Merry");
  // The text has 39 letters, so once all are in, the 31-column strip has lost the first 8. The
  // fortieth letter is the M of the next round, directly after the last full stop, and 9 are lost.
  EXPECT_EQ(strips[38].second, text.substr(8));
  EXPECT_EQ(strips[39].second, text.substr(9) + "M");
  for (size_t i = 1; i < 40; ++i) {
    double gap = static_cast<double>(strips[i].first - strips[i - 1].first) / 1e9;
    EXPECT_GE(gap, 0.15) << i;
    EXPECT_LT(gap, 0.21) << i;  // the pause, the drawing, and now and then a refill
  }
  EXPECT_EQ(attributes[20], 0x2F);
}

// One's own greeting goes through the strip as the card's own does: in from the right, round
// again, the same refills and the same end (its songs used up, then the short pause).
TEST(Ticker, OwnGreetingScrollsWithTheSameMechanics) {
  // Plays one show with the given greeting, collects the distinct strips and returns the card's
  // letter count. The pause runs from the last strip change to the first boundary where column 57
  // is no longer green.
  auto run_with = [](const std::string& text, std::vector<std::string>& strips, double& pause) {
    RunSetup setup;
    setup.menu_keys = {"R Enter", "Esc"};
    setup.greeting = text;
    int64_t last_change = 0, divider_back = 0;
    setup.on_boundary = [&](pc::Pc& p) {
      std::string strip;
      for (int c = 27; c <= 57; ++c) strip += static_cast<char>(p.visible_cell(22, c) & 0xFF);
      bool green = (p.visible_cell(22, 57) >> 8) == 0x2F;
      if (green && strip != std::string(31, ' ') && (strips.empty() || strips.back() != strip)) {
        strips.push_back(strip);
        last_change = p.now_ns();
      }
      if (!strips.empty() && divider_back == 0 && !green) divider_back = p.now_ns();
    };
    RunResult r = run_card(setup);
    EXPECT_EQ(r.status, 0);
    pause = static_cast<double>(divider_back - last_change) / 1e9;
    return r.letter_count;
  };
  std::vector<std::string> own;
  double own_pause = 0;
  int32_t letters = run_with("", own, own_pause);
  for (const std::string text :
       {"Happy Holidays from us", "Season's greetings from all at Quillmere: have a merry 1992!",
        "\x03 \x9B"}) {
    std::vector<std::string> strips;
    double pause = 0;
    // The same letters are shown, the same refills fall due and the same short pause follows.
    EXPECT_EQ(run_with(text, strips, pause), letters) << text;
    EXPECT_NEAR(pause, own_pause, 0.01) << text;
    // Round again after a gap like the card's own ". . . .", never straight into itself.
    const std::string line = text + " . . . . ";
    size_t n = line.size();
    // Models the strip as 31 blanks followed by the letters shown so far, cut to the last 31.
    // "Happy Holidays from us" has 22 letters and 31 with its gap, so the 32nd letter is the H
    // again.
    auto strip_after = [&](size_t shown) {  // the strip after that many letters
      std::string all(31, ' ');
      for (size_t i = 0; i < shown; ++i) all += line[i % n];
      return all.substr(all.size() - 31);
    };
    ASSERT_GT(strips.size(), n + 1) << text;
    // Samples the first letter, the end of the text, a place inside the gap, the end of the line
    // and two letters into the next round; the last needs n + 2 strips, which the assertion above
    // secures.
    for (size_t k : {size_t{1}, text.size(), text.size() + 4, n, n + 1, n + 2})
      EXPECT_EQ(strips[k - 1], strip_after(k)) << text << " " << k;
    if (text == "Happy Holidays from us") {
      bool gap = false;
      for (const std::string& strip : strips)
        gap = gap || strip.find("from us . . . . Happy Hol") != std::string::npos;
      EXPECT_TRUE(gap);
    }
  }
}

double music_time(const std::vector<Event>& trace, const std::string& text) {
  for (const auto& e : trace)
    if (e.event == "music" && e.fields.at("text") == pc::json_escape_cp437(text)) return e.t;
  ADD_FAILURE() << "no music " << text;
  return 0;
}

std::string strip_of(const pc::Pc& p) {
  std::string strip;
  for (int c = 27; c <= 57; ++c) strip += static_cast<char>(p.visible_cell(22, c) & 0xFF);
  return strip;
}

TEST(Ticker, AKeyStartsTheTextAgainAndEndsWithTheShortPause) {
  qmr92::SongBook songs;
  songs.LoadSongs();
  RunSetup setup;
  setup.menu_keys = {"R Enter", "Esc"};
  RunResult reference = run_card(setup);
  // Song 4 of table 10 is the last before the refills, so its event serves as the ticker's start.
  double ticker_start = music_time(reference.trace, songs.song(10, 4));
  bool pressed = false;
  std::string before, after;
  int64_t last_change = 0;
  std::string last_strip;
  setup.on_boundary = [&](pc::Pc& p) {
    std::string strip = strip_of(p);
    // Both ends must have the ticker's colours, so a strip that the divider has partly covered is
    // not taken for a change.
    bool ticker_colours = (p.visible_cell(22, 27) >> 8) == 0x2F && (p.visible_cell(22, 57) >> 8) == 0x2F;
    if (ticker_colours && strip != last_strip) {
      last_strip = strip;
      last_change = p.now_ns();
      if (pressed && after.empty()) after = strip;
    }
    // The strip is compared before the key is pressed, so "before" holds the strip at the press
    // and "after" can be filled only at a later boundary.
    if (!pressed && p.now_ns() > static_cast<int64_t>((ticker_start + 2.0) * 1e9)) {
      p.key_press(pc::ascii_key_word('x'));
      pressed = true;
      before = last_strip;
    }
  };
  double ticker_end = 0;
  // The new callback needs this copy: if it called setup.on_boundary, it would call itself without
  // end.
  auto original = setup.on_boundary;
  setup.on_boundary = [&](pc::Pc& p) {
    original(p);
    // The ticker's end is the time of its last strip change, fixed once column 57 has lost the
    // colours. The test on last_change rules out the screens before the ticker.
    if (ticker_end == 0 && (p.visible_cell(22, 57) >> 8) != 0x2F && last_change != 0)
      ticker_end = static_cast<double>(last_change) / 1e9;
  };
  RunResult r = run_card(setup);
  ASSERT_EQ(after.size(), 31u);
  EXPECT_EQ(after.back(), 'M');
  // The letters already in the strip stay and move one place left; only the text coming in behind
  // them starts again at its M.
  EXPECT_EQ(after.substr(0, 30), before.substr(1));

  // Eleven refills (Song10 strings 5 to 15), then 0.5 s instead of 2 s before the divider
  // slides in (about 1 s) and the 0.5 s after it.
  auto music = names_of(r.trace, "music", "text");
  auto first = std::find(music.begin(), music.end(), songs.song(10, 5));
  ASSERT_NE(first, music.end());
  EXPECT_EQ(*(first + 10), songs.song(10, 15));
  EXPECT_EQ(*(first + 11), pc::json_escape_cp437(songs.song(1, 1)));
  // The three parts add up to about 2 s. With the 2 s pause the gap would be about 3.5 s, well
  // outside these bounds.
  double gap = time_of(r.trace, "XBells2") - ticker_end;
  EXPECT_GT(gap, 1.9);
  EXPECT_LT(gap, 2.3);
}

TEST(Ticker, LetterCountCarriesFromOneShowToTheNext) {
  RunSetup one, two;
  one.menu_keys = {"R Enter", "Esc"};
  // The first show leaves the bar on 17, so Up returns to the greeting on 16 for a second show by
  // the same card object. If the count began at 0 again for that show, the comparison with
  // a.letter_count + 55 would fail.
  two.menu_keys = {"R Enter", "Up Enter", "Esc"};
  RunResult a = run_card(one), b = run_card(two);
  EXPECT_GT(a.letter_count, 55);
  EXPECT_GT(b.letter_count, a.letter_count + 55);
  EXPECT_EQ(b.menu_rows, (std::vector<int>{13, 17, 17}));
}

TEST(WayOut, AnEndAtAnyMomentRemovesTheWorkingCopy) {
  for (double at : {0.01, 0.3, 2.0, 12.0, 40.0, 200.0}) {
    RunSetup setup;
    setup.menu_keys = {"R Enter"};
    setup.max_time_ns = static_cast<int64_t>(at * 1e9);
    RunResult r = run_card(setup);
    EXPECT_EQ(r.status, pc::kEndedAsAskedStatus) << at;
    EXPECT_FALSE(r.working_copy_left) << at;
    EXPECT_TRUE(r.library_unchanged) << at;
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.back().event, "exit");
  }
  RunSetup signalled;
  signalled.menu_keys = {"R Enter"};
  signalled.on_boundary = [](pc::Pc& p) {
    // Asked again at each boundary after 30 s until the run ends. 128 + 15 is the status shells
    // report for a process ended by signal 15, and it has to come back from the card unchanged.
    if (p.now_ns() > 30 * pc::kNsPerSecond) p.request_end(128 + 15);
  };
  RunResult r = run_card(signalled);
  EXPECT_EQ(r.status, 128 + 15);
  EXPECT_FALSE(r.working_copy_left);
}

// --- Start-up and the working library ---------------------------------------------------

bool box_at(const std::vector<uint16_t>& s, int top, int left, int right, uint8_t frame_attr) {
  auto cell = [&](int row, int col) { return s[static_cast<size_t>((row - 1) * 80 + col - 1)]; };
  return (cell(top, left) & 0xFF) == 201 && (cell(top, right) & 0xFF) == 187 &&
         (cell(top + 2, left) & 0xFF) == 200 && (cell(top, left) >> 8) == frame_attr &&
         (cell(top + 1, right + 1) >> 8) == 0x08 && (cell(top + 3, left + 2) >> 8) == 0x08;
}

TEST(StartUp, RefusesMonochromeDisplaysAndTheSwitchB) {
  struct Case {
    const char* adapter;
    const char* tail;
  };
  // The first three are refused for the adapter alone. The others are colour adapters refused for
  // the switch, which counts in either case and in the middle of other text, as in " x/bx".
  for (const Case& c : {Case{"mda", ""}, Case{"ega-mono", ""}, Case{"vga-grey", ""}, Case{"vga", " /b"},
                        Case{"vga", " x/bx"}, Case{"cga", " /B"}}) {
    RunSetup setup;
    setup.adapter = c.adapter;
    setup.tail = c.tail;
    setup.on_boundary = [](pc::Pc& p) {
      // Answers the box after one second. A key is pressed only while none is waiting, so the many
      // boundaries do not pile up keys.
      if (p.now_ns() > pc::kNsPerSecond && !p.bios_key_waiting()) p.key_press(pc::key_word("F1").value());
    };
    RunResult r = run_card(setup);
    SCOPED_TRACE(std::string(c.adapter) + c.tail);
    EXPECT_EQ(r.status, qmr92::kExitColourRefused);
    EXPECT_TRUE(box_at(r.final_screen, 12, 3, 77, 0x70));
    EXPECT_EQ(r.final_screen[12 * 80 + 4] >> 8, 0x70);  // the text
    EXPECT_EQ(r.final_screen[0], 0x0F20);               // cleared in 15 on 0
    EXPECT_FALSE(r.working_copy_left);
    EXPECT_TRUE(r.library_unchanged);
    EXPECT_TRUE(names_of(r.trace, "file").empty());
  }
}

TEST(StartUp, ColourDisplaysGoOn) {
  for (const char* adapter : {"hercules", "cga", "ega", "vga-mono", "vga", "mcga-mono", "mcga", "ega-cd"}) {
    RunSetup setup;
    setup.adapter = adapter;
    setup.menu_keys = {"Esc"};
    RunResult r = run_card(setup);
    EXPECT_EQ(r.status, qmr92::kExitNormal) << adapter;
  }
}

TEST(WorkingLibrary, MissingLibraryIsBoxedInTheColourSet) {
  RunSetup setup;
  setup.with_library = false;
  setup.on_boundary = [](pc::Pc& p) {
    if (p.now_ns() > pc::kNsPerSecond && !p.bios_key_waiting()) p.key_press(pc::kKeyEnter);
  };
  RunResult r = run_card(setup);
  EXPECT_EQ(r.status, qmr92::kExitLibraryMissing);
  EXPECT_TRUE(box_at(r.final_screen, 12, 14, 65, 0x31));
  EXPECT_EQ(r.final_screen[12 * 80 + 15] >> 8, 0x31);
  EXPECT_EQ(r.final_screen[0], 0x0F20);
  EXPECT_FALSE(r.working_copy_left);
}

TEST(WorkingLibrary, LeftoverCopyIsReplaced) {
  RunSetup setup;
  setup.menu_keys = {"Esc"};
  // Filler under the working copy's name. A code of 0 on each screen below shows that the card
  // read a fresh copy and not these bytes.
  setup.prepare = [](TempDir& d) { d.write("QMR.CPT", std::vector<uint8_t>(100, 0xAA)); };
  RunResult r = run_card(setup);
  EXPECT_EQ(r.status, qmr92::kExitNormal);
  for (const auto& e : r.trace) {
    if (e.event == "screen") {
      EXPECT_EQ(e.fields.at("code"), "0");
    }
  }
  EXPECT_FALSE(r.working_copy_left);
}

TEST(WorkingLibrary, AFailedCopyOrDecipherIsReportedAndLeavesNoCopy) {
  struct Case {
    const char* label;
    uint8_t function;
    int nth;
    pc::DosFault fault;
  };
  pc::DosFault full;
  full.kind = pc::DosFault::Kind::disk_full;
  full.bytes_that_fit = 100;
  pc::DosFault protect;
  protect.kind = pc::DosFault::Kind::write_protected;
  pc::DosFault not_ready;
  not_ready.kind = pc::DosFault::Kind::drive_not_ready;
  // nth picks which call of the DOS function fails. The first write belongs to the copy and the
  // second to the deciphering, so the last case depends on the copy being made with a single
  // write.
  for (const Case& c : {Case{"disk full during the copy", pc::dos_fn::kWrite, 1, full},
                        Case{"write-protected at the create", pc::dos_fn::kCreate, 1, protect},
                        Case{"drive not ready while deciphering", pc::dos_fn::kWrite, 2, not_ready}}) {
    RunSetup setup;
    bool injected = false;
    setup.on_boundary = [&](pc::Pc& p) {
      // The Pc exists only inside run_card, so the fault is set from the first boundary, and only
      // once.
      if (!injected) p.dos().inject_fault(c.function, c.nth, c.fault);
      injected = true;
      if (p.now_ns() > pc::kNsPerSecond && !p.bios_key_waiting()) p.key_press(pc::kKeyEnter);
    };
    RunResult r = run_card(setup);
    SCOPED_TRACE(c.label);
    EXPECT_EQ(r.status, qmr92::kExitLibraryNotPrepared);
    EXPECT_FALSE(r.working_copy_left);
    EXPECT_TRUE(r.library_unchanged);
    EXPECT_TRUE(names_of(r.trace, "screen").empty());
  }
}

// The characters of a screen row, for reading a box's text.
std::string row_text(const std::vector<uint16_t>& cells, int row) {
  std::string out;
  for (int c = 0; c < 80; ++c)
    out += static_cast<char>(cells[static_cast<size_t>((row - 1) * 80 + c)] & 0xFF);
  return out;
}

TEST(WorkingLibrary, ADamagedLibraryOrAWrongPasswordIsBoxedAndLeavesNoCopy) {
  struct Case {
    const char* label;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* password;
  };
  // Inverts bytes 21, 24, 27 and so on up to 318, so the file keeps its length and only its
  // content is wrong.
  auto flip_table = [](std::vector<uint8_t>& b) {
    for (size_t i = 0; i < 100; ++i) b[21 + 3 * i] ^= 0xFF;  // spread over the directory
  };
  for (const Case& c :
       {Case{"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, nullptr},
        Case{"cut inside the directory", [](std::vector<uint8_t>& b) { b.resize(60); }, nullptr},
        Case{"100 bytes of the directory flipped", flip_table, nullptr},
        Case{"wrong password", nullptr, "12345678"},
        Case{"empty", [](std::vector<uint8_t>& b) { b.clear(); }, nullptr}}) {
    RunSetup setup;
    setup.damage = c.damage;
    // The fixture library is enciphered with the default password whatever is set here, so another
    // one makes the card decipher it wrongly.
    if (c.password) setup.password = c.password;
    setup.on_boundary = [](pc::Pc& p) {
      if (p.now_ns() > pc::kNsPerSecond && !p.bios_key_waiting()) p.key_press(pc::kKeyEnter);
    };
    RunResult r = run_card(setup);
    SCOPED_TRACE(c.label);
    EXPECT_EQ(r.status, qmr92::kExitLibraryNotPrepared);
    size_t at = row_text(r.final_screen, 13)
                    .find("The Screen Library Is Damaged Or The Password Is Wrong -- Press A Key");
    // The position is used as an index below, so the test must stop if the text is absent. It is a
    // column counted from 0 on row 13.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(r.final_screen[12 * 80 + at] >> 8, 0x4A);  // the working set's text
    EXPECT_FALSE(r.working_copy_left);
    EXPECT_TRUE(r.library_unchanged);
    EXPECT_TRUE(names_of(r.trace, "screen").empty());
  }
}

TEST(WorkingLibrary, ASecondCardInTheDirectoryTouchesNothing) {
  RunSetup setup;
  // Stands for the copy of a card already running here. The claim below is refused, so this card
  // must neither replace nor delete it.
  setup.prepare = [](TempDir& d) { d.write("Qmr.Cpt", std::vector<uint8_t>{'m', 'i', 'n', 'e'}); };
  setup.claim_directory = [] { return false; };
  setup.on_boundary = [](pc::Pc& p) {
    if (p.now_ns() > pc::kNsPerSecond && !p.bios_key_waiting()) p.key_press(pc::kKeyEnter);
  };
  RunResult r = run_card(setup);
  EXPECT_EQ(r.status, qmr92::kExitAlreadyRunning);
  size_t at =
      row_text(r.final_screen, 13).find("The Card Is Already Running In This Directory -- Press A Key");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(r.final_screen[12 * 80 + at] >> 8, 0x4A);
  EXPECT_TRUE(r.working_copy_left);  // the other card's copy, untouched
  EXPECT_TRUE(r.library_unchanged);
  for (const auto& e : r.trace) EXPECT_NE(e.event, "file");
}

}  // namespace
}  // namespace cardtest
