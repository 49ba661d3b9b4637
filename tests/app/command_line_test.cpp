// The command line: help, version, bad options, which argument is the
// settings path, and where the log goes.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <tuple>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// A run of the default small settings with explicit paths, to compare
// against.
const RunResult& reference()
{
    // The program runs once, on the first call, and later calls in the same process get the stored
    // result. The temporary directory ends with the lambda, so callers can only compare the text
    // kept in the result, not files.
    static const RunResult result = [] {
        TempDir dir;
        return run_headless(TARVOK, dir, tracker_settings());
    }();
    return result;
}

// A temporary tree ROOT/work (the working directory) beside which the
// default log ROOT/log.txt would go.
class CommandLine : public testing::Test {
protected:
    void SetUp() override
    {
        // Every run started by tarvok() has this directory as its working directory, so it must
        // exist before the first one.
        std::filesystem::create_directories(work());
        // Tests pass the plain name settings.json, which the program finds here because it starts
        // in work().
        write_file(work() + "/settings.json", tracker_settings());
    }
    std::string work() const { return root / "work"; }
    std::string default_log() const { return root / "log.txt"; }
    // Runs a program in work() and returns what happened without judging it, so the same helper
    // serves runs that should succeed and runs that should be refused. Relative paths in the
    // arguments are taken from work().
    Outcome tarvok(const std::vector<std::string>& args, const std::string& program = TARVOK) const
    {
        return run(offscreen({program, args, work(), {}}));
    }

    // GoogleTest builds a new fixture for each test, so no log exists when a test begins. Cases
    // looped over inside one test share this tree, and those that produce a log have to remove the
    // previous one themselves.
    TempDir root;
};

// The help option follows a valid settings file on purpose: a program that overlooked it would
// have all it needs to start a run, and the last two checks would notice.
TEST_F(CommandLine, HelpListsEveryOptionAndRunsNothing)
{
    for (const std::string program : {TARVOK, TARVOK_BLIND})
        for (const std::string option : {"--help", "-h"}) {
            SCOPED_TRACE(program + " " + option);
            const Outcome outcome = tarvok({"settings.json", option}, program);
            // Checked before the status, since a process ended by a signal has no exit status to
            // compare. Being an ASSERT, it leaves the whole test, not just this pass of the loop.
            ASSERT_TRUE(outcome.exited()) << "signal " << outcome.signal << "\n" << outcome.err;
            EXPECT_EQ(outcome.exit_status, 0);
            EXPECT_EQ(outcome.err, "");
            const std::string name = std::filesystem::path(program).filename().string();
            // The space after the name matters: without it, "Usage: tarvok" would also match the
            // usage line of tarvok-blind.
            EXPECT_NE(outcome.out.find("Usage: " + name + " "), std::string::npos) << outcome.out;
            // This is a plain substring search, so the text for --checkpoint-every also satisfies
            // --checkpoint. Exact names and their order are compared in
            // HelpListsEachProgramsOwnOptionsInOrder.
            for (const char* listed :
                 {"--help", "--version", "--headless", "--log", "--quiet", "--save-best", "--replay", "--assess",
                  "--reference", "--plot", "--stats", "--checkpoint", "--checkpoint-every", "--resume", "--world-seed",
                  "--set", "--check", "--jobs", "--speed", "--scale", "--colour-by-size", "--count-pulls",
                  "--watch", "SETTINGS"})
                EXPECT_NE(outcome.out.find(listed), std::string::npos) << listed << " missing in\n" << outcome.out;
            // This heading belongs to the closing report of an evolution, so its absence shows
            // that none was run to its end.
            EXPECT_EQ(outcome.out.find("Final results:"), std::string::npos);
            EXPECT_FALSE(file_exists(default_log()));
        }
}

TEST_F(CommandLine, VersionNamesProgramAndVersion)
{
    for (const std::string program : {TARVOK, TARVOK_BLIND}) {
        const Outcome outcome = tarvok({"--version"}, program);
        EXPECT_EQ(outcome.exit_status, 0);
        EXPECT_EQ(outcome.err, "");
        // The version, the commit the sources come from and the build type.
        const std::regex expected(std::filesystem::path(program).filename().string() + " " + PROJECT_VERSION_TEXT +
                                  " \\(commit ([0-9a-f]{7}(-dirty)?|unknown), [A-Za-z]+ build\\)\n");
        // regex_match has to cover the whole output, so nothing may stand before or after the one
        // line. "commit 0a1b2c3-dirty" and "commit unknown" both pass; a hash of eight digits or
        // "unknown-dirty" does not.
        EXPECT_TRUE(std::regex_match(outcome.out, expected)) << outcome.out;
        EXPECT_FALSE(file_exists(default_log()));
    }
}

