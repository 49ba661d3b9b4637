// Speed of the agent's hot path: world generation, whole evaluations on one
// and on every thread, and a whole generation of 200 adults and 200
// children.

#include <benchmark/benchmark.h>

#include "agent/flatland.h"
#include "agent/individual.h"
#include "bench/batch.h"
#include "engine/evolution.h"
#include "engine/settings.h"

namespace {

constexpr uint64_t BATCH = 64;  // individuals evaluated per iteration
constexpr uint64_t RUNS = 5;
constexpr uint64_t STEPS = 60;

// The shipped settings' evaluation: five runs of 60 steps, a hidden layer of
// four, worlds that change every 10 generations (seed 5).
void ship_settings(uint64_t seed)
{
    Settings::recreate();
    Settings& s = *Settings::inst();
    s._rep_per_gen = RUNS;
    s._internal_layers_count = 1;
    s._internal_layers_sizes = {4};
    s._seed = seed;
}

void world_generation(benchmark::State& state)
{
    int seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Flatland(seed++));
}
BENCHMARK(world_generation);

// One evaluation of five runs per iteration, without the generation's
// prepared worlds.
void evaluate_fitness(benchmark::State& state)
{
    ship_settings(0);
    Individual individual;
    for (auto _ : state)
        benchmark::DoNotOptimize(individual.evaluate_fitness());
    state.SetItemsProcessed(state.iterations() * RUNS * STEPS);
}
BENCHMARK(evaluate_fitness);

// World steps of whole evaluations as fitness testing makes them, world
// construction included; argument: the "seed" setting (5: the worlds of a
// generation are shared; 10 and more: every run draws its own world).
void agent_steps(benchmark::State& state)
{
    ship_settings(state.range(1));
    std::vector<std::unique_ptr<Individual>> batch = bench::random_individuals(BATCH);
    WorkerPool workers(state.range(0));
    for (auto _ : state)
        bench::evaluate_batch(batch, workers);
    state.counters["steps_per_second"] =
        benchmark::Counter(double(state.iterations() * BATCH * RUNS * STEPS), benchmark::Counter::kIsRate);
}
BENCHMARK(agent_steps)->Apply([](benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "seed"});
    for (int64_t seed : {5, 12}) {
        b->Args({1, seed});
        if (WorkerPool::usable_cores() > 1)
            b->Args({static_cast<int64_t>(WorkerPool::usable_cores()), seed});
    }
    b->UseRealTime();
});

// One whole generation of 200 adults and 200 children (adult selection 1,
// tournament parent selection, no crossover), after a first generation that
// made the children.
void agent_generation(benchmark::State& state)
{
    ship_settings(5);
    Settings& s = *Settings::inst();
    s._individual_count = s._children_count = s._parent_count = 200;
    s._adult_sel_strat = FULL_GEN_REPLACE;
    s._parent_sel_strat = TOURNAMENT;
    s._tournament_k = 3;
    s._mutation_probability = 0.5f;
    s._crossover_probability = 0.0f;
    Population population;
    WorkerPool workers(state.range(0));
    population.evaluate(&workers);
    for (auto _ : state) {
        benchmark::DoNotOptimize(population.evaluate(&workers));
        ++s._current_gen;
    }
    state.counters["steps_per_second"] =
        benchmark::Counter(double(state.iterations() * 400 * RUNS * STEPS), benchmark::Counter::kIsRate);
}
BENCHMARK(agent_generation)->Apply(bench::one_and_all_threads);

}  // namespace
