// The seven parent-selection strategies on small populations with chosen
// fitness values. Where a case is worked out by hand, the shared generator is
// reseeded with 5489 right before the strategy; its first outputs and their
// single-precision reals u = float(x) * 2^-32 are
//   x1 = 3499211612  u1 = 0.8147237     x4 = 3586334585  u4 = 0.8350085
//   x2 =  581869302  u2 = 0.1354770     x5 =  545404204  u5 = 0.1269868
//   x3 = 3890346734  u3 = 0.9057919     x6 = 4161255391  u6 = 0.9688678

#include <cmath>
#include <limits>

#include "tests/engine/support.h"

namespace {

using Picks = std::vector<uint64_t>;

class ParentSelection : public EngineTest {
protected:
    // Runs one strategy on adults with the given fitness, with f̄ and the
    // generation counter as given, and returns the picks.
    Picks run(uint32_t strategy, const std::vector<float>& fitness, uint64_t parents,
              float average = 0.0f, uint64_t generation = 1)
    {
        p = population(fitness);
        PopulationProbe probe(*p);
        probe.current().average = average;
        probe.current_gen() = generation;
        probe.parents() = {99, 99};  // the dispatcher starts from an empty list
        settings()._parent_count = parents;
        generator().seed(5489u);
        probe.parent_selection(strategy);
        return probe.parents();
    }

    // The generator after `used` outputs of the reseeded one.
    static draws::Generator after(uint64_t used)
    {
        draws::Generator g(5489u);
        g.discard(used);
        return g;
    }

