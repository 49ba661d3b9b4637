// Settings files the programs refuse: each ends with one line on standard
// error and exit status 2, before the log file or any window is touched.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// Turns each refused settings file into a row of data for one shared check. The text comes from
// text when that is set, otherwise from tracker_settings with changes applied; refuse runs the
// program on it and expect_refused judges the outcome. A non-empty message is compared whole, and
// an empty one leaves the job to names, whose entries are searched for in turn. Tests that place
// their own files build a Refusal by hand, just to carry the expected message.
struct Refusal {
    const char* name;
    // Pairs of a dotted key and its new JSON text; std::nullopt takes the key out. The text keeps
    // its JSON form, so "\"20x\"" is a string while "20.5" is a number.
    std::vector<Change> changes;
    std::optional<std::string> text;  // the whole file instead of changed defaults
    std::string message;              // the exact message after "tarvok: ", if fixed
    std::vector<std::string> names;   // otherwise, what the message names, in this order
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const Refusal& c, std::ostream* out)
{
    *out << c.name;
}

// Must be non-empty, so that a program which truncated the log or appended to it would change
// these bytes and fail the comparison in expect_refused.
const std::string EARLIER_LOG = "\n1;-3;4;0.5;2Final results:\nfrom an earlier run\n";

// The run happens in DIR/work with settings.json there, so that the default
// log path ../log.txt is DIR/log.txt, which holds an earlier run's log.
Outcome refuse(const TempDir& dir, const std::string& settings_path, const std::string& text)
{
    // Written before the run, since the point is to find it unchanged afterwards.
    write_file(dir / "log.txt", EARLIER_LOG);
    // Accepts a folder that already exists, which the tests that put a FIFO or a folder into work
    // before calling this rely on.
    std::filesystem::create_directories(dir / "work");
    // Empty text means that no file is written: the path is then missing, or names something the
    // test made itself. Writing would block on a FIFO without a reader. A settings file of zero
    // bytes cannot be asked for this way, so the EmptyFile case holds a single newline.
    if (!text.empty())
        write_file(dir / ("work/" + settings_path), text);
    // No --headless: a program that went on to its window would never end.
    return run(offscreen({TARVOK, {settings_path}, dir / "work", {}}));
}

// Checks one finished run against its refusal. kept lists, relative to dir, what the test itself
// placed there besides log.txt, work and settings.json. These paths are appended to the expected
// list without sorting, so they must be in byte order and come after the fixed entries. An ASSERT
// that fails here leaves this function but not the calling test.
void expect_refused(const TempDir& dir, const Outcome& outcome, const Refusal& refusal,
                    const std::vector<std::string>& kept = {})
{
    // Comes first because the exit status means something only after a normal exit; a crash is
    // reported by its signal instead.
    ASSERT_TRUE(outcome.exited()) << "signal " << outcome.signal << "\n" << outcome.err;
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(read_file(dir / "log.txt"), EARLIER_LOG);

    const std::string& err = outcome.err;
    // Needed before the next check: for an empty string find returns npos and size() - 1 wraps
    // round to the same value, so silence would pass as one line.
    ASSERT_FALSE(err.empty());
    // The first newline being the last character proves both that the line is ended and that no
    // second line follows.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    ASSERT_EQ(err.rfind("tarvok: ", 0), 0u) << err;
    if (!refusal.message.empty()) {
        EXPECT_EQ(err, "tarvok: " + refusal.message + "\n");
    }
    // Moves past each match, so the names must occur in the given order without overlapping. For
    // {"population.size", "0"} the 0 is looked for only after the key.
    size_t at = 0;
    for (const std::string& name : refusal.names) {
        at = err.find(name, at);
        // Stops at the first name not found, because adding its length to npos would wrap and
        // restart the search near the beginning.
        ASSERT_NE(at, std::string::npos) << "\"" << name << "\" not named (in this order) in: " << err;
        at += name.size();
    }

    // Nothing else was written: no log, no replay output, no other file.
    std::vector<std::string> files;
    // The iterator also reports folders, which is why work itself is among the expected entries.
    // Paths are made relative so that the name of the temporary folder plays no part.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        files.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
    // Directory order is unspecified, so the list is sorted before it is compared.
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {"log.txt", "work"};
    // Present in the tests that wrote their text under this name, absent where the path given was
    // another one.
    if (std::filesystem::exists(dir / "work/settings.json"))
        expected.push_back("work/settings.json");
    expected.insert(expected.end(), kept.begin(), kept.end());
    EXPECT_EQ(files, expected);
}

