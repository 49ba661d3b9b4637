#pragma once
// Shared pieces of the engine tests: a look inside a population, a fixture
// that starts every test from fresh settings, and small builders.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/population.h"
#include "engine/settings.h"
#include "engine/task_contract.h"
#include "engine/worker_pool.h"

// Reaches the lists and the private steps of a population.
class PopulationProbe {
public:
    explicit PopulationProbe(Population& p) : _p(p) {}

    std::vector<std::unique_ptr<Individual>>& genome() { return _p._genome; }
    std::vector<std::unique_ptr<Individual>>& children() { return _p._children; }
    std::vector<uint64_t>& parents() { return _p._parents; }
    Stats& current() { return _p._current; }
    uint64_t& current_gen() { return _p._current_gen; }

    void fitness_testing(WorkerPool* workers = nullptr) { _p.fitness_testing(EvaluationRuns::of_generation(), workers); }
    // The dispatchers, with the strategy set first.
    void adult_selection(uint32_t strategy)
    {
        Settings::inst()->_adult_sel_strat = static_cast<Adult_sel_strat>(strategy);
        _p.adult_selection();
    }
    void parent_selection(uint32_t strategy)
    {
        Settings::inst()->_parent_sel_strat = static_cast<Parent_sel_strat>(strategy);
        _p.parent_selection();
    }
    void reproduction() { _p.reproduction(); }
    float sigma() const { return _p.get_sigma(); }
    float sigma_scaling(uint64_t i, float v) const { return _p.get_sigma_scaling(i, v); }
    float boltzmann(uint64_t i) const { return _p.get_boltzmann(i); }

private:
    Population& _p;
};

class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        Settings::recreate();
        Individual::fitness_rule = nullptr;
        Individual::preparation_rule = nullptr;
        Individual::enough.reset();
    }
    void TearDown() override
    {
        Individual::fitness_rule = nullptr;
        Individual::preparation_rule = nullptr;
        Individual::enough.reset();
    }

    static Settings& settings() { return *Settings::inst(); }
    static draws::Generator& generator() { return settings()._randomness_source; }

    // A population whose adults have the given fitness values, in order.
    static std::unique_ptr<Population> population(const std::vector<float>& fitness)
    {
        settings()._individual_count = fitness.size();
        auto p = std::make_unique<Population>();
        PopulationProbe probe(*p);
        for (uint64_t i = 0; i < fitness.size(); ++i)
            probe.genome()[i]->set_fitness(fitness[i]);
        return p;
    }

    // Appends children with the given fitness values.
    static void add_children(Population& p, const std::vector<float>& fitness)
    {
        for (float f : fitness)
            PopulationProbe(p).children().push_back(std::make_unique<Individual>(f));
    }

    // The ids of a list; 0 for an entry whose individual was moved out.
    static std::vector<uint64_t> ids(const std::vector<std::unique_ptr<Individual>>& list)
    {
        std::vector<uint64_t> out;
        for (const auto& i : list)
            out.push_back(i ? i->id() : 0);
        return out;
    }
};
