// The agent individual: its network, its steps, its counters and its
// fitness under the three world-seed modes.

#include <gtest/gtest.h>

#include "agent/individual.h"
#include "engine/settings.h"
#include "tests/agent/support.h"
#include "tests/counting_allocator.h"

namespace {

class AgentIndividual : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::recreate();
        Settings& s = *Settings::inst();
        s._internal_layers_count = 1;
        s._internal_layers_sizes = {4};
        s._rep_per_gen = 1;
        s._seed = 0;
        s._current_gen = 0;
        s._randomness_source.seed(2024);
    }
    Settings& settings() { return *Settings::inst(); }
};

// The generator state after n more outputs than `before`.
draws::Generator advanced(draws::Generator before, unsigned long long n)
{
    before.discard(n);
    return before;
}

float weight_from_output(uint32_t x)
{
    return static_cast<float>(x) * 0x1p-32f * 2.0f - 1.0f;
}

struct Topology {
    uint64_t count;
    std::vector<uint64_t> sizes;
    // Neurons per layer and weights per neuron of that layer.
    std::vector<std::pair<uint64_t, uint64_t>> shape;
};

TEST_F(AgentIndividual, TopologyWithAndWithoutHiddenLayer)
{
    const Topology cases[] = {
        {0, {}, {{3, 1}, {3, 3}}},
        {1, {4}, {{3, 1}, {4, 3}, {3, 4}}},
        {1, {1}, {{3, 1}, {1, 3}, {3, 1}}},
        {1, {7}, {{3, 1}, {7, 3}, {3, 7}}},
    };
    for (const Topology& t : cases) {
        settings()._internal_layers_count = t.count;
        settings()._internal_layers_sizes = t.sizes;
        const draws::Generator before = settings()._randomness_source;
        const std::vector<Layer> ann = Individual().getAnn();

        ASSERT_EQ(ann.size(), t.shape.size()) << "hidden layers " << t.count;
        uint64_t random_weights = 0;
        for (uint64_t l = 0; l < ann.size(); ++l) {
            ASSERT_EQ(ann[l]._v.size(), t.shape[l].first) << "layer " << l;
            for (uint64_t n = 0; n < ann[l]._v.size(); ++n) {
                const Neuron& neuron = ann[l]._v[n];
                ASSERT_EQ(neuron.getWeights().size(), t.shape[l].second) << "layer " << l;
                const bool middle_output = l + 1 == ann.size() && n == 1;
                EXPECT_EQ(neuron.getBias(), middle_output ? 0.2f : 0.0f) << "layer " << l << " neuron " << n;
                for (float w : neuron.getWeights()) {
                    if (l == 0)
                        EXPECT_EQ(w, 1.0f);
                    else
                        EXPECT_TRUE(w >= -1.0f && w <= 1.0f) << w;
                }
                if (l != 0)
                    random_weights += neuron.getWeights().size();
            }
        }
        // One output per random weight, the first weight of the first
        // neuron after the input layer taking the first output.
        EXPECT_EQ(settings()._randomness_source, advanced(before, random_weights));
        draws::Generator replay = before;
        EXPECT_EQ(ann[1]._v[0].getWeights()[0], weight_from_output(replay()));
    }
}

TEST_F(AgentIndividual, NothingInSightMeansStraightAhead)
{
    for (uint64_t hidden : {0, 1, 4}) {
        settings()._internal_layers_count = hidden ? 1 : 0;
        settings()._internal_layers_sizes = hidden ? std::vector<uint64_t>{hidden} : std::vector<uint64_t>{};
        for (int o = 0; o < 4; ++o) {
            Individual i;
            IndividualProbe::world(i) = Flatland(empty_grid(), Coordinates{5, 5, static_cast<Orientation>(o)});
            IndividualProbe::step(i);
            EXPECT_EQ(IndividualProbe::world(i).getC()._o, o) << "hidden " << hidden;
        }
    }
}

// Poison to the left turns left and food to the right turns right, both
// through the hidden layer; the input layer's first weight gates the left
// sense.
std::vector<Layer> reacting_network(float left_input_weight)
{
    return {layer({{left_input_weight}, {1.0f}, {1.0f}}, {0, 0, 0}),
            layer({{1, 0, 0}, {0, 0, 1}}, {0, 0}),
            layer({{-1, 0}, {0, 0}, {0, 0.5f}}, {0, 0.2f, 0})};
}

