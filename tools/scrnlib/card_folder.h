// A card of one's own: a folder with card.toml and its pictures, made into the card's library.
//
//   greeting = "Happy Holidays from the Smiths"
//   [pictures]
//   SANTA1 = "family.jpg"      # a picture of the card by its name in `scrnlib list`
//   XMAS90 = "fireworks.ans"   # .scr .ans .xb .bin .png .jpg
//
// Each picture takes its place's name, and keeps the place's effect and rows unless its source
// (.scr) says otherwise; a photo is fitted to the place's rectangle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tools/scrnlib/screen.h"

namespace scrnlib {

inline constexpr const char* kCardFile = "card.toml";
inline constexpr uintmax_t kMaxCardFileBytes = 1u << 20;

// Every refusal of a card folder: one line of at most 72 columns (so that with the program's
// name it fits an 80-column terminal), naming card.toml's line and column where there is one.
class CardError : public Error {
 public:
  explicit CardError(const std::string& what);
};

struct OwnCard {
  std::string greeting;          // code page 437; empty when card.toml has none
  std::vector<uint8_t> library;  // not enciphered
  int replaced = 0;              // pictures put in their places
};

// Reads dir/card.toml and its pictures and lays out the card's library: `base` (a library as
// the card reads it, deciphered) with the pictures in their places. Reads only; throws
// CardError for anything in the folder that is wrong.
OwnCard make_own_card(const std::filesystem::path& dir, std::span<const uint8_t> base);

}  // namespace scrnlib
