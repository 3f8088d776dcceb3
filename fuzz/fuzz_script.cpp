// libFuzzer target: the script parser. A script that parses is in time order, and every
// action is whole; anything else is one error line naming the file and line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frontends/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using frontends::headless::ScriptAction;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto script = frontends::headless::parse_script(text, "fuzz");
  if (!script) {
    const std::string& error = script.error();
    if (error.rfind("fuzz:", 0) != 0 || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  int64_t previous = 0;
  for (const ScriptAction& a : script->actions) {
    if (a.t_ns < previous || a.line < 1) std::abort();
    previous = a.t_ns;
    if (a.kind == ScriptAction::Kind::key && a.keys.size() != 1) std::abort();
    if (a.kind == ScriptAction::Kind::text && a.keys.size() != a.argument.size()) std::abort();
    if (a.kind == ScriptAction::Kind::dump && a.argument.empty()) std::abort();
  }
  return 0;
}
