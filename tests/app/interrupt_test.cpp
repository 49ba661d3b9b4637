// Ctrl-C, SIGTERM and SIGHUP sent to the real programs during runs that
// would never end by themselves. Every signal is sent once the program has
// shown that it reached the point the test is about (a log record, the note
// of the first signal), never after a pause.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/app/child.h"
#include "tests/app/program_run.h"

namespace progress_test {
namespace {

// A threshold no controller reaches: the run stops only when interrupted.
constexpr double NEVER = 1e30;
const std::string NOTE = "stopping after the current generation";

class InterruptTest : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override { write_settings(GetParam(), dir / "never.json", 0, NEVER); }

    std::vector<std::string> arguments(const std::string& log) const
    {
        return {dir / "never.json", "--headless", "--log", log};
    }

    cli::TempDir dir;
};

TEST_P(InterruptTest, FirstSignalEndsTheRunAfterTheGenerationWithTheFullClosingReport)
{
    std::vector<std::string> args = arguments(dir / "run.log");
    args.insert(args.end(), {"--plot", dir / "run.svg"});
    Child child(GetParam().path, args, dir / "out.txt", dir / "err.txt");
    ASSERT_TRUE(child.wait_for([&] { return log_records(read_text(dir / "run.log")).size() >= 3; }))
        << read_text(dir / "err.txt");
    child.interrupt();
    ASSERT_EQ(child.wait(), 130) << read_text(dir / "err.txt");

    const std::string out = read_text(dir / "out.txt");
    const std::string err = read_text(dir / "err.txt");
    const std::vector<LogRecord> records = log_records(read_text(dir / "run.log"));
    EXPECT_NE(err.find(NOTE), std::string::npos) << err;
    // The log and the report say where the run was stopped.
    const std::string stopped = "Stopped by SIGINT after generation " + std::to_string(records.size()) + "\n";
    const std::string log = read_text(dir / "run.log");
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), stopped.size())), stopped) << log;
    EXPECT_NE(out.find("Fitness avg:", out.find("Global fitness avg:")), std::string::npos);
    EXPECT_NE(out.find(stopped), std::string::npos) << out;

    // Every generation that ran is logged, in order, and nothing else.
    ASSERT_GE(records.size(), 3u);
    for (std::size_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(records[i].generation, std::to_string(i + 1));

    // The closing report is about exactly those generations: the last one's
    // statistics, the best maximum among them and the mean of their maxima.
    const LogRecord& last = records.back();
    EXPECT_EQ(report_value(out, "Final results:", "min"), last.min);
    EXPECT_EQ(report_value(out, "Final results:", "max"), last.max);
    EXPECT_EQ(report_value(out, "Final results:", "avg"), last.mean);
    double best = -INFINITY, sum = 0.0;
    for (const LogRecord& r : records) {
        best = std::max(best, std::stod(r.max));
        sum += std::stod(r.max);
    }
    EXPECT_EQ(std::stod(report_value(out, "Global fitness max:", "max")), best);
    const double mean = std::stod(report_value(out, "Global fitness avg:", "max"));
    EXPECT_NEAR(mean, sum / double(records.size()), std::abs(mean) * 1e-4 + 1e-4);

    // The log file was completed, and what comes after the evolution ran:
    // the replay's summary and the chart of the generations that ran.
    EXPECT_NE(read_text(dir / "run.log").find("Global fitness avg:"), std::string::npos);
    const std::size_t report_end = out.find('\n', out.find("Fitness avg:", out.find("Global fitness avg:")));
    EXPECT_LT(report_end + 1, out.size()) << "no replay summary after the report";
    const std::string chart = read_text(dir / "run.svg");
    EXPECT_NE(chart.find("\n" + last.generation + ";" + last.min + ";" + last.max + ";" + last.mean + "\n"),
              std::string::npos);
    EXPECT_EQ(chart.find("\n" + std::to_string(records.size() + 1) + ";"), std::string::npos);
}

