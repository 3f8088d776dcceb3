// DOS services (INT 21h) over host files in the card's directory.
#pragma once

#include <filesystem>

namespace pc {

class Pc;

class Dos {
 public:
  Dos(Pc& pc, std::filesystem::path dir);
  const std::filesystem::path& dir() const { return dir_; }

 private:
  Pc& pc_;
  std::filesystem::path dir_;
};

}  // namespace pc
