// DisplayScreen against fixture libraries written by the test itself.
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "pc/dos/dos.h"
#include "tests/scrndisp/rig.h"
#include "tests/support/temp_dir.h"

namespace scrndisp_test {
namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

// A screen of the fixture library: its rectangle is filled with `ch` in varying colours.
struct Screen {
  std::string name;  // as stored: at most 8 bytes, padded with NULs
  int effect = 0;
  int rows = 25;
  // Both corners are inclusive and count from 1, so 1, 1, 25, 80 covers a whole 25-row screen.
  int top = 2, left = 3, bottom = 6, right = 40;
  int ch = 'A';
  // The attribute runs through 0x10 to 0x16 with r + c, so an image drawn one row or one column
  // off does not match.
  uint16_t CellAt(int r, int c) const { return Cell(ch, 0x10 + (r + c) % 7); }
  std::vector<uint16_t> Image() const {
    return PackImage(top, left, bottom, right, [this](int r, int c) { return CellAt(r, c); });
  }
};

// Stores a word low byte first. At the end of the string it appends, and inside it overwrites, so
// the same helper builds a library and later patches single fields of it. A gap before `at` is
// filled with NULs.
void PutWord(std::string& bytes, size_t at, uint16_t w) {
  if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
  bytes[at] = static_cast<char>(w & 0xFF);
  bytes[at + 1] = static_cast<char>(w >> 8);
}

// 7-byte header, N, the marker, 10 reserved bytes, the 14-byte entries, then the images.
std::string LibraryBytes(const std::vector<Screen>& screens, uint16_t marker = 0x1A) {
  std::string out = "QMRLIB\x01";
  uint16_t n = static_cast<uint16_t>(screens.size());
  PutWord(out, 7, n);
  PutWord(out, 9, marker);
  // 7 bytes of header, 2 of N and 2 of marker make 11; the 10 reserved bytes bring the first entry
  // to byte 21.
  out.resize(21, '\0');
  std::vector<std::vector<uint16_t>> images;
  // Image positions are word indexes counted from byte 7, the end of the header. The block with N
  // and each entry take 7 words apiece, so with two screens the first image has index 21, which is
  // byte 7 + 2 * 21 = 49.
  uint16_t next = static_cast<uint16_t>(7 * (n + 1));
  for (const Screen& s : screens) {
    images.push_back(s.Image());
    // Taken before anything is appended for this entry; the three words go to its offsets 0, 2 and
    // 4, and the name follows at 6.
    size_t at = out.size();
    PutWord(out, at, next);
    PutWord(out, at + 2, static_cast<uint16_t>(images.back().size()));
    // The effect is the low byte and the row count the high byte: effect 3 with 25 rows is stored
    // as 0x1903.
    PutWord(out, at + 4, static_cast<uint16_t>(s.effect | s.rows << 8));
    std::string name = s.name.substr(0, 8);
    name.resize(8, '\0');
    out += name;
    // Holds only because the images are written below in entry order and without gaps.
    next = static_cast<uint16_t>(next + images.back().size());
  }
  for (const auto& image : images)
    for (uint16_t w : image) PutWord(out, out.size(), w);
  return out;
}

// Byte offset of entry i's field (0 start, 2 length, 4 mode word, 6 name).
size_t EntryField(int i, int field) { return static_cast<size_t>(7 + 14 * i + field); }

// Gives each test its own directory, with no library in it until Write is called, and a known old
// screen to compare with.
class Library : public ::testing::Test {
 protected:
  // The stream is a temporary, so the file is flushed and closed before the statement ends and a
  // rig can read it at once. The default name differs in case from the one Display asks for, so
  // the lookup has to ignore case.
  void Write(const std::string& bytes, const std::string& name = "Qmr.Cpt") {
    std::ofstream(dir_.path() / name, std::ios::binary) << bytes;
  }
  // Every rig starts with old_ on its screen, so a comparison with old_ afterwards means that
  // nothing was drawn.
  std::unique_ptr<Rig> MakeRig(const std::string& adapter = "vga") {
    auto rig = std::make_unique<Rig>(adapter, "fast", dir_.path());
    rig->Show(old_);
    return rig;
  }
  // The old screen with the screen's rectangle drawn over it.
  Cells Drawn(const Screen& s) const {
    // old_ has 25 rows, so this suits only screens whose bottom is at most 25.
    Cells want = old_;
    for (int r = s.top; r <= s.bottom; ++r)
      for (int c = s.left; c <= s.right; ++c) At(want, r, c) = s.CellAt(r, c);
    return want;
  }
  int16_t Display(Rig& rig, const std::string& name, const std::string& library = "qmr.cpt") {
    // No test expects 99, so a call that leaves the code unset is noticed.
    int16_t code = 99;
    rig.screen.DisplayScreen(library, name, code);
    return code;
  }

