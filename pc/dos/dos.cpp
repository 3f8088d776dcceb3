/*
 * Carries out DOS file services on the files of one host directory and answers with DOS error
 * codes. A file service charges its cost, asks take_fault whether a planned fault is due, turns
 * its name or handle into a host file, and works relative to the directory's descriptor. resolve
 * finds the host spelling of a name, and file finds the table entry of a handle. Failures pass
 * through fail or critical, which record what extended_error reports. made_ remembers the device
 * and inode of files created here, so that remove and remove_quietly do not delete another file
 * that has taken the name.
 */
#include "pc/dos/dos.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

namespace {

constexpr uint8_t kLocusBlockDevice = 2;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool has_wildcards(std::string_view name) { return name.find_first_of("?*") != name.npos; }

// DOS reads a name up to its NUL.
std::string_view asciiz(const std::string& s) {
  std::string_view v(s);
  return v.substr(0, v.find('\0'));
}

// 0 when name is a plain file name of this one directory (with ? and * where allowed);
// otherwise the error DOS gives for it. Bytes above 7Fh are refused: their host spelling
// would depend on a code page.
uint16_t check_name(std::string_view name, bool wildcards) {
  if (name.empty()) return dos_err::kFileNotFound;
  // Separators and drive letters are refused, which keeps a name that passes inside the one
  // directory.
  if (name.find_first_of("/\\:") != name.npos || name == "." || name == "..") return dos_err::kPathNotFound;
  if (name.size() > 255) return dos_err::kPathNotFound;
  if (name.front() == '.') return dos_err::kFileNotFound;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) return dos_err::kFileNotFound;
    if (std::string_view("\"+,;<=>[]|").find(ch) != std::string_view::npos) return dos_err::kFileNotFound;
    if (!wildcards && (ch == '?' || ch == '*')) return dos_err::kFileNotFound;
  }
  return 0;
}

// One field (name or extension) against its pattern: ? stands for one character or for
// none at the field's end, * for the rest of the field.
bool field_matches(std::string_view pattern, std::string_view field) {
  size_t i = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (i == field.size()) {
      if (p != '?') return false;
      continue;
    }
    if (p != '?' && lower(p) != lower(field[i])) return false;
    ++i;
  }
  return i == field.size();
}

// Both sides are split at their last dot, and a name without one has an empty extension. So *.*
// matches README, whose empty extension satisfies the second *, while * alone does not match
// README.TXT, whose extension meets an empty pattern.
bool wildcard_matches(std::string_view pattern, std::string_view name) {
  auto split = [](std::string_view s) {
    size_t dot = s.rfind('.');
    return dot == s.npos ? std::pair{s, std::string_view{}} : std::pair{s.substr(0, dot), s.substr(dot + 1)};
  };
  auto [pbase, pext] = split(pattern);
  auto [nbase, next] = split(name);
  return field_matches(pbase, nbase) && field_matches(pext, next);
}

uint8_t attributes_of(const struct stat& st) {
  uint8_t a = S_ISDIR(st.st_mode) ? dos_attr::kDirectory : dos_attr::kArchive;
  if ((st.st_mode & S_IWUSR) == 0) a |= dos_attr::kReadOnly;
  return a;
}