TEST_F(AgentIndividual, EachLayerFeedsTheNext)
{
    struct Case {
        const char* what;
        float left_input_weight;
        Position left, front, right;
        Orientation expected;  // starting from UP
    } cases[] = {
        {"poison left", 1.0f, POISSON, EMPTY, EMPTY, LEFT},
        {"poison left, left sense off", 0.0f, POISSON, EMPTY, EMPTY, UP},
        {"food left", 1.0f, FOOD, EMPTY, EMPTY, UP},
        {"food right", 1.0f, EMPTY, EMPTY, FOOD, RIGHT},
        {"poison right", 1.0f, EMPTY, EMPTY, POISSON, UP},
        {"food in front only", 1.0f, EMPTY, FOOD, EMPTY, UP},
    };
    for (const Case& c : cases) {
        Grid g = empty_grid();
        g[5][4] = c.left;
        g[6][5] = c.front;
        g[5][6] = c.right;
        Individual i(reacting_network(c.left_input_weight));
        IndividualProbe::world(i) = Flatland(g, Coordinates{5, 5, UP});
        IndividualProbe::step(i);
        EXPECT_EQ(IndividualProbe::world(i).getC()._o, c.expected) << c.what;
    }
}

TEST_F(AgentIndividual, EqualOutputsChooseTheFirst)
{
    struct Case {
        std::vector<std::vector<float>> output_weights;
        std::vector<float> output_biases;
        Orientation expected;
    } cases[] = {
        // outputs 0.5, 0.5, 0.125: turn left
        {{{0, 0.5f, 0}, {0, 0.25f, 0}, {0, 0.125f, 0}}, {0, 0.25f, 0}, LEFT},
        // outputs 0.125, 0.5, 0.5: straight
        {{{0, 0.125f, 0}, {0, 0.25f, 0}, {0, 0.5f, 0}}, {0, 0.25f, 0}, UP},
        // all 0.5: turn left
        {{{0, 0.5f, 0}, {0, 0.25f, 0}, {0, 0.5f, 0}}, {0, 0.25f, 0}, LEFT},
    };
    for (const Case& c : cases) {
        Grid g = empty_grid();
        g[6][5] = FOOD;  // in front: inputs (0, 1, 0)
        Individual i({identity_input_layer(), layer(c.output_weights, c.output_biases)});
        IndividualProbe::world(i) = Flatland(g, Coordinates{5, 5, UP});
        IndividualProbe::step(i);
        EXPECT_EQ(IndividualProbe::world(i).getC()._o, c.expected);
    }
}

TEST_F(AgentIndividual, CountsFoodAndPoisonIncludingTheStartCellOnReturn)
{
    Grid g = empty_grid();
    g[3][0] = FOOD;  // the start cell
    g[3][1] = FOOD;
    g[3][2] = POISSON;
    g[3][5] = FOOD;
    g[4][1] = POISSON;  // beside the path: never entered
    Individual i(straight_network());
    IndividualProbe::world(i) = Flatland(g, Coordinates{0, 3, RIGHT});
    for (int step = 0; step < 9; ++step)
        IndividualProbe::step(i);
    EXPECT_EQ(i.food_eaten(), 2u);
    EXPECT_EQ(i.poison_eaten(), 1u);
    EXPECT_EQ(IndividualProbe::step(i), FOOD);  // back on the start cell
    EXPECT_EQ(i.food_eaten(), 3u);
    for (int step = 0; step < 20; ++step)
        IndividualProbe::step(i);
    EXPECT_EQ(i.food_eaten(), 3u);
    EXPECT_EQ(i.poison_eaten(), 1u);
}

// What an always-straight agent eats in 60 steps: everything on its line,
// start cell included, since it laps the line six times.
std::pair<uint64_t, uint64_t> line_contents(const Flatland& f)
{
    const Coordinates c = f.getC();
    const bool vertical = c._o == UP || c._o == BOTTOM;
    uint64_t food = 0, poison = 0;
    for (uint64_t k = 0; k < SIZE; ++k) {
        const Position p = vertical ? f.getPosition(k, c._x) : f.getPosition(c._y, k);
        food += p == FOOD;
        poison += p == POISSON;
    }
    return {food, poison};
}

float line_score(int seed)
{
    const auto [food, poison] = line_contents(Flatland(seed));
    return float(food) - 5.0f * float(poison);
}

TEST_F(AgentIndividual, OneRunScoresFoodLessFivePoisonPerStep)
{
    int seed = 0;
    while (line_contents(Flatland(seed)) != std::pair<uint64_t, uint64_t>{3, 1})
        ASSERT_LT(++seed, 10000);
    Individual i(straight_network());
    EXPECT_EQ(i.run_world(seed), -2.0f / 60.0f);
    EXPECT_EQ(i.food_eaten(), 3u);
    EXPECT_EQ(i.poison_eaten(), 1u);

    // With one run per generation the stored fitness is that score.
    settings()._seed = 0;
    const float score0 = line_score(0) / 60.0f;
    EXPECT_EQ(i.evaluate_fitness(), score0);
    EXPECT_EQ(i.getFitness(), score0);
}

