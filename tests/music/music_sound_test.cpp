// What the music player's strings sound like, measured in the rendered WAV: pitch and the
// lengths of notes, pauses and silent tails.
#include <gtest/gtest.h>

#include "QMR92/song_book.h"
#include "tests/music/music_support.h"

namespace {

using music_test::pitch_hz;
using music_test::play_to_wav;
using music_test::sounding;
using music_test::TempDir;

struct PitchCase {
  const char* text;
  double hz;
};

class Pitch : public testing::TestWithParam<PitchCase> {};

TEST_P(Pitch, MatchesTheRoundedEqualTemperedFrequency) {
  TempDir dir;
  auto w = play_to_wav({"T120 L2 ML", GetParam().text}, dir / "pitch.wav");
  auto notes = sounding(w);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NEAR(notes[0].length_ms(), 1000, 1.5);
  EXPECT_NEAR(pitch_hz(w, notes[0]), GetParam().hz, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Notes, Pitch,
                         testing::Values(PitchCase{"O2 A", 440}, PitchCase{"O3 C", 523},
                                         PitchCase{"O6 C", 4186}, PitchCase{"O6 B", 7902},
                                         PitchCase{"O0 C", 65}, PitchCase{"O0 B", 123},
                                         PitchCase{"O4 A", 1760}, PitchCase{"O1 B-", 233},
                                         PitchCase{"O2 A-", 415}, PitchCase{"O2 C#", 277},
                                         PitchCase{"O2 C+", 277}, PitchCase{"o3 f#", 740},
                                         PitchCase{"O5 E", 2637}, PitchCase{"N35", 466}));

struct TimingCase {
  const char* text;
  std::vector<double> onsets_ms;  // from the first note's start
  std::vector<double> sound_ms;   // how long each note sounds
};

class Timing : public testing::TestWithParam<TimingCase> {};

TEST_P(Timing, NotesAndSilencesLastAsWritten) {
  TempDir dir;
  const auto& c = GetParam();
  auto w = play_to_wav({c.text}, dir / "timing.wav");
  auto notes = sounding(w);
  ASSERT_EQ(notes.size(), c.sound_ms.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR((notes[i].start_s - notes[0].start_s) * 1000, c.onsets_ms[i], 0.5);
    EXPECT_NEAR(notes[i].length_ms(), c.sound_ms[i], 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Strings, Timing,
    testing::Values(
        // Normal: 7/8 of the length sounds.
        TimingCase{"T120 L4 CCC", {0, 500, 1000}, {437.5, 437.5, 437.5}},
        TimingCase{"T150 L8 MN CCC", {0, 200, 400}, {175, 175, 175}},
        TimingCase{"T100 L3 CC", {0, 800}, {700, 700}},
        // Staccato 3/4; legato all of it (a pause shows where it ends).
        TimingCase{"T120 L4 MS CCC", {0, 500, 1000}, {375, 375, 375}},
        TimingCase{"T120 L4 ML C P4 C", {0, 1000}, {500, 500}},
        // Legato notes run into one another.
        TimingCase{"T120 L4 ML C D E P4", {0}, {1500}},
        // Dots: each adds half of what the previous one added.
        TimingCase{"T120 L4 C. C.. C... C", {0, 750, 1625, 2562.5}, {656.25, 765.625, 820.3125, 437.5}},
        TimingCase{"T120 L4 C P8 C P8. C", {0, 750, 1625}, {437.5, 437.5, 437.5}},
        // Sixty-fourth notes, also with a blank before the number; the tempo's ends.
        TimingCase{"t120 O4 L64 EEEEEEEE",
                   {0, 31.25, 62.5, 93.75, 125, 156.25, 187.5, 218.75},
                   std::vector<double>(8, 27.34)},
        TimingCase{"T120 L 64 CCC", {0, 31.25, 62.5}, {27.34, 27.34, 27.34}},
        TimingCase{"T255 L64 CCC", {0, 14.706, 29.412}, {12.868, 12.868, 12.868}},
        TimingCase{"T32 L2 CC", {0, 3750}, {3281.25, 3281.25}},
        // A length after the note is for that note alone.
        TimingCase{"T120 L4 C8 C", {0, 250}, {218.75, 437.5}}));

TEST(MusicSound, ThirdThenEighthThenQuarterAcrossOctaves) {
  TempDir dir;
  auto w = play_to_wav({"O2 L3 C O1 L8 B- L4 A"}, dir / "mixed.wav");
  auto notes = sounding(w);
  ASSERT_EQ(notes.size(), 3u);
  const double whole_ms = 2000;  // tempo 120 at start
  EXPECT_NEAR(notes[0].length_ms(), whole_ms / 3 * 7 / 8, 1.0);
  EXPECT_NEAR(notes[1].length_ms(), whole_ms / 8 * 7 / 8, 1.0);
  EXPECT_NEAR(notes[2].length_ms(), whole_ms / 4 * 7 / 8, 1.0);
  EXPECT_NEAR(pitch_hz(w, notes[0]), 262, 0.2);
  EXPECT_NEAR(pitch_hz(w, notes[1]), 233, 0.2);
  EXPECT_NEAR(pitch_hz(w, notes[2]), 220, 0.2);
}

TEST(MusicSound, StateCarriesOverFromOneCallToTheNext) {
  TempDir dir;
  auto w = play_to_wav({"T150 ML O2", "L8", "A", "MN A"}, dir / "state.wav");
  auto notes = sounding(w);
  ASSERT_EQ(notes.size(), 1u);  // the legato A runs into the normal one
  EXPECT_NEAR(notes[0].length_ms(), 200 + 175, 1.0);
  EXPECT_NEAR(pitch_hz(w, notes[0]), 440, 0.2);
}

TEST(MusicSound, SpacedLengthInTheSongBookPlaysLikeTheUnspacedOne) {
  qmr92::SongBook songs;
  songs.LoadSongs();
  std::string spaced = songs.song(12, 23);
  ASSERT_NE(spaced.find("L 64"), std::string::npos);
  std::string joined = spaced;
  joined.replace(joined.find("L 64"), 4, "L64");
  TempDir dir;
  auto a = play_to_wav({spaced}, dir / "spaced.wav");
  auto b = play_to_wav({joined}, dir / "joined.wav");
  EXPECT_EQ(a.samples, b.samples);
  auto notes = sounding(a);
  ASSERT_EQ(notes.size(), 64u);
  EXPECT_NEAR((notes[63].start_s - notes[0].start_s) * 1000, 63 * 31.25, 0.5);
}

}  // namespace
