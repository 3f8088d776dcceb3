// The transitions, observed on the emulated screen step by step: the screen is kept at every
// step boundary (before each toolkit call), and States() leaves one picture per change.
#include <set>

#include "tests/scrndisp/rig.h"

namespace scrndisp_test {
namespace {

constexpr int kRows = 25;

// Old on the screen, New in a band of the same rows.
struct Scene {
  Rig rig;
  Cells old = Pattern(kRows, OldCell);
  Cells fresh = Pattern(kRows, NewCell);
  Scene() { rig.Show(old); }
  // The screen's states as `effect` plays (see Rig::States).
  std::vector<Frame> Play(const std::function<void()>& effect) {
    rig.Record(effect);
    return rig.States();
  }
};

// A screen of old cells with the columns [c1, c2] of every row replaced by f(r, c).
template <typename F>
Cells WithColumns(Cells base, int rows, int c1, int c2, F f) {
  for (int r = 1; r <= rows; ++r)
    for (int c = c1; c <= c2; ++c) At(base, r, c) = f(r, c);
  return base;
}

int64_t Gap(const std::vector<Frame>& st, size_t i) { return st[i + 1].t_ns - st[i].t_ns; }

// Emulated time of a pause of n units, a little slack allowed for the copies around it.
::testing::AssertionResult IsPause(int64_t gap_ns, int64_t n, int64_t unit_ns, int64_t slack_ns = 200'000) {
  if (gap_ns >= n * unit_ns && gap_ns < n * unit_ns + slack_ns) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << gap_ns << " ns is not a pause of " << n << " units of " << unit_ns;
}

TEST(SlideInScreen, HalvesComeInFromBothEdgesAndMeetSlowingDown) {
  Scene s;
  // As the card calls it: 2001 elements, element 0 unused, start 1.
  Cells image(2001, 0);
  std::copy(s.fresh.begin(), s.fresh.end(), image.begin() + 1);
  auto st = s.Play([&] { s.rig.screen.SlideInScreen(image, 1); });
  ASSERT_EQ(st.size(), 80u);  // the start, two copies in each of 39 steps, the final copy
  int64_t unit = s.rig.UnitNs(s.rig.screen.slide_count());
  for (int step = 1; step <= 39; ++step) {
    Cells want = WithColumns(s.old, kRows, 1, step, [&](int r, int c) { return NewCell(r, 40 - step + c); });
    want = WithColumns(want, kRows, 81 - step, 80, [&](int r, int c) { return NewCell(r, c - 40 + step); });
    EXPECT_TRUE(SameScreen(st[2 * step].cells, want)) << "after step " << step;
    EXPECT_TRUE(IsPause(Gap(st, 2 * static_cast<size_t>(step)), step, unit)) << "after step " << step;
  }
  EXPECT_TRUE(SameScreen(st.back().cells, s.fresh));

  // Measured once per run: a second slide takes only its 780 units (and its copies).
  uint32_t count = s.rig.screen.slide_count();
  s.rig.Show(s.old);
  int64_t t0 = s.rig.pc.now_ns();
  s.rig.screen.SlideInScreen(image, 1);
  EXPECT_EQ(s.rig.screen.slide_count(), count);
  EXPECT_TRUE(IsPause(s.rig.pc.now_ns() - t0, 780, unit, 1'000'000));
}

TEST(EffectCurtainsOpen, OldHalvesPartOneColumnAStepUncoveringNew) {
  Scene s;
  auto st = s.Play([&] { s.rig.screen.EffectCurtainsOpen(s.old, 0, s.fresh, 0); });
  ASSERT_EQ(st.size(), 1u + 39 * 3 + 1);  // three copies a step, then all of New
  int64_t unit = s.rig.UnitNs(s.rig.screen.curtains_count());
  for (int c = 40; c >= 2; --c) {
    size_t k = static_cast<size_t>(41 - c);
    // The pause comes before the step's copies.
    if (k > 1) {
      EXPECT_TRUE(IsPause(Gap(st, 3 * k - 3), c, unit)) << "before step c = " << c;
    }
    Cells want = WithColumns(s.old, kRows, 1, c - 1, [&](int r, int x) { return OldCell(r, 41 - c + x); });
    want = WithColumns(want, kRows, 82 - c, 80, [&](int r, int x) { return OldCell(r, x - 41 + c); });
    want = WithColumns(want, kRows, c, 81 - c, NewCell);
    EXPECT_TRUE(SameScreen(st[3 * k].cells, want)) << "after step c = " << c;
  }
  EXPECT_TRUE(SameScreen(st.back().cells, s.fresh));
}

TEST(EffectDissolve, CopiesEveryCellOnceInFourInterleavedPasses) {
  for (int rows : {25, 6, 1}) {
    SCOPED_TRACE(rows);
    Scene s;
    Cells band = Pattern(rows, NewCell);
    s.rig.Record([&] { s.rig.screen.EffectDissolve(band, 0); });
    // One single-cell copy per cell: every boundary shows a new picture.
    size_t copies = 80 * static_cast<size_t>(rows);
    ASSERT_EQ(s.rig.frames.size(), copies + 1);
    auto st = s.rig.States();
    ASSERT_EQ(st.size(), copies + 1);
    std::set<size_t> seen;
    for (size_t i = 1; i < st.size(); ++i) {
      std::vector<size_t> changed;
      for (size_t j = 0; j < st[i].cells.size(); ++j)
        if (st[i].cells[j] != st[i - 1].cells[j]) changed.push_back(j);
      ASSERT_EQ(changed.size(), 1u) << "copy " << i;
      size_t j = changed[0];
      ASSERT_LT(j / 80, static_cast<size_t>(rows)) << "copy " << i;
      EXPECT_EQ(st[i].cells[j], band[j]);
      EXPECT_TRUE(seen.insert(j).second) << "cell copied twice";
    }
    // The first cell is in the group's bottom row; pass p draws the cells whose column,
    // shifted by the row within its group of four, is p + 1 modulo 4.
    EXPECT_EQ(st[1].cells[rows >= 4 ? 3 * 80 + 6 : 3], band[rows >= 4 ? 3 * 80 + 6 : 3]);
    for (int pass = 1; pass <= 4; ++pass) {
      Cells want = s.old;
      for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 80; ++c)
          if (((c - 1 - (r - 1) % 4) % 4 + 4) % 4 >= 4 - pass) At(want, r, c) = NewCell(r, c);
      EXPECT_TRUE(SameScreen(st[20 * static_cast<size_t>(rows * pass)].cells, want)) << "after pass " << pass;
    }
  }
}

struct Rect {
  int top, left, bottom, right;
  bool operator==(const Rect&) const = default;
};

// The rectangle of New cells on a screen that is otherwise Old, if it is one.
std::optional<Rect> NewRectangle(const Cells& screen) {
  Rect box{99, 99, 0, 0};
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= 80; ++c)
      if (At(screen, r, c) == NewCell(r, c))
        box = {std::min(box.top, r), std::min(box.left, c), std::max(box.bottom, r), std::max(box.right, c)};
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= 80; ++c) {
      bool inside = r >= box.top && r <= box.bottom && c >= box.left && c <= box.right;
      if (At(screen, r, c) != (inside ? NewCell(r, c) : OldCell(r, c))) return std::nullopt;
    }
  return box;
}

