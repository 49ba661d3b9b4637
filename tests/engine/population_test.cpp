// One generation of a population: the statistics of fitness testing, the
// order of the steps, and the leading individual.

#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "engine/notices.h"
#include "tests/engine/support.h"

namespace {

// Drives a population through fitness testing alone and through whole generations, and compares
// statistics, evaluation order, notices and children with values worked out by hand. Adults come
// from population(), children from add_children(), and PopulationProbe reaches the population's
// lists and single steps. Where threads matter, the same scenario runs with several WorkerPool
// sizes and must give one result. Individuals behave as the static rules of Individual tell them,
// and configuration goes through the shared settings(), so both have to be in place before the
// population is evaluated.
struct StatsCase {
    // One adult per entry, in list order; the order counts where rounding depends on it.
    std::vector<float> fitness;
    // In the order max, min, average: adults 5, 7 and 9 give {9, 5, 7}.
    Stats expected;
};

class FitnessTesting : public EngineTest, public testing::WithParamInterface<StatsCase> {};

TEST_P(FitnessTesting, MeasuresTheAdultsOnly)
{
    const StatsCase& c = GetParam();
    auto p = population(c.fitness);
    // Children that would show up if they were counted: with adults 5, 7 and 9 the max would be
    // 1000 instead of 9, and the average 21 / 5 instead of 7.
    add_children(*p, {1000, -1000});
    PopulationProbe probe(*p);
    probe.fitness_testing();
    EXPECT_EQ(probe.current().max, c.expected.max);
    EXPECT_EQ(probe.current().min, c.expected.min);
    EXPECT_EQ(probe.current().average, c.expected.average);
    // The braces hold pointers because lists of unique_ptr cannot be copied into an initializer
    // list.
    for (const auto& list : {&probe.genome(), &probe.children()})
        for (const auto& i : *list)
            EXPECT_EQ(i->evaluations(), 1u) << "adults and children are all measured";
}

TEST_P(FitnessTesting, GivesTheSameOnThreads)
{
    const StatsCase& c = GetParam();
    for (uint64_t jobs : {2, 3}) {
        auto p = population(c.fitness);
        // The third child leaves more individuals than jobs even beside a single adult: 1 + 3 = 4
        // for at most 3 jobs.
        add_children(*p, {1000, -1000, 3});
        PopulationProbe probe(*p);
        WorkerPool workers(jobs);
        probe.fitness_testing(&workers);
        EXPECT_EQ(probe.current().max, c.expected.max) << jobs << " jobs";
        EXPECT_EQ(probe.current().min, c.expected.min) << jobs << " jobs";
        // Exact equality demands that the sum is taken in list order on threads too. For 1e8, 1,
        // -1e8, adding the two large values first would give 1 and an average of a third, where
        // list order gives 0.
        EXPECT_EQ(probe.current().average, c.expected.average) << jobs << " jobs";
        for (const auto& list : {&probe.genome(), &probe.children()})
            for (const auto& i : *list)
                EXPECT_EQ(i->evaluations(), 1u) << jobs << " jobs";
    }
}

// Both tests above run on each of these cases. The lone adult makes max, min and average the same
// value, and -3, 2, -8 sums to -9, so the average is -3.
INSTANTIATE_TEST_SUITE_P(
    ChosenFitness, FitnessTesting,
    testing::Values(StatsCase{{5, 7, 9}, {9, 5, 7}}, StatsCase{{4}, {4, 4, 4}},
                    StatsCase{{-3, 2, -8}, {2, -8, -3}},
                    // Summed in single precision in order: 1e8 + 1 is 1e8.
                    StatsCase{{1e8f, 1, -1e8f}, {1e8f, -1e8f, 0}}));

// Whatever evaluation draws from the shared generator is drawn by the
// preparations: on this thread, adults first, then children, each in list
// order, and all before any individual is evaluated, whatever the number of
// threads.
TEST_F(EngineTest, EveryIndividualIsPreparedInOrderBeforeAnyIsEvaluated)
{
    for (uint64_t jobs : {1, 2, 3}) {
        // Seeding anew in each round starts every number of jobs from the same sequence.
        settings()._randomness_source.seed(99u);
        auto p = population({0, 0, 0, 0, 0});
        add_children(*p, {0, 0, 0, 0});
        PopulationProbe probe(*p);
        // A copy taken after the adults and children exist and before testing starts, so it stands
        // exactly where the first preparation will draw.
        draws::Generator expected = generator();

        // Atomic because the fitness rule may run on several workers at once. The two variables
        // below are plain, which holds only as long as preparations stay on this thread.
        std::atomic<int> evaluated{0};
        bool prepared_late = false;
        std::vector<uint64_t> prepared;
        Individual::preparation_rule = [&](Individual& i) {
            prepared_late |= evaluated > 0;
            prepared.push_back(i.id());
            // One draw per preparation, so an individual's fitness tells which place in the
            // sequence it got.
            i.set_fitness(float(draws::uniform_int(generator(), 0, 1000)));
        };
        Individual::fitness_rule = [&](const Individual& i) {
            ++evaluated;
            return i.value();
        };
        WorkerPool workers(jobs);
        probe.fitness_testing(&workers);

        EXPECT_FALSE(prepared_late) << jobs << " jobs";
        std::vector<uint64_t> order = ids(probe.genome());
        for (uint64_t id : ids(probe.children()))
            order.push_back(id);
        EXPECT_EQ(prepared, order) << jobs << " jobs";
        // Walks adults, then children, and draws from the copy as it goes: the first adult must
        // hold the first draw and the last child the ninth.
        for (const auto& list : {&probe.genome(), &probe.children()})
            for (const auto& i : *list)
                EXPECT_EQ(i->getFitness(), float(draws::uniform_int(expected, 0, 1000))) << jobs << " jobs";
        EXPECT_TRUE(generator() == expected) << "evaluation drew nothing more";
        // The rules refer to locals of this round, which end with the loop body, so they are
        // removed before anything can call them again.
        Individual::preparation_rule = nullptr;
        Individual::fitness_rule = nullptr;
    }
}

// Notices written while individuals are evaluated on threads reach standard
// error in individual order, as they do on one thread.
TEST_F(EngineTest, NoticesOfEvaluationsComeInIndividualOrder)
{
    const auto notices_of = [](uint64_t jobs) {
        auto p = population({1, 2, 3, 4, 5, 6, 7, 8});
        add_children(*p, {9, 10, 11, 12, 13, 14, 15});
        Individual::fitness_rule = [](const Individual& i) {
            // Early individuals take longer, so that on several threads
            // later ones finish first.
            if (i.value() < 4.0f)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Values divisible by 3 skip this notice, so individuals write different amounts: 3
            // gives one line, 4 gives two.
            if (int(i.value()) % 3 != 0)
                notices::out() << "notice of " << i.value() << "\n";
            // std::endl also flushes, so a flush in the middle of an evaluation must not upset the
            // order either.
            notices::out() << "evaluated " << i.value() << std::endl;
            return i.value();
        };
        WorkerPool workers(jobs);
        testing::internal::CaptureStderr();
        PopulationProbe(*p).fitness_testing(&workers);
        return testing::internal::GetCapturedStderr();
    };
    const std::string one_thread = notices_of(1);
    // rfind with position 0 can match only at the start, so this pins the beginning of the text.
    // The thread runs are then compared with the whole of it.
    EXPECT_EQ(one_thread.rfind("notice of 1\nevaluated 1\nnotice of 2\nevaluated 2\nevaluated 3\n", 0), 0u)
        << one_thread;
    for (uint64_t jobs : {2, 3})
        EXPECT_EQ(notices_of(jobs), one_thread) << jobs << " jobs";
}

// An evaluation that fails ends fitness testing with its exception; the
// notices of the individuals before it, and its own, are written first, as
// one thread would have written them before failing.
TEST_F(EngineTest, AFailedEvaluationEndsFitnessTestingAfterTheNoticesBeforeIt)
{
    for (uint64_t jobs : {1, 3}) {
        auto p = population({1, 2, 3, 4, 5, 6});
        Individual::fitness_rule = [](const Individual& i) {
            notices::out() << "evaluating " << i.value() << "\n";
            // Two individuals fail, and on three threads 6 may fail before 4 does. The exception
            // that comes out must still be that of 4, the earlier one in the list.
            if (i.value() == 4.0f || i.value() == 6.0f)
                throw std::runtime_error("failed at " + std::to_string(int(i.value())));
            return i.value();
        };
        WorkerPool workers(jobs);
        testing::internal::CaptureStderr();
        try {
            PopulationProbe(*p).fitness_testing(&workers);
            ADD_FAILURE() << "no exception with " << jobs << " jobs";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "failed at 4");
        }
        // Individual 5 may have been evaluated on another thread by then, but its notice must not
        // appear, since one thread would have stopped at 4.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "evaluating 1\nevaluating 2\nevaluating 3\nevaluating 4\n")
            << jobs << " jobs";
    }
}

