// One generation of a population: the statistics of fitness testing, the
// order of the steps, and the leading individual.

#include <cmath>

#include "support.h"

namespace {

struct StatsCase {
    std::vector<float> fitness;
    Stats expected;
};

class FitnessTesting : public EngineTest, public testing::WithParamInterface<StatsCase> {};

TEST_P(FitnessTesting, MeasuresTheAdultsOnly)
{
    const StatsCase& c = GetParam();
    auto p = population(c.fitness);
    add_children(*p, {1000, -1000});
    PopulationProbe probe(*p);
    probe.fitness_testing();
    EXPECT_EQ(probe.current().max, c.expected.max);
    EXPECT_EQ(probe.current().min, c.expected.min);
    EXPECT_EQ(probe.current().average, c.expected.average);
    for (const auto& list : {&probe.genome(), &probe.children()})
        for (const auto& i : *list)
            EXPECT_EQ(i->evaluations(), 1u) << "adults and children are all measured";
}

INSTANTIATE_TEST_SUITE_P(
    ChosenFitness, FitnessTesting,
    testing::Values(StatsCase{{5, 7, 9}, {9, 5, 7}}, StatsCase{{4}, {4, 4, 4}},
                    StatsCase{{-3, 2, -8}, {2, -8, -3}},
                    // Summed in single precision in order: 1e8 + 1 is 1e8.
                    StatsCase{{1e8f, 1, -1e8f}, {1e8f, -1e8f, 0}}));

TEST_F(EngineTest, FirstGenerationKeepsItsAdultsAndLaterOnesSelect)
{
    settings()._adult_sel_strat = static_cast<Adult_sel_strat>(0);
    settings()._parent_sel_strat = DETERMINISTIC_UNIFORM;
    settings()._children_count = 3;
    settings()._parent_count = 3;
    auto p = population({5, 7, 9});
    PopulationProbe probe(*p);
    const std::vector<uint64_t> initial = ids(probe.genome());

    const Stats s = p->evaluate();
    EXPECT_EQ(p->getCurrent_gen(), 1u);
    EXPECT_EQ(ids(probe.genome()), initial);
    EXPECT_EQ(s.max, 9);
    EXPECT_EQ(s.min, 5);
    EXPECT_EQ(s.average, 7);
    ASSERT_EQ(probe.children().size(), 3u);
    for (const auto& child : probe.children())
        EXPECT_EQ(child->evaluations(), 0u) << "children are measured in the next generation";

    try {
        p->evaluate();
        ADD_FAILURE() << "adult strategy 0 accepted in the second generation";
    } catch (const StrategyError& e) {
        EXPECT_EQ(std::string(e.what()), "no adult strategy selected: 0");
    }
    for (const auto& child : probe.children())
        EXPECT_EQ(child->evaluations(), 1u);
}

TEST_F(EngineTest, UnknownParentStrategyStopsTheFirstGenerationAfterMeasuring)
{
    settings()._parent_sel_strat = static_cast<Parent_sel_strat>(8);
    auto p = population({5, 7});
    PopulationProbe probe(*p);
    EXPECT_THROW(p->evaluate(), StrategyError);
    EXPECT_EQ(probe.genome()[0]->evaluations(), 1u);
    EXPECT_TRUE(probe.children().empty());
}

TEST_F(EngineTest, StatisticsComeFromTheStartOfTheGeneration)
{
    // The children are far fitter; the returned statistics still describe
    // the adults that entered the generation.
    settings()._parent_sel_strat = DETERMINISTIC_UNIFORM;
    settings()._children_count = 2;
    settings()._parent_count = 2;
    settings()._crossover_probability = 0.0f;
    settings()._mutation_probability = 0.0f;
    auto p = population({1, 3});
    p->evaluate();
    PopulationProbe probe(*p);
    probe.children()[0]->set_fitness(50);
    probe.children()[1]->set_fitness(70);
    const Stats s = p->evaluate();
    EXPECT_EQ(s.max, 3);
    EXPECT_EQ(s.average, 2);
    EXPECT_EQ(probe.current().max, 3);
    EXPECT_EQ(probe.genome()[0]->getFitness(), 50) << "full replacement took the children";
}

TEST_F(EngineTest, LeadingIndividualIsACopyOfTheFirstFittestAdult)
{
    auto p = population({3, 9, 1, 9});
    PopulationProbe probe(*p);
    const std::vector<uint64_t> before = ids(probe.genome());
    const std::unique_ptr<Individual> best = p->getBestIndividual();
    EXPECT_EQ(best->origin(), Individual::COPY);
    EXPECT_EQ(best->receiver(), before[1]);
    EXPECT_EQ(ids(probe.genome()), before) << "the population keeps its own adult";
}

}  // namespace
