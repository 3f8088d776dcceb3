// The JSON Lines event log: one object a line with t (emulated seconds) and event.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "pc/output_file.h"
#include "pc/result.h"

namespace pc {

class Trace {
 public:
  using Value = std::variant<int64_t, std::string_view, bool>;
  struct Field {
    std::string_view key;
    Value value;
  };

  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace();  // a log not closed is abandoned: a run that never started leaves none

  // Opens the log (host::OutputFile: a file is named only once closed); else a one-line error.
  host::Result<void> open(const std::string& path);
  bool enabled() const { return file_.is_open(); }
  // A line that cannot be written (a full disk, a closed pipe) abandons the log, as does a
  // log that cannot be completed at close; report then hears once which file and why.
  void set_failure_report(std::function<void(const std::string&)> report) { report_ = std::move(report); }
  void event(int64_t t_ns, std::string_view name, std::initializer_list<Field> fields);
  // Completes the log under its name.
  void close();

 private:
  void failed(const std::string& why);

  host::OutputFile file_;
  std::string path_;
  std::function<void(const std::string&)> report_;
};

// Byte strings of the card (code page 437) as JSON text: printable ASCII as is, other
// bytes as the Unicode glyph of code page 437.
std::string json_escape_cp437(std::string_view bytes);

}  // namespace pc
