// The screen library's format, in one place: the screen module's reader, the director's check
// of its working copy and the scrnlib tool read and lay out the file by these names.
//
//   bytes 0-6    header, skipped by the reader (scrnlib writes it BSAVE-style)
//   word 0       N, the number of entries          (word k is at byte 7 + 2k)
//   word 1       001Ah, the library marker
//   words 2-6    reserved
//   words 7i..   entry i = 1..N: start word, length in words, ModeWord, 8-byte name
//   then         the packed images, each found only through its entry
//
// A ModeWord holds the EffectNumber in its low byte and the rows the screen wants in its high
// byte; a packed image begins with the bytes top, left, bottom, right (toolkit/video.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scrndisp {

inline constexpr int32_t kHeaderBytes = 7;      // skipped by the reader; word k is at byte 7 + 2k
inline constexpr int32_t kEntryBytes = 14;      // start, length, ModeWord, name
inline constexpr int32_t kFirstEntryByte = 21;  // the header, N, the marker, 10 reserved bytes
inline constexpr int16_t kLibraryMarker = 0x001A;
inline constexpr int32_t kMaxWordIndex = 32767;  // the largest entry count, start and length
inline constexpr size_t kNameBytes = 8;          // capitals, padded with 00h

// The fields of an entry, by their byte within it.
inline constexpr int32_t kEntryStart = 0;   // word index of the packed image
inline constexpr int32_t kEntryLength = 2;  // words of the image, its 2 rectangle words included
inline constexpr int32_t kEntryMode = 4;    // the ModeWord
inline constexpr int32_t kEntryName = 6;

constexpr int32_t WordByte(int32_t word) { return kHeaderBytes + 2 * word; }
// Entry i, counted from 1, begins at byte 7 + 14i.
constexpr int32_t EntryByte(int32_t entry) { return kHeaderBytes + kEntryBytes * entry; }
// The first word after a directory of n entries, where the images begin.
constexpr int32_t FirstImageWord(int32_t entries) { return 7 * (entries + 1); }

// The two bytes of a word as the card's reader takes them: remainder and quotient of a
// division by 256 that truncates toward zero (exact for every value the format allows).
constexpr int16_t LowByte(uint16_t word) { return static_cast<int16_t>(static_cast<int16_t>(word) % 256); }
constexpr int16_t HighByte(uint16_t word) { return static_cast<int16_t>(static_cast<int16_t>(word) / 256); }

// The rows a screen may want: 25, 43 or 50.
constexpr bool ScreenRowsValid(int rows) { return rows == 25 || rows == 43 || rows == 50; }
constexpr uint16_t ModeWord(int effect, int rows) {
  return static_cast<uint16_t>((effect & 0xFF) | rows << 8);
}

// The 8-byte form in which a screen name is stored and matched: blanks trimmed at both
// ends, a-z capitalised, cut after 8 characters, padded with 00h.
std::string NormalScreenName(std::string_view name);

// The EffectNumber: how a screen replaces what is shown.
enum class Effect : int16_t {
  direct = 0,   // drawn over what is on the screen
  cleared = 1,  // the screen cleared, then drawn directly; so is every number above the last
  curtains_open = 2,
  dissolve = 3,
  box_grow = 4,
  push_down = 5,
  push_right = 6,
  push_left = 7,
  push_up = 8,
  rolling_wipe = 9,
  blinds = 10,
  slide_right = 11,
};
inline constexpr Effect kLastEffect = Effect::slide_right;

constexpr int16_t EffectNumber(Effect effect) { return static_cast<int16_t>(effect); }

// True where the screen is drawn on a cleared screen: effect 1 and every number above 11.
constexpr bool EffectClears(int effect) { return effect == 1 || effect > EffectNumber(kLastEffect); }

// The effects by the names a screen source may give them ("dissolve", "push-down" ...).
struct EffectName {
  Effect effect;
  std::string_view name;
};
inline constexpr EffectName kEffectNames[] = {
    {Effect::direct, "direct"},
    {Effect::cleared, "cleared"},
    {Effect::curtains_open, "curtains-open"},
    {Effect::dissolve, "dissolve"},
    {Effect::box_grow, "box-grow"},
    {Effect::push_down, "push-down"},
    {Effect::push_right, "push-right"},
    {Effect::push_left, "push-left"},
    {Effect::push_up, "push-up"},
    {Effect::rolling_wipe, "rolling-wipe"},
    {Effect::blinds, "blinds"},
    {Effect::slide_right, "slide-right"},
};
constexpr std::optional<Effect> EffectNamed(std::string_view name) {
  for (const EffectName& e : kEffectNames)
    if (e.name == name) return e.effect;
  return std::nullopt;
}

}  // namespace scrndisp
