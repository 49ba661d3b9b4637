// The generation loop: its two stop modes, the run-wide statistics, the log
// records and the closing report.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

#include "engine/evolution.h"
#include "tests/engine/support.h"

namespace {

class EvolutionTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Settings& s = settings();
        s._individual_count = 3;
        s._parent_count = 3;
        s._children_count = 3;
        s._parent_sel_strat = DETERMINISTIC_UNIFORM;
        s._crossover_probability = 0.5f;
        s._mutation_probability = 0.5f;
    }

    // Runs to the end with standard output captured; returns that output. A
    // run that misses its stop rule is cut off after 20 generations.
    static std::string run(Evolution& e)
    {
        testing::internal::CaptureStdout();
        e.run([&e](const GenerationRecord&) { return e.history().size() < 20; });
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(EvolutionTest, BuildsASecondPopulationForItsDraws)
{
    settings()._randomness_source.seed(11u);
    Evolution e;
    draws::Generator expected(11u);
    expected.discard(6);  // one output per individual, two populations of 3
    EXPECT_TRUE(settings()._randomness_source == expected);
}

struct StopCase {
    const char* what;
    bool stop_by_gen;
    uint64_t generations;
    float threshold;
    uint64_t expected;
};

class StopRule : public EvolutionTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopRule, RunsTheExpectedNumberOfGenerations)
{
    const StopCase& c = GetParam();
    settings()._stop_by_gen = c.stop_by_gen;
    settings()._generations = c.generations;
    settings()._fitness = c.threshold;
    // Every individual's fitness is the number of generations completed so
    // far: 0 in the first generation, then 1, 2, ...
    Individual::fitness_rule = [](const Individual&) { return float(Settings::inst()->_current_gen); };
    Evolution e;
    run(e);
    EXPECT_EQ(e.history().size(), c.expected) << c.what;
    EXPECT_EQ(settings()._current_gen, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StopRule,
    testing::Values(StopCase{"three generations", true, 3, 0.0f, 3},
                    StopCase{"threshold met by the initial adults", false, 1, 0.0f, 1},
                    StopCase{"threshold reached exactly", false, 1, 2.0f, 3},
                    StopCase{"threshold passed", false, 1, 2.5f, 4},
                    StopCase{"threshold not a number", false, 1, std::numeric_limits<float>::quiet_NaN(), 1}));

TEST_F(EvolutionTest, LogAndReportHaveTheirLayout)
{
    const std::filesystem::path log =
        std::filesystem::path(testing::TempDir()) / ("evolution_test_" + std::to_string(getpid()) + ".log");
    ASSERT_EQ(settings().open_log(log.string()), "");
    settings()._generations = 3;
    // Preserving every adult keeps the same three adults throughout; their
    // fitness is 5, 7, 9 plus 2 per completed generation.
    settings()._adult_sel_strat = GENERATIONAL_MIXING_MOD;
    settings()._adult_preserve_count = 3;
    const uint64_t first = Individual(0.0f).id() + 1;
    Individual::fitness_rule = [first](const Individual& i) {
        return 5.0f + 2.0f * float(i.id() - first) + 2.0f * float(Settings::inst()->_current_gen);
    };

    Evolution e;
    const std::string out = run(e);
    settings()._log.close();

    const std::string report =
        "Final results:\n"
        "Fitness min:9\nFitness max:13\nFitness avg:11\n"
        "Global fitness max:\n"
        "Fitness min:9\nFitness max:13\nFitness avg:11\n"
        "Global fitness min:\n"
        "Fitness min:5\nFitness max:9\nFitness avg:7\n"
        "Global fitness avg:\n"
        "Fitness min:7\nFitness max:11\nFitness avg:9\n";
    // Records: generation;min;max;average;spread, the spread (2^2 + 0 + 2^2)
    // / 3 around the measured average. Each starts with a line break and none
    // ends with one, so the report starts on the last record's line.
    const std::string records =
        "\n1;5;9;7;2.66667"
        "\n2;7;11;9;2.66667"
        "\n3;9;13;11;2.66667";
    std::ifstream in(log);
    std::stringstream written;
    written << in.rdbuf();
    std::filesystem::remove(log);
    EXPECT_EQ(written.str(), records + report);
    EXPECT_EQ(out, report);
    // A run without restarts keeps its fittest adult, the one handed out.
    const RunOutcome& kept = e.outcome();
    ASSERT_EQ(kept.restarts.size(), 1u);
    EXPECT_EQ(kept.restarts[0].first_generation, 1u);
    EXPECT_EQ(kept.restarts[0].last_generation, 3u);
    EXPECT_EQ(kept.kept_restart, 1u);
    EXPECT_EQ(kept.kept_fitness, 13.0f);  // the fittest adult of the last generation
    EXPECT_FALSE(kept.kept_choice_value);
    EXPECT_EQ(kept.choice_measure, "");
}

}  // namespace
