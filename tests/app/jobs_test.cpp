// Fitness testing on several threads: the same log, standard output and
// standard error for every --jobs, across the programs, the strategies, both
// stop modes and the agent's seed modes, and the golden runs on threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// Runs the programs headless and compares what they leave behind as text. A JobsCase becomes two
// parameterised tests, which turn its changes into settings for expect_same_for_every_jobs();
// there the run with one job is the reference for the runs with two and three. The fitness test
// needs one more run beforehand, because its threshold is read from that run's log. The golden
// test takes its reference from stored files instead. No run works in another's folder, as
// run_with_jobs() makes a TempDir each time.
struct JobsCase {
    std::string name;
    std::string program;
    std::vector<Change> changes;  // to the default settings of the tests
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// JobsCase; without it a failing case would be shown as raw bytes.
void PrintTo(const JobsCase& c, std::ostream* out)
{
    *out << c.name;
}

// Settings of the tests for the agent program: a hidden layer of four,
// three runs per generation.
std::vector<Change> agent_changes(const std::string& seed)
{
    return {{"pull", std::nullopt},
            {"network.internal_layers_count", "1"},
            {"network.0", "4"},
            {"rep_per_gen", "3"},
            {"seed", seed},
            {"final_regenerate", "true"}};
}

// More individuals than the defaults, so that every thread gets several.
std::vector<Change> sized(std::vector<Change> changes, const char* adult, const char* parent)
{
    // The shared sizes go in front and the case's own changes stay behind them in the list.
    changes.insert(changes.begin(), {{"population.size", "14"},
                                     {"population.parent_count", "10"},
                                     {"evolution.adult_sel_strat_settings.children_count", "16"},
                                     {"evolution.adult_sel_strat_settings.adult_preserve_count", "4"},
                                     {"evolution.stop.generations", "4"},
                                     {"evolution.adult_sel_strat", adult},
                                     {"evolution.parent_sel_strat", parent}});
    return changes;
}

// The best fitness of generation `n`, from a log, lowered by a margin that
// covers the six digits the log writes: a run stopping at that threshold
// reaches it in generation n at the latest.
std::string threshold_from(const std::string& log, int n)
{
    std::istringstream lines(log);
    std::string line;
    // Reads n + 1 lines, since the log starts with generation 0: for n = 2 the third line is left
    // in `line`. Its third field is the best fitness.
    for (int i = 0; i <= n; ++i)
        std::getline(lines, line);
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 3; ++i)
        std::getline(fields, field, ';');
    const double max = std::stod(field);
    std::ostringstream out;
    out.precision(10);
    // The margin is a ten-thousandth of the value but at least 0.001: 250 gives 249.975 and 0.5
    // gives 0.499. The absolute value keeps the margin positive for a negative fitness, so -50
    // gives -50.005, which is still lower.
    out << max - std::max(1e-3, std::abs(max) * 1e-4);
    return out.str();
}

RunResult run_with_jobs(const std::string& program, const std::string& settings, int jobs)
{
    TempDir dir;
    return run_headless(program, dir, settings, "run", {"--jobs", std::to_string(jobs)});
}

void expect_same_for_every_jobs(const std::string& program, const std::string& settings)
{
    // The reference has to be a finished run with a log: if it failed, the runs below could fail
    // alike and still compare equal.
    const RunResult one = run_with_jobs(program, settings, 1);
    ASSERT_TRUE(one.outcome.exited()) << "signal " << one.outcome.signal;
    ASSERT_EQ(one.outcome.exit_status, 0) << one.outcome.err;
    ASSERT_FALSE(one.log.empty());
    // The 14 individuals of sized() divide evenly by two but not by three, and tracker_one_adult
    // has fewer individuals than threads.
    for (int jobs : {2, 3}) {
        const RunResult more = run_with_jobs(program, settings, jobs);
        ASSERT_TRUE(more.outcome.exited()) << "signal " << more.outcome.signal;
        EXPECT_EQ(more.outcome.exit_status, 0) << jobs << " jobs";
        EXPECT_EQ(more.log, one.log) << jobs << " jobs";
        EXPECT_EQ(more.outcome.out, one.outcome.out) << jobs << " jobs";
        EXPECT_EQ(more.outcome.err, one.outcome.err) << jobs << " jobs";
    }
}

class SameOnThreads : public testing::TestWithParam<JobsCase> {};

TEST_P(SameOnThreads, StoppingByGenerations)
{
    expect_same_for_every_jobs(GetParam().program, tracker_settings(GetParam().changes));
}

