// Whole-file reads and atomic writes for the tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace scrnlib {

// No screen file comes near this; it keeps a stray device or huge file from filling memory.
inline constexpr uintmax_t kMaxFileBytes = 64u << 20;

// Reads a regular file whole. Throws Error naming the file and the reason.
std::vector<uint8_t> read_file(const std::filesystem::path& path);

// Writes an output through host::OutputFile: a file through a temporary one beside it, renamed
// over it, so that it holds either its old contents or all of the new ones (a file that is
// replaced keeps its permissions and must be writable; a new one gets 0666 less the umask); a
// pipe or a device as a stream. Throws Error naming the file and the reason.
void write_file_atomic(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Writes bytes over an existing regular file from its start, as an in-place cipher does: the
// file keeps its inode, owner, mode and links. Throws Error naming the file and the reason.
void write_file_in_place(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace scrnlib
