// Exit statuses of the card (and of the host program around it).
#pragma once

#include "pc/host.h"

namespace qmr92 {

inline constexpr int kExitNormal = 0;              // left through the menu, or an end asked for
inline constexpr int kExitFailure = 1;             // scrnlib only: its command could not be done
inline constexpr int kExitUsage = 2;               // a bad option, script line or value
inline constexpr int kExitColourRefused = 3;       // no colour display, or "/B" in the tail
inline constexpr int kExitLibraryMissing = 4;      // "Qmr.Qmr" is not in the card's directory
inline constexpr int kExitLibraryNotPrepared = 5;  // the working copy could not be made, or is damaged
inline constexpr int kExitHostError = 6;           // a host file (trace, WAV, recording) could not be written
inline constexpr int kExitDisplayUnusable = 7;     // a display that cannot be shown on
inline constexpr int kExitAlreadyRunning = 8;      // the card already runs in that directory
inline constexpr int kExitScriptEnded = 9;         // a headless script ended while the card waits for a key
inline constexpr int kExitInternalError = 70;      // a fault of the program itself (sysexits' EX_SOFTWARE)
inline constexpr int kExitSignalBase = 128;        // 128 + n after signal n
inline constexpr int kExitHangup = kExitSignalBase + 1;  // SIGHUP, the terminal or window closed

// The card could not start (it boxed why): such a run leaves no recording.
inline constexpr bool CouldNotStart(int status) {
  return status == kExitColourRefused || status == kExitLibraryMissing || status == kExitLibraryNotPrepared ||
         status == kExitAlreadyRunning;
}

// The PC ends a run on its own: a hang-up from its display, and the end a script's quit or
// --max-time asked for, which is a success.
static_assert(pc::kHangupStatus == kExitHangup);
static_assert(pc::kEndedAsAskedStatus == kExitNormal);

}  // namespace qmr92