// A command line that cannot be understood: one line naming the fault,
// status 2, and nothing run.
TEST_F(CommandLine, BadOptionsAreOneLineAndStatus2)
{
    // Each case pairs the arguments with a fragment the message must contain. Interval cases also
    // pass --checkpoint, so that the value is what gets refused and not the missing option. A
    // speed of 30 is out of range, while 0.3 is within it but no multiple of 0.5. The files x.json
    // and missing.json do not exist in work(), so messages about the combination of options also
    // show that it is refused before those files are read.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"settings.json", "--bogus"}, "bogus"},
        {{"--frobnicate", "settings.json", "--headless"}, "frobnicate"},
        {{"settings.json", "--headless", "--log"}, "log"},
        {{"settings.json", "--assess", "3", "--reference"}, "tarvok has no reference rule"},
        {{"settings.json", "--checkpoint-every", "0", "--checkpoint", "c"}, "--checkpoint-every needs a whole number"},
        {{"settings.json", "--checkpoint-every", "2"}, "--checkpoint-every needs --checkpoint"},
        {{"settings.json", "--checkpoint-every", "10x", "--checkpoint", "c"}, "(10s, 5m, 1h), got '10x'"},
        {{"settings.json", "--checkpoint-every", "s", "--checkpoint", "c"}, "got 's'"},
        {{"settings.json", "--checkpoint-every", "0m", "--checkpoint", "c"}, "got '0m'"},
        {{"settings.json", "--replay", "x.json", "--resume", "c"}, "--resume needs an evolution"},
        {{"settings.json", "--replay", "x.json", "--stats", "s.csv"}, "--stats needs an evolution"},
        {{"settings.json", "--world-seed", "-1"}, "--world-seed needs a whole number"},
        {{"settings.json", "--stats", ""}, "--stats needs a file name"},
        {{"settings.json", "--jobs", "0"}, "--jobs needs a whole number of threads above 0, got '0'"},
        {{"settings.json", "--jobs", "two"}, "got 'two'"},
        {{"settings.json", "--jobs=-3"}, "got '-3'"},
        {{"settings.json", "--jobs", "1.5"}, "got '1.5'"},
        {{"settings.json", "--jobs"}, "jobs"},
        {{"settings.json", "--speed", "30"}, "--speed needs moves per second from 0 to 25 in steps of 0.5, got '30'"},
        {{"settings.json", "--speed", "0.3"}, "got '0.3'"},
        {{"settings.json", "--speed", "-1"}, "got '-1'"},
        {{"settings.json", "--speed", "fast"}, "got 'fast'"},
        {{"settings.json", "--scale", "0.1"}, "--scale needs a factor from 0.25 to 4, got '0.1'"},
        {{"settings.json", "--scale", "nan"}, "got 'nan'"},
        {{"settings.json", "--heading"}, "heading"},
        {{"settings.json", "--watch", "--headless"}, "--watch needs a window"},
        {{"settings.json", "--watch", "--replay", "x.json"}, "--watch needs an evolution"},
        {{"settings.json", "missing.json", "--headless"},
         "only one settings file can be given, got settings.json and missing.json"},
        {{"--headless", "settings.json", "other.json"}, "got settings.json and other.json"},
        {{"settings.json", "--bogus", "--other"}, "Unknown options: bogus, other."},
        {{"settings.json", "--headless=1"}, "Unexpected value after '--headless'."},
        {{"settings.json", "--save-best"}, "Missing value after '--save-best'."},
        {{"settings.json", "--log", ""}, "--log needs a file name"},
        {{"settings.json", "--replay", ""}, "--replay needs a file name"},
        {{"settings.json", "--assess", "0"}, "--assess needs a whole number of worlds above 0, got '0'"},
        {{"settings.json", "--world-seed", "x"}, "--world-seed needs a whole number, got 'x'"},
        {{"settings.json", "--checkpoint-every", "1000001s", "--checkpoint", "c"}, "got '1000001s'"},
        {{"settings.json", "--set", "seed"}, "--set needs KEY=VALUE, got 'seed'"},
        {{"settings.json", "--set", "=3"}, "--set needs KEY=VALUE, got '=3'"},
        {{"settings.json", "--set", "populaton.size=3"},
         "--set: unknown settings key \"populaton.size\" (did you mean \"population.size\"?)"},
        {{"settings.json", "--plot", "p.txt"},
         "cannot write plot file p.txt: unknown chart format, the name must end in .png or .svg"},
        {{"settings.json", "--own-rules"}, "--own-rules needs --replay FILE, whose settings it uses"},
        {{"settings.json", "--reference"}, "--reference needs --assess N"},
        {{"settings.json", "--replay", "x.json", "--plot", "p.png"}, "--plot needs an evolution, which --replay skips"},
        {{"settings.json", "--replay", "x.json", "--checkpoint", "c"}, "--checkpoint needs an evolution"},
    };
    for (const auto& [args, named] : cases) {
        SCOPED_TRACE(args.front() + " ... " + args.back());
        const Outcome outcome = tarvok(args);
        ASSERT_TRUE(outcome.exited()) << "signal " << outcome.signal;
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_EQ(outcome.out, "");
        // This must come before the next check: for empty text, find returns npos and size() - 1
        // wraps round to the same value, so the comparison would hold with no message at all.
        ASSERT_FALSE(outcome.err.empty());
        // The first newline is also the last character, which means exactly one line, properly
        // ended.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(outcome.err.rfind("tarvok: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(named), std::string::npos) << outcome.err;
        EXPECT_FALSE(file_exists(default_log()));
    }
}

