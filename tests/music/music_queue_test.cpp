// The player's queue and its two modes, seen from emulated time and the speaker's events.
#include <gtest/gtest.h>

#include <algorithm>

#include "QMR92/song_book.h"
#include "tests/music/music_support.h"

namespace {

using music_test::Recorder;
using music_test::TempDir;
using runtime::MusicPlayer;

class MusicQueue : public testing::Test {
 protected:
  MusicQueue() { pc.speaker().add_sink(&speaker); }
  ~MusicQueue() override { pc.speaker().remove_sink(&speaker); }

  // Start instants of the notes, in order.
  std::vector<int64_t> onsets() const {
    std::vector<int64_t> t;
    for (const auto& e : speaker.events)
      if (e.hz > 0) t.push_back(e.t_ns);
    return t;
  }
  // Speaker events still ahead of the present (every one is a queue entry for normal notes).
  int64_t events_ahead() const {
    return std::count_if(speaker.events.begin(), speaker.events.end(),
                         [&](const Recorder::Event& e) { return e.t_ns > pc.now_ns(); });
  }

  pc::Pc pc{pc::PcConfig{}};
  Recorder speaker;
  MusicPlayer player{pc};
};

std::string notes(int n, const char* note = "C") {
  std::string s;
  for (int i = 0; i < n; ++i) s += note;
  return s;
}

TEST_F(MusicQueue, StartsAtTempo120Octave4Length4NormalForeground) {
  EXPECT_EQ(player.tempo(), 120);
  EXPECT_EQ(player.octave(), 4);
  EXPECT_EQ(player.length(), 4);
  EXPECT_EQ(player.articulation(), MusicPlayer::Articulation::normal);
  EXPECT_FALSE(player.background());
  EXPECT_EQ(player.MusicQueueCount(), 0);
}

TEST_F(MusicQueue, ForegroundReturnsWhenTheMusicHasEnded) {
  int64_t before = pc.now_ns();
  player.PlayMusic("T120 L4 CDE");
  EXPECT_GE(pc.now_ns(), before + 1'500'000'000);
  EXPECT_LT(pc.now_ns(), before + 1'501'000'000);
  EXPECT_EQ(player.MusicQueueCount(), 0);
  // Each tone and its silent tail are stamped when queued, one right after the other.
  ASSERT_EQ(speaker.events.size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(speaker.events[2 * i + 1].t_ns - speaker.events[2 * i].t_ns, 437'500'000);
    EXPECT_EQ(speaker.events[2 * i + 1].hz, 0);
    if (i > 0) {
      EXPECT_EQ(speaker.events[2 * i].t_ns - speaker.events[2 * i - 2].t_ns, 500'000'000);
    }
  }
}

TEST_F(MusicQueue, BackgroundCallWithMoreNotesThanRoomReturnsOnceTheLastIsQueued) {
  const int kNotes = 30;  // 60 entries for a queue of 38
  player.PlayMusic("MB T120 L16 " + notes(kNotes));
  auto t = onsets();
  ASSERT_EQ(t.size(), static_cast<size_t>(kNotes));
  // It had to wait for room, but not for the end.
  EXPECT_GE(pc.now_ns(), t[kNotes - MusicPlayer::kQueueEntries / 2 - 1]);
  EXPECT_LT(pc.now_ns(), t.back());
  EXPECT_LE(events_ahead(), MusicPlayer::kQueueEntries);
  int waiting = player.MusicQueueCount();
  EXPECT_GT(waiting, 0);
  EXPECT_LE(waiting, MusicPlayer::kQueueEntries / 2);

  // The count falls by one as each note begins.
  for (int k = kNotes - waiting; k < kNotes; ++k) {
    pc.spin_until(t[static_cast<size_t>(k)], 1000);
    EXPECT_EQ(player.MusicQueueCount(), kNotes - k - 1) << "after note " << k << " began";
  }
}

TEST_F(MusicQueue, BackgroundCallThatFitsReturnsAtOnce) {
  int64_t before = pc.now_ns();
  player.PlayMusic("MB L8 CDEFG");
  EXPECT_LT(pc.now_ns() - before, 10'000'000);
  EXPECT_EQ(player.MusicQueueCount(), 4);  // the first note has begun
  EXPECT_EQ(player.music_end_ns() - onsets().front(), 5 * 250'000'000);
}

TEST_F(MusicQueue, LegatoNotesAndPausesTakeOneEntryEach) {
  player.PlayMusic("MB ML L64 " + notes(60) + " P64 P64");
  int64_t on_ahead = std::count_if(speaker.events.begin(), speaker.events.end(),
                                   [&](const auto& e) { return e.hz > 0 && e.t_ns > pc.now_ns(); });
  EXPECT_EQ(on_ahead + 2, player.MusicQueueCount());
  EXPECT_GT(player.MusicQueueCount(), MusicPlayer::kQueueEntries - 2);
  EXPECT_LE(player.MusicQueueCount(), MusicPlayer::kQueueEntries);
}

TEST_F(MusicQueue, ForegroundCallAfterBackgroundWaitsForTheDrainAndFollowsOn) {
  player.PlayMusic("MB L8 CDEFG");
  int64_t background_end = player.music_end_ns();
  player.PlayMusic("MF A");
  auto t = onsets();
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t.back(), background_end);                   // right after the queued notes, not now
  EXPECT_GE(pc.now_ns(), background_end + 250'000'000);  // an eighth, as L8 still holds
  EXPECT_EQ(player.MusicQueueCount(), 0);
}

TEST_F(MusicQueue, EmptyStringInForegroundQueuesNothingAndWaitsForTheDrain) {
  int64_t before = pc.now_ns();
  player.PlayMusic("");
  EXPECT_LT(pc.now_ns() - before, 1'000'000);  // nothing to wait for

  player.PlayMusic("MB L4 CD");
  player.PlayMusic("MF");  // a string that queues nothing either
  EXPECT_GE(pc.now_ns(), player.music_end_ns());
  player.PlayMusic("MB L4 CD");
  size_t events = speaker.events.size();
  int64_t end = player.music_end_ns();
  player.PlayMusic("MF");
  player.PlayMusic("");
  EXPECT_EQ(speaker.events.size(), events);
  EXPECT_GE(pc.now_ns(), end);
}

TEST_F(MusicQueue, SongTenSwitchesToBackgroundAndSongOneBackToForeground) {
  qmr92::SongBook songs;
  songs.LoadSongs();
  for (int slot = 1; slot <= 4; ++slot) {
    player.PlayMusic(songs.song(10, slot));
    EXPECT_TRUE(player.background());
  }
  // The cover's notes go on sounding while the program continues.
  EXPECT_LT(pc.now_ns(), player.music_end_ns());
  EXPECT_GT(player.MusicQueueCount(), 0);
  int64_t cover_end = player.music_end_ns();

  player.PlayMusic(songs.song(1, 1));
  EXPECT_FALSE(player.background());
  EXPECT_EQ(player.tempo(), 100);
  EXPECT_GE(pc.now_ns(), cover_end);
  EXPECT_EQ(player.MusicQueueCount(), 0);
}

TEST_F(MusicQueue, EveryCallIsTraced) {
  TempDir dir;
  auto opened = pc.trace().open((dir / "trace.jsonl").string());
  ASSERT_TRUE(opened.ok()) << opened.error();
  player.PlayMusic("MB C");
  player.PlayMusic("");
  pc.trace().close();
  std::string log = music_test::read_bytes(dir / "trace.jsonl");
  EXPECT_NE(log.find("\"event\":\"music\",\"text\":\"MB C\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"event\":\"music\",\"text\":\"\""), std::string::npos) << log;
}

}  // namespace
