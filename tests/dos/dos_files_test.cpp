/*
 * Runs the toolkit's DOS file calls on real files in a card directory, then checks the value
 * returned, the DOS error state and what the host file system holds. The fixture supplies the
 * machine, its DOS layer and helpers that put and get host files without going through the calls
 * under test. Error paths are reached by arming a fault on a chosen call of one DOS function.
 * DosError and DosErrorCode describe the latest call, so they have to be read before the next one.
 */
#include "toolkit/dos_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <vector>

#include "tests/support/card_dir.h"

namespace {

using test_support::CardDir;
namespace fs = std::filesystem;
namespace code = toolkit::dos_code;
using Kind = pc::DosFault::Kind;

class DosFiles : public CardDir {
 protected:
  int16_t open(const std::string& name) {
    int16_t h = -1;
    files().FileOpen(name, h);
    return h;
  }
  // The string's length is the size of the transfer buffer. A 20000-byte source can't pass through
  // 8192 bytes in fewer than three reads (8192 + 8192 + 3616), which lets a test fail the second
  // or third one.
  void copy(const std::string& from, const std::string& to) {
    std::string buffer(8192, ' ');
    files().FileCopy(from, to, buffer);
  }
};

TEST_F(DosFiles, NamesMatchWithoutRegardToCase) {
  put("Qmr.Cpt", "library");
  EXPECT_EQ(files().FileExists("qmr.cpt"), -1);
  int16_t h = open("QMR.CPT");
  // DOS keeps handles 0 to 4 for the standard devices, so the first file gets 5 or more.
  ASSERT_GE(h, 5);
  std::string buffer(7, ' ');
  files().FileRead(h, buffer);
  EXPECT_EQ(buffer, "library");
  files().FileClose(h);

  // A create reuses the file that matches; a new name is spelt as given.
  put("Source.Dat", "fresh");
  copy("SOURCE.DAT", "qmr.CPT");
  EXPECT_EQ(files().DosError(), 0);
  EXPECT_EQ(get("Qmr.Cpt"), "fresh");
  copy("source.dat", "New.Dat");
  EXPECT_EQ(get("New.Dat"), "fresh");
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  // Directory order is unspecified, hence the sort. Exactly three names shows that the copy to
  // qmr.CPT made no second file beside Qmr.Cpt.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"New.Dat", "Qmr.Cpt", "Source.Dat"}));
}

TEST_F(DosFiles, FileExistsTellsMissingFromUnreachable) {
  put("Qmr.Qmr", "x");
  fs::create_directory(dir_ / "Dir.Qmr");
  // exists is -1 for yes and 0 for no, and error tells two kinds of no apart: a name absent from a
  // directory that exists is no error, while a directory that can't be reached is.
  struct Case {
    const char* name;
    int16_t exists;
    int16_t error;
  } cases[] = {
      {"Qmr.Qmr", -1, 0},          {"*.QMR", -1, 0},
      {"Nope.Dat", 0, 0},          {"Dir.Qmr", 0, 0},  // directories are not files here
      {"Missing\\Qmr.Qmr", 0, -1}, {"missing/Qmr.Qmr", 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files().FileExists(c.name), c.exists) << c.name;
    EXPECT_EQ(files().DosError(), c.error) << c.name;
  }
}

TEST_F(DosFiles, ACardDirectoryThatIsGoneIsAPathNotFound) {
  pc::PcConfig config;
  config.dir = parent_ / "no-such-dir";
  pc::Pc machine(config);
  toolkit::DosFiles f(machine);
  EXPECT_EQ(f.FileExists("Qmr.Qmr"), 0);
  EXPECT_EQ(f.DosErrorCode(), code::kPathNotFound);
}

TEST_F(DosFiles, NamesNeverLeaveTheCardDirectory) {
  put_host(parent_ / "Outside.Dat", "outside");
  put("Source.Dat", "payload");
  fs::create_directory(dir_ / "sub");
  const std::string absolute = (parent_ / "Outside.Dat").string();
  // Among these are names that climb out with either separator, carry a drive letter or a host
  // path, denote a directory, or hold a wildcard. Each has to be refused as an open, as a copy's
  // destination and as a delete.
  for (std::string name :
       {std::string("../Outside.Dat"), std::string("..\\Outside.Dat"), std::string("sub/../../Outside.Dat"),
        std::string("C:Outside.Dat"), std::string("C:\\Outside.Dat"), absolute, std::string(".."),
        std::string("."), std::string("sub"), std::string("Out|side.Dat"), std::string("*.Dat"),
        std::string("")}) {
    EXPECT_EQ(open(name), -1) << name;
    EXPECT_EQ(files().DosError(), -1) << name;
    copy("Source.Dat", name);
    EXPECT_EQ(files().DosError(), -1) << name;
    files().FileDelete(name);
    EXPECT_EQ(files().DosError(), -1) << name;
  }
  EXPECT_EQ(get_host(parent_ / "Outside.Dat"), "outside");
  // The parent holds the card directory and Outside.Dat, the card directory Source.Dat and sub. A
  // count of 2 in each shows that no refused name created anything.
  EXPECT_EQ(std::distance(fs::directory_iterator(parent_), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
  EXPECT_EQ(dos().open_handles(), 0);
}

// One read-only file gives two codes: an open or a delete reports access denied, while FileCopy
// reports kReadOnlyFile for its destination. FileExists still finds the file.
TEST_F(DosFiles, ReadOnlyFilesAreNeitherOpenedNorReplacedNorDeleted) {
  put("Locked.Dat", "keep me");
  put("Source.Dat", "other");
  fs::permissions(dir_ / "Locked.Dat", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(open("Locked.Dat"), -1);
  EXPECT_EQ(files().DosErrorCode(), code::kAccessDenied);
  copy("Source.Dat", "LOCKED.DAT");
  EXPECT_EQ(files().DosErrorCode(), code::kReadOnlyFile);
  files().FileDelete("Locked.Dat");
  EXPECT_EQ(files().DosErrorCode(), code::kAccessDenied);
  EXPECT_EQ(get("Locked.Dat"), "keep me");
  EXPECT_EQ(files().FileExists("Locked.Dat"), -1);
}

TEST_F(DosFiles, AShortReadKeepsWhatWasThereAndFails) {
  put("Short.Dat", "abc");
  int16_t h = open("Short.Dat");
  // Five bytes are asked for and three exist: abc is stored, the last two x stay, and the call
  // reports kShortRead even though data arrived.
  std::string buffer = "xxxxx";
  files().FileRead(h, buffer);
  EXPECT_EQ(buffer, "abcxx");
  EXPECT_EQ(files().DosErrorCode(), code::kShortRead);
  buffer = "yyyy";
  files().FileRead(h, buffer);  // at the end: nothing moves
  EXPECT_EQ(buffer, "yyyy");
  EXPECT_EQ(files().DosError(), -1);
  files().FileClose(h);
  EXPECT_EQ(files().DosError(), 0);
}

TEST_F(DosFiles, EmptyBuffersAndZeroCountsMoveNothing) {
  put("Data.Dat", "0123456789");
  int16_t h = open("Data.Dat");
  std::string empty;
  int16_t variable = 0x5A5A;
  std::vector<uint8_t> far(4, 0xEE);
  // In DOS a write of zero bytes cuts the file at the current position, which is 0 here, so an
  // empty FileWrite passed straight on would empty Data.Dat. It has to be refused with
  // kEmptyBuffer instead.
  std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"FileRead", [&] { files().FileRead(h, empty); }},
      {"FileWrite", [&] { files().FileWrite(h, empty); }},
      {"FileReadVar", [&] { files().FileReadVar(h, variable, 0); }},
      {"FileReadFar", [&] { files().FileReadFar(h, far, 0); }},
  };
  for (auto& [name, call] : calls) {
    call();
    EXPECT_EQ(files().DosErrorCode(), code::kEmptyBuffer) << name;
  }
  EXPECT_EQ(files().FileLength(h), 10);  // an empty write did not cut the file
  files().FileClose(h);
  EXPECT_EQ(get("Data.Dat"), "0123456789");
  EXPECT_EQ(variable, 0x5A5A);
  EXPECT_EQ(far, std::vector<uint8_t>(4, 0xEE));
}

TEST_F(DosFiles, ReadVarAndReadFarStayInsideTheirTargets) {
  // Bytes 34 12 read as a little-endian word give 0x1234. The odd third byte leaves half a word
  // for the next read.
  put("Words.Dat", std::string("\x34\x12\x78", 3));
  int16_t h = open("Words.Dat");
  int16_t variable = 0;
  files().FileReadVar(h, variable, 2);
  EXPECT_EQ(variable, 0x1234);
  EXPECT_EQ(files().DosError(), 0);
  // The high byte is preset so the half read can be seen: 78 replaces the low byte and 55 stays,
  // giving 0x5578.
  variable = 0x5500;
  files().FileReadVar(h, variable, 2);  // one byte left: the low byte only
  EXPECT_EQ(variable, 0x5578);
  EXPECT_EQ(files().DosErrorCode(), code::kShortRead);

  files().FileSeek(h, 0);
  files().FileReadVar(h, variable, 3);  // a 16-bit variable holds 2
  EXPECT_EQ(files().DosErrorCode(), code::kBadCount);
  std::vector<uint8_t> memory(6, 0xEE);
  // Three bytes into a span of two, then a negative count: both have to be turned down before a
  // byte is stored or the position moves.
  files().FileReadFar(h, std::span(memory).first(2), 3);
  EXPECT_EQ(files().DosErrorCode(), code::kBadCount);
  files().FileReadFar(h, std::span(memory).first(2), -1);
  EXPECT_EQ(files().DosErrorCode(), code::kBadCount);
  EXPECT_EQ(memory, std::vector<uint8_t>(6, 0xEE));
  // The refused calls left the position at 0, so this read starts at 0x34. It gets three of the
  // four bytes, and the fourth place in the span keeps its fill.
  files().FileReadFar(h, std::span(memory).first(4), 4);
  EXPECT_EQ(files().DosErrorCode(), code::kShortRead);
  EXPECT_EQ(memory, (std::vector<uint8_t>{0x34, 0x12, 0x78, 0xEE, 0xEE, 0xEE}));
  files().FileClose(h);
}

// FileLength works through the DOS seek function, as the fault on kSeek in
// CriticalErrorsNeverPrompt shows, so it has to put the position back. From position 4 the next
// two bytes must still be 45.
TEST_F(DosFiles, FileLengthLeavesThePositionAlone) {
  put("Ten.Dat", "0123456789");
  int16_t h = open("Ten.Dat");
  files().FileSeek(h, 4);
  EXPECT_EQ(files().FileLength(h), 10);
  EXPECT_EQ(files().DosError(), 0);
  std::string two(2, ' ');
  files().FileRead(h, two);
  EXPECT_EQ(two, "45");

  files().FileSeek(h, -1);
  EXPECT_EQ(files().DosErrorCode(), code::kBadPosition);
  files().FileClose(h);
  EXPECT_EQ(files().FileLength(h), -1);  // closed
  EXPECT_EQ(files().DosErrorCode(), code::kInvalidHandle);
}

TEST_F(DosFiles, HandlesStartAtFiveAndRunOutAtTwenty) {
  put("Any.Dat", "x");
  std::vector<int16_t> handles;
  // Twenty handles less the five standard ones leave 15, numbered 5 to 19. The sixteenth open
  // fails, and once all are closed numbering starts again at 5.
  for (int i = 0; i < 15; ++i) handles.push_back(open("Any.Dat"));
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 19);
  EXPECT_EQ(open("Any.Dat"), -1);
  EXPECT_EQ(files().DosErrorCode(), code::kTooManyFiles);
  for (auto h : handles) files().FileClose(h);
  EXPECT_EQ(open("Any.Dat"), 5);
}

TEST_F(DosFiles, FileCopyKeepsTheStampAndEmptiesTheTypeAhead) {
  put("Qmr.Qmr", pattern(20000));
  std::tm tm{};
  // The seconds are even because a DOS time stamp counts in steps of two, so an odd value could
  // not come back unchanged. With tm_isdst at -1 mktime works out daylight saving itself.
  tm.tm_year = 92, tm.tm_mon = 11, tm.tm_mday = 1, tm.tm_hour = 10, tm.tm_min = 20, tm.tm_sec = 30;
  tm.tm_isdst = -1;
  std::time_t stamp = std::mktime(&tm);
  struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / "Qmr.Qmr").c_str(), times, 0), 0);
  pc_->key_press(0x1C0D);
  pc_->key_press(0x011B);
  dos().set_ctrl_break(true);

  copy("Qmr.Qmr", "Qmr.Cpt");
  EXPECT_EQ(files().DosError(), 0);
  EXPECT_EQ(get("Qmr.Cpt"), pattern(20000));
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "Qmr.Cpt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, stamp);
  EXPECT_FALSE(pc_->bios_key_waiting());
  EXPECT_TRUE(dos().ctrl_break());
  EXPECT_EQ(dos().open_handles(), 0);
}