TEST_F(AgentIndividual, SeveralRunsStoreTheSumAndReturnTheMean)
{
    // Seed mode 1 to 9: generations 10k to 10k+9 meet the worlds k and 2k.
    settings()._seed = 7;
    settings()._rep_per_gen = 2;
    int k = 1;
    while (!(line_score(k) == 4.0f && line_score(2 * k) == -1.0f))
        ASSERT_LT(++k, 200000);
    settings()._current_gen = 10 * uint64_t(k) + 3;
    Individual i(straight_network());
    EXPECT_EQ(i.evaluate_fitness(), 1.5f);
    EXPECT_EQ(i.getFitness(), 3.0f);
}

struct SeedMode {
    uint64_t seed;
    uint64_t current_gen;
    std::vector<uint64_t> worlds;  // empty: drawn from the shared generator
};

// Unprepared, an evaluation draws its random worlds itself; prepared first,
// as fitness testing does, the preparation draws them, the evaluation
// nothing, and the worlds and results are the same.
TEST_F(AgentIndividual, WorldSeedsFollowTheSeedMode)
{
    const SeedMode cases[] = {
        {0, 0, {0, 1, 2}},   {0, 37, {0, 1, 2}},   {3, 0, {0, 0, 0}}, {7, 9, {0, 0, 0}},
        {7, 10, {1, 2, 3}},  {9, 25, {2, 4, 6}},   {1, 1234, {123, 246, 369}},
        {10, 0, {}},         {99, 5, {}},
    };
    settings()._rep_per_gen = 3;
    for (bool prepared : {false, true})
        for (const SeedMode& c : cases) {
            settings()._seed = c.seed;
            settings()._current_gen = c.current_gen;
            Individual i;
            draws::Generator before = settings()._randomness_source;

            std::vector<uint64_t> worlds = c.worlds;
            if (worlds.empty()) {
                draws::Generator g = before;
                for (int run = 0; run < 3; ++run) {
                    g();                    // the high half of the 64-bit draw
                    worlds.push_back(g());  // the low half, the world's seed
                }
            }
            const std::string what = "seed " + std::to_string(c.seed) + " generation " +
                                     std::to_string(c.current_gen) + (prepared ? " prepared" : "");
            const draws::Generator drawn = advanced(before, c.worlds.empty() ? 6 : 0);
            if (prepared) {
                i.prepare_evaluation();
                EXPECT_EQ(settings()._randomness_source, drawn) << what;
            }
            const float returned = i.evaluate_fitness();

            // The reference plays the same network on the expected worlds.
            std::unique_ptr<Individual> reference = i.get_copy();
            float sum = 0.0f;
            for (uint64_t w : worlds) {
                reference->run_world(w);
                sum = (float(reference->poison_eaten()) * -5.0f + float(reference->food_eaten())) + sum;
            }
            EXPECT_EQ(i.getFitness(), sum) << what;
            EXPECT_EQ(returned, sum / 3.0f) << what;
            // Left as the last run ended.
            EXPECT_TRUE(same_world(IndividualProbe::world(i), IndividualProbe::world(*reference))) << what;
            EXPECT_EQ(i.food_eaten(), reference->food_eaten()) << what;
            EXPECT_EQ(i.poison_eaten(), reference->poison_eaten()) << what;
            EXPECT_EQ(settings()._randomness_source, drawn) << what;

            // The prepared seeds are used up: the next evaluation draws anew.
            if (prepared && c.worlds.empty()) {
                i.evaluate_fitness();
                EXPECT_EQ(settings()._randomness_source, advanced(drawn, 6)) << what;
            }
        }
}

// A run looks the network's turns up once they are known, until it
// mutates; stepped one by one, as the replay does, the network is asked
// every time. Both must walk the same path and eat the same.
TEST_F(AgentIndividual, RunsTakeTheTurnsTheNetworkChooses)
{
    for (uint64_t hidden : {0, 1, 4}) {
        settings()._internal_layers_count = hidden ? 1 : 0;
        settings()._internal_layers_sizes = hidden ? std::vector<uint64_t>{hidden} : std::vector<uint64_t>{};
        for (uint64_t seed : {0u, 3u, 77u, 1000u}) {
            Individual looked_up;
            const std::unique_ptr<Individual> asked = looked_up.get_copy();
            looked_up.run_world(seed);
            asked->start_run(seed);
            for (int step = 0; step < 60; ++step)
                IndividualProbe::step(*asked);
            const std::string what = "hidden " + std::to_string(hidden) + " seed " + std::to_string(seed);
            EXPECT_TRUE(same_world(IndividualProbe::world(looked_up), IndividualProbe::world(*asked))) << what;
            EXPECT_EQ(looked_up.food_eaten(), asked->food_eaten()) << what;
            EXPECT_EQ(looked_up.poison_eaten(), asked->poison_eaten()) << what;

            // A mutated network is asked again.
            for (int m = 0; m < 20; ++m)
                looked_up.mutate();
            const std::unique_ptr<Individual> mutated = looked_up.get_copy();
            looked_up.run_world(seed + 1);
            mutated->start_run(seed + 1);
            for (int step = 0; step < 60; ++step)
                IndividualProbe::step(*mutated);
            EXPECT_TRUE(same_world(IndividualProbe::world(looked_up), IndividualProbe::world(*mutated))) << what;
            EXPECT_EQ(looked_up.food_eaten(), mutated->food_eaten()) << what;
            EXPECT_EQ(looked_up.poison_eaten(), mutated->poison_eaten()) << what;
        }
    }
}

