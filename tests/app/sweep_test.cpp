// The sweep scripts on a tiny settings file: one run per seed and
// configuration, a summary with a row per seed, failures named, refused
// sweeps that leave nothing behind, grids and their comparison, names with
// blanks, quotes and line ends, run records asked for where the program
// writes them, and the build a sweep folder keeps to.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

const std::string SWEEP = SOURCE_DIR "/scripts/sweep.sh";
const std::string SLURM = SOURCE_DIR "/scripts/sweep.slurm";

std::set<std::string> names_in(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Runs the sweep in `dir`; its temporary files go to `dir/tmp` when that
// folder exists.
Outcome sweep(const TempDir& dir, std::vector<std::string> args, const std::string& program = TARVOK)
{
    args.insert(args.begin(), {SWEEP, program});
    std::map<std::string, std::optional<std::string>> env;
    struct stat st;
    if (stat((dir / "tmp").c_str(), &st) == 0)
        env["TMPDIR"] = dir / "tmp";
    return run({"bash", args, dir.path(), env});
}

// A temporary folder of the sweep's left in dir/tmp (Qt may keep its own
// runtime folder there).
std::string staging_left(const TempDir& dir)
{
    for (const std::string& name : names_in(dir / "tmp"))
        if (name.rfind("sweep.", 0) == 0)
            return name;
    return "";
}

// The fields of a CSV row without quoted fields.
std::vector<std::string> fields_of(const std::string& row)
{
    std::vector<std::string> fields;
    std::stringstream in(row);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    if (!row.empty() && row.back() == ',')
        fields.push_back("");
    return fields;
}

size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Writes a program that is the tracker, except that the run of seed 5
// fails with a two-line message.
std::string failing_on_seed_5(const TempDir& dir)
{
    const std::string path = dir / "flaky";
    write_file(path, std::string("#!/bin/bash\n"
                                 "for a in \"$@\"; do [ \"$a\" = --check ] && exec ") +
                         TARVOK + " \"$@\"; done\n"
                                  "case $1 in *seed-5.json) echo 'disk on fire' >&2; echo 'second line' >&2; exit 2 ;; esac\n"
                                  "exec " +
                         TARVOK + " \"$@\"\n");
    chmod(path.c_str(), 0755);
    return path;
}

TEST(Sweep, RunsEverySeedAndWritesTheSummary)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    mkdir((dir / "tmp").c_str(), 0755);
    const Outcome outcome = sweep(dir, {"tiny.json", "--seeds", "4-5", "--assess", "3", "--out", "out"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(staging_left(dir), "");

    const std::vector<std::string> rows = lines_of(read_file(dir / "out/summary.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "seed,status,ended_by,generations,restarts_run,kept_restart,kept_fitness,kept_choice,"
                       "best_so_far,last_best,last_mean,caught_pct,avoided_pct,partly_pct,score_per_run,seconds,"
                       "choice_measure,commit");
    for (int i = 0; i < 2; ++i) {
        const std::string seed = std::to_string(4 + i);
        // One restart of three generations: the kept leader is the fittest
        // adult the run ends with, as its record says; no choice among
        // restarts; the commit of the build.
        const std::vector<std::string> fields = fields_of(rows[1 + i]);
        ASSERT_EQ(fields.size(), 18u) << rows[1 + i];
        EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 6),
                  (std::vector<std::string>{seed, "0", "finished", "3", "1", "1"}));
        const std::string record = read_file(dir / ("out/seed-" + seed + ".record.json"));
        EXPECT_NE(record.find("\"kept\": {\n        \"fitness\": " + fields[6] + ","), std::string::npos)
            << rows[1 + i] << "\n" << record;
        EXPECT_EQ(fields[7], "-");
        EXPECT_NE(record.find("\"commit\": \"" + fields[17] + "\""), std::string::npos) << record;
        for (const char* file : {".json", ".log", ".csv", ".best.json", ".png", ".out"})
            EXPECT_TRUE(file_exists(dir / ("out/seed-" + seed + file))) << seed << file;
        EXPECT_NE(read_file(dir / ("out/seed-" + seed + ".json")).find("\"seed\": " + seed + ","), std::string::npos);
    }
    // Progress without a terminal: lines of runs done, the last at the end.
    EXPECT_NE(outcome.err.find("sweep: 2 of 2 runs done, "), std::string::npos) << outcome.err;
    // The settings of each seed are checked copies: a run of one gives the
    // sweep's log.
    const RunResult again = run_headless(TARVOK, dir, read_file(dir / "out/seed-5.json"), "again");
    EXPECT_EQ(again.log, read_file(dir / "out/seed-5.log"));
    // The table: the seeds, then mean and standard deviation.
    const std::vector<std::string> printed = lines_of(outcome.out);
    ASSERT_GE(printed.size(), 5u);
    EXPECT_EQ(printed[printed.size() - 3].rfind("mean", 0), 0u) << outcome.out;
    EXPECT_EQ(printed[printed.size() - 2].rfind("sd", 0), 0u) << outcome.out;
    // What made the runs: the program, its build and version, the
    // settings file; each run's record.
    const std::string about = read_file(dir / "out/sweep.json");
    const Outcome sha = run({"sha256sum", {TARVOK}, "", {}});
    ASSERT_EQ(sha.exit_status, 0);
    for (const std::string& text :
         {"\"program\": \"" + std::string(TARVOK) + "\"", "\"program_sha256\": \"" + sha.out.substr(0, 64) + "\"",
          std::string("\"program_version\": \"tarvok " PROJECT_VERSION_TEXT " (commit "), std::string("\"records\": true"),
          "\"settings_file\": \"" + dir / "tiny.json" + "\"", std::string("\"run_options\": [\"--headless\", \"--quiet\", \"--jobs\", \"1\", \"--assess\", \"3\"]")})
        EXPECT_NE(about.find(text), std::string::npos) << text << "\n" << about;
    EXPECT_TRUE(file_exists(dir / "out/seed-4.record.json"));
}

// A failed run makes the sweep fail, naming the seed and the first line of
// its error; a summary of an interrupted sweep names the seeds without a
// result and keeps the others.
TEST(Sweep, FailedAndMissingSeedsAreNamed)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    mkdir((dir / "tmp").c_str(), 0755);
    const Outcome outcome = sweep(dir, {"tiny.json", "--seeds", "4-6", "--out", "out"}, failing_on_seed_5(dir));
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(staging_left(dir), "");
    EXPECT_NE(outcome.err.find("sweep: seed 5 failed (exit 2): disk on fire\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("second line"), std::string::npos) << outcome.err;
    std::vector<std::string> rows = lines_of(read_file(dir / "out/summary.csv"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].rfind("5,2,-,-,-,-,-,-,-,-,-,", 0), 0u) << rows[2];

    // Seed 6 as a run stopped before its end leaves it.
    ASSERT_EQ(std::remove((dir / "out/seed-6.time").c_str()), 0);
    const Outcome summary = run({"bash", {SWEEP, "--summarize", "out"}, dir.path(), {}});
    EXPECT_EQ(summary.exit_status, 1);
    EXPECT_NE(summary.err.find("sweep: seed 5 failed (exit 2): disk on fire\n"), std::string::npos) << summary.err;
    EXPECT_NE(summary.err.find("sweep: no result for seed 6 (not run, or stopped before its end)\n"),
              std::string::npos)
        << summary.err;
    rows = lines_of(read_file(dir / "out/summary.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].rfind("4,0,", 0), 0u);
    EXPECT_EQ(rows[2].rfind("5,2,", 0), 0u);
    for (const std::string& name : names_in(dir / "out"))
        EXPECT_EQ(name.find("summary.csv."), std::string::npos) << name;
}

TEST(Sweep, SlurmArrayTasksWriteTheSameFiles)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    for (const char* task : {"4", "5"}) {
        const Outcome outcome = run({"bash", {SLURM, TARVOK, "tiny.json", "out", "3"}, dir.path(),
                                     {{"SLURM_ARRAY_TASK_ID", std::string(task)}}});
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    }
    const Outcome summary = run({"bash", {SWEEP, "--summarize", "out"}, dir.path(), {}});
    ASSERT_EQ(summary.exit_status, 0) << summary.err;
    EXPECT_EQ(lines_of(read_file(dir / "out/summary.csv")).size(), 3u);
    for (const char* file : {"seed-4.csv", "seed-5.csv", "seed-5.best.json"})
        EXPECT_TRUE(file_exists(dir / (std::string("out/") + file))) << file;
}

// Task T of a grid on Slurm is configuration (T - 1) / seeds, seed
// first + (T - 1) % seeds; the summary then covers every configuration.
TEST(Sweep, SlurmArrayTasksRunAGrid)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    const auto task = [&](const std::string& id) {
        return run({"bash",
                    {SLURM, TARVOK, "tiny.json", "out", "--seeds", "1-2", "--grid", "evolution.parent_sel_strat=1,4"},
                    dir.path(),
                    {{"SLURM_ARRAY_TASK_ID", id}}});
    };
    for (const char* id : {"1", "2", "3", "4"}) {
        const Outcome outcome = task(id);
        ASSERT_EQ(outcome.exit_status, 0) << id << outcome.err;
    }
    const Outcome beyond = task("5");
    EXPECT_EQ(beyond.exit_status, 2);
    EXPECT_EQ(beyond.err, "sweep: --task needs a whole number from 1 to 4, got '5'\n");
    const Outcome summary = run({"bash", {SWEEP, "--summarize", "out"}, dir.path(), {}});
    ASSERT_EQ(summary.exit_status, 0) << summary.err;
    for (const char* strategy : {"1", "4"}) {
        const std::string folder = dir / (std::string("out/evolution.parent_sel_strat=") + strategy);
        EXPECT_EQ(lines_of(read_file(folder + "/summary.csv")).size(), 3u) << strategy;
        EXPECT_NE(read_file(folder + "/seed-2.json").find(std::string("\"parent_sel_strat\": ") + strategy + ","),
                  std::string::npos);
    }
}

// Every refusal is one line and exit status 2, before any file is made.
TEST(Sweep, RefusesBadArgumentsWithOneLineAndNoFiles)
{
    const std::string TWENTY = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20";
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {TARVOK, {"tiny.json", "--seeds", "5"}, "sweep: --seeds needs A-B, whole numbers from 0 to 999999999, got '5'"},
        {TARVOK, {"tiny.json", "--seeds", "5-4"}, "sweep: --seeds 5-4 is empty"},
        {TARVOK, {"tiny.json", "--seeds"}, "sweep: --seeds needs a value"},
        {TARVOK, {"tiny.json", "--seeds", "--assess", "3"}, "sweep: --seeds needs a value, got '--assess'"},
        {TARVOK,
         {"tiny.json", "--seeds", "99999999999999999999-1"},
         "sweep: --seeds needs A-B, whole numbers from 0 to 999999999, got '99999999999999999999-1'"},
        {TARVOK,
         {"tiny.json", "--seeds", "1000000-1090000"},
         "sweep: --seeds 1000000-1090000 makes 90001 runs; a sweep makes at most 10000"},
        {TARVOK,
         {"tiny.json", "--seeds", "1-2000", "--grid", "rep_per_gen=1,2,3,4,5,6"},
         "sweep: --seeds 1-2000 over 6 configurations makes 12000 runs; a sweep makes at most 10000"},
        // Counted before any combination is made (five keys of twenty
        // values once took 44 s and 2.6 GB).
        {TARVOK,
         {"tiny.json", "--seeds", "1-1", "--grid", "a=" + TWENTY, "--grid", "b=" + TWENTY, "--grid", "c=" + TWENTY,
          "--grid", "d=" + TWENTY, "--grid", "e=" + TWENTY},
         "sweep: --seeds 1-1 over 3200000 configurations makes 3200000 runs; a sweep makes at most 10000"},
        {TARVOK,
         {"tiny.json", "--seeds", "1-9", "--grid", "a=" + TWENTY, "--grid", "b=" + TWENTY, "--grid", "c=" + TWENTY,
          "--grid", "d=" + TWENTY, "--grid", "e=" + TWENTY, "--grid", "f=" + TWENTY, "--grid", "g=" + TWENTY,
          "--grid", "h=" + TWENTY},
         "sweep: --seeds 1-9 over more than 1000000000 configurations makes more than 9000000000 runs"},
        {TARVOK, {"tiny.json", "--seeds", "1-2", "--jobs", "0"}, "sweep: --jobs needs a whole number from 1 to 9999, got '0'"},
        {TARVOK, {"tiny.json", "--seeds", "1-2", "--grid", "seed"}, "sweep: --grid needs KEY=V1,V2,..., got 'seed'"},
        {TARVOK, {"tiny.json", "--seeds", "1-2", "--bogus"}, "sweep: unknown option --bogus"},
        {TARVOK, {"tiny.json", "--seeds", "1-2", "--set", "seed"}, "sweep: --set needs KEY=VALUE, got 'seed'"},
        {TARVOK, {"missing.json", "--seeds", "1-2"}, "sweep: missing.json: no such settings file"},
        {"/bin/false", {"tiny.json", "--seeds", "1-2"}, "--check failed (exit 1): (no message)"},
        {TARVOK,
         {"tiny.json", "--seeds", "1-2", "--grid", "population.size=6,abc"},
         "--check failed (exit 2): tarvok: "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "tiny.json", tracker_settings());
        const Outcome outcome = sweep(dir, c.args, c.program);
        EXPECT_EQ(outcome.exit_status, 2) << c.message;
        EXPECT_EQ(lines_of(outcome.err).size(), 1u) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tiny.json"}) << c.message;
    }

    // An --out that cannot be made, and a summary of a folder that holds no
    // sweep.
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings());
    const Outcome blocked = sweep(dir, {"tiny.json", "--seeds", "1-1", "--out", "tiny.json/out"});
    EXPECT_EQ(blocked.exit_status, 2);
    EXPECT_EQ(blocked.err, "sweep: --out tiny.json/out: cannot write there\n");
    const Outcome empty = run({"bash", {SWEEP, "--summarize", "."}, dir.path(), {}});
    EXPECT_EQ(empty.exit_status, 2);
    EXPECT_EQ(empty.err, "sweep: . holds no sweep (no sweep.txt, grid.txt or seed-*.json)\n");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tiny.json"});
}

