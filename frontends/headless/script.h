// Scripted input for headless runs: one action a line, run at the first step boundary once
// emulated time has reached the line's time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/result.h"

namespace frontends::headless {

struct ScriptAction {
  enum class Kind { key, text, dump, quit };
  int64_t t_ns = 0;
  Kind kind = Kind::key;
  std::vector<uint16_t> keys;  // key: one word; text: one word per character
  std::string argument;        // dump: the file; text: the text
  int line = 0;
};

struct Script {
  std::vector<ScriptAction> actions;  // in time order
};

// A script is refused, unread past the bound, beyond either of these (a device that never
// ends, a runaway generator): no run needs more, and its actions stay a few MiB in memory.
inline constexpr size_t kMaxScriptBytes = size_t{1} << 20;
inline constexpr size_t kMaxScriptLines = 100'000;

// Parses a script; a bad line fails with "<name>:<line>: <what is wrong>".
host::Result<Script> parse_script(const std::string& text, const std::string& name);
host::Result<Script> load_script(const std::string& path);

// Writes the visible screen: rows x 80 cells, character then attribute.
host::Result<void> write_dump(const pc::HostPort& pc, const std::string& path);

// Runs a script's actions on a PC at its step boundaries. Dumps cost no emulated time.
class ScriptRunner {
 public:
  ScriptRunner(pc::HostPort& pc, Script script);
  // Problems met while running (a dump that could not be written), one line each.
  const std::vector<std::string>& problems() const { return problems_; }
  // Every action has run: no more input can come from the script.
  bool done() const { return next_ == script_.actions.size(); }

 private:
  void run_due();
  void expect_next();  // tells the machine when the next action is due

  pc::HostPort& pc_;
  const pc::Clock& clock_;  // read at every step boundary: no virtual call there
  pc::BoundaryHook hook_;
  Script script_;
  size_t next_ = 0;
  int64_t next_due_ns_ = 0;  // emulated instant of the next action
  std::vector<std::string> problems_;
};

}  // namespace frontends::headless
