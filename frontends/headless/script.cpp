/*
 * Turns a script into a time-ordered list of actions and plays it on a PC as emulated time passes.
 * Parsing checks the whole text first, so one bad line means that nothing runs. ScriptRunner keeps
 * the index and due time of the next action; its boundary hook compares the clock with that time
 * and calls run_due(), which works off everything due. A failed dump is noted in problems_ and the
 * run goes on.
 */
#include "frontends/headless/script.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

#include "pc/keys.h"
#include "pc/output_file.h"
#include "pc/read_bounded.h"

namespace frontends::headless {

namespace {

// The carriage return is in the set so that files with CRLF line ends parse; a string of blanks
// only becomes empty.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool parse_seconds(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an older value would look like a
  // failure here. The bound of 1e7 seconds is 1e16 ns, well inside int64_t.
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  return errno == 0 && end && *end == '\0' && std::isfinite(out) && out >= 0 && out < 1e7;
}

}  // namespace

host::Result<Script> parse_script(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string raw;
  int line_no = 0;
  // Starting at 0 lets the first line be relative too: "+2" there means 2 s.
  int64_t previous = 0;
  Script out;
  auto fail = [&](const std::string& what) {
    return host::fail(name + ":" + std::to_string(line_no) + ": " + what);
  };
  while (std::getline(in, raw)) {
    ++line_no;
    // Trailing blanks go as well, so a text action cannot end in a space.
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t sp = line.find_first_of(" \t");
    if (sp == std::string::npos) return fail("a time and an action are needed");
    std::string time = line.substr(0, sp);
    std::string rest = trim(line.substr(sp));
    bool relative = time[0] == '+';
    double seconds = 0;
    if (!parse_seconds(relative ? time.substr(1) : time, seconds))
      return fail("bad time \"" + time + "\" (seconds, or +seconds after the previous line)");
    int64_t t = static_cast<int64_t>(std::llround(seconds * 1e9));
    // After a line at 10 s, "+0.5" gives 10'500'000'000 ns. One offset stays below 1e16 ns, but
    // some 920 of the largest in a row would pass the end of int64_t, hence the checked addition.
    if (relative && __builtin_add_overflow(t, previous, &t))
      return fail("time \"" + time + "\" is past the end of the emulated clock");
    // Equal times are accepted, and such actions run in file order.
    if (t < previous) return fail("time goes backwards");
    previous = t;

    ScriptAction action;
    action.t_ns = t;
    action.line = line_no;
    size_t sp2 = rest.find_first_of(" \t");
    std::string verb = rest.substr(0, sp2);
    // Just one blank separates verb and argument; further ones stay in a text argument and are
    // typed. The other verbs trim theirs.
    std::string arg = sp2 == std::string::npos ? std::string() : rest.substr(sp2 + 1);
    if (verb == "key") {
      arg = trim(arg);
      auto word = pc::key_word(arg);
      if (!word) return fail("unknown key \"" + arg + "\"");
      action.kind = ScriptAction::Kind::key;
      action.keys.push_back(*word);
    } else if (verb == "text") {
      action.kind = ScriptAction::Kind::text;
      action.argument = arg;
      for (unsigned char c : arg) {
        // Printable ASCII only: a tab or a byte of a UTF-8 letter refuses the script.
        if (c < 0x20 || c > 0x7E) return fail("text holds a character that cannot be typed");
        action.keys.push_back(pc::ascii_key_word(c));
      }
    } else if (verb == "dump") {
      arg = trim(arg);
      if (arg.empty()) return fail("dump needs a file name");
      action.kind = ScriptAction::Kind::dump;
      action.argument = arg;
    } else if (verb == "quit") {
      if (!trim(arg).empty()) return fail("quit takes nothing after it");
      action.kind = ScriptAction::Kind::quit;
    } else {
      return fail("unknown action \"" + verb + "\" (key, text, dump or quit)");
    }
    out.actions.push_back(std::move(action));
  }
  return out;
}

host::Result<Script> load_script(const std::string& path) {
  auto text = host::read_bounded(path, {"script", kMaxScriptBytes, kMaxScriptLines});
  if (!text) return text.failure();
  return parse_script(*text, path);
}

host::Result<void> write_dump(const pc::HostPort& pc, const std::string& path) {
  std::vector<uint16_t> cells = pc.visible_cells();
  std::vector<unsigned char> bytes;
  bytes.reserve(cells.size() * 2);
  for (uint16_t c : cells) {
    // The low byte goes first whatever the host's byte order: cell 0x0741 is written as 41 07.
    bytes.push_back(static_cast<unsigned char>(c & 0xFF));
    bytes.push_back(static_cast<unsigned char>(c >> 8));
  }
  auto file = host::OutputFile::open(path);
  if (!file) return host::fail(path + ": cannot write the dump: " + file.error());
  if (!file->write(bytes.data(), bytes.size())) {
    return host::fail(path + ": the dump could not be written completely: " + std::strerror(errno));
  }
  if (auto done = file->commit(); !done)
    return host::fail(path + ": the dump could not be written completely: " + done.error());
  return {};
}

ScriptRunner::ScriptRunner(pc::HostPort& pc, Script script)
    : pc_(pc), clock_(pc.clock()), script_(std::move(script)) {
  // The due time must be set before the hook is installed, since the hook compares against it. An
  // empty script gets no hook.
  expect_next();
  // Looked at in every step: only a due action costs more than a comparison.
  if (!done())
    hook_ = pc_.add_boundary_hook([this] {
      if (clock_.now_ns() >= next_due_ns_) run_due();
    });
}

void ScriptRunner::expect_next() {
  // With no action left the due time is the largest int64_t, so the hook's comparison no longer
  // holds in practice.
  next_due_ns_ = done() ? std::numeric_limits<int64_t>::max() : script_.actions[next_].t_ns;
  pc_.expect_input_at(next_due_ns_);
}

void ScriptRunner::run_due() {
  while (next_ < script_.actions.size() && script_.actions[next_].t_ns <= clock_.now_ns()) {
    // The index and due time move on before the action is carried out, so both already describe
    // the following one while it runs. With actions at 1, 1 and 3 s and the clock just past 1 s,
    // the first two run in this call and 3 s becomes the due time.
    const ScriptAction& a = script_.actions[next_++];
    expect_next();
    switch (a.kind) {
      case ScriptAction::Kind::key:
      case ScriptAction::Kind::text:
        for (uint16_t w : a.keys) pc_.key_press(w);
        break;
      case ScriptAction::Kind::dump:
        if (auto done = write_dump(pc_, a.argument); !done) problems_.push_back(done.error());
        break;
      // Returning at once keeps later actions that are also due from running in this pass.
      case ScriptAction::Kind::quit: pc_.end_as_asked(); return;
    }
  }
  if (done()) hook_.reset();  // no step need look at the script again
}

}  // namespace frontends::headless
