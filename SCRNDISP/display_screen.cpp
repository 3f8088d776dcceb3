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
#include "toolkit/dos_files.h"

namespace scrndisp {

namespace {

// The library file of one DisplayScreen call, read in the call's steps. Each step answers
// false when a DOS routine failed; the handle is closed on every way out (ScopedHandle).
class LibraryFile {
 public:
  LibraryFile(pc::Pc& pc, toolkit::DosFiles& dos) : pc_(pc), dos_(dos), file_(dos) {}

  bool Open(const std::string& name) { return file_.Open(name); }
  void Close() { file_.Close(); }

  // The file's length bounds every read below, so any failure is a real one.
  bool ReadLength() {
    file_bytes_ = dos_.FileLength(file_.handle());
    return !Failed() && file_bytes_ >= WordByte(2);
  }

  bool ReadCountAndMarker(int16_t& entries, int16_t& marker) {
    return Seek(WordByte(0)) && ReadWord(entries) && ReadWord(marker);
  }

  // Entries 1 to N in order, by their 8 name bytes; found is 0 when none matches. A directory
  // that claims more entries than the file holds is searched to the file's end.
  bool FindEntry(const std::string& screenName, int16_t entries, int32_t& found) {
    std::string wanted = NormalScreenName(screenName);
    pc_.spend(pc_.profile().string_op_ns);
    // Entry i ends at byte 20 + 14i.
    int32_t in_file = file_bytes_ >= EntryByte(1) ? (file_bytes_ - EntryByte(1)) / kEntryBytes : 0;
    found = 0;
    for (int32_t i = 1; i <= entries && i <= in_file; ++i) {
      std::string name(kNameBytes, ' ');
      if (!Seek(EntryByte(i) + kEntryName)) return false;
      dos_.FileRead(file_.handle(), name);
      if (Failed()) return false;
      pc_.spend(pc_.profile().string_op_ns);
      if (name == wanted) {
        found = i;
        break;
      }
    }
    return true;
  }

  bool ReadEntry(int32_t entry, int16_t& start, int16_t& length, int16_t& mode) {
    return Seek(EntryByte(entry) + kEntryStart) && ReadWord(start) && ReadWord(length) && ReadWord(mode);
  }

  // The image as far as the file holds it.
  bool ReadImage(int16_t start, int16_t length, std::vector<uint16_t>& image) {
    int32_t position = WordByte(start);
    int32_t bytes = start < 0 || position >= file_bytes_
                        ? 0
                        : std::min<int32_t>(2 * std::max<int32_t>(length, 0), file_bytes_ - position);
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    if (bytes > 0) {
      if (!Seek(position)) return false;
      dos_.FileReadFar(file_.handle(), raw, bytes);
      if (Failed()) return false;
    }
    image.resize(raw.size() / 2);
    for (size_t k = 0; k < image.size(); ++k)
      image[k] = static_cast<uint16_t>(raw[2 * k] | raw[2 * k + 1] << 8);
    return true;
  }

 private:
  bool Failed() { return dos_.DosError() != 0; }
  bool Seek(int32_t position) {
    dos_.FileSeek(file_.handle(), position);
    return !Failed();
  }
  bool ReadWord(int16_t& word) {
    dos_.FileReadVar(file_.handle(), word, 2);
    return !Failed();
  }

  pc::Pc& pc_;
  toolkit::DosFiles& dos_;
  toolkit::ScopedHandle file_;
  int32_t file_bytes_ = 0;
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

std::string NormalScreenName(std::string_view name) {
  size_t first = name.find_first_not_of(' ');
  std::string n = first == std::string_view::npos
                      ? std::string()
                      : std::string(name.substr(first, name.find_last_not_of(' ') - first + 1));
  n = n.substr(0, kNameBytes);
  for (char& ch : n)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  n.resize(kNameBytes, '\0');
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
  LibraryFile library(pc_, dos_);
  int16_t entries = 0, marker = 0;
  if (!library.Open(libraryName) || !library.ReadLength() || !library.ReadCountAndMarker(entries, marker))
    return report(-1);
  if (marker != kLibraryMarker) {
    library.Close();
    return report(0);
  }

  int32_t found = 0;
  if (!library.FindEntry(screenName, entries, found)) return report(-1);
  if (found == 0) {
    library.Close();
    return report(1);
  }

  int16_t start = 0, length = 0, mode = 0;
  if (!library.ReadEntry(found, start, length, mode)) return report(-1);
  effect = LowByte(static_cast<uint16_t>(mode));
  rows = HighByte(static_cast<uint16_t>(mode));
  std::vector<uint16_t> image;
  if (!library.ReadImage(start, length, image)) return report(-1);
  library.Close();
  if (image.size() < 2) return report(-1);  // without its rectangle there is nothing to show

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
