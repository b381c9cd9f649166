// skirmish_bench: the exchange loop of every fight, from a game-sized fight to
// the largest sides a record can hold.
//
//   skirmish/both_at/N   both sides N at 0.5 (fighters against fighters);
//                        N = 2^24 is the largest fight still drawn exchange
//                        by exchange, the ones above go in runs
//   skirmish/armor_max   armor of the largest single (stop -1000) against as
//                        many Berserkers at 0.6666
//
// Every run checks that one side ended at its stop; a run that does not fails
// the benchmark and the exit status.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

#include "game/skirmish.h"
#include "store/shared_blocks.h"

namespace {

void Check(benchmark::State& state, const kx::game::SkirmishResult& got, float a_stop, float b_stop) {
  if (!((got.a == a_stop) != (got.b == b_stop))) state.SkipWithError("no side ended at its stop");
}

void BothAt(benchmark::State& state) {
  const float n = static_cast<float>(state.range(0));
  uint64_t seed = 1;
  for (auto _ : state) {
    GAME.rnd.Seed(seed++);
    const kx::game::SkirmishResult got = kx::game::Skirmish(n, n, 0.5f, 0, 0);
    benchmark::DoNotOptimize(got);
    Check(state, got, 0, 0);
  }
}
BENCHMARK(BothAt)
    ->Name("skirmish/both_at")
    ->Arg(100)
    ->Arg(1 << 24)
    ->Arg(1000000000)
    ->Arg(int64_t{1000000000000000000})
    ->Unit(benchmark::kMillisecond);

void ArmorMax(benchmark::State& state) {
  constexpr float kMax = std::numeric_limits<float>::max();
  uint64_t seed = 1;
  for (auto _ : state) {
    GAME.rnd.Seed(seed++);
    const kx::game::SkirmishResult got = kx::game::Skirmish(kMax, kMax, 0.6666f, -1000, 0);
    benchmark::DoNotOptimize(got);
    Check(state, got, -1000, 0);
  }
}
BENCHMARK(ArmorMax)->Name("skirmish/armor_max")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
