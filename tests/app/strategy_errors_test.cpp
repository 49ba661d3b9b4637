// Strategy numbers outside their enumerations load, then end the run when the
// strategy is first needed, with status 1; the log keeps what was written.
// --check finds those a run would stop on.

#include <gtest/gtest.h>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

struct StrategyCase {
    const char* name;
    std::vector<Change> changes;
    std::string message;
    bool first_record_logged;  // false: the run ends before any record
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const StrategyCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnknownStrategy : public testing::TestWithParam<StrategyCase> {};

TEST_P(UnknownStrategy, EndsWithStatus1AndKeepsTheLog)
{
    const StrategyCase& c = GetParam();
    TempDir dir;
    std::vector<Change> changes = {{"evolution.stop.generations", "2"}};
    changes.insert(changes.end(), c.changes.begin(), c.changes.end());
    const RunResult result = run_headless(TARVOK, dir, tracker_settings(changes));

    ASSERT_TRUE(result.outcome.exited()) << "signal " << result.outcome.signal << "\n" << result.outcome.err;
    EXPECT_EQ(result.outcome.exit_status, 1);
    EXPECT_EQ(result.outcome.out, "");
    const std::string& err = result.outcome.err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    const std::string line = c.message + "\n";
    ASSERT_GE(err.size(), line.size()) << err;
    EXPECT_EQ(err.substr(err.size() - line.size()), line) << err;

    // --check finds it before any run, with the run's status and the key.
    const Outcome check = run(offscreen({TARVOK, {"run.json", "--check"}, dir.path(), {}}));
    EXPECT_EQ(check.exit_status, 1);
    EXPECT_EQ(check.out, "");
    const std::string key = c.changes.front().first;
    const std::string number = c.message.substr(c.message.rfind(' ') + 1);
    EXPECT_EQ(check.err, "tarvok: run.json: \"" + key + "\" is " + number + ": " + c.message + "\n");

    ASSERT_TRUE(file_exists(dir / "run.log"));
    if (!c.first_record_logged) {
        EXPECT_EQ(result.log, "");
        return;
    }
    // The first generation does not select adults, so its record is that of
    // a run with a valid strategy; it must be there whole, without anything
    // after it.
    const RunResult valid = run_headless(TARVOK, dir, tracker_settings({{"evolution.stop.generations", "2"}}), "valid");
    ASSERT_EQ(valid.outcome.exit_status, 0) << valid.outcome.err;
    const std::string first_record = valid.log.substr(0, valid.log.find('\n', 1));
    EXPECT_EQ(result.log, first_record);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownStrategy,
    testing::Values(
        StrategyCase{"AdultNine", {{"evolution.adult_sel_strat", "9"}}, "no adult strategy selected: 9", true},
        StrategyCase{"AdultZero", {{"evolution.adult_sel_strat", "0"}}, "no adult strategy selected: 0", true},
        StrategyCase{"AdultAllOnesIsMinusOne",
                     {{"evolution.adult_sel_strat", "4294967295"}},
                     "no adult strategy selected: -1",
                     true},
        StrategyCase{"ParentEight", {{"evolution.parent_sel_strat", "8"}}, "no parent strategy selected: 8", false},
        StrategyCase{"ParentAllOnesIsMinusOne",
                     {{"evolution.parent_sel_strat", "4294967295"}},
                     "no parent strategy selected: -1",
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// One generation never selects adults, so an unknown adult strategy is
// never noticed.
TEST(UnknownStrategyUnused, AdultStrategyUnusedInASingleGeneration)
{
    TempDir dir;
    const RunResult result = run_headless(
        TARVOK, dir, tracker_settings({{"evolution.adult_sel_strat", "9"}, {"evolution.stop.generations", "1"}}));
    EXPECT_EQ(result.outcome.exit_status, 0) << result.outcome.err;
    EXPECT_EQ(result.outcome.err, "");
    EXPECT_EQ(result.log.rfind("\n1;", 0), 0u) << result.log;
    EXPECT_NE(result.outcome.out.find("Individual:"), std::string::npos);
    const Outcome check = run(offscreen({TARVOK, {"run.json", "--check"}, dir.path(), {}}));
    EXPECT_EQ(check.exit_status, 0) << check.err;
}

}  // namespace
}  // namespace cli
