/*
 * Runs DOS file operations and reduces their failures to one stored code, which DosError reports
 * as -1 or 0. The file routines build a Guard first; it clears that code and routes critical
 * errors to CriticalErrorHandler, which stores a code and raises a flag. Critical() reads and
 * clears the flag, and has to be asked before the returned status is looked at, because the
 * handler lets the failed call carry on. FileCopy passes its work to a Copy object, whose steps
 * share the buffer, two ScopedHandles and the flags that decide whether the destination is kept.
 */
#include "toolkit/dos_files.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace toolkit {

namespace {

constexpr uint8_t kAccessRead = 0;
constexpr uint8_t kAccessReadWrite = 2;
// The directory bit, 0x10, is left out, so a plain DOS search does not match directories.
constexpr uint16_t kFindAttributes = 0x27;  // normal, read-only, hidden, system, archived
constexpr size_t kDosCount = 0xFFFF;        // the most one read or write moves (CX)

// The span points into the string's own storage, so the string must not be resized while it is in
// use.
std::span<uint8_t> bytes_of(std::string& s) { return {reinterpret_cast<uint8_t*>(s.data()), s.size()}; }
std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

int16_t CodeForCriticalError(uint8_t number) {
  switch (number) {
    case pc::critical_err::kWriteProtect: return dos_code::kWriteProtected;
    case pc::critical_err::kNotReady: return dos_code::kDriveNotReady;
    case 0x04:  // data error (CRC)
    case 0x06:  // seek error
    case 0x07:  // unknown media
    case 0x08:  // sector not found
    case 0x0A:  // write fault
    case 0x0B:  // read fault
      return dos_code::kMediaError;
    default: return dos_code::kGeneralFailure;
  }
}

int16_t CodeForDosError(uint16_t dos_error) {
  switch (dos_error) {
    case 0: return dos_code::kNone;
    case pc::dos_err::kInvalidFunction:
    case pc::dos_err::kInvalidAccessCode: return dos_code::kBadAccess;
    case pc::dos_err::kFileNotFound:
    case pc::dos_err::kNoMoreFiles: return dos_code::kFileNotFound;
    case pc::dos_err::kPathNotFound:
    case 0x0F: return dos_code::kPathNotFound;  // invalid drive
    case pc::dos_err::kTooManyOpenFiles: return dos_code::kTooManyFiles;
    case pc::dos_err::kAccessDenied: return dos_code::kAccessDenied;
    case pc::dos_err::kInvalidHandle: return dos_code::kInvalidHandle;
    case pc::dos_err::kSharingViolation: return dos_code::kSharingViolation;
    case pc::dos_err::kLockViolation: return dos_code::kLockViolation;
    case pc::dos_err::kNegativeSeek: return dos_code::kBadPosition;
    default:
      // These DOS errors are the critical errors shifted by a fixed base: one lying four above
      // kWriteProtect becomes 0x04, which gives kMediaError.
      if (dos_error >= pc::dos_err::kWriteProtect && dos_error <= pc::dos_err::kGeneralFailure)
        return CodeForCriticalError(static_cast<uint8_t>(dos_error - pc::dos_err::kWriteProtect));
      // Errors above 0x7000 share one code, since a number such as 0x9000 does not fit in int16_t.
      return static_cast<int16_t>(dos_code::kOtherDosError + std::min<uint16_t>(dos_error, 0x7000));
  }
}

// Around every routine: the toolkit's critical-error handler in place of the previous one,
// the DOS version read, the error state cleared.
class DosFiles::Guard {
 public:
  // The previous handler is saved before the new one goes in, so Guards can nest. The new handler
  // refers to files, which must outlive the Guard.
  explicit Guard(DosFiles& files) : files_(files), previous_(files.dos().critical_handler()) {
    files_.dos().set_critical_handler(
        [&files](uint8_t number) { return files.CriticalErrorHandler(number); });
    files_.error_code_ = 0;
    files_.critical_flag_ = false;
    try {
      files_.dos_major_ = files_.dos().version().major;
    } catch (...) {
      // A constructor that throws gets no destructor call, so the previous handler has to be put
      // back here.
      files_.dos().set_critical_handler(std::move(previous_));
      throw;
    }
  }
  ~Guard() { files_.dos().set_critical_handler(std::move(previous_)); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  DosFiles& files_;
  pc::CriticalHandler previous_;
};

DosFiles::DosFiles(pc::Pc& pc) : pc_(pc) {}

pc::CriticalAnswer DosFiles::CriticalErrorHandler(uint8_t number) {
  error_code_ = CodeForCriticalError(number);
  // Extended error information exists from DOS 3 on. A sharing or lock violation found there
  // replaces the broader code derived from number.
  if (dos_major_ >= 3) {
    uint16_t extended = dos().extended_error().code;
    if (extended == pc::dos_err::kSharingViolation) error_code_ = dos_code::kSharingViolation;
    if (extended == pc::dos_err::kLockViolation) error_code_ = dos_code::kLockViolation;
  }
  critical_flag_ = true;
  // With ignore the interrupted DOS call returns to its caller, which learns of the failure from
  // critical_flag_ and not from the status.
  return pc::CriticalAnswer::ignore;
}

// Asking also clears the flag, so one critical error is seen once. CleanUp calls this merely to
// drop the flag.
bool DosFiles::Critical() {
  bool was = critical_flag_;
  critical_flag_ = false;
  return was;
}

// Overwrites the stored code, so callers test Critical() first; otherwise the handler's code would
// be lost.
void DosFiles::Record(uint16_t dos_error) { error_code_ = CodeForDosError(dos_error); }

bool DosFiles::NameFits(const std::string& name, size_t max) {
  if (name.size() <= max) return true;
  error_code_ = dos_code::kBadName;  // cut short it could name another file
  return false;
}

// False means a failure whose code is already stored. True can still mean fewer bytes than asked,
// so callers compare moved with the size. A buffer of 100,000 bytes is filled by reads of 65,535
// and 34,465.
bool DosFiles::ReadAll(uint16_t handle, std::span<uint8_t> buffer, size_t& moved) {
  moved = 0;
  while (moved < buffer.size()) {
    auto piece = buffer.subspan(moved, std::min(buffer.size() - moved, kDosCount));
    uint16_t got = 0;
    pc::DosStatus s = dos().read(handle, piece, got);
    if (Critical()) return false;
    if (!s.ok()) {
      Record(s.error);
      return false;
    }
    moved += got;
    // A read that returns less than asked has met the end of the file.
    if (got < piece.size()) break;
  }
  return true;
}

// Returns -1 when found and 0 otherwise. After a 0, DosError tells a missing file (0) from a
// search that failed (-1).
int16_t DosFiles::FileExists(const std::string& name) {
  pc::Call call(pc_);
  Guard guard(*this);
  if (!NameFits(name, kNameMax)) return 0;
  pc::DosStatus s = dos().find_first(name, kFindAttributes, find_buffer_);
  if (Critical()) return 0;
  if (!s.ok()) {
    if (s.error != pc::dos_err::kFileNotFound) Record(s.error);  // not there is no failure
    return 0;
  }
  return -1;
}

// FileOpen sets the handle to -1 before it tries, so -1 afterwards means failure. Nothing should
// be held on entry, as the old number is overwritten without being closed.
bool ScopedHandle::Open(const std::string& name) {
  files_.FileOpen(name, handle_);
  held_ = handle_ != -1;
  return held_;
}

void ScopedHandle::Close() {
  if (!held_) return;
  files_.FileClose(handle_);  // abandoned at its step boundary, it is still held
  // Cleared only after FileClose returns: if that call is left by an exception, CloseQuietly can
  // still close the handle.
  held_ = false;
}

void ScopedHandle::CloseQuietly() {
  if (!held_) return;
  // Cleared before the call, so the handle is not closed a second time.
  held_ = false;
  files_.dos().close_quietly(static_cast<uint16_t>(handle_));
}

void ScopedHandle::Hold(uint16_t handle) {
  handle_ = static_cast<int16_t>(handle);
  held_ = true;
}

// Hands the duty to close over to the caller; handle_ keeps its number.
uint16_t ScopedHandle::Release() {
  held_ = false;
  return static_cast<uint16_t>(handle_);
}

// One FileCopy, its steps and what they share. Abandoned inside a DOS call (the run ending),
// its handles and a partial destination go quietly.
struct DosFiles::Copy {
  Copy(DosFiles& f, const std::string& s, const std::string& d, std::string& b)
      : files(f), source(s), destination(d), buffer(b), from(f), to(f) {}
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;
  // Does nothing after a completed CleanUp, which leaves no handle held and partial false.
  // Otherwise the destination is closed before it is removed.
  ~Copy() {
    to.CloseQuietly();
    if (partial) files.dos().remove_quietly(destination);
    from.CloseQuietly();
  }