TEST_F(DosFiles, CreatedFilesArePrivateToTheOwner) {
  put("Source.Dat", "x");
  // With the mask at 0 the permissions seen are the ones the create asked for; a mask such as 077
  // would turn a looser mode into the expected one. The mask belongs to the whole process, so it
  // is put back right after the copy.
  mode_t old = ::umask(0);
  copy("Source.Dat", "Made.Dat");
  ::umask(old);
  EXPECT_EQ(fs::status(dir_ / "Made.Dat").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DosFiles, FileCopyOntoItselfLosesNothing) {
  put("Data.Bin", "precious");
  // The two spellings match one file. Creating the destination would truncate the source before a
  // byte was read, so the copy has to be refused first.
  copy("Data.Bin", "DATA.BIN");
  EXPECT_EQ(files().DosErrorCode(), code::kSharingViolation);
  EXPECT_EQ(get("Data.Bin"), "precious");
}

// Whatever a leftover name is, a create never writes through it: the name is replaced by a
// fresh regular file and the file elsewhere keeps its bytes.
TEST_F(DosFiles, LeftoverNamesAreReplacedNeverWrittenThrough) {
  put_host(parent_ / "Target.Dat", "untouched");
  put("Source.Dat", "payload");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"symbolic link", [&](const fs::path& p) { fs::create_symlink(parent_ / "Target.Dat", p); }},
      {"dangling link", [&](const fs::path& p) { fs::create_symlink(parent_ / "Planted.Dat", p); }},
      {"hard link", [&](const fs::path& p) { fs::create_hard_link(parent_ / "Target.Dat", p); }},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    c.make(dir_ / "Left.Dat");
    copy("Source.Dat", "LEFT.DAT");
    EXPECT_EQ(files().DosError(), 0) << c.what;
    struct stat st {};
    // lstat describes the name itself. stat would follow a surviving link and report a regular
    // file where the link was never replaced.
    ASSERT_EQ(::lstat((dir_ / "Left.Dat").c_str(), &st), 0) << c.what;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
    EXPECT_EQ(st.st_nlink, 1u) << c.what;
    EXPECT_EQ(get("Left.Dat"), "payload") << c.what;
    EXPECT_EQ(get_host(parent_ / "Target.Dat"), "untouched") << c.what;
    EXPECT_FALSE(fs::exists(parent_ / "Planted.Dat")) << c.what;
    fs::remove(dir_ / "Left.Dat");
  }
  // Reading through a link is allowed: a library may be linked in.
  fs::create_symlink(parent_ / "Target.Dat", dir_ / "Link.Dat");
  uint16_t h = 0;
  EXPECT_TRUE(dos().open("Link.Dat", 0, h).ok());
  dos().close(h);
}

