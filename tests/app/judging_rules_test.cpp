// A saved controller keeps the rules it was judged by: replayed or assessed
// under others it says so in one line naming them, and --own-rules judges
// it by its own.

#include <gtest/gtest.h>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// The lines of `text` from the one that starts with `start` on.
std::string from(const std::string& text, const std::string& start)
{
    const size_t at = text.find(start);
    return at == std::string::npos ? "" : text.substr(at);
}

TEST(JudgingRules, AControllerJudgedByOtherRulesSaysSoAndOwnRulesJudgeItByItsOwn)
{
    TempDir dir;
    // Evolved with pulls and their weights, assessed as it is made.
    const std::string pull = tracker_settings({{"score.weights.+1", "7"}});
    const RunResult made =
        run_headless(TARVOK, dir, pull, "made", {"--save-best", dir / "best.json", "--assess", "20"});
    ASSERT_EQ(made.outcome.exit_status, 0) << made.outcome.err;
    const std::string assessed = from(made.outcome.out, "Assessment on ");
    ASSERT_FALSE(assessed.empty()) << made.outcome.out;

    // Under the same rules: not a word, the same figures.
    const Outcome same = run({TARVOK, {dir / "made.json", "--replay", dir / "best.json", "--headless", "--assess", "20"},
                              "", {}});
    EXPECT_EQ(same.exit_status, 0) << same.err;
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(from(same.out, "Assessment on "), assessed);

    // Under other rules: one line naming every key that differs.
    write_file(dir / "other.json", tracker_settings({{"pull", "false"}}));
    const Outcome other =
        run({TARVOK, {dir / "other.json", "--replay", dir / "best.json", "--headless", "--assess", "20"}, "", {}});
    EXPECT_EQ(other.exit_status, 0) << other.err;
    // Without pulls the build weighs every result otherwise, so each weight
    // is named too.
    const std::string named = "tarvok: " + dir / "best.json" +
                              ": judged by other rules than it was evolved with: \"pull\" true then, false now; "
                              "\"score.weights.+1\" 7 then, 5 now; \"score.weights.+5\" -500 then, -10 now; ";
    EXPECT_EQ(other.err.substr(0, named.size()), named);
    EXPECT_EQ(other.err.find('\n'), other.err.size() - 1) << "one line";
    const std::string remedy = " (--own-rules judges it by its own settings)\n";
    EXPECT_EQ(other.err.substr(other.err.size() - remedy.size()), remedy);
    EXPECT_NE(from(other.out, "Assessment on "), assessed);

    // By its own rules, whatever the settings file says.
    const Outcome own = run({TARVOK,
                             {dir / "other.json", "--replay", dir / "best.json", "--headless", "--assess", "20",
                              "--own-rules"},
                             "",
                             {}});
    EXPECT_EQ(own.exit_status, 0) << own.err;
    EXPECT_EQ(own.err, "");
    EXPECT_EQ(from(own.out, "Assessment on "), assessed);

    // The other build scores otherwise: named too.
    const Outcome blind = run({TARVOK_BLIND,
                               {dir / "made.json", "--replay", dir / "best.json", "--headless", "--own-rules"},
                               "",
                               {}});
    EXPECT_EQ(blind.exit_status, 0) << blind.err;
    EXPECT_EQ(blind.err, "tarvok-blind: " + dir / "best.json" +
                             ": judged by other rules than it was evolved with: made by tarvok, judged by "
                             "tarvok-blind (tarvok judges it by its own build)\n");
}

TEST(JudgingRules, OwnRulesNeedAControllerThatKeepsThem)
{
    TempDir dir;
    write_file(dir / "run.json", tracker_settings());
    // A controller file from before controllers kept their rules.
    write_file(dir / "old.json",
               "{\"program\": \"tarvok\", \"kind\": \"tracker\", \"format\": 1, \"network\": []}");
    const Outcome old =
        run({TARVOK, {dir / "run.json", "--replay", dir / "old.json", "--headless", "--own-rules"}, "", {}});
    EXPECT_EQ(old.exit_status, 2);
    EXPECT_EQ(old.err, "tarvok: " + dir / "old.json" +
                           ": keeps no settings of its own (made before controllers kept them); give a settings file "
                           "instead of --own-rules\n");
    const Outcome alone = run({TARVOK, {dir / "run.json", "--headless", "--own-rules"}, "", {}});
    EXPECT_EQ(alone.exit_status, 2);
    EXPECT_EQ(alone.err, "tarvok: --own-rules needs --replay FILE, whose settings it uses\n");
}

}  // namespace
}  // namespace cli
