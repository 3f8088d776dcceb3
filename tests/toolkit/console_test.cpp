/*
 * Feeds key words, times of day, command tails and cursor moves to an emulated PC and checks what
 * the console makes of them. Four of the tests build their own Machine, change it through its pc
 * or console member and read the result back, so no state passes between tests. The command-tail
 * test builds the Pc and the Console itself, because Machine gives its console an empty tail.
 */
#include "runtime/console.h"

#include <gtest/gtest.h>

#include "pc/keys.h"
#include "tests/toolkit/rig.h"

namespace {

using namespace toolkit_test;

TEST(Keyboard, AFullBufferDropsTheKeyAfterFifteen) {
  Machine m;
  const std::string typed = "abcdefghijklmnop";  // 16 keys
  for (char ch : typed) m.pc.key_press(pc::ascii_key_word(static_cast<unsigned char>(ch)));
  std::string read;
  // An empty string means that no key is waiting, which ends the loop; the 16th key, 'p', must be
  // missing from what was read.
  for (std::string k = m.console.ReadKey(); !k.empty(); k = m.console.ReadKey()) read += k;
  EXPECT_EQ(read, typed.substr(0, 15));
  m.pc.key_press(pc::ascii_key_word('z'));
  EXPECT_EQ(m.console.ReadKey(), "z") << "room again once read";
}

TEST(Keyboard, ReadKeyGivesOneCharacterOrZeroAndTheScanCode) {
  struct Case {
    uint16_t word;
    std::string want;
  };
  // A word with a character in its low byte gives that character. Where the low byte is 00h or E0h
  // the result is NUL and the high byte, so 48E0h reads the same as 4800h. The explicit length 2
  // keeps the string from ending at its NUL.
  const Case cases[] = {
      {pc::kKeyEnter, "\r"},
      {pc::kKeyEsc, "\x1b"},
      {pc::ascii_key_word('a'), "a"},
      {0x4800, std::string("\0\x48", 2)},  // Up
      {0x4400, std::string("\0\x44", 2)},  // F10, not trapped
      {0x48E0, std::string("\0\x48", 2)},  // Up of the separate cursor block
      {0x8600, std::string("\0\x86", 2)},  // F12
  };
  Machine m;
  for (const Case& c : cases) {
    m.pc.key_press(c.word);
    EXPECT_EQ(m.console.ReadKey(), c.want) << std::hex << c.word;
  }
  EXPECT_EQ(m.console.ReadKey(), "");
}

TEST(TimeOfDay, TimerSecondsFollowsTheDayAndRestartsAtMidnight) {
  // The tolerance is a little over one timer tick, about 0.055 s, since the time can be no finer
  // than the tick count.
  Machine noon("vga", "fast", 12 * 3600 * pc::kNsPerSecond);
  EXPECT_NEAR(noon.console.TimerSeconds(), 43200.0, 0.06);

  Machine late("vga", "fast", pc::kNsPerDay - pc::kNsPerSecond);
  EXPECT_NEAR(late.console.TimerSeconds(), 86399.0, 0.2);
  late.pc.spend(2 * pc::kNsPerSecond);
  const float after = late.console.TimerSeconds();
  EXPECT_GE(after, 0.0f);
  EXPECT_LT(after, 2.0f);
}

TEST(Console, CommandTailLosesLeadingBlanksEndsAtCrOrNulAndIsInCapitals) {
  struct Case {
    std::string tail, want;
  };
  for (const Case& c : {Case{"  /b --wav=x\rjunk", "/B --WAV=X"}, Case{"", ""}, Case{"   ", ""},
                        Case{std::string("ab\0cd", 5), "AB"}, Case{" \x84z", "\x84Z"}}) {
    pc::Pc p(Config());
    runtime::Console console(p, c.tail);
    EXPECT_EQ(console.CommandTail(), c.want) << c.tail;
  }
}

TEST(Console, MoveCursorKeepsWhatIsLeftOut) {
  Machine m;
  m.console.MoveCursor(12, 23, 0);
  EXPECT_FALSE(m.pc.cursor_visible());
  m.console.MoveCursor(std::nullopt, 40);
  EXPECT_EQ(m.console.CursorRow(), 12);
  EXPECT_EQ(m.console.CursorColumn(), 40);
  EXPECT_FALSE(m.pc.cursor_visible());
  m.console.MoveCursor(5, std::nullopt, 1);
  EXPECT_EQ(m.console.CursorRow(), 5);
  EXPECT_EQ(m.console.CursorColumn(), 40);
  EXPECT_TRUE(m.pc.cursor_visible());
}

}  // namespace