    std::unique_ptr<Population> p;
};

TEST_F(ParentSelection, FitnessProportionalPicksTheFirstRunningSumReachingTheDraw)
{
    // Running sums 1 8 9 9.5 10, r = 10u:
    // 8.15 -> 2, 1.35 -> 1, 9.06 -> 3, 8.35 -> 2, 1.27 -> 1, 9.69 -> 4.
    EXPECT_EQ(run(1, {1, 7, 1, 0.5f, 0.5f}, 6), (Picks{2, 1, 3, 2, 1, 4}));
    EXPECT_TRUE(generator() == after(6)) << "one output per pick";
}

TEST_F(ParentSelection, RouletteWithANegativeTotalTakesTheLastAdultPastTheEnd)
{
    // Running sums -5 -4 -3: r = -3u lies above every one of them.
    EXPECT_EQ(run(1, {-5, 1, 1}, 3), (Picks{2, 2, 2}));
}

struct DegenerateWheel {
    const char* what;
    uint32_t strategy;
    std::vector<float> fitness;
    float average;
    Picks expected;
};

class RouletteEdges : public ParentSelection, public testing::WithParamInterface<DegenerateWheel> {};

TEST_P(RouletteEdges, PickAsTheScanRuleSays)
{
    const DegenerateWheel& c = GetParam();
    EXPECT_EQ(run(c.strategy, c.fitness, 3, c.average), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Wheels, RouletteEdges,
    testing::Values(
        DegenerateWheel{"total 0: r is 0, position 0", 1, {0, 0, 0}, 0, {0, 0, 0}},
        DegenerateWheel{"weight 0 is skipped unless r equals its sum", 1, {0, 5, 0}, 0, {1, 1, 1}},
        DegenerateWheel{"no spread: infinite weights, position 0", 2, {2, 2, 2}, 2, {0, 0, 0}},
        DegenerateWheel{"no spread around 0: undefined weights, position 0", 2, {0, 0, 0}, 0, {0, 0, 0}},
        DegenerateWheel{"infinite total: first infinite sum", 4, {0, 200, 0}, 0, {1, 1, 1}},
        DegenerateWheel{"undefined total: position 0", 4, {0, 400}, 200, {0, 0, 0}}));

TEST_F(ParentSelection, SigmaIsTheMeanSquaredDeviationAroundTheMeasuredAverage)
{
    p = population({1, 3, 5, 7});
    PopulationProbe probe(*p);
    probe.current().average = 4;
    EXPECT_EQ(probe.sigma(), 5.0f);  // (9 + 1 + 1 + 9) / 4, no square root
    // Weights 1 + (f + f̄) / 2v: plus the mean, not minus.
    const float expected[] = {1.5f, 1.7f, 1.9f, 2.1f};
    for (uint64_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(probe.sigma_scaling(i, 5.0f), expected[i]) << i;

    // f̄ is what fitness testing measured, not the mean of the adults now.
    probe.current().average = 0;
    EXPECT_EQ(probe.sigma(), 21.0f);  // (1 + 9 + 25 + 49) / 4
}

TEST_F(ParentSelection, SigmaScalingRunsTheWheelOnItsWeights)
{
    // Running sums 1.5 3.2 5.1 7.2, r = 7.2u:
    // 5.87 -> 3, 0.98 -> 0, 6.52 -> 3, 6.01 -> 3.
    EXPECT_EQ(run(2, {1, 3, 5, 7}, 4, 4.0f), (Picks{3, 0, 3, 3}));
}

TEST_F(ParentSelection, BoltzmannWeightsGrowTheTemperatureWithTheGeneration)
{
    p = population({0, 2});
    PopulationProbe probe(*p);
    probe.current().average = 1;
    const struct {
        uint64_t generation;
        float w0, w1;
    } cases[] = {
        {1, 0.60653066f, 1.6487213f},  // T = 2: e^-0.5, e^0.5
        {3, 0.77880078f, 1.2840254f},  // T = 4: e^-0.25, e^0.25
    };
    for (const auto& c : cases) {
        probe.current_gen() = c.generation;
        EXPECT_FLOAT_EQ(probe.boltzmann(0), c.w0) << "generation " << c.generation;
        EXPECT_FLOAT_EQ(probe.boltzmann(1), c.w1) << "generation " << c.generation;
    }
}

TEST_F(ParentSelection, TournamentTakesTheFittestContestantFirstDrawnAmongEquals)
{
    const std::vector<float> fitness = {3, 9, 1, 7, 7};
    for (uint64_t k : {0, 2, 6}) {
        settings()._tournament_k = k;
        const Picks picks = run(3, fitness, 20);

        draws::Generator oracle(5489u);
        for (uint64_t pick : picks) {
            uint64_t winner = draws::uniform_int(oracle, 0, 4);
            for (uint64_t t = 0; t < k; ++t) {
                const uint64_t challenger = draws::uniform_int(oracle, 0, 4);
                if (fitness[challenger] > fitness[winner])
                    winner = challenger;
            }
            EXPECT_EQ(pick, winner) << "k = " << k;
        }
        EXPECT_EQ(picks.size(), 20u);
        EXPECT_TRUE(generator() == oracle) << "1 + k draws per pick, k = " << k;
    }
}

TEST_F(ParentSelection, RankSortsWorstFirstAndKeepsNegativeAdults)
{
    // Sorted: -9 -7 -3 -1, running sums 1 3 6 10, draws over 0..10 with
    // scaling 390451572: 8 1 9 9 1 10 -> positions 3 0 3 3 0 3.
    const Picks picks = run(5, {-3, -9, -1, -7}, 6);
    EXPECT_EQ(picks, (Picks{3, 0, 3, 3, 0, 3}));
    PopulationProbe probe(*p);
    std::vector<float> order;
    for (const auto& adult : probe.genome())
        order.push_back(adult->getFitness());
    EXPECT_EQ(order, (std::vector<float>{-9, -7, -3, -1}));
    EXPECT_TRUE(generator() == after(6));
}

TEST_F(ParentSelection, RankWithOneAdultAlwaysPicksIt)
{
    EXPECT_EQ(run(5, {-4}, 3), (Picks{0, 0, 0}));
}

TEST_F(ParentSelection, DeterministicUniformCyclesWithoutDrawing)
{
    EXPECT_EQ(run(6, {5, 1, 3}, 7), (Picks{0, 1, 2, 0, 1, 2, 0}));
    EXPECT_TRUE(generator() == after(0));
}

TEST_F(ParentSelection, StochasticUniformIsOneDrawPerPick)
{
    // Over 0..4, scaling 858993459: x1..x6 -> 4 0 4 4 0 4.
    EXPECT_EQ(run(7, {5, 1, 3, 2, 2}, 6), (Picks{4, 0, 4, 4, 0, 4}));
    EXPECT_TRUE(generator() == after(6));
}

TEST_F(ParentSelection, NoParentsWantedGivesAnEmptyList)
{
    for (uint32_t strategy = 1; strategy <= 7; ++strategy)
        EXPECT_TRUE(run(strategy, {1, 2, 3}, 0, 2.0f).empty()) << strategy;
}

TEST_F(ParentSelection, UnknownStrategyIsReportedAsSignedNumber)
{
    for (const auto& [stored, text] : {std::pair<uint32_t, const char*>{0, "0"}, {8, "8"},
                                       {4294967295u, "-1"}}) {
        try {
            run(stored, {1, 2}, 2);
            ADD_FAILURE() << "strategy " << stored << " accepted";
        } catch (const StrategyError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("no parent strategy selected: ") + text);
        }
    }
}

// Many picks from one call: each observed frequency must match its selection
// probability within about 2/sqrt(picks). Catches skewed wheels and
// off-by-one ranges that the few hand-computed picks above cannot.
struct Frequencies {
    const char* what;
    uint32_t strategy;
    std::vector<float> fitness;  // already in rank order for RANK
    float average;
    uint64_t tournament_k;
    std::vector<double> expected;
};

class SelectionFrequencies : public ParentSelection, public testing::WithParamInterface<Frequencies> {};

TEST_P(SelectionFrequencies, MatchTheSelectionProbabilities)
{
    const Frequencies& c = GetParam();
    const uint64_t picks = 40000;
    settings()._tournament_k = c.tournament_k;
    std::vector<double> seen(c.fitness.size(), 0.0);
    for (uint64_t pick : run(c.strategy, c.fitness, picks, c.average))
        seen.at(pick) += 1.0 / picks;
    for (uint64_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], c.expected[i], 2.0 / std::sqrt(double(picks))) << c.what << ", position " << i;
}

INSTANTIATE_TEST_SUITE_P(
    ManyPicks, SelectionFrequencies,
    testing::Values(
        Frequencies{"fitness proportional", 1, {1, 2, 3, 4}, 0, 0, {0.1, 0.2, 0.3, 0.4}},
        Frequencies{"sigma scaling", 2, {1, 3, 5, 7}, 4, 0,
                    {1.5 / 7.2, 1.7 / 7.2, 1.9 / 7.2, 2.1 / 7.2}},
        // T = 2 in the first generation: weights proportional to e^(f/2).
        Frequencies{"Boltzmann", 4, {0, 1, 2}, 1, 0, {0.1863237, 0.3071959, 0.5064804}},
        // The larger of two uniform draws: (2r - 1) / 9 for rank r.
        Frequencies{"tournament of two", 3, {1, 2, 3}, 0, 1, {1.0 / 9, 3.0 / 9, 5.0 / 9}},
        // Draws over 0..S: the worst gets the values 0 and 1.
        Frequencies{"rank", 5, {1, 2, 3, 4}, 0, 0, {2.0 / 11, 2.0 / 11, 3.0 / 11, 4.0 / 11}},
        Frequencies{"stochastic uniform", 7, {4, 3, 2, 1}, 0, 0, {0.25, 0.25, 0.25, 0.25}}),
    [](const testing::TestParamInfo<Frequencies>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

}  // namespace
