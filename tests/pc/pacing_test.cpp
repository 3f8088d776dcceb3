// Realtime pacing against a wall clock of the test's own: sleeping when ahead, re-anchoring
// after a stall, the wall instant of an emulated instant. Runs in milliseconds.
#include <gtest/gtest.h>

#include <chrono>

#include "pc/pc.h"

namespace {

using namespace std::chrono_literals;
constexpr int64_t kMs = 1'000'000;

struct FakeWall final : pc::WallSource {
  time_point t{};
  int64_t slept_ns = 0;
  time_point now() const override { return t; }
  void sleep_for(std::chrono::nanoseconds ns) override {
    t += ns;
    slept_ns += ns.count();
  }
};

// A frontend whose idle sleeps on the fake wall, as a real one sleeps in poll().
struct SleepyFrontend : pc::Frontend {
  explicit SleepyFrontend(FakeWall& w) : wall(w) {}
  void present(const pc::Frame&) override {}
  void idle(pc::HostPort&, int64_t wall_ns) override {
    ++idles;
    if (wall_ns > 0) wall.sleep_for(std::chrono::nanoseconds(wall_ns));
  }
  void resumed() override { ++resumes; }
  FakeWall& wall;
  int idles = 0, resumes = 0;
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
