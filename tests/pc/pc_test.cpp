/*
 * Runs small scenarios on an emulated PC and checks what a program on it would see: tick count,
 * retrace bits, text rows, keys, and how a run ends. Each test builds its own machines, so no
 * state passes from one test to another. Emulated time moves when a test spends it, spins or reads
 * a port, and the results are read back from the BIOS data area, the ports and the BIOS calls. A
 * pc::Call marks a step into the machine: hooks run once for the outermost one, and a requested
 * end is thrown as it is constructed.
 */
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frontends/headless/script.h"
#include "pc/keys.h"
#include "runtime/console.h"
#include "toolkit/video.h"

namespace {

// The name must be one that find_adapter knows, since its result is dereferenced at once. The time
// of day counts nanoseconds from midnight.
pc::PcConfig config_with(const std::string& adapter, int64_t tod_ns = 0) {
  pc::PcConfig c;
  c.adapter = *pc::find_adapter(adapter);
  c.time_of_day_ns = tod_ns;
  return c;
}

TEST(Clock, TicksAdvanceAtThePitRateAndWrapAtMidnight) {
  // One hour is 65543 ticks (3600 * 1193182 / 65536, rounded down).
  pc::Pc a(config_with("vga", 0));
  a.spend(3600 * pc::kNsPerSecond);
  EXPECT_EQ(a.bda().dword(pc::bda::kTickCount), 65543u);

  // Starts one second before midnight, so two seconds later the count stands about one second into
  // the new day, near 18 ticks. Without the wrap it would be above 1.5 million.
  pc::Pc b(config_with("vga", pc::kNsPerDay - pc::kNsPerSecond));
  EXPECT_EQ(b.bda().byte(pc::bda::kMidnightFlag), 0);
  b.spend(2 * pc::kNsPerSecond);
  EXPECT_LT(b.bda().dword(pc::bda::kTickCount), 40u);
  EXPECT_EQ(b.bda().byte(pc::bda::kMidnightFlag), 1);
}

TEST(Clock, SpinUntilEndsWithTheFirstPassAtOrAfterTheTime) {
  pc::Pc p(config_with("vga"));
  int64_t t0 = p.now_ns();
  // Three passes of 300 ns reach only 900, short of 1000; the fourth ends at 1200. The return
  // value is the number of passes.
  EXPECT_EQ(p.spin_until(t0 + 1000, 300), 4);
  EXPECT_EQ(p.now_ns(), t0 + 1200);
}

TEST(CrtStatus, HerculesBit7TogglesAndMdaDoesNot) {
  for (auto [name, toggles] : {std::pair{"hercules", true}, std::pair{"mda", false}}) {
    pc::Pc p(config_with(name));
    bool seen_change = false;
    uint8_t first = p.in(0x3BA) & 0x80;
    // Nothing but the reads moves time here, so each read has to cost some for the bit ever to
    // change. Comparing with the first reading makes the starting level irrelevant.
    for (int i = 0; i < 40000 && !seen_change; ++i) seen_change = (p.in(0x3BA) & 0x80) != first;
    EXPECT_EQ(seen_change, toggles) << name;
  }
}

TEST(CrtStatus, CgaRetraceBitsFollowTheScan) {
  pc::Pc p(config_with("cga"));
  const auto& a = p.adapter();
  double line_ns = 1e9 / a.line_rate_hz;
  // Early in a visible line: display enabled; late in it: horizontal retrace; below the
  // active lines: vertical retrace (bits 0 and 3).
  EXPECT_EQ(p.crt_status_at(0x3DA, static_cast<int64_t>(line_ns * 0.1)) & 0x09, 0x00);
  EXPECT_EQ(p.crt_status_at(0x3DA, static_cast<int64_t>(line_ns * 0.95)) & 0x09, 0x01);
  // A tenth of the way into a line, where a visible line would show bit 0 clear. Both bits set
  // therefore come from being below the picture, not from the horizontal retrace.
  EXPECT_EQ(p.crt_status_at(0x3DA, static_cast<int64_t>(line_ns * (a.active_lines + 2.1))) & 0x09, 0x09);
  EXPECT_EQ(p.crt_status_at(0x3BA, 0), 0xFF);  // no monochrome card here
}

TEST(CrtStatus, AWaitForAStatusThePortNeverShowsIsAnError) {
  pc::Pc p(config_with("vga"));
  p.spin_port_until(0x3DA, 0x08, 0x08);  // the vertical retrace comes within a frame
  EXPECT_EQ(p.crt_status_at(0x3DA, p.now_ns()) & 0x08, 0x08);
  EXPECT_THROW(p.spin_port_until(0x3DA, 0x80, 0x80), std::logic_error);  // bit 7 is never set
  // 0FFh has bit 0 set, so the wanted 0 can never come; the wait must throw rather than spin
  // forever.
  EXPECT_THROW(p.spin_port_until(0x3BA, 0x01, 0x00), std::logic_error);  // no such port: 0FFh
}

TEST(VideoBios, RowCountsFollowTheAdapter) {
  struct Case {
    const char* adapter;
    int rows;
    bool allowed;
  };
  for (const Case& c :
       {Case{"vga", 50, true}, Case{"vga", 43, true}, Case{"ega", 43, true}, Case{"ega", 50, false},
        Case{"cga", 43, false}, Case{"mcga", 50, false}, Case{"vga", 30, false}}) {
    pc::Pc p(config_with(c.adapter));
    EXPECT_EQ(p.bios_set_text_rows(c.rows), c.allowed) << c.adapter << " " << c.rows;
    // A refused count must leave the 25 rows in place, and the BIOS data area must agree, holding
    // 24.
    EXPECT_EQ(p.text_rows(), c.allowed ? c.rows : 25);
    EXPECT_EQ(p.bda().byte(pc::bda::kRowsMinusOne), (c.allowed ? c.rows : 25) - 1);
  }
}

TEST(Keyboard, TrappedKeySetsItsFlagInsteadOfEnteringTheBuffer) {
  pc::Pc p(config_with("vga"));
  p.set_key_trap(10, true);
  p.key_press(pc::kKeyF10);
  EXPECT_FALSE(p.bios_key_waiting());
  // Taking the trap also clears it, so one press is reported once and the second call finds
  // nothing.
  EXPECT_TRUE(p.take_key_trap(10));
  EXPECT_FALSE(p.take_key_trap(10));
  p.set_key_trap(10, false);
  p.key_press(pc::kKeyF10);
  EXPECT_EQ(p.bios_read_key(), pc::kKeyF10);
}

TEST(Keyboard, AFullBufferDropsTheKey) {
  pc::Pc p(config_with("vga"));
  // The BIOS ring of 16 words keeps one slot free to tell full from empty, so it holds 15 keys.
  // "a" to "o" stay and the sixteenth, "p", is lost.
  for (int i = 0; i < 16; ++i) p.key_press(pc::ascii_key_word(static_cast<unsigned char>('a' + i)));
  int read = 0;
  while (auto w = p.bios_read_key()) {
    EXPECT_EQ(*w & 0xFF, 'a' + read);
    ++read;
  }
  EXPECT_EQ(read, 15);
}

TEST(Boundary, TakenOnlyAtTheOutermostCallAndNotWhileEnding) {
  pc::Pc p(config_with("vga"));
  int hooks = 0;
  pc::BoundaryHook counter = p.add_boundary_hook([&] { ++hooks; });
  {
    pc::Call outer(p);
    // Nested in outer, so it must not count as a boundary of its own: one hook run, not two.
    pc::Call inner(p);
  }
  EXPECT_EQ(hooks, 1);
  p.begin_ending();
  { pc::Call after(p); }
  EXPECT_EQ(hooks, 1);
}

// Whoever adds a hook owns it: an owner gone before its machine takes its hook along (the
// next step would otherwise call into freed memory), and a handle may outlive the machine.
TEST(Boundary, HooksGoWithTheirOwners) {
  pc::Pc p(config_with("vga"));
  toolkit::Video video(p);
  int kept = 0;
  pc::BoundaryHook keep = p.add_boundary_hook([&] { ++kept; });
  // The pointer is a temporary, so the Console is destroyed at the end of this statement, before
  // the machine takes its next step. The ScriptRunner below goes the same way.
  std::make_unique<runtime::Console>(p, "")->KeyTrapOn(10);
  auto script = frontends::headless::parse_script("0 key Enter\n", "s");
  ASSERT_TRUE(script.ok()) << script.error();
  std::make_unique<frontends::headless::ScriptRunner>(p, std::move(*script));
  {
    pc::BoundaryHook gone = p.add_boundary_hook([] { FAIL() << "a removed hook ran"; });
  }
  video.MonitorType();
  EXPECT_GE(kept, 2);

  // Hooks added and removed from within a hook take effect after the round, and one may
  // remove itself.
  std::vector<std::string> order;
  // Declared before the hooks that capture them by reference, so that those can fill or reset them
  // while running.
  pc::BoundaryHook late, self;
  pc::BoundaryHook adder = p.add_boundary_hook([&] {
    order.push_back("adder");
    // The adder runs in both rounds; the check keeps it from adding a second "late".
    if (!late.active()) late = p.add_boundary_hook([&] { order.push_back("late"); });
  });
  self = p.add_boundary_hook([&] {
    order.push_back("self");
    self.reset();
  });
  video.MonitorType();
  video.MonitorType();
  // In the first round "late" is added but not yet run, and "self" removes itself; the second
  // round then has only "adder" and "late".
  EXPECT_EQ(order, (std::vector<std::string>{"adder", "self", "adder", "late"}));

  auto machine = std::make_unique<pc::Pc>(config_with("vga"));
  pc::BoundaryHook outliving = machine->add_boundary_hook([] {});
  machine.reset();
  outliving.reset();  // the machine is gone: nothing to remove
}

TEST(RunControl, RequestedEndAndTimeLimitThrowRunEnded) {
  pc::Pc p(config_with("vga"));
  // Only notes the request; the exception comes with the next call.
  p.request_end(130);
  try {
    pc::Call c(p);
    FAIL() << "no RunEnded";
  } catch (const pc::RunEnded& e) {
    EXPECT_EQ(e.status, 130);
  }

  pc::PcConfig limited = config_with("vga");
  limited.max_time_ns = pc::kNsPerSecond;
  pc::Pc q(limited);
  try {
    // Asks for five seconds in steps of 1000 ns under a limit of one, so the spin itself must be
    // cut short, well before two.
    q.spin_until(5 * pc::kNsPerSecond, 1000);
    FAIL() << "no RunEnded";
  } catch (const pc::RunEnded& e) {
    EXPECT_EQ(e.status, pc::kEndedAsAskedStatus);
    EXPECT_LT(q.now_ns(), 2 * pc::kNsPerSecond);
  }
}

TEST(Keys, NamesRoundTrip) {
  for (const char* name : {"Enter", "Esc", "F10", "PgDn", "a", "Z", "5"}) {
    auto w = pc::key_word(name);
    ASSERT_TRUE(w) << name;
    EXPECT_EQ(pc::key_name(*w), name);
  }
  EXPECT_FALSE(pc::key_word("F13"));
  EXPECT_FALSE(pc::key_word("ab"));
}

}  // namespace
