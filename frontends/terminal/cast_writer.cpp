/*
 * Streams terminal output to a host::OutputFile as lines of JSON. open writes the header, each
 * output call that has bytes adds one event line, and finish commits the file. The first write
 * error is kept in error_: it silences later output calls and comes back from finish.
 */
#include "frontends/terminal/cast_writer.h"

#include <cerrno>
#include <cstring>

#include "pc/cp437.h"

namespace frontends::terminal {

std::string json_string(std::string_view s) {
  std::string out = "\"";
  size_t pos = 0;
  while (pos < s.size()) {
    size_t at = pos;
    auto cp = pc::next_utf8(s, pos);
    if (!cp) {
      // Decoding resumes one byte after the bad start, wherever next_utf8 left pos, so the loop
      // always advances and valid bytes after it are kept.
      pos = at + 1;
      out += "\xEF\xBF\xBD";
      continue;
    }
    if (*cp == '"' || *cp == '\\') {
      out += '\\';
      out += static_cast<char>(*cp);
    } else if (*cp < 0x20 || *cp == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(*cp));
      out += buf;
    } else {
      // Other characters are copied as their source bytes, so multi-byte UTF-8 goes out unescaped.
      out.append(s.substr(at, pos - at));
    }
  }
  out += '"';
  return out;
}

host::Result<std::unique_ptr<CastWriter>> CastWriter::open(const std::string& path, int width, int height,
                                                           const std::string& title) {
  std::unique_ptr<CastWriter> w(new CastWriter);
  w->path_ = path;
  auto opened = host::OutputFile::open(path);
  if (!opened) return host::fail("cannot write " + path + ": " + opened.error());
  w->file_ = std::move(*opened);
  // No timestamp: two recordings of the same run are the same bytes.
  std::string header = "{\"version\": 2, \"width\": " + std::to_string(width) +
                       ", \"height\": " + std::to_string(height) + ", \"title\": " + json_string(title) +
                       ", \"env\": {\"TERM\": \"xterm-256color\"}}\n";
  // A failed header write does not fail open: the error waits in error_ until finish.
  if (!w->file_.write(header)) w->fail(std::strerror(errno));
  return w;
}

CastWriter::~CastWriter() = default;

void CastWriter::fail(const std::string& what) {
  if (error_.empty()) error_ = "cannot write " + path_ + ": " + what;
}

void CastWriter::output(int64_t t_ns, std::string_view bytes) {
  if (!file_.is_open() || bytes.empty() || !error_.empty()) return;
  char stamp[32];
  // Whole seconds, then microseconds, cut and not rounded: 1'234'567'890 ns becomes 1.234567.
  std::snprintf(stamp, sizeof stamp, "[%lld.%06lld, \"o\", ", static_cast<long long>(t_ns / 1'000'000'000),
                static_cast<long long>(t_ns % 1'000'000'000 / 1000));
  line_ = stamp;
  line_ += json_string(bytes);
  line_ += "]\n";
  if (!file_.write(line_)) fail(std::strerror(errno));
}

host::Result<void> CastWriter::finish() {
  // After a success a further call does nothing; after a failure it returns the same error again.
  if (finished_) return {};
  if (error_.empty()) {
    if (auto done = file_.commit(); !done) fail(done.error());
  }
  if (!error_.empty()) {
    file_.abandon();
    return host::fail(error_);
  }
  finished_ = true;
  return {};
}

}  // namespace frontends::terminal