// The log goes into a pipe that the test fills up: the program then cannot
// finish its next log record, nor the closing report, so the second signal
// surely comes while the evolution runs, however fast the machine.
TEST_P(InterruptTest, SecondSignalEndsTheProcessAtOnceWithStatus130)
{
    const std::string fifo = dir / "log.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there before the program starts: a FIFO without one is
    // refused as an output.
    const int log = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(log, 0);
    Child child(GetParam().path, arguments(fifo), dir / "out.txt", dir / "err.txt");

    // The start of the second record means the evolution, and with it the
    // handler, is running.
    std::string seen;
    ASSERT_TRUE(child.wait_for([&] {
        char buffer[256];
        for (ssize_t n; (n = read(log, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, std::size_t(n));
        return std::count(seen.begin(), seen.end(), '\n') >= 2;
    })) << read_text(dir / "err.txt");
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string block(4096, '#');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    while (write(filler, "#", 1) > 0) {
    }

    child.interrupt();
    ASSERT_TRUE(child.wait_for([&] { return read_text(dir / "err.txt").find(NOTE) != std::string::npos; }));
    child.interrupt();
    EXPECT_EQ(child.wait(), 130);
    close(filler);
    close(log);
    EXPECT_EQ(read_text(dir / "out.txt"), "") << "the closing report must not be written";
}

// Two signals in a generation that takes seconds: the second one, sent once
// the first one's note shows that it was taken, ends the process at once,
// and the records already written stay in the log, complete.
TEST_P(InterruptTest, TwoQuickSignalsKeepEveryRecordWritten)
{
    // One adult alone in the first generation, then two hundred children
    // beside it: the second generation takes two hundred times as long as
    // the first, many seconds, so both signals surely fall into it.
    const std::string runs = GetParam().name == "agent" ? "20000" : "2000";
    std::vector<std::string> args = arguments(dir / "run.log");
    for (const char* change :
         {"population.size=1", "population.parent_count=1", "evolution.adult_sel_strat_settings.children_count=200",
          "evolution.adult_sel_strat_settings.adult_preserve_count=1"})
        args.insert(args.end(), {"--set", change});
    args.insert(args.end(), {"--set", "rep_per_gen=" + runs});
    // The checkpoint of the first generation is written once the program
    // has decided to go on: a signal sent before that, just after the log
    // record, would end the run after the first generation instead.
    const std::string checkpoint = dir / "run.ckpt";
    args.insert(args.end(), {"--checkpoint", checkpoint, "--checkpoint-every", "1"});
    Child child(GetParam().path, args, dir / "out.txt", dir / "err.txt");
    ASSERT_TRUE(child.wait_for([&] { return std::filesystem::exists(checkpoint); })) << read_text(dir / "err.txt");
    ASSERT_EQ(log_records(read_text(dir / "run.log")).size(), 1u);
    child.interrupt();
    // Two signals sent before the first is taken would count as one.
    ASSERT_TRUE(child.wait_for([&] { return read_text(dir / "err.txt").find(NOTE) != std::string::npos; }));
    child.interrupt();
    EXPECT_EQ(child.wait(), 130);
    const std::string log = read_text(dir / "run.log");
    const std::vector<LogRecord> records = log_records(log);
    ASSERT_GE(records.size(), 1u) << log;
    EXPECT_EQ(log.find("Final results:"), std::string::npos) << "the run was ended before its report";
    EXPECT_NE(log.back(), '\n') << "the last record written is missing";
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].generation, std::to_string(i + 1));
        EXPECT_FALSE(records[i].sigma.empty()) << "record " << i + 1 << " is cut short";
    }
}

