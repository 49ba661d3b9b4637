#pragma once
// The generation loop with its stop rule, the run-wide statistics and the
// closing report.

#include <functional>
#include <string>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/population.h"
#include "engine/stats.h"

// Everything a run is between two generations, to continue it exactly.
struct EvolutionState {
    PopulationState population;
    std::vector<PopulationState> islands;  // besides `population`
    Stats best{}, worst{}, sum{};  // run-wide statistics, the sum not yet divided
    std::vector<GenerationRecord> history;
    uint64_t restarts_done = 0;  // restarts begun after the first run
    uint64_t restart_start = 0;  // the generations before the current restart
    std::vector<std::unique_ptr<Individual>> champions;  // the leaders of the finished restarts
};

// One restart as the run saw it: its generations, its leader's fitness in
// its last generation and, where the run chose among its restarts, what the
// choice measured of that leader.
struct RestartOutcome {
    uint64_t restart = 1;  // 1 for the first
    uint64_t first_generation = 0;
    uint64_t last_generation = 0;
    float leader_fitness = 0.0f;
    std::optional<float> choice_value;
};

// What a run keeps, for every output that names the kept controller: the
// restarts it ran, and which leader it kept with that leader's figures.
struct RunOutcome {
    std::vector<RestartOutcome> restarts;
    uint64_t kept_restart = 0;  // 0 before the first generation
    float kept_fitness = 0.0f;
    std::optional<float> kept_choice_value;
    std::string choice_measure;  // empty where the run did not choose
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
    // What the run keeps; complete once run() has returned.
    const RunOutcome& outcome() const { return _outcome; }
    // True when the generations run so far meet the stop rule: the configured
    // count in the generations mode, a best fitness at or past the threshold
    // (or not a number) in the fitness mode, which runs at least once. With
    // restarts, when the last restart meets it, or, where the task sets a
    // value at which the choice among restarts is enough, when a restart
    // meets it with a leader that reaches that value.
    bool stop_rule_met() const;
    // One record per generation run, in order.
    const std::vector<GenerationRecord>& history() const { return _history; }

    // The state between two generations, for keeping it.
    const Population& population() const { return _p; }
    const std::vector<std::unique_ptr<Population>>& islands() const { return _islands; }
    uint64_t restarts_done() const { return _restart; }
    uint64_t restart_start() const { return _restart_start; }
    const std::vector<std::unique_ptr<Individual>>& champions() const { return _champions; }
    const Stats& global_best() const { return _global_best; }
    const Stats& global_worst() const { return _global_worst; }
    const Stats& global_sum() const { return _global_average; }

private:
    // One generation of every population, logged; returns its record.
    GenerationRecord generation(WorkerPool& workers);
    // The record of a generation of all islands: their adults as one.
    GenerationRecord islands_record() const;
    void migrate();
    // Whether the current restart has met the stop rule.
    bool restart_finished() const;
    // Whether the leader of the current restart is good enough that no
    // further restart need begin; measured once per generation, on the
    // worlds that come next.
    bool leader_enough() const;
    // Keeps the leading individual of the restart that ends and starts the
    // next one with fresh populations.
    void restart();
    // Measures the leading individuals of the restarts on the same worlds
    // and keeps the best; reports their fitness.
    void choose_among_restarts();
    // The leading individual of every population together.
    std::unique_ptr<Individual> leader() const;
    // Fills the outcome with the restarts run and the leader kept.
    void settle_outcome();
    void update_stats(const Stats& s);
    void finalize_stats();
    void print_fitnesses() const;

    Population _p;
    Population x;  // built for its draws from the shared generator, never used
    std::vector<std::unique_ptr<Population>> _islands;  // besides _p
    Stats _global_best;
    Stats _global_worst;
    Stats _global_average;
    Stats _current{};  // of the last generation, every island's adults
    std::vector<GenerationRecord> _history;
    uint64_t _restart = 0;        // restarts finished
    uint64_t _restart_start = 0;  // the generations before the current restart
    std::vector<std::unique_ptr<Individual>> _champions;  // of the restarts
    std::unique_ptr<Individual> _chosen;                  // the best of them
    std::vector<float> _champion_fitness;                 // theirs before the choice measured them
    RunOutcome _outcome;
    uint64_t _jobs = 1;
    // leader_enough() of the generation it was measured after.
    mutable std::optional<std::pair<uint64_t, bool>> _enough_after;
};
