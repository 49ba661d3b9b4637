// The score weights of this build: compiled once against the pull-aware
// core and once against the pull-blind one.

#include "tests/tarvok/support.h"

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

namespace {

TEST_F(TrackerTest, GivenWeightsReplaceTheirEntriesOnly)
{
    settings()._task.weights[0] = 7.5f;   // -6
    settings()._task.weights[6] = 0.0f;   // partly
    settings()._task.weights[12] = -1.0f;  // +6
    Weights expected = weights_with_pull(false);
    expected[0] = 7.5f;
    expected[6] = 0.0f;
    expected[12] = -1.0f;
    for (uint64_t k = 0; k < 13; ++k) {
        std::array<uint64_t, 13> one{};
        one[k] = 2;
        EXPECT_EQ(Individual::score(one), 2 * expected[k]) << "result " << int(k) - 6;
    }
}

// The early weights replace theirs in the first generations of a restart
// only; outside generations (a replay, an assessment) the weights hold.
TEST_F(TrackerTest, EarlyWeightsHoldInTheFirstGenerationsOfARestartOnly)
{
    settings()._task.weights[0] = 3.0f;        // -6
    settings()._task.early_generations = 2;
    settings()._task.early_weights[0] = 0.0f;  // -6
    settings()._task.early_weights[7] = 9.0f;  // +1
    const Weights plain = [] {
        Weights w = weights_with_pull(false);
        w[0] = 3.0f;
        return w;
    }();
    Weights early = plain;
    early[0] = 0.0f;
    early[7] = 9.0f;
    const std::pair<std::optional<uint64_t>, Weights> cases[] = {
        {std::nullopt, plain}, {0, early}, {1, early}, {2, plain}, {40, plain}};
    for (const auto& [generation, expected] : cases) {
        const ScoreRule rule = ScoreRule::of(generation);
        for (uint64_t k = 0; k < 13; ++k) {
            std::array<uint64_t, 13> one{};
            one[k] = 1;
            EXPECT_EQ(rule.of_results(one, 0.0f), expected[k])
                << "generation " << generation.value_or(999) << ", result " << int(k) - 6;
        }
    }
}

// One step of a pad that moves `dist` to the left (0: stays) under an object
// at the top row, and what the shaping terms count for it.
struct ShapingStep {
    const char* name;
    uint64_t object_x, length, pad_x;
    float o0, o1;  // the network's fixed outputs
    uint64_t under_small, over_big;
};

void PrintTo(const ShapingStep& c, std::ostream* out)
{
    *out << c.name;
}

class ShapingCounts : public TrackerTest, public testing::WithParamInterface<ShapingStep> {};

TEST_P(ShapingCounts, JudgeTheObjectAgainstWhereTheMoveLeavesThePad)
{
    const ShapingStep& c = GetParam();
    settings()._task.under_small = 1.0f;
    Individual ind(fixed_output_network(c.o0, c.o1));
    IndividualProbe::place(ind, world_with(c.object_x, c.length, c.pad_x));
    IndividualProbe::step(ind);
    EXPECT_EQ(IndividualProbe::shaping_counts(ind), std::make_pair(c.under_small, c.over_big));
}

// Equal outputs keep the pad where it is; 0.75 against 0.25 moves it two
// columns to the left.
INSTANTIATE_TEST_SUITE_P(
    Steps, ShapingCounts,
    testing::Values(ShapingStep{"small_wholly_above", 10, 3, 9, 0.5f, 0.5f, 1, 0},
                    ShapingStep{"small_one_column_off", 12, 3, 9, 0.5f, 0.5f, 0, 0},
                    ShapingStep{"small_across_the_seam", 28, 4, 27, 0.5f, 0.5f, 1, 0},
                    ShapingStep{"small_above_after_the_move", 7, 2, 9, 0.75f, 0.25f, 1, 0},
                    ShapingStep{"small_left_behind_by_the_move", 12, 2, 9, 0.75f, 0.25f, 0, 0},
                    ShapingStep{"big_beside_the_pad", 14, 5, 9, 0.5f, 0.5f, 0, 0},
                    ShapingStep{"big_over_one_column", 13, 6, 9, 0.5f, 0.5f, 0, 1},
                    ShapingStep{"big_across_the_seam", 27, 5, 1, 0.5f, 0.5f, 0, 1},
                    ShapingStep{"big_reached_by_the_move", 3, 5, 9, 0.75f, 0.25f, 0, 1}),
    [](const testing::TestParamInfo<ShapingStep>& info) { return info.param.name; });

// A pad that pulls in every step: the shaping terms come after the weighted
// counters, one product each, and with a term of 0 the score is the
// specified one.
TEST_F(TrackerTest, ShapingTermsFollowTheWeightedCounters)
{
    settings()._pull = true;
    settings()._rep_per_gen = 1;
    Individual plain(fixed_output_network(0.6f, 0.5f));
    const float unshaped = plain.evaluate_fitness();
    EXPECT_EQ(unshaped, Individual::score(plain.counters()));
    EXPECT_EQ(IndividualProbe::shaping_counts(plain), std::make_pair(uint64_t{0}, uint64_t{0}));

    settings()._task.under_small = 0.25f;
    settings()._task.over_big = 0.5f;
    Individual shaped(fixed_output_network(0.6f, 0.5f));
    const float fitness = shaped.evaluate_fitness();
    const auto [under, over] = IndividualProbe::shaping_counts(shaped);
    EXPECT_GT(under, 0u);
    EXPECT_GT(over, 0u);
    EXPECT_EQ(shaped.counters(), plain.counters());
    EXPECT_EQ(fitness, (unshaped + float(under) * 0.25f) - float(over) * 0.5f);
}

// A network whose moves depend only on its hidden neurons' states: a state
// of 0 stays 0 and the pad stays; a state of 4 grows to 5 and the pad runs
// three columns to the left in every step.
std::vector<Layer> stateful_network(float state)
{
    NeuronValues hidden{{0, 0, 0, 0, 0}};
    hidden.self_w = -1.0f;
    hidden.state = state;
    NeuronValues out0{{1, 0}}, out1{{0, 0}};
    out0.bias = out1.bias = 0.5f;
    return {Layer{{make_neuron(hidden), make_neuron(hidden)}}, Layer{{make_neuron(out0), make_neuron(out1)}}};
}

TEST_F(TrackerTest, ResetStateStartsEveryRunFromRest)
{
    settings()._rep_per_gen = 3;
    Individual from_rest(stateful_network(0.0f));
    Individual carried(stateful_network(4.0f));
    EXPECT_NE(carried.evaluate_fitness(), from_rest.evaluate_fitness()) << "the start state must matter here";

    settings()._task.reset_state = true;
    Individual a(stateful_network(0.0f));
    Individual b(stateful_network(4.0f));
    EXPECT_EQ(a.evaluate_fitness(), b.evaluate_fitness());
    EXPECT_EQ(a.counters(), b.counters());

    // The replay starts from rest too.
    Individual replayed(stateful_network(4.0f));
    replayed.prepare_replay();
    for (const Layer& layer : replayed.getAnn())
        for (const Neuron& n : layer._v)
            EXPECT_EQ(n.prev(), 0.0f);
}

}  // namespace