TEST(EffectBoxGrow, GrowsFromTheCentreTwoColumnsAStep) {
  struct Case {
    Rect image;
    int pause_units;
    std::vector<Rect> blocks;  // the first ones, in order
    size_t steps;
    Rect last;
  };
  const Case cases[] = {
      {{10, 10, 20, 30},
       10,
       {{15, 20, 15, 20},
        {13, 18, 17, 22},
        {12, 16, 18, 24},
        {10, 14, 20, 26},
        {10, 12, 20, 28},
        {10, 10, 20, 30}},
       6,
       {10, 10, 20, 30}},
      {{1, 1, 25, 80}, 11, {{13, 40, 13, 40}}, 20, {1, 2, 25, 78}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.image.bottom);
    Scene s;
    for (int call = 1; call <= 2; ++call) {  // measured anew at every call
      s.rig.Show(s.old);
      s.rig.Record([&] {
        s.rig.screen.EffectBoxGrow(static_cast<int16_t>(k.image.top), static_cast<int16_t>(k.image.left),
                                   static_cast<int16_t>(k.image.bottom), static_cast<int16_t>(k.image.right),
                                   s.fresh, 0);
      });
      auto st = s.rig.States();
      bool final_adds = k.last != k.image;
      ASSERT_EQ(st.size(), 1 + k.steps + (final_adds ? 1 : 0));
      EXPECT_GE(Gap(st, 0), pc::kNsPerSecond * 65536 / pc::kPitHz) << "no calibration";
      int64_t unit = s.rig.UnitNs(s.rig.timing.CalibrateDelay());
      for (size_t i = 1; i <= k.steps; ++i) {
        auto box = NewRectangle(st[i].cells);
        ASSERT_TRUE(box) << "step " << i;
        if (i <= k.blocks.size()) {
          EXPECT_EQ(*box, k.blocks[i - 1]) << "step " << i;
        }
        EXPECT_EQ(box->left, k.blocks[0].left - 2 * static_cast<int>(i - 1)) << "step " << i;
        if (i < st.size() - 1) {
          EXPECT_TRUE(IsPause(Gap(st, i), k.pause_units, unit)) << "after step " << i;
        }
      }
      EXPECT_EQ(*NewRectangle(st[k.steps].cells), k.last);
      EXPECT_EQ(*NewRectangle(st.back().cells), k.image);
    }
  }
}