  // The rigs are locals of the test bodies, so they are gone before this directory is.
  TempDir dir_;
  Cells old_ = Pattern(25, OldCell);
};

TEST_F(Library, MissingLibraryIsMinusOneAndDrawsNothing) {
  auto rig = MakeRig();
  EXPECT_EQ(Display(*rig, "Menu"), -1);
  EXPECT_TRUE(SameScreen(rig->pc.visible_cells(), old_));
}

// The table pins the matching rules: case is ignored, blanks at both ends are dropped, and the
// name is cut to 8 characters, so "thiscardigan" finds THISCARD. A tab is not a blank, and a
// prefix such as "WANTE" or an empty name matches nothing.
TEST_F(Library, NamesAreNormalisedAndTheFirstEntryOfANameWins) {
  const Screen menu{"MENU", 0, 25, 2, 3, 6, 40, 'M'};
  const Screen read1{"READ", 0, 25, 10, 10, 12, 20, 'R'};
  // Same name as read1 but other rows and another character, so drawing the later entry would
  // show.
  const Screen read2{"READ", 0, 25, 14, 10, 16, 20, 'X'};
  const Screen eight{"THISCARD", 0, 25, 5, 50, 9, 79, 'T'};
  const Screen seven{"WANTED", 0, 25, 20, 1, 25, 80, 'W'};
  Write(LibraryBytes({menu, read1, read2, eight, seven}));
  struct Case {
    const char* name;
    int16_t code;
    // Null where the old screen has to stay as it was.
    const Screen* shown;
  };
  const Case cases[] = {
      {"MENU", 0, &menu},      {"Menu", 0, &menu},          {"  menu   ", 0, &menu}, {"READ", 0, &read1},
      {"ThisCard", 0, &eight}, {"thiscardigan", 0, &eight}, {"wanted", 0, &seven},   {"WANTE", 1, nullptr},
      {"WANTED!", 1, nullptr}, {"\tMENU", 1, nullptr},      {"", 1, nullptr},        {"Nowhere", 1, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new rig for each name, or the picture left by one case would hide a failure in the next.
    auto rig = MakeRig();
    EXPECT_EQ(Display(*rig, k.name), k.code);
    EXPECT_TRUE(SameScreen(rig->pc.visible_cells(), k.shown ? Drawn(*k.shown) : old_));
    EXPECT_EQ(rig->pc.dos().open_handles(), 0) << "library left open";
  }
}

// Code 0 alone does not prove that a screen was shown: with a marker other than 0x1A the call
// reports success and leaves the screen alone.
TEST_F(Library, WithoutItsMarkerNothingIsDrawnAndTheCodeIsZero) {
  Write(LibraryBytes({{"MENU"}}, 0x1B));
  auto rig = MakeRig();
  EXPECT_EQ(Display(*rig, "Menu"), 0);
  EXPECT_TRUE(SameScreen(rig->pc.visible_cells(), old_));
  EXPECT_EQ(rig->pc.dos().open_handles(), 0);
}

// With N = 0 the file is just its 21 leading bytes. It still counts as a library, so the answer is
// 1 for an unknown name and not -1 for a missing library.
TEST_F(Library, AnEmptyLibraryHasNoScreens) {
  Write(LibraryBytes({}));
  auto rig = MakeRig();
  EXPECT_EQ(Display(*rig, "Menu"), 1);
  EXPECT_EQ(rig->pc.dos().open_handles(), 0);
}

// The image's bottom row decides whether the screen can be shown, not the row count its entry asks
// for. An EGA asked for 50 rows shows an image ending at row 43 in 43 rows, but refuses one ending
// at row 50 with code 2 and stays at 25.
TEST_F(Library, RowsAvailableDecideAndSetTheRowCount) {
  struct Case {
    const char* adapter;
    int rows_wanted, bottom;
    int16_t code;
    int rows_after;
  };
  const Case cases[] = {
      {"cga", 43, 43, 2, 25},                                                        // code 3: 25 rows only
      {"ega", 43, 43, 0, 43},                                                        // code 5: up to 43
      {"ega", 50, 43, 0, 43},  {"ega", 50, 50, 2, 25},      {"vga", 50, 50, 0, 50},  // code 7: up to 50
      {"vga", 43, 30, 0, 43},  {"cga", 43, 20, 0, 25},  // fits in 25 rows: shown with them
      {"mcga", 50, 50, 2, 25}, {"vga-grey", 50, 44, 0, 50}, {"ega-mono", 43, 43, 0, 43},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.adapter) + " " + std::to_string(k.rows_wanted) + "/" +
                 std::to_string(k.bottom));
    // A full-width strip of four rows ending at the row under test: bottom 43 gives rows 40 to 43.
    const Screen tall{"TALL", 0, k.rows_wanted, k.bottom - 3, 1, k.bottom, 80, 'T'};
    Write(LibraryBytes({tall}));
    auto rig = MakeRig(k.adapter);
    EXPECT_EQ(Display(*rig, "tall"), k.code);
    EXPECT_EQ(rig->pc.text_rows(), k.rows_after);
    if (k.code == 2) {
      EXPECT_TRUE(SameScreen(rig->pc.visible_cells(), old_)) << "nothing drawn";
    } else {
      // old_ has no rows past 25 to compare with, so the image's last cell stands for the whole
      // picture.
      EXPECT_EQ(rig->pc.visible_cell(k.bottom, 80), tall.CellAt(k.bottom, 80));
    }
  }
}

