// Networks of other shapes than the built one (more hidden neurons, full
// recurrence, the timer unit) and ranges of their values: drawn, mutated,
// stepped, kept in files and checked against the settings. The sigmoid's
// short cuts give the plain formula's results bit for bit.

#include <QJsonDocument>
#include <array>
#include <boost/property_tree/ptree.hpp>
#include <cmath>
#include <cstring>

#include "engine/settings_reader.h"
#include "tests/tarvok/support.h"

namespace {

class NetworkShapeTest : public TrackerTest {
protected:
    static NetworkSettings& network() { return settings()._task.network; }
    static void wide_ranges()
    {
        for (NeuronRanges* r : {&network().hidden, &network().output}) {
            r->weight = {-10.0f, 10.0f};
            r->bias = {-10.0f, 10.0f};
            r->time = {1.0f, 10.0f};
        }
    }
    // A JSON round trip of the individual's network.
    static std::unique_ptr<Individual> reread(const Individual& i)
    {
        const QByteArray text = QJsonDocument(i.write_network()).toJson();
        return Individual::read_network(QJsonDocument::fromJson(text).array());
    }
};

TEST_F(NetworkShapeTest, SigmoidShortCutsGiveThePlainFormulasBits)
{
    // x / (1 + e^(-x gain)) without the short cuts, against the neuron's
    // output for a neuron whose sum is x.
    for (const float gain : {1.0f, 2.5f, 5.0f, 0.01f, 40.0f})
        for (float x = -200.0f; x <= 200.0f; x += 0.37f)
            for (const float sign : {1.0f, -1.0f}) {
                const float v = x * sign;
                NeuronValues values{{1.0f}};
                values.gain = gain;
                Neuron n = make_neuron(values);
                const float input[1] = {v};
                const float got = n.eval(input, 1, 0.0f);
                const float sum = 0.0f + v * 1.0f;  // the neuron's sum: bias, then the input
                const float plain = sum / (1.0f + exponential::exp(-(sum * gain)));
                ASSERT_EQ(bits(got), bits(plain)) << "x " << v << " gain " << gain;
            }
    for (const float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::denorm_min(), -0.0f}) {
        Neuron n = make_neuron(NeuronValues{{1.0f}});
        const float input[1] = {v};
        const float got = n.eval(input, 1, 0.0f);
        const float sum = 0.0f + v * 1.0f;
        const float plain = sum / (1.0f + exponential::exp(-sum));
        EXPECT_TRUE(bits(got) == bits(plain) || (std::isnan(got) && std::isnan(plain))) << v;
    }
}

TEST_F(NetworkShapeTest, ShapesAndRangesAreDrawnAsTheSettingsSay)
{
    wide_ranges();
    network().shape = NetworkShape{4, true, true};
    const Individual i;
    const auto values = values_of(i.getAnn());
    ASSERT_EQ(values.size(), 2u);
    ASSERT_EQ(values[0].size(), 4u);
    ASSERT_EQ(values[1].size(), 2u);
    for (const auto& n : values[0])
        EXPECT_EQ(n.w.size(), 5u + 2u);  // sensors, then the two hidden neurons not read laterally
    for (const auto& n : values[1])
        EXPECT_EQ(n.w.size(), 4u);
    EXPECT_EQ(i.settings_mismatch(), "");
    // Values beyond the built ranges show up among many draws.
    bool beyond = false;
    for (int k = 0; k < 20; ++k)
        for (const auto& layer : values_of(Individual().getAnn()))
            for (const auto& n : layer)
                beyond = beyond || n.bias > 0.0f || n.time > 2.0f || std::fabs(n.self_w) > 5.0f;
    EXPECT_TRUE(beyond);
}

TEST_F(NetworkShapeTest, MutationsStayWithinTheRanges)
{
    wide_ranges();
    network().hidden.gain = {2.0f, 3.0f};
    network().shape = NetworkShape{3, true, true};
    Individual i;
    for (int k = 0; k < 2000; ++k) {
        i.mutate();
        ASSERT_EQ(i.settings_mismatch(), "") << "after " << k + 1 << " mutations";
    }
    // The built ranges refuse what the wide ones drew.
    network().hidden = NeuronRanges();
    network().output = NeuronRanges();
    EXPECT_NE(i.settings_mismatch(), "");
}

// The built shape mutates within the ranges the settings give too, not only
// within the built ones it would use without them.
TEST_F(NetworkShapeTest, TheBuiltShapeMutatesWithinTheGivenRanges)
{
    wide_ranges();
    Individual i;
    for (int k = 0; k < 2000; ++k) {
        i.mutate();
        ASSERT_EQ(i.settings_mismatch(), "") << "after " << k + 1 << " mutations";
    }
    // After 2000 mutations every value has been drawn anew many times: had
    // they been drawn from the built ranges, all would lie within them.
    bool beyond_the_built_ranges = false;
    for (const Layer& layer : i.getAnn())
        for (const Neuron& n : layer._v)
            beyond_the_built_ranges |= !n.out_of_range(NeuronRanges()).empty();
    EXPECT_TRUE(beyond_the_built_ranges);
}

