// Evaluation in lanes against the scalar step: random networks with states
// away from rest, every kind of run the lanes play (timer, pull, reset,
// shaping), every vector path this processor has and groups of every size.
// Each individual must end as evaluate_fitness leaves it, bit for bit.

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/task_contract.h"
#include "tarvok/lane_batch.h"
#include "tests/tarvok/support.h"

namespace {

std::vector<lanes::Path> vector_paths()
{
    std::vector<lanes::Path> paths;
    for (lanes::Path p : {lanes::Path::SSE2, lanes::Path::AVX2})
        if (lanes::available(p))
            paths.push_back(p);
    return paths;
}

// Path, timer, pull, "evaluation.reset_state", shaping terms.
using RunKind = std::tuple<lanes::Path, bool, bool, bool, bool>;

class LanesAgainstScalar : public TrackerTest, public testing::WithParamInterface<RunKind> {
protected:
    void SetUp() override
    {
        TrackerTest::SetUp();
        const auto& [path, timed, pull, reset, shaping] = GetParam();
        NetworkSettings& network = settings()._task.network;
        // The ranges of the shipped files, and a timer that sets often.
        for (NeuronRanges* r : {&network.hidden, &network.output}) {
            r->weight = {-10.0f, 10.0f};
            r->bias = {-10.0f, 10.0f};
            r->time = {1.0f, 10.0f};
        }
        network.shape.timer = timed;
        network.timer_threshold = {0.5f, 5.5f};
        settings()._pull = pull;
        settings()._task.reset_state = reset;
        settings()._task.under_small = shaping ? 0.05f : 0.0f;
        settings()._task.over_big = shaping ? 0.06f : 0.0f;
        settings()._rep_per_gen = 3;
    }

