// Reproduction's draw order, followed child by child: the crossover trial
// (two outputs), then the partner's index, the receiver's index and the
// crossover's own draw, or one index and the copy; then mutation trials, each
// success followed by the mutation's own draw.

#include <algorithm>

#include "tests/engine/support.h"

namespace {

// Replays reproduction on a copy of the random generator and predicts every child from it, so a
// change in the order or number of draws fails here even if the children still look plausible. The
// copy has to be taken after the population is set up and right before reproduction() runs. From
// there the test draws in step with the code under test, and at the end both generators must be in
// the same state. A separate test narrows the parents to one adult.
struct Probabilities {
    float crossover;
    float mutation;
};

class Reproduction : public EngineTest, public testing::WithParamInterface<Probabilities> {};

TEST_P(Reproduction, MakesEachChildInDrawOrder)
{
    const Probabilities& c = GetParam();
    auto p = population({1, 2, 3});
    PopulationProbe probe(*p);
    add_children(*p, {7, 7});  // left over from the last adult selection
    const std::vector<uint64_t> leftover = ids(probe.children());
    const std::vector<uint64_t> adults = ids(probe.genome());
    // Positions in the adult list, not ids. Position 2 appears twice, so the third adult is twice
    // as likely to be drawn as either of the others.
    const std::vector<uint64_t> parents = {2, 0, 2, 1};
    probe.parents() = parents;
    settings()._children_count = 25;
    settings()._crossover_probability = c.crossover;
    settings()._mutation_probability = c.mutation;

    draws::Generator oracle = generator();
    probe.reproduction();

    ASSERT_EQ(probe.children().size(), 25u);
    uint64_t crossed = 0, mutated = 0, most_mutations = 0;
    for (const auto& child : probe.children()) {
        ASSERT_TRUE(child);
        for (uint64_t id : leftover)
            EXPECT_NE(child->id(), id) << "left-over children are dropped";
        std::vector<uint64_t> own_draws;
        if (draws::bernoulli(oracle, c.crossover)) {
            // The draw picks an entry of parents, and that entry picks the adult: a draw of 3
            // gives parents[3] = 1, hence adults[1]. The bounds are inclusive and cover all four
            // entries.
            const uint64_t partner = parents[draws::uniform_int(oracle, 0, 3)];
            const uint64_t receiver = parents[draws::uniform_int(oracle, 0, 3)];
            EXPECT_EQ(child->origin(), Individual::CROSS);
            EXPECT_EQ(child->receiver(), adults[receiver]);
            EXPECT_EQ(child->partner(), adults[partner]);
            own_draws.push_back(draws::uniform_int(oracle, 0, UINT32_MAX));
            ++crossed;
        } else {
            const uint64_t copied = parents[draws::uniform_int(oracle, 0, 3)];
            EXPECT_EQ(child->origin(), Individual::COPY);
            EXPECT_EQ(child->receiver(), adults[copied]);
        }
        uint64_t mutations = 0;
        // The failing trial that ends the loop belongs to the sequence too, so it has to be drawn
        // even for a child without mutations.
        while (draws::bernoulli(oracle, c.mutation)) {
            own_draws.push_back(draws::uniform_int(oracle, 0, UINT32_MAX));
            ++mutations;
        }
        // Holds the crossover's draw, if there was one, followed by one draw per mutation, so
        // their order is checked along with their values.
        EXPECT_EQ(child->draws(), own_draws);
        EXPECT_EQ(child->mutations(), mutations);
        mutated += mutations > 0;
        most_mutations = std::max(most_mutations, mutations);
    }
    EXPECT_TRUE(generator() == oracle);
    EXPECT_EQ(ids(probe.genome()), adults);
    EXPECT_EQ(probe.parents(), parents);

    // The case really exercised what it is about.
    if (c.crossover == 0.0f)
        EXPECT_EQ(crossed, 0u);
    else if (c.crossover == 1.0f)
        EXPECT_EQ(crossed, 25u);
    else
        EXPECT_TRUE(crossed > 0 && crossed < 25);
    // Two mutations on one child can come only from repeated trials.
    if (c.mutation == 0.0f)
        EXPECT_EQ(mutated, 0u);
    else
        EXPECT_GE(most_mutations, 2u) << "repeated mutation, not one trial per child";
}

INSTANTIATE_TEST_SUITE_P(Probabilities, Reproduction,
                         testing::Values(Probabilities{0.5f, 0.5f}, Probabilities{0.0f, 0.6f},
                                         Probabilities{1.0f, 0.0f}));

TEST_F(EngineTest, ReproductionFromOneParentUsesOnlyThatAdult)
{
    auto p = population({1, 2, 3});
    PopulationProbe probe(*p);
    probe.parents() = {1};
    settings()._children_count = 21;
    settings()._crossover_probability = 0.5f;
    probe.reproduction();
    ASSERT_EQ(probe.children().size(), 21u);
    // With a single parent entry, a crossover pairs that adult with itself, so receiver and
    // partner are both this id.
    const uint64_t only = probe.genome()[1]->id();
    for (const auto& child : probe.children()) {
        EXPECT_EQ(child->receiver(), only);
        if (child->origin() == Individual::CROSS) {
            EXPECT_EQ(child->partner(), only);
        }
    }
}

}  // namespace
