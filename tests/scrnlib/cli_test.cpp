// The scrnlib tool end to end, run in a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "QMR92/password.h"
#include "tests/scrnlib/photo_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/scrnlib/cipher.h"
#include "tools/scrnlib/library.h"
#include "tools/scrnlib/source.h"

namespace scrnlib {
namespace {

namespace fs = std::filesystem;

using Outcome = test_support::ShellOutcome;

// A command line and what the tool must answer: its exit status and words of its message.
struct CliCase {
  const char* args;
  int status;
  const char* says;
};

// The rectangle is rows 2 to 3 and columns 2 to 5, so each section has two lines of four cells,
// the characters framed by bars. Colours are one hex digit per cell: the N of Noel is F on 4.
const std::string kSource =
    "# a test screen\n"
    "name: Angel-01\n"
    "effect: 4\n"
    "rows: 25\n"
    "rect: 2 2 3 5\n"
    "chars:\n"
    "|\u2554\u2550\u2550\u2557|\n"
    "|Noel|\n"
    "fg:\n"
    "EEEE\n"
    "F0F0\n"
    "bg:\n"
    "1111\n"
    "4848\n";

class Cli : public testing::Test {
 protected:
  // Runs the tool in the directory, without any password from the test's own environment.
  Outcome run(const std::string& args, const std::string& env = "") {
    // The assignment in `env` follows -u, so a test can still set the variable on purpose. `args`
    // reaches the shell as it is, and names with blanks must bring their own quotes.
    return test_support::run_shell("env -u QMR92_PASSWORD " + env + " '" SCRNLIB_BIN "' " + args, dir_);
  }

  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void put(const std::string& name, const std::string& content) {
    // The stream is a temporary, closed at the end of the statement, so the content is on file
    // before the next run reads it.
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::string get(const std::string& name) const { return slurp(dir_ / name); }
  std::vector<uint8_t> get_bytes(const std::string& name) const {
    std::string s = get(name);
    return {s.begin(), s.end()};
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay above dir_, which is initialised from it: members are built in the order of
  // declaration.
  test_support::TempDir temp_{"scrnlib_cli"};
  const fs::path dir_ = temp_.path();
};

TEST_F(Cli, BuildsListsAndExtracts) {
  put("a.scr", kSource);
  put("b.ans", "\x1B[1;32mHi\r\n");
  // 320 bytes are 160 character and attribute pairs, two full rows of 80 cells, each with
  // character and attribute 1Eh.
  put("wide-picture.bin", std::string(160 * 2, '\x1E'));
  // The options supply effect and rows where a source has none. a.scr states its own 4 and 25,
  // which must win over 9 and 43.
  Outcome r = run("build a.scr b.ans wide-picture.bin -o lib.qmr --effect 9 --rows 43");
  ASSERT_EQ(r.status, 0) << r.err;

  r = run("list lib.qmr");
  ASSERT_EQ(r.status, 0) << r.err;
  // The library is also read directly, so that the listing's starts, lengths and rectangles are
  // checked against the file and not against fixed numbers.
  std::vector<Entry> entries = read_library(get_bytes("lib.qmr"));
  ASSERT_EQ(entries.size(), 3u);
  std::istringstream lines(r.out);
  std::string header, line;
  std::getline(lines, header);
  EXPECT_NE(header.find("name"), std::string::npos);
  // Names come out in capitals and cut to eight characters, so wide-picture becomes WIDE-PIC.
  const char* expected[] = {"ANGEL-01", "B", "WIDE-PIC"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream f(line);
    int index, start, length, effect, rows, top, left, bottom, right;
    std::string name;
    f >> index >> name >> start >> length >> effect >> rows >> top >> left >> bottom >> right;
    const Entry& e = entries[static_cast<size_t>(i)];
    EXPECT_EQ(index, i + 1);
    EXPECT_EQ(name, expected[i]);
    EXPECT_EQ(start, e.start);
    EXPECT_EQ(length, e.length);
    EXPECT_EQ(effect, i == 0 ? 4 : 9);
    EXPECT_EQ(rows, i == 0 ? 25 : 43);
    EXPECT_EQ(Rect({top, left, bottom, right}), e.screen.rect);
  }

  // The lookup has to ignore leading blanks and letter case.
  r = run("extract lib.qmr '  angel-01' -o back.scr");
  ASSERT_EQ(r.status, 0) << r.err;
  // A round trip gives back all but two things: the name returns in capitals, and the text before
  // the first field is gone. Both are adjusted here before the comparison.
  Screen want = parse_source(kSource, "a.scr");
  want.name = "ANGEL-01";
  want.preamble.clear();
  EXPECT_EQ(parse_source(get("back.scr"), "back.scr"), want);

  ASSERT_EQ(run("extract lib.qmr b -o b.txt").status, 0);
  EXPECT_EQ(get("b.txt").substr(0, 3), "Hi\n");
  for (const char* out : {"x.bin", "x.xb", "x.ans"}) {
    EXPECT_EQ(run(std::string("extract lib.qmr WIDE-PIC -o ") + out).status, 0) << out;
  }

  // Over another screen, as the card draws it: the whole screen, the one below round it.
  r = run("extract lib.qmr wide-pic --over b --press-key -o over.scr");
  ASSERT_EQ(r.status, 0) << r.err;
  const Screen over = parse_source(get("over.scr"), "over.scr");
  EXPECT_EQ(over.name, "WIDE-PIC");
  EXPECT_EQ(over.rect, (Rect{1, 1, 43, 80}));
  // Three samples, one for each layer: row 1 comes from WIDE-PIC, row 3 lies below its two rows
  // and shows the blank screen under it, and row 43, column 30 starts the key prompt.
  EXPECT_EQ(over.cells[0], make_cell(0x1E, 0x1E));
  EXPECT_EQ(over.cells[2 * 80], make_cell(' ', 0x07));
  EXPECT_EQ(over.cells[42 * 80 + 29], make_cell('P', 0x0F));
  // Angel-01 is a 25-row screen and WIDE-PIC a 43-row one, and the pair is refused.
  EXPECT_EQ(run("extract lib.qmr wide-pic --over angel-01 -o x.png").status, 1);
}

TEST_F(Cli, EnciphersWithThePasswordFromOptionEnvironmentOrCard) {
  const std::string secret = "Sekret-Pw-991";
  put("a.scr", kSource);
  // The outcomes are collected so that the loop at the end can search the output of each for the
  // passwords, failed runs included.
  std::vector<Outcome> runs;
  runs.push_back(run("build a.scr -o plain.qmr"));
  runs.push_back(run("build a.scr -o own.qmr --encipher --password " + secret));
  runs.push_back(run("build a.scr -o card.qmr --encipher"));
  for (const Outcome& r : runs) ASSERT_EQ(r.status, 0) << r.err;

  const std::vector<uint8_t> plain = get_bytes("plain.qmr");
  // The expected file is made here from the plain one, which shows that --encipher without a
  // password uses the card's default and changes nothing else.
  std::vector<uint8_t> card = plain;
  crypt_buffer(card, qmr92::kDefaultPassword);
  EXPECT_EQ(get_bytes("card.qmr"), card);
  EXPECT_FALSE(has_library_marker(get_bytes("own.qmr")));

  // The default password is tried without being asked for, so this library lists at once, while
  // the one with its own password fails until that is given by option or environment.
  runs.push_back(run("list card.qmr"));
  EXPECT_EQ(runs.back().status, 0);
  runs.push_back(run("list own.qmr"));
  EXPECT_EQ(runs.back().status, 1);
  runs.push_back(run("list own.qmr --password " + secret));
  EXPECT_EQ(runs.back().status, 0);
  runs.push_back(run("list own.qmr", "QMR92_PASSWORD=" + secret));
  EXPECT_EQ(runs.back().status, 0);
  runs.push_back(run("extract own.qmr angel-01 -o x.scr", "QMR92_PASSWORD=" + secret));
  EXPECT_EQ(runs.back().status, 0);

  // crypt has no direction: run on an enciphered library with the right password, it gives the
  // plain one back.
  runs.push_back(run("crypt own.qmr --password " + secret));
  EXPECT_EQ(runs.back().status, 0);
  EXPECT_EQ(get_bytes("own.qmr"), plain);
  // The first run enciphers the plain file again and the second undoes it, this time with the
  // password from the environment.
  runs.push_back(run("crypt own.qmr", "QMR92_PASSWORD=" + secret));
  runs.push_back(run("crypt own.qmr", "QMR92_PASSWORD=" + secret));
  EXPECT_EQ(get_bytes("own.qmr"), plain);

  for (const Outcome& r : runs) {
    EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(qmr92::kDefaultPassword), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(qmr92::kDefaultPassword), std::string::npos) << r.err;
  }
}

class CliErrors : public Cli, public testing::WithParamInterface<CliCase> {};

TEST_P(CliErrors, OneLineAndTheRightStatus) {
  put("a.scr", kSource);
  put("bad.scr", "name: A\neffect: 0\nrows: 25\nrect: 1 1 1 2\nchars:\n|a|\n");
  put("notlib.qmr", std::string(100, 'x'));
  put("a.ans", "hello");
  put("text.png", "hello");
  // The length is given because the fifth byte is zero, which would otherwise end the string after
  // four bytes.
  put("cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
  ASSERT_EQ(run("build a.scr -o lib.qmr").status, 0);
  const Outcome r = run(GetParam().args);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  // Searching backwards from position 0 can match just there, so this asks whether the message
  // starts with the tool's name.
  EXPECT_EQ(r.err.rfind("scrnlib: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Status 2 stands for a command line the tool does not accept, and 1 for one it accepts but whose
// files or names then fail. The cases lean on the files the test puts down first, so renaming one
// there changes what is tested here.
const CliCase kCliErrors[] = {
    {"", 2, "subcommand"},
    {"show lib.qmr", 2, "a LIB and at least one NAME"},
    {"show lib.qmr Angel-01 --adapter=ega9", 2, "unknown adapter"},
    {"show notlib.qmr Angel-01", 1, "not a screen library"},
    {"build a.scr", 2, "--output"},
    {"build a.scr -o x.qmr --rows 30", 2, "30"},
    {"build a.scr -o x.qmr --effect 256", 2, "256"},
    {"build a.pcx -o x.qmr", 2, "not a screen source"},
    {"build missing.scr -o x.qmr", 1, "missing.scr: cannot open"},
    {"build a.scr bad.scr -o x.qmr", 1, "bad.scr:6: "},
    {"list notlib.qmr", 1, "not a screen library"},
    {"list nothere.qmr", 1, "cannot open"},
    {"list lib.qmr --password ''", 2, "password is empty"},
    {"extract lib.qmr Nobody -o x.scr", 1, "no screen named \"Nobody\""},
    {"extract lib.qmr Nobody -o x.png", 1, "no screen named \"Nobody\""},
    {"extract lib.qmr Angel-01 -o x.doc", 2, "extract writes"},
    {"extract lib.qmr Angel-01 --over Nobody -o x.png", 1, "no screen named \"Nobody\""},
    {"import a.ans a.scr -o out", 2, "import reads"},
    {"import a.ans a.ans -o out --name X", 2, "one FILE"},
    {"import a.ans -o out --name ../evil", 1, "cannot be a file name"},
    {"import text.png -o out", 1, "text.png: not a PNG or JPEG picture"},
    {"import cut.jpg -o out", 1, "cut.jpg: not a JPEG picture that can be read"},
    {"import text.png -o out --fit=stretch", 2, "--fit: \"stretch\" is not pad or crop"},
    {"crypt nothere.qmr", 1, "cannot open"},
};

INSTANTIATE_TEST_SUITE_P(Table, CliErrors, testing::ValuesIn(kCliErrors));

// The good source comes first, so the build has already read one screen when the second fails.
// --force is needed to get that far: without it the existing lib.qmr would be refused with status
// 2. The same file list after a successful build shows that no temporary file stays behind then
// either.
TEST_F(Cli, AFailedBuildLeavesTheOldLibraryAndNoTemporaryFile) {
  put("a.scr", kSource);
  put("bad.scr", "name: A\n");
  put("lib.qmr", "the old library");
  EXPECT_EQ(run("build a.scr bad.scr -o lib.qmr --force").status, 1);
  EXPECT_EQ(get("lib.qmr"), "the old library");
  EXPECT_EQ(files(), (std::vector<std::string>{"a.scr", "bad.scr", "lib.qmr"}));
  EXPECT_EQ(run("build a.scr -o lib.qmr --force").status, 0);
  EXPECT_EQ(files(), (std::vector<std::string>{"a.scr", "bad.scr", "lib.qmr"}));
  EXPECT_EQ(read_library(get_bytes("lib.qmr")).size(), 1u);
}

TEST_F(Cli, ImportWritesSourcesThatBuild) {
  // The second line has a blank and then a bold star, so the star is at row 2, column 2, cell 81.
  // Blue background and bright white give attribute 1Fh.
  put("snow.ans", "\x1B[44m*  *\r\n \x1B[1m*\r\n");
  put("bells.bin", std::string(160, '\x0E'));
  Outcome r = run("import snow.ans bells.bin -o src --effect 3");
  ASSERT_EQ(r.status, 0) << r.err;
  Screen snow = parse_source(get("src/snow.scr"), "snow.scr");
  EXPECT_EQ(snow.name, "snow");
  EXPECT_EQ(snow.effect, 3);
  EXPECT_EQ(snow.rect, (Rect{1, 1, 2, 80}));
  EXPECT_EQ(snow.cells[80 + 1], make_cell('*', 0x1F));
  // --name also names the file, so this second import of bells.bin writes src/Xmas.scr and does
  // not meet src/bells.scr, which would need --force.
  ASSERT_EQ(run("import bells.bin -o src --name Xmas --rows 50").status, 0);
  EXPECT_EQ(parse_source(get("src/Xmas.scr"), "Xmas.scr").rows, 50);
  // A photo: the whole screen, with the effect asked for.
  ASSERT_TRUE(photo_test::write_jpeg(photo_test::scene(160, 120), (dir_ / "tree.jpg").string()));
  r = run("import tree.jpg -o src --effect 9 --fit=crop");
  ASSERT_EQ(r.status, 0) << r.err;
  Screen tree = parse_source(get("src/tree.scr"), "tree.scr");
  EXPECT_EQ(tree.effect, 9);
  EXPECT_EQ(tree.rect, (Rect{1, 1, 25, 80}));
  // Sources written by import have to be accepted by build unchanged, from text art, raw cells and
  // a photo alike.
  ASSERT_EQ(run("build src/snow.scr src/bells.scr src/Xmas.scr src/tree.scr -o lib.qmr").status, 0);
  EXPECT_EQ(read_library(get_bytes("lib.qmr")).size(), 4u);
}

// No command loses a file: an output is never one of the inputs, and an existing file is
// replaced only with --force.
TEST_F(Cli, OutputsNeverReplaceInputsAndOtherFilesOnlyWhenForced) {
  put("a.scr", kSource);
  ASSERT_EQ(run("build a.scr -o lib.qmr").status, 0);
  ASSERT_EQ(run("build a.scr -o pics.bin").status, 0);  // a library under a picture's name
  const std::string pics = get("pics.bin");
  put("snow.ans", "\x1B[44m*  *\r\n");
  fs::create_directory(dir_ / "src");
  // import is given a directory, so the clash is with a file inside it that the command line never
  // names.
  put("src/snow.scr", "# edited by hand\n");
  put("kept.scr", "mine");
  const std::string library = get("lib.qmr");
  // Each refused as a usage error, saying why.
  struct Refusal {
    // --force lifts just the refusal to replace an existing file. An output that is also an input
    // is refused with it as well, since writing would destroy what is being read.
    const char* args;
    const char* says;
  } refusals[] = {
      {"build a.scr -o a.scr", "also an input"},
      {"build a.scr -o a.scr --force", "also an input"},
      {"build a.scr -o lib.qmr", "--force"},
      {"extract pics.bin Angel-01 -o pics.bin --force", "also an input"},
      {"extract lib.qmr Angel-01 -o kept.scr", "--force"},
      {"import snow.ans -o src", "--force"},
  };
  for (const Refusal& c : refusals) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
  }
  // A refusal must come before any writing, so each file is compared whole after all of them have
  // run.
  EXPECT_EQ(get("a.scr"), kSource);
  EXPECT_EQ(get("lib.qmr"), library);
  EXPECT_EQ(get("pics.bin"), pics);
  EXPECT_EQ(get("kept.scr"), "mine");
  EXPECT_EQ(get("src/snow.scr"), "# edited by hand\n");
  // The three commands refused for want of --force now succeed, which shows that nothing else was
  // wrong with them.
  for (const char* forced : {"build a.scr -o lib.qmr --force", "extract lib.qmr Angel-01 -o kept.scr --force",
                             "import snow.ans -o src --force"}) {
    EXPECT_EQ(run(forced).status, 0) << forced;
  }
  // The hand-edited text had no name field, so finding one proves the file was replaced.
  EXPECT_EQ(parse_source(get("src/snow.scr"), "snow.scr").name, "snow");
}

TEST_F(Cli, AnsExportNamesTheCellsItCannotCarry) {
  std::string source = kSource;
  // The word fills columns 2 to 5 of row 3, and the new text is still four cells though it has
  // more bytes. The two symbols land in columns 3 and 5, the places the message must give.
  source.replace(source.find("Noel"), 4, "N\u2022o\u266a");  // 07h and 0Dh in code page 437
  put("a.scr", source);
  ASSERT_EQ(run("build a.scr -o lib.qmr").status, 0);
  Outcome r = run("extract lib.qmr Angel-01 -o a.ans");
  // Cells that cannot be carried are a warning on the error stream; the export itself still
  // succeeds.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("2 cells"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("row 3 column 3, row 3 column 5"), std::string::npos) << r.err;
  // Formats that carry every code say nothing.
  EXPECT_EQ(run("extract lib.qmr Angel-01 -o a.xb").err, "");
}

// crypt works in place: one of two hard links converts the file both name.
TEST_F(Cli, CryptKeepsTheFilesIdentity) {
  put("a.scr", kSource);
  ASSERT_EQ(run("build a.scr -o lib.qmr").status, 0);
  const std::string plain = get("lib.qmr");
  fs::create_hard_link(dir_ / "lib.qmr", dir_ / "other.qmr");
  ::chmod((dir_ / "lib.qmr").c_str(), 0640);
  // `struct` is required here because stat is also the name of a function.
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat((dir_ / "lib.qmr").c_str(), &before), 0);
  // The command goes through one name and the checks through the other. Writing a new file and
  // renaming it over other.qmr would leave lib.qmr with the old content and a link count of 1.
  ASSERT_EQ(run("crypt other.qmr").status, 0);
  ASSERT_EQ(::stat((dir_ / "lib.qmr").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  // Without this the test would also pass if crypt had left the file alone.
  EXPECT_NE(get("lib.qmr"), plain);
  EXPECT_EQ(get("other.qmr"), get("lib.qmr"));
}

// While a card holds its directory, crypt and show leave its files alone (status 8).
TEST_F(Cli, TheCardsDirectoryIsLeftAloneWhileItRuns) {
  put("a.scr", kSource);
  ASSERT_EQ(run("build a.scr -o lib.qmr").status, 0);
  const std::string plain = get("lib.qmr");
  // The lock is taken on the directory itself, so no lock file appears in it. O_CLOEXEC keeps the
  // descriptor out of the tools started below.
  int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // LOCK_NB makes a lock held elsewhere fail the test at once instead of blocking it.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // as a running card holds it
  for (const char* args : {"crypt lib.qmr", "show lib.qmr Angel-01 --display=headless"}) {
    Outcome r = run(args);
    EXPECT_EQ(r.status, 8) << args << ": " << r.err;
    EXPECT_NE(r.err.find("the card is running"), std::string::npos) << r.err;
  }
  EXPECT_EQ(get("lib.qmr"), plain);
  ::close(fd);
  // Closing the descriptor released the lock, so the same command now goes through; the earlier
  // refusal came from the lock alone.
  EXPECT_EQ(run("crypt lib.qmr").status, 0);
}

}  // namespace
}  // namespace scrnlib
