// The tracker's optional scoring and evaluation keys: absent, or given the
// values of the build, a run is the specified one; given other values, the
// run changes; bad values are refused like any key.

#include <gtest/gtest.h>

#include <regex>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// Each setting takes two entries, the option and its key=value, as the program gets them as
// separate arguments. When a weight in the build changes, its entry here has to follow, or the
// first test fails.
const std::vector<std::string> BUILD_VALUES = {
    "--set", "score.weights.-6=1",    "--set", "score.weights.-5=1",    "--set", "score.weights.-4=-2",
    "--set", "score.weights.-3=-2",   "--set", "score.weights.-2=-2",   "--set", "score.weights.-1=-2",
    "--set", "score.weights.partly=-20", "--set", "score.weights.+1=5", "--set", "score.weights.+2=1",
    "--set", "score.weights.+3=1",    "--set", "score.weights.+4=1",    "--set", "score.weights.+5=-10",
    "--set", "score.weights.+6=-12",  "--set", "score.under_small=0",   "--set", "score.over_big=0",
    "--set", "evaluation.reset_state=false"};

TEST(TaskKeys, TheBuildsOwnValuesRunTheSpecifiedRun)
{
    TempDir dir;
    const RunResult plain = run_headless(TARVOK_BLIND, dir, tracker_settings(), "plain");
    const RunResult spelled = run_headless(TARVOK_BLIND, dir, tracker_settings(), "spelled", BUILD_VALUES);
    ASSERT_EQ(plain.outcome.exit_status, 0) << plain.outcome.err;
    ASSERT_EQ(spelled.outcome.exit_status, 0) << spelled.outcome.err;
    // Logs and standard output are compared whole, so neither may name its own files, plain.json
    // here and spelled.json there.
    EXPECT_EQ(spelled.log, plain.log);
    EXPECT_EQ(spelled.outcome.out, plain.outcome.out);
}

TEST(TaskKeys, EachKeyChangesTheRun)
{
    TempDir dir;
    const RunResult plain = run_headless(TARVOK_BLIND, dir, tracker_settings(), "plain");
    // Each change is tried alone against the same plain run, with the seed fixed at 7 by the
    // default settings, so a difference in the log comes from that key.
    for (const char* change : {"score.weights.partly=0", "score.under_small=0.5", "score.over_big=0.5",
                               "evaluation.reset_state=true"}) {
        const RunResult changed = run_headless(TARVOK_BLIND, dir, tracker_settings(), "changed", {"--set", change});
        // This has to end the test on failure: a run that failed without a log would differ from
        // the plain one and pass below as an effect of the key.
        ASSERT_EQ(changed.outcome.exit_status, 0) << change << ": " << changed.outcome.err;
        EXPECT_NE(changed.log, plain.log) << change;
    }
}

TEST(TaskKeys, BadValuesAreRefused)
{
    TempDir dir;
    // The argument, then the message that follows it on standard error. As a generation count, -3
    // and 0 fail differently: -3 is no whole number from 0 up, while 0 passes that check and fails
    // the minimum of 1.
    const std::pair<std::string, std::string> cases[] = {
        {"score.weights.+1=many", "\"score.weights.+1\" is \"many\": expected a number"},
        {"score.under_small=true", "\"score.under_small\" is \"true\": expected a number"},
        {"evaluation.reset_state=yes", "\"evaluation.reset_state\" is \"yes\": expected true or false"},
        {"score.early.generations=0", "\"score.early.generations\" is 0: must be at least 1"},
        {"score.early.generations=-3", "\"score.early.generations\" is -3: expected a whole number, not below 0"},
        {"score.early.weights.-6=0", "\"score.early.weights.-6\" is 0: is given without \"score.early.generations\""},
    };
    for (const auto& [argument, message] : cases) {
        const RunResult result = run_headless(TARVOK, dir, tracker_settings(), "run", {"--set", argument});
        EXPECT_EQ(result.outcome.exit_status, 2) << argument;
        EXPECT_EQ(result.outcome.err, "tarvok: --set " + argument + ": " + message + "\n");
        EXPECT_EQ(result.log, "");
    }
}

// Every result weighed 0 early: the first generation of each restart scores
// every individual 0, and only that one.
TEST(TaskKeys, TheEarlyWeightsScoreTheFirstGenerationsOfEveryRestart)
{
    TempDir dir;
    std::vector<Change> changes = {{"evolution.restarts", "2"}, {"score.early.generations", "1"}};
    // All thirteen results need a weight of 0, as one left out could still add to a score.
    for (const char* result : {"-6", "-5", "-4", "-3", "-2", "-1", "partly", "+1", "+2", "+3", "+4", "+5", "+6"})
        changes.push_back({std::string("score.early.weights.") + result, "0"});
    const RunResult run = run_headless(TARVOK_BLIND, dir, tracker_settings(changes));
    ASSERT_EQ(run.outcome.exit_status, 0) << run.outcome.err;
    // Generation;min;max;average;spread, the last one followed by the report.
    const std::regex record(R"((\d+);([-0-9.e+]+);([-0-9.e+]+);([-0-9.e+]+);([-0-9.e+]+))");
    // The matches point into run.log, so run has to outlive them.
    std::vector<std::smatch> records(std::sregex_iterator(run.log.begin(), run.log.end(), record), std::sregex_iterator());
    ASSERT_EQ(records.size(), 6u) << run.log;  // two restarts of three generations
    for (const std::smatch& r : records) {
        // Generation numbers run on over restarts: with three in each, the second restart begins
        // at 4.
        const bool first_of_restart = r[1] == "1" || r[1] == "4";
        const bool all_zero = r[2] == "0" && r[3] == "0" && r[4] == "0" && r[5] == "0";
        // The equality tests both ways: generations 1 and 4 need "0" in all four fields, and 2, 3,
        // 5 and 6 need at least one field that differs.
        EXPECT_EQ(all_zero, first_of_restart) << r[0];
    }
}

}  // namespace
}  // namespace cli
