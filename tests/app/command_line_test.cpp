// The command line: help, version, bad options, which argument is the
// settings path, and where the log goes.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// A run of the default small settings with explicit paths, to compare
// against.
const RunResult& reference()
{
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
        std::filesystem::create_directories(work());
        write_file(work() + "/settings.json", tracker_settings());
    }
    std::string work() const { return root / "work"; }
    std::string default_log() const { return root / "log.txt"; }
    Outcome tarvok(const std::vector<std::string>& args, const std::string& program = TARVOK) const
    {
        return run(offscreen({program, args, work(), {}}));
    }

    TempDir root;
};

TEST_F(CommandLine, HelpListsEveryOptionAndRunsNothing)
{
    for (const std::string program : {TARVOK, TARVOK_BLIND})
        for (const std::string option : {"--help", "-h"}) {
            SCOPED_TRACE(program + " " + option);
            const Outcome outcome = tarvok({"settings.json", option}, program);
            ASSERT_TRUE(outcome.exited()) << "signal " << outcome.signal << "\n" << outcome.err;
            EXPECT_EQ(outcome.exit_status, 0);
            EXPECT_EQ(outcome.err, "");
            const std::string name = std::filesystem::path(program).filename().string();
            EXPECT_NE(outcome.out.find("Usage: " + name + " "), std::string::npos) << outcome.out;
            for (const char* listed :
                 {"--help", "--version", "--headless", "--log", "--quiet", "--save-best", "--replay", "--assess",
                  "--reference", "--plot", "--stats", "--checkpoint", "--checkpoint-every", "--resume", "--world-seed",
                  "--set", "--check", "--jobs", "--speed", "--scale", "--colour-by-size", "--count-pulls",
                  "--watch", "SETTINGS"})
                EXPECT_NE(outcome.out.find(listed), std::string::npos) << listed << " missing in\n" << outcome.out;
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
        EXPECT_TRUE(std::regex_match(outcome.out, expected)) << outcome.out;
        EXPECT_FALSE(file_exists(default_log()));
    }
}

// A command line that cannot be understood: one line naming the fault,
// status 2, and nothing run.
TEST_F(CommandLine, BadOptionsAreOneLineAndStatus2)
{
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
    };
    for (const auto& [args, named] : cases) {
        SCOPED_TRACE(args.front() + " ... " + args.back());
        const Outcome outcome = tarvok(args);
        ASSERT_TRUE(outcome.exited()) << "signal " << outcome.signal;
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_EQ(outcome.out, "");
        ASSERT_FALSE(outcome.err.empty());
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
        EXPECT_EQ(outcome.err.rfind("tarvok: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(named), std::string::npos) << outcome.err;
        EXPECT_FALSE(file_exists(default_log()));
    }
}

// Without a settings argument ../tarvok/settings.json is read, and without
// --log the log goes to ../log.txt, both from the working directory.
TEST_F(CommandLine, DefaultSettingsAndLogPaths)
{
    write_file(root / "tarvok/settings.json", tracker_settings());
    std::filesystem::remove(work() + "/settings.json");
    for (const std::string program : {TARVOK, TARVOK_BLIND}) {
        SCOPED_TRACE(program);
        std::filesystem::remove(default_log());
        const Outcome outcome = tarvok({"--headless"}, program);
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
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
    EXPECT_EQ(outcome.out, reference().outcome.out);
    EXPECT_EQ(read_file(default_log()), reference().log);
}

TEST_F(CommandLine, LogOptionChoosesThePath)
{
    std::filesystem::create_directories(work() + "/logs");
    const Outcome outcome = tarvok({"--log", "logs/mine.txt", "settings.json", "--headless"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(read_file(work() + "/logs/mine.txt"), reference().log);
    EXPECT_FALSE(file_exists(default_log()));
}

// The argument that is not an option is the settings path (a second one is
// refused, see above); Qt's own options with their values are not taken for
// it.
TEST_F(CommandLine, QtOptionValuesAreNotTakenForTheSettingsPath)
{
    const std::vector<std::string> cases[] = {
        {"-platform", "offscreen", "settings.json", "--headless"},
        {"settings.json", "--headless", "-platform", "offscreen"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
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