// A file this run made is deleted only while its name still holds that file.
TEST_F(DosFiles, AFileMadeHereIsDeletedOnlyWhileItIsStillThere) {
  put("Source.Dat", "payload");
  copy("Source.Dat", "Made.Dat");
  ASSERT_EQ(files().DosError(), 0);
  // The file the copy made now lives under another name, and a different one takes Made.Dat. The
  // delete must go by the file itself, not by the name it was created under.
  fs::rename(dir_ / "Made.Dat", parent_ / "Moved.Dat");
  put("Made.Dat", "someone else's");
  files().FileDelete("Made.Dat");
  EXPECT_EQ(files().DosError(), -1);
  EXPECT_EQ(get("Made.Dat"), "someone else's");
  // Files it did not make are deleted as ever; a second copy is its own again.
  files().FileDelete("Source.Dat");
  EXPECT_EQ(files().DosError(), 0);
  put("Source.Dat", "again");
  copy("Source.Dat", "Made.Dat");
  files().FileDelete("Made.Dat");
  EXPECT_EQ(files().DosError(), 0);
  EXPECT_FALSE(there("Made.Dat"));
}

// A failed copy never leaves its destination behind, wherever it failed.
TEST_F(DosFiles, FailedCopiesLeaveNoDestination) {
  // nth counts the calls of function from the moment the fault is armed, 1 being the next. The
  // last number of a disk_full fault is how many bytes still fit, so 100 makes the second write a
  // partial one and 0 leaves no room at all.
  struct Case {
    const char* what;
    uint8_t function;
    int nth;
    pc::DosFault fault;
    int16_t error;
  } cases[] = {
      {"disk full", pc::dos_fn::kWrite, 2, {Kind::disk_full, 0, 0, 100}, code::kDiskFull},
      {"disk full at once", pc::dos_fn::kWrite, 1, {Kind::disk_full, 0, 0, 0}, code::kDiskFull},
      {"write-protected", pc::dos_fn::kWrite, 1, {Kind::write_protected}, code::kWriteProtected},
      {"read fails",
       pc::dos_fn::kRead,
       2,
       {Kind::dos_error, pc::dos_err::kAccessDenied},
       code::kAccessDenied},
      {"drive not ready on read", pc::dos_fn::kRead, 3, {Kind::drive_not_ready}, code::kDriveNotReady},
      {"close fails", pc::dos_fn::kClose, 1, {Kind::general_failure}, code::kGeneralFailure},
  };
  for (const auto& c : cases) {
    put("Source.Dat", pattern(20000));
    // The create has already replaced the old contents when a fault strikes, so the half-made file
    // has to go rather than be restored.
    put("Dest.Dat", "old contents");
    dos().inject_fault(c.function, c.nth, c.fault);
    copy("Source.Dat", "Dest.Dat");
    EXPECT_EQ(files().DosErrorCode(), c.error) << c.what;
    EXPECT_FALSE(there("Dest.Dat")) << c.what;
    EXPECT_EQ(get("Source.Dat"), pattern(20000)) << c.what;
    EXPECT_EQ(dos().open_handles(), 0) << c.what;
    dos().clear_faults();
  }
}

