// The recurrent neuron: the order of its construction draws, one step of
// evaluation, the state's cap, mutation and its printed line.

#include <cmath>
#include <set>

#include "tests/tarvok/support.h"

namespace {

TEST_F(TrackerTest, NeuronDrawsItsParametersInOrder)
{
    // u = float(x) * 2^-32 from the outputs of seed 5489.
    const auto u = [](uint32_t x) { return float(x) * 0x1p-32f; };
    generator().seed(5489u);
    const Neuron n(2);
    const NeuronValues v = values_of(n);
    EXPECT_EQ(v.self_w, u(3499211612u) * 10.0f - 5.0f);
    EXPECT_EQ(v.layer_w, u(581869302u) * 10.0f - 5.0f);
    EXPECT_EQ(v.bias, u(3890346734u) * 10.0f - 10.0f);
    EXPECT_EQ(v.gain, u(3586334585u) * 4.0f + 1.0f);
    EXPECT_EQ(v.time, u(545404204u) * 1.0f + 1.0f);
    EXPECT_EQ(v.w, (std::vector<float>{u(4161255391u) * 10.0f - 5.0f, u(3922919429u) * 10.0f - 5.0f}));
    EXPECT_EQ(v.state, 0.0f);
    draws::Generator expected(5489u);
    expected.discard(7);
    EXPECT_TRUE(generator() == expected) << "5 + connections outputs";
}

struct EvalCase {
    const char* what;
    NeuronValues neuron;
    std::vector<float> inputs;
    float layer_prev;
    float out, state;
};

class NeuronEval : public TrackerTest, public testing::WithParamInterface<EvalCase> {};

TEST_P(NeuronEval, ComputesOutputAndState)
{
    const EvalCase& c = GetParam();
    Neuron n = make_neuron(c.neuron);
    EXPECT_FLOAT_EQ(n.eval(c.inputs, c.layer_prev), c.out) << c.what;
    EXPECT_FLOAT_EQ(n.prev(), c.state) << c.what;
}

NeuronValues with_bias(float bias, float gain = 1.0f, float time = 1.0f)
{
    NeuronValues v;
    v.bias = bias;
    v.gain = gain;
    v.time = time;
    return v;
}

NeuronValues state_term(float self_w, float state, float bias)
{
    NeuronValues v = with_bias(bias);
    v.self_w = self_w;
    v.state = state;
    return v;
}

NeuronValues lateral(float layer_w)
{
    NeuronValues v;
    v.layer_w = layer_w;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    HandComputed, NeuronEval,
    testing::Values(
        // s / (1 + e^(-s gain)): 0 at 0, not 1/2.
        EvalCase{"s = 0", with_bias(0), {}, 0, 0, 0},
        EvalCase{"s = 1", with_bias(1), {}, 0, 0.73105858f, 0.73105858f},
        EvalCase{"s = -1", with_bias(-1), {}, 0, -0.26894142f, -0.26894142f},
        EvalCase{"gain 3", with_bias(1, 3), {}, 0, 0.95257413f, 0.95257413f},
        // The state grows by the output over the time constant.
        EvalCase{"bias -3, gain 2, time 2", with_bias(-3, 2, 2), {}, 0, -0.0074178695f, -0.0037089347f},
        EvalCase{"time 4", with_bias(1, 1, 4), {}, 0, 0.73105858f, 0.18276464f},
        // 0.25 + 1 * 0.5 + 1 * -1 = -0.25.
        EvalCase{"weighted inputs", NeuronValues{{0.5f, -1.0f}, 0.25f}, {1, 1}, 0, -0.10945587f, -0.10945587f},
        // 3 - 2 * 1 = 1: the state term is subtracted.
        EvalCase{"own state", state_term(2, 1, 3), {}, 0, 0.73105858f, 1.7310586f},
        // 0.5 * 2 = 1: the other neuron's state is added.
        EvalCase{"other neuron's state", lateral(0.5f), {}, 2, 0.73105858f, 0.73105858f}),
    [](const testing::TestParamInfo<EvalCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(TrackerTest, NeuronStateIsCappedAtFiveFromAboveOnly)
{
    Neuron high = make_neuron(with_bias(10));
    high.eval(std::vector<float>{}, 0);
    EXPECT_EQ(high.prev(), 5.0f);
    high.eval(std::vector<float>{}, 0);
    EXPECT_EQ(high.prev(), 5.0f);

    // Outputs of about -0.28 per step carry the state far below -5.
    Neuron low = make_neuron(with_bias(-1.28f));
    float last = 0.0f;
    for (int step = 0; step < 40; ++step) {
        low.eval(std::vector<float>{}, 0);
        EXPECT_LT(low.prev(), last);
        last = low.prev();
    }
    EXPECT_LT(last, -10.0f);
}

// A neuron whose output is the lowest its gain allows (gain x = -1.2785) in
// every step walks its state down until a step no longer changes it: the
// floor its ranges give lies below that, and not far.
TEST_F(TrackerTest, NeuronStateStopsAboveTheFloorOfItsRanges)
{
    for (const auto& [gain, time] : {std::pair{1e-3f, 1e-3f}, std::pair{5.0f, 0.5f}}) {
        Neuron n = make_neuron(with_bias(-1.2785f / gain, gain, time));
        float last = 1.0f;
        uint64_t steps = 0;
        while (n.prev() != last) {
            last = n.prev();
            n.eval<0>(nullptr, 0.0f);
            ASSERT_LT(++steps, uint64_t(1) << 27) << "gain " << gain << ", time " << time;
        }
        NeuronRanges ranges;
        ranges.gain = {gain, 5.0f};
        ranges.time = {time, 2.0f};
        EXPECT_GE(n.prev(), ranges.lowest_state()) << "gain " << gain << ", time " << time;
        EXPECT_LE(n.prev(), ranges.lowest_state() / 4) << "gain " << gain << ", time " << time;
    }
}

// With every value at the limits the settings allow, where it makes the
// sums largest, and every state at its floor: the largest hidden layer's
// output and an output neuron's sum of 64 of them stay finite, within the
// bounds the settings' limits are worked out from.
TEST_F(TrackerTest, AtTheSettingsLimitsTheLargestSumsStayFinite)
{
    const NeuronRanges limits{{-1e6f, 1e6f}, {-1e6f, 1e6f}, {1e-3f, 1e6f}, {1e-3f, 1e6f}};
    const float floor = limits.lowest_state();
    // Five sensors on, 62 other states at the floor, its own and its
    // neighbour's too: every term adds 10^6 times its input.
    NeuronValues h = with_bias(1e6f, 1e-3f, 1e-3f);
    h.w.assign(5, 1e6f);
    h.w.insert(h.w.end(), 62, -1e6f);
    h.self_w = 1e6f;
    h.layer_w = -1e6f;
    h.state = floor;
    std::vector<float> in(5, 1.0f);
    in.insert(in.end(), 62, floor);
    Neuron hidden = make_neuron(h);
    const float out_h = hidden.eval(in, floor);
    EXPECT_GT(out_h, 1e20f);
    EXPECT_LT(out_h, 1.3e21f);
    EXPECT_EQ(hidden.prev(), 5.0f);

    NeuronValues o = h;
    o.w.assign(64, 1e6f);
    Neuron output = make_neuron(o);
    const float out_o = output.eval(std::vector<float>(64, out_h), floor);
    EXPECT_GT(out_o, 1e28f);
    EXPECT_LT(out_o + 1e6f, 1e29f) << "with the timer's largest motor weight";
    EXPECT_EQ(output.prev(), 5.0f);
}

TEST_F(TrackerTest, NeuronReadRefusesATimeConstantNotAbove0)
{
    for (const float time : {0.0f, -1.0f, -1e-30f}) {
        NeuronValues v;
        v.time = time;
        try {
            make_neuron(v);
            ADD_FAILURE() << "time " << time << " read";
        } catch (const ControllerError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "test neuron: \"time\" is " + float_text(time) + ": a time constant must be above 0");
        }
    }
    // Above 0 it is read, however small: a replay names it (see
    // Individual::values_outside_settings).
    EXPECT_EQ(values_of(make_neuron(with_bias(0, 1, 1e-30f))).time, 1e-30f);
}

// One mutation replaces exactly the value its draws name: c over {0, 1};
// for 1 a weight index and a new weight; for 0 a parameter index 0..4 and a
// new value from that parameter's range.
TEST_F(TrackerTest, NeuronMutationReplacesOneValueInItsRange)
{
    std::set<std::string> replaced;
    for (int round = 0; round < 200; ++round) {
        Neuron n(3);
        n.eval(std::vector<float>{1, 0, 1}, 0.5f);  // a state to keep
        const NeuronValues before = values_of(n);

        draws::Generator oracle = generator();
        NeuronValues expected = before;
        std::string which;
        if (draws::uniform_int(oracle, 0, 1) == 1) {
            const uint64_t j = draws::uniform_int(oracle, 0, 2);
            expected.w[j] = draws::uniform_float(oracle, -5, 5);
            which = "weight";
        } else {
            switch (draws::uniform_int(oracle, 0, 4)) {
            case 0: expected.self_w = draws::uniform_float(oracle, -5, 5); which = "self_w"; break;
            case 1: expected.layer_w = draws::uniform_float(oracle, -5, 5); which = "layer_w"; break;
            case 2: expected.bias = draws::uniform_float(oracle, -10, 0); which = "bias"; break;
            case 3: expected.gain = draws::uniform_float(oracle, 1, 5); which = "gain"; break;
            default: expected.time = draws::uniform_float(oracle, 1, 2); which = "time"; break;
            }
        }
        n.mutate();
        const NeuronValues after = values_of(n);
        EXPECT_TRUE(after == expected) << "round " << round << ", " << which;
        EXPECT_TRUE(generator() == oracle) << "round " << round;
        replaced.insert(which);
    }
    EXPECT_EQ(replaced.size(), 6u) << "every kind of value was replaced at least once";
}

TEST_F(TrackerTest, NeuronPrintsItsParametersOnOneLine)
{
    NeuronValues v{{0.5f, -1.0f}, -7.5f, 2.0f, -0.25f, 3.0f, 1.5f, 0.125f};
    const Neuron n = make_neuron(v);
    testing::internal::CaptureStdout();
    n.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "weights: 0.5, -1, self_w: 2, layer_w: -0.25, gain: 3, bias: -7.5, \n");
}

}  // namespace
