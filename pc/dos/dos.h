// DOS services (INT 21h) over host files in the card's directory.
//
// Names are plain DOS names in that one directory, matched without regard to case; a name
// with a drive, a path separator, "." or ".." or a character DOS refuses never reaches the
// host. Host errors become DOS error codes; device trouble becomes a critical error (the
// INT 24h path), answered by the installed handler and never by a prompt.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "pc/bios/bios_data.h"
#include "pc/cost_sink.h"
#include "pc/dos/unique_fd.h"
#include "pc/machine_profile.h"

namespace pc {

// DOS error codes (AX after a call returned with the carry flag set).
namespace dos_err {
inline constexpr uint16_t kInvalidFunction = 0x01;
inline constexpr uint16_t kFileNotFound = 0x02;
inline constexpr uint16_t kPathNotFound = 0x03;
inline constexpr uint16_t kTooManyOpenFiles = 0x04;
inline constexpr uint16_t kAccessDenied = 0x05;
inline constexpr uint16_t kInvalidHandle = 0x06;
inline constexpr uint16_t kInvalidAccessCode = 0x0C;
inline constexpr uint16_t kNoMoreFiles = 0x12;
inline constexpr uint16_t kWriteProtect = 0x13;  // 13h + critical-error number from here
inline constexpr uint16_t kNotReady = 0x15;
inline constexpr uint16_t kGeneralFailure = 0x1F;
inline constexpr uint16_t kSharingViolation = 0x20;
inline constexpr uint16_t kLockViolation = 0x21;
inline constexpr uint16_t kFailOnInt24 = 0x53;
inline constexpr uint16_t kNegativeSeek = 0x83;
}  // namespace dos_err

// Critical-error numbers (low byte of DI on entry to INT 24h).
namespace critical_err {
inline constexpr uint8_t kWriteProtect = 0x00;
inline constexpr uint8_t kNotReady = 0x02;
inline constexpr uint8_t kGeneralFailure = 0x0C;
}  // namespace critical_err

// File attributes (43h, 4Eh).
namespace dos_attr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
}  // namespace dos_attr

// Outcome of a service: 0 = carry clear, otherwise the DOS error code.
struct DosStatus {
  uint16_t error = 0;
  bool ok() const { return error == 0; }
};

struct DosVersion {
  uint8_t major, minor;
};

// What function 59h reports about the most recent failure.
struct ExtendedError {
  uint16_t code = 0;
  uint8_t error_class = 0;  // BH
  uint8_t action = 0;       // BL
  uint8_t locus = 0;        // CH
};

// The handler's answer (AL on return from INT 24h). Abort and retry are not offered: this
// DOS never ends the program or loops on a failing device.
enum class CriticalAnswer : uint8_t { ignore = 0, fail = 3 };
using CriticalHandler = std::function<CriticalAnswer(uint8_t error_number)>;

// The 43-byte disk transfer area that find-first fills (offsets as DOS has them).
using FindBuffer = std::array<uint8_t, 43>;
namespace find_buf {
inline constexpr size_t kAttribute = 21;
inline constexpr size_t kTime = 22;  // word
inline constexpr size_t kDate = 24;  // word
inline constexpr size_t kSize = 26;  // dword
inline constexpr size_t kName = 30;  // 13 bytes, NUL-terminated
}  // namespace find_buf

// An injected failure for tests. A close releases its handle before it fails.
struct DosFault {
  enum class Kind : uint8_t {
    dos_error,          // carry set with `code`; function 59h then reports `extended` (or `code`)
    drive_not_ready,    // critical error 02h
    write_protected,    // critical error 00h
    general_failure,    // critical error 0Ch
    sharing_violation,  // critical error 0Ch, extended error 20h
    lock_violation,     // critical error 0Ch, extended error 21h
    disk_full,          // a write moves only `bytes_that_fit`; a create is refused (05h)
  };
  Kind kind = Kind::dos_error;
  uint16_t code = 0;
  uint16_t extended = 0;
  uint16_t bytes_that_fit = 0;
};

// DOS function numbers (AH), as the fault hook names them.
namespace dos_fn {
inline constexpr uint8_t kCreate = 0x3C;
inline constexpr uint8_t kOpen = 0x3D;
inline constexpr uint8_t kClose = 0x3E;
inline constexpr uint8_t kRead = 0x3F;
inline constexpr uint8_t kWrite = 0x40;
inline constexpr uint8_t kDelete = 0x41;
inline constexpr uint8_t kSeek = 0x42;
inline constexpr uint8_t kAttributes = 0x43;
inline constexpr uint8_t kFindFirst = 0x4E;
inline constexpr uint8_t kDateTime = 0x57;
}  // namespace dos_fn

class Dos {
 public:
  static constexpr uint16_t kFirstHandle = 5;  // 0-4 are the standard devices
  static constexpr uint16_t kHandleCount = 20;

