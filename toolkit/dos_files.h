// The toolkit's file layer over DOS: existence, copy, delete, open, close, read, write,
// position and length, with one module-wide error code. No routine prompts or stops the
// program: a DOS critical error is answered "ignore" by the toolkit's own handler and
// becomes a code like any other failure.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "pc/dos/dos.h"
#include "pc/pc.h"

namespace toolkit {

// Values of DosErrorCode. 0 is success; the numbers follow BASIC's file errors where one fits.
namespace dos_code {
inline constexpr int16_t kNone = 0;
inline constexpr int16_t kInvalidHandle = 52;     // DOS 06h
inline constexpr int16_t kFileNotFound = 53;      // DOS 02h, 12h
inline constexpr int16_t kBadAccess = 54;         // DOS 01h, 0Ch
inline constexpr int16_t kDiskFull = 61;          // fewer bytes written than asked
inline constexpr int16_t kShortRead = 62;         // fewer bytes read than asked
inline constexpr int16_t kBadPosition = 63;       // a position before the start (DOS 83h)
inline constexpr int16_t kBadName = 64;           // longer than the name buffer
inline constexpr int16_t kBadCount = 65;          // a count the buffer or variable cannot hold
inline constexpr int16_t kTooManyFiles = 67;      // DOS 04h
inline constexpr int16_t kDirectoryFull = 68;     // create refused, no such file
inline constexpr int16_t kAccessDenied = 70;      // DOS 05h
inline constexpr int16_t kDriveNotReady = 71;     // critical error 02h
inline constexpr int16_t kMediaError = 72;        // critical errors 04h, 06h-08h, 0Ah, 0Bh
inline constexpr int16_t kWriteProtected = 73;    // critical error 00h
inline constexpr int16_t kReadOnlyFile = 75;      // create refused, read-only attribute
inline constexpr int16_t kPathNotFound = 76;      // DOS 03h, 0Fh
inline constexpr int16_t kGeneralFailure = 77;    // critical error 0Ch and the rest
inline constexpr int16_t kSharingViolation = 78;  // DOS 20h
inline constexpr int16_t kLockViolation = 79;     // DOS 21h
inline constexpr int16_t kEmptyBuffer = 83;       // nothing to move
inline constexpr int16_t kOtherDosError = 100;    // + the DOS error code
}  // namespace dos_code

class DosFiles;

// A DOS handle closed on every way out. Close goes through FileClose; a holder that goes
// without closing it, as a call abandoned midway by the key trap or the end of the run does,
// closes it quietly, with no toolkit call whose step boundary could abandon the unwinding.
class ScopedHandle {
 public:
  explicit ScopedHandle(DosFiles& files) : files_(files) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { CloseQuietly(); }

  // FileOpen; false (the handle -1) when it fails.
  bool Open(const std::string& name);
  // FileClose, once.
  void Close();
  void CloseQuietly();
  // A handle the file routines opened themselves; Release hands it back to be closed by the
  // caller (marked closed before its DOS call, as their clean-up does).
  void Hold(uint16_t handle);
  uint16_t Release();

  bool held() const { return held_; }
  int16_t& handle() { return handle_; }

 private:
  DosFiles& files_;
  int16_t handle_ = -1;
  bool held_ = false;
};

class DosFiles {
 public:
  explicit DosFiles(pc::Pc& pc);

  // -1 if a file (not a directory or label) matches name, else 0.
  int16_t FileExists(const std::string& name);
  // source to destination (created or emptied) through buffer, whose first bytes hold
  // each name in turn; it must be longer than 64 bytes. Keeps the source's time stamp.
  // A failed copy leaves no destination behind.
  void FileCopy(const std::string& source, const std::string& destination, std::string& buffer);
  void FileDelete(const std::string& name);
  // For reading and writing; handle -1 on failure.
  void FileOpen(const std::string& name, int16_t& handle);
  void FileClose(int16_t& handle);
  // As many bytes as buffer holds, from the current position; a short read keeps the bytes
  // read at the front and the rest unchanged.
  void FileRead(int16_t& handle, std::string& buffer);
  void FileWrite(int16_t& handle, const std::string& buffer);
  void FileSeek(int16_t& handle, int32_t position);
  // The length in bytes, the position unchanged; -1 on failure.
  int32_t FileLength(int16_t& handle);
  // -1 if the most recent routine of this module failed, else 0.
  int16_t DosError();
  int16_t DosErrorCode() const { return error_code_; }

  // count (1 or 2) bytes into a 16-bit variable, the first byte its low byte.
  void FileReadVar(int16_t& handle, int16_t& variable, int16_t count);
  // count bytes to the front of buffer; a count beyond the buffer moves nothing.
  void FileReadFar(int16_t& handle, std::span<uint8_t> buffer, int32_t count);

 private:
  friend class ScopedHandle;
  class Guard;
  struct Copy;
  static constexpr size_t kNameMax = 78;      // the 79-byte name buffer
  static constexpr size_t kCopyNameMax = 64;  // names built in the copy buffer

  pc::Dos& dos() { return pc_.dos(); }
  pc::CriticalAnswer CriticalErrorHandler(uint8_t number);
  // True (and cleared) if the last DOS call raised a critical error.
  bool Critical();
  // Records the code for a DOS error unless a critical error has already set one.
  void Record(uint16_t dos_error);
  bool NameFits(const std::string& name, size_t max);
  // Reads up to buffer's size in DOS-sized pieces; false on a DOS failure (recorded).
  bool ReadAll(uint16_t handle, std::span<uint8_t> buffer, size_t& moved);

  pc::Pc& pc_;
  int16_t error_code_ = 0;
  bool critical_flag_ = false;
  uint8_t dos_major_ = 0;
  pc::FindBuffer find_buffer_{};
};

// DOS error to DosErrorCode, and critical-error number to DosErrorCode.
int16_t CodeForDosError(uint16_t dos_error);
int16_t CodeForCriticalError(uint8_t number);

}  // namespace toolkit