    // Individuals with states and timers away from rest; every other one's
    // timer threshold a whole number, which the count of sensors can meet.
    static std::vector<std::unique_ptr<Individual>> individuals(uint64_t count)
    {
        std::vector<std::unique_ptr<Individual>> made;
        for (uint64_t k = 0; k < count; ++k) {
            made.push_back(std::make_unique<Individual>());
            Timer& timer = IndividualProbe::timer(*made.back());
            if (k % 2 == 1)
                timer.threshold = std::floor(timer.threshold);
            made.back()->run_world(100 + k);
        }
        return made;
    }
};

void expect_same(const Individual& lane, Individual& scalar, const std::string& where)
{
    EXPECT_EQ(bits(lane.stored_fitness()), bits(scalar.stored_fitness())) << where;
    EXPECT_EQ(lane.counters(), scalar.counters()) << where;
    EXPECT_EQ(IndividualProbe::shaping_counts(lane), IndividualProbe::shaping_counts(scalar)) << where;
    EXPECT_EQ(values_of(lane.getAnn()), values_of(scalar.getAnn())) << where;
    EXPECT_EQ(IndividualProbe::timer_left(lane), IndividualProbe::timer_left(scalar)) << where;
    EXPECT_EQ(lane.pulls(), scalar.pulls()) << where;
    const Tarvok_land& a = IndividualProbe::world(lane);
    const Tarvok_land& b = IndividualProbe::world(scalar);
    EXPECT_EQ(a.getX(), b.getX()) << where;
    EXPECT_EQ(a.getF().x, b.getF().x) << where;
    EXPECT_EQ(a.getF().y, b.getF().y) << where;
    EXPECT_EQ(a.getF().l, b.getF().l) << where;
}

// Two generations, the first with its worlds made ahead as fitness testing
// makes them, the second without; groups full and short.
TEST_P(LanesAgainstScalar, EveryIndividualEndsAsTheScalarStepLeavesIt)
{
    const lanes::Path path = std::get<0>(GetParam());
    const uint64_t width = lanes::group_width(path);
    for (const uint64_t count : {uint64_t(1), uint64_t(3), width, 2 * width + 5}) {
        generator().seed(uint32_t(count));
        std::vector<std::unique_ptr<Individual>> lane = individuals(count);
        std::vector<std::unique_ptr<Individual>> scalar;
        for (const auto& i : lane)
            scalar.push_back(i->get_copy());
        std::vector<Individual*> batch;
        for (const auto& i : lane)
            batch.push_back(i.get());
        for (const uint64_t generation : {5, 6}) {
            settings()._current_gen = generation;
            if (generation == 5)
                for (const auto& i : lane)
                    i->prepare_evaluation();
            std::vector<float> fitness(count);
            IndividualProbe::evaluate_batch(path, batch.data(), count, fitness.data());
            for (uint64_t k = 0; k < count; ++k) {
                const std::string where = "count " + std::to_string(count) + ", generation " +
                                          std::to_string(generation) + ", individual " + std::to_string(k);
                const float expected = scalar[k]->evaluate_fitness();
                ASSERT_EQ(bits(fitness[k]), bits(expected)) << where;
                expect_same(*lane[k], *scalar[k], where);
            }
        }
        // The worlds go on from where the runs left them.
        for (uint64_t k = 0; k < count; ++k)
            for (int step = 0; step < 40; ++step)
                ASSERT_EQ(IndividualProbe::step(*lane[k]), IndividualProbe::step(*scalar[k]))
                    << "individual " << k << ", step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LanesAgainstScalar,
                         testing::Combine(testing::ValuesIn(vector_paths()), testing::Bool(), testing::Bool(),
                                          testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<RunKind>& info) {
                             const RunKind& k = info.param;
                             return std::string(lanes::path_name(std::get<0>(k))) +
                                    (std::get<1>(k) ? "_timer" : "_plain") + (std::get<2>(k) ? "_pull" : "_nopull") +
                                    (std::get<3>(k) ? "_reset" : "_kept") +
                                    (std::get<4>(k) ? "_shaping" : "_noshaping");
                         });

// A batch of networks of several shapes: the lanes take the two layouts
// they are written for, each in groups of its own; the step for any shape
// takes the rest. The order of the batch is kept.
TEST_F(TrackerTest, ABatchOfMixedShapesGivesEachTheScalarResult)
{
    settings()._rep_per_gen = 2;
    settings()._current_gen = 3;
    NetworkSettings& network = settings()._task.network;
    const NetworkShape shapes[] = {{2, false, false}, {2, false, true}, {3, true, true}, {2, false, true},
                                   {1, false, false}, {2, false, false}, {2, false, true}};
    std::vector<std::unique_ptr<Individual>> lane, scalar;
    for (const NetworkShape& shape : shapes) {
        network.shape = shape;
        lane.push_back(std::make_unique<Individual>());
        lane.back()->run_world(7);
        scalar.push_back(lane.back()->get_copy());
    }
    std::vector<Individual*> batch;
    for (const auto& i : lane)
        batch.push_back(i.get());
    for (const lanes::Path path : vector_paths()) {
        std::vector<float> fitness(batch.size());
        IndividualProbe::evaluate_batch(path, batch.data(), batch.size(), fitness.data());
        for (uint64_t k = 0; k < batch.size(); ++k) {
            const std::string where = std::string(lanes::path_name(path)) + ", individual " + std::to_string(k);
            ASSERT_EQ(bits(fitness[k]), bits(scalar[k]->evaluate_fitness())) << where;
            expect_same(*lane[k], *scalar[k], where);
        }
    }
}

// A task without the hook, as the agent is.
struct Unhooked {
    float evaluate_fitness(const EvaluationRuns&) { return 1.0f; }
};
static_assert(!task_contract::has<Unhooked, task_contract::EvaluateBatch>,
              "a task without the hook is evaluated one by one");
static_assert(task_contract::has<Individual, task_contract::EvaluateBatch>, "the tracker takes batches");

// Fitness testing hands the tracker a group's worth at a time, and gets the
// scalar step's fitness for each, in the batch's order.
TEST_F(TrackerTest, TheEngineHandsTheTrackerAGroupAtATime)
{
    EXPECT_EQ(task_hooks::batch_size<Individual>(), lanes::group_width(lanes::chosen_path()));
    EXPECT_EQ(task_hooks::batch_size<Unhooked>(), 1u);
    settings()._rep_per_gen = 2;
    std::vector<std::unique_ptr<Individual>> lane, scalar;
    for (int k = 0; k < 5; ++k) {
        lane.push_back(std::make_unique<Individual>());
        scalar.push_back(lane.back()->get_copy());
    }
    std::vector<Individual*> batch;
    for (const auto& i : lane)
        batch.push_back(i.get());
    std::vector<float> fitness(batch.size());
    task_hooks::evaluate(batch.data(), batch.size(), fitness.data(), EvaluationRuns::of_generation());
    for (size_t k = 0; k < batch.size(); ++k)
        EXPECT_EQ(bits(fitness[k]), bits(scalar[k]->evaluate_fitness())) << k;
}

TEST(LanePaths, TheEnvironmentNamesAPathTheProcessorHas)
{
    const lanes::Path widest = lanes::available(lanes::Path::AVX2) ? lanes::Path::AVX2 : lanes::Path::SSE2;
    EXPECT_EQ(lanes::path_for(nullptr), widest);
    EXPECT_EQ(lanes::path_for("no such path"), widest);
    EXPECT_EQ(lanes::path_for("scalar"), lanes::Path::SCALAR);
    EXPECT_EQ(lanes::path_for("sse2"), lanes::Path::SSE2);
    EXPECT_EQ(lanes::path_for("avx2"), widest);
    EXPECT_EQ(lanes::group_width(lanes::Path::SCALAR), 1u);
}

}  // namespace
