// Speed of the tracker's hot path: world steps, world construction, whole
// evaluations on one and on every thread (in lanes, as fitness testing
// evaluates them, on the path TARVOK_LANES names or the widest), against
// the bare arithmetic of a step; and a whole generation of 200 adults and
// 200 children.

#include <benchmark/benchmark.h>

#include "bench/batch.h"
#include "bench/minimal_tracker.h"
#include "engine/evolution.h"
#include "engine/settings.h"
#include "tarvok/individual.h"
#include "tarvok/land.h"
#include "tarvok/lane_batch.h"

namespace {

constexpr uint64_t BATCH = 64;  // individuals evaluated per iteration
constexpr uint64_t STEPS = Individual::STEPS_PER_RUN;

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

// One evaluation run of 600 steps per iteration, as rep_per_gen 1 does,
// without the generation's prepared worlds: an individual alone, on the
// scalar step.
void evaluate_fitness(benchmark::State& state)
{
    Settings::recreate();
    Settings::inst()->_rep_per_gen = 1;
    Individual individual;
    for (auto _ : state)
        benchmark::DoNotOptimize(individual.evaluate_fitness());
    state.SetItemsProcessed(state.iterations() * STEPS);
}
BENCHMARK(evaluate_fitness);

// World steps of whole evaluations (one run each, a new generation's world
// every iteration), as fitness testing makes them.
void tracker_steps(benchmark::State& state)
{
    Settings::recreate();
    Settings::inst()->_rep_per_gen = 1;
    std::vector<std::unique_ptr<Individual>> batch = bench::random_individuals(BATCH);
    WorkerPool workers(state.range(0));
    for (auto _ : state)
        bench::evaluate_batch(batch, workers);
    state.counters["steps_per_second"] =
        benchmark::Counter(double(state.iterations() * BATCH * STEPS), benchmark::Counter::kIsRate);
}
BENCHMARK(tracker_steps)->Apply(bench::one_and_all_threads);

// The real evaluation and the bare arithmetic of a step in turn, on the same
// networks and worlds, each timed on this thread's processor clock: taken
// pair by pair, their ratio holds while the machine's speed drifts.
void tracker_against_minimal(benchmark::State& state)
{
    Settings::recreate();
    Settings::inst()->_rep_per_gen = 1;
    std::vector<std::unique_ptr<Individual>> batch = bench::random_individuals(BATCH);
    std::vector<Minimal_tracker> minimal;
    for (const auto& individual : batch)
        minimal.emplace_back(*individual);
    WorkerPool one_thread(1);
    double real_seconds = 0.0, minimal_seconds = 0.0;
    for (auto _ : state) {
        const World_course course(Settings::inst()->_current_gen, STEPS);
        const double start = bench::thread_seconds();
        bench::evaluate_batch(batch, one_thread);
        const double between = bench::thread_seconds();
        for (Minimal_tracker& network : minimal)
            benchmark::DoNotOptimize(network.run(course, STEPS));
        const double end = bench::thread_seconds();
        real_seconds += between - start;
        minimal_seconds += end - between;
    }
    const double steps = double(state.iterations() * BATCH * STEPS);
    state.counters["steps_per_second"] = steps / real_seconds;
    state.counters["minimal_steps_per_second"] = steps / minimal_seconds;
    state.counters["of_minimal"] = minimal_seconds / real_seconds;
    state.SetLabel(lanes::path_name(lanes::chosen_path()));
}
BENCHMARK(tracker_against_minimal);

// One whole generation of 200 adults and 200 children (adult selection 1,
// tournament parent selection, one run each), after a first generation that
// made the children.
void tracker_generation(benchmark::State& state)
{
    Settings::recreate();
    Settings& s = *Settings::inst();
    s._individual_count = s._children_count = s._parent_count = 200;
    s._adult_sel_strat = FULL_GEN_REPLACE;
    s._parent_sel_strat = TOURNAMENT;
    s._tournament_k = 3;
    s._mutation_probability = 0.5f;
    s._crossover_probability = 0.3f;
    s._rep_per_gen = 1;
    Population population;
    WorkerPool workers(state.range(0));
    population.evaluate(&workers);
    for (auto _ : state) {
        benchmark::DoNotOptimize(population.evaluate(&workers));
        ++s._current_gen;
    }
    state.counters["steps_per_second"] =
        benchmark::Counter(double(state.iterations() * 400 * STEPS), benchmark::Counter::kIsRate);
}
BENCHMARK(tracker_generation)->Apply(bench::one_and_all_threads);

}  // namespace
