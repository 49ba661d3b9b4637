// The tracker individual: how it is built, how the network's outputs become
// a move, which worlds each evaluation run meets, and the genetic operators.

#include <cmath>
#include <numeric>

#include "tests/counting_allocator.h"
#include "tests/tarvok/support.h"

namespace {

using Counts = std::array<uint64_t, 13>;

uint64_t total(const Counts& c) { return std::accumulate(c.begin(), c.end(), uint64_t(0)); }

TEST_F(TrackerTest, IndividualBuildsHiddenThenOutputNeurons)
{
    generator().seed(9u);
    const Individual ind;
    const draws::Generator after_individual = generator();

    generator().seed(9u);
    const Neuron h0(5), h1(5), o0(2), o1(2);
    EXPECT_EQ(values_of(ind.getAnn()), values_of(std::vector<Layer>{Layer{{h0, h1}}, Layer{{o0, o1}}}));
    EXPECT_TRUE(after_individual == generator()) << "34 outputs";
}

TEST_F(TrackerTest, RandomIndividualReportsZeroUntilEvaluated)
{
    Individual ind;
    EXPECT_EQ(ind.getFitness(), 0.0f);
    EXPECT_EQ(total(ind.counters()), 0u) << "getFitness did not evaluate it";
}

struct MoveCase {
    const char* what;
    float o0, o1;
    bool pull;
    Direction d;
    uint64_t dist;
    bool pulls;
};

class DistanceRule : public TrackerTest, public testing::WithParamInterface<MoveCase> {};

// An individual whose outputs are fixed plays exactly like a world driven by
// the expected move in every step.
TEST_P(DistanceRule, TurnsTheOutputsIntoAMove)
{
    const MoveCase& c = GetParam();
    const uint64_t seed = 4;
    settings()._pull = c.pull;
    Individual ind(fixed_output_network(c.o0, c.o1));
    ind.run_world(seed);
    const Counts expected = counts_of_fixed_moves(seed, c.d, c.dist, c.pulls);
    EXPECT_EQ(ind.counters(), expected) << c.what;
    EXPECT_EQ(total(ind.counters()), c.pulls ? 600u : 42u) << c.what;

    // The seed tells the expected move apart from every other one: a pull in
    // every step, or a move by 0 to 4 (by 0 the same in both directions).
    std::vector<MoveCase> others = {{"pull", 0, 0, true, LEFT, 0, true}};
    for (uint64_t dist = 0; dist <= 4; ++dist)
        for (Direction d : {LEFT, RIGHT})
            if (dist > 0 || d == RIGHT)
                others.push_back({"move", 0, 0, false, d, dist, false});
    for (const MoveCase& m : others) {
        const bool same = m.pulls == c.pulls && (m.pulls || (m.dist == c.dist && (m.dist == 0 || m.d == c.d)));
        if (!same) {
            ASSERT_NE(counts_of_fixed_moves(seed, m.d, m.dist, m.pulls), expected) << m.d << " " << m.dist;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, DistanceRule,
    testing::Values(
        MoveCase{"0.9 0.1: ratio 3.2", 0.9f, 0.1f, false, LEFT, 3, false},
        MoveCase{"0.1 0.9: ratio 3.2", 0.1f, 0.9f, false, RIGHT, 3, false},
        MoveCase{"0.25 0.75: ratio exactly 2", 0.25f, 0.75f, false, RIGHT, 2, false},
        MoveCase{"0.6 0.5: ratio 0.36", 0.6f, 0.5f, false, LEFT, 0, false},
        MoveCase{"equal outputs", 0.3f, 0.3f, false, RIGHT, 0, false},
        MoveCase{"0.5 -0.1: ratio 6, capped", 0.5f, -0.1f, false, LEFT, 4, false},
        MoveCase{"0.2 -0.2: infinite ratio", 0.2f, -0.2f, false, LEFT, 4, false},
        MoveCase{"both 0: ratio not a number", 0.0f, 0.0f, false, RIGHT, 4, false},
        MoveCase{"distance 0 pulls", 0.6f, 0.5f, true, LEFT, 0, true},
        MoveCase{"distance 3 moves when pulling is on", 0.9f, 0.1f, true, LEFT, 3, false}),
    [](const testing::TestParamInfo<MoveCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// A run re-enacted step by step with the individual's own neurons: the
// hidden layer reads the sensors, the output layer the hidden outputs, and
// within a layer neuron 0 gets neuron 1's state while neuron 1 gets the state
// neuron 0 has just taken. The outputs then move the pad (or pull) by the
// distance rule pinned above.
TEST_F(TrackerTest, RunFeedsTheSensorsThroughBothLayers)
{
    for (bool pull : {false, true}) {
        settings()._pull = pull;
        generator().seed(17u);
        Individual ind;
        std::vector<Layer> net = ind.getAnn();
        ind.run_world(2);

        Tarvok_land w(2);
        Counts counts{};
        for (int step = 0; step < 600; ++step) {
            const Sensors above = w.get_above();
            std::vector<float> in(above.begin(), above.end());
            for (Layer& l : net) {
                const float o0 = l._v[0].eval(in, l._v[1].prev());
                const float o1 = l._v[1].eval(in, l._v[0].prev());
                in = {o0, o1};
            }
            const float ratio = (std::fabs(in[0] - in[1]) * 4.0f) / std::fabs(in[0] + in[1]);
            const uint64_t dist = ratio < 4.0f ? uint64_t(ratio) : 4;
            const int r = pull && dist == 0 ? w.pull() : w.step(in[0] > in[1] ? LEFT : RIGHT, dist);
            if (r != NOTHING)
                ++counts[r + 6];
        }
        EXPECT_EQ(ind.counters(), counts) << "pull " << pull;
        EXPECT_EQ(values_of(ind.getAnn()), values_of(net)) << "pull " << pull;
    }
}

struct RunsCase {
    uint64_t rep_per_gen, current_gen;
    std::vector<uint64_t> seeds;
};

class GenerationRuns : public TrackerTest, public testing::WithParamInterface<RunsCase> {};

// The fitness is the sum of the runs' scores on the worlds R * gen + i, the
// neuron states carried from run to run; the counters hold the last run.
TEST_P(GenerationRuns, SumTheScoresOfTheGenerationsWorlds)
{
    const RunsCase& c = GetParam();
    settings()._rep_per_gen = c.rep_per_gen;
    settings()._current_gen = c.current_gen;
    generator().seed(21u);
    Individual ind;
    const std::unique_ptr<Individual> twin = ind.get_copy();

    float expected = 0.0f;
    for (uint64_t seed : c.seeds)
        expected += twin->run_world(seed);
    EXPECT_EQ(ind.evaluate_fitness(), expected);
    EXPECT_EQ(ind.getFitness(), expected);
    EXPECT_EQ(ind.counters(), twin->counters());
    EXPECT_EQ(values_of(ind.getAnn()), values_of(twin->getAnn())) << "same neuron states afterwards";
}

// Prepared first, as fitness testing does, the runs read the generation's
// worlds from shared scripts; the results are the same, with and without
// pulls.
TEST_P(GenerationRuns, AreTheSameOnPreparedWorlds)
{
    const RunsCase& c = GetParam();
    for (bool pull : {false, true}) {
        settings()._pull = pull;
        settings()._rep_per_gen = c.rep_per_gen;
        settings()._current_gen = c.current_gen;
        generator().seed(21u);
        Individual ind;
        const std::unique_ptr<Individual> twin = ind.get_copy();
        const draws::Generator before = generator();

        ind.prepare_evaluation();
        EXPECT_TRUE(generator() == before) << "the tracker's worlds draw nothing from the shared generator";
        float expected = 0.0f;
        for (uint64_t seed : c.seeds)
            expected += twin->run_world(seed);
        EXPECT_EQ(ind.evaluate_fitness(), expected) << "pull " << pull;
        EXPECT_EQ(ind.counters(), twin->counters()) << "pull " << pull;
        EXPECT_EQ(values_of(ind.getAnn()), values_of(twin->getAnn())) << "pull " << pull;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GenerationRuns,
                         testing::Values(RunsCase{3, 2, {6, 7, 8}}, RunsCase{3, 3, {9, 10, 11}},
                                         RunsCase{2, 0, {0, 1}}, RunsCase{1, 5, {5}}));

TEST_F(TrackerTest, EvaluationContinuesFromTheNeuronStates)
{
    generator().seed(33u);
    Individual ind;
    const std::unique_ptr<Individual> fresh = ind.get_copy();
    ind.run_world(0);  // moves the neuron states on
    const std::unique_ptr<Individual> moved = ind.get_copy();

    ind.evaluate_fitness();  // generation 0, one run: world 0 again
    moved->run_world(0);
    fresh->run_world(0);
    EXPECT_EQ(ind.counters(), moved->counters());
    ASSERT_NE(moved->counters(), fresh->counters()) << "the states must make a difference here";
}

TEST_F(TrackerTest, OffspringIsEvaluatedByItsFirstFitnessRequestOnly)
{
    Individual parent;
    const std::unique_ptr<Individual> child = parent.get_copy();
    const std::unique_ptr<Individual> twin = parent.get_copy();
    settings()._current_gen = 5;
    const float first = child->getFitness();
    EXPECT_EQ(first, twin->run_world(5));
    settings()._current_gen = 6;
    EXPECT_EQ(child->getFitness(), first);
    EXPECT_EQ(child->counters(), twin->counters());
}

TEST_F(TrackerTest, CopyKeepsTheNetworkWithItsStatesAndDrawsNothing)
{
    Individual parent;
    parent.run_world(3);
    const Counts parent_counts = parent.counters();
    const draws::Generator before = generator();
    const std::unique_ptr<Individual> copy = parent.get_copy();
    EXPECT_EQ(values_of(copy->getAnn()), values_of(parent.getAnn()));
    EXPECT_EQ(total(copy->counters()), 0u);
    EXPECT_EQ(parent.counters(), parent_counts);
    EXPECT_TRUE(generator() == before);
}

TEST_F(TrackerTest, CrossoverTakesTheHiddenLayerOfTheReceiverAndTheOutputOfThePartner)
{
    std::unique_ptr<Individual> a = std::make_unique<Individual>();
    std::unique_ptr<Individual> b = std::make_unique<Individual>();
    a->run_world(1);
    const auto va = values_of(a->getAnn()), vb = values_of(b->getAnn());
    const draws::Generator before = generator();

    const auto ab = values_of(a->cross_over(b)->getAnn());
    const auto ba = values_of(b->cross_over(a)->getAnn());
    EXPECT_EQ(ab, (std::vector<std::vector<NeuronValues>>{va[0], vb[1]}));
    EXPECT_EQ(ba, (std::vector<std::vector<NeuronValues>>{vb[0], va[1]}));
    EXPECT_EQ(values_of(a->cross_over(a)->getAnn()), va);
    EXPECT_EQ(values_of(a->getAnn()), va);
    EXPECT_EQ(values_of(b->getAnn()), vb);
    EXPECT_TRUE(generator() == before);
}

// Layer and neuron come from two 64-bit draws (high half first) taken modulo
// 2; then that neuron mutates with its own draws.
TEST_F(TrackerTest, MutationPicksANeuronWithFourOutputsThenMutatesIt)
{
    Individual ind;
    const float fitness = ind.evaluate_fitness();
    const Counts counts = ind.counters();
    int chosen[2][2] = {};
    const int rounds = 400;
    for (int round = 0; round < rounds; ++round) {
        std::vector<Layer> expected = ind.getAnn();
        const draws::Generator before = generator();
        ind.mutate();
        const draws::Generator after = generator();

        generator() = before;
        const uint64_t layer = draws::full_u64(generator()) % 2;
        const uint64_t neuron = draws::full_u64(generator()) % 2;
        expected[layer]._v[neuron].mutate();
        ++chosen[layer][neuron];
        EXPECT_EQ(values_of(ind.getAnn()), values_of(expected)) << "round " << round;
        EXPECT_TRUE(generator() == after) << "round " << round;
    }
    EXPECT_EQ(ind.getFitness(), fitness) << "mutation leaves the fitness alone";
    EXPECT_EQ(ind.counters(), counts);
    for (auto& layer : chosen)
        for (int n : layer)
            EXPECT_NEAR(n / double(rounds), 0.25, 0.1);
}

TEST_F(TrackerTest, IndividualPrintsNetworkAndCounts)
{
    Individual ind(fixed_output_network(0.9f, 0.1f));
    ind.run_world(4);
    const Counts c = ind.counters();

    testing::internal::CaptureStdout();
    for (const Layer& l : ind.getAnn())
        for (const Neuron& n : l._v)
            n.print();
    const std::string neuron_lines = testing::internal::GetCapturedStdout();

    std::string expected = "Individual:\n";
    for (uint64_t start = 0, end; (end = neuron_lines.find('\n', start)) != std::string::npos; start = end + 1)
        expected += neuron_lines.substr(start, end + 1 - start) + "\n";
    expected += "Collected:\n";
    const char* labels[13] = {"-6: ", "-5: ", "-4: ", "-3: ", "-2: ", "-1: ", "partially fallen: ",
                              "+1: ", "+2: ", "+3: ", "+4: ", "+5: ", "+6: "};
    for (int k = 0; k < 13; ++k)
        expected += labels[k] + std::to_string(c[k]) + "\n";

    testing::internal::CaptureStdout();
    ind.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

// Evaluation runs in every generation for every individual: neither a
// step nor a prepared evaluation allocates memory.
TEST_F(TrackerTest, StepsAndPreparedEvaluationsAllocateNothing)
{
    for (bool pull : {false, true}) {
        settings()._pull = pull;
        settings()._rep_per_gen = 3;
        settings()._current_gen = 4;
        Individual ind;
        ind.prepare_evaluation();
        const uint64_t before = counting_allocator::allocations();
        ind.evaluate_fitness();
        for (int step = 0; step < 1000; ++step)
            IndividualProbe::step(ind);
        EXPECT_EQ(counting_allocator::allocations(), before) << "pull " << pull;
    }
}

}  // namespace
