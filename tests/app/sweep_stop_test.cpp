// Stopping a sweep: SIGTERM, SIGINT or SIGHUP to scripts/sweep.sh (or to
// one array task of it) while a run that would never end by itself goes. The signal is sent once the run
// has shown that it is evolving (records in its log), never after a pause.

#include <gtest/gtest.h>
#include <dirent.h>
#include <sched.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/app/child.h"
#include "tests/app/program_run.h"

namespace progress_test {
// Named, so that a unity build's batch of test files keeps these apart.
namespace sweep_stop {

const std::string SWEEP = SOURCE_DIR "/scripts/sweep.sh";
// A threshold no controller reaches: a run stops only when it is stopped.
constexpr double UNREACHABLE = 1e30;

struct Stop {
    int signal;
    std::string name;
    int status;
};
void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }

// The command lines of the processes that name `text` in theirs.
std::vector<std::string> processes_naming(const std::string& text)
{
    std::vector<std::string> found;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const std::string name = entry->d_name;
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::string command = read_text("/proc/" + name + "/cmdline");
            for (char& c : command)
                if (c == '\0')
                    c = ' ';
            if (command.find(text) != std::string::npos)
                found.push_back(name + ": " + command);
        }
        closedir(proc);
    }
    return found;
}

int usable_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

class SweepStop : public ::testing::TestWithParam<Stop> {};

// The run in progress gets the signal and ends as the program ends on it,
// its outputs marked stopped; the runs waiting never start; the sweep
// writes the summary, says what was done and exits 128 plus the signal,
// and nothing of it is left running.
TEST_P(SweepStop, RunsGetTheSignalEndStoppedAndNothingIsLeft)
{
    const Stop stop = GetParam();
    cli::TempDir dir;
    const Program tracker = programs().front();
    write_settings(tracker, dir / "never.json", 0, UNREACHABLE);
    // As many threads as cores: one run at a time, seeds 2 and 3 wait.
    Child sweep("/bin/bash",
                {SWEEP, tracker.path, dir / "never.json", "--seeds", "1-3", "--jobs", std::to_string(usable_cores()),
                 "--out", dir / "out"},
                dir / "out.txt", dir / "err.txt");
    ASSERT_TRUE(sweep.wait_for([&] { return log_records(read_text(dir / "out/seed-1.log")).size() >= 2; }))
        << read_text(dir / "err.txt");
    sweep.send(stop.signal);
    EXPECT_EQ(sweep.wait(), stop.status) << read_text(dir / "err.txt");

    const std::string err = read_text(dir / "err.txt");
    const std::string status = std::to_string(stop.status);
    for (const std::string& line :
         {"sweep: stopped by " + stop.name +
              ": 0 of 3 runs had ended, 1 in progress got the signal and ended stopped, 2 did not start\n",
          "sweep: seed 1 stopped by " + stop.name + " (exit " + status + ")\n",
          std::string("sweep: no result for seeds 2 3 (not run, or stopped before its end)\n")})
        EXPECT_NE(err.find(line), std::string::npos) << line << err;
    const std::string stopped = "Stopped by " + stop.name + " after generation ";
    EXPECT_EQ(read_text(dir / "out/seed-1.time").rfind(status + " ", 0), 0u);
    EXPECT_NE(read_text(dir / "out/seed-1.out").find(stopped), std::string::npos);
    EXPECT_NE(read_text(dir / "out/seed-1.csv").find("# " + stopped), std::string::npos);
    EXPECT_NE(read_text(dir / "out/summary.csv").find("\n1," + status + ",signal,"), std::string::npos)
        << read_text(dir / "out/summary.csv");
    for (const char* seed : {"2", "3"})
        for (const char* file : {".time", ".log", ".out"})
            EXPECT_FALSE(cli::file_exists(dir / (std::string("out/seed-") + seed + file))) << seed << file;
    EXPECT_EQ(processes_naming(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, SweepStop,
                         ::testing::Values(Stop{SIGTERM, "SIGTERM", 143}, Stop{SIGINT, "SIGINT", 130},
                                           Stop{SIGHUP, "SIGHUP", 129}),
                         [](const auto& info) { return info.param.name; });

// One task of a cluster's array (--task) stopped by its batch system: its
// run gets the signal and ends stopped, and the task exits with the run's
// status.
TEST(SweepStopTask, TheTaskPassesTheSignalToItsRun)
{
    cli::TempDir dir;
    const Program tracker = programs().front();
    write_settings(tracker, dir / "never.json", 0, UNREACHABLE);
    Child task("/bin/bash", {SWEEP, tracker.path, dir / "never.json", "--seeds", "1-3", "--task", "2", "--out", dir / "out"},
               dir / "out.txt", dir / "err.txt");
    ASSERT_TRUE(task.wait_for([&] { return log_records(read_text(dir / "out/seed-2.log")).size() >= 2; }))
        << read_text(dir / "err.txt");
    task.send(SIGTERM);
    EXPECT_EQ(task.wait(), 143) << read_text(dir / "err.txt");
    EXPECT_EQ(read_text(dir / "out/seed-2.time").rfind("143 ", 0), 0u);
    EXPECT_NE(read_text(dir / "out/seed-2.out").find("Stopped by SIGTERM after generation "), std::string::npos);
    EXPECT_FALSE(cli::file_exists(dir / "out/seed-1.time"));
    EXPECT_EQ(processes_naming(dir.path()), std::vector<std::string>{});
}

}  // namespace sweep_stop
}  // namespace progress_test
