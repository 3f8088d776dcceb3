// --help, the manual pages and the README name the same options, files, variables and exit
// statuses: a new option or status is added to all of them or the test says which lacks it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Names = std::set<std::string>;

std::string read_text(const std::string& path) {
  // A file that can't be opened reads as empty text, so it shows up later as names that are
  // missing.
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string output_of(const std::string& command) {
  // Only standard output is collected, and the exit status is dropped. A command that can't be
  // started gives an empty string.
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Names long_options(const std::string& text) {
  Names out;
  // The match must end in a letter, so punctuation after an option is left out: --dir, gives
  // --dir.
  static const std::regex option("--[a-z][a-z-]*[a-z]");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) out.insert(it->str());
  return out;
}

// --help: the first word of each entry of a section ("Exit status:" ... up to a blank line).
Names help_section(const std::string& help, const std::string& title) {
  Names out;
  bool in = false;
  for (const std::string& line : lines_of(help)) {
    if (line == title + ":") {
      in = true;
    } else if (in && line.empty()) {
      // Entries are indented by exactly two spaces; lines indented further continue a description
      // and are skipped. A line of just two spaces is no problem, since line[2] is then the
      // terminating null.
      break;
    } else if (in && line.rfind("  ", 0) == 0 && line[2] != ' ') {
      out.insert(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return out;
}

// --help's options, from "Options:" to the first blank line.
Names help_options(const std::string& help) {
  // Only the first word of an entry is kept, so an option that a description merely mentions
  // doesn't count as one the program offers. The newline keeps neighbouring entries from running
  // together in the search.
  std::string options;
  bool in = false;
  for (const std::string& line : lines_of(help)) {
    if (line == "Options:")
      in = true;
    else if (in && line.empty())
      break;
    else if (in && line.rfind("  -", 0) == 0)
      options += line.substr(0, line.find(' ', 2)) + "\n";
  }
  return long_options(options);
}

// A roff line as text: the font escapes gone, \- as -, a font macro's arguments joined as it
// alternates them.
std::string roff_text(std::string line) {
  static const std::regex escapes(R"(\\f[BIRP]|\\c|\\&)");
  line = std::regex_replace(line, escapes, "");
  for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
  // For a macro line the name is dropped, spaces between arguments vanish and quoted spaces stay:
  // .BI --dir " PATH" becomes --dir PATH. A macro without arguments gives an empty string.
  if (line.size() > 1 && line[0] == '.') {
    const size_t space = line.find(' ');
    if (space == std::string::npos) return "";
    std::string args = line.substr(space + 1), out;
    bool quoted = false;
    for (char c : args) {
      if (c == '"')
        quoted = !quoted;
      else if (c != ' ' || quoted)
        out += c;
    }
    return out;
  }
  return line;
}

// The tags (the line after each .TP) of a manual page's section.
std::vector<std::string> man_tags(const std::string& page, const std::string& section) {
  std::vector<std::string> out;
  bool in = false, tag_next = false;
  for (const std::string& line : lines_of(page)) {
    // Each .SH line sets the flag anew, so the next heading ends the section. The heading may be
    // written with or without quotes.
    if (line.rfind(".SH", 0) == 0) {
      in = line == ".SH " + section || line == ".SH \"" + section + "\"";
    } else if (in && line == ".TP") {
      tag_next = true;
    } else if (in && tag_next) {
      out.push_back(roff_text(line));
      tag_next = false;
    }
  }
  return out;
}

Names first_words(const std::vector<std::string>& tags) {
  Names out;
  // A tag is cut at its first space, comma or parenthesis, so 128+n (signal) gives 128+n; a tag
  // with none of these is kept whole.
  for (const std::string& tag : tags) out.insert(tag.substr(0, tag.find_first_of(" ,(")));
  return out;
}

Names options_of(const std::vector<std::string>& tags) {
  std::string all;
  for (const std::string& tag : tags) all += tag + "\n";
  return long_options(all);
}

// The first column of the README's table that follows the heading line `title`.
Names readme_table(const std::string& readme, const std::string& title) {
  Names out;
  bool in = false;
  for (const std::string& line : lines_of(readme)) {
    // The heading must be the whole line. Lines between it and the table are passed over, because
    // the search stops at a line that is no row only once a name has been collected.
    if (line == title)
      in = true;
    else if (in && line.rfind("|", 0) == 0) {
      std::string cell = line.substr(1, line.find('|', 1) - 1);
      cell.erase(0, cell.find_first_not_of(" `"));
      cell.erase(cell.find_last_not_of(" `") + 1);
      // The header and separator rows are told from data by these exact words, so a table with
      // another heading or a separator such as :--- would add a false name.
      if (cell != "---" && cell != "status" && cell != "variable") out.insert(cell);
    } else if (in && !out.empty())
      break;
  }
  return out;
}

Names missing_from(const Names& names, const std::string& text, const std::string& before = "") {
  Names out;
  // With a backtick as before, a name counts only where it opens a code span in the text.
  for (const std::string& n : names)
    if (text.find(before + n) == std::string::npos) out.insert(n);
  return out;
}

TEST(DocsAgree, TheCardsHelpManualPageAndReadme) {
  const std::string help = output_of("'" QMR92_BIN "' --help");
  const std::string page = read_text(QMR92_SOURCE_DIR "/docs/man/qmr92.1");
  const std::string readme = read_text(QMR92_SOURCE_DIR "/README.md");
  // Empty help would make every set taken from it empty, so the test stops here.
  ASSERT_FALSE(help.empty());

  const Names options = help_options(help);
  // Known names are checked before the sets are compared. If a heading changed so that both sides
  // parsed to nothing, two empty sets would agree and the test would pass without comparing
  // anything.
  EXPECT_TRUE(options.count("--dir") && options.count("--version")) << help;
  EXPECT_EQ(options_of(man_tags(page, "OPTIONS")), options) << "the manual page's OPTIONS";
  EXPECT_EQ(missing_from(options, readme, "`"), Names{}) << "options the README lacks";

  const Names statuses = help_section(help, "Exit status");
  EXPECT_TRUE(statuses.count("0") && statuses.count("128+n")) << help;
  EXPECT_EQ(first_words(man_tags(page, "EXIT STATUS")), statuses) << "the manual page's EXIT STATUS";
  EXPECT_EQ(readme_table(readme, "Exit status:"), statuses) << "the README's exit statuses";

  const Names environment = help_section(help, "Environment");
  EXPECT_TRUE(environment.count("QMR92_PASSWORD")) << help;
  EXPECT_EQ(first_words(man_tags(page, "ENVIRONMENT")), environment) << "the manual page's ENVIRONMENT";
  EXPECT_EQ(readme_table(readme, "Environment:"), environment) << "the README's environment";

  const Names files = help_section(help, "Files");
  EXPECT_TRUE(files.count("Qmr.Qmr")) << help;
  EXPECT_EQ(first_words(man_tags(page, "FILES")), files) << "the manual page's FILES";
}

TEST(DocsAgree, TheToolsHelpAndManualPage) {
  const std::string help = output_of("'" SCRNLIB_BIN "' --help");
  const std::string page = read_text(QMR92_SOURCE_DIR "/docs/man/scrnlib.1");
  Names commands = help_section(help, "Subcommands");
  EXPECT_TRUE(commands.count("show")) << help;
  EXPECT_EQ(first_words(man_tags(page, "COMMANDS")), commands) << "the manual page's COMMANDS";
  // The manual page has one OPTIONS section for the whole tool, so the options of the main help
  // and of each subcommand's help are merged before the comparison.
  Names options = help_options(help);
  for (const std::string& command : commands) {
    Names more = help_options(output_of("'" SCRNLIB_BIN "' " + command + " --help"));
    EXPECT_FALSE(more.empty()) << command;
    options.insert(more.begin(), more.end());
  }
  EXPECT_EQ(options_of(man_tags(page, "OPTIONS")), options) << "the manual page's OPTIONS";
}

}  // namespace

namespace {

// What a check prints (its standard error too), or nullopt when the tool is not installed.
std::optional<std::string> checked_by(const std::string& tool, const std::string& args) {
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) return std::nullopt;
  // The order of the redirections matters: standard error goes to the pipe first, and only then is
  // standard output discarded; the other way round both would be lost. A check that succeeds
  // without complaint yields just exit 0.
  return output_of(tool + " " + args + " 2>&1 >/dev/null; echo \"exit $?\"");
}

TEST(Install, ManualPagesRenderWithoutWarningsAndTheDesktopEntryValidates) {
  for (const char* page : {"qmr92.1", "scrnlib.1"}) {
    auto said = checked_by("man", std::string("--warnings -l '" QMR92_BUILD_DIR "/man/") + page + "'");
    // Skipping returns from the test, so without man the desktop entry isn't checked either.
    if (!said) GTEST_SKIP() << "man is not installed";
    EXPECT_EQ(*said, "exit 0\n") << page;
  }
  auto said = checked_by("desktop-file-validate", "'" QMR92_SOURCE_DIR "/packaging/qmr92.desktop'");
  if (!said) GTEST_SKIP() << "desktop-file-validate is not installed";
  EXPECT_EQ(*said, "exit 0\n");
}

}  // namespace
