// The agent's genetic operators: copy, the crossover stand-in and mutation.

#include <gtest/gtest.h>

#include <cmath>

#include "agent/individual.h"
#include "engine/settings.h"
#include "tests/agent/support.h"

namespace {

class AgentOperators : public ::testing::Test {
protected:
    // Settings and their generator are shared by the whole process. Recreating and seeding them
    // before each test keeps the draws of one test from depending on which tests ran earlier.
    void SetUp() override
    {
        Settings::recreate();
        Settings& s = *Settings::inst();
        s._internal_layers_count = 1;
        s._internal_layers_sizes = {4};
        s._randomness_source.seed(77);
    }
    Settings& settings() { return *Settings::inst(); }
};

// Every weight and bias of a network, in network order.
std::vector<float> values(const std::vector<Layer>& ann)
{
    std::vector<float> v;
    for (const Layer& l : ann)
        for (const Neuron& n : l._v) {
            v.insert(v.end(), n.getWeights().begin(), n.getWeights().end());
            v.push_back(n.getBias());
        }
    return v;
}

// Joins two 32-bit outputs into one 64-bit number, the first as the high half: outputs 1 and 2
// give 4294967298. The first call has its own statement because C++ does not fix the order of two
// calls within one expression. The generator is taken by reference, so the caller's copy moves on
// by two outputs.
uint64_t full_range(draws::Generator& g)
{
    const uint64_t high = g();
    return (high << 32) | g();
}

// Exactly one weight changes, the one the first six outputs point at (two
// per index, high half first), and takes the seventh output's value.
TEST_F(AgentOperators, MutationReplacesOneWeightWithSevenOutputs)
{
    for (uint64_t hidden : {0, 4}) {
        settings()._internal_layers_count = hidden ? 1 : 0;
        settings()._internal_layers_sizes = hidden ? std::vector<uint64_t>{hidden} : std::vector<uint64_t>{};
        Individual i;
        for (int round = 0; round < 200; ++round) {
            const std::vector<Layer> before = i.getAnn();
            // A copy of the generator foretells the mutation without using up the outputs that
            // mutate() is about to draw.
            draws::Generator g = settings()._randomness_source;
            // The order matters, since each index is reduced by a size that depends on the one
            // before. With four hidden neurons, layer 1 leaves n in 0 to 3 and k in 0 to 2, while
            // layer 0 leaves k only 0.
            const uint64_t l = full_range(g) % before.size();
            const uint64_t n = full_range(g) % before[l]._v.size();
            const uint64_t k = full_range(g) % before[l]._v[n].getWeights().size();
            // Maps an output onto [-1, 1]: 0 gives -1 and 2^31 gives 0. The largest outputs round
            // up to 2^32 as floats, so 1 itself can occur.
            const float value = static_cast<float>(g()) * 0x1p-32f * 2.0f - 1.0f;

            i.mutate();
            ASSERT_EQ(settings()._randomness_source, g) << "seven outputs per mutation";
            const std::vector<Layer> after = i.getAnn();
            std::vector<Layer> expected = before;
            expected[l]._v[n].getWeights()[k] = value;
            // Comparing whole networks also shows that no other weight and no bias has changed.
            ASSERT_EQ(values(after), values(expected)) << "round " << round;
            ASSERT_EQ(values(after).size(), values(before).size());
        }
    }
}

// Without a hidden layer the layer index is a draw modulo 2: the input
// layer takes half of the mutations.
TEST_F(AgentOperators, MutationReachesTheInputLayer)
{
    settings()._internal_layers_count = 0;
    settings()._internal_layers_sizes.clear();
    const int mutations = 4000;
    int input_layer = 0;
    Individual i;
    for (int m = 0; m < mutations; ++m) {
        const std::vector<Layer> before = i.getAnn();
        i.mutate();
        input_layer += values({before[0]}) != values({i.getAnn()[0]});
    }
    // The tolerance is four standard deviations of the share: 0.5 / sqrt(4000) is about 0.0079, so
    // 0.468 to 0.532 passes. Choosing evenly among all weights would give the input layer 3 of 12,
    // a share of 0.25, and fail.
    EXPECT_NEAR(double(input_layer) / mutations, 0.5, 4 * 0.5 / std::sqrt(mutations));
}

TEST_F(AgentOperators, CrossoverGivesANewRandomIndividualWithANotice)
{
    Individual mother, father;
    // The mother has played a world, so a child that took over her world or counters could be told
    // from a new one.
    mother.run_world(3);
    const std::vector<float> mother_before = values(mother.getAnn());
    const std::vector<float> father_before = values(father.getAnn());
    const uint64_t mother_food = mother.food_eaten();
    const auto father_ptr = std::make_unique<Individual>(father.getAnn());

    const draws::Generator before = settings()._randomness_source;
    // Declared outside the block because the capture must end, giving std::cerr back, while the
    // child is still needed.
    std::unique_ptr<Individual> child;
    {
        StreamCapture err(std::cerr);
        child = mother.cross_over(father_ptr);
        EXPECT_EQ(err.text(), "Mutation is not implemented yet\n");
    }
    // Saved before the generator is set back, which would otherwise lose the state the crossover
    // left.
    const draws::Generator after = settings()._randomness_source;

    // Exactly what a random construction draws, from where it stood.
    settings()._randomness_source = before;
    const Individual fresh;
    EXPECT_EQ(values(child->getAnn()), values(fresh.getAnn()));
    EXPECT_EQ(settings()._randomness_source, after);

    EXPECT_EQ(child->getAnn().back()._v[1].getBias(), 0.2f);
    EXPECT_TRUE(same_world(IndividualProbe::world(*child), Flatland(0)));
    EXPECT_EQ(child->food_eaten(), 0u);
    EXPECT_EQ(child->poison_eaten(), 0u);

    // Neither parent may be altered by the crossover, in its network or, for the mother, in what
    // she has eaten.
    EXPECT_EQ(values(mother.getAnn()), mother_before);
    EXPECT_EQ(values(father_ptr->getAnn()), father_before);
    EXPECT_EQ(mother.food_eaten(), mother_food);
}

TEST_F(AgentOperators, CopyHasTheSameNetworkAndAFreshSeedZeroWorld)
{
    Individual original;
    original.run_world(11);
    // The extra steps carry the original past the end of its run, so its world is one that no
    // plain run_world(11) leaves behind.
    for (int step = 0; step < 7; ++step)
        IndividualProbe::step(original);
    const Flatland played = IndividualProbe::world(original);
    const uint64_t food = original.food_eaten(), poison = original.poison_eaten();

    const draws::Generator before = settings()._randomness_source;
    std::unique_ptr<Individual> copy = original.get_copy();
    // Copying must not draw from the shared generator, or every later draw of a run would shift.
    EXPECT_EQ(settings()._randomness_source, before);

    EXPECT_EQ(values(copy->getAnn()), values(original.getAnn()));
    EXPECT_TRUE(same_world(IndividualProbe::world(*copy), Flatland(0)));
    EXPECT_EQ(copy->food_eaten(), 0u);
    EXPECT_EQ(copy->poison_eaten(), 0u);

    EXPECT_TRUE(same_world(IndividualProbe::world(original), played));
    EXPECT_EQ(original.food_eaten(), food);
    EXPECT_EQ(original.poison_eaten(), poison);

    // Independent: changing the copy leaves the original alone.
    const std::vector<float> original_values = values(original.getAnn());
    copy->mutate();
    EXPECT_EQ(values(original.getAnn()), original_values);
}

}  // namespace