TEST_F(EngineTest, FirstGenerationKeepsItsAdultsAndLaterOnesSelect)
{
    // Strategy 0 is one that adult selection refuses, so a first generation that succeeds shows
    // that selection was not reached.
    settings()._adult_sel_strat = static_cast<Adult_sel_strat>(0);
    settings()._parent_sel_strat = DETERMINISTIC_UNIFORM;
    settings()._children_count = 3;
    settings()._parent_count = 3;
    auto p = population({5, 7, 9});
    PopulationProbe probe(*p);
    const std::vector<uint64_t> initial = ids(probe.genome());

    const Stats s = p->evaluate();
    EXPECT_EQ(p->getCurrent_gen(), 1u);
    EXPECT_EQ(ids(probe.genome()), initial);
    EXPECT_EQ(s.max, 9);
    EXPECT_EQ(s.min, 5);
    EXPECT_EQ(s.average, 7);
    ASSERT_EQ(probe.children().size(), 3u);
    for (const auto& child : probe.children())
        EXPECT_EQ(child->evaluations(), 0u) << "children are measured in the next generation";

    try {
        p->evaluate();
        ADD_FAILURE() << "adult strategy 0 accepted in the second generation";
    } catch (const StrategyError& e) {
        EXPECT_EQ(std::string(e.what()), "no adult strategy selected: 0");
    }
    // The second generation measured the children before adult selection threw, so their count has
    // gone from 0 to 1.
    for (const auto& child : probe.children())
        EXPECT_EQ(child->evaluations(), 1u);
}

