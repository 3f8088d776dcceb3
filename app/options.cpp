/*
 * Turns the command line into RunOptions. parse_options registers the options, some through
 * add_run_options, and lets the library fill RunOptions directly or, where a value needs more
 * work, RunOptionText. After parsing, finish_run_options converts those texts, and only then are
 * combinations such as video with a display checked. Help, version and the adapter list come back
 * as text to print; errors come back as a failed Result, so nothing here prints or exits.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "QMR92/exit_status.h"
#include "QMR92/greeting.h"
#include "QMR92/password.h"
#include "app/version.h"
#include "frontends/record/video_writer.h"
#include "pc/printable.h"

namespace app {

std::optional<int64_t> parse_time_of_day(const std::string& text) {
  int h = 0, m = 0, s = 0, cc = 0;
  char tail = 0;
  int n = 0;
  // %n stores how many characters were read and does not count towards the 3. The field widths
  // still let through a sign or a value such as 99, which the range check below refuses.
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &n) != 3) return std::nullopt;
  std::string rest = text.substr(static_cast<size_t>(n));
  if (!rest.empty()) {
    // The fraction must be a point and two digits. For ".5x" the %c also matches, giving 2 instead
    // of 1, so it is refused.
    if (rest.size() != 3 || rest[0] != '.' || std::sscanf(rest.c_str(), ".%2d%c", &cc, &tail) != 1)
      return std::nullopt;
  }
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || cc < 0 || cc > 99) return std::nullopt;
  // Counts in hundredths first: 01:02:03.04 is 3723 * 100 + 4 = 372304 hundredths, then scaled to
  // nanoseconds. The LL constants keep the arithmetic in 64 bits.
  return ((h * 3600LL + m * 60LL + s) * 100 + cc) * (pc::kNsPerSecond / 100);
}

std::string adapter_list() {
  std::ostringstream out;
  for (const auto& a : pc::adapter_profiles())
    out << pc::code_of(a.monitor_code) << "\t" << a.name << "\t" << a.description << "\n";
  return out.str();
}

namespace {

// The displays by the names --display takes, in the order --help lists them.
const std::vector<std::pair<std::string, Display>>& display_names() {
  static const std::vector<std::pair<std::string, Display>> names = {
      {"headless", Display::headless}, {"terminal", Display::terminal}, {"window", Display::window}};
  return names;
}

}  // namespace

// Wraps each line separately and keeps the existing line breaks, including the absence of one at
// the end.
std::string fit_lines(const std::string& text, size_t width) {
  std::string out;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    const bool last = end == std::string::npos;
    std::string line = text.substr(begin, last ? std::string::npos : end - begin);
    begin = last ? text.size() : end + 1;
    const size_t lead = line.find_first_not_of(' ');
    // Continuation lines start two columns past the line's own indent unless a description column
    // is found below. A blank line has no indent to add to.
    size_t indent = lead == std::string::npos ? 0 : lead + 2;
    const size_t gap = lead == std::string::npos ? std::string::npos : line.find("  ", lead);
    if (gap != std::string::npos) {
      const size_t column = line.find_first_not_of(' ', gap);
      // The description column is used only if it leaves at least 20 characters for text. In "
      // --x  text" the gap starts at 5 and the text at 7, so at width 80 the rest goes on in
      // column 7.
      if (column != std::string::npos && column + 20 <= width) indent = column;
    }
    while (line.size() > width) {
      // The search includes position width itself, so a word that ends exactly at the edge stays
      // on the line.
      const size_t cut = line.rfind(' ', width);
      // A blank at or before the indent is no place to cut: the rest would get the same indent
      // back and the loop would not end.
      if (cut == std::string::npos || cut <= indent) break;  // one word wider than the room
      // Drops the blanks before the cut, so no output line ends in spaces made by the wrapping.
      out += line.substr(0, line.find_last_not_of(' ', cut) + 1) + "\n";
      line = std::string(indent, ' ') + line.substr(cut + 1);
    }
    out += line;
    if (!last) out += "\n";
  }
  return out;
}

// The library keeps references to o and t and writes to them while parsing, so both must outlive
// cli.parse. Values that need conversion or a further check go to t, the others straight to o.
void add_run_options(CLI::App& cli, RunOptions& o, RunOptionText& t) {
  std::string displays;
  for (const auto& [name, display] : display_names()) displays += (displays.empty() ? "" : " | ") + name;
  cli.add_option("--display", t.display, displays)->check(CLI::IsMember(display_names()));
  // No membership check here, because "list" is also accepted; parse_options deals with it, and
  // finish_run_options refuses unknown names.
  cli.add_option("--adapter", t.adapter,
                 "emulated display adapter, by name or monitor code; list to see them");
  cli.add_option("--clock", t.clock, "fast | realtime")->check(CLI::IsMember({"fast", "realtime"}));
  std::string machines;
  for (const std::string& name : pc::machine_names()) machines += (machines.empty() ? "" : " | ") + name;
  cli.add_option("--machine", o.machine, "cost profile: " + machines)
      ->check(CLI::IsMember(pc::machine_names()));
  cli.add_option("--script", o.script, "scripted input")->check(CLI::ExistingFile);
  cli.add_option("--trace", o.trace, "write a JSON Lines event log");
  cli.add_option("--wav", o.wav, "write the speaker's sound as a 16-bit mono WAV file");
  cli.add_option("--audio", t.audio, "auto | none")->check(CLI::IsMember({"auto", "none"}));
  cli.add_option("--volume", o.volume, "0..100")->check(CLI::Range(0, 100));
  cli.add_option("--time-of-day", t.time_of_day,
                 "time of day at power-on, HH:MM:SS[.cc] (default: the host's; "
                 "12:00:00.00 headless or recording)");
  cli.add_option("--max-time", t.max_time, "end the run after this many emulated seconds")
      ->type_name("SECONDS");
  cli.add_flag("--ascii", o.ascii,
               "terminal: ASCII stand-ins for block and line glyphs, whatever the locale");
}

// Runs after parsing. An option that was not typed has an empty text and leaves its field unset,
// so later code can tell a default from a choice.
host::Result<void> finish_run_options(const RunOptionText& t, RunOptions& o) {
  for (const auto& [name, display] : display_names())
    if (t.display == name) o.display = display;
  if (!t.clock.empty()) o.clock = t.clock == "fast" ? pc::Pacing::fast : pc::Pacing::realtime;
  if (!t.adapter.empty()) {
    if (!pc::find_adapter(t.adapter)) {
      return host::fail("--adapter: unknown adapter \"" + t.adapter + "\" (--adapter=list shows them)");
    }
    o.adapter = t.adapter;
  }
  // Needs no test for an empty text, since t.audio starts as "auto".
  o.audio = t.audio == "auto";
  if (!t.time_of_day.empty()) {
    o.time_of_day_ns = parse_time_of_day(t.time_of_day);
    if (!o.time_of_day_ns) {
      return host::fail("--time-of-day: \"" + t.time_of_day + "\" is not HH:MM:SS[.cc]");
    }
  }
  if (!t.max_time.empty()) {
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(t.max_time.c_str(), &end);
    // The first test catches text with no number at its start, the second anything left after the
    // number, as in "10s".
    if (end == t.max_time.c_str() || *end != '\0')
      return host::fail("--max-time: \"" + t.max_time + "\" is not a number of seconds");
    // strtod accepts "inf" and "nan" and returns infinity for a number too large, so those are
    // refused here, along with zero and negative values.
    if (!std::isfinite(seconds) || seconds <= 0)
      return host::fail("--max-time: must be a number of seconds above 0");
    // Beyond what the clock can count, a limit is no limit.
    if (seconds * 1e9 < 9.2e18) o.max_time_ns = static_cast<int64_t>(std::llround(seconds * 1e9));
  }
  return {};
}

namespace {

constexpr size_t kMaxPlayCharacters = 65536;

// One entry a line, so that a key, file, variable or status is added by adding its line.
const char* kKeysAndStatus = R"(
Keys:
  arrows, PgUp/PgDn, Home/End, a letter   move in the menu
  Enter                        choose
  Esc                          leave the card (through its goodbye screen)
  any key                      go on from a page
  F10, or F12 in a terminal    stop the greeting show (when the tune ends), back to the menu
  F11, Alt-Enter               the window full screen, or back
  Ctrl-C, Ctrl-Z               end the card cleanly; suspend it

Files:
  Qmr.Qmr      the enciphered screen library in the card's directory (never changed)
  Qmr.Cpt      its deciphered working copy, made at the start, removed on the way out
  PREFIX/share/qmr92/Qmr.Qmr   the installed library: without --dir and with no Qmr.Qmr in
               the current folder, the card runs in a private folder holding a copy of it,
               under XDG_RUNTIME_DIR (else TMPDIR, else /tmp), removed on every way out

Environment:
  QMR92_PASSWORD    the library's password when --password is not given (else the card's own)
  NO_COLOR          set and not empty: the terminal is a monochrome display to the card
  TERM              the terminal's type; one that cannot move its cursor (dumb): exit 7
  COLORTERM         truecolor or 24bit: the PC's exact colours in the terminal
  LANG              (LC_ALL, LC_CTYPE) the terminal's character set; unset: C.UTF-8
  XDG_RUNTIME_DIR   where an installed card's private folder goes (else TMPDIR)

Exit status:
  0      left through the menu, or an end asked for (the script's quit, --max-time)
  2      a usage error, or nowhere to show the card
  3      no colour display, or /B in the tail
  4      the screen library Qmr.Qmr is missing
  5      the working library could not be prepared, or is damaged
  6      a host file (trace, WAV, video, cast) could not be written
  7      a display that cannot be shown on (a terminal that cannot move its cursor, a
         window that cannot open)
  8      the card already runs in that directory
  9      a headless script ended while the card waits for a key
  70     an internal error of the program
  129    a hang-up (SIGHUP, the terminal or window closed)
  128+n  another signal n

Recordings:
  --video and --cast (headless) without --script follow a built-in tour: on the menu R and
  Enter (the greeting show), Space at each press-key line, then Esc on the menu. The file is
  named only when complete; docs/share.md has more.
)";

}  // namespace

// The order matters: parse, answer requests for text, convert the texts, then check options
// against each other. The first problem found ends the call.
host::Result<Parsed> parse_options(int argc, char** argv, RunOptions& o, const std::string& program,
                                   const std::string& about) {
  // Puts the program's name before each message and gives it the usage status. The message can
  // quote what the user typed, so it passes through printable first.
  auto fail = [&](const std::string& what) {
    return host::fail(program + ": " + host::printable(what), qmr92::kExitUsage);
  };
  CLI::App cli(about, program);
  cli.footer(kKeysAndStatus);
  cli.set_version_flag("--version", version_text(program));
  RunOptionText text;
  std::string password, greeting, video_size;
  cli.add_option("--dir", o.dir, "the card's directory")->check(CLI::ExistingDirectory);
  add_run_options(cli, o, text);
  cli.add_option("--play", o.play, "play a music macro string and exit (repeatable)");
  cli.add_option("--password", password, "the screen library's password");
  cli.add_option("--video", o.video,
                 "record the run into a video, .mp4 (H.264, AAC) or .webm (VP9, Opus); headless, fast; "
                 "without --script: from the menu through the greeting show and out");
  cli.add_option("--video-size", video_size, "the video's picture, WxH (default 960x720)");
  cli.add_option("--cast", o.cast,
                 "record the run as an asciicast v2 terminal recording (80x25, 24-bit colour); "
                 "headless without --script: the greeting show as --video records it");
  cli.add_option("--greeting", greeting, "the ticker's line instead of the card's own (1 to 60 characters)");
  cli.add_option("--card", o.card,
                 "play the card of one's own in DIR: its card.toml names the greeting and the pictures "
                 "for their places (docs/own-card.md)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("tail", o.tail, "the DOS command tail (e.g. /B)");
  // Lets options follow words of the command tail instead of ending at the first one.
  cli.positionals_at_end(false);
  // The command line library reads "--greeting=" as "--greeting" taking the next word.
  for (int i = 1; i < argc; ++i) {
    // After "--" everything belongs to the command tail, even a word that looks like this option.
    if (std::string_view(argv[i]) == "--") break;
    // Asks GreetingToCp437 for its own error on an empty text, so the wording matches that for
    // other greetings it refuses.
    if (std::string_view(argv[i]) == "--greeting=") return fail(qmr92::GreetingToCp437("").error());
  }
  // The library reports help and version requests as exceptions derived from ParseError, so their
  // handlers must stand before it or both would end as usage errors.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForVersion& e) {
    return Parsed{std::string(e.what()) + "\n"};
  } catch (const CLI::CallForHelp&) {
    return Parsed{fit_lines(cli.help())};
  } catch (const CLI::ParseError& e) {
    return fail(e.what());
  }
  // Must come before finish_run_options, which would look up "list" as an adapter name.
  if (text.adapter == "list") return Parsed{adapter_list()};
  // Counting tells a typed "--dir ." from the default, which has the same value.
  o.dir_given = cli.count("--dir") > 0;
  if (auto done = finish_run_options(text, o); !done) return fail(done.error());
  for (const std::string& music : o.play) {
    // Bounded like every text from outside; the card's longest string is a few hundred.
    if (music.size() > kMaxPlayCharacters)
      return fail("--play: a music string is at most " + std::to_string(kMaxPlayCharacters) + " characters");
  }
  // With no size typed the default width and height stay; otherwise the call fills both.
  if (!video_size.empty() && !frontends::record::parse_video_size(video_size, o.video_width, o.video_height))
    return fail("--video-size: \"" + video_size + "\" is not WxH with even sides from 160x120 to 3840x2880");
  // Display and clock are tested only where they hold a value, so an explicit headless or fast is
  // accepted. finish_run_options must have filled them by now.
  if (!o.video.empty()) {
    if (o.display && *o.display != Display::headless)
      return fail("--video records headless: no --display with it");
    if (o.clock && *o.clock != pc::Pacing::fast)
      return fail("--video runs in fast pacing: no --clock=realtime with it");
    o.display = Display::headless;
  }
  // Tests the count, not the text, so an empty greeting given as a separate word is still checked
  // and not taken as absent.
  if (cli.count("--greeting") > 0) {
    auto bytes = qmr92::GreetingToCp437(greeting);
    if (!bytes) return fail(bytes.error());
    o.greeting = *bytes;
  }
  // The command line wins, even with an empty password. An environment variable that is set but
  // empty counts as unset and leads to the default.
  if (cli.count("--password") > 0) {
    o.password = password;
  } else if (const char* env = std::getenv("QMR92_PASSWORD"); env && *env) {
    o.password = env;
  } else {
    o.password = std::string(qmr92::kDefaultPassword);
  }
  // With no text to print, the caller goes on to the run.
  return Parsed{};
}

}  // namespace app