// An --out folder holds one sweep: another program, other settings or
// other options are refused and leave it as it was; the same sweep may add
// seeds.
TEST(Sweep, RefusesTheFolderOfAnotherSweep)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    write_file(dir / "other.json", tracker_settings({{"pull", "false"}, {"evolution.mutation_probability", "0.4"}}));
    ASSERT_EQ(sweep(dir, {"tiny.json", "--seeds", "1-1", "--out", "out"}).exit_status, 0);
    const std::set<std::string> files = names_in(dir / "out");
    const std::string log = read_file(dir / "out/seed-1.log");
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string named;  // what the refusal says differs
    };
    const Case cases[] = {
        {TARVOK_BLIND, {"tiny.json", "--seeds", "1-1", "--out", "out"}, "holds a sweep of another program ("},
        {TARVOK, {"other.json", "--seeds", "1-1", "--out", "out"}, "holds a sweep of other settings (checked settings"},
        {TARVOK,
         {"tiny.json", "--seeds", "1-1", "--out", "out", "--assess", "2"},
         "holds a sweep of other run options ('--headless --quiet', now '--headless --quiet --assess 2')"},
        {TARVOK, {"tiny.json", "--seeds", "1-1", "--out", "out", "--grid", "rep_per_gen=1,2"}, "holds a sweep"},
    };
    for (const Case& c : cases) {
        const Outcome refused = sweep(dir, c.args, c.program);
        EXPECT_EQ(refused.exit_status, 2) << c.args[0];
        EXPECT_EQ(lines_of(refused.err).size(), 1u) << refused.err;
        EXPECT_NE(refused.err.find(c.named), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("choose another --out"), std::string::npos) << refused.err;
        EXPECT_EQ(names_in(dir / "out"), files);
        EXPECT_EQ(read_file(dir / "out/seed-1.log"), log);
    }
    // The threads of each run change no result: a sweep goes on with others.
    const Outcome more = sweep(dir, {"tiny.json", "--seeds", "2-2", "--out", "out", "--jobs", "2"});
    ASSERT_EQ(more.exit_status, 0) << more.err;
    EXPECT_EQ(lines_of(read_file(dir / "out/summary.csv")).size(), 3u);
}