TEST_F(Library, A25RowScreenAfterA43RowOneBringsBack25Rows) {
  const Screen tall{"TALL", 0, 43, 40, 1, 43, 80, 'T'};
  const Screen plain{"PLAIN", 0, 25, 1, 1, 25, 80, 'P'};
  Write(LibraryBytes({tall, plain}));
  auto rig = MakeRig("ega");
  EXPECT_EQ(Display(*rig, "tall"), 0);
  EXPECT_EQ(rig->pc.text_rows(), 43);
  // Showing it again in 43 rows must neither fail nor switch the rows back.
  EXPECT_EQ(Display(*rig, "tall"), 0);
  EXPECT_EQ(rig->pc.text_rows(), 43);
  EXPECT_EQ(Display(*rig, "plain"), 0);
  EXPECT_EQ(rig->pc.text_rows(), 25);
  EXPECT_EQ(rig->pc.visible_cell(25, 80), plain.CellAt(25, 80));
}

TEST_F(Library, DrawsWithTheEntrysEffect) {
  Screen boxed{"BOXED", EffectNumber(Effect::box_grow), 25, 10, 10, 20, 30, 'B'};
  Screen cleared{"CLEARED", EffectNumber(Effect::cleared), 25, 10, 10, 20, 30, 'C'};
  Write(LibraryBytes({boxed, cleared}));
  auto rig = MakeRig();
  rig->Record([&] { EXPECT_EQ(Display(*rig, "boxed"), 0); });
  auto st = rig->States();
  // Stops the test here, since st[1] is read below.
  ASSERT_GE(st.size(), 3u);
  Cells first = old_;
  // Rows 10 to 20 and columns 10 to 30 have their middle at row 15, column 20.
  At(first, 15, 20) = boxed.CellAt(15, 20);  // the box starts at the image's centre
  EXPECT_TRUE(SameScreen(st[1].cells, first));
  EXPECT_TRUE(SameScreen(st.back().cells, Drawn(boxed)));

  EXPECT_EQ(Display(*rig, "cleared"), 0);
  // Cell 1, 1 lies outside the image, so a blank there shows that this effect wipes the rest of
  // the screen, here the one left by "boxed".
  EXPECT_EQ(rig->pc.visible_cell(1, 1), Cell(' ', 0x07));
  EXPECT_EQ(rig->pc.visible_cell(10, 10), cleared.CellAt(10, 10));
}

// The trace keeps the name as the caller passed it, leading blank included, and gives effect and
// rows only for the call that showed a screen.
TEST_F(Library, EveryScreenIsTraced) {
  Write(LibraryBytes({{"MENU", 3, 25}}));
  auto rig = MakeRig();
  fs::path trace = dir_.path() / "trace.jsonl";
  auto opened = rig->pc.trace().open(trace.string());
  ASSERT_TRUE(opened.ok()) << opened.error();
  Display(*rig, " menu");
  Display(*rig, "Gone");
  Display(*rig, "Menu", "nolib.cpt");
  // Closed before the file is read back, so that all lines have reached it.
  rig->pc.trace().close();
  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  // Drops whatever precedes the event field, so the comparison does not depend on it.
  auto tail = [](const std::string& line) { return line.substr(line.find(",\"event\"")); };
  EXPECT_EQ(tail(lines[0]), R"(,"event":"screen","name":" menu","code":0,"effect":3,"rows":25})");
  EXPECT_EQ(tail(lines[1]), R"(,"event":"screen","name":"Gone","code":1})");
  EXPECT_EQ(tail(lines[2]), R"(,"event":"screen","name":"Menu","code":-1})");
}