  // Costs are charged to `costs` at the profile's rates; the BIOS data area holds the
  // keyboard buffer that function 0Ch empties.
  Dos(CostSink& costs, const MachineProfile& profile, BiosDataArea& bda, std::filesystem::path dir);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // --- INT 21h ----------------------------------------------------------------------------
  // Names are read up to their first NUL, as DOS reads an ASCIIZ string.
  void flush_type_ahead(uint8_t then_function);                                      // 0Ch
  DosVersion version();                                                              // 30h
  bool ctrl_break();                                                                 // 33h AL=0
  void set_ctrl_break(bool on);                                                      // 33h AL=1
  DosStatus create(const std::string& name, uint16_t attributes, uint16_t& handle);  // 3Ch
  DosStatus open(const std::string& name, uint8_t access, uint16_t& handle);         // 3Dh
  DosStatus close(uint16_t handle);                                                  // 3Eh
  // 3Fh/40h: CX is the span's size, at most FFFFh. A write of 0 bytes sets the file's
  // length to the current position.
  DosStatus read(uint16_t handle, std::span<uint8_t> buffer, uint16_t& moved);          // 3Fh
  DosStatus write(uint16_t handle, std::span<const uint8_t> data, uint16_t& moved);     // 40h
  DosStatus remove(const std::string& name);                                            // 41h
  DosStatus seek(uint16_t handle, uint8_t method, int32_t offset, uint32_t& position);  // 42h
  DosStatus get_attributes(const std::string& name, uint16_t& attributes);              // 43h AL=0
  // 4Eh: the disk transfer area is handed over here (the caller's 1Ah). Wildcards ? and *.
  DosStatus find_first(const std::string& pattern, uint16_t attributes, FindBuffer& dta);
  DosStatus get_date_time(uint16_t handle, uint16_t& time, uint16_t& date);  // 57h AL=0
  DosStatus set_date_time(uint16_t handle, uint16_t time, uint16_t date);    // 57h AL=1
  ExtendedError extended_error();                                            // 59h

  // --- The critical-error vector (INT 24h) ---------------------------------------------------
  // Without a handler a critical error fails the call (the default handler would prompt).
  const CriticalHandler& critical_handler() const { return critical_handler_; }
  void set_critical_handler(CriticalHandler handler) { critical_handler_ = std::move(handler); }

  // Told of every file this run creates: its name on the host and its identity, so that a
  // crash handler can remove it only while the name still holds that file.
  using MadeObserver = std::function<void(const std::string& host_name, dev_t dev, ino_t ino)>;
  void set_made_observer(MadeObserver observer) { made_observer_ = std::move(observer); }

  // --- Set-up and tests ------------------------------------------------------------------------
  void set_version(DosVersion v) { version_ = v; }
  // The nth call of `function` from now on (1 = the next) fails as `fault` says.
  void inject_fault(uint8_t function, int nth, DosFault fault);
  void clear_faults() { faults_.clear(); }
  // Calls of a function so far.
  int64_t calls(uint8_t function) const;
  int open_handles() const;

  // Without cost and without a critical error: for unwinding when a run ends mid-routine.
  void close_quietly(uint16_t handle);
  void remove_quietly(const std::string& name);

 private:
  struct OpenFile {
    UniqueFd fd;
    uint8_t access = 0;    // 0 read, 1 write, 2 read and write
    int64_t position = 0;  // kept here: a seek costs no system call, a read or write one
  };
  struct PendingFault {
    uint8_t function;
    int remaining;
    DosFault fault;
  };
  struct Resolved {
    uint16_t error = 0;
    std::optional<std::string> host_name;  // the existing file matching the name, if any
    std::string given;                     // the name as DOS read it
  };

  void charge_call();
  void charge_bytes(size_t n);
  std::optional<DosFault> take_fault(uint8_t function);
  // Carry set with `code`, remembered for 59h.
  DosStatus fail(uint16_t code, uint8_t locus = 2);
  // INT 24h: the handler's answer turns into the call's failure.
  DosStatus critical(uint8_t number, uint16_t extended);
  DosStatus injected(const DosFault& fault);
  DosStatus from_errno(int e);
  int directory_fd();
  // Calls f with the name of every entry of the card's directory; false when it cannot be read.
  bool each_entry(const std::function<void(std::string_view)>& f);
  Resolved resolve(const std::string& name, bool wildcards);
  // The host name and status (fstatat with flags) of a file that exists.
  DosStatus stat_existing(const std::string& name, int flags, std::string& host_name, struct stat& st);
  OpenFile* file(uint16_t handle);
  std::optional<uint16_t> free_handle() const;
  bool is_open_elsewhere(dev_t dev, ino_t ino) const;
  // Files created in this run, by host name and identity.
  struct Made {
    std::string host_name;
    dev_t dev;
    ino_t ino;
  };
  bool still_made(const std::string& host_name, const struct stat& st) const;
  void forget_made(const std::string& host_name);

  CostSink& costs_;
  const MachineProfile& profile_;
  BiosDataArea& bda_;
  std::filesystem::path dir_;
  UniqueFd dir_fd_;
  // The last name found only by a directory scan, and the file it matched ("qmr.cpt" for
  // "Qmr.Cpt"): the card asks for the same one again for every screen.
  std::string scanned_given_, scanned_host_;
  DosVersion version_{5, 0};
  bool ctrl_break_ = false;
  ExtendedError last_error_;
  CriticalHandler critical_handler_;
  MadeObserver made_observer_;
  std::array<std::optional<OpenFile>, kHandleCount> files_;
  std::vector<PendingFault> faults_;
  std::vector<Made> made_;
  std::array<int64_t, 256> calls_{};
};

}  // namespace pc