bool read_only(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Packs local time into the two DOS words: hour, minute and seconds halved; year since 1980, month
// and day. 14:35:51 becomes 14 << 11 | 35 << 5 | 25, which is 7479h, and reads back as 14:35:50.
void stamp_of(std::time_t t, uint16_t& time, uint16_t& date) {
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    time = 0;
    date = (1 << 5) | 1;  // 1 January 1980, the earliest date DOS has
    return;
  }
  // Seven bits of year reach 1980 + 127 = 2107; later stamps are held at the last instant the
  // format can express.
  if (year > 2107) {
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  date = static_cast<uint16_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

// The reverse of stamp_of. tm_year counts from 1900, hence the 80. mktime carries fields that are
// out of range, so month 0 becomes December of the year before.
std::time_t time_of(uint16_t time, uint16_t date) {
  std::tm tm{};
  tm.tm_year = (date >> 9) + 80;
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

ExtendedError describe(uint16_t code, uint8_t locus) {
  // Class (BH) and suggested action (BL) as DOS 3 reports them, roughly.
  uint8_t error_class = 0x07, action = 0x04;  // application error; abort after clean-up
  if (code == dos_err::kFileNotFound || code == dos_err::kPathNotFound || code == dos_err::kNoMoreFiles) {
    error_class = 0x08, action = 0x03;  // not found; ask the user again
  } else if (code == dos_err::kTooManyOpenFiles) {
    error_class = 0x01;  // out of resource
  } else if (code == dos_err::kAccessDenied) {
    error_class = 0x03, action = 0x03;  // authorisation
  } else if (code == dos_err::kSharingViolation || code == dos_err::kLockViolation) {
    error_class = 0x0A, action = 0x02;  // locked; retry after a pause
  } else if (code >= dos_err::kWriteProtect && code <= dos_err::kGeneralFailure) {
    error_class = 0x0B, action = 0x07;  // media; retry after the user acts
  }
  return {code, error_class, action, locus};
}

bool disk_full_errno(int e) { return e == ENOSPC || e == EDQUOT || e == EFBIG; }

}  // namespace

// Opening the directory here ties later calls to it even if its path is renamed. A failure is not
// reported: directory_fd tries again on the next call, and resolve answers path not found until it
// succeeds.
Dos::Dos(CostSink& costs, const MachineProfile& profile, BiosDataArea& bda, std::filesystem::path dir)
    : costs_(costs), profile_(profile), bda_(bda), dir_(std::move(dir)) {
  directory_fd();
}

Dos::~Dos() = default;

// --- Bookkeeping ----------------------------------------------------------------------------

void Dos::charge_call() { costs_.spend(profile_.dos_call_ns); }

void Dos::charge_bytes(size_t n) {
  if (n > 0) costs_.spend(static_cast<int64_t>(n) * profile_.dos_byte_ns);
}

// The count starts at the present: nth 3 strikes the third call of function from now, and anything
// below 1 strikes the next one. Several faults may wait at once.
void Dos::inject_fault(uint8_t function, int nth, DosFault fault) {
  faults_.push_back({function, std::max(nth, 1), fault});
}

int64_t Dos::calls(uint8_t function) const { return calls_[function]; }

int Dos::open_handles() const {
  return static_cast<int>(std::count_if(files_.begin(), files_.end(), [](auto& f) { return f.has_value(); }));
}

// A service that can be made to fail calls this once, since it also counts the call. When two
// faults fall due together, the one planned first is returned and the other is dropped.
std::optional<DosFault> Dos::take_fault(uint8_t function) {
  ++calls_[function];
  std::optional<DosFault> hit;
  for (auto it = faults_.begin(); it != faults_.end();) {
    // The order of the conditions matters: remaining may go down only for the function being
    // called.
    if (it->function == function && --it->remaining == 0) {
      if (!hit) hit = it->fault;
      it = faults_.erase(it);
    } else {
      ++it;
    }
  }
  return hit;
}

DosStatus Dos::fail(uint16_t code, uint8_t locus) {
  last_error_ = describe(code, locus);
  return {code};
}

// The critical-error path. The extended code is recorded before the handler runs, so that it is
// there for extended_error. Ignore returns that code to the caller; any other answer, or no
// handler, turns both the code and the record into kFailOnInt24.
DosStatus Dos::critical(uint8_t number, uint16_t extended) {
  last_error_ = describe(extended, kLocusBlockDevice);
  CriticalHandler handler = critical_handler_;  // it may replace itself
  CriticalAnswer answer = handler ? handler(number) : CriticalAnswer::fail;
  if (answer == CriticalAnswer::ignore) return {extended};
  last_error_ = describe(dos_err::kFailOnInt24, kLocusBlockDevice);
  return {dos_err::kFailOnInt24};
}

// Gives a planned fault the outcome of a real one. Drive, sharing and lock faults go through
// critical and so reach the handler; a dos_error is returned directly, and its extended code, when
// set, replaces only the recorded one.
DosStatus Dos::injected(const DosFault& fault) {
  using K = DosFault::Kind;
  switch (fault.kind) {
    case K::dos_error: {
      DosStatus s = fail(fault.code);
      if (fault.extended != 0) last_error_ = describe(fault.extended, kLocusBlockDevice);
      return s;
    }
    case K::drive_not_ready: return critical(critical_err::kNotReady, dos_err::kNotReady);
    case K::write_protected: return critical(critical_err::kWriteProtect, dos_err::kWriteProtect);
    case K::general_failure: return critical(critical_err::kGeneralFailure, dos_err::kGeneralFailure);
    case K::sharing_violation: return critical(critical_err::kGeneralFailure, dos_err::kSharingViolation);
    case K::lock_violation: return critical(critical_err::kGeneralFailure, dos_err::kLockViolation);
    case K::disk_full: return fail(dos_err::kAccessDenied);  // DOS's answer to a full directory
  }
  return fail(dos_err::kGeneralFailure);
}

// Of the host errors only EIO raises a critical error; the others are plain return codes, and an
// errno without a case becomes a general failure.
DosStatus Dos::from_errno(int e) {
  switch (e) {
    case ENOENT: return fail(dos_err::kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG: return fail(dos_err::kPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:  // a symbolic link where O_NOFOLLOW was asked
    case ETXTBSY:
    case EBUSY:
    case ENOSPC:  // creating in a full directory: DOS says access denied
    case EDQUOT: return fail(dos_err::kAccessDenied);
    case EMFILE:
    case ENFILE: return fail(dos_err::kTooManyOpenFiles);
    case EBADF: return fail(dos_err::kInvalidHandle);
    case EAGAIN: return fail(dos_err::kLockViolation);
    case EIO: return critical(critical_err::kGeneralFailure, dos_err::kGeneralFailure);
    default: return fail(dos_err::kGeneralFailure);
  }
}

// Opens the directory on first need and again after a failed try. Services use dir_fd_ directly
// only after resolve has succeeded, which has opened it by then.
int Dos::directory_fd() {
  if (!dir_fd_.valid()) dir_fd_ = UniqueFd(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir_fd_.get();
}

bool Dos::each_entry(const std::function<void(std::string_view)>& f) {
  // A descriptor of its own: closedir() closes it, and the directory's stays open.
  int fd = ::openat(directory_fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // After a successful fdopendir the stream owns fd and closes it; after a failed one fd is still
  // ours to close.
  std::unique_ptr<DIR, int (*)(DIR*)> d(fd >= 0 ? ::fdopendir(fd) : nullptr, ::closedir);
  if (!d) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  while (dirent* e = ::readdir(d.get())) f(e->d_name);
  return true;
}

// Turns a DOS name into the host's spelling. An error means the name is unusable; no error and no
// host_name means it is well formed but nothing bears it, which create needs to tell apart. An
// exact spelling wins, then the remembered match, then a scan.
Dos::Resolved Dos::resolve(const std::string& name, bool wildcards) {
  Resolved r;
  r.given = std::string(asciiz(name));
  if ((r.error = check_name(r.given, wildcards)) != 0) return r;
  int dfd = directory_fd();
  if (dfd < 0) {
    r.error = dos_err::kPathNotFound;
    return r;
  }
  struct stat st {};
  if (::fstatat(dfd, r.given.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    r.host_name = r.given;
    return r;
  }
  // No exact spelling: the first name in byte order that differs only in case. The last
  // match stands as long as that file is still there.
  if (!scanned_given_.empty() && scanned_given_ == r.given &&
      ::fstatat(dfd, scanned_host_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    r.host_name = scanned_host_;
    return r;
  }
  // The smallest match in byte order is taken because readdir's order is up to the host: with
  // README.TXT and Readme.txt present, readme.txt finds README.TXT.
  each_entry([&](std::string_view n) {
    if (same_name(n, r.given) && (!r.host_name || n < *r.host_name)) r.host_name = std::string(n);
  });
  if (r.host_name) {
    scanned_given_ = r.given;
    scanned_host_ = *r.host_name;
  }
  return r;
}

Dos::OpenFile* Dos::file(uint16_t handle) {
  if (handle < kFirstHandle || handle >= kHandleCount || !files_[handle]) return nullptr;
  return &*files_[handle];
}

std::optional<uint16_t> Dos::free_handle() const {
  for (uint16_t h = kFirstHandle; h < kHandleCount; ++h)
    if (!files_[h]) return h;
  return std::nullopt;
}

// Compares device and inode, so an open file is found under whatever name it is asked for, a hard
// link included.
bool Dos::is_open_elsewhere(dev_t dev, ino_t ino) const {
  for (auto& f : files_) {
    struct stat st {};
    if (f && ::fstat(f->fd.get(), &st) == 0 && st.st_dev == dev && st.st_ino == ino) return true;
  }
  return false;
}

// --- Services -------------------------------------------------------------------------------

void Dos::flush_type_ahead(uint8_t /*then_function*/) {
  // The input function that may follow the flush is not provided; the card asks for none.
  charge_call();
  bda_.set_word(bda::kKeyboardHead, bda_.word(bda::kKeyboardTail));
}

DosVersion Dos::version() {
  charge_call();
  return version_;
}

bool Dos::ctrl_break() {
  charge_call();
  return ctrl_break_;
}

void Dos::set_ctrl_break(bool on) {
  charge_call();
  ctrl_break_ = on;
}

// Makes a new file rather than truncating the old one. The attributes, the name, a free handle and
// the old file's state are checked before the old name is unlinked, so those refusals leave the
// existing file as it was.
DosStatus Dos::create(const std::string& name, uint16_t attributes, uint16_t& handle) {
  charge_call();
  if (auto f = take_fault(dos_fn::kCreate)) return injected(*f);
  if (attributes & (0x08 | dos_attr::kDirectory)) return fail(dos_err::kAccessDenied);
  Resolved r = resolve(name, false);
  if (r.error) return fail(r.error);
  auto h = free_handle();
  if (!h) return fail(dos_err::kTooManyOpenFiles);
  const std::string host = r.host_name.value_or(r.given);
  struct stat st {};
  if (r.host_name && ::fstatat(dir_fd_.get(), host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // Never over a directory or a read-only file, and (as with SHARE loaded) never over a
    // file that is open. Anything else under the name is not ours to write through (a hard
    // link, a symbolic link, a FIFO): the name goes and a fresh file takes its place.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && read_only(st))) return fail(dos_err::kAccessDenied);
    if (is_open_elsewhere(st.st_dev, st.st_ino)) return fail(dos_err::kSharingViolation);
    if (::unlinkat(dir_fd_.get(), host.c_str(), 0) != 0 && errno != ENOENT) return from_errno(errno);
  }
  // Private to the owner: a working copy holds the deciphered pictures.
  UniqueFd fd(::openat(dir_fd_.get(), host.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
  // EEXIST means something took the name in the meantime. from_errno has no case for it and would
  // say general failure, so it is passed as EACCES.
  if (!fd.valid()) return from_errno(errno == EEXIST ? EACCES : errno);
  if (::fstat(fd.get(), &st) != 0) return fail(dos_err::kAccessDenied);
  // Drops the record of an earlier file of this name, as still_made goes by the first one it
  // finds.
  forget_made(host);
  made_.push_back({host, st.st_dev, st.st_ino});
  if (made_observer_) made_observer_(host, st.st_dev, st.st_ino);
  files_[*h] = OpenFile{std::move(fd), 2};
  handle = *h;
  return {};
}

DosStatus Dos::open(const std::string& name, uint8_t access, uint16_t& handle) {
  charge_call();
  if (auto f = take_fault(dos_fn::kOpen)) return injected(*f);
  // The low three bits choose 0 reading, 1 writing or 2 both: access 42h gives mode 2.
  uint8_t mode = access & 0x07;  // the sharing bits are not enforced
  if (mode > 2) return fail(dos_err::kInvalidAccessCode);
  Resolved r = resolve(name, false);
  if (r.error) return fail(r.error);
  if (!r.host_name) return fail(dos_err::kFileNotFound);
  auto h = free_handle();
  if (!h) return fail(dos_err::kTooManyOpenFiles);
  // Reading may go through a symbolic link; writing never does.
  int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no other end; it is taken off again
  // once fstat has shown a regular file.
  flags |= mode == 0 ? O_RDONLY : (O_NOFOLLOW | (mode == 1 ? O_WRONLY : O_RDWR));
  UniqueFd fd(::openat(dir_fd_.get(), r.host_name->c_str(), flags));
  if (!fd.valid()) return from_errno(errno);
  struct stat st {};
  // The owner's write bit is tested here as well because a privileged user can open a read-only
  // file for writing.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || (mode != 0 && read_only(st)))
    return fail(dos_err::kAccessDenied);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  files_[*h] = OpenFile{std::move(fd), mode};
  handle = *h;
  return {};
}

DosStatus Dos::close(uint16_t handle) {
  charge_call();
  auto fault = take_fault(dos_fn::kClose);
  OpenFile* of = file(handle);
  if (!of) return fault ? injected(*fault) : fail(dos_err::kInvalidHandle);
  // The handle is released whatever the outcome, as the host releases its descriptor.
  int result = of->fd.close();
  files_[handle].reset();
  if (fault) return injected(*fault);
  if (result != 0 && errno == EIO) return from_errno(EIO);
  return {};
}

// Reaching the end of the file is no error: moved is short, or 0 at the very end. After a failure
// the position stays where it was, even if part of the buffer was filled.
DosStatus Dos::read(uint16_t handle, std::span<uint8_t> buffer, uint16_t& moved) {
  charge_call();
  moved = 0;
  if (auto f = take_fault(dos_fn::kRead)) return injected(*f);
  OpenFile* of = file(handle);
  if (!of) return fail(dos_err::kInvalidHandle);
  if (of->access == 1) return fail(dos_err::kAccessDenied);
  size_t want = std::min<size_t>(buffer.size(), 0xFFFF);
  size_t got = 0;
  while (got < want) {
    ssize_t n =
        ::pread(of->fd.get(), buffer.data() + got, want - got, static_cast<off_t>(of->position + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return from_errno(errno);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  moved = static_cast<uint16_t>(got);
  of->position += static_cast<int64_t>(got);
  charge_bytes(got);
  return {};
}

DosStatus Dos::write(uint16_t handle, std::span<const uint8_t> data, uint16_t& moved) {
  charge_call();
  moved = 0;
  size_t want = std::min<size_t>(data.size(), 0xFFFF);
  auto fault = take_fault(dos_fn::kWrite);
  if (fault && fault->kind != DosFault::Kind::disk_full) return injected(*fault);
  // A planned full disk shortens the write: with 40 bytes that fit, a write of 100 ends with moved
  // 40 and no error.
  if (fault) want = std::min<size_t>(want, fault->bytes_that_fit);
  OpenFile* of = file(handle);
  if (!of) return fail(dos_err::kInvalidHandle);
  if (of->access == 0) return fail(dos_err::kAccessDenied);
  // DOS takes a write of no bytes as setting the file's length to the present position, which can
  // cut it or extend it.
  if (data.empty()) {
    if (::ftruncate(of->fd.get(), static_cast<off_t>(of->position)) != 0) return from_errno(errno);
    return {};
  }
  size_t put = 0;
  while (put < want) {
    ssize_t n = ::pwrite(of->fd.get(), data.data() + put, want - put, static_cast<off_t>(of->position + put));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && disk_full_errno(errno)) break;  // a full disk is a short write, not an error
    if (n < 0) return from_errno(errno);
    put += static_cast<size_t>(n);
  }
  moved = static_cast<uint16_t>(put);
  of->position += static_cast<int64_t>(put);
  charge_bytes(put);
  return {};
}

DosStatus Dos::remove(const std::string& name) {
  charge_call();
  if (auto f = take_fault(dos_fn::kDelete)) return injected(*f);
  std::string host;
  struct stat st {};
  if (DosStatus s = stat_existing(name, AT_SYMLINK_NOFOLLOW, host, st); !s.ok()) return s;
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && read_only(st))) return fail(dos_err::kAccessDenied);
  // A file made in this run is deleted only while the name still holds it.
  if (!still_made(host, st)) return fail(dos_err::kAccessDenied);
  if (::unlinkat(dir_fd_.get(), host.c_str(), 0) != 0) return from_errno(errno);
  forget_made(host);
  return {};
}

// Resolves name and fills host_name and st, which hold good only if the status is ok. A failure is
// already recorded, so callers return it unchanged. flags decides whether a symbolic link or its
// target is described.
DosStatus Dos::stat_existing(const std::string& name, int flags, std::string& host_name, struct stat& st) {
  Resolved r = resolve(name, false);
  if (r.error) return fail(r.error);
  if (!r.host_name) return fail(dos_err::kFileNotFound);
  if (::fstatat(dir_fd_.get(), r.host_name->c_str(), &st, flags) != 0) return from_errno(errno);
  host_name = *r.host_name;
  return {};
}

DosStatus Dos::seek(uint16_t handle, uint8_t method, int32_t offset, uint32_t& position) {
  charge_call();
  if (auto f = take_fault(dos_fn::kSeek)) return injected(*f);
  OpenFile* of = file(handle);
  if (!of) return fail(dos_err::kInvalidHandle);
  int64_t base = 0;
  if (method == 1) {
    base = of->position;
  } else if (method == 2) {
    struct stat st {};
    // The -1 carries a failed fstat to the check below, which reads errno, so nothing may come
    // between that could change it.
    base = ::fstat(of->fd.get(), &st) == 0 ? st.st_size : -1;
  } else if (method != 0) {
    return fail(dos_err::kInvalidFunction);
  }
  if (base < 0) return from_errno(errno);
  // Worked out in 64 bits, so the sum cannot wrap. From position 100 an offset of -150 gives -50
  // and is refused with the position left at 100; a target past the end of the file is accepted.
  int64_t target = base + offset;
  if (target < 0 || target > std::numeric_limits<uint32_t>::max()) return fail(dos_err::kNegativeSeek);
  of->position = target;
  position = static_cast<uint32_t>(target);
  return {};
}

DosStatus Dos::get_attributes(const std::string& name, uint16_t& attributes) {
  charge_call();
  if (auto f = take_fault(dos_fn::kAttributes)) return injected(*f);
  std::string host;
  struct stat st {};
  if (DosStatus s = stat_existing(name, 0, host, st); !s.ok()) return s;
  attributes = attributes_of(st);
  return {};
}

DosStatus Dos::find_first(const std::string& pattern, uint16_t attributes, FindBuffer& dta) {
  charge_call();
  if (auto f = take_fault(dos_fn::kFindFirst)) return injected(*f);
  Resolved r = resolve(pattern, true);
  if (r.error) return fail(r.error);
  std::vector<std::string> candidates;
  if (!has_wildcards(r.given)) {
    if (r.host_name) candidates.push_back(*r.host_name);
  } else {
    bool read = each_entry([&](std::string_view n) {
      if (check_name(n, false) == 0 && wildcard_matches(r.given, n)) candidates.emplace_back(n);
    });
    if (!read) return from_errno(EIO);
    // The directory comes in the host's order; sorting makes the first match the same each time.
    std::sort(candidates.begin(), candidates.end());
  }
  for (const auto& n : candidates) {
    struct stat st {};
    if (::fstatat(dir_fd_.get(), n.c_str(), &st, 0) != 0) continue;
    bool wanted = S_ISREG(st.st_mode) || (S_ISDIR(st.st_mode) && (attributes & dos_attr::kDirectory));
    if (!wanted) continue;
    dta.fill(0);
    dta[0] = 3;  // drive C:, where the search state would begin
    dta[find_buf::kAttribute] = attributes_of(st);
    uint16_t time = 0, date = 0;
    stamp_of(st.st_mtime, time, date);
    auto put16 = [&](size_t at, uint16_t v) {
      dta[at] = static_cast<uint8_t>(v);
      dta[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(find_buf::kTime, time);
    put16(find_buf::kDate, date);
    // The size field has 32 bits; larger files are shown as FFFFFFFFh. 100000 bytes, 186A0h, are
    // stored as the words 86A0h and 0001h.
    auto size = static_cast<uint32_t>(std::min<int64_t>(st.st_size, std::numeric_limits<uint32_t>::max()));
    put16(find_buf::kSize, static_cast<uint16_t>(size));
    put16(find_buf::kSize + 2, static_cast<uint16_t>(size >> 16));
    // Twelve characters are eight, a dot and three; a longer host name is cut. The fill above
    // leaves zeros after a shorter one.
    for (size_t i = 0; i < n.size() && i < 12; ++i)
      dta[find_buf::kName + i] = static_cast<uint8_t>(upper(n[i]));
    return {};
  }
  return fail(dos_err::kFileNotFound);
}

DosStatus Dos::get_date_time(uint16_t handle, uint16_t& time, uint16_t& date) {
  charge_call();
  // get_date_time and set_date_time share this function number, so a planned fault counts the
  // calls of both.
  if (auto f = take_fault(dos_fn::kDateTime)) return injected(*f);
  OpenFile* of = file(handle);
  if (!of) return fail(dos_err::kInvalidHandle);
  struct stat st {};
  if (::fstat(of->fd.get(), &st) != 0) return from_errno(errno);
  stamp_of(st.st_mtime, time, date);
  return {};
}

DosStatus Dos::set_date_time(uint16_t handle, uint16_t time, uint16_t date) {
  charge_call();
  if (auto f = take_fault(dos_fn::kDateTime)) return injected(*f);
  OpenFile* of = file(handle);
  if (!of) return fail(dos_err::kInvalidHandle);
  struct timespec times[2] = {{0, UTIME_OMIT}, {time_of(time, date), 0}};
  if (::futimens(of->fd.get(), times) != 0) return from_errno(errno);
  return {};
}

ExtendedError Dos::extended_error() {
  charge_call();
  if (version_.major < 3) return {};  // no function 59h before DOS 3
  return last_error_;
}

// Charges no time, counts no call and leaves last_error_ alone, unlike close.
void Dos::close_quietly(uint16_t handle) {
  if (file(handle)) files_[handle].reset();
}

// Holds to the refusals of remove, but without charge, fault or recorded error; a name that may
// not be deleted is simply left.
void Dos::remove_quietly(const std::string& name) {
  Resolved r = resolve(name, false);
  struct stat st {};
  if (r.error || !r.host_name ||
      ::fstatat(dir_fd_.get(), r.host_name->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode) ||
      (S_ISREG(st.st_mode) && read_only(st)) || !still_made(*r.host_name, st))
    return;
  if (::unlinkat(dir_fd_.get(), r.host_name->c_str(), 0) == 0) forget_made(*r.host_name);
}

// Device and inode tell whether the name still holds the file that create made: a different pair
// means something else has taken the name, and the answer is false.
bool Dos::still_made(const std::string& host_name, const struct stat& st) const {
  for (const Made& m : made_)
    if (m.host_name == host_name) return m.dev == st.st_dev && m.ino == st.st_ino;
  return true;  // not made here: an ordinary delete
}

void Dos::forget_made(const std::string& host_name) {
  std::erase_if(made_, [&](const Made& m) { return m.host_name == host_name; });
}

}  // namespace pc
