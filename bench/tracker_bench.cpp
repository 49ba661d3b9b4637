// Speed of the tracker's hot path: world steps, neuron evaluation and a
// whole fitness evaluation as one generation performs it per individual.

#include <benchmark/benchmark.h>

#include "individual.h"
#include "land.h"
#include "settings.h"

namespace {

void world_step(benchmark::State& state)
{
    Tarvok_land land(7);
    uint64_t dist = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(land.step(dist % 2 ? LEFT : RIGHT, dist % 5));
        ++dist;
    }
}
BENCHMARK(world_step);

void world_construction(benchmark::State& state)
{
    uint64_t seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Tarvok_land(seed++));
}
BENCHMARK(world_construction);

// One evaluation run of 600 steps per iteration, as rep_per_gen 1 does.
void evaluate_fitness(benchmark::State& state)
{
    Settings::recreate();
    Settings::inst()->_rep_per_gen = 1;
    Individual individual;
    for (auto _ : state)
        benchmark::DoNotOptimize(individual.evaluate_fitness());
    state.SetItemsProcessed(state.iterations() * 600);
}
BENCHMARK(evaluate_fitness);

}  // namespace
