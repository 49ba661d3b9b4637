// The real tracker programs on every evaluation path (TARVOK_LANES: the
// scalar step, SSE2 lanes, AVX2 lanes where the processor has them): the
// golden runs byte for byte, and the shipped settings files, shortened,
// with the same log, standard output and saved controller as the scalar
// step gives, on one thread and on two.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tarvok/lane_batch.h"
#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// Keeps only the paths this processor can run, so neither suite ever forces an unavailable one.
// With all three available the result holds three names, the scalar one first.
std::vector<std::string> paths()
{
    std::vector<std::string> names;
    for (lanes::Path p : {lanes::Path::SCALAR, lanes::Path::SSE2, lanes::Path::AVX2})
        if (lanes::available(p))
            names.push_back(lanes::path_name(p));
    return names;
}

// Strips whitespace at the end only; leading whitespace stays. A text of "tarvok\n" becomes
// "tarvok", and one of nothing but whitespace becomes empty.
std::string trimmed(std::string text)
{
    // The cast is needed because std::isspace is undefined for negative values, which a plain char
    // can hold.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// What one run leaves behind, held as text so that two runs can be compared with ==. An empty log
// or best means the file was missing or empty.
struct PathRun {
    Outcome outcome;
    std::string log, best;
};

// PROGRAM SETTINGS --headless with the log and the best controller kept,
// on the given path.
PathRun run_on(const std::string& path, const std::string& program, const std::string& settings,
           const std::vector<std::string>& extra)
{
    // Each run gets a directory of its own, so a log or controller found below can't stem from
    // another run.
    TempDir dir;
    Command command{program, {settings, "--headless", "--quiet", "--log", dir / "run.log", "--save-best",
                              dir / "best.json"},
                    dir.path(), {{"TARVOK_LANES", path}}};
    command.args.insert(command.args.end(), extra.begin(), extra.end());
    PathRun result{cli::run(offscreen(command)), {}, {}};
    // A missing file is no error here: the string stays empty, and the caller's checks on the
    // contents catch it.
    if (file_exists(dir / "run.log"))
        result.log = read_file(dir / "run.log");
    if (file_exists(dir / "best.json"))
        result.best = read_file(dir / "best.json");
    return result;
}

class GoldenOnEveryPath : public testing::TestWithParam<std::string> {};

TEST_P(GoldenOnEveryPath, LogAndOutputMatchByteForByte)
{
    const std::map<std::string, std::string> programs{{"tarvok", TARVOK}, {"tarvok-blind", TARVOK_BLIND}};
    int folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GOLDEN_DIR)) {
        if (!entry.is_directory())
            continue;
        const std::string folder = entry.path().string();
        // The name is looked up as a map key, so the line end a text file usually has must go
        // first.
        const auto program = programs.find(trimmed(read_file(folder + "/program")));
        // Folders for programs not in the map are passed over without a failure.
        if (program == programs.end())
            continue;
        // Counted only after both skips, so the check after the loop fails if no golden run was
        // actually played.
        ++folders;
        TempDir dir;
        Command command{program->second, {folder + "/settings.json", "--headless", "--log", dir / "run.log"},
                        dir.path(), {{"TARVOK_LANES", GetParam()}}};
        const Outcome outcome = cli::run(offscreen(command));
        // These checks don't stop the test, so one differing folder doesn't hide the results of
        // those after it.
        EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
        EXPECT_EQ(read_file(dir / "run.log"), read_file(folder + "/expected.log")) << folder;
        EXPECT_EQ(outcome.out, read_file(folder + "/expected.out")) << folder;
    }
    EXPECT_GT(folders, 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, GoldenOnEveryPath, testing::ValuesIn(paths()));

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. Each entry of sets is one "key=value".
struct ShippedCase {
    const char* name;
    const char* program;
    const char* file;
    std::vector<std::string> sets;
};

class ShippedOnEveryPath : public testing::TestWithParam<ShippedCase> {};

// The timer, the shaping terms, the reset of the states, pulls, restarts
// and their choice, early weights: what the shipped files use.
TEST_P(ShippedOnEveryPath, GiveTheScalarStepsResultsOnOneThreadAndTwo)
{
    const ShippedCase& c = GetParam();
    std::vector<std::string> extra;
    // Each setting needs its own flag: four entries become eight arguments.
    for (const std::string& set : c.sets)
        extra.insert(extra.end(), {"--set", set});
    const std::string settings = std::string(SOURCE_DIR) + "/tarvok/" + c.file;
    // The reference run passes no --jobs, so the loop below also compares the scalar path with
    // itself on one and two threads.
    const PathRun scalar = run_on("scalar", c.program, settings, extra);
    ASSERT_EQ(scalar.outcome.exit_status, 0) << scalar.outcome.err;
    // Without these two checks, files missing from every run would compare equal as empty strings
    // and the test would pass.
    ASSERT_FALSE(scalar.log.empty());
    ASSERT_FALSE(scalar.best.empty());
    for (const std::string& path : paths())
        for (const char* jobs : {"1", "2"}) {
            // A fresh copy for each run keeps the --jobs arguments from piling up.
            std::vector<std::string> with_jobs = extra;
            with_jobs.insert(with_jobs.end(), {"--jobs", jobs});
            const PathRun result = run_on(path, c.program, settings, with_jobs);
            const std::string where = path + ", --jobs " + jobs;
            EXPECT_EQ(result.outcome.exit_status, 0) << where << result.outcome.err;
            EXPECT_EQ(result.log, scalar.log) << where;
            EXPECT_EQ(result.outcome.out, scalar.outcome.out) << where;
            EXPECT_EQ(result.best, scalar.best) << where;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShippedOnEveryPath,
    testing::Values(ShippedCase{"tracker",
                                TARVOK,
                                "settings.json",
                                {"evolution.stop.generations=16", "evolution.restarts=2", "score.early.generations=8",
                                 "evolution.restart_choice_runs=20"}},
                    ShippedCase{"pull", TARVOK, "settings-pull.json",
                                {"evolution.stop.generations=16", "evolution.restarts=2",
                                 "evolution.restart_choice_runs=20"}},
                    ShippedCase{"pull_states_kept",
                                TARVOK_BLIND,
                                "settings-pull.json",
                                {"evolution.stop.generations=16", "evolution.restarts=1", "evaluation.reset_state=false",
                                 "score.under_small=0", "score.over_big=0"}}),
    [](const testing::TestParamInfo<ShippedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli
