// The seed sweep scripts on a tiny settings file: one run per seed, and a
// summary with a row per seed.

#include <gtest/gtest.h>

#include <sstream>

#include "tracker_run.h"

namespace cli {
namespace {

TEST(Sweep, RunsEverySeedAndWritesTheSummary)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    const Outcome outcome = run({"bash", {SOURCE_DIR "/scripts/sweep.sh", TARVOK, "tiny.json", "--seeds", "4-5",
                                          "--assess", "3", "--out", "out"},
                                 dir.path(), {}});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;

    const std::vector<std::string> rows = lines_of(read_file(dir / "out/summary.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "seed,status,final_best,final_mean,caught_pct,avoided_pct,partly_pct,score_per_run,seconds");
    for (int i = 0; i < 2; ++i) {
        const std::string seed = std::to_string(4 + i);
        EXPECT_EQ(rows[1 + i].rfind(seed + ",0,", 0), 0u) << rows[1 + i];
        EXPECT_EQ(std::count(rows[1 + i].begin(), rows[1 + i].end(), ','), 8) << rows[1 + i];
        for (const char* file : {".json", ".log", ".best.json", ".png", ".out"})
            EXPECT_TRUE(file_exists(dir / ("out/seed-" + seed + file))) << seed << file;
        EXPECT_NE(read_file(dir / ("out/seed-" + seed + ".json")).find("\"seed\": " + seed), std::string::npos);
    }
    // The settings of each seed are checked copies: a run of one gives the
    // sweep's log.
    const RunResult again = run_headless(TARVOK, dir, read_file(dir / "out/seed-5.json"), "again");
    EXPECT_EQ(again.log, read_file(dir / "out/seed-5.log"));
    // The table: the seeds, then mean and standard deviation.
    const std::vector<std::string> printed = lines_of(outcome.out);
    ASSERT_GE(printed.size(), 5u);
    EXPECT_EQ(printed[printed.size() - 3].rfind("mean", 0), 0u) << outcome.out;
    EXPECT_EQ(printed[printed.size() - 2].rfind("sd", 0), 0u) << outcome.out;
}

TEST(Sweep, SlurmArrayTasksWriteTheSameFiles)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    for (const char* task : {"4", "5"}) {
        const Outcome outcome = run({"bash", {SOURCE_DIR "/scripts/sweep.slurm", TARVOK, "tiny.json", "out", "3"},
                                     dir.path(), {{"SLURM_ARRAY_TASK_ID", std::string(task)}}});
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    }
    const Outcome summary = run({"bash", {SOURCE_DIR "/scripts/sweep.sh", "--summarize", "out"}, dir.path(), {}});
    ASSERT_EQ(summary.exit_status, 0) << summary.err;
    EXPECT_EQ(lines_of(read_file(dir / "out/summary.csv")).size(), 3u);
}

TEST(Sweep, RefusesBadArguments)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tiny.json", "--seeds", "5"}, {"tiny.json", "--seeds", "5-4"},
          {"tiny.json", "--seeds", "1-2", "--jobs", "0"}, {"missing.json", "--seeds", "1-2"}}) {
        std::vector<std::string> full{SOURCE_DIR "/scripts/sweep.sh", TARVOK};
        full.insert(full.end(), args.begin(), args.end());
        const Outcome outcome = run({"bash", full, dir.path(), {}});
        EXPECT_EQ(outcome.exit_status, 2) << args[0] << " " << args[2];
        EXPECT_FALSE(outcome.err.empty());
    }
}

}  // namespace
}  // namespace cli
