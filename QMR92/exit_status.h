// Exit statuses of the card (and of the host program around it).
#pragma once

namespace qmr92 {

inline constexpr int kExitNormal = 0;           // left through the menu
inline constexpr int kExitUsage = 2;            // a bad option, script line or value
inline constexpr int kExitColourRefused = 3;    // no colour display, or "/B" in the tail
inline constexpr int kExitLibraryMissing = 4;   // "Qmr.Qmr" is not in the card's directory
inline constexpr int kExitLibraryNotPrepared = 5;  // the working copy could not be made
inline constexpr int kExitHostError = 6;        // the host failed us (a trace or WAV file ...)
// 128 + signal number after SIGINT, SIGTERM or SIGHUP; the script's quit and --max-time end
// the run as a hang-up does (129).

}  // namespace qmr92
