// The progress line of the real programs: on a terminal only, rewritten in
// place and gone before the closing report.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/child.h"
#include "tests/app/program_run.h"

namespace progress_test {
namespace {

const std::string ERASE_LINE = "\r\033[K";

class ProgressLineTest : public ::testing::TestWithParam<Program> {
protected:
    // Runs the program for `generations` generations with `extra` arguments;
    // standard output and standard error go to a terminal unless files are
    // given for them.
    int run(uint64_t generations, const std::vector<std::string>& extra, std::string& terminal,
            const std::string& out_file = "", const std::string& err_file = "")
    {
        write_settings(GetParam(), dir / "settings.json", generations);
        std::vector<std::string> args{dir / "settings.json", "--headless", "--log", dir / "run.log"};
        args.insert(args.end(), extra.begin(), extra.end());
        Child child(GetParam().path, args, out_file, err_file);
        const int status = child.wait();
        terminal = child.terminal();
        return status;
    }

    cli::TempDir dir;
};

TEST_P(ProgressLineTest, OnATerminalShowsTheGenerationsAndIsErasedBeforeTheReport)
{
    std::string terminal;
    ASSERT_EQ(run(5, {}, terminal), 0);
    const std::vector<LogRecord> records = log_records(read_text(dir / "run.log"));
    ASSERT_EQ(records.size(), 5u);

    // The first generation is always shown, with the values the log has.
    const std::string first = "\rgeneration 1 of 5, best " + records[0].max + ", mean " + records[0].mean + ", ";
    EXPECT_EQ(terminal.rfind(first, 0), 0u) << terminal;
    EXPECT_NE(terminal.find(" elapsed, "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" left"), std::string::npos) << terminal;
    // Rewritten in place, never a new line, and erased just before the
    // closing report, which follows untouched.
    const std::size_t report = terminal.find(ERASE_LINE + "Final results:\r\nFitness min:" + records[4].min + "\r\n");
    ASSERT_NE(report, std::string::npos) << terminal;
    EXPECT_EQ(terminal.find('\n'), report + ERASE_LINE.size() + 15) << terminal;
    EXPECT_EQ(terminal.find("generation", report), std::string::npos) << terminal;
}

// With restarts the run makes every restart's generations; the shipped
// tracker file ends the restarts once a leader is enough, so there they are
// the most.
TEST_P(ProgressLineTest, WithRestartsCountsEveryRestartsGenerations)
{
    std::string terminal;
    const bool enough = GetParam().name != "agent";
    std::vector<std::string> restarts{"--set", "evolution.restarts=3"};
    if (enough)
        restarts.insert(restarts.end(), {"--set", "evolution.restart_choice_runs=200", "--set",
                                         "score.restart_choice_balanced=true", "--set", "score.restart_enough=85"});
    ASSERT_EQ(run(2, restarts, terminal), 0);
    // Above the line, once, what the restarts make of the stop rule.
    const std::string plan = "\"evolution.restarts\" 3 and \"evolution.islands.count\" 1: the run takes up to 6 "
                             "generations (3 restarts of \"evolution.stop.generations\" 2) and ";
    const size_t line_end = terminal.find("\r\n");
    ASSERT_NE(line_end, std::string::npos) << terminal;
    EXPECT_NE(terminal.substr(0, line_end).find(plan), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find(std::string("\rgeneration 1 of ") + (enough ? "at most " : "") + "6, "), line_end + 2)
        << terminal;
    EXPECT_EQ(terminal.find(" of 2, "), std::string::npos) << terminal;
}

TEST_P(ProgressLineTest, QuietOrNotATerminalWritesNothingExtra)
{
    std::string terminal;
    ASSERT_EQ(run(5, {"--quiet"}, terminal, dir / "out.txt"), 0);
    EXPECT_EQ(terminal, "");

    ASSERT_EQ(run(5, {}, terminal, dir / "out.txt", dir / "err.txt"), 0);
    const std::string err = read_text(dir / "err.txt");
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    EXPECT_EQ(err.find("generation"), std::string::npos) << err;
}

// Stopping by fitness there is no total, so neither a count nor an estimate.
TEST_P(ProgressLineTest, WithoutAKnownEndShowsNoTotalAndNoTimeLeft)
{
    write_settings(GetParam(), dir / "never.json", 0, 1e30);
    Child child(GetParam().path, {dir / "never.json", "--headless", "--log", dir / "run.log"}, dir / "out.txt", "");
    ASSERT_TRUE(child.wait_for([&] { return child.terminal().find("\rgeneration 1, best ") == 0; }))
        << child.terminal();
    child.interrupt();
    ASSERT_EQ(child.wait(), 130);
    const std::string terminal = child.terminal();
    EXPECT_EQ(terminal.find(" of "), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find(" left"), std::string::npos) << terminal;
    // The note about the interrupt starts on a cleared line and ends its own.
    EXPECT_NE(terminal.find(ERASE_LINE + GetParam().command + ": interrupted, stopping after the current generation"),
              std::string::npos)
        << terminal;
    EXPECT_NE(terminal.find("at once)\r\n"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.substr(terminal.size() - ERASE_LINE.size()), ERASE_LINE) << terminal;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgressLineTest, ::testing::ValuesIn(programs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace progress_test
