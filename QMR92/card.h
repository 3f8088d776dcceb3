// The card director: start-up, the working library, the menu loop, the ticker and the show.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FILECRPT/file_crypt.h"
#include "QMR92/color_scheme.h"
#include "QMR92/greeting.h"
#include "QMR92/song_book.h"
#include "SCRNDISP/screen_display.h"
#include "pc/pc.h"
#include "runtime/console.h"
#include "runtime/music_player.h"
#include "toolkit/dos_files.h"
#include "toolkit/timing.h"
#include "toolkit/video.h"

namespace qmr92 {

// The shipped library, and the deciphered working copy beside it for the run.
inline constexpr const char* kLibraryName = "Qmr.Qmr";
inline constexpr const char* kWorkingLibraryName = "Qmr.Cpt";

// Why the card could not start: the box it shows before it waits for the key that ends it.
enum class StartFailure {
  colour_refused,     // no colour display, or /B in the tail (status 3)
  library_missing,    // no Qmr.Qmr (4)
  already_running,    // another card holds the directory (8)
  library_too_large,  // Qmr.Qmr is larger than a screen library can address (5)
  not_prepared,       // the copy or its deciphering failed (5)
  damaged,            // the deciphered copy is not a screen library: damaged, or a wrong password (5)
};

// The exit status a failure ends the card with.
int StatusOf(StartFailure failure);

// The largest screen library: a picture starts at word 32767 at the latest and is at most
// 32767 words long, words counted from byte 7. Bytes past this no entry can reach.
inline constexpr int32_t kLargestLibraryBytes = 7 + 2 * (32767 + 32767);

struct CardSettings {
  std::string password;  // the library's password (a setting; never printed)
  // Set while the working copy exists, for a crash handler that must remove it.
  std::atomic<bool>* working_copy_flag = nullptr;
  // Claims the card's directory for this run before the working copy is made; false when
  // another card holds it. Unset: nothing to claim.
  std::function<bool()> claim_directory = nullptr;
  // The ticker's line, in code page 437; empty: the card's own.
  std::string greeting;
  // Told of a failure box as it is shown, before the wait for its key; a run that no key can
  // answer ends there. Unset: nothing to tell.
  std::function<void(StartFailure)> on_failure = nullptr;
};

// CenterText: text with (width - length) / 2 blanks before it (a half rounds to even) and
// the rest after it, exactly width characters in all.
std::string CenterText(const std::string& text, int16_t width);

class Card {
 public:
  Card(pc::Pc& pc, std::string command_tail, CardSettings settings);
  // Runs the card to its end and returns the exit status. The working copy of the library
  // is removed on every way out once it has been made.
  int Run();

  // For tests.
  const ColorScheme& scheme() const { return scheme_; }
  int32_t letter_count() const { return LetterCount_; }
  runtime::MusicPlayer& music() { return music_; }

 private:
  struct ShowAborted {};  // thrown by AbortShow to abandon the show

  void StartUp();
  [[noreturn]] void Refuse();
  void RequiredFiles();
  bool VerifyLibrary();
  bool LibraryFits();
  void PresentScreen();
  void ShowPage();
  [[noreturn]] void MenuLoop();
  [[noreturn]] void ExitCard();
  void GreetingShow();
  void AbortShow();
  void PauseAndWipe();
  void TickerGreeting(const std::string& text, int16_t row, int16_t column, int16_t width);
  void WaitForKey();
  void Pause(float seconds);
  void PlaySongs(int table, int first, int last);
  void PressKeyLine();
  [[noreturn]] void Fatal(const std::string& message, StartFailure failure);
  void RemoveWorkingCopy();

  pc::Pc& pc_;
  CardSettings settings_;
  toolkit::Video video_;
  toolkit::Timing timing_;
  toolkit::DosFiles dos_;
  runtime::Console console_;
  runtime::MusicPlayer music_;
  scrndisp::ScreenDisplay screens_;
  SongBook songs_;

  ColorScheme scheme_;
  bool color_ = false;
  bool working_copy_started_ = false;

  std::vector<std::string> MenuItems_ = std::vector<std::string>(11);
  int16_t MenuChoice_ = 0;
  std::string MenuKey_;
  std::string ScreenName_;
  int16_t ClearFirst_ = 1;
  int16_t DisplayError_ = 0;

  std::vector<uint16_t> DividerImage_ = std::vector<uint16_t>(2001);
  bool PauseOverride_ = false;
  float PauseOverrideSeconds_ = 0;
  int32_t LetterCount_ = 0;
  int16_t TickerSongIndex_ = 0;
};

}  // namespace qmr92
