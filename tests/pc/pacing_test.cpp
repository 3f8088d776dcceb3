// Realtime pacing against a wall clock of the test's own: sleeping when ahead, sleeping
// through the card's waits, re-anchoring after a stall, the wall instant of an emulated
// instant. Runs in milliseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "pc/pc.h"

namespace {

using namespace std::chrono_literals;
constexpr int64_t kMs = 1'000'000;

struct FakeWall final : pc::WallSource {
  time_point t{};
  int64_t slept_ns = 0;
  int sleeps = 0;
  time_point now() const override { return t; }
  void sleep_for(std::chrono::nanoseconds ns) override {
    t += ns;
    slept_ns += ns.count();
    ++sleeps;
  }
};

// A frontend whose idle sleeps on the fake wall, as a real one sleeps in poll(); a key set
// to come at a wall instant wakes the sleep then, as input wakes poll().
struct SleepyFrontend : pc::Frontend {
  explicit SleepyFrontend(FakeWall& w) : wall(w) {}
  void present(const pc::Frame& f) override {
    ++presents;
    if (pc) latest_present_ns = std::min(latest_present_ns, pc->clock().ahead_ns());
    blink_turns += f.blink_on != last_blink_on;
    last_blink_on = f.blink_on;
  }
  void idle(pc::HostPort& port, int64_t wall_ns) override {
    ++idles;
    if (wall_ns <= 0) return;
    ++sleeps;
    auto deadline = wall.t + std::chrono::nanoseconds(wall_ns);
    if (key_at && *key_at <= deadline) {
      wall.sleep_for(std::max(*key_at - wall.t, std::chrono::nanoseconds(0)));
      key_at.reset();
      port.key_press(0x1C0D);  // Enter
      return;
    }
    wall.sleep_for(deadline - wall.t);
  }
  void resumed() override { ++resumes; }
  FakeWall& wall;
  const pc::Pc* pc = nullptr;
  std::optional<pc::WallSource::time_point> key_at;
  int idles = 0, sleeps = 0, resumes = 0, presents = 0, blink_turns = 0;
  bool last_blink_on = true;
  int64_t latest_present_ns = std::numeric_limits<int64_t>::max();  // least ahead at a present
};

pc::PcConfig realtime(FakeWall& wall) {
  pc::PcConfig c;
  c.pacing = pc::Pacing::realtime;
  c.time_of_day_ns = 0;
  c.wall = &wall;
  return c;
}

// Spends `ns` of emulated time in steps of 100 us, as the card's work does.
void run_for(pc::Pc& p, int64_t ns) {
  for (int64_t done = 0; done < ns; done += 100'000) p.spend(100'000);
}

// The card's own wait loops, pass by pass: TimerSeconds until the tick count has moved on
// `ticks` times, ReadKey until a key comes.
void wait_ticks(pc::Pc& p, int ticks) {
  uint32_t start = p.bda().dword(pc::bda::kTickCount);
  for (;;) {
    pc::Call call(p, pc::Call::poll);
    p.spend(p.profile().clock_read_ns);
    uint32_t now = p.bda().dword(pc::bda::kTickCount);
    p.note_poll(pc::Pc::PollKind::clock, now);
    if (now - start >= static_cast<uint32_t>(ticks)) return;
  }
}
// A realtime PC with a sleepy frontend, 20 ms into its run (the first frame out of the way).
struct Rig {
  Rig() {
    p.set_frontend(&front);
    run_for(p, 20 * kMs);
  }
  ~Rig() { p.set_frontend(nullptr); }
  FakeWall wall;
  SleepyFrontend front{wall};
  pc::Pc p{realtime(wall)};
};

uint16_t wait_key(pc::Pc& p) {
  for (;;) {
    pc::Call call(p, pc::Call::poll);
    p.spend(p.profile().key_poll_ns);
    auto word = p.bios_read_key();
    p.note_poll(pc::Pc::PollKind::keyboard, word.value_or(0));
    if (word) return *word;
  }
}

TEST(Pacing, AheadOfTheWallClockThePcSleepsWithOrWithoutAFrontend) {
  for (bool with_frontend : {true, false}) {
    FakeWall wall;
    SleepyFrontend front(wall);
    pc::Pc p(realtime(wall));
    if (with_frontend) p.set_frontend(&front);
    for (int i = 0; i < 100; ++i) {
      run_for(p, kMs);
      EXPECT_LE(p.clock().ahead_ns(), 9 * kMs) << "never more than the threshold and a pacing step ahead";
    }
    int64_t wall_ns = (wall.t - pc::WallSource::time_point{}).count();
    EXPECT_GE(wall_ns, 91 * kMs) << with_frontend;
    EXPECT_LE(wall_ns, 100 * kMs) << with_frontend;
    EXPECT_EQ(front.idles > 0, with_frontend);
    p.set_frontend(nullptr);
  }
}

TEST(Pacing, ThroughAWaitOfTheCardThePcSleepsUntilJustBeforeTheTickThatEndsIt) {
  Rig r;
  for (int tick = 0; tick < 36; ++tick) {  // two seconds
    wait_ticks(r.p, 1);
    // The card sees the tick on time: neither late nor more than a pacing sleep early.
    EXPECT_GE(r.p.clock().ahead_ns(), 0) << tick;
    EXPECT_LE(r.p.clock().ahead_ns(), 9 * kMs) << tick;
  }
  EXPECT_LE(r.front.sleeps, 2 * 36) << "once a tick or so, not once each 8 ms";
}

TEST(Pacing, WhatShowsDuringAWaitComesOnTime) {
  enum class Shown { frame, blink, input };
  for (Shown shown : {Shown::frame, Shown::blink, Shown::input}) {
    Rig r;
    pc::Pc& p = r.p;
    r.front.pc = &p;
    r.front.presents = 0;
    int64_t input_ahead = std::numeric_limits<int64_t>::max();
    pc::BoundaryHook hook;
    if (shown == Shown::frame) p.vram_write16(p.display_base(), 0x1E41);  // a cell still to show
    if (shown == Shown::blink) {
      p.vram_write16(p.display_base(), 0x9E41);  // a blinking cell
      run_for(p, 20 * kMs);
    }
    if (shown == Shown::input) {
      int64_t due = p.now_ns() + 30 * kMs;
      p.expect_input_at(due);
      hook = p.add_boundary_hook([&p, &input_ahead, due] {
        if (p.now_ns() >= due) input_ahead = std::min(input_ahead, p.clock().ahead_ns());
      });
    }
    wait_ticks(p, 12);  // over half a second: a turn of the blink phase
    EXPECT_GE(r.front.latest_present_ns, 0) << "a frame came late " << static_cast<int>(shown);
    if (shown == Shown::frame) {
      EXPECT_GE(r.front.presents, 1);
    } else if (shown == Shown::blink) {
      EXPECT_GE(r.front.blink_turns, 1);
    } else {
      EXPECT_GE(input_ahead, 0) << "scripted input came late";
    }
  }
}

TEST(Pacing, ARecordingBesideADisplayOrWithNoneGetsEveryFrameAtItsInstantAndTheWaitsAreSlept) {
  struct Recorder final : pc::FrameSink {
    std::vector<int64_t> at;
    std::vector<uint16_t> first_cell;
    void frame(const pc::Frame& f, int64_t t_ns) override {
      at.push_back(t_ns);
      first_cell.push_back(f.cells.at(0));
    }
    host::Result<void> finish(const pc::Frame&, int64_t) override { return {}; }
  };
  for (bool display : {false, true}) {
    FakeWall wall;
    SleepyFrontend front(wall);
    pc::Pc p(realtime(wall));
    Recorder rec;
    if (display) p.set_frontend(&front);
    p.add_frame_sink(&rec);
    run_for(p, 20 * kMs);
    int64_t written_ns = p.now_ns();
    p.vram_write16(p.display_base(), 0x1E41);
    wait_ticks(p, 36);  // two seconds
    const int64_t frame_ns = p.adapter().frame_ns();
    ASSERT_GE(rec.at.size(), 2u) << display;
    for (int64_t t : rec.at) EXPECT_LE(t % frame_ns, kMs / 5) << "at a refresh " << display;
    EXPECT_EQ(rec.first_cell.back(), 0x1E41);
    auto shown = std::find(rec.first_cell.begin(), rec.first_cell.end(), 0x1E41) - rec.first_cell.begin();
    EXPECT_LE(rec.at[static_cast<size_t>(shown)], written_ns + frame_ns) << "at the next refresh";
    // The display sleeps in its idle (on the same wall); with none the PC sleeps itself.
    EXPECT_LE(wall.sleeps, 2 * 36) << "once a tick or so " << display;
    EXPECT_EQ(front.sleeps > 0, display);
    if (display) {
      EXPECT_EQ(front.presents, static_cast<int>(rec.at.size())) << "the same frames";
    }
    p.remove_frame_sink(&rec);
    p.set_frontend(nullptr);
  }
}

TEST(Pacing, AKeyWakesTheSleepThroughAWaitAndIsTakenAtOnce) {
  Rig r;
  const auto key_at = r.wall.t + 500ms;
  r.front.key_at = key_at;
  EXPECT_EQ(wait_key(r.p), 0x1C0D);
  EXPECT_EQ(r.wall.t, key_at) << "no sleep after the key came";
  EXPECT_LE(r.p.clock().ahead_ns(), 0) << "nor is the key taken ahead of the wall clock";
  EXPECT_LE(r.front.sleeps, 10) << "a key wait sleeps long";
}

TEST(Pacing, WithSoundToFeedAWaitIsPacedAsAnyWork) {
  struct NullSink final : pc::SpeakerSink {
    void tone(int64_t, double) override {}
  } sink;
  Rig r;
  r.p.speaker().add_sink(&sink);
  int sleeps = r.front.sleeps;
  for (int tick = 0; tick < 5; ++tick) {
    wait_ticks(r.p, 1);
    EXPECT_GE(r.p.clock().ahead_ns(), 0) << "never behind the sound";
  }
  EXPECT_GE(r.front.sleeps - sleeps, 5 * 55 / 9) << "a sleep each 8 ms or so";
  r.p.speaker().remove_sink(&sink);
}

TEST(Pacing, AStallReanchorsTheClockInsteadOfRacingToCatchUp) {
  struct Case {
    std::chrono::nanoseconds stall;
    bool reanchors;
  };
  for (const Case& c : {Case{1s, true}, Case{100ms, false}}) {
    FakeWall wall;
    SleepyFrontend front(wall);
    pc::Pc p(realtime(wall));
    p.set_frontend(&front);
    run_for(p, 10 * kMs);
    wall.t += c.stall;  // a suspend, a slow host
    int64_t slept = wall.slept_ns;
    run_for(p, 2 * kMs);
    EXPECT_EQ(front.resumes, c.reanchors ? 1 : 0) << c.stall.count();
    if (c.reanchors) {
      // From the present on, emulated time keeps pace again: twenty more ms sleep about twenty.
      EXPECT_GE(p.clock().ahead_ns(), -kMs);
      slept = wall.slept_ns;
      run_for(p, 20 * kMs);
      EXPECT_GE(wall.slept_ns - slept, 11 * kMs);
    } else {
      EXPECT_EQ(wall.slept_ns, slept) << "behind the wall clock the PC does not sleep";
      EXPECT_LT(p.clock().ahead_ns(), -80 * kMs);
    }
    p.set_frontend(nullptr);
  }
}

TEST(Pacing, TheWallInstantOfAnEmulatedInstantFollowsTheAnchor) {
  FakeWall wall;
  wall.t += 5s;
  pc::Pc p(realtime(wall));
  p.anchor_pacing();
  const auto t0 = wall.t;
  EXPECT_EQ(p.clock().wall_time_of(p.now_ns() + 5 * kMs), t0 + 5ms);
  run_for(p, 3 * kMs);  // no frontend: it sleeps on the wall
  EXPECT_EQ(p.clock().wall_time_of(p.now_ns() + 5 * kMs), t0 + 8ms);
  wall.t += 10s;
  p.anchor_pacing();
  EXPECT_EQ(p.clock().wall_time_of(p.now_ns()), wall.t);
}

}  // namespace