// Evaluation runs in every generation for every individual: neither a
// step nor a prepared evaluation allocates memory (once the step's
// per-thread buffers have grown to the network).
TEST_F(AgentIndividual, StepsAndPreparedEvaluationsAllocateNothing)
{
    settings()._rep_per_gen = 5;
    for (uint64_t seed : {5u, 12u}) {
        settings()._seed = seed;
        Individual i;
        IndividualProbe::step(i);
        i.prepare_evaluation();
        const uint64_t before = counting_allocator::allocations();
        i.evaluate_fitness();
        for (int step = 0; step < 1000; ++step)
            IndividualProbe::step(i);
        EXPECT_EQ(counting_allocator::allocations(), before) << "seed " << seed;
    }
}

TEST_F(AgentIndividual, RunWorldClearsTheCountersRegenerateKeepsThem)
{
    Individual i(straight_network());
    i.run_world(0);
    Grid g = empty_grid();
    g[0][1] = FOOD;
    IndividualProbe::world(i) = Flatland(g, Coordinates{0, 0, RIGHT});
    IndividualProbe::step(i);
    const uint64_t food = i.food_eaten(), poison = i.poison_eaten();

    i.regenerate_flatland(uint64_t(5) + (uint64_t(1) << 32));  // low 32 bits: 5
    EXPECT_TRUE(same_world(IndividualProbe::world(i), Flatland(5)));
    EXPECT_EQ(i.food_eaten(), food);
    EXPECT_EQ(i.poison_eaten(), poison);

    i.run_world(1);
    const auto [line_food, line_poison] = line_contents(Flatland(1));
    EXPECT_EQ(i.food_eaten(), line_food);
    EXPECT_EQ(i.poison_eaten(), line_poison);
}

TEST_F(AgentIndividual, ReplayRegeneratesFromOneSharedDrawWhenAsked)
{
    Individual i(straight_network());
    IndividualProbe::world(i) = Flatland(empty_grid(), Coordinates{1, 2, LEFT});
    const draws::Generator before = settings()._randomness_source;

    settings()._final_regenerate = false;
    i.prepare_replay();
    EXPECT_TRUE(same_world(IndividualProbe::world(i), Flatland(empty_grid(), Coordinates{1, 2, LEFT})));
    EXPECT_EQ(settings()._randomness_source, before);

    settings()._final_regenerate = true;
    i.prepare_replay();
    EXPECT_EQ(settings()._randomness_source, before) << "the replay was set up already";
    Individual j(straight_network());
    j.prepare_replay();
    draws::Generator g = before;
    g();  // the high half of the 64-bit draw
    EXPECT_TRUE(same_world(IndividualProbe::world(j), Flatland(static_cast<int>(g()))));
    EXPECT_EQ(settings()._randomness_source, advanced(before, 2));
}

TEST_F(AgentIndividual, PrintsWeightsAndWhatWasEaten)
{
    Grid g = empty_grid();
    g[0][1] = FOOD;
    g[0][2] = POISSON;
    g[0][3] = FOOD;
    std::vector<Layer> ann = straight_network();
    // Nothing to the sides on this path: only the front weights, left at 0,
    // could turn the agent.
    ann[1]._v[0].getWeights() = {0.5f, 0.0f, 1e-7f};
    ann[1]._v[2].getWeights() = {0.123456789f, 0.0f, -1.0f};
    Individual i(ann);
    IndividualProbe::world(i) = Flatland(g, Coordinates{0, 0, RIGHT});
    for (int step = 0; step < 3; ++step)
        IndividualProbe::step(i);
    StreamCapture out(std::cout);
    i.print();
    EXPECT_EQ(out.text(),
              "Individual:\n"
              "1 \n1 \n1 \n"
              "0.5 0 1e-07 \n"
              "0 0 0 \n"
              "0.123457 0 -1 \n"
              "Eaten: food: 2 poisson: 1\n");
}

}  // namespace