// Every number of a network's file, in order.
void numbers_of(const QJsonValue& v, std::vector<double>& out)
{
    if (v.isDouble())
        out.push_back(v.toDouble());
    else if (v.isArray())
        for (const QJsonValue& e : v.toArray())
            numbers_of(e, out);
    else if (v.isObject())
        for (const QJsonValue& e : v.toObject())
            numbers_of(e, out);
}

// With a mutation step a mutation moves one value at most that share of its
// range's width (here of 20 at most); drawn anew, values jump further.
TEST_F(NetworkShapeTest, AMutationStepMovesOneValueAShortWayWithinItsRange)
{
    wide_ranges();
    network().shape = NetworkShape{3, true, true};
    for (const float step : {0.0f, 0.05f}) {
        network().mutation_step = step;
        Individual i;
        double longest = 0.0;
        for (int k = 0; k < 2000; ++k) {
            std::vector<double> before, after;
            numbers_of(i.write_network(), before);
            i.mutate();
            numbers_of(i.write_network(), after);
            ASSERT_EQ(after.size(), before.size());
            int changed = 0;
            for (size_t n = 0; n < after.size(); ++n)
                if (after[n] != before[n]) {
                    ++changed;
                    longest = std::max(longest, std::abs(after[n] - before[n]));
                }
            ASSERT_LE(changed, 1) << "mutation " << k + 1;
            ASSERT_EQ(i.settings_mismatch(), "") << "after " << k + 1 << " mutations";
        }
        if (step == 0.0f)
            EXPECT_GT(longest, 5.0);
        else
            EXPECT_LE(longest, 20.0 * step * 1.0001);
    }
}

TEST_F(NetworkShapeTest, SettingsMismatchNamesTheDifference)
{
    network().shape = NetworkShape{3, false, false};
    const Individual three;
    network().shape = NetworkShape{4, false, false};
    EXPECT_EQ(three.settings_mismatch(), "layer 0 has 3 neurons, the settings give 4");
    network().shape = NetworkShape{3, false, true};
    EXPECT_NE(three.settings_mismatch().find("timer"), std::string::npos);
    network().shape = NetworkShape{3, false, false};
    EXPECT_EQ(three.settings_mismatch(), "");
}

// Two layers of two neurons, with or without the timer, run a step compiled
// for them; it must move the pad and the states as the step for any shape.
TEST_F(NetworkShapeTest, TheCompiledTwoByTwoStepIsTheStepOfAnyShape)
{
    wide_ranges();
    network().timer_threshold = {0.5f, 2.5f};  // sets the timer at almost every sighting
    for (const bool timed : {false, true}) {
        network().shape = {2, false, timed};
        for (int draw = 0; draw < 20; ++draw) {
            Individual compiled;
            const std::unique_ptr<Individual> any = compiled.get_copy();
            IndividualProbe::place(compiled, Tarvok_land(draw));
            IndividualProbe::place(*any, Tarvok_land(draw));
            for (int step = 0; step < 600; ++step) {
                ASSERT_EQ(IndividualProbe::step(compiled), IndividualProbe::step_as_any_shape(*any))
                    << "timer " << timed << ", draw " << draw << ", step " << step;
                ASSERT_EQ(IndividualProbe::pad(compiled), IndividualProbe::pad(*any));
                ASSERT_EQ(IndividualProbe::timer_left(compiled), IndividualProbe::timer_left(*any));
            }
            EXPECT_EQ(values_of(compiled.getAnn()), values_of(any->getAnn()));
        }
    }
}

TEST_F(NetworkShapeTest, EveryShapeReadsBackAndPlaysAlike)
{
    wide_ranges();
    const NetworkShape shapes[] = {{2, false, false}, {1, false, false}, {3, false, false},
                                   {3, true, false},  {5, true, true},   {2, false, true}};
    for (const NetworkShape& shape : shapes) {
        network().shape = shape;
        Individual original;
        original.run_world(7);  // states and timer away from rest
        const std::unique_ptr<Individual> copy = reread(original);
        EXPECT_TRUE(copy->shape() == shape);
        EXPECT_EQ(values_of(copy->getAnn()), values_of(original.getAnn()));
        EXPECT_EQ(copy->run_world(11), original.run_world(11)) << shape.hidden;
        EXPECT_EQ(copy->counters(), original.counters());
    }
}

