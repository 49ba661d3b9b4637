// Searches beyond one population evolving once: restarts, each with a fresh
// population and its own stop rule, the best leader kept; islands that
// evolve side by side and trade their fittest adults.

#include <sstream>

#include "engine/evolution.h"
#include "engine/run_rules.h"
#include "tests/engine/support.h"

namespace {

class SearchTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Settings& s = settings();
        s._individual_count = 3;
        s._parent_count = 3;
        s._children_count = 3;
        s._parent_sel_strat = DETERMINISTIC_UNIFORM;
        s._adult_sel_strat = GENERATIONAL_MIXING_MOD;
        s._adult_preserve_count = 1;
        s._stop_by_gen = true;
        s._generations = 2;
    }
    static std::string run(Evolution& e)
    {
        testing::internal::CaptureStdout();
        e.run();
        return testing::internal::GetCapturedStdout();
    }
    static std::vector<float> values(const std::vector<std::unique_ptr<Individual>>& list)
    {
        std::vector<float> v;
        for (const auto& i : list)
            v.push_back(i->value());
        return v;
    }
};

TEST_F(SearchTest, RestartsEachRunTheStopRuleAndTheBestLeaderIsKept)
{
    settings()._search.restarts = 3;
    // Every lineage of restart r is worth fitness[r]: individuals take it
    // when first prepared, and copies and children inherit it.
    const float fitness[3] = {5.0f, 9.0f, 1.0f};
    Individual::preparation_rule = [&](Individual& i) {
        if (i.value() == 0.0f)
            i.set_fitness(fitness[Settings::inst()->_current_gen / 2]);
    };
    Evolution e;
    const std::string out = run(e);
    ASSERT_EQ(e.history().size(), 6u);
    for (uint64_t g = 0; g < 6; ++g) {
        EXPECT_EQ(e.history()[g].generation, g + 1);
        EXPECT_EQ(e.history()[g].stats.max, fitness[g / 2]) << "generation " << g + 1;
    }
    EXPECT_NE(out.find("Restart 1 leader's fitness on common worlds:5\n"
                       "Restart 2 leader's fitness on common worlds:9\n"
                       "Restart 3 leader's fitness on common worlds:1\n"
                       "Kept the leader of restart:2\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(e.getLeadingIndividual()->value(), 9.0f);
    // Every output that names the kept leader reads it here.
    const RunOutcome& kept = e.outcome();
    ASSERT_EQ(kept.restarts.size(), 3u);
    for (uint64_t r = 0; r < 3; ++r) {
        EXPECT_EQ(kept.restarts[r].restart, r + 1);
        EXPECT_EQ(kept.restarts[r].first_generation, 2 * r + 1);
        EXPECT_EQ(kept.restarts[r].last_generation, 2 * r + 2);
        EXPECT_EQ(kept.restarts[r].leader_fitness, fitness[r]);
        EXPECT_EQ(kept.restarts[r].choice_value, fitness[r]);
    }
    EXPECT_EQ(kept.kept_restart, 2u);
    EXPECT_EQ(kept.kept_fitness, 9.0f);
    EXPECT_EQ(kept.choice_measure, "fitness");
}

// Each record names its restart, and a reader of the records alone numbers
// them the same way, in either stop mode.
TEST_F(SearchTest, RecordsNameTheirRestartAsTheExportedRuleNumbersThem)
{
    struct Case {
        bool by_generations;
        std::vector<uint64_t> restarts;  // of each generation
    };
    for (const Case& c : {Case{true, {1, 1, 2, 2, 3, 3}}, Case{false, {1, 2, 3}}}) {
        SetUp();
        settings()._search.restarts = 3;
        settings()._stop_by_gen = c.by_generations;
        settings()._fitness = 8.0f;  // every generation reaches it
        Individual::preparation_rule = [](Individual& i) {
            if (i.value() == 0.0f)
                i.set_fitness(9.0f);
        };
        Evolution e;
        run(e);
        std::vector<uint64_t> numbered;
        for (const GenerationRecord& r : e.history())
            numbered.push_back(r.restart);
        EXPECT_EQ(numbered, c.restarts);
        std::vector<GenerationRecord> read_back = e.history();
        for (GenerationRecord& r : read_back)
            r.restart = 0;
        const RestartCount count = number_restarts(read_back, 3);
        numbered.clear();
        for (const GenerationRecord& r : read_back)
            numbered.push_back(r.restart);
        EXPECT_EQ(numbered, c.restarts);
        EXPECT_EQ(count.begun_after_first, 2u);
        EXPECT_EQ(count.start, e.restart_start());
    }
}

// Where the task says which leader is enough, no restart begins after one
// whose leader reaches it on the choice runs; its training fitness counts
// for nothing there.
TEST_F(SearchTest, NoRestartBeginsAfterALeaderThatIsEnough)
{
    settings()._rep_per_gen = 2;
    settings()._search.restarts = 4;
    settings()._search.restart_choice_runs = 40;
    // Restart r's lineage is worth value[r] a run in the choice and 100 a
    // run in training.
    const float value[4] = {5.0f, 9.0f, 1.0f, 12.0f};
    Individual::preparation_rule = [&](Individual& i) {
        if (i.value() == 0.0f)
            i.set_fitness(value[Settings::inst()->_current_gen / 2]);
    };
    Individual::fitness_rule = [](const Individual& i) {
        return i.runs().runs == 40 ? i.value() : 100.0f;
    };
    struct Case {
        float enough;
        uint64_t restarts_run;
        const char* kept;
    };
    for (const Case c : {Case{8.0f, 2, "2"}, Case{9.0f, 2, "2"}, Case{10.0f, 4, "4"}, Case{0.0f, 1, "1"},
                         Case{100.0f, 4, "4"}}) {
        SCOPED_TRACE(c.enough);
        settings()._current_gen = 0;
        Individual::enough = c.enough;
        Evolution e;
        const std::string out = run(e);
        EXPECT_EQ(e.history().size(), 2 * c.restarts_run);
        EXPECT_TRUE(e.stop_rule_met());
        EXPECT_NE(out.find("Restart " + std::to_string(c.restarts_run) + " leader's"), std::string::npos) << out;
        EXPECT_EQ(out.find("Restart " + std::to_string(c.restarts_run + 1) + " leader's"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("Kept the leader of restart:") + c.kept + "\n"), std::string::npos) << out;
        EXPECT_EQ(settings()._rep_per_gen, 2u);
    }
}

TEST_F(SearchTest, LeadersAreChosenOnTheRunsAskedForAndTheRunsOfAGenerationComeBack)
{
    settings()._rep_per_gen = 2;
    settings()._search.restarts = 2;
    settings()._search.restart_choice_runs = 40;
    // Training sees a generation's runs, the choice its own: the leader of
    // restart 1 is worth more in training, that of restart 2 in the choice.
    // Individuals take their restart's number when first prepared, and
    // copies and children inherit it.
    Individual::preparation_rule = [](Individual& i) {
        if (i.value() == 0.0f)
            i.set_fitness(static_cast<float>(Settings::inst()->_current_gen / 2 + 1));
    };
    // The choice's worlds begin where the next generation's would.
    std::vector<uint64_t> choice_first_worlds;
    Individual::fitness_rule = [&](const Individual& i) {
        const float runs = static_cast<float>(i.runs().runs);
        if (i.runs().runs == 40)
            choice_first_worlds.push_back(i.runs().first_world);
        return i.value() == 1.0f ? 2.0f * runs : (runs > 2.0f ? 3.0f * runs : runs);
    };
    Evolution e;
    const std::string out = run(e);
    EXPECT_EQ(choice_first_worlds, std::vector<uint64_t>(2, 2 * e.history().size()));
    EXPECT_NE(out.find("Restart 1 leader's fitness on common worlds:80\n"
                       "Restart 2 leader's fitness on common worlds:120\n"
                       "Kept the leader of restart:2\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(settings()._rep_per_gen, 2u);
}

TEST_F(SearchTest, ARestartBeginsWithFreshRandomAdults)
{
    auto p = population({4.0f, 7.0f, 1.0f});
    const draws::Generator before = generator();
    p->restart();
    PopulationProbe probe(*p);
    ASSERT_EQ(probe.genome().size(), 3u);
    for (const auto& adult : probe.genome())
        EXPECT_EQ(adult->origin(), Individual::RANDOM);
    EXPECT_TRUE(probe.children().empty());
    EXPECT_FALSE(generator() == before);  // the new adults drew their networks
}

TEST_F(SearchTest, MigrantsAreTheFittestAndReplaceTheLeastFit)
{
    auto from = population({3.0f, 8.0f, 1.0f, 8.0f});
    std::vector<std::unique_ptr<Individual>> best = from->best_adults(3);
    EXPECT_EQ(values(best), (std::vector<float>{8.0f, 8.0f, 3.0f}));
    EXPECT_EQ(best[0]->getFitness(), 8.0f);  // they arrive with their fitness
    best.pop_back();
    auto to = population({5.0f, 2.0f, 6.0f, 2.0f});
    to->replace_worst_adults(std::move(best));
    EXPECT_EQ(values(PopulationProbe(*to).genome()), (std::vector<float>{5.0f, 8.0f, 6.0f, 8.0f}));
    EXPECT_EQ(values(PopulationProbe(*from).genome()), (std::vector<float>{3.0f, 8.0f, 1.0f, 8.0f}));
}

TEST_F(SearchTest, IslandsAreLoggedAsOnePopulation)
{
    settings()._search.islands = 2;
    settings()._generations = 1;
    // The first island's adults (built first) are worth 1, the second's 3.
    const uint64_t first = Individual(0.0f).id() + 1;
    Individual::preparation_rule = [&](Individual& i) {
        if (i.value() == 0.0f)
            i.set_fitness(i.id() < first + 3 ? 1.0f : 3.0f);
    };
    Evolution e;
    run(e);
    ASSERT_EQ(e.history().size(), 1u);
    const GenerationRecord& r = e.history()[0];
    EXPECT_EQ(r.stats.min, 1.0f);
    EXPECT_EQ(r.stats.max, 3.0f);
    EXPECT_EQ(r.stats.average, 2.0f);
    EXPECT_EQ(r.sigma, 1.0f);  // every adult one away from the average of both
    EXPECT_EQ(r.evaluations, 6u);  // no children yet
    EXPECT_EQ(e.getLeadingIndividual()->value(), 3.0f);
}

// The statistics of islands together, as the generation loop logs them and
// a checkpoint's check recomputes them.
TEST(RunRules, IslandsTogetherTakeTheExtremesAndTheMeanOfTheAverages)
{
    struct Case {
        std::vector<Stats> islands;
        Stats together;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{{3.0f, 1.0f, 2.0f}}, {3.0f, 1.0f, 2.0f}},
        {{{3.0f, 1.0f, 2.0f}, {5.0f, -1.0f, 0.0f}}, {5.0f, -1.0f, 1.0f}},
        {{{1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}, {6.0f, 0.0f, 3.0f}}, {6.0f, 0.0f, 2.0f}},
        // A later island's extreme that is not a number leaves the earlier one.
        {{{3.0f, 1.0f, 2.0f}, {nan, nan, 2.0f}}, {3.0f, 1.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        const Stats s = combined_stats(c.islands);
        EXPECT_EQ(s.max, c.together.max);
        EXPECT_EQ(s.min, c.together.min);
        EXPECT_EQ(s.average, c.together.average);
    }
}

}  // namespace
