// A card of one's own (qmr92 --card=DIR, scrnlib build --card=DIR): the folder's pictures in
// their places and its greeting on the ticker, the shipped library and the folder untouched,
// and every fault of the folder refused in one line before anything is written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "QMR92/password.h"
#include "frontends/raster/png_file.h"
#include "tests/scrnlib/photo_fixture.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"
#include "tools/scrnlib/cipher.h"
#include "tools/scrnlib/library.h"
#include "tools/scrnlib/photo.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

using Outcome = test_support::ShellOutcome;

// Every file under a folder with its bytes: what "unchanged" is compared by.
std::map<std::string, std::string> contents(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out[fs::relative(e.path(), root).string()] = e.is_regular_file() ? read_file(e.path()) : "<dir>";
  return out;
}

// A card folder beside a run directory holding the shipped library, and a private base of its
// own for the card's working folder.
class OwnCard : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp_ / "card");
    fs::create_directories(temp_ / "run");
    fs::create_directories(temp_ / "private");
    fs::create_directories(temp_ / "out");
    fs::copy_file(QMR92_RUN_DIR "/Qmr.Qmr", temp_ / "run" / "Qmr.Qmr");
    photo = photo_test::scene(320, 240);
    ASSERT_TRUE(frontends::raster::write_png(photo, (temp_ / "card" / "tree.png").string(), false));
  }

  void card_toml(const std::string& text) { std::ofstream(temp_ / "card" / "card.toml") << text; }
  void card_file(const std::string& name, const std::string& bytes) {
    std::ofstream(temp_ / "card" / name, std::ios::binary) << bytes;
  }

  Outcome run(const std::string& program, const std::string& args) {
    const std::string private_dir = (temp_ / "private").string();
    return test_support::run_shell("env -u QMR92_PASSWORD XDG_RUNTIME_DIR='" + private_dir + "' TMPDIR='" +
                                       private_dir + "' '" + program + "' " + args,
                                   temp_.path());
  }
  Outcome qmr92(const std::string& args) { return run(QMR92_BIN, "--dir=run --card=card " + args); }

  std::string script(const std::string& text) {
    std::ofstream(temp_ / "s") << text;
    return "--script=s";
  }

  // The emulated instants at which the show draws `name` and the screen after it.
  std::pair<double, double> shown(const std::string& name) {
    Outcome r = qmr92(script("2 key R\n2 key Enter\n6 key Space\n400 quit\n") + " --trace=out/t.jsonl");
    EXPECT_EQ(r.status, 0) << r.err;  // the script's quit: an end asked for
    std::istringstream trace(read_file(temp_ / "out" / "t.jsonl"));
    double at = 0, next = 0;
    for (std::string line; std::getline(trace, line);) {
      if (line.find("\"event\":\"screen\"") == std::string::npos) continue;
      const double t = std::stod(line.substr(line.find("\"t\":") + 4));
      if (at > 0 && next == 0) next = t;
      if (line.find("\"name\":\"" + name + "\"") != std::string::npos) at = t;
    }
    fs::remove(temp_ / "out" / "t.jsonl");
    return {at, next};
  }

  test_support::TempDir temp_{"qmr92_owncard"};
  frontends::raster::Image photo;
};