TEST_F(Library, CorruptLibrariesNeverCrashAndAlwaysCloseTheFile) {
  const Screen menu{"MENU", 0, 25, 2, 3, 6, 40, 'M'};
  const std::string good = LibraryBytes({menu, {"OTHER"}});
  // Patches one word in a copy, leaving `good` intact for the other cases.
  auto with_word = [&](size_t at, uint16_t w) {
    std::string b = good;
    PutWord(b, at, w);
    return b;
  };
  // 7 * (N + 1) with N = 2, as LibraryBytes computes it.
  uint16_t image_start = 7 * 3;  // word index of the first image
  size_t image_byte = 7 + 2 * image_start;
  // Replaces all image data with the given words and corrects the first entry's length; its start
  // still fits. The second entry is left pointing at data that is gone, which does not matter as
  // only "menu" is asked for.
  auto with_image = [&](std::vector<uint16_t> image) {
    std::string b = good.substr(0, image_byte);
    for (uint16_t w : image) PutWord(b, b.size(), w);
    PutWord(b, EntryField(1, 2), static_cast<uint16_t>(image.size()));
    return b;
  };
  // `something` is for damaged images whose exact picture is not pinned down; the screen merely
  // has to change.
  enum class Shows { nothing, the_menu, something };
  struct Case {
    const char* what;
    std::string bytes;
    int16_t code;
    Shows drawn;
  };
  // The codes sort the damage: -1 when header or image cannot be used, 1 when no entry matches, 2
  // when too many rows are needed, 0 otherwise. Cut at byte 30, the directory keeps only "MEN" of
  // the first name, hence 1. In the handmade images the first word holds top in its low byte and
  // left in its high byte, the second bottom and right: 0x4E01, 0x6401 is row 1, columns 78 to
  // 100.
  const Case cases[] = {
      {"empty file", "", -1, Shows::nothing},
      {"shorter than the header", "QMR", -1, Shows::nothing},
      {"no marker word", good.substr(0, 9), -1, Shows::nothing},
      {"directory cut short", good.substr(0, 30), 1, Shows::nothing},
      {"N beyond the file, entry present", with_word(7, 9), 0, Shows::the_menu},
      {"N of 32767", with_word(7, 32767), 0, Shows::the_menu},
      {"N negative", with_word(7, 0x8000), 1, Shows::nothing},
      {"image starts past the end", with_word(EntryField(1, 0), 30000), -1, Shows::nothing},
      {"image start negative", with_word(EntryField(1, 0), 0xFFF0), -1, Shows::nothing},
      {"length beyond the end", with_word(EntryField(1, 2), 30000), 0, Shows::the_menu},
      {"length 0", with_word(EntryField(1, 2), 0), -1, Shows::nothing},
      {"length 1", with_word(EntryField(1, 2), 1), -1, Shows::nothing},
      {"length negative", with_word(EntryField(1, 2), 0x8001), -1, Shows::nothing},
      {"image cut short", good.substr(0, image_byte + 20), 0, Shows::something},
      {"rectangle bottom 0", with_image({0x0101, 0x5000, 0x4141}), 0, Shows::nothing},
      {"top below bottom", with_image({0x010A, 0x5005, 0x4141}), 0, Shows::nothing},
      {"right beyond 80", with_image({0x4E01, 0x6401, 0x0741, 0x4141}), 0, Shows::something},
      {"bottom beyond 50", with_image({0x0101, 0x503C, 0x4141}), 2, Shows::nothing},
      {"rows not a mode", with_word(EntryField(1, 4), 30 << 8), 0, Shows::the_menu},
      {"rows above 127", with_word(EntryField(1, 4), 200 << 8), 2, Shows::nothing},
      {"effect 255", with_word(EntryField(1, 4), 25 << 8 | 255), 0, Shows::something},
  };
  for (const Case& k : cases) {
    // Each effect copies the image in its own way, so bad rectangles and short data are tried with
    // several of them.
    for (Effect effect : {Effect::direct, Effect::curtains_open, Effect::box_grow, Effect::rolling_wipe}) {
      SCOPED_TRACE(std::string(k.what) + ", effect " + std::to_string(EffectNumber(effect)));
      std::string bytes = k.bytes;
      // The effect is byte 25 of the file, the low byte of the first entry's mode word. Files that
      // end before the name are left as they are, and so are the two cases named here, which keep
      // the mode word they were given.
      if (bytes.size() >= EntryField(1, 6) && std::string(k.what) != "effect 255" &&
          std::string(k.what) != "rows above 127")
        bytes[EntryField(1, 4)] = static_cast<char>(EffectNumber(effect));
      Write(bytes);
      auto rig = MakeRig();
      EXPECT_EQ(Display(*rig, "menu"), k.code);
      EXPECT_EQ(rig->pc.dos().open_handles(), 0) << "library left open";
      Cells screen = rig->pc.visible_cells();
      switch (k.drawn) {
        case Shows::nothing: EXPECT_TRUE(SameScreen(screen, old_)); break;
        case Shows::the_menu: EXPECT_TRUE(SameScreen(screen, Drawn(menu))); break;
        case Shows::something: EXPECT_NE(screen, old_); break;
      }
    }
  }
}

