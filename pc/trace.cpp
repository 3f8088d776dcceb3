/*
 * Writes the event log as JSON text through an output file that is committed on close or abandoned
 * on failure. Events are dropped while no file is open, so callers need not check first. Failures
 * in writing and in committing both end in the same routine, which gives up the file and then
 * reports.
 */
#include "pc/trace.h"

#include <cerrno>
#include <cstring>

#include "pc/cp437.h"

namespace pc {

Trace::~Trace() = default;

host::Result<void> Trace::open(const std::string& path) {
  // Completes an earlier log while path_ still names it, so a failure there is reported under the
  // right file.
  close();
  path_ = path;
  auto opened = host::OutputFile::open(path);
  if (!opened) return host::fail("cannot write the trace " + path + ": " + opened.error());
  file_ = std::move(*opened);
  return {};
}

void Trace::failed(const std::string& why) {
  file_.abandon();
  if (report_) report_("cannot write the trace '" + path_ + "': " + why);
}

void Trace::close() {
  if (!file_.is_open()) return;
  if (auto done = file_.commit(); !done) failed(done.error());
}

std::string json_escape_cp437(std::string_view bytes) {
  std::string out;
  // Unsigned, so that bytes from 0x80 up fall through to the code page lookup instead of comparing
  // as negative; 0x7F goes there too.
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      append_utf8(out, cp437_to_unicode(c));
    }
  }
  return out;
}

void Trace::event(int64_t t_ns, std::string_view name, std::initializer_list<Field> fields) {
  if (!file_.is_open()) return;
  std::string line = "{\"t\":";
  char buf[32];
  // Nanoseconds become seconds with six decimals: 1500000000 is written as 1.500000.
  std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(t_ns) / 1e9);
  line += buf;
  line += ",\"event\":\"";
  line += json_escape_cp437(name);
  line += '"';
  for (const auto& f : fields) {
    line += ",\"";
    // Keys go out unescaped, unlike the name and string values, so they must already be valid
    // inside JSON quotes.
    line += f.key;
    line += "\":";
    if (auto* i = std::get_if<int64_t>(&f.value)) {
      line += std::to_string(*i);
    } else if (auto* b = std::get_if<bool>(&f.value)) {
      line += *b ? "true" : "false";
    } else {
      line += '"';
      line += json_escape_cp437(std::get<std::string_view>(f.value));
      line += '"';
    }
  }
  line += "}\n";
  // Each line goes out at once: a log read as it grows (a FIFO, a terminal) is never behind.
  if (!file_.write(line) || !file_.flush()) failed(std::strerror(errno));
}

}  // namespace pc