  bool BufferFits();
  bool OpenSource();
  bool CreateDestination();
  void RecordCreateRefusal(uint16_t dos_error);
  void CopyBlocks();
  void CleanUp();
  // Needs a buffer longer than the name, for the closing zero; BufferFits has checked that. The
  // caller's buffer contents are lost.
  void PutName(const std::string& name) {
    std::copy(name.begin(), name.end(), buffer.begin());
    buffer[name.size()] = '\0';
  }

  DosFiles& files;
  const std::string& source;
  const std::string& destination;
  std::string& buffer;
  int stage = 1;  // 1 source being opened, 2 destination being created or copy running, 3 short
  ScopedHandle from, to;
  // destination_made lets CleanUp remove the file, while partial lets the destructor do so.
  bool destination_made = false, complete = false;
  bool partial = false;  // what the destination holds is not the whole copy
  bool stamped = false;
  uint16_t time = 0, date = 0;
};

bool DosFiles::Copy::BufferFits() {
  // A buffer of exactly kCopyNameMax bytes is refused too, because the longest name needs one more
  // byte for its zero.
  if (buffer.size() <= kCopyNameMax) {
    files.error_code_ = dos_code::kBadCount;
    return false;
  }
  return files.NameFits(source, kCopyNameMax) && files.NameFits(destination, kCopyNameMax);
}

bool DosFiles::Copy::OpenSource() {
  stage = 1;
  PutName(source);
  uint16_t handle = 0;
  pc::DosStatus s = files.dos().open(source, kAccessRead, handle);
  if (files.Critical()) return false;
  if (!s.ok()) {
    files.Record(s.error);
    return false;
  }
  from.Hold(handle);
  // When the stamp cannot be read, stamped stays false and CopyBlocks leaves the destination's own
  // date and time alone.
  stamped = files.dos().get_date_time(handle, time, date).ok();  // a failure is not recorded
  return !files.Critical();
}

bool DosFiles::Copy::CreateDestination() {
  stage = 2;
  PutName(destination);
  uint16_t handle = 0;
  pc::DosStatus s = files.dos().create(destination, 0, handle);
  if (files.Critical()) return false;
  if (!s.ok()) {
    RecordCreateRefusal(s.error);
    return false;
  }
  to.Hold(handle);
  // Set as soon as the file exists, so that leaving at a later step removes it.
  destination_made = partial = true;
  return true;
}

// Access denied is refined by the destination's attributes.
void DosFiles::Copy::RecordCreateRefusal(uint16_t dos_error) {
  if (dos_error != pc::dos_err::kAccessDenied) return files.Record(dos_error);
  uint16_t attributes = 0;
  pc::DosStatus a = files.dos().get_attributes(destination, attributes);
  if (files.Critical()) return;
  // Unreadable attributes are taken to mean that no such file exists and the directory had no room
  // for it. An existing file is either read-only or plainly denied.
  if (!a.ok())
    files.error_code_ = dos_code::kDirectoryFull;
  else if (attributes & pc::dos_attr::kReadOnly)
    files.error_code_ = dos_code::kReadOnlyFile;
  else
    files.error_code_ = dos_code::kAccessDenied;
}

void DosFiles::Copy::CopyBlocks() {
  const uint16_t in = static_cast<uint16_t>(from.handle()), out = static_cast<uint16_t>(to.handle());
  // One DOS call moves at most 65,535 bytes, so a larger buffer is used only up to there.
  auto chunk = bytes_of(buffer).first(std::min(buffer.size(), kDosCount));
  for (;;) {
    uint16_t got = 0;
    pc::DosStatus s = files.dos().read(in, chunk, got);
    if (files.Critical()) return;
    if (!s.ok()) return files.Record(s.error);  // like a short write: the partial copy goes
    if (got == 0) break;
    uint16_t put = 0;
    s = files.dos().write(out, chunk.first(got), put);
    if (files.Critical()) return;
    if (!s.ok()) return files.Record(s.error);
    // DOS reports a full disk as a short count without an error: 300 written of 512 asked ends the
    // copy here.
    if (put < got) {
      files.error_code_ = dos_code::kDiskFull;
      return;
    }
  }
  // Stamped after the last write, so that writing does not replace the source's date and time.
  if (stamped) files.dos().set_date_time(out, time, date);  // a failure is not recorded
  // A critical error while stamping leaves complete false, and CleanUp then removes the copy.
  if (files.Critical()) return;
  complete = true;
  partial = false;
}

// Each step is marked done before its DOS call, so a critical error in one of them skips
// nothing else. Ordinary failures here are not recorded.
void DosFiles::Copy::CleanUp() {
  if (!complete && destination_made) stage = 3;
  // The destination is created only once the source is held, so without a source there is nothing
  // to undo.
  if (!from.held()) return;
  // The destination is closed before any removal. A critical error here condemns even a copy that
  // had counted as complete.
  if (to.held()) {
    files.dos().close(to.Release());
    if (files.Critical()) stage = 3;  // what reached the disk is in doubt
  }
  if (stage == 3 && destination_made) {
    stage = 2;
    destination_made = false;
    PutName(destination);
    files.dos().remove(destination);  // a partial copy never remains
    partial = false;
    // Drops the flag so it is not taken for a later call's failure; the code stored by the handler
    // stays.
    files.Critical();
  }
  files.dos().close(from.Release());
  files.Critical();
}

void DosFiles::FileCopy(const std::string& source, const std::string& destination, std::string& buffer) {
  pc::Call call(pc_);
  Guard guard(*this);
  bool break_checking = dos().ctrl_break();
  dos().flush_type_ahead(0xE5);
  {
    // The inner block ends Copy's life while the Guard's handler is still installed and before the
    // break setting is restored.
    Copy copy(*this, source, destination, buffer);
    // The first step that fails stops the chain, but CleanUp runs after any of them and undoes
    // what was reached.
    if (copy.BufferFits() && copy.OpenSource() && copy.CreateDestination()) copy.CopyBlocks();
    copy.CleanUp();
  }
  dos().set_ctrl_break(break_checking);
}

void DosFiles::FileDelete(const std::string& name) {
  pc::Call call(pc_);
  Guard guard(*this);
  if (!NameFits(name, kNameMax)) return;
  pc::DosStatus s = dos().remove(name);
  if (Critical()) return;
  // Unlike in FileExists, a missing file is recorded as an error here.
  if (!s.ok()) Record(s.error);
}

void DosFiles::FileOpen(const std::string& name, int16_t& handle) {
  pc::Call call(pc_);
  Guard guard(*this);
  handle = -1;
  if (!NameFits(name, kNameMax)) return;
  uint16_t h = 0;
  // Opened for reading and writing, so DOS refuses a read-only file; FileCopy opens its source for
  // reading only.
  pc::DosStatus s = dos().open(name, kAccessReadWrite, h);
  if (Critical()) return;
  if (!s.ok()) {
    Record(s.error);
    // The general code is already recorded; from DOS 3 on, the extended error can narrow it to a
    // sharing or lock violation.
    if (s.error == pc::dos_err::kAccessDenied && dos_major_ >= 3) {
      uint16_t extended = dos().extended_error().code;
      if (extended == pc::dos_err::kSharingViolation) error_code_ = dos_code::kSharingViolation;
      if (extended == pc::dos_err::kLockViolation) error_code_ = dos_code::kLockViolation;
    }
    return;
  }
  handle = static_cast<int16_t>(h);
}

// The caller's variable keeps its number after the close, and DOS may give that number to the next
// file opened.
void DosFiles::FileClose(int16_t& handle) {
  pc::Call call(pc_);
  Guard guard(*this);
  pc::DosStatus s = dos().close(static_cast<uint16_t>(handle));
  if (Critical()) return;
  if (!s.ok()) Record(s.error);
}

// The buffer's size is the count, and it is not resized. With 4 bytes left for a buffer of 10, the
// first 4 are filled and kShortRead is stored.
void DosFiles::FileRead(int16_t& handle, std::string& buffer) {
  pc::Call call(pc_);
  Guard guard(*this);
  if (buffer.empty()) {
    error_code_ = dos_code::kEmptyBuffer;
    return;
  }
  size_t moved = 0;
  if (!ReadAll(static_cast<uint16_t>(handle), bytes_of(buffer), moved)) return;
  if (moved < buffer.size()) error_code_ = dos_code::kShortRead;
}

void DosFiles::FileWrite(int16_t& handle, const std::string& buffer) {
  pc::Call call(pc_);
  Guard guard(*this);
  if (buffer.empty()) {
    error_code_ = dos_code::kEmptyBuffer;  // a write of nothing would cut the file
    return;
  }
  auto data = bytes_of(buffer);
  // Pieces written before a failure stay in the file; nothing is rolled back.
  for (size_t done = 0; done < data.size();) {
    auto piece = data.subspan(done, std::min(data.size() - done, kDosCount));
    uint16_t put = 0;
    pc::DosStatus s = dos().write(static_cast<uint16_t>(handle), piece, put);
    if (Critical()) return;
    if (!s.ok()) return Record(s.error);
    if (put < piece.size()) {
      error_code_ = dos_code::kDiskFull;
      return;
    }
    done += put;
  }
}

void DosFiles::FileSeek(int16_t& handle, int32_t position) {
  pc::Call call(pc_);
  Guard guard(*this);
  uint32_t at = 0;
  // Method 0 counts from the start of the file; the resulting position in at is not used.
  pc::DosStatus s = dos().seek(static_cast<uint16_t>(handle), 0, position, at);
  if (Critical()) return;
  if (!s.ok()) Record(s.error);
}

// Seeks by 0 from the current position and from the end to learn both offsets, then goes back. For
// a 300-byte file at position 100, here is 100, end is 300, and 300 is returned.
int32_t DosFiles::FileLength(int16_t& handle) {
  pc::Call call(pc_);
  Guard guard(*this);
  auto h = static_cast<uint16_t>(handle);
  uint32_t here = 0, end = 0, back = 0;
  for (auto [method, offset, result] :
       {std::tuple{uint8_t{1}, int32_t{0}, &here}, std::tuple{uint8_t{2}, int32_t{0}, &end}}) {
    pc::DosStatus s = dos().seek(h, method, offset, *result);
    if (Critical()) return -1;
    if (!s.ok()) {
      Record(s.error);
      return -1;
    }
  }
  pc::DosStatus s = dos().seek(h, 0, static_cast<int32_t>(here), back);
  if (Critical()) return -1;
  if (!s.ok()) {
    Record(s.error);
    return -1;
  }
  // Tested after seeking back, so a file too long for int32_t still has its position restored.
  if (end > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    error_code_ = dos_code::kBadPosition;
    return -1;
  }
  return static_cast<int32_t>(end);
}

// Builds no Guard, which would clear the very code being asked about. Asking does not reset it.
int16_t DosFiles::DosError() {
  pc::Call call(pc_);
  return error_code_ != 0 ? -1 : 0;
}

void DosFiles::FileReadVar(int16_t& handle, int16_t& variable, int16_t count) {
  pc::Call call(pc_);
  Guard guard(*this);
  if (count == 0) {
    error_code_ = dos_code::kEmptyBuffer;
    return;
  }
  if (count < 0 || count > 2) {
    error_code_ = dos_code::kBadCount;  // more would run past the variable
    return;
  }
  auto v = static_cast<uint16_t>(variable);
  // Starting from the old value keeps bytes that are not read. With count 1, a variable of 0x1234
  // and a file byte of 0x56 give 0x1256.
  std::array<uint8_t, 2> bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  uint16_t got = 0;
  pc::DosStatus s =
      dos().read(static_cast<uint16_t>(handle), std::span(bytes).first(static_cast<size_t>(count)), got);
  if (Critical()) return;
  if (!s.ok()) return Record(s.error);
  variable = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
  if (got < count) error_code_ = dos_code::kShortRead;
}

void DosFiles::FileReadFar(int16_t& handle, std::span<uint8_t> buffer, int32_t count) {
  pc::Call call(pc_);
  Guard guard(*this);
  if (count == 0) {
    error_code_ = dos_code::kEmptyBuffer;
    return;
  }
  // A count smaller than the buffer is allowed, and the bytes beyond it are left alone.
  if (count < 0 || static_cast<size_t>(count) > buffer.size()) {
    error_code_ = dos_code::kBadCount;
    return;
  }
  size_t moved = 0;
  if (!ReadAll(static_cast<uint16_t>(handle), buffer.first(static_cast<size_t>(count)), moved)) return;
  if (moved < static_cast<size_t>(count)) error_code_ = dos_code::kShortRead;
}

}  // namespace toolkit
