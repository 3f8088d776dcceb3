#include "frontends/terminal/cast_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "pc/cp437.h"

namespace frontends::terminal {

std::string json_string(std::string_view s) {
  std::string out = "\"";
  size_t pos = 0;
  while (pos < s.size()) {
    size_t at = pos;
    auto cp = pc::next_utf8(s, pos);
    if (!cp) {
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
  // A name of our own beside the file, renamed once complete: a failed run leaves nothing
  // under the name asked for.
  std::filesystem::path p(path);
  std::string temp = (p.parent_path().empty() ? std::string(".") : p.parent_path().string()) + "/." +
                     p.filename().string() + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd >= 0) {
    w->temp_ = temp;
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  if (fd < 0 || (w->file_ = fdopen(fd, "w")) == nullptr) {
    std::string error = "cannot write " + path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    if (!w->temp_.empty()) unlink(w->temp_.c_str());
    w->temp_.clear();
    return host::fail(error);
  }
  // No timestamp: two recordings of the same run are the same bytes.
  std::string header = "{\"version\": 2, \"width\": " + std::to_string(width) +
                       ", \"height\": " + std::to_string(height) + ", \"title\": " + json_string(title) +
                       ", \"env\": {\"TERM\": \"xterm-256color\"}}\n";
  std::fputs(header.c_str(), w->file_);
  return w;
}

CastWriter::~CastWriter() {
  if (file_) std::fclose(file_);
  if (!finished_ && !temp_.empty()) unlink(temp_.c_str());
}

void CastWriter::fail(const std::string& what) {
  if (error_.empty()) error_ = "cannot write " + path_ + ": " + what;
}

void CastWriter::output(int64_t t_ns, std::string_view bytes) {
  if (!file_ || bytes.empty() || !error_.empty()) return;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%lld.%06lld, \"o\", ", static_cast<long long>(t_ns / 1'000'000'000),
                static_cast<long long>(t_ns % 1'000'000'000 / 1000));
  line_ = stamp;
  line_ += json_string(bytes);
  line_ += "]\n";
  if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) fail(std::strerror(errno));
}

host::Result<void> CastWriter::finish() {
  if (finished_) return {};
  if (file_) {
    if (std::fflush(file_) != 0 || std::ferror(file_)) fail(std::strerror(errno));
    if (std::fclose(file_) != 0) fail(std::strerror(errno));
    file_ = nullptr;
  }
  if (error_.empty() && std::rename(temp_.c_str(), path_.c_str()) != 0) fail(std::strerror(errno));
  if (!error_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
    return host::fail(error_);
  }
  finished_ = true;
  return {};
}

}  // namespace frontends::terminal