TEST_F(DosFiles, ARunEndingMidCopyLeavesNoDestination) {
  restart_with_time_limit(10'000'000);  // taken at the first timer tick, well inside the copy
  put("Big.Dat", pattern(1 << 20));
  std::string buffer(8192, ' ');
  // RunEnded passes through FileCopy as an exception, so the clean-up has to happen during
  // unwinding: both handles closed, the destination deleted and the critical handler put back.
  EXPECT_THROW(files().FileCopy("Big.Dat", "Copy.Dat", buffer), pc::RunEnded);
  EXPECT_FALSE(there("Copy.Dat"));
  EXPECT_EQ(dos().open_handles(), 0);
  EXPECT_FALSE(dos().critical_handler());  // the previous (empty) vector is back
}

TEST_F(DosFiles, RefusedCreatesSayWhy) {
  put("Source.Dat", "x");
  // A create refused with access denied: no such file means the directory is full.
  dos().inject_fault(pc::dos_fn::kCreate, 1, {Kind::disk_full});
  copy("Source.Dat", "New.Dat");
  EXPECT_EQ(files().DosErrorCode(), code::kDirectoryFull);
  EXPECT_FALSE(there("New.Dat"));
  // The refusal is access denied here as well, but this time the name exists, as a directory, so
  // the code stays kAccessDenied and does not become kDirectoryFull.
  fs::create_directory(dir_ / "Dir.Dat");
  copy("Source.Dat", "Dir.Dat");
  EXPECT_EQ(files().DosErrorCode(), code::kAccessDenied);
  copy("Missing.Dat", "New.Dat");
  EXPECT_EQ(files().DosErrorCode(), code::kFileNotFound);
  EXPECT_FALSE(there("New.Dat"));
  std::string tiny(64, ' ');
  files().FileCopy("Source.Dat", "New.Dat", tiny);
  EXPECT_EQ(files().DosErrorCode(), code::kBadCount);
  EXPECT_FALSE(there("New.Dat"));
}

