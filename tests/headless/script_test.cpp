/*
 * Checks both halves of the headless script: the parser, which turns text into a list of timed
 * actions or an error naming the line, and the runner, which plays those actions into a machine
 * while the toolkit waits on timer ticks.
 */
#include "frontends/headless/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "pc/keys.h"
#include "tests/support/temp_dir.h"
#include "toolkit/timing.h"

namespace {

using frontends::headless::parse_script;
using frontends::headless::Script;

TEST(Script, ParsesAbsoluteAndRelativeTimes) {
  // A time with a plus counts from the action before it: 1.5 + 0.25 = 1.75 s, and 3 + 1 = 4 s. The
  // comment and the blank line yield no action, so six lines give four.
  auto parsed = parse_script("# comment\n\n1.5 key Enter\n+0.25 text ab c\n3 dump out.bin\n+1 quit\n", "s");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const Script& s = *parsed;
  ASSERT_EQ(s.actions.size(), 4u);
  EXPECT_EQ(s.actions[0].t_ns, 1'500'000'000);
  EXPECT_EQ(s.actions[0].keys, std::vector<uint16_t>{pc::kKeyEnter});
  EXPECT_EQ(s.actions[1].t_ns, 1'750'000'000);
  EXPECT_EQ(s.actions[1].keys.size(), 4u);  // "ab c"
  EXPECT_EQ(s.actions[2].argument, "out.bin");
  EXPECT_EQ(s.actions[3].t_ns, 4'000'000'000);
}

TEST(Script, BadLinesNameTheLine) {
  struct Case {
    const char* text;
    const char* message_part;
  };
  for (const Case& c :
       {Case{"1 key F13", "s:1: unknown key"}, Case{"x key Enter", "s:1: bad time"},
        Case{"1 jump", "s:1: unknown action"}, Case{"2 key a\n1 key b", "s:2: time goes backwards"},
        Case{"1 dump", "s:1: dump needs"}, Case{"1", "s:1: a time and an action"},
        Case{"1 quit now", "s:1: quit takes nothing"}, Case{"-1 key a", "s:1: bad time"}}) {
    auto parsed = parse_script(c.text, "s");
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_NE(parsed.error().find(c.message_part), std::string::npos) << parsed.error();
  }
}

TEST(ScriptRunner, ActionsRunAtBoundariesOnceTheirTimeHasCome) {
  test_support::TempDir temp("qmr92_script_test");
  const std::filesystem::path& dir = temp.path();
  auto dump = (dir / "d.bin").string();
  auto s = parse_script("0.1 key x\n0.2 dump " + dump + "\n0.3 quit\n", "s");
  ASSERT_TRUE(s.ok()) << s.error();
  pc::PcConfig config;
  config.time_of_day_ns = 9 * 3600 * pc::kNsPerSecond;
  pc::Pc p(config);
  frontends::headless::ScriptRunner runner(p, std::move(*s));
  toolkit::Timing timing(p);
  timing.ClearKeyBuffer();
  EXPECT_FALSE(p.bios_key_waiting());
  try {
    for (int i = 0; i < 100; ++i) {
      int64_t entry = p.now_ns();  // the boundary before the call comes at this time
      timing.WaitTicks(1);
      // The time at entry decides, not the time at return. A tick is about 55 ms, so a wait
      // entered at 55 ms ends past 100 ms and still must not show the key, because the runner acts
      // at the boundary before a call. Entries from 90 to 100 ms are left unchecked.
      if (entry < 90'000'000) {
        EXPECT_FALSE(p.bios_key_waiting()) << entry;
      } else if (entry >= 100'000'000) {
        EXPECT_TRUE(p.bios_key_waiting()) << entry;
      }
    }
    FAIL() << "quit did not end the run";
  } catch (const pc::RunEnded& e) {
    EXPECT_EQ(e.status, pc::kEndedAsAskedStatus);
  }
  // The dump is a text screen of 25 rows by 80 columns with two bytes a cell, 4000 in all.
  EXPECT_EQ(std::filesystem::file_size(dump), 25u * 80 * 2);
}

}  // namespace
