/*
 * Stores the machine reference and the directory that dir() hands back.
 */
#include "pc/dos.h"

namespace pc {

Dos::Dos(Pc& pc, std::filesystem::path dir) : pc_(pc), dir_(std::move(dir)) {}

}  // namespace pc