// Each program lists the options it offers, in the same order: those of the
// window's marks and of pulled objects are its task's own.
TEST_F(CommandLine, HelpListsEachProgramsOwnOptionsInOrder)
{
    // Entries are written as the help prints them, placeholder included, because the parsing below
    // keeps everything up to the help text. Their order is part of the expectation.
    const std::vector<std::string> common{
        "-h, --help", "--version", "--headless", "--log <PATH>", "--quiet", "--jobs <N>", "--save-best <FILE>",
        "--replay <FILE>", "--own-rules", "--assess <N>", "--reference", "--plot <FILE>", "--stats <FILE>",
        "--record <FILE>", "--checkpoint <FILE>", "--checkpoint-every <N>", "--resume <FILE>", "--world-seed <N>",
        "--set <KEY=VALUE>", "--check", "--watch", "--speed <N>", "--scale <F>"};
    std::vector<std::string> tracker = common;
    // The task's own options come after the common ones in the help, so they are appended and not
    // sorted in.
    tracker.insert(tracker.end(), {"--colour-by-size, --color-by-size", "--count-pulls"});
    std::vector<std::pair<std::string, std::vector<std::string>>> cases{{TARVOK, tracker}, {TARVOK_BLIND, tracker}};
#ifdef AGENT_PROGRAM
    std::vector<std::string> agent = common;
    agent.push_back("--heading");
    cases.emplace_back(AGENT_PROGRAM, agent);
#endif
    for (const auto& [program, expected] : cases) {
        SCOPED_TRACE(program);
        const Outcome outcome = tarvok({"--help"}, program);
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
        // The option column: from the line after "Options:" to the blank
        // line, each option's names up to the two spaces before its help.
        const size_t start = outcome.out.find("\nOptions:\n");
        // Without this stop a missing heading would go unnoticed for a moment: npos + 10 wraps to
        // 9, and the parsing would start in the middle of unrelated text.
        ASSERT_NE(start, std::string::npos) << outcome.out;
        std::vector<std::string> listed;
        // The heading searched for is 10 characters long with its two newlines, so the text starts
        // at the first option line.
        std::istringstream lines(outcome.out.substr(start + 10));
        // Names start at column 2 after the indent. In a line beginning "  --quiet  ", the next
        // double space is at 9, so 9 - 2 = 7 characters are taken. A help text continued on an
        // indented second line would add an empty entry and fail the comparison, so each option
        // has to stay on one line.
        for (std::string line; std::getline(lines, line) && !line.empty();)
            listed.push_back(line.substr(2, line.find("  ", 2) - 2));
        // Comparing whole vectors catches a missing, an extra and a misplaced option alike.
        EXPECT_EQ(listed, expected) << outcome.out;
    }
}

