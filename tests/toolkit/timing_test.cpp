/*
 * Measures the delay and tick routines in emulated nanoseconds, so that costs can be compared
 * exactly where the routine's work is known. Each test gets a new machine from the fixture, notes
 * the clock or the tick count, calls one routine and compares the difference. Cases in a loop
 * share that machine, so each takes its own starting values, and Before() sets the distance to the
 * next tick where it matters.
 */
#include "toolkit/timing.h"

#include <gtest/gtest.h>

#include "pc/keys.h"
#include "tests/toolkit/rig.h"

namespace {

using namespace toolkit_test;

// The 386 profile: a delay-loop pass and a routine call both cost something, and differently.
class TimingTest : public ::testing::Test {
 protected:
  // The day starts at ten seconds past midnight while now_ns() counts from the machine's own
  // start; WaitTicksEndsAtTheNthTickBoundary converts between the two with this offset.
  TimingTest() : m_("vga", "386", 10 * pc::kNsPerSecond) {}
  int64_t Iteration() const { return m_.pc.profile().loop_iteration_ns; }
  int64_t CallCost() const { return m_.pc.profile().call_ns; }
  uint32_t Ticks() const { return m_.pc.bda().dword(pc::bda::kTickCount); }
  // Moves emulated time on to ns before a tick begins (ns below one tick).
  void Before(int64_t ns) {
    // If the next tick is nearer than ns, time first runs up to it, so that the step below cannot
    // be negative. With ns at 30 ms and a tick 10 ms away, it spends 10 ms, then about 25 ms of
    // the following 54.9 ms tick.
    if (m_.pc.next_tick_ns() - m_.pc.now_ns() < ns) m_.pc.spend(m_.pc.next_tick_ns() - m_.pc.now_ns());
    m_.pc.spend(m_.pc.next_tick_ns() - ns - m_.pc.now_ns());
  }

  Machine m_;
};

TEST_F(TimingTest, CalibratedDelayRunsCountOver44PlusOnePassesAUnit) {
  struct Case {
    int16_t n;
    uint32_t count;
    int64_t passes;
  };
  // The division drops its remainder: 44000 / 44 + 1 is 1001 passes, three units make 3003, and
  // 43999 / 44 + 1 is 1000. For n = 2 and count 88 it is 2 * 3 = 6.
  const Case cases[] = {
      {0, 0, 0},        {0, 44000, 0},    {0, 0xFFFFFFFF, 0},  // n = 0: back at once
      {40, 0, 40},                                             // count 0: one pass a unit
      {1, 44000, 1001}, {3, 44000, 3003}, {1, 43999, 1000},   {2, 88, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << ", count " << c.count);
    const int64_t t0 = m_.pc.now_ns();
    m_.timing.CalibratedDelay(c.n, c.count);
    EXPECT_EQ(m_.pc.now_ns() - t0, CallCost() + c.passes * Iteration());
  }
}

TEST_F(TimingTest, CalibrateDelayCountsTheLoopPassesOfOneTick) {
  // Starting 20 ms before a tick makes the alignment wait a known part of a tick, so the whole
  // call takes about 75 ms, between the one and two ticks allowed below.
  Before(20'000'000);
  const uint32_t t0 = Ticks();
  const int64_t start = m_.pc.now_ns();
  const uint32_t count = m_.timing.CalibrateDelay();
  const double tick_ns = 65536.0 * 1e9 / pc::kPitHz;
  EXPECT_NEAR(static_cast<double>(count), tick_ns / static_cast<double>(Iteration()), 2.0);
  EXPECT_EQ(Ticks(), t0 + 2) << "aligned with one tick, then measured over the next";
  const double lasted = static_cast<double>(m_.pc.now_ns() - start);
  EXPECT_GE(lasted, tick_ns);
  EXPECT_LE(lasted, 2 * tick_ns);

  // 44 units make about one tick, which is what the effects rely on.
  const int64_t t1 = m_.pc.now_ns();
  m_.timing.CalibratedDelay(44, count);
  EXPECT_NEAR(static_cast<double>(m_.pc.now_ns() - t1), tick_ns, tick_ns * 0.01);
}

TEST_F(TimingTest, WaitTicksEndsAtTheNthTickBoundary) {
  struct Case {
    int16_t n;
    int64_t before_tick_ns;  // how long before a tick the wait starts
  };
  for (const Case& c : {Case{1, 30'000'000}, Case{1, 30'000}, Case{3, 30'000'000}, Case{2, 54'000'000}}) {
    SCOPED_TRACE(::testing::Message()
                 << "WaitTicks(" << c.n << ") " << c.before_tick_ns << " ns before a tick");
    Before(c.before_tick_ns);
    const uint32_t t0 = Ticks();
    const int64_t first = m_.pc.next_tick_ns();
    m_.timing.WaitTicks(c.n);
    EXPECT_EQ(Ticks(), t0 + static_cast<uint32_t>(c.n));
    // The first boundary is turned into a tick number of the day, n - 1 more ticks are added, and
    // the result is turned back into machine time. The wait may overrun that boundary by one loop
    // pass at most.
    const int64_t boundary =
        pc::tick_start_ns(pc::ticks_at(10 * pc::kNsPerSecond + first) + c.n - 1) - 10 * pc::kNsPerSecond;
    EXPECT_GE(m_.pc.now_ns(), boundary);
    EXPECT_LT(m_.pc.now_ns(), boundary + Iteration() + 1);
  }
}

TEST_F(TimingTest, WaitTicksOfZeroOrLessReturnsAtOnce) {
  for (int16_t n : {int16_t{0}, int16_t{-5}, int16_t{-32768}}) {
    SCOPED_TRACE(n);
    const uint32_t t0 = Ticks();
    const int64_t start = m_.pc.now_ns();
    m_.timing.WaitTicks(n);
    // The call alone is charged, without a single loop pass, even for -32768.
    EXPECT_EQ(m_.pc.now_ns() - start, CallCost());
    EXPECT_EQ(Ticks(), t0);
  }
}

TEST_F(TimingTest, ClearKeyBufferDiscardsEveryKeyTypedAhead) {
  // Move head and tail away from the first slot first, as a session of typing would.
  for (char ch : std::string("abcdefghij"))
    m_.pc.key_press(pc::ascii_key_word(static_cast<unsigned char>(ch)));
  for (int i = 0; i < 10; ++i) m_.console.ReadKey();
  for (char ch : std::string("klmnopq")) m_.pc.key_press(pc::ascii_key_word(static_cast<unsigned char>(ch)));
  m_.timing.ClearKeyBuffer();
  // Both pointers must return to 1Eh, the first slot of the BIOS key buffer; equal pointers mean
  // an empty buffer.
  EXPECT_EQ(m_.pc.bda().word(pc::bda::kKeyboardHead), 0x1E);
  EXPECT_EQ(m_.pc.bda().word(pc::bda::kKeyboardTail), 0x1E);
  EXPECT_EQ(m_.console.ReadKey(), "");
  m_.pc.key_press(pc::kKeyEsc);
  EXPECT_EQ(m_.console.ReadKey(), "\x1b");
  EXPECT_EQ(m_.console.ReadKey(), "");
}

}  // namespace
