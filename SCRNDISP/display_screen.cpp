// Finding a named screen in a screen library and showing it with the rows it asks for.
//
// The reader keeps to what the file holds: a directory longer than the file is searched as
// far as it goes, an image that runs past the end is drawn as far as it goes, and a library
// that cannot be opened or read counts as missing.
#include <algorithm>
#include <optional>
#include <vector>

#include "SCRNDISP/band.h"
#include "SCRNDISP/screen_display.h"
#include "pc/dos/dos.h"
#include "toolkit/dos_files.h"

namespace scrndisp {

namespace {

constexpr int32_t kHeaderBytes = 7;
constexpr int32_t kEntryBytes = 14;
constexpr int16_t kLibraryMarker = 0x001A;

// The library's handle, closed on every way out. When the call is abandoned midway the
// handle is closed quietly, without the step boundary of a toolkit call that could abandon
// the unwinding in turn.
class OpenLibrary {
 public:
  OpenLibrary(pc::Pc& pc, toolkit::DosFiles& dos) : pc_(pc), dos_(dos) {}
  OpenLibrary(const OpenLibrary&) = delete;
  OpenLibrary& operator=(const OpenLibrary&) = delete;
  ~OpenLibrary() {
    if (open_) pc_.dos().close_quietly(static_cast<uint16_t>(handle_));
  }
  bool Open(const std::string& name) {
    dos_.FileOpen(name, handle_);
    open_ = handle_ != -1;
    return open_;
  }
  void Close() {
    if (!open_) return;
    int16_t h = handle_;
    dos_.FileClose(h);
    open_ = false;
  }
  int16_t& handle() { return handle_; }

 private:
  pc::Pc& pc_;
  toolkit::DosFiles& dos_;
  int16_t handle_ = -1;
  bool open_ = false;
};

// Rows the monitor can show for a screen that wants `rows`.
int16_t RowsAvailable(int16_t monitor, int16_t rows) {
  using M = pc::MonitorCode;
  switch (static_cast<M>(monitor)) {
    case M::vga_mono:
    case M::vga:
    case M::vga_grey: return std::min<int16_t>(rows, 50);
    case M::ega_mono:
    case M::ega: return std::min<int16_t>(rows, 43);
    default: return 25;
  }
}

}  // namespace

std::string NormalScreenName(const std::string& name) {
  size_t first = name.find_first_not_of(' ');
  std::string n =
      first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
  n = n.substr(0, 8);
  for (char& ch : n)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  n.resize(8, '\0');
  return n;
}

void ScreenDisplay::DisplayScreen(const std::string& libraryName, const std::string& screenName,
                                  int16_t& errorCode) {
  std::optional<int16_t> effect, rows;
  auto report = [&](int16_t code) {
    errorCode = code;
    if (effect)
      pc_.trace_event("screen", {{"name", screenName},
                                 {"code", int64_t{code}},
                                 {"effect", int64_t{*effect}},
                                 {"rows", int64_t{*rows}}});
    else
      pc_.trace_event("screen", {{"name", screenName}, {"code", int64_t{code}}});
  };

  errorCode = -1;
  if (dos_.FileExists(libraryName) == 0) return report(-1);
  errorCode = 0;
  OpenLibrary library(pc_, dos_);
  if (!library.Open(libraryName)) return report(-1);
  int16_t& handle = library.handle();
  auto failed = [&] { return dos_.DosError() != 0; };

  // Everything below reads only what lies within the file, so any failure is a real one.
  int32_t file_bytes = dos_.FileLength(handle);
  if (file_bytes < kHeaderBytes + 4) return report(-1);
  int16_t entries = 0, marker = 0;
  dos_.FileSeek(handle, kHeaderBytes);
  if (failed()) return report(-1);
  dos_.FileReadVar(handle, entries, 2);
  if (failed()) return report(-1);
  dos_.FileReadVar(handle, marker, 2);
  if (failed()) return report(-1);
  if (marker != kLibraryMarker) {
    library.Close();
    return report(0);
  }

  std::string wanted = NormalScreenName(screenName);
  pc_.spend(pc_.profile().string_op_ns);
  // Entry i's name ends at byte 20 + 14i; a directory that claims more stops at the file's end.
  int32_t entries_in_file = file_bytes >= 21 ? (file_bytes - 21) / kEntryBytes : 0;
  int32_t found = 0;
  for (int32_t i = 1; i <= entries && i <= entries_in_file; ++i) {
    dos_.FileSeek(handle, kEntryBytes * i + 13);
    if (failed()) return report(-1);
    std::string name(8, ' ');
    dos_.FileRead(handle, name);
    if (failed()) return report(-1);
    pc_.spend(pc_.profile().string_op_ns);
    if (name == wanted) {
      found = i;
      break;
    }
  }
  if (found == 0) {
    library.Close();
    return report(1);
  }

  int16_t start = 0, length = 0, mode = 0;
  dos_.FileSeek(handle, kEntryBytes * found + 7);
  if (failed()) return report(-1);
  for (int16_t* field : {&start, &length, &mode}) {
    dos_.FileReadVar(handle, *field, 2);
    if (failed()) return report(-1);
  }
  effect = LowByte(static_cast<uint16_t>(mode));
  rows = HighByte(static_cast<uint16_t>(mode));

  // The image as far as the file holds it; without its rectangle there is nothing to show.
  int32_t position = kHeaderBytes + 2 * static_cast<int32_t>(start);
  int32_t bytes = start < 0 || position >= file_bytes
                      ? 0
                      : std::min<int32_t>(2 * std::max<int32_t>(length, 0), file_bytes - position);
  std::vector<uint8_t> raw(static_cast<size_t>(bytes));
  if (bytes > 0) {
    dos_.FileSeek(handle, position);
    if (failed()) return report(-1);
    dos_.FileReadFar(handle, raw, bytes);
    if (failed()) return report(-1);
  }
  library.Close();
  std::vector<uint16_t> image(raw.size() / 2);
  for (size_t k = 0; k < image.size(); ++k)
    image[k] = static_cast<uint16_t>(raw[2 * k] | raw[2 * k + 1] << 8);
  if (image.size() < 2) return report(-1);

  int16_t bottom = LowByte(image[1]);
  int16_t available = RowsAvailable(video_.MonitorType(), *rows);
  if (available < bottom) return report(2);

  int16_t video_mode = 0, page = 0, page_size = 0, screen_rows = 0, columns = 0;
  video_.GetVideoState(video_mode, page, page_size, screen_rows, columns);
  if (screen_rows != available) console_.SetTextRows(available);
  report(0);
  ShowPackedImage(image, 0, *effect);
}

}  // namespace scrndisp