// Critical errors become codes; the handler that was in place before never sees them and
// is back in place afterwards.
TEST_F(DosFiles, CriticalErrorsNeverPrompt) {
  int previous_calls = 0;
  dos().set_critical_handler([&](uint8_t) {
    ++previous_calls;
    return pc::CriticalAnswer::fail;
  });
  put("Data.Dat", "0123456789");
  struct Case {
    const char* what;
    uint8_t function;
    pc::DosFault fault;
    std::function<void()> call;
    int16_t error;
  };
  // The failing read stores nothing, so these are still spaces when the disk_full write comes; one
  // space fits and replaces the 0 at the start of the file.
  std::string buffer(4, ' ');
  int16_t h = -1;
  std::vector<Case> cases = {
      {"open, not ready",
       pc::dos_fn::kOpen,
       {Kind::drive_not_ready},
       [&] { h = open("Data.Dat"); },
       code::kDriveNotReady},
      {"exists, not ready",
       pc::dos_fn::kFindFirst,
       {Kind::drive_not_ready},
       [&] { files().FileExists("Data.Dat"); },
       code::kDriveNotReady},
      {"delete, write-protected",
       pc::dos_fn::kDelete,
       {Kind::write_protected},
       [&] { files().FileDelete("Data.Dat"); },
       code::kWriteProtected},
      {"read, general failure",
       pc::dos_fn::kRead,
       {Kind::general_failure},
       [&] { files().FileRead(h, buffer); },
       code::kGeneralFailure},
      {"write, write-protected",
       pc::dos_fn::kWrite,
       {Kind::write_protected},
       [&] { files().FileWrite(h, buffer); },
       code::kWriteProtected},
      {"write, disk full",
       pc::dos_fn::kWrite,
       {Kind::disk_full, 0, 0, 1},
       [&] { files().FileWrite(h, buffer); },
       code::kDiskFull},
      {"seek, not ready",
       pc::dos_fn::kSeek,
       {Kind::drive_not_ready},
       [&] { files().FileSeek(h, 0); },
       code::kDriveNotReady},
      {"length, general failure",
       pc::dos_fn::kSeek,
       {Kind::general_failure},
       [&] { files().FileLength(h); },
       code::kGeneralFailure},
  };
  for (auto& c : cases) {
    // The open case leaves h at -1, so the case after it opens the file again, and the later cases
    // share that handle.
    if (h < 0) h = open("Data.Dat");
    dos().inject_fault(c.function, 1, c.fault);
    c.call();
    EXPECT_EQ(files().DosError(), -1) << c.what;
    EXPECT_EQ(files().DosErrorCode(), c.error) << c.what;
  }
  EXPECT_EQ(previous_calls, 0);
  EXPECT_EQ(get("Data.Dat"), " 123456789");  // the one byte that fitted on the full disk
  // The same kind of fault on a close made outside the toolkit must reach the earlier handler,
  // which proves both that it was put back and that the counter works.
  dos().inject_fault(pc::dos_fn::kClose, 1, {Kind::general_failure});
  dos().close(static_cast<uint16_t>(h));
  EXPECT_EQ(previous_calls, 1);
}

