// --set KEY=VALUE and --check: an override is the same as editing the file,
// and --check prints the settings a run would use without running it.

#include <gtest/gtest.h>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// The same three values go in once through the settings file and once through --set; equal logs
// and equal standard output show that both ways lead to the same run.
TEST(Overrides, AreTheSameAsEditingTheFile)
{
    TempDir dir;
    const RunResult edited = run_headless(
        TARVOK, dir, tracker_settings({{"population.size", "5"}, {"evolution.parent_sel_strat", "5"}, {"seed", "11"}}),
        "edited");
    const RunResult overridden =
        run_headless(TARVOK, dir, tracker_settings(), "overridden",
                     {"--set", "population.size=5", "--set", "evolution.parent_sel_strat=5", "--set", "seed=11"});
    // Stop here if the reference run failed: two refused runs could leave equal, empty logs, and
    // the comparisons below would pass without showing anything.
    ASSERT_EQ(edited.outcome.exit_status, 0) << edited.outcome.err;
    EXPECT_EQ(overridden.outcome.exit_status, 0) << overridden.outcome.err;
    EXPECT_EQ(overridden.log, edited.log);
    EXPECT_EQ(overridden.outcome.out, edited.outcome.out);
}

TEST(Overrides, AddAKeyTheFileLacksAndTheLastOfTwoCounts)
{
    TempDir dir;
    const RunResult edited = run_headless(TARVOK, dir, tracker_settings({{"seed", "3"}}), "edited");
    // The file has no seed here, so the value can come only from the options. With 9 given before
    // 3, the log matches the seed 3 run only if the later override wins.
    const RunResult overridden = run_headless(TARVOK, dir, tracker_settings({{"seed", std::nullopt}}), "overridden",
                                              {"--set", "seed=9", "--set", "seed=3"});
    EXPECT_EQ(overridden.outcome.exit_status, 0) << overridden.outcome.err;
    EXPECT_EQ(overridden.log, edited.log);
}

// A refused override gets the file's message, named by the override, with
// the value as written; the file's own value is refused as before.
TEST(Overrides, BadValuesAreNamedByTheOverrideAsWritten)
{
    TempDir dir;
    const RunResult in_file = run_headless(TARVOK, dir, tracker_settings({{"rep_per_gen", "-3"}}), "run");
    EXPECT_EQ(in_file.outcome.exit_status, 2);
    EXPECT_EQ(in_file.outcome.err, "tarvok: run.json: \"rep_per_gen\" is -3: expected a whole number, not below 0\n");
    // The value must come back character for character: 0.99999999999 printed with six significant
    // digits would read 1 and no longer match. The bare word five is not JSON, so it is taken as a
    // text and quoted in the message.
    const std::pair<std::string, std::string> cases[] = {
        {"rep_per_gen=-3", "\"rep_per_gen\" is -3: expected a whole number, not below 0"},
        {"population.size=-5", "\"population.size\" is -5: expected a whole number, not below 0"},
        {"evolution.mutation_probability=0.99999999999",
         "\"evolution.mutation_probability\" is 0.99999999999: must be at least 0 and below 1"},
        {"seed=five", "\"seed\" is \"five\": expected a whole number"},
    };
    for (const auto& [argument, message] : cases) {
        SCOPED_TRACE(argument);
        const RunResult overridden = run_headless(TARVOK, dir, tracker_settings(), "run", {"--set", argument});
        EXPECT_EQ(overridden.outcome.exit_status, 2);
        EXPECT_EQ(overridden.outcome.err, "tarvok: --set " + argument + ": " + message + "\n");
        // An empty log shows that the override was refused before any generation was logged.
        EXPECT_EQ(overridden.log, "");
    }
}