TEST_F(EngineTest, UnknownParentStrategyStopsTheFirstGenerationAfterMeasuring)
{
    settings()._parent_sel_strat = static_cast<Parent_sel_strat>(8);
    auto p = population({5, 7});
    PopulationProbe probe(*p);
    // The throw comes after the adults are measured and before any child is made, as the two
    // checks below show.
    EXPECT_THROW(p->evaluate(), StrategyError);
    EXPECT_EQ(probe.genome()[0]->evaluations(), 1u);
    EXPECT_TRUE(probe.children().empty());
}

TEST_F(EngineTest, StatisticsComeFromTheStartOfTheGeneration)
{
    // The children are far fitter; the returned statistics still describe
    // the adults that entered the generation.
    settings()._parent_sel_strat = DETERMINISTIC_UNIFORM;
    settings()._children_count = 2;
    settings()._parent_count = 2;
    settings()._crossover_probability = 0.0f;
    settings()._mutation_probability = 0.0f;
    auto p = population({1, 3});
    // The first generation only serves to produce the two children that are changed below.
    p->evaluate();
    PopulationProbe probe(*p);
    probe.children()[0]->set_fitness(50);
    probe.children()[1]->set_fitness(70);
    const Stats s = p->evaluate();
    // Adults 1 and 3 give max 3 and average 2; the children's 50 and 70 must not enter, although
    // they are adults by the time evaluate() returns.
    EXPECT_EQ(s.max, 3);
    EXPECT_EQ(s.average, 2);
    EXPECT_EQ(probe.current().max, 3);
    EXPECT_EQ(probe.genome()[0]->getFitness(), 50) << "full replacement took the children";
}

TEST_F(EngineTest, LeadingIndividualIsACopyOfTheFirstFittestAdult)
{
    auto p = population({3, 9, 1, 9});
    PopulationProbe probe(*p);
    const std::vector<uint64_t> before = ids(probe.genome());
    const std::unique_ptr<Individual> best = p->getBestIndividual();
    EXPECT_EQ(best->origin(), Individual::COPY);
    // The fitness 9 stands at positions 1 and 3, and the tie goes to the earlier one.
    EXPECT_EQ(best->receiver(), before[1]);
    EXPECT_EQ(ids(probe.genome()), before) << "the population keeps its own adult";
}

}  // namespace