TEST(EffectBlinds, EightStripsWidenOneColumnPerTick) {
  Scene s;
  auto st = s.Play([&] { s.rig.screen.EffectBlinds(s.fresh, 0); });
  ASSERT_EQ(st.size(), 1u + 10 * 8);
  for (int j = 0; j <= 9; ++j) {
    Cells want = s.old;
    for (int k = 1; k <= 71; k += 10) want = WithColumns(want, kRows, k, k + j, NewCell);
    size_t i = 8 * static_cast<size_t>(j + 1);
    EXPECT_TRUE(SameScreen(st[i].cells, want)) << "after pass " << j;
    if (j < 9) {
      EXPECT_EQ(st[i + 1].ticks, st[i].ticks + 1) << "a tick between passes";
    }
  }
  EXPECT_TRUE(SameScreen(st.back().cells, s.fresh));
  EXPECT_EQ(s.rig.frames.back().ticks, s.rig.frames.front().ticks + 10);
}

TEST(EffectSlideRight, NewSlidesInFromTheLeftTwoColumnsAStep) {
  Scene s;
  auto st = s.Play([&] { s.rig.screen.EffectSlideRight(s.fresh, 0); });
  ASSERT_EQ(st.size(), 41u);
  for (int c = 2; c <= 80; c += 2) {
    Cells want = WithColumns(s.old, kRows, 1, c, [&](int r, int x) { return NewCell(r, 80 - c + x); });
    EXPECT_TRUE(SameScreen(st[static_cast<size_t>(c / 2)].cells, want)) << "c = " << c;
  }
}

TEST(EffectPushDown, NewEntersFromTheTopOneRowPerTick) {
  Scene s;
  auto st = s.Play([&] { s.rig.screen.EffectPushDown(s.fresh, 0); });
  ASSERT_EQ(st.size(), 1u + 24 * 2 + 1);  // a scroll and a copy a step, then all of New
  for (int step = 1; step <= 24; ++step) {
    Cells want = s.old;
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= 80; ++c)
        At(want, r, c) = r <= step ? NewCell(kRows - step + r, c) : OldCell(r - step, c);
    size_t i = 2 * static_cast<size_t>(step);
    EXPECT_TRUE(SameScreen(st[i].cells, want)) << "after step " << step;
    // The scroll blanks the row that the copy fills, keeping its colours.
    for (int c = 1; c <= 80; ++c) At(want, step, c) = Blanked(OldCell(1, c));
    for (int r = 1; r < step; ++r)
      for (int c = 1; c <= 80; ++c) At(want, r, c) = NewCell(kRows - step + 1 + r, c);
    EXPECT_TRUE(SameScreen(st[i - 1].cells, want)) << "scroll of step " << step;
    if (step < 24) {
      EXPECT_EQ(st[i + 1].ticks, st[i].ticks + 1) << "a tick after step " << step;
    }
  }
  EXPECT_TRUE(SameScreen(st.back().cells, s.fresh));
}

TEST(EffectPushRight, NewEntersTwoColumnsAStepPushingOldOne) {
  Scene s;
  auto st = s.Play([&] { s.rig.screen.EffectPushRight(s.fresh, 0); });
  ASSERT_EQ(st.size(), 1u + 40 * 2 + 1);
  for (int i = 1; i <= 40; ++i) {
    int step_s = 2 * i - 1;
    Cells want =
        WithColumns(s.old, kRows, 1, step_s, [&](int r, int x) { return NewCell(r, 80 - step_s + x); });
    want = WithColumns(want, kRows, step_s + 1, 80, [&](int r, int x) { return OldCell(r, x - i); });
    EXPECT_TRUE(SameScreen(st[2 * static_cast<size_t>(i)].cells, want)) << "after step s = " << step_s;
  }
  EXPECT_TRUE(SameScreen(st.back().cells, s.fresh));
}

