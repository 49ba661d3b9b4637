#pragma once
// The individuals of a run and one generation of the evolutionary algorithm
// per call of evaluate(). The strategies live in their own source files:
// adult_selection.cpp, parent_selection.cpp and reproduction.cpp. The
// mixed-case accessors (getCurrent_gen, getBestIndividual, getFitness of
// the individuals) and the underscore names of members keep the names of
// the program's first design, which the tasks and the window share.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/stats.h"
#include "engine/strategies.h"
#include "engine/task_contract.h"

class WorkerPool;

// A strategy number outside its enumeration, found when it is first used.
class StrategyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Everything a population is between two generations, to continue it
// exactly where it stood.
struct PopulationState {
    std::vector<std::unique_ptr<Individual>> adults;
    std::vector<std::unique_ptr<Individual>> children;
    std::vector<uint64_t> parents;
    Stats current{};
    uint64_t generation = 0;
    uint64_t evaluations = 0;
    uint64_t generation_offset = 0;  // generations before the current restart
};

class Population {
public:
    Population();
    // A population that continues from a kept state; draws nothing.
    explicit Population(PopulationState state);
    ~Population();
    Population(const Population&) = delete;
    Population& operator=(const Population&) = delete;

    uint64_t getCurrent_gen() const { return _current_gen; }
    // One generation; fitness testing shares the individuals out over the
    // workers' threads when given, else runs on this thread. The results
    // are the same either way.
    Stats evaluate(WorkerPool* workers = nullptr);
    // Appends the generation record to the log file and returns it.
    GenerationRecord log() const;
    // The generation record, without writing it.
    GenerationRecord record() const;
    void print_final_fitness() const;
    std::unique_ptr<Individual> getBestIndividual() const;
    // The fitness of the adult getBestIndividual() copies.
    float best_fitness() const;

    // A fresh population of random adults in place of this one, as a new
    // run that goes on counting generations: its first generation has no
    // adult selection and its schedules start again.
    void restart();
    // Copies of the `count` fittest adults, fittest first, with their
    // fitness (earlier adults first among equals).
    std::vector<std::unique_ptr<Individual>> best_adults(uint64_t count) const;
    // Puts `newcomers` in the places of as many of the least fit adults.
    void replace_worst_adults(std::vector<std::unique_ptr<Individual>> newcomers);
    // The fitness of every adult, as last measured.
    std::vector<float> adult_fitness() const;

    // The state between two generations, for keeping it.
    const std::vector<std::unique_ptr<Individual>>& adults() const { return _genome; }
    const std::vector<std::unique_ptr<Individual>>& children() const { return _children; }
    const std::vector<uint64_t>& parents() const { return _parents; }
    const Stats& current() const { return _current; }
    uint64_t evaluations() const { return _evaluations; }

private:
    friend class PopulationProbe;  // tests look at the lists between steps
    // The rows of the strategies name the operations below.
    friend const AdultStrategy* adult_strategy(uint32_t number);
    friend const ParentStrategy* parent_strategy(uint32_t number);

    struct IncreasingComparator {
        bool operator()(const std::unique_ptr<Individual>& a,
                        const std::unique_ptr<Individual>& b) const
        {
            return a->getFitness() < b->getFitness();
        }
    };
    struct DecreasingComparator {
        bool operator()(const std::unique_ptr<Individual>& a,
                        const std::unique_ptr<Individual>& b) const
        {
            return a->getFitness() > b->getFitness();
        }
    };

    // The adult getBestIndividual() copies: the first of the fittest.
    uint64_t best_index() const;
    void fitness_testing(const EvaluationRuns& runs, WorkerPool* workers);
    // The fitness of every adult and then every child, in that order, into
    // _results; in batches where the task has the hook (task_contract.h).
    void evaluate_all(const EvaluationRuns& runs, WorkerPool* workers);
    Individual& adult_or_child(uint64_t i) const;
    void adult_selection();
    void parent_selection();
    void reproduction();

    void adult_selection_full_gen_replace();
    void adult_selection_over_production();
    void adult_selection_generational_mixing();
    void adult_selection_full_gen_replace_mod();
    void adult_selection_over_production_mod();
    void adult_selection_generational_mixing_mod();
    void replace_adults_from(uint64_t first_adult, uint64_t first_child);

    void parent_selection_fitness_proportional();
    void parent_selection_sigma_scaling();
    void parent_selection_tournament();
    void parent_selection_boltzmann();
    void parent_selection_rank();
    void parent_selection_deterministic_uniform();
    void parent_selection_stochastic_uniform();
    void roulette_wheel(const std::vector<float>& stacked_fitness);

    float get_sigma() const;
    float get_sigma_scaling(uint64_t i, float sig) const;
    float get_boltzmann(uint64_t i) const;

    std::vector<std::unique_ptr<Individual>> _genome;
    std::vector<std::unique_ptr<Individual>> _children;
    std::vector<uint64_t> _parents;
    Stats _current{};
    uint64_t _current_gen = 0;
    uint64_t _generation_offset = 0;  // generations before the last restart
    uint64_t _evaluations = 0;  // fitness evaluations since the run began
    std::vector<float> _results;        // of the last fitness testing, adults first
    std::vector<std::string> _notices;  // per batch, while evaluated on threads
    IncreasingComparator _increasing_comparator;
    DecreasingComparator _decreasing_comparator;
};
