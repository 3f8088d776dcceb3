// Strings outside the card's own: every one is taken somehow, none stops or hangs the player.
#include <gtest/gtest.h>

#include <random>

#include "tests/music/music_support.h"

namespace {

using music_test::Recorder;

// The speaker events of a string played on a fresh PC, relative to its first event.
std::vector<std::pair<int64_t, double>> sound_of(std::string_view text) {
  pc::Pc pc(pc::PcConfig{});
  Recorder speaker;
  pc.speaker().add_sink(&speaker);
  runtime::MusicPlayer player(pc);
  player.PlayMusic(text);
  pc.speaker().remove_sink(&speaker);
  std::vector<std::pair<int64_t, double>> out;
  for (const auto& e : speaker.events) out.emplace_back(e.t_ns - speaker.events.front().t_ns, e.hz);
  return out;
}

struct SameCase {
  std::string_view text, same_as;
};

class SoundsLike : public testing::TestWithParam<SameCase> {};

TEST_P(SoundsLike, Reference) {
  auto a = sound_of(GetParam().text);
  auto b = sound_of(GetParam().same_as);
  EXPECT_EQ(a, b) << "\"" << GetParam().text << "\" vs \"" << GetParam().same_as << "\"";
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundsLike,
    testing::Values(
        // Numbers out of range are clamped, also those too large to hold.
        SameCase{"L0 C", "L1 C"}, SameCase{"L65 C", "L64 C"}, SameCase{"L99999999999999999999999 C", "L64 C"},
        SameCase{"T10 C", "T32 C"}, SameCase{"T999 C", "T255 C"}, SameCase{"O7 C", "O6 C"},
        SameCase{"O99 C", "O6 C"}, SameCase{"C P0 C", "C P1 C"}, SameCase{"C0 D", "C1 D"},
        SameCase{"C99 D", "C64 D"},
        // Notes beyond the range sound at its ends.
        SameCase{"O6 B#", "O6 B"}, SameCase{"O0 C-", "O0 C"}, SameCase{"N99", "O6 B"},
        // A command short of its number is ignored; P alone pauses for the current length.
        SameCase{"L C", "C"}, SameCase{"T O C", "C"}, SameCase{"L8 C P C", "L8 C P8 C"}, SameCase{"N C", "C"},
        // Unknown letters, stray signs and other bytes are skipped.
        SameCase{"XYZ C", "C"}, SameCase{"C$%& ;D", "CD"}, SameCase{"\0\xff\x1b C"sv, "C"},
        SameCase{"MX C", "C"}, SameCase{"M", ""}, SameCase{". 5 C", "C"}, SameCase{"#C", "C"},
        // Small letters, blanks anywhere, the two raising signs, flats.
        SameCase{"t150 mn ms o3 l8 c", "T150MNMSO3L8C"}, SameCase{"C #", "C#"}, SameCase{"C#", "C+"},
        SameCase{"O2 A-", "O2 G#"}, SameCase{"C .", "C."},
        // Note numbers and octave steps.
        SameCase{"N34", "O2 A"}, SameCase{"N1", "O0 C"}, SameCase{"C N0 C", "C P4 C"},
        SameCase{"N35.", "O2 A#."}, SameCase{"<C", "O3 C"}, SameCase{">C", "O5 C"}, SameCase{"O0 <C", "O0 C"},
        SameCase{"O6 >C", "O6 C"}));

TEST(MusicSyntax, ClampedValuesAreKept) {
  pc::Pc pc(pc::PcConfig{});
  runtime::MusicPlayer player(pc);
  player.PlayMusic("T5 O9 L0 MB ML");
  EXPECT_EQ(player.tempo(), 32);
  EXPECT_EQ(player.octave(), 6);
  EXPECT_EQ(player.length(), 1);
  EXPECT_TRUE(player.background());
  EXPECT_EQ(player.articulation(), runtime::MusicPlayer::Articulation::legato);
}

// Random bytes, as a --play string might hold: the call returns, the queue drains.
TEST(MusicSyntax, RandomBytesNeverStopThePlayer) {
  std::mt19937 random(1992);
  std::uniform_int_distribution<int> byte(0, 255);
  const std::string_view likely = "ABCDEFGLTOPNM<>#+-. 0123456789";
  pc::Pc pc(pc::PcConfig{});
  runtime::MusicPlayer player(pc);
  for (int round = 0; round < 300; ++round) {
    std::string s;
    for (int i = 0; i < 60; ++i) {
      int b = byte(random);
      s += b < 200 ? likely[static_cast<size_t>(b) % likely.size()] : static_cast<char>(b);
    }
    player.PlayMusic(s);
    EXPECT_GE(player.tempo(), 32);
    EXPECT_LE(player.octave(), 6);
  }
  player.PlayMusic("MF");
  EXPECT_GE(pc.now_ns(), player.music_end_ns());
  EXPECT_EQ(player.MusicQueueCount(), 0);
}

}  // namespace