// A JSON text in --set stands for its characters, as it does in the file.
TEST(Overrides, TextValuesAreReadAsInTheFile)
{
    TempDir dir;
    // The seed is the text "5", not the number, in both runs, and exit status 0 shows that such a
    // text is accepted for it.
    const RunResult edited = run_headless(TARVOK, dir, tracker_settings({{"seed", "\"5\""}}), "edited");
    const RunResult overridden = run_headless(TARVOK, dir, tracker_settings(), "overridden", {"--set", "seed=\"5\""});
    ASSERT_EQ(edited.outcome.exit_status, 0) << edited.outcome.err;
    EXPECT_EQ(overridden.outcome.exit_status, 0) << overridden.outcome.err;
    EXPECT_EQ(overridden.log, edited.log);
    // Pasted unparsed behind the key, this value would close the seed at "5" and then set pull as
    // a second key. It has to be parsed as one value, which the trailing characters make
    // impossible.
    const RunResult glued =
        run_headless(TARVOK, dir, tracker_settings(), "glued", {"--set", "seed=\"5\", \"pull\": \"x\""});
    EXPECT_EQ(glued.outcome.exit_status, 2) << "one value, not a piece of JSON";
}

TEST(Overrides, UnknownKeysAndMalformedOverridesAreRefused)
{
    TempDir dir;
    // The first two have a well-formed KEY=VALUE but an unknown key, and only the near miss szie
    // earns a suggestion. The last two fail on form: one has no equals sign, the other nothing
    // before it.
    const std::pair<std::string, std::string> cases[] = {
        {"population.szie=4", "tarvok: --set: unknown settings key \"population.szie\" (did you mean \"population.size\"?)\n"},
        {"colour=red", "tarvok: --set: unknown settings key \"colour\"\n"},
        {"seed", "tarvok: --set needs KEY=VALUE, got 'seed'\n"},
        {"=4", "tarvok: --set needs KEY=VALUE, got '=4'\n"},
    };
    for (const auto& [argument, message] : cases) {
        const RunResult result = run_headless(TARVOK, dir, tracker_settings(), "run", {"--set", argument});
        EXPECT_EQ(result.outcome.exit_status, 2) << argument;
        EXPECT_EQ(result.outcome.err, message);
        EXPECT_EQ(result.log, "");
    }
}

TEST(Check, PrintsTheEffectiveSettingsWhichRunTheSameAndRunsNothing)
{
    TempDir dir;
    // Written as 3e-1 so that the 0.3 looked for below can come only from a value that was read
    // and printed anew, not from the file's text copied through.
    write_file(dir / "run.json", tracker_settings({{"evolution.mutation_probability", "3e-1"}}));
    const Outcome check = run(offscreen({TARVOK, {"run.json", "--check", "--set", "seed=12"}, dir.path(), {}}));
    ASSERT_EQ(check.exit_status, 0) << check.err;
    EXPECT_EQ(check.err, "");
    EXPECT_FALSE(file_exists(dir / "../log.txt"));
    // Every key with the value the run uses, the override's included.
    for (const char* part : {"\"size\": 6", "\"mutation_probability\": 0.3", "\"tournament_k\": 3", "\"pull\": true",
                             "\"seed\": 12"})
        EXPECT_NE(check.out.find(part), std::string::npos) << part << " not in\n" << check.out;

    // The printed text is used as a settings file as it stands, so --check may print nothing but
    // the settings. The original run keeps the mutation probability that tracker_settings gives by
    // default, so the logs agree only while that default runs the same as 0.3.
    const RunResult from_check = run_headless(TARVOK, dir, check.out, "from_check");
    const RunResult original = run_headless(TARVOK, dir, tracker_settings({{"seed", "12"}}), "original");
    EXPECT_EQ(from_check.outcome.exit_status, 0) << from_check.outcome.err;
    EXPECT_EQ(from_check.log, original.log);
    EXPECT_EQ(from_check.outcome.out, original.outcome.out);
}

// A population size of 0 must fail under --check with status 2 and print no settings, so a script
// can rely on the status alone. Only the start of the message is compared, which leaves its
// wording after the value free to change.
TEST(Check, RefusesBadSettingsWithTheRunsMessage)
{
    TempDir dir;
    write_file(dir / "run.json", tracker_settings({{"population.size", "0"}}));
    const Outcome check = run(offscreen({TARVOK, {"run.json", "--check"}, dir.path(), {}}));
    EXPECT_EQ(check.exit_status, 2);
    EXPECT_EQ(check.out, "");
    EXPECT_NE(check.err.find("\"population.size\" is 0"), std::string::npos) << check.err;
}

}  // namespace
}  // namespace cli
