// The score weights of this build: compiled once against the pull-aware
// core and once against the pull-blind one.

#include "support.h"

namespace {

using Weights = std::array<float, 13>;

// Per result -6 .. +6.
const Weights PULL_AWARE = {1, 1, -100, -100, -100, -100, 100, 1, 1, 1, 1, -500, -600};
const Weights PLAIN = {1, 1, -2, -2, -2, -2, -20, 5, 1, 1, 1, -10, -12};

Weights weights_with_pull(bool pull)
{
#ifdef PULL_AWARE_SCORING
    return pull ? PULL_AWARE : PLAIN;
#else
    (void)pull;
    return PLAIN;
#endif
}

class Scoring : public TrackerTest, public testing::WithParamInterface<bool> {};

TEST_P(Scoring, WeighsEachResultByThisBuildsTable)
{
    settings()._pull = GetParam();
    const Weights w = weights_with_pull(GetParam());
    for (uint64_t k = 0; k < 13; ++k) {
        std::array<uint64_t, 13> one{};
        one[k] = 3;
        EXPECT_EQ(Individual::score(one), 3 * w[k]) << "result " << int(k) - 6;
    }
}

// A controller that pulls in every step (outputs 0.6 and 0.5 give distance
// 0), scored through evaluate_fitness.
TEST_P(Scoring, AppliesTheTableToAnEvaluation)
{
    settings()._pull = GetParam();
    settings()._rep_per_gen = 1;
    const Weights w = weights_with_pull(GetParam());
    Individual ind(fixed_output_network(0.6f, 0.5f));
    const float fitness = ind.evaluate_fitness();
    float expected = 0.0f;
    for (uint64_t k = 0; k < 13; ++k)
        expected += float(ind.counters()[k]) * w[k];
    EXPECT_EQ(fitness, expected);
    EXPECT_NE(ind.counters()[6], 0u) << "some objects landed partly on the pad";
}

INSTANTIATE_TEST_SUITE_P(PullSetting, Scoring, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "pull" : "no_pull";
                         });

}  // namespace
