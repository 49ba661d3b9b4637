/*
 * Gives each individual a unique id and records its origin, operator calls and generator outputs,
 * while fitness comes from a set value or an installed rule.
 */
#include "tests/engine/fake_task/individual.h"

#include <iostream>

#include "engine/settings.h"

namespace {
// One raw generator output, as a number.
uint64_t one_output()
{
    // The range holds exactly 2^32 values, so one output is spent and returned unchanged.
    return draws::uniform_int(Settings::inst()->_randomness_source, 0, UINT32_MAX);
}
}  // namespace

std::function<float(const Individual&)> Individual::fitness_rule;
std::function<void(Individual&)> Individual::preparation_rule;
std::optional<float> Individual::enough;
// Ids start at 1, so 0 in _receiver or _partner means none.
uint64_t Individual::_next_id = 1;

Individual::Individual() : _id(_next_id++), _origin(RANDOM)
{
    _draws.push_back(one_output());
}

Individual::Individual(float fitness) : _id(_next_id++), _value(fitness), _fitness(fitness), _origin(MADE) {}

// Takes _value, not _fitness, so a fitness from a rule or restore_fitness is not inherited.
Individual::Individual(const Individual& parent, Origin origin)
    : _id(_next_id++), _value(parent._value), _fitness(parent._value), _origin(origin), _receiver(parent._id)
{
}

void Individual::prepare_evaluation(const EvaluationRuns& runs)
{
    ++_preparations;
    // Stored first so that the rule can read runs().
    _runs = runs;
    if (preparation_rule)
        preparation_rule(*this);
}

float Individual::evaluate_fitness(const EvaluationRuns& runs)
{
    ++_evaluations;
    _runs = runs;
    _fitness = fitness_rule ? fitness_rule(*this) : _value;
    return _fitness;
}

std::unique_ptr<Individual> Individual::get_copy() const
{
    return std::unique_ptr<Individual>(new Individual(*this, COPY));
}

std::unique_ptr<Individual> Individual::cross_over(const std::unique_ptr<Individual>& in) const
{
    std::unique_ptr<Individual> child(new Individual(*this, CROSS));
    child->_partner = in->_id;
    child->_draws.push_back(one_output());
    return child;
}

void Individual::mutate()
{
    // Mutation leaves value and fitness alone; only the count and the draws change.
    ++_mutations;
    _draws.push_back(one_output());
}

void Individual::print() const
{
    std::cout << "individual " << _id << std::endl;
}