// Codes for sharing and lock violations came with DOS 3, as did the extended error call. Under
// 2.11 a critical sharing fault therefore shows as a general failure, and an access denied can't
// be refined.
TEST_F(DosFiles, SharingAndLockViolationsNeedDos3) {
  put("Shared.Dat", "x");
  struct Case {
    pc::DosVersion version;
    pc::DosFault fault;
    int16_t error;
  } cases[] = {
      {{5, 0}, {Kind::sharing_violation}, code::kSharingViolation},
      {{5, 0}, {Kind::lock_violation}, code::kLockViolation},
      {{2, 11}, {Kind::sharing_violation}, code::kGeneralFailure},
      // Access denied from the open itself, refined through the extended error.
      {{3, 30},
       {Kind::dos_error, pc::dos_err::kAccessDenied, pc::dos_err::kSharingViolation},
       code::kSharingViolation},
      {{3, 30},
       {Kind::dos_error, pc::dos_err::kAccessDenied, pc::dos_err::kLockViolation},
       code::kLockViolation},
      {{2, 11},
       {Kind::dos_error, pc::dos_err::kAccessDenied, pc::dos_err::kSharingViolation},
       code::kAccessDenied},
  };
  for (const auto& c : cases) {
    dos().set_version(c.version);
    dos().inject_fault(pc::dos_fn::kOpen, 1, c.fault);
    EXPECT_EQ(open("Shared.Dat"), -1);
    EXPECT_EQ(files().DosErrorCode(), c.error) << int(c.version.major) << " " << int(c.fault.kind);
  }
}

TEST_F(DosFiles, DeletingAMissingFileFails) {
  files().FileDelete("Gone.Dat");
  EXPECT_EQ(files().DosErrorCode(), code::kFileNotFound);
  put("Here.Dat", "x");
  files().FileDelete("HERE.dat");
  EXPECT_EQ(files().DosError(), 0);
  EXPECT_FALSE(there("Here.Dat"));
}

}  // namespace