// GNU parallel's ":" is this machine: its runs start in the sweep's folder
// and every output stays there.
TEST(Sweep, LoginFileWithThisMachineRunsEverySeed)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    write_file(dir / "machines", "2/:\n");
    const Outcome outcome =
        sweep(dir, {"tiny.json", "--seeds", "1-3", "--out", "out", "--sshloginfile", "machines", "--assess", "2"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(lines_of(read_file(dir / "out/summary.csv")).size(), 4u);
    for (const char* seed : {"1", "2", "3"})
        for (const char* file : {".log", ".csv", ".best.json", ".png", ".out", ".err", ".time"})
            EXPECT_TRUE(file_exists(dir / (std::string("out/seed-") + seed + file))) << seed << file;
}

// This machine beside a host reached over ssh: every seed runs and every
// output comes home. Needs ssh to localhost without a password.
TEST(Sweep, LoginFileMixingThisMachineAndSshBringsEveryOutputHome)
{
    const Outcome ssh =
        run({"ssh", {"-o", "BatchMode=yes", "-o", "ConnectTimeout=5", "localhost", "true"}, "", {}});
    if (ssh.exit_status != 0)
        GTEST_SKIP() << "ssh to localhost without a password is not possible on this machine";
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    write_file(dir / "machines", "1/:\n1/localhost\n");
    const Outcome outcome = sweep(dir, {"tiny.json", "--seeds", "1-4", "--out", "out", "--sshloginfile", "machines"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(lines_of(read_file(dir / "out/summary.csv")).size(), 5u);
    for (const char* seed : {"1", "2", "3", "4"})
        for (const char* file : {".log", ".csv", ".best.json", ".png", ".out", ".time"})
            EXPECT_TRUE(file_exists(dir / (std::string("out/seed-") + seed + file))) << seed << file;
}

// A tiny grid end to end: two values over three seeds, each configuration
// in its folder, then the comparison report and charts.
TEST(Sweep, GridRunsEveryConfigurationAndCompares)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    const Outcome outcome = sweep(dir, {"tiny.json", "--seeds", "1-3", "--grid", "evolution.parent_sel_strat=1,4",
                                        "--set", "evolution.stop.generations=4", "--out", "grid", "--compare"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(count_of(outcome.err, "sweep: 6 of 6 runs done, "), 1u) << outcome.err;
    for (const char* strategy : {"1", "4"}) {
        const std::string folder = dir / (std::string("grid/evolution.parent_sel_strat=") + strategy);
        EXPECT_EQ(lines_of(read_file(folder + "/summary.csv")).size(), 4u);
        for (const char* seed : {"1", "2", "3"}) {
            const std::string settings = read_file(folder + "/seed-" + seed + ".json");
            EXPECT_NE(settings.find(std::string("\"parent_sel_strat\": ") + strategy + ","), std::string::npos);
            EXPECT_NE(settings.find(std::string("\"seed\": ") + seed + ","), std::string::npos);
            // Four generations (--set for every run): a header and four rows.
            EXPECT_EQ(lines_of(read_file(folder + "/seed-" + seed + ".csv")).size(), 5u);
        }
    }
    const std::string report = read_file(dir / "grid/comparison.md");
    for (const char* row : {"| evolution.parent_sel_strat=1", "| evolution.parent_sel_strat=4"})
        EXPECT_NE(report.find(row), std::string::npos) << report;
    EXPECT_NE(report.find("with evolution.stop.generations=4, seeds 1-3"), std::string::npos) << report;
    EXPECT_NE(report.find("Fewer than 5 runs"), std::string::npos) << report;
    for (const char* file : {"comparison.csv", "comparison-tests.csv", "comparison-fitness.png",
                             "comparison-fitness.svg", "comparison-final.png", "comparison-final.svg"})
        EXPECT_TRUE(file_exists(dir / (std::string("grid/") + file))) << file;
}

// Names are never split: an --out with a blank beside a file named by its
// first word (which a rerun once deleted), quotes and line ends in --out
// and in the working folder (which once stopped the sweep before any run).
TEST(Sweep, NamesWithBlanksQuotesAndLineEndsStayWhole)
{
    TempDir dir;
    const std::string work = dir / "it's a \"dir\"\nnext";
    write_file(work + "/tiny.json", tracker_settings({{"pull", "false"}}));
    write_file(work + "/runs", "keep me");
    for (const std::string out : {"runs 2", "o'ut \"x\"\nz"}) {
        const bool quoted = out != "runs 2";
        // The second round runs the seeds again (and, with quotes and a
        // line end in the name, compares).
        for (const bool again : {false, true}) {
            std::vector<std::string> args = {SWEEP, TARVOK, "tiny.json", "--seeds", "1-2", "--out", out, "--grid",
                                             "evolution.parent_sel_strat=1,4", "--set", "evolution.stop.generations=2"};
            if (again && quoted)
                args.push_back("--compare");
            const Outcome outcome = run({"bash", args, work, {}});
            ASSERT_EQ(outcome.exit_status, 0) << out << "\n" << outcome.err;
        }
        for (const char* strategy : {"1", "4"}) {
            const std::string folder = work + "/" + out + "/evolution.parent_sel_strat=" + strategy;
            EXPECT_EQ(lines_of(read_file(folder + "/summary.csv")).size(), 3u) << out;
            EXPECT_TRUE(file_exists(folder + "/seed-2.time")) << out;
        }
        if (quoted) {
            EXPECT_NE(read_file(work + "/" + out + "/comparison.md").find("| evolution.parent_sel_strat=4 (Boltzmann)"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(read_file(work + "/runs"), "keep me");
}

// A program whose --help lists --record is asked for a run record per run,
// and the summary takes the kept leader from it; the stand-in here is the
// tracker with a record made up beside it.
TEST(Sweep, AProgramWithRecordsWritesOnePerRunAndTheSummaryReadsIt)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    const std::string recorder = dir / "recorder";
    write_file(recorder,
               std::string("#!/bin/bash\n"
                           "args=() record=\"\"\n"
                           "while [ $# -gt 0 ]; do\n"
                           "  case $1 in --record) record=$2; shift 2 ;; *) args+=(\"$1\"); shift ;; esac\n"
                           "done\n"
                           "if [ \"${args[*]}\" = --help ]; then ") +
                   TARVOK + " --help; echo '  --record <FILE>  Write the run record to FILE.'; exit 0; fi\n" + TARVOK +
                   " \"${args[@]}\"; s=$?\n"
                   "[ -z \"$record\" ] || printf '{\"format\": 1, \"commit\": \"abc1234\", \"exit_status\": %d, "
                   "\"ended_by\": \"finished\", \"generations\": 6, \"restarts\": [{\"restart\": 1}, {\"restart\": 2}], "
                   "\"choice_measure\": \"fitness\", \"kept\": {\"restart\": 2, \"fitness\": 123.5, \"choice_value\": "
                   "99.25}, \"final_generation\": {\"generation\": 6, \"max\": 1.5, \"mean\": 1}, \"best_so_far\": "
                   "123.5}' $s > \"$record\"\n"
                   "exit $s\n");
    chmod(recorder.c_str(), 0755);
    const Outcome outcome = sweep(dir, {"tiny.json", "--seeds", "1-2", "--out", "out"}, recorder);
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_NE(read_file(dir / "out/sweep.json").find("\"records\": true"), std::string::npos);
    const std::vector<std::string> rows = lines_of(read_file(dir / "out/summary.csv"));
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(file_exists(dir / ("out/seed-" + std::to_string(1 + i) + ".record.json")));
        const std::vector<std::string> fields = fields_of(rows[1 + i]);
        ASSERT_EQ(fields.size(), 14u) << rows[1 + i];
        EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.begin() + 11),
                  (std::vector<std::string>{"0", "finished", "6", "2", "2", "123.5", "99.25", "123.5", "1.5", "1"}));
        EXPECT_EQ(fields[12], "fitness");
        EXPECT_EQ(fields[13], "abc1234");
    }
}

// A sweep folder holds the runs of one build: more seeds from a program
// changed since are refused, naming both builds, and nothing changes.
TEST(Sweep, AFolderKeepsToTheBuildThatMadeIt)
{
    TempDir dir;
    write_file(dir / "tiny.json", tracker_settings({{"pull", "false"}}));
    const std::string program = dir / "prog";
    write_file(program, read_file(TARVOK));
    chmod(program.c_str(), 0755);
    ASSERT_EQ(sweep(dir, {"tiny.json", "--seeds", "1-1", "--out", "out"}, program).exit_status, 0);
    const std::set<std::string> files = names_in(dir / "out");
    // Bytes after the end of the program change its sha256, not its runs.
    write_file(program, read_file(TARVOK) + "rebuilt");
    const Outcome refused = sweep(dir, {"tiny.json", "--seeds", "2-2", "--out", "out"}, program);
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(lines_of(refused.err).size(), 1u) << refused.err;
    EXPECT_NE(refused.err.find("sweep: out holds runs of another build of prog (sha256 "), std::string::npos)
        << refused.err;
    EXPECT_EQ(names_in(dir / "out"), files);
}

}  // namespace
}  // namespace cli
