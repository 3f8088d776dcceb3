// libFuzzer target: the music macro language. Any string, played in pieces as the card plays
// its songs, on a fast PC; the queue never holds more than its entries.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pc/pc.h"
#include "runtime/music_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::PcConfig config;
  config.machine = *pc::find_machine_profile("fast");
  config.time_of_day_ns = 0;
  config.max_time_ns = 600 * pc::kNsPerSecond;  // a string of long notes ends here
  pc::Pc machine(config);
  runtime::MusicPlayer player(machine);
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  try {
    size_t start = 0;
    while (start <= all.size()) {  // a 00h byte cuts the input into strings played in turn
      size_t end = all.find('\0', start);
      if (end == std::string_view::npos) end = all.size();
      player.PlayMusic(all.substr(start, end - start));
      if (player.MusicQueueCount() < 0 || player.MusicQueueCount() > runtime::MusicPlayer::kQueueEntries)
        std::abort();
      start = end + 1;
    }
    player.PlayMusic("");
  } catch (const pc::RunEnded&) {
  }
  return 0;
}