std::vector<uint16_t> cells_of(const std::string& bytes) {
  std::vector<uint16_t> cells;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    cells.push_back(
        static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
  return cells;
}

std::string strip_of(const std::vector<uint16_t>& cells) {
  std::string strip;
  for (int c = 27; c <= 57 && cells.size() == 2000; ++c)
    strip += static_cast<char>(cells[21 * 80 + c - 1] & 0xFF);
  return strip;
}

TEST_F(OwnCard, PlaysItsPictureInItsPlaceAndItsGreetingOnTheTicker) {
  card_toml("greeting = \"Happy Holidays from us\"\n[pictures]\nSanta1 = \"tree.png\"\n");
  const auto folder = contents(temp_ / "card");
  const std::string shipped = read_file(temp_ / "run" / "Qmr.Qmr");
  auto [santa, next] = shown("Santa1");
  ASSERT_GT(santa, 0);
  ASSERT_GT(next, santa);

  std::string s = "2 key R\n2 key Enter\n6 key Space\n";
  for (int i = 0; i < 150; ++i)
    s += std::to_string(8 + i * 0.1) + " dump out/d" + std::to_string(i) + ".bin\n";
  s += std::to_string((santa + next) / 2) + " dump out/santa.bin\n" + std::to_string(next + 0.1) + " quit\n";
  Outcome r = qmr92(script(s));
  ASSERT_EQ(r.status, 0) << r.err;  // the script's quit: an end asked for

  // The picture at its place is the photo as scrnlib imports it for that place.
  scrnlib::Screen want = scrnlib::import_photo(
      [&] {
        std::string b = read_file(temp_ / "card" / "tree.png");
        return std::vector<uint8_t>(b.begin(), b.end());
      }(),
      {{"SANTA1", 6, 25}, scrnlib::Fit::pad, scrnlib::Rect{1, 1, 25, 80}});
  EXPECT_TRUE(
      test_support::SameScreen(cells_of(read_file(temp_ / "out" / "santa.bin")), scrnlib::full_screen(want)));

  // The greeting goes round the strip, and after it the gap.
  bool whole = false, gap = false;
  for (int i = 0; i < 150; ++i) {
    const std::string strip =
        strip_of(cells_of(read_file(temp_ / "out" / ("d" + std::to_string(i) + ".bin"))));
    whole = whole || strip == std::string(9, ' ') + "Happy Holidays from us";
    gap = gap || strip.find("from us . . . . Happy") != std::string::npos;
  }
  EXPECT_TRUE(whole);
  EXPECT_TRUE(gap);

  // --greeting wins over the folder's.
  s = "2 key R\n2 key Enter\n6 key Space\n";
  for (int i = 0; i < 40; ++i)
    s += std::to_string(8 + i * 0.15) + " dump out/g" + std::to_string(i) + ".bin\n";
  s += "15 quit\n";
  r = qmr92(script(s) + " --greeting=Noel");
  ASSERT_EQ(r.status, 0) << r.err;  // the script's quit: an end asked for
  bool option = false;
  for (int i = 0; i < 40; ++i)
    option = option ||
             strip_of(cells_of(read_file(temp_ / "out" / ("g" + std::to_string(i) + ".bin")))).find("Noel") !=
                 std::string::npos;
  EXPECT_TRUE(option);

  // A recording of the whole card plays the card of one's own too.
  r = qmr92("--cast=out/card.cast --display=headless");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(fs::file_size(temp_ / "out" / "card.cast"), 100000u);

  // Nothing of the run is left anywhere: the folder and the shipped library as they were, the
  // run directory with its library alone, the private folders gone.
  EXPECT_EQ(contents(temp_ / "card"), folder);
  EXPECT_EQ(read_file(temp_ / "run" / "Qmr.Qmr"), shipped);
  EXPECT_EQ(contents(temp_ / "run").size(), 1u);
  EXPECT_TRUE(fs::is_empty(temp_ / "private"));
}

TEST_F(OwnCard, ScrnlibBuildsTheCardsLibraryAlone) {
  card_toml("[pictures]\nXMAS90 = \"tree.png\"\n");
  Outcome r = run(SCRNLIB_BIN, "build --card=card --library=run/Qmr.Qmr -o out/My.Qmr");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string bytes = read_file(temp_ / "out" / "My.Qmr");
  std::vector<uint8_t> library(bytes.begin(), bytes.end());
  ASSERT_FALSE(scrnlib::has_library_marker(library)) << "enciphered, as the card's Qmr.Qmr";
  scrnlib::crypt_buffer(library, std::string(qmr92::kDefaultPassword));
  std::vector<scrnlib::Entry> mine = scrnlib::read_library(library);
  std::string shipped_bytes = read_file(temp_ / "run" / "Qmr.Qmr");
  std::vector<uint8_t> shipped(shipped_bytes.begin(), shipped_bytes.end());
  scrnlib::crypt_buffer(shipped, std::string(qmr92::kDefaultPassword));
  std::vector<scrnlib::Entry> theirs = scrnlib::read_library(shipped);
  ASSERT_EQ(mine.size(), theirs.size());
  for (size_t i = 0; i < mine.size(); ++i) {
    const bool replaced = theirs[i].screen.name == "XMAS90";
    EXPECT_EQ(mine[i].screen.name, theirs[i].screen.name);
    EXPECT_EQ(mine[i].screen.effect, theirs[i].screen.effect) << "each keeps its place's effect";
    EXPECT_EQ(mine[i].screen.cells == theirs[i].screen.cells, !replaced) << mine[i].screen.name;
  }
}

struct Refusal {
  const char* name;
  const char* toml;  // nullptr: no card.toml
  const char* says;
};

class OwnCardRefusals : public OwnCard, public testing::WithParamInterface<Refusal> {};

// Exit 2 with one line of at most 80 columns, for the card and the tool alike; nothing is
// written into the folder, beside it or in the private base.
TEST_P(OwnCardRefusals, OneLineAndNothingWritten) {
  if (GetParam().toml) card_toml(GetParam().toml);
  card_file("text.png", "hello");
  card_file("wide.ans", std::string(80, '#'));
  fs::create_directories(temp_ / "card" / "folder.png");
  const auto folder = contents(temp_ / "card");
  const auto beside = contents(temp_.path());
  for (const auto& [program, args] :
       {std::pair<std::string, std::string>{QMR92_BIN,
                                            "--dir=run --card=card --display=headless --max-time=1"},
        {SCRNLIB_BIN, "build --card=card --library=run/Qmr.Qmr -o out/My.Qmr"}}) {
    Outcome r = run(program, args);
    EXPECT_EQ(r.status, 2) << program << ": " << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_LE(
        std::count_if(r.err.begin(), r.err.end(), [](char c) { return (c & 0xC0) != 0x80 && c != '\n'; }), 80)
        << r.err;
    EXPECT_EQ(contents(temp_ / "card"), folder);
    EXPECT_EQ(contents(temp_.path()), beside) << program;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OwnCardRefusals,
    testing::Values(
        Refusal{"NoCardToml", nullptr, "card.toml: no such file"},
        Refusal{"Malformed", "greeting = \"Hi\"\n[pictures\nSANTA1 = \"tree.png\"\n", "card.toml:2:"},
        Refusal{"UnknownKey", "greting = \"Hi\"\n", "card.toml:1:1: unknown key \"greting\""},
        Refusal{"UnknownPicture", "[pictures]\nSANTA3 = \"tree.png\"\n",
                "card.toml:2:1: no picture \"SANTA3\"; the card has SANTA1, SANTA2"},
        Refusal{"MissingFile", "[pictures]\nSANTA1 = \"gone.png\"\n",
                "card.toml:2:10: gone.png: no such file"},
        Refusal{"NotAFile", "[pictures]\nSANTA1 = \"folder.png\"\n", "folder.png: not a regular file"},
        Refusal{"NotAPicture", "[pictures]\nSANTA1 = \"card.gif\"\n",
                "\"card.gif\" is not .scr .ans .xb .bin .png or .jpg"},
        Refusal{"NotAPhoto", "[pictures]\nSANTA1 = \"text.png\"\n", "text.png: not a PNG or JPEG picture"},
        Refusal{"LargerThanItsPlace", "[pictures]\nCMAS1992 = \"wide.ans\"\n",
                "wide.ans is 80 x 1, larger than its place's 64 x 17"},
        Refusal{"GivenTwice", "[pictures]\nSANTA1 = \"tree.png\"\nsanta1 = \"tree.png\"\n", "given twice"},
        Refusal{"GreetingNotText", "greeting = 1992\n", "card.toml:1:12: greeting is text in quotes"},
        Refusal{"GreetingEmpty", "greeting = \"\"\n", "greeting: 0 characters"},
        Refusal{"GreetingOutsideCp437", "greeting = \"Frohe Feste \u20ac\"\n",
                "(U+20AC), is not in code page 437"}),
    [](const testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

}  // namespace
