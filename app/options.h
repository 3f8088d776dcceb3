// The command line shared by the card and the screen library tool's show command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "pc/result.h"

namespace CLI {
class App;
}

namespace app {

enum class Display { headless, terminal, window };

struct RunOptions {
  std::string dir = ".";
  bool dir_given = false;  // --dir was on the command line
  bool own_dir = false;    // dir is the run's private temporary one: a crash removes it too
  // Headless: once the script has run out, a wait for a key ends the run (nothing can come).
  bool end_when_input_ends = false;
  bool tour = false;                   // headless without a script: the built-in tour is the input
  std::optional<Display> display;      // default: terminal when stdin and stdout are terminals
  std::optional<std::string> adapter;  // name or code
  std::optional<pc::Pacing> clock;     // default: fast headless, realtime otherwise
  std::string machine = "386";
  std::string script;
  std::string trace;
  std::string wav;
  bool audio = true;   // --audio=auto
  bool ascii = false;  // the terminal draws ASCII stand-ins for the PC's glyphs
  int volume = 80;
  std::vector<std::string> play;
  std::optional<int64_t> time_of_day_ns;
  std::optional<int64_t> max_time_ns;
  std::string password;  // from --password, QMR92_PASSWORD, or the card's own
  std::string video;     // record the run into this .mp4 or .webm file (headless, fast pacing)
  int video_width = 960, video_height = 720;
  std::string cast;                    // record the run as an asciicast v2 file
  std::string greeting;                // the ticker's line in code page 437; empty: the card's own
  std::string card;                    // --card: the folder of one's own card (card.toml)
  std::vector<std::string> tail;       // the DOS command tail, word by word
  std::vector<std::string> read_only;  // files no output may be (the library scrnlib shows)
  std::vector<std::string> card_dirs;  // folders besides dir whose library no output may be
  bool list_adapters = false;
};

// The options of a run as typed, before they are checked: shared by qmr92 and scrnlib show.
struct RunOptionText {
  std::string display, adapter, clock, audio = "auto", time_of_day;
  std::string max_time;
};

// Adds --display, --adapter, --clock, --machine, --script, --trace, --wav, --audio, --volume,
// --time-of-day, --max-time and --ascii to a command line.
void add_run_options(CLI::App& cli, RunOptions& options, RunOptionText& text);

// Help text with every line cut to fit a terminal's width: a long entry goes on under its own
// description (the column after the first run of two blanks), anything else two columns in.
std::string fit_lines(const std::string& text, size_t width = 80);
// Checks what add_run_options read and completes the options; false with a one-line error.
host::Result<void> finish_run_options(const RunOptionText& text, RunOptions& options);
// The adapters, a line each: code, name, description.
std::string adapter_list();

// The time of day a run that records or runs headless powers on at without --time-of-day:
// 12:00:00.00, so that such a run makes the same bytes at any hour. On a display, the host's.
inline constexpr int64_t kFixedTimeOfDayNs = 12 * 3600 * pc::kNsPerSecond;

// Parses the time of day "HH:MM:SS[.cc]".
std::optional<int64_t> parse_time_of_day(const std::string& text);

// What the command line asks for besides a run's options: a text for standard output and
// an exit with 0 in place of the run (--help, --version, --adapter=list), or nothing.
struct Parsed {
  std::optional<std::string> print;
};

// Parses argv into options. Everything that is not one of our options (and all that follows
// "--") is the DOS command tail; an unknown "--option" is a usage error: its line, with the
// program's name first, and the usage status.
host::Result<Parsed> parse_options(int argc, char** argv, RunOptions& options, const std::string& program,
                                   const std::string& about);

}  // namespace app
