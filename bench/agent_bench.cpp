// Speed of the agent's hot path: world generation and a whole fitness
// evaluation as one generation performs it per individual.

#include <benchmark/benchmark.h>

#include "flatland.h"
#include "individual.h"
#include "settings.h"

namespace {

void world_generation(benchmark::State& state)
{
    int seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Flatland(seed++));
}
BENCHMARK(world_generation);

// Five evaluation runs of 60 steps with a hidden layer of four, as the
// default settings do.
void evaluate_fitness(benchmark::State& state)
{
    Settings::recreate();
    Settings& s = *Settings::inst();
    s._rep_per_gen = 5;
    s._internal_layers_sizes = {4};
    Individual individual;
    for (auto _ : state)
        benchmark::DoNotOptimize(individual.evaluate_fitness());
    state.SetItemsProcessed(state.iterations() * 5 * 60);
}
BENCHMARK(evaluate_fitness);

}  // namespace