TEST_F(NetworkShapeTest, TheBuiltShapeIsWrittenAsBefore)
{
    const Individual built;
    EXPECT_EQ(built.write_network().size(), 2);
    network().shape = NetworkShape{2, false, true};
    const Individual timed;
    ASSERT_EQ(timed.write_network().size(), 3);
    EXPECT_TRUE(timed.write_network()[2].toObject().contains("timer"));
}

// A child whose length was redrawn shorter keeps its parent's steps left:
// a checkpoint of it must read back as it was written.
TEST_F(NetworkShapeTest, ATimerStatePastItsOwnLengthReadsBack)
{
    network().shape = NetworkShape{2, false, true};
    QJsonArray layers = Individual().write_network();
    QJsonObject shape = layers[2].toObject();
    QJsonObject timer = shape["timer"].toObject();
    timer["length"] = 2.5;
    timer["state"] = 9.0;
    shape["timer"] = timer;
    layers[2] = shape;
    EXPECT_EQ(Individual::read_network(layers)->write_network(), layers);
}

TEST_F(NetworkShapeTest, ShapeDescriptionsThatCannotBeBuiltAreRefused)
{
    network().shape = NetworkShape{3, false, true};
    const QJsonArray good = Individual().write_network();
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonArray layers = good;
        QJsonObject shape = layers[2].toObject();
        shape[key] = value;
        layers[2] = shape;
        return layers;
    };
    QJsonObject timer = good[2].toObject()["timer"].toObject();
    timer["state"] = 1000.0;
    const std::pair<QJsonArray, std::string> cases[] = {
        {with("hidden_neurons", 4.0), "layer 0 has 3 neurons, expected 4"},
        {with("hidden_neurons", 0.0), "\"hidden_neurons\" must be a whole number from 1 to 64"},
        {with("hidden_neurons", 2.5), "\"hidden_neurons\" must be a whole number from 1 to 64"},
        {with("recurrent", "yes"), "\"recurrent\" must be true or false"},
        {with("timer", timer), "\"state\" must be a whole number of steps from 0 to 600"},
        {with("recurrent", true), "weights"},  // three hidden neurons read one more state each
    };
    for (const auto& [layers, message] : cases) {
        try {
            Individual::read_network(layers);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const ControllerError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// Ranges whose values could overflow a network's sums are refused by the
// key, at the limits and not before.
TEST_F(NetworkShapeTest, RangesThatCouldOverflowAreRefusedPastTheLimits)
{
    const std::string wide = "must lie between -1000000 and 1000000 (beyond, the network's sums can overflow)";
    const std::string falls = " (below, a neuron's state can fall so far that the network's sums overflow)";
    const struct {
        const char* key;
        const char* value;
        std::string why;  // empty: accepted
    } cases[] = {
        {"network.hidden.weight_max", "1000000", ""},
        {"network.hidden.weight_max", "1000001", wide},
        {"network.output.weight_min", "-1.7e38", wide},
        {"network.output.bias_min", "-1e6", ""},
        {"network.output.bias_min", "-2e6", wide},
        {"network.hidden.gain_max", "3e38", wide},
        {"network.output.time_max", "1e6", ""},
        {"network.timer.threshold_max", "1e7", wide},
        {"network.timer.threshold_min", "-1e6", ""},
        {"network.hidden.gain_min", "0.001", ""},
        {"network.hidden.gain_min", "0.0009", "a gain must be at least 0.001" + falls},
        {"network.output.gain_min", "-1", "a gain must be at least 0.001" + falls},
        {"network.output.time_min", "0.001", ""},
        {"network.output.time_min", "1e-45", "a time constant must be at least 0.001" + falls},
        {"network.hidden.time_min", "0", "a time constant must be at least 0.001" + falls},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        boost::property_tree::ptree tree;
        tree.put(c.key, c.value);
        NetworkSettings read;
        try {
            read.read(SettingsReader(tree, "s.json"));
            EXPECT_EQ(c.why, "") << "accepted";
        } catch (const ConfigError& e) {
            EXPECT_EQ(std::string(e.what()), "s.json: \"" + std::string(c.key) + "\" is " + c.value + ": " + c.why);
        }
    }
}

// At the limits the settings allow, with every value where it makes a sum
// largest (or smallest) and every state at the floor, the largest network
// steps through a run with every state finite and within its ranges' floor
// and cap, the timer adding its motor weights all along.
TEST_F(NetworkShapeTest, AtTheSettingsLimitsEveryStateStaysFiniteAndAboveItsFloor)
{
    const NeuronRanges limits{{-1e6f, 1e6f}, {-1e6f, 1e6f}, {1e-3f, 1e6f}, {1e-3f, 1e6f}};
    network().hidden = network().output = limits;
    network().timer_threshold = {-1e6f, 1e6f};
    network().timer_length_max = 600.0f;
    network().shape = NetworkShape{MAX_HIDDEN_NEURONS, true, true};
    const QJsonArray drawn = Individual().write_network();
    // Signs of the weights, the self and the lateral weight, the bias.
    const std::array<float, 4> signs[] = {{1, 1, 1, 1}, {-1, -1, -1, -1}, {-1, 1, -1, 1}, {1, -1, 1, -1}};
    for (const auto& sign : signs) {
        QJsonArray layers = drawn;
        for (int l = 0; l < 2; ++l) {
            QJsonArray neurons = layers[l].toArray();
            for (int i = 0; i < neurons.size(); ++i) {
                QJsonObject n = neurons[i].toObject();
                QJsonArray w;
                for (int k = 0; k < n["weights"].toArray().size(); ++k)
                    w.append(sign[0] * 1e6);
                n["weights"] = w;
                n["self_w"] = sign[1] * 1e6;
                n["layer_w"] = sign[2] * 1e6;
                n["bias"] = sign[3] * 1e6;
                n["gain"] = 1e-3f;
                n["time"] = 1e-3f;
                n["state"] = limits.lowest_state();
                neurons[i] = n;
            }
            layers[l] = neurons;
        }
        QJsonObject shape = layers[2].toObject();
        shape["timer"] = QJsonObject{{"threshold", 1e6}, {"length", 600.0}, {"motor", QJsonArray{1e6, -1e6}},
                                     {"state", 600.0}};
        layers[2] = shape;
        const std::unique_ptr<Individual> i = Individual::read_network(layers);
        ASSERT_EQ(i->values_outside_settings(), "");
        IndividualProbe::place(*i, Tarvok_land(5));
        for (int step = 0; step < 600; ++step) {
            IndividualProbe::step(*i);
            ASSERT_EQ(i->values_outside_settings(), "") << "step " << step;
        }
        EXPECT_EQ(reread(*i)->write_network(), i->write_network());
    }
}

// A value a replayed controller holds beyond the settings' ranges is named
// by its neuron and field, whatever the shape the settings give.
TEST_F(NetworkShapeTest, ValuesOutsideTheSettingsAreNamedWhateverTheShape)
{
    network().shape = NetworkShape{3, true, true};
    const QJsonArray drawn = Individual().write_network();
    network().shape = NetworkShape();
    const auto changed = [&](int layer, int neuron, const char* field, double value) {
        QJsonArray layers = drawn;
        QJsonArray neurons = layers[layer].toArray();
        QJsonObject n = neurons[neuron].toObject();
        n[field] = value;
        neurons[neuron] = n;
        layers[layer] = neurons;
        return layers;
    };
    QJsonArray high_threshold = drawn;
    QJsonObject shape = high_threshold[2].toObject();
    QJsonObject timer = shape["timer"].toObject();
    timer["threshold"] = 9.0;
    shape["timer"] = timer;
    high_threshold[2] = shape;
    const std::pair<QJsonArray, std::string> cases[] = {
        {drawn, ""},
        {changed(0, 1, "gain", 0.0), "layer 0 neuron 1: gain 0 is outside [1, 5]"},
        {changed(1, 0, "time", 3.0), "layer 1 neuron 0: time 3 is outside [1, 2]"},
        {changed(0, 2, "bias", 0.5), "layer 0 neuron 2: bias 0.5 is outside [-10, 0]"},
        {changed(0, 2, "state", -1e30), "layer 0 neuron 2: state -1e+30 is outside [-1.86898e+07, 5]"},
        {changed(1, 1, "state", 6.0), "layer 1 neuron 1: state 6 is outside [-1.86898e+07, 5]"},
        {high_threshold, "the timer's threshold 9 is outside [1, 6]"},
    };
    for (const auto& [layers, message] : cases)
        EXPECT_EQ(Individual::read_network(layers)->values_outside_settings(), message);
}

TEST_F(NetworkShapeTest, TimerRunsForItsLengthAfterTheLastStepThatSetIt)
{
    Timer t;
    t.threshold = 5.0f;
    t.length = 3.7f;  // whole steps count: 3
    const Sensors all{1, 1, 1, 1, 1}, four{1, 1, 1, 1, 0}, none{};
    const std::pair<Sensors, bool> steps[] = {{none, false}, {four, false}, {all, false}, {all, false},
                                              {four, true},  {none, true},  {none, true}, {none, false},
                                              {all, false},  {none, true}};
    for (size_t k = 0; k < std::size(steps); ++k)
        EXPECT_EQ(t.step(steps[k].first), steps[k].second) << "step " << k;
}

TEST_F(NetworkShapeTest, RestAlsoStopsTheTimer)
{
    settings()._task.reset_state = true;
    network().shape = NetworkShape{2, false, true};
    Individual i;
    const float first = i.run_world(3);
    EXPECT_EQ(i.run_world(3), first);
}

}  // namespace