TEST_P(SameOnThreads, StoppingByFitness)
{
    const JobsCase& c = GetParam();
    // This run only supplies the log. The runs compared below evolve from the same settings apart
    // from the stop rule, so they can reach a threshold taken from it, while a number picked by
    // hand could be out of reach for some case.
    const RunResult by_generations = run_with_jobs(c.program, tracker_settings(c.changes), 1);
    ASSERT_EQ(by_generations.outcome.exit_status, 0) << by_generations.outcome.err;
    std::vector<Change> changes = c.changes;
    changes.push_back({"evolution.stop_by_gen", "false"});
    changes.push_back({"evolution.stop.fitness", threshold_from(by_generations.log, 2)});
    expect_same_for_every_jobs(c.program, tracker_settings(changes));
}

// The tracker cases together use the adult strategies 1 to 6 and the parent strategies 1 to 7. The
// name of a case becomes part of its test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, SameOnThreads,
    testing::Values(JobsCase{"tracker_full_replacement_tournament", TARVOK, sized({}, "1", "3")},
                    JobsCase{"tracker_over_production_proportional", TARVOK, sized({}, "2", "1")},
                    JobsCase{"tracker_mixing_sigma", TARVOK, sized({}, "3", "2")},
                    JobsCase{"tracker_best_two_kept_boltzmann", TARVOK, sized({}, "4", "4")},
                    JobsCase{"tracker_best_children_rank", TARVOK, sized({}, "5", "5")},
                    JobsCase{"tracker_best_of_both_uniform", TARVOK, sized({}, "6", "6")},
                    JobsCase{"tracker_two_runs_no_pull", TARVOK,
                             sized({{"pull", "false"}, {"rep_per_gen", "2"}}, "6", "7")},
                    JobsCase{"blind_tracker", TARVOK_BLIND, sized({}, "1", "3")},
#ifdef AGENT_PROGRAM
                    JobsCase{"agent_same_worlds", AGENT_PROGRAM, sized(agent_changes("0"), "4", "3")},
                    JobsCase{"agent_worlds_every_ten_generations", AGENT_PROGRAM, sized(agent_changes("5"), "6", "3")},
                    JobsCase{"agent_random_worlds", AGENT_PROGRAM, sized(agent_changes("12"), "1", "2")},
                    JobsCase{"agent_random_worlds_one_run", AGENT_PROGRAM,
                             sized([] {
                                 // The list then holds "rep_per_gen" twice, 3 from agent_changes()
                                 // and 1 after it; the case gets its single run only if the later
                                 // entry counts.
                                 std::vector<Change> c = agent_changes("31");
                                 c.push_back({"rep_per_gen", "1"});
                                 return c;
                             }(),
                                   "5", "4")},
#endif
                    JobsCase{"tracker_one_adult", TARVOK,
                             {{"population.size", "1"}, {"evolution.adult_sel_strat_settings.children_count", "1"}}}),
    [](const testing::TestParamInfo<JobsCase>& info) { return info.param.name; });

// The golden runs, byte for byte, on two and three threads.
TEST(GoldenRunOnThreads, LogAndOutputMatchByteForByte)
{
    std::map<std::string, std::string> programs = {{"tarvok", TARVOK}, {"tarvok-blind", TARVOK_BLIND}};
#ifdef AGENT_PROGRAM
    programs["agent"] = AGENT_PROGRAM;
#endif
    int folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GOLDEN_DIR)) {
        if (!entry.is_directory())
            continue;
        const std::string folder = entry.path().string();
        std::string name = read_file(folder + "/program");
        // Cuts the line end, or the name would not be found in the map: "tarvok\n" is erased from
        // index 6. For a blank file npos + 1 wraps to 0 and everything goes.
        name.erase(name.find_last_not_of(" \n\r\t") + 1);
        if (!programs.count(name))
            continue;
        ++folders;
        for (int jobs : {2, 3}) {
            const RunResult result = run_with_jobs(programs[name], read_file(folder + "/settings.json"), jobs);
            EXPECT_EQ(result.outcome.exit_status, 0) << folder << " " << result.outcome.err;
            EXPECT_EQ(result.log, read_file(folder + "/expected.log")) << folder << ", " << jobs << " jobs";
            EXPECT_EQ(result.outcome.out, read_file(folder + "/expected.out")) << folder << ", " << jobs << " jobs";
        }
    }
    // Without this the test would pass without comparing anything if no folder named a known
    // program.
    EXPECT_GT(folders, 0);
}

}  // namespace
}  // namespace cli