TEST_F(Library, ALibraryThatCannotBeReadCountsAsMissing) {
  // MENU comes second, so the search has to pass another entry first.
  Write(LibraryBytes({{"OTHER"}, {"MENU"}}));
  // How often a clean call uses each DOS function; then each of those calls fails in turn.
  std::vector<std::pair<uint8_t, int64_t>> uses;
  {
    auto rig = MakeRig();
    ASSERT_EQ(Display(*rig, "menu"), 0);
    for (uint8_t fn : {pc::dos_fn::kFindFirst, pc::dos_fn::kOpen, pc::dos_fn::kSeek, pc::dos_fn::kRead})
      uses.emplace_back(fn, rig->pc.dos().calls(fn));
  }
  for (auto [fn, count] : uses) {
    // A count of 0 would make the loop below check nothing for that function.
    ASSERT_GT(count, 0);
    for (int nth = 1; nth <= count; ++nth)
      for (auto kind : {pc::DosFault::Kind::drive_not_ready, pc::DosFault::Kind::dos_error}) {
        SCOPED_TRACE("function " + std::to_string(fn) + ", call " + std::to_string(nth));
        auto rig = MakeRig();
        // One fault for each rig: nth counts from 1, so every lookup, open, seek and read of the
        // clean call fails once with each kind of fault. Failures after the open must still close
        // the handle.
        rig->pc.dos().inject_fault(fn, nth, {kind, pc::dos_err::kAccessDenied});
        EXPECT_EQ(Display(*rig, "menu"), -1);
        EXPECT_TRUE(SameScreen(rig->pc.visible_cells(), old_));
        EXPECT_EQ(rig->pc.dos().open_handles(), 0);
      }
  }
}

// A type of its own, so that the catch below takes only what the hook threw.
struct Abandoned {};

TEST_F(Library, AnAbandonedCallReleasesTheLibrary) {
  Write(LibraryBytes({{"OTHER"}, {"MENU", 2}}));
  int boundaries = 0;
  {
    auto rig = MakeRig();
    // Added after MakeRig, so drawing the old screen is not counted. The loop below adds its hook
    // at the same point, which keeps the numbering of the boundaries the same.
    pc::BoundaryHook counter = rig->pc.add_boundary_hook([&] { ++boundaries; });
    ASSERT_EQ(Display(*rig, "menu"), 0);
  }
  // Guards against a loop that passes because it has hardly a boundary to try.
  ASSERT_GT(boundaries, 10);
  // Abandoned at each step boundary in turn, as the key trap or the end of the run would.
  for (bool run_ends : {false, true})
    for (int at = 1; at <= boundaries; ++at) {
      SCOPED_TRACE(std::to_string(at) + (run_ends ? ", run ends" : ", trap"));
      auto rig = MakeRig();
      int seen = 0;
      pc::BoundaryHook hook = rig->pc.add_boundary_hook([&] {
        // Acts at one boundary only; `seen` goes on counting past `at` and does not match again.
        if (++seen != at) return;
        if (!run_ends) throw Abandoned{};
        rig->pc.request_end(pc::kHangupStatus);
      });
      bool abandoned = false;
      try {
        Display(*rig, "menu");
      } catch (const Abandoned&) {
        abandoned = true;
      } catch (const pc::RunEnded&) {
        abandoned = true;
      }
      // Fails if the call swallows the exception or returns normally after the run was asked to
      // end.
      EXPECT_TRUE(abandoned);
      // Checked while the rig still lives, so the handle must have been released by the unwinding
      // and not by the rig's own end.
      EXPECT_EQ(rig->pc.dos().open_handles(), 0);
    }
}

}  // namespace
}  // namespace scrndisp_test
