#pragma once
// A task that breaks the contract in the one way its case names
// (CONTRACT_CASE), for the check that such a task does not build.
// Declarations only: the case is compiled, never linked.

#include <QJsonArray>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/evaluation_runs.h"

#define CASE_NO_MUTATE 1
#define CASE_OLD_EVALUATE_FITNESS 2
#define CASE_HALF_BATCH_HOOK 3
#define CASE_NO_WRITE_NETWORK 4

class Individual {
public:
    Individual();
    float getFitness();
    void prepare_evaluation(const EvaluationRuns& runs);
#if CONTRACT_CASE == CASE_OLD_EVALUATE_FITNESS
    float evaluate_fitness();
#else
    float evaluate_fitness(const EvaluationRuns& runs);
#endif
    float stored_fitness() const;
    void restore_fitness(float fitness);
    std::unique_ptr<Individual> get_copy() const;
    std::unique_ptr<Individual> cross_over(const std::unique_ptr<Individual>& in) const;
#if CONTRACT_CASE != CASE_NO_MUTATE
    void mutate();
#endif
    void print() const;
    static uint64_t approximate_bytes();
#if CONTRACT_CASE == CASE_HALF_BATCH_HOOK
    static uint64_t evaluation_batch();
#endif
    void prepare_replay();
    std::optional<uint64_t> choose_replay_world(std::optional<uint64_t> seed);
#if CONTRACT_CASE != CASE_NO_WRITE_NETWORK
    QJsonArray write_network() const;
#endif
    static std::unique_ptr<Individual> read_network(const QJsonArray& layers);
    std::string settings_mismatch() const;
    std::string values_outside_settings() const;
};

class Assessment {
public:
    Assessment(const Individual& controller, uint64_t worlds, bool reference);
    void print(std::ostream& out) const;
    std::vector<std::pair<std::string, double>> figures() const;
};
