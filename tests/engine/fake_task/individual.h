#pragma once
// A stand-in individual for the engine tests. Its fitness is set directly
// (or by a rule the test installs), and each individual records who it is
// and how it came about, so a test can follow every individual through
// selection and reproduction and see which generator outputs each operator
// received.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/evaluation_runs.h"

class Individual {
public:
    enum Origin { RANDOM, MADE, COPY, CROSS };

    // A new individual; takes one output of the shared generator, as a real
    // task's random network would take some.
    Individual();
    // An individual with the given fitness; draws nothing.
    explicit Individual(float fitness);

    float getFitness() { return _fitness; }
    float stored_fitness() const { return _fitness; }
    // The one optional hook the engine's tests need: when a restart's
    // leader is enough.
    static std::optional<float> restart_enough() { return enough; }
    void restore_fitness(float fitness) { _fitness = fitness; }
    // Fitness testing calls it for every adult and then every child before
    // evaluating any; runs preparation_rule when set.
    void prepare_evaluation(const EvaluationRuns& runs);
    float evaluate_fitness(const EvaluationRuns& runs);
    std::unique_ptr<Individual> get_copy() const;
    // One output of the shared generator, after the engine's own draws.
    std::unique_ptr<Individual> cross_over(const std::unique_ptr<Individual>& in) const;
    // One output of the shared generator per mutation.
    void mutate();
    void print() const;
    static uint64_t approximate_bytes() { return 64; }

    // The test's view.
    void set_fitness(float f) { _value = f; _fitness = f; }
    float value() const { return _value; }
    uint64_t id() const { return _id; }
    Origin origin() const { return _origin; }
    uint64_t receiver() const { return _receiver; }  // COPY: the copied adult
    uint64_t partner() const { return _partner; }    // CROSS only
    uint64_t evaluations() const { return _evaluations; }
    uint64_t preparations() const { return _preparations; }
    // The runs of the latest preparation or evaluation.
    const EvaluationRuns& runs() const { return _runs; }
    // The outputs this individual's own operators drew: the crossover's
    // first, then one per mutation.
    const std::vector<uint64_t>& draws() const { return _draws; }
    uint64_t mutations() const { return _mutations; }

    // When set, evaluate_fitness stores rule(*this) instead of the value.
    static std::function<float(const Individual&)> fitness_rule;
    // When set, prepare_evaluation calls it.
    static std::function<void(Individual&)> preparation_rule;
    // What restart_enough() gives.
    static std::optional<float> enough;

private:
    Individual(const Individual& parent, Origin origin);

    static uint64_t _next_id;

    uint64_t _id;
    float _value = 0.0f;
    float _fitness = 0.0f;
    Origin _origin;
    uint64_t _receiver = 0;
    uint64_t _partner = 0;
    uint64_t _evaluations = 0;
    uint64_t _preparations = 0;
    uint64_t _mutations = 0;
    EvaluationRuns _runs;
    std::vector<uint64_t> _draws;
};
