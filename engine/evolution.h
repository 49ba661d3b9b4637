#pragma once
// The generation loop with its stop rule, the run-wide statistics and the
// closing report.

#include <functional>
#include <memory>
#include <vector>

#include "population.h"
#include "stats.h"

// Everything a run is between two generations, to continue it exactly.
struct EvolutionState {
    PopulationState population;
    Stats best{}, worst{}, sum{};  // run-wide statistics, the sum not yet divided
    std::vector<GenerationRecord> history;
};

class Evolution {
public:
    // Called after every generation with its record; returning false ends
    // the run after that generation, as if the stop rule had been met.
    using Observer = std::function<bool(const GenerationRecord&)>;

    Evolution();
    // A run that continues from a kept state: no population is built and
    // nothing is drawn.
    explicit Evolution(EvolutionState state);

    // Threads for fitness testing while the run lasts (default 1: none
    // besides the caller's). The number never changes a result.
    void set_jobs(uint64_t jobs) { _jobs = jobs; }
    void run(const Observer& observer = {});
    std::unique_ptr<Individual> getLeadingIndividual() const;
    // True when the generations run so far meet the stop rule: the configured
    // count in the generations mode, a best fitness at or past the threshold
    // (or not a number) in the fitness mode, which runs at least once.
    bool stop_rule_met() const;
    // One record per generation run, in order.
    const std::vector<GenerationRecord>& history() const { return _history; }

    // The state between two generations, for keeping it.
    const Population& population() const { return _p; }
    const Stats& global_best() const { return _global_best; }
    const Stats& global_worst() const { return _global_worst; }
    const Stats& global_sum() const { return _global_average; }

private:
    void update_stats(const Stats& s);
    void finalize_stats();
    void print_fitnesses() const;

    Population _p;
    Population x;  // built for its draws from the shared generator, never used
    Stats _global_best;
    Stats _global_worst;
    Stats _global_average;
    std::vector<GenerationRecord> _history;
    uint64_t _jobs = 1;
};
