// Host cost of the card's busy waits in fast pacing: one emulated minute of each kind.
#include <benchmark/benchmark.h>

#include "pc/pc.h"
#include "runtime/console.h"
#include "toolkit/timing.h"

namespace {

constexpr float kMinute = 60.0f;

void BM_TimerSecondsPauseMinute(benchmark::State& state) {
  for (auto _ : state) {
    pc::Pc pc;
    runtime::Console console(pc, "");
    float start = console.TimerSeconds();
    // The body is empty because the TimerSeconds call itself has to move emulated time on; the
    // loop has no other way to end.
    while (console.TimerSeconds() < start + kMinute) {
    }
    benchmark::DoNotOptimize(pc.now_ns());
  }
}
BENCHMARK(BM_TimerSecondsPauseMinute)->Unit(benchmark::kMillisecond);

void BM_WaitTicksMinute(benchmark::State& state) {
  for (auto _ : state) {
    pc::Pc pc;
    toolkit::Timing timing(pc);
    // At the PC timer's roughly 18.2 ticks a second, 1092 / 18.2 = 60.
    timing.WaitTicks(1092);  // 60 s of ticks
    benchmark::DoNotOptimize(pc.now_ns());
  }
}
BENCHMARK(BM_WaitTicksMinute)->Unit(benchmark::kMillisecond);

void BM_KeyWaitMinute(benchmark::State& state) {
  for (auto _ : state) {
    // The loop below compares the clock's absolute reading, not one taken at the start, so each
    // iteration needs its own new Pc.
    pc::Pc pc;
    runtime::Console console(pc, "");
    while (pc.now_ns() < 60 * pc::kNsPerSecond) benchmark::DoNotOptimize(console.ReadKey());
  }
}
BENCHMARK(BM_KeyWaitMinute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