class RefusedSettings : public testing::TestWithParam<Refusal> {};

// Each row gets its own TempDir, so nothing left by one case can appear in the file listing of
// another.
TEST_P(RefusedSettings, OneLineStatus2LogUntouched)
{
    const Refusal& refusal = GetParam();
    TempDir dir;
    const Outcome outcome =
        refuse(dir, "settings.json", refusal.text ? *refusal.text : tracker_settings(refusal.changes));
    expect_refused(dir, outcome, refusal);
}

// Serves both as the key to change and as the text the message must name, so the two cannot drift
// apart.
const char* const CHILDREN = "evolution.adult_sel_strat_settings.children_count";

INSTANTIATE_TEST_SUITE_P(
    Syntax, RefusedSettings,
    testing::Values(Refusal{"ValueMissing", {}, "{\n  \"population\": \n}\n", "settings.json(3): expected value", {}},
                    Refusal{"ColonMissing", {}, "{\"population\" {}}\n", "settings.json(1): expected ':'", {}},
                    Refusal{"EmptyFile", {}, "\n", "", {"settings.json(", "): "}},
                    Refusal{"SecondValue", {}, "{}\n{}\n", "", {"settings.json(2): "}},
                    Refusal{"CommaMissing", {}, "{\"a\": 1\n\"b\": 2}\n", "", {"settings.json(2): "}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first key missing in reading order is named, wherever the keys stand in
// the file and whatever their alphabetical order.
INSTANTIATE_TEST_SUITE_P(
    MissingKey, RefusedSettings,
    testing::Values(
        Refusal{"First", {{"population.size", std::nullopt}}, {}, "settings.json: No such node (population.size)", {}},
        Refusal{"PullBeforeNetworkAndSeed",
                {{"seed", std::nullopt}, {"network.internal_layers_count", std::nullopt}, {"pull", std::nullopt}},
                {},
                "settings.json: No such node (pull)",
                {}},
        Refusal{"StopByGenBeforeGenerations",
                {{"evolution.stop.generations", std::nullopt}, {"evolution.stop_by_gen", std::nullopt}},
                {},
                "settings.json: No such node (evolution.stop_by_gen)",
                {}},
        Refusal{"GenerationsEvenWhenStoppingByFitness",
                {{"evolution.stop_by_gen", "false"}, {"evolution.stop.generations", std::nullopt}},
                {},
                "settings.json: No such node (evolution.stop.generations)",
                {}},
        Refusal{"FitnessEvenWhenStoppingByGenerations",
                {{"evolution.stop.fitness", std::nullopt}},
                {},
                "settings.json: No such node (evolution.stop.fitness)",
                {}},
        Refusal{"TournamentSizeForTournament",
                {{"evolution.parent_sel_strat", "3"}, {"evolution.parent_sel_strat_settings", std::nullopt}},
                {},
                "settings.json: No such node (evolution.parent_sel_strat_settings.tournament_k)",
                {}},
        Refusal{"HiddenLayerSizeForOneLayer",
                {{"network.internal_layers_count", "1"}},
                {},
                "settings.json: No such node (network.0)",
                {}},
        Refusal{"NotAnObject", {}, "[1, 2]\n", "settings.json: No such node (population.size)", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A value that does not convert is shown in quotes whether the JSON held a string or a number:
// "20x" and the bare 20.5 look alike in the message. FirstInReadingOrder lists seed before
// population.size in its changes, yet the size is named, so the order of the changes does not
// decide.
INSTANTIATE_TEST_SUITE_P(
    Conversion, RefusedSettings,
    testing::Values(
        Refusal{"TrailingLetters", {{"population.size", "\"20x\""}}, {}, "settings.json: \"population.size\" is \"20x\": expected a whole number",
                {}},
        Refusal{"Fraction", {{"population.parent_count", "20.5"}}, {}, "settings.json: \"population.parent_count\" is \"20.5\": expected a whole number",
                {}},
        Refusal{"EmptyText", {{"seed", "\"\""}}, {}, "settings.json: \"seed\" is \"\": expected a whole number", {}},
        Refusal{"WordForProbability", {{"evolution.mutation_probability", "\"often\""}}, {}, "settings.json: \"evolution.mutation_probability\" is \"often\": expected a number",
                {}},
        Refusal{"YesForBool", {{"pull", "\"yes\""}}, {}, "settings.json: \"pull\" is \"yes\": expected true or false", {}},
        Refusal{"StrategyWord", {{"evolution.adult_sel_strat", "\"mixing\""}}, {}, "settings.json: \"evolution.adult_sel_strat\" is \"mixing\": expected a whole number",
                {}},
        Refusal{"FirstInReadingOrder", {{"seed", "\"y\""}, {"population.size", "\"x\""}}, {}, "settings.json: \"population.size\" is \"x\": expected a whole number",
                {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts written with a minus sign, or so large that a generation would run
// for days, are refused naming the key and the value as written.
INSTANTIATE_TEST_SUITE_P(
    Counts, RefusedSettings,
    testing::Values(
        Refusal{"NegativeGenerations", {{"evolution.stop.generations", "-5"}}, {},
                "settings.json: \"evolution.stop.generations\" is -5: expected a whole number, not below 0", {}},
        Refusal{"NegativeRuns", {{"rep_per_gen", "-1"}}, {},
                "settings.json: \"rep_per_gen\" is -1: expected a whole number, not below 0", {}},
        Refusal{"MostNegativeRuns", {{"rep_per_gen", "\"-9223372036854775808\""}}, {},
                "settings.json: \"rep_per_gen\" is -9223372036854775808: expected a whole number, not below 0", {}},
        Refusal{"NegativeSize", {{"population.size", "-40"}}, {},
                "settings.json: \"population.size\" is -40: expected a whole number, not below 0", {}},
        Refusal{"HugeTournament", {{"evolution.parent_sel_strat_settings.tournament_k", "4294967297"}}, {}, "",
                {"\"evolution.parent_sel_strat_settings.tournament_k\" is 4294967297", "at most 1000000"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Settings that load but cannot run name the key and its value.
INSTANTIATE_TEST_SUITE_P(
    CannotRun, RefusedSettings,
    testing::Values(
        Refusal{"NoAdults", {{"population.size", "0"}}, {}, "", {"population.size", "0"}},
        Refusal{"NoParents", {{"population.parent_count", "0"}}, {}, "", {"population.parent_count", "0"}},
        Refusal{"MutationCertain", {{"evolution.mutation_probability", "1"}}, {}, "",
                {"evolution.mutation_probability", "1"}},
        Refusal{"MutationAboveOne", {{"evolution.mutation_probability", "1.5"}}, {}, "",
                {"evolution.mutation_probability", "1.5"}},
        Refusal{"MutationNegative", {{"evolution.mutation_probability", "-0.1"}}, {}, "",
                {"evolution.mutation_probability", "-0.1"}},
        Refusal{"CrossoverAboveOne", {{"evolution.crossover_probability", "1.25"}}, {}, "",
                {"evolution.crossover_probability", "1.25"}},
        Refusal{"CrossoverNegative", {{"evolution.crossover_probability", "-0.5"}}, {}, "",
                {"evolution.crossover_probability", "-0.5"}},
        Refusal{"NoGenerations", {{"evolution.stop.generations", "0"}}, {}, "", {"evolution.stop.generations", "0"}},
        Refusal{"FullReplaceFewChildren", {{"evolution.adult_sel_strat", "1"}, {CHILDREN, "5"}}, {}, "",
                {CHILDREN, "5"}},
        Refusal{"OverProductionFewChildren", {{"evolution.adult_sel_strat", "2"}, {CHILDREN, "5"}}, {}, "",
                {CHILDREN, "5"}},
        Refusal{"FullReplaceModFewChildren", {{"evolution.adult_sel_strat", "4"}, {CHILDREN, "5"}}, {}, "",
                {CHILDREN, "5"}},
        Refusal{"OverProductionModFewChildren", {{"evolution.adult_sel_strat", "5"}, {CHILDREN, "5"}}, {}, "",
                {CHILDREN, "5"}},
        // Six adults, two preserved: four children are needed.
        Refusal{"MixingFewChildren", {{"evolution.adult_sel_strat", "3"}, {CHILDREN, "3"}}, {}, "", {CHILDREN, "3"}},
        Refusal{"MixingModFewChildren", {{"evolution.adult_sel_strat", "6"}, {CHILDREN, "3"}}, {}, "",
                {CHILDREN, "3"}},
        Refusal{"PopulationBeyondMemory",
                {{"population.size", "100000000000"}, {CHILDREN, "100000000000"}},
                {},
                "",
                {"population.size", "100000000000"}},
        Refusal{"ChildrenBeyondMemory", {{CHILDREN, "100000000000000"}}, {}, "", {CHILDREN, "100000000000000"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two unreadable paths, each with its own TempDir so that the folder made for the second is not in
// the listing checked for the first.
TEST(RefusedSettingsFile, MissingOrUnreadable)
{
    {
        TempDir dir;
        // The empty text keeps refuse from creating missing.json. The message gives the path as it
        // stood on the command line, relative to work.
        expect_refused(dir, refuse(dir, "missing.json", ""),
                       Refusal{"", {}, {}, "missing.json: cannot open file (No such file or directory)", {}});
    }
    {
        TempDir dir;
        // Has to exist before refuse starts the program. On Linux a folder can be opened for
        // reading and only the read fails, so this differs from a missing file, where opening
        // itself fails.
        std::filesystem::create_directories(dir / "work/folder.json");
        const Outcome outcome = refuse(dir, "folder.json", "");
        ASSERT_TRUE(outcome.exited()) << "signal " << outcome.signal << "\n" << outcome.err;
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_EQ(outcome.err, "tarvok: folder.json: cannot open file (a folder, not a regular file)\n");
        EXPECT_EQ(read_file(dir / "log.txt"), EARLIER_LOG);
    }
}

// Deep nesting would take the JSON reader's recursion past the stack.
TEST(RefusedSettingsFile, DeepNesting)
{
    TempDir dir;
    // The brackets balance, so the text is well-formed JSON and its depth is the only ground for
    // refusal: 100000 arrays inside one object, against a limit of 200 levels.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    expect_refused(dir, refuse(dir, "settings.json", "{\"a\": " + deep + "}\n"),
                   Refusal{"", {}, {}, "settings.json: objects and arrays nested deeper than 200 levels", {}});
}

// A FIFO without a writer, or a device, is refused instead of read forever.
TEST(RefusedSettingsFile, SpecialFiles)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "work");
    // work must exist first, and the FIFO must be in place before the program starts.
    ASSERT_EQ(mkfifo((dir / "work/fifo.json").c_str(), 0600), 0);
    // The FIFO stays in the folder after the run, so it is passed as kept; otherwise the listing
    // would count it as a file too many.
    expect_refused(dir, refuse(dir, "fifo.json", ""),
                   Refusal{"", {}, {}, "fifo.json: cannot open file (a FIFO, not a regular file)", {}},
                   {"work/fifo.json"});
    // A fresh folder, because the FIFO left in the first one would upset the listing.
    TempDir other;
    // An absolute path is not taken relative to work, and the message repeats it unchanged.
    // Reading this device would never reach an end.
    expect_refused(other, refuse(other, "/dev/zero", ""),
                   Refusal{"", {}, {}, "/dev/zero: cannot open file (a character device, not a regular file)", {}});
}

// Unknown and repeated keys are named on standard error; the run goes on.
TEST(SettingsWarnings, UnknownAndRepeatedKeysAreNamedAndTheRunGoesOn)
{
    TempDir dir;
    // The key is misspelt and stands at the top level, so evolution.mutation_probability itself
    // keeps its default.
    std::string text = tracker_settings({{"mutation_probabilty", "0.5"}});
    // The last closing brace is that of the outermost object, so the second seed lands at the end
    // of the top level, after the first one. The leading comma joins it to the entry before.
    text.insert(text.rfind('}'), ",\n  \"seed\": 8\n");
    const RunResult result = run_headless(TARVOK, dir, text);
    EXPECT_EQ(result.outcome.exit_status, 0) << result.outcome.err;
    EXPECT_EQ(result.outcome.err,
              "tarvok: run.json: unknown key \"mutation_probabilty\" is ignored (did you mean "
              "\"evolution.mutation_probability\"?)\n"
              "tarvok: run.json: key \"seed\" is given more than once; the first value counts\n");
    // Equal logs show that neither the unknown key nor the second seed had any effect on the run.
    EXPECT_EQ(result.log, run_headless(TARVOK, dir, tracker_settings(), "plain").log);
}

// File names are bytes: one that is not valid UTF-8 is read and written as
// it is.
TEST(SettingsPaths, NamesThatAreNotValidTextKeepTheirBytes)
{
    TempDir dir;
    // The byte 0xFF, like 0xFE in the log name, never occurs in valid UTF-8. A hex escape takes in
    // every hex digit that follows, and here the dot ends it; a letter from a to f in that place
    // would become part of the escape.
    write_file(dir / "set\xff.json", tracker_settings());
    const Outcome outcome =
        run(offscreen({TARVOK, {"set\xff.json", "--headless", "--log", "log\xfe.txt"}, dir.path(), {}}));
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_TRUE(file_exists(dir / "log\xfe.txt"));
    // The same settings under ordinary names must give the same log, so the odd names affect where
    // the bytes go and not what they are.
    EXPECT_EQ(read_file(dir / "log\xfe.txt"), run_headless(TARVOK, dir, tracker_settings()).log);
}

// Settings at the edge of what can run are accepted.
class AcceptedSettings : public testing::TestWithParam<std::pair<const char*, std::vector<Change>>> {};

// The first half of the parameter is the test's name and also picks out the one row that expects a
// warning; the second half holds the changes to the defaults.
TEST_P(AcceptedSettings, RunToTheEnd)
{
    TempDir dir;
    const RunResult result = run_headless(TARVOK, dir, tracker_settings(GetParam().second));
    ASSERT_TRUE(result.outcome.exited()) << "signal " << result.outcome.signal;
    EXPECT_EQ(result.outcome.exit_status, 0) << result.outcome.err;
    // An edge where one key cancels another runs, and says so in one line.
    if (GetParam().first == std::string("MixingKeepsEveryAdult")) {
        // The three sixes have different sources: the strategy number, the changed preserve count
        // and the default population size. Preserving 6 of 6 adults leaves 0 places to fill, which
        // is why this row may ask for 0 children.
        EXPECT_EQ(result.outcome.err,
                  "tarvok: run.json: \"evolution.adult_sel_strat\" 6 keeps the best "
                  "\"evolution.adult_sel_strat_settings.adult_preserve_count\" 6 adults, as many as \"population.size\" "
                  "6: no child ever becomes an adult, so parent selection, crossover and mutation change nothing after "
                  "the first generation\n");
        // A replay evolves nothing: no word of it.
        ASSERT_EQ(run(offscreen({TARVOK, {"run.json", "--headless", "--log", "l.txt", "--save-best", "best.json"},
                                 dir.path(), {}}))
                      .exit_status,
                  0);
        // Depends on the run just before it, which wrote best.json, and reads the same run.json
        // that produced the warning above.
        const Outcome replay = run(offscreen({TARVOK, {"run.json", "--headless", "--replay", "best.json"}, dir.path(), {}}));
        EXPECT_EQ(replay.exit_status, 0);
        EXPECT_EQ(replay.err, "");
    } else {
        EXPECT_EQ(result.outcome.err, "");
    }
    // Status 0 alone would not show that the run got to its end; the closing report in the log and
    // the individual on standard output do.
    EXPECT_NE(result.log.find("Final results:"), std::string::npos) << result.log;
    EXPECT_NE(result.outcome.out.find("Individual:"), std::string::npos) << result.outcome.out;
}

// These rows sit just inside limits that the refused cases cross. Mutation may be 0 but not 1,
// while crossover may be either. With six adults and two preserved, mixing needs 6 - 2 = 4
// children, so 4 runs where 3 is refused. Zero generations is accepted once stop_by_gen is false,
// and a fitness goal of -1e30 is low enough to be met easily.
INSTANTIATE_TEST_SUITE_P(
    Edges, AcceptedSettings,
    testing::Values(
        std::pair{"NoMutation", std::vector<Change>{{"evolution.mutation_probability", "0"}}},
        std::pair{"NoCrossover", std::vector<Change>{{"evolution.crossover_probability", "0"}}},
        std::pair{"AlwaysCrossover", std::vector<Change>{{"evolution.crossover_probability", "1"}}},
        std::pair{"OneAdultOneParent", std::vector<Change>{{"population.size", "1"}, {"population.parent_count", "1"},
                                                           {CHILDREN, "1"}}},
        std::pair{"MixingJustEnoughChildren",
                  std::vector<Change>{{"evolution.adult_sel_strat", "3"}, {CHILDREN, "4"}}},
        std::pair{"MixingKeepsEveryAdult",
                  std::vector<Change>{{"evolution.adult_sel_strat", "6"},
                                      {"evolution.adult_sel_strat_settings.adult_preserve_count", "6"},
                                      {CHILDREN, "0"}}},
        std::pair{"StopByFitnessIgnoresZeroGenerations",
                  std::vector<Change>{{"evolution.stop_by_gen", "false"}, {"evolution.stop.generations", "0"},
                                      {"evolution.stop.fitness", "-1e30"}}}),
    [](const auto& info) { return std::string(info.param.first); });

}  // namespace
}  // namespace cli