// An option of one task is unknown to the other's program, --reference is
// refused where there is no reference rule, and each message names the
// program run.
TEST_F(CommandLine, WhatATaskLacksIsRefused)
{
    // Here the whole of standard error is compared, program name and newline included. --reference
    // comes with --assess 2 because without it the complaint would be about the missing --assess,
    // as BadOptionsAreOneLineAndStatus2 shows for tarvok.
    std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> cases{
        {TARVOK, {"settings.json", "--heading"}, "tarvok: Unknown option 'heading'. (try --help)\n"},
        {TARVOK_BLIND, {"settings.json", "--heading"}, "tarvok-blind: Unknown option 'heading'. (try --help)\n"},
        {TARVOK_BLIND, {"settings.json", "--assess", "2", "--reference"},
         "tarvok-blind: --reference: tarvok-blind has no reference rule\n"},
    };
#ifdef AGENT_PROGRAM
    // Both spellings of the colour option are tried, as either could be accepted on its own. The
    // last case differs: the option is known here, and only its companion is missing.
    cases.insert(cases.end(),
                 {{AGENT_PROGRAM, {"settings.json", "--count-pulls"},
                   "agent: Unknown option 'count-pulls'. (try --help)\n"},
                  {AGENT_PROGRAM, {"settings.json", "--colour-by-size"},
                   "agent: Unknown option 'colour-by-size'. (try --help)\n"},
                  {AGENT_PROGRAM, {"settings.json", "--color-by-size"},
                   "agent: Unknown option 'color-by-size'. (try --help)\n"},
                  {AGENT_PROGRAM, {"settings.json", "--reference"}, "agent: --reference needs --assess N\n"}});
#endif
    for (const auto& [program, args, message] : cases) {
        SCOPED_TRACE(program + " " + args.back());
        const Outcome outcome = tarvok(args, program);
        ASSERT_TRUE(outcome.exited()) << "signal " << outcome.signal;
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, message);
        EXPECT_FALSE(file_exists(default_log()));
    }
}

// Without a settings argument ../tarvok/settings.json is read, and without
// --log the log goes to ../log.txt, both from the working directory.
TEST_F(CommandLine, DefaultSettingsAndLogPaths)
{
    // Seen from work(), this is ../tarvok/settings.json.
    write_file(root / "tarvok/settings.json", tracker_settings());
    // Both files hold the same settings, so if this one stayed, a program reading it from the
    // working directory would give the same results and pass.
    std::filesystem::remove(work() + "/settings.json");
    for (const std::string program : {TARVOK, TARVOK_BLIND}) {
        SCOPED_TRACE(program);
        // Otherwise the second program could write no log and still pass on the one the first left
        // behind.
        std::filesystem::remove(default_log());
        const Outcome outcome = tarvok({"--headless"}, program);
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
        // The reference was made by tarvok, so only its output can be compared exactly. For the
        // other program it is enough that results were reported and a log was written.
        if (program == TARVOK) {
            EXPECT_EQ(outcome.out, reference().outcome.out);
            EXPECT_EQ(read_file(default_log()), reference().log);
        } else {
            EXPECT_NE(outcome.out.find("Individual:"), std::string::npos);
            EXPECT_NE(read_file(default_log()), "");
        }
    }
}

TEST_F(CommandLine, DefaultLogPathWithGivenSettings)
{
    const Outcome outcome = tarvok({"settings.json", "--headless"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    // The reference run was given its paths explicitly, so equal text also shows that the default
    // log path changes nothing in the output.
    EXPECT_EQ(outcome.out, reference().outcome.out);
    EXPECT_EQ(read_file(default_log()), reference().log);
}

TEST_F(CommandLine, LogOptionChoosesThePath)
{
    std::filesystem::create_directories(work() + "/logs");
    // The log path stands before the settings file, so it would be the first to be mistaken for
    // the settings if the option did not claim its value.
    const Outcome outcome = tarvok({"--log", "logs/mine.txt", "settings.json", "--headless"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(read_file(work() + "/logs/mine.txt"), reference().log);
    // The chosen path replaces the default; the log is not written to both.
    EXPECT_FALSE(file_exists(default_log()));
}

// The argument that is not an option is the settings path (a second one is
// refused, see above); Qt's own options with their values are not taken for
// it.
TEST_F(CommandLine, QtOptionValuesAreNotTakenForTheSettingsPath)
{
    // In the first case "offscreen" is the first word without a dash. Taken for the settings path,
    // it would make settings.json a second one, and the run would be refused with status 2.
    const std::vector<std::string> cases[] = {
        {"-platform", "offscreen", "settings.json", "--headless"},
        {"settings.json", "--headless", "-platform", "offscreen"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
        // Each case must write its own log, or the comparison below would read the one from the
        // case before.
        std::filesystem::remove(default_log());
        const Outcome outcome = tarvok(args);
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
        // Without --log, where the log went is said at the end.
        EXPECT_EQ(outcome.err, "tarvok: the log is in " + std::filesystem::canonical(default_log()).string() + "\n");
        EXPECT_EQ(outcome.out, reference().outcome.out);
        EXPECT_EQ(read_file(default_log()), reference().log);
    }
}

}  // namespace
}  // namespace cli
