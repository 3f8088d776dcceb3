/*
 * Takes the card from its first screen to its exit status. Run enters StartUp, which picks the
 * attributes, makes and checks a deciphered working copy of the screen library and passes on into
 * the menu loop; that chain does not return, so a run ends by an exception that Run catches.
 * Screens are requested through shared members: callers set ScreenName_ and ClearFirst_, then
 * PresentScreen reads them. The working copy must outlive the last screen drawn from it.
 */
#include "QMR92/card.h"

#include <algorithm>

#include "MSGBOX/message_box.h"
#include "QMR92/exit_status.h"
#include "SCRNDISP/library_format.h"
#include "VERTMENU/vertical_menu.h"
#include "pc/cp437.h"

namespace qmr92 {

namespace {

const std::string kLibrary = kLibraryName;
const std::string kWorkingLibrary = kWorkingLibraryName;
// The same DOS file as kWorkingLibrary in other letter case, used for DisplayScreen; change both
// together.
const std::string kWorkingLibraryLookup = "qmr.cpt";

// One scene of the show: the screens in order, each with the song strings it plays.
struct SongRange {
  // Both ends are included: {1, 1, 3} plays slots 1, 2 and 3 of table 1.
  int table, first, last;
};
struct SceneScreen {
  const char* name;
  std::vector<SongRange> songs;
  // False draws over the picture before it, as E-Star2 does over Angel-01.
  bool clear_first = true;
};
using Scene = std::vector<SceneScreen>;

// The show plays the scenes in this order and wipes after each scene, not after each screen. The
// table is static, so every call returns the same object and GreetingShow can recognise the last
// scene by its address.
const std::vector<Scene>& scenes() {
  static const std::vector<Scene> table = {
      {{"XBells2", {{1, 1, 3}, {2, 1, 3}}}},
      {{"XMAS0016", {{12, 1, 24}}}},
      {{"XMas2", {{11, 1, 2}}}, {"Flower", {{11, 3, 4}}}},
      {{"XMAS", {{3, 1, 5}}}, {"Xcard2a", {{4, 1, 4}}}, {"Xcard2b", {{4, 5, 5}}}},
      {{"Angel-01", {{5, 1, 5}}}, {"E-Star2", {{6, 1, 5}}, false}},
      {{"Santa1", {{7, 1, 3}}}, {"Santa2", {{7, 4, 5}}}, {"Xmas0006", {{7, 6, 7}}}},
      {{"XMAS10", {{9, 1, 2}}},
       {"XMAS0018", {{9, 3, 5}}},
       {"XMAS0007", {{9, 6, 9}}},
       {"XMAS0013", {{9, 10, 11}}}},
      {{"XMAS90", {{8, 1, 6}}}},
  };
  return table;
}

}  // namespace

int StatusOf(StartFailure failure) {
  switch (failure) {
    case StartFailure::colour_refused: return kExitColourRefused;
    case StartFailure::library_missing: return kExitLibraryMissing;
    case StartFailure::already_running: return kExitAlreadyRunning;
    case StartFailure::library_too_large:
    case StartFailure::not_prepared:
    case StartFailure::damaged: return kExitLibraryNotPrepared;
  }
  // Reached only by a value outside the enumeration; without a default label, compilers can warn
  // when a new failure has no case.
  return kExitInternalError;
}

// Text that fills or exceeds width comes back unchanged, neither padded nor cut.
std::string CenterText(const std::string& text, int16_t width) {
  int spare = width - static_cast<int>(text.size());
  if (spare <= 0) return text;
  int before = spare / 2;
  // With 5 spare blanks, before is 2 and stays, giving 2 and 3; with 7 it is 3 and becomes 4,
  // giving 4 and 3.
  if (spare % 2 != 0 && before % 2 != 0) ++before;  // a half goes to the even neighbour
  return std::string(static_cast<size_t>(before), ' ') + text +
         std::string(static_cast<size_t>(spare - before), ' ');
}

// screens_ is built from video_, timing_, dos_ and console_, so the class must declare those
// before it: members are built in declaration order, whatever the order here.
Card::Card(pc::Pc& pc, std::string command_tail, CardSettings settings)
    : pc_(pc),
      settings_(std::move(settings)),
      video_(pc),
      timing_(pc),
      dos_(pc),
      console_(pc, std::move(command_tail)),
      music_(pc),
      screens_(pc, video_, timing_, dos_, console_) {}

int Card::Run() {
  int status = kExitNormal;
  try {
    StartUp();
  } catch (const runtime::ProgramEnded& end) {
    // No removal here: ExitCard and the failing steps of RequiredFiles delete the copy before they
    // end the program.
    status = end.status;
  } catch (const pc::RunEnded& end) {
    status = end.status;
    pc_.begin_ending();
    RemoveWorkingCopy();
  } catch (...) {
    // A fault of the program: its handler reports it; the working copy goes all the same.
    pc_.begin_ending();
    RemoveWorkingCopy();
    throw;
  }
  pc_.begin_ending();
  pc_.trace_event("exit", {{"status", static_cast<int64_t>(status)}});
  return status;
}

// May be called repeatedly: working_copy_started_ makes it do nothing before a copy is begun or
// after it has been dealt with, so Run can call it without knowing how far the run got.
void Card::RemoveWorkingCopy() {
  if (!working_copy_started_) return;
  dos_.FileDelete(kWorkingLibrary);
  pc_.trace_event("file", {{"op", "delete"}, {"name", kWorkingLibrary}, {"ok", dos_.DosError() == 0}});
  working_copy_started_ = false;
  if (settings_.working_copy_flag) settings_.working_copy_flag->store(false);
}

// --- Start-up ------------------------------------------------------------------------------

void Card::StartUp() {
  scheme_.monitor = video_.MonitorType();
  using M = pc::MonitorCode;
  auto m = static_cast<M>(scheme_.monitor);
  // Eight codes count as colour, hercules and the two mono ones among them; any other code ends in
  // Refuse.
  color_ = m == M::hercules || m == M::cga || m == M::ega || m == M::vga_mono || m == M::vga ||
           m == M::mcga_mono || m == M::mcga || m == M::ega_cd;
  // Matches anywhere in the tail, so "/BW" counts too. The monochrome set chosen next then serves
  // only the refusal box.
  if (console_.CommandTail().find("/B") != std::string::npos) color_ = false;
  scheme_.attribute = color_ ? kColorSet : kMonochromeSet;
  songs_.LoadSongs();  // before the screen is first cleared
  console_.SetColors(15, 0);
  console_.ClearScreen();
  if (!color_) Refuse();
  RequiredFiles();
}

// The cursor's row places the box. Passing the message's own length as width keeps it on one line
// while it has at most 74 characters, the limit MessageBox clamps to; this one has 71.
void Card::Refuse() {
  console_.MoveCursor(12, std::nullopt, 0);
  const std::string text = "Sorry, You Must Have A Color Monitor To Run This Program -- Press A Key";
  msgbox::MessageBox(video_, console_, text, static_cast<int16_t>(text.size()), scheme_);
  if (settings_.on_failure) settings_.on_failure(StartFailure::colour_refused);
  WaitForKey();
  console_.EndProgram(kExitColourRefused);
}

// --- The working library ---------------------------------------------------------------------

void Card::Fatal(const std::string& message, StartFailure failure) {
  // Does not delete the working copy: a caller that has begun one must call RemoveWorkingCopy
  // first.
  console_.MoveCursor(12, std::nullopt, 0);
  msgbox::MessageBox(video_, console_, message, static_cast<int16_t>(message.size()), scheme_);
  if (settings_.on_failure) settings_.on_failure(failure);
  WaitForKey();
  console_.EndProgram(StatusOf(failure));
}

// The checks that need no copy come first, so those failures leave nothing to delete.
void Card::RequiredFiles() {
  if (dos_.FileExists(kLibrary) == 0)
    Fatal("Required Files Not Present To Run -- Press A Key", StartFailure::library_missing);
  // The boxes from here on and the menu use this set; the missing-library box above still has the
  // colour set.
  scheme_.attribute = kWorkingSet;
  // 2000 characters fill the 25 rows of 80 columns.
  video_.PrintAtCursor(std::string(2000, pc::glyph::kLightShade), 2);
  console_.MoveCursor(12, std::nullopt, 0);
  // A second card in the same directory would spoil this one's working copy: it touches
  // nothing and says so.
  if (settings_.claim_directory && !settings_.claim_directory())
    Fatal("The Card Is Already Running In This Directory -- Press A Key", StartFailure::already_running);
  // A file larger than any screen library would be copied whole for nothing.
  if (!LibraryFits())
    Fatal("The Screen Library Is Damaged Or The Password Is Wrong -- Press A Key",
          StartFailure::library_too_large);
  msgbox::MessageBox(video_, console_, "Verifying Files", 15, scheme_);

  std::string buffer(8192, ' ');
  // Set before the copy starts, so that a copy broken off halfway is deleted as well.
  working_copy_started_ = true;
  if (settings_.working_copy_flag) settings_.working_copy_flag->store(true);
  dos_.FileCopy(kLibrary, kWorkingLibrary, buffer);
  bool copied = dos_.DosError() == 0;
  pc_.trace_event("file", {{"op", "copy"}, {"name", kWorkingLibrary}, {"ok", copied}});
  bool deciphered = false;
  if (copied) {
    // Deciphers in place and must run exactly once: a second pass would encipher the copy again.
    deciphered = filecrpt::FileCrypt(dos_, kWorkingLibrary, settings_.password);
    pc_.trace_event("file", {{"op", "decipher"}, {"name", kWorkingLibrary}, {"ok", deciphered}});
  }
  if (!copied || !deciphered) {
    // Going on would only show a menu of blank screens: say so and leave nothing behind.
    RemoveWorkingCopy();
    Fatal("Working Library Could Not Be Prepared -- Press A Key", StartFailure::not_prepared);
  }
  // FileCrypt reports file errors only, so a wrong password still counts as deciphered; the
  // structure of the result has to show it.
  bool verified = VerifyLibrary();
  pc_.trace_event("file", {{"op", "verify"}, {"name", kWorkingLibrary}, {"ok", verified}});
  if (!verified) {
    // A damaged library or a wrong password deciphers into noise: blank screens all along.
    RemoveWorkingCopy();
    Fatal("The Screen Library Is Damaged Or The Password Is Wrong -- Press A Key", StartFailure::damaged);
  }

  // Items are numbered from 1 to match the cases in MenuLoop; slot 0 and slots 6 to 10 stay empty.
  MenuItems_[1] = "Read This First";
  MenuItems_[2] = "About This Greeting Card";
  MenuItems_[3] = "About Quillmere";
  MenuItems_[4] = "Run The Holiday Greeting For 1992";
  MenuItems_[5] = "Exit To DOS";
  MenuChoice_ = 0;
  MenuLoop();
}

namespace {

// Low byte first. The unsigned casts stop a byte such as 0xFF from spreading its sign over the
// high byte. Words from 0x8000 up come out negative, which the callers' range tests refuse. Both
// bytes must lie inside the string.
int16_t WordAt(const std::string& bytes, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Entry `at` of a block of entries: its picture inside the file after the directory, rows the
// display knows, and a rectangle within the screen.
bool EntryIsSound(toolkit::DosFiles& dos, int16_t& handle, const std::string& entries, size_t at,
                  int64_t first_image, int64_t length) {
  using namespace scrndisp;
  const int64_t start = WordAt(entries, at + kEntryStart), words = WordAt(entries, at + kEntryLength);
  const int rows = HighByte(static_cast<uint16_t>(WordAt(entries, at + kEntryMode)));
  // Start and length count 16-bit words: start 100 with 50 words means 100 bytes from kHeaderBytes
  // + 200.
  const int64_t from = kHeaderBytes + 2 * start;
  // The rectangle read below takes four bytes, hence at least two words. This test also keeps that
  // read inside the file.
  if (start < 0 || words < 2 || from < first_image || from + 2 * words > length) return false;
  if (!ScreenRowsValid(rows)) return false;
  std::string rect(4, ' ');
  dos.FileSeek(handle, static_cast<int32_t>(from));
  dos.FileRead(handle, rect);
  if (dos.DosError() != 0) return false;
  const auto top = static_cast<uint8_t>(rect[0]), left = static_cast<uint8_t>(rect[1]);
  const auto bottom = static_cast<uint8_t>(rect[2]), right = static_cast<uint8_t>(rect[3]);
  return top >= 1 && top <= bottom && bottom <= 80 && left >= 1 && left <= right && right <= 80;
}

// The directory read a few thousand entries at a time.
bool EntriesAreSound(toolkit::DosFiles& dos, int16_t& handle, int16_t count, int64_t first_image,
                     int64_t length) {
  using scrndisp::kEntryBytes;
  constexpr int kEntriesAtOnce = 4096;
  std::string entries;
  // EntryByte counts entries from 1. For 5000 entries the blocks hold 4096 and 904, the second
  // starting at entry 4097. An empty directory passes.
  for (int first = 0; first < count; first += kEntriesAtOnce) {
    const int n = std::min(kEntriesAtOnce, count - first);
    entries.assign(static_cast<size_t>(n) * kEntryBytes, ' ');
    // Needed for each block, because EntryIsSound moves the file position to the pictures.
    dos.FileSeek(handle, scrndisp::EntryByte(first + 1));
    dos.FileRead(handle, entries);
    if (dos.DosError() != 0) return false;
    for (int i = 0; i < n; ++i)
      if (!EntryIsSound(dos, handle, entries, static_cast<size_t>(i) * kEntryBytes, first_image, length))
        return false;
  }
  return true;
}

bool LibraryIsSound(toolkit::DosFiles& dos, int16_t& handle) {
  using namespace scrndisp;
  const int64_t length = dos.FileLength(handle);
  if (dos.DosError() != 0 || length < kFirstEntryByte) return false;
  std::string head(4, ' ');
  dos.FileSeek(handle, WordByte(0));
  dos.FileRead(handle, head);
  if (dos.DosError() != 0) return false;
  // The count comes first, then the marker.
  const int16_t count = WordAt(head, 0);
  if (WordAt(head, 2) != kLibraryMarker || count < 0) return false;
  // The directory's size follows from the count, so a first picture position beyond the file's end
  // means the directory itself does not fit.
  const int64_t first_image = WordByte(FirstImageWord(count));
  if (first_image > length) return false;
  return EntriesAreSound(dos, handle, count, first_image, length);
}

}  // namespace

// Measured through DOS before the copy; a library it cannot open is left to the copy to report.
bool Card::LibraryFits() {
  toolkit::ScopedHandle library(dos_);
  if (!library.Open(kLibrary)) return true;
  const int32_t length = dos_.FileLength(library.handle());  // past 2 GiB DOS answers with an error
  // The limit works out at 131075 bytes, which still passes. The error is read before Close,
  // another DOS call that may replace it.
  const bool fits = dos_.DosError() == 0 && length <= kLargestLibraryBytes;
  library.Close();
  return fits;
}

// The deciphered copy must be a screen library: the marker, a directory that fits in the
// file, and every entry's picture inside the file, after the directory, with a sound
// rectangle and a row count the display knows.
bool Card::VerifyLibrary() {
  toolkit::ScopedHandle library(dos_);
  if (!library.Open(kWorkingLibrary)) return false;
  const bool sound = LibraryIsSound(dos_, library.handle());
  library.Close();
  return sound;
}

// --- Menu loop ---------------------------------------------------------------------------------

void Card::WaitForKey() {
  // Polls until ReadKey returns something and discards it. A key already waiting counts, so
  // callers that want a fresh one clear the buffer first.
  std::string key;
  while (key.empty()) key = console_.ReadKey();
}

void Card::Pause(float seconds) {
  // The time of day restarts at midnight: count a wrap as the day it is.
  float start = console_.TimerSeconds();
  // May pass 86400: a 3-second pause begun at 86399 ends at 86402, which the clock shows as 2
  // after midnight and the loop raises by a day.
  float deadline = start + seconds;
  for (;;) {
    float now = console_.TimerSeconds();
    if (now < start) now += 86400.0f;
    if (now >= deadline) break;
  }
}

void Card::PressKeyLine() {
  console_.MoveCursor(25, 1);
  // The padded text covers all of row 25: 28 characters with 26 blanks on either side.
  video_.PrintAtCursor(CenterText("   Press Any Key To Continue", 80), 15);
}

// A failed display is reported on the screen only, and the caller carries on. ClearFirst_ is left
// as it was, so whoever sets it to 0 must set it back.
void Card::PresentScreen() {
  if (ClearFirst_ == 1) {
    console_.SetColors(15, 0);
    console_.ClearScreen();
  }
  screens_.DisplayScreen(kWorkingLibraryLookup, ScreenName_, DisplayError_);
  if (DisplayError_ == 1) console_.PrintText(ScreenName_ + " is not in the library.", true);
  if (DisplayError_ == 2) console_.PrintText(ScreenName_ + " cannot be displayed on this monitor.", true);
}

void Card::ShowPage() {
  PresentScreen();
  PressKeyLine();
  WaitForKey();
}

void Card::MenuLoop() {
  for (;;) {
    ClearFirst_ = 1;
    ScreenName_ = "Menu";
    PresentScreen();
    // Keys typed while the menu was being drawn must not choose an item.
    timing_.ClearKeyBuffer();
    console_.MoveCursor(12, 23, 0);
    int16_t limit_row = 20;
    vertmenu::VerticalMenu(video_, console_, MenuItems_, MenuChoice_, 34, limit_row, MenuKey_, scheme_);
    // Tested before the switch, so Escape leaves whatever item MenuChoice_ holds.
    if (MenuKey_ == "\x1b") ExitCard();
    switch (MenuChoice_) {
      case 1:
        ScreenName_ = "Read";
        ShowPage();
        MenuChoice_ = 2;
        break;
      case 2:
        ScreenName_ = "ThisCard";
        ShowPage();
        MenuChoice_ = 3;
        break;
      case 3:
        ScreenName_ = "WANTED";
        // Draws this page over the menu; the next round sets the flag to 1 again.
        ClearFirst_ = 0;
        ShowPage();
        MenuChoice_ = 4;
        break;
      case 5: ExitCard();
      // Item 4, and any value without a case of its own, runs the show.
      default:
        try {
          GreetingShow();
          MenuChoice_ = 5;
        } catch (const ShowAborted&) {
          // Back to the menu on the greeting item.
        }
        break;
    }
  }
}

// The farewell screen comes out of the working copy, so deletion has to wait until it is drawn,
// yet must precede EndProgram.
void Card::ExitCard() {
  ScreenName_ = "lastone";
  ClearFirst_ = 1;
  PresentScreen();
  Pause(3.0f);
  RemoveWorkingCopy();
  console_.ClearScreen();
  console_.EndProgram(kExitNormal);
}

// --- Ticker ------------------------------------------------------------------------------------

void Card::TickerGreeting(const std::string& text, int16_t row, int16_t column, int16_t width) {
  // Zero or an off-screen value means the cursor's position. A width that does not fit takes the
  // rest of the row: column 60 with width 31 gives 21 columns, 60 to 80.
  int16_t strip_row = (row == 0 || row > 25) ? console_.CursorRow() : row;
  int16_t strip_column = (column == 0 || column > 80) ? console_.CursorColumn() : column;
  int16_t strip_width =
      (width == 0 || width + column + 1 > 80) ? static_cast<int16_t>(81 - strip_column) : width;
  std::string strip(static_cast<size_t>(std::max<int16_t>(strip_width, 0)), ' ');
  // Ends only when the songs run out, so text must not be empty: the loop would then spin without
  // ever reaching that count.
  for (;;) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (!console_.ReadKey().empty()) {
        // The loop's increment wraps this largest value to 0. The strip is kept, so letters
        // already shown slide on.
        i = static_cast<size_t>(-1);  // a key starts the text again from its first letter
        continue;
      }
      // Dropping the first character and adding one at the end moves the text left at constant
      // length.
      if (!strip.empty()) strip = strip.substr(1) + text[i];
      console_.MoveCursor(strip_row, strip_column, 0);
      console_.PrintText(strip, false);
      ++LetterCount_;
      // Every fifth letter tops up the music if fewer than 8 entries are queued. GreetingShow
      // starts the index at 4, so songs 5 to 15 are added here and the next step ends the ticker.
      if (LetterCount_ % 5 == 0 && music_.MusicQueueCount() < 8) {
        ++TickerSongIndex_;
        if (TickerSongIndex_ > 15) {
          PauseOverride_ = true;
          PauseOverrideSeconds_ = 0.5f;
          return;
        }
        music_.PlayMusic(songs_.song(10, TickerSongIndex_));
      }
      Pause(0.15f);
    }
  }
}