// SIGTERM (timeout, a batch system's time limit) and SIGHUP stop a run as
// Ctrl-C does: after the generation, with the closing report, the final
// checkpoint, the statistics and the saved controller; the replay, which
// only shows the controller, is left out. The exit status is 128 plus the
// signal, and every file says where the run stopped.
TEST_P(InterruptTest, TermAndHangUpStopTheRunWithEveryFileWritten)
{
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        const std::string prefix = dir / name;
        std::vector<std::string> args = arguments(prefix + ".log");
        args.insert(args.end(), {"--checkpoint", prefix + ".ckpt", "--stats", prefix + ".csv", "--save-best",
                                 prefix + ".best"});
        Child child(GetParam().path, args, prefix + ".out", prefix + ".err");
        ASSERT_TRUE(child.wait_for([&] { return log_records(read_text(prefix + ".log")).size() >= 2; }))
            << read_text(prefix + ".err");
        child.send(signal);
        ASSERT_EQ(child.wait(), 128 + signal) << read_text(prefix + ".err");

        const std::string log = read_text(prefix + ".log");
        const std::size_t generations = log_records(log).size();
        const std::string stopped = std::string("Stopped by ") + name + " after generation " +
                                    std::to_string(generations);
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), stopped.size() + 1)), stopped + "\n");
        const std::string out = read_text(prefix + ".out");
        EXPECT_NE(out.find("Global fitness avg:"), std::string::npos) << out;
        EXPECT_EQ(out.substr(out.size() - std::min(out.size(), stopped.size() + 1)), stopped + "\n")
            << "no replay after the report";
        const std::string csv = read_text(prefix + ".csv");
        EXPECT_EQ(csv.substr(csv.size() - std::min(csv.size(), stopped.size() + 3)), "# " + stopped + "\n");
        EXPECT_NE(read_text(prefix + ".best").find("\"network\""), std::string::npos);

        // The final checkpoint holds the run as it stopped.
        std::vector<std::string> resumed = arguments(prefix + ".resumed.log");
        resumed.insert(resumed.end(), {"--resume", prefix + ".ckpt", "--set", "evolution.stop_by_gen=true", "--set",
                                       "evolution.stop.generations=" + std::to_string(generations)});
        Child again(GetParam().path, resumed, prefix + ".again.out", prefix + ".again.err");
        EXPECT_EQ(again.wait(), 0) << read_text(prefix + ".again.err");
        EXPECT_EQ(read_text(prefix + ".resumed.log"), log.substr(0, log.size() - stopped.size() - 1));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// Once the evolution is over there is nothing to stop gracefully: a Ctrl-C
// during the assessment ends the process at once with status 130.
TEST_P(InterruptTest, SignalAfterTheEvolutionEndsAtOnceWith130)
{
    write_settings(GetParam(), dir / "short.json", 2);
    Child child(GetParam().path, {dir / "short.json", "--headless", "--log", dir / "run.log", "--assess", "100000000"},
                dir / "out.txt", dir / "err.txt");
    ASSERT_TRUE(child.wait_for([&] { return read_text(dir / "out.txt").find("Individual:") != std::string::npos; }))
        << read_text(dir / "err.txt");
    child.interrupt();
    EXPECT_EQ(child.wait(), 130);
    EXPECT_NE(read_text(dir / "run.log").find("Global fitness avg:"), std::string::npos);
}

// A temporary file a killed run left behind (SIGKILL cannot be caught) is
// removed by the next run that writes the same output; one of a process
// still running is not.
TEST(LeftTemporaryFiles, AreRemovedOnceTheirProcessIsGone)
{
    const Program tracker = programs()[0];
    cli::TempDir dir;
    write_settings(tracker, dir / "run.json", 2);
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string left = dir / ("kept.tmp-" + std::to_string(gone));
    const std::string running = dir / ("kept.tmp-" + std::to_string(getpid()));
    const std::string unrelated = dir / "kept.tmp-notes";
    for (const std::string& path : {left, running, unrelated})
        std::ofstream(path) << "partial";
    Child child(tracker.path, {dir / "run.json", "--headless", "--log", dir / "run.log", "--checkpoint", dir / "kept"},
                dir / "out.txt", dir / "err.txt");
    ASSERT_EQ(child.wait(), 0) << read_text(dir / "err.txt");
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(unrelated));
    EXPECT_NE(read_text(dir / "kept").find("\"checksum\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, InterruptTest, ::testing::ValuesIn(programs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace progress_test