TEST(EffectPushLeft, NewEntersFromTheRightAndItsLastStepDrawsAll) {
  Scene s;
  s.rig.Record([&] { s.rig.screen.EffectPushLeft(s.fresh, 0); });
  EXPECT_EQ(s.rig.frames.size(), 39u * 2 + 1);  // no final copy
  auto st = s.rig.States();
  ASSERT_EQ(st.size(), 1u + 39 * 2);
  for (int i = 1; i <= 39; ++i) {
    int step_s = 79 - 2 * i;
    Cells want =
        WithColumns(s.old, kRows, step_s, 80, [&](int r, int x) { return NewCell(r, x - step_s + 1); });
    want = WithColumns(want, kRows, 1, step_s - 1, [&](int r, int x) { return OldCell(r, x + i); });
    EXPECT_TRUE(SameScreen(st[2 * static_cast<size_t>(i)].cells, want)) << "after step s = " << step_s;
  }
  EXPECT_TRUE(SameScreen(st.back().cells, s.fresh));
}

TEST(EffectPushUp, NewRisesFromTheBottomPushingOldUp) {
  Scene s;
  auto st = s.Play([&] { s.rig.screen.EffectPushUp(s.fresh, 0); });
  ASSERT_EQ(st.size(), 1u + 24 * 2 + 1);
  for (int step_s = kRows; step_s >= 2; --step_s) {
    int i = kRows - step_s + 1;
    Cells want = s.old;
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= 80; ++c)
        At(want, r, c) = r >= step_s ? NewCell(r - step_s + 1, c) : OldCell(r + i, c);
    EXPECT_TRUE(SameScreen(st[2 * static_cast<size_t>(i)].cells, want)) << "after step s = " << step_s;
  }
  EXPECT_TRUE(SameScreen(st.back().cells, s.fresh));
}

TEST(EffectPushDownAndUp, OneRowBandIsOnlyCopied) {
  for (bool down : {true, false}) {
    Scene s;
    Cells band = Pattern(1, NewCell);
    s.rig.Record([&] {
      if (down)
        s.rig.screen.EffectPushDown(band, 0);
      else
        s.rig.screen.EffectPushUp(band, 0);
    });
    EXPECT_EQ(s.rig.frames.size(), 2u) << "one copy, no scroll";
    Cells want = s.old;
    std::copy(band.begin(), band.end(), want.begin());
    EXPECT_TRUE(SameScreen(s.rig.frames.back().cells, want));
  }
}

TEST(EffectRollingWipe, BoundaryMovesLeftDraggingABandOfOld) {
  Scene s;
  auto st = s.Play([&] { s.rig.screen.EffectRollingWipe(s.old, 0, s.fresh, 0); });
  // Steps 79 to 3: Old column, scroll, New columns; steps 2 and 1 have no scroll.
  ASSERT_EQ(st.size(), 1u + 77 * 3 + 2 * 2);
  int64_t unit = s.rig.UnitNs(s.rig.screen.rolling_count());

  // The first step: Old's column 80 into column 79, columns 77-79 two to the left, New's
  // columns 79 and 80.
  Cells want = s.old;
  for (int r = 1; r <= kRows; ++r) {
    At(want, r, 77) = OldCell(r, 80);
    At(want, r, 78) = Blanked(OldCell(r, 78));
    At(want, r, 79) = NewCell(r, 79);
    At(want, r, 80) = NewCell(r, 80);
  }
  EXPECT_TRUE(SameScreen(st[3].cells, want));
  for (int c = 79; c >= 1; --c) {
    size_t end = c >= 3 ? 3 * static_cast<size_t>(80 - c) : 3 * 77 + 2 * static_cast<size_t>(3 - c);
    if (c >= 3) {
      EXPECT_TRUE(IsPause(Gap(st, end - 2), 9, unit)) << "c = " << c;
    }
    int band_left = std::max(1, c - std::clamp(81 - c, 1, 10));
    for (int r = 1; r <= kRows; ++r) {
      for (int x = c; x <= 80; ++x) {
        EXPECT_EQ(At(st[end].cells, r, x), NewCell(r, x)) << "c = " << c;
      }
      for (int x = 1; x < band_left && c >= 3; ++x) {
        EXPECT_EQ(At(st[end].cells, r, x), OldCell(r, x)) << "c = " << c;
      }
    }
  }
  EXPECT_TRUE(SameScreen(st.back().cells, s.fresh));
}

}  // namespace
}  // namespace scrndisp_test