// --- The show ----------------------------------------------------------------------------------

void Card::PlaySongs(int table, int first, int last) {
  for (int slot = first; slot <= last; ++slot) music_.PlayMusic(songs_.song(table, slot));
}

// The override shortens one pause and is then cleared; otherwise the picture stands for 2 seconds.
// DividerImage_ must have been captured already.
void Card::PauseAndWipe() {
  if (PauseOverride_) {
    Pause(PauseOverrideSeconds_);
    PauseOverride_ = false;
  } else {
    Pause(2.0f);
  }
  screens_.SlideInScreen(DividerImage_, 1);
  Pause(0.5f);
}

void Card::AbortShow() {
  // Turned off first, so that the key cannot start this handler again during the clean-up.
  console_.KeyTrapOff(10);
  console_.SetColors(15, 0);
  console_.ClearScreen();
  music_.PlayMusic("");
  throw ShowAborted{};
}

void Card::GreetingShow() {
  console_.SetColors(0, 0);
  console_.ClearScreen();
  console_.KeyTrapOn(10);
  console_.SetKeyTrapHandler(10, [this] { AbortShow(); });
  console_.SetColors(0, 0);
  console_.ClearScreen();
  ScreenName_ = "divider";
  PresentScreen();
  // Keeps the 2000 cells in elements 1 to 2000, leaving element 0 unused; the wipes between scenes
  // reuse this image.
  video_.ScreenToArray(1, 1, 25, 80, std::span<uint16_t>(DividerImage_).subspan(1));
  console_.MoveCursor(1, 1, 0);
  ScreenName_ = "Cmas1992";
  int16_t keep = ClearFirst_;
  // Cmas1992 is laid over the divider instead of a cleared screen.
  ClearFirst_ = 0;
  PresentScreen();
  ClearFirst_ = keep;
  PressKeyLine();
  timing_.ClearKeyBuffer();
  WaitForKey();
  ClearFirst_ = 1;
  console_.ClearScreen();
  ScreenName_ = "qmrcover";
  PresentScreen();
  PlaySongs(10, 1, 4);
  // Songs 1 to 4 were just queued, so the ticker goes on with 5.
  TickerSongIndex_ = 4;
  // Has to follow PresentScreen, which sets its own colours when it clears.
  console_.SetColors(15, 2);
  TickerGreeting(TickerLine(settings_.greeting), 22, 27, 31);
  PauseAndWipe();
  console_.MoveCursor(1, 1, 0);

  for (const Scene& scene : scenes()) {
    for (const SceneScreen& screen : scene) {
      ScreenName_ = screen.name;
      if (!screen.clear_first) ClearFirst_ = 0;
      PresentScreen();
      ClearFirst_ = 1;
      for (const SongRange& r : screen.songs) PlaySongs(r.table, r.first, r.last);
    }
    if (&scene == &scenes().back()) {
      // The last scene stays until its music has finished; earlier ones move on while songs may
      // still be queued.
      while (music_.MusicQueueCount() != 0) {
      }
    }
    PauseAndWipe();
  }

  ScreenName_ = "qmr2";
  PresentScreen();
  timing_.ClearKeyBuffer();
  // From here the key no longer abandons the show; the closing pages just wait for a key.
  console_.KeyTrapOff(10);
  PlaySongs(7, 1, 7);
  PressKeyLine();
  WaitForKey();
  console_.ClearScreen();
  ScreenName_ = "qmrend2";
  PresentScreen();
  PressKeyLine();
  timing_.ClearKeyBuffer();
  WaitForKey();
}

}  // namespace qmr92
