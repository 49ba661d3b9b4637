// Complete runs: the layout of the log and of standard output, and which
// settings give the same run.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// A generation record: number;min;max;average;sigma.
struct Record {
    // Kept as text, since the final block of the log is compared with them character by character;
    // number() converts them where order matters. The last field, sigma, is checked by
    // parse_record but not kept.
    std::string number, min, max, average;
};

Record parse_record(const std::string& text)
{
    // Five fields, the first of digits only, the others any text without a semicolon:
    // "3;1.5;9;4.2;2" gives number 3, min 1.5, max 9 and average 4.2.
    static const std::regex layout(R"(^(\d+);([^;]+);([^;]+);([^;]+);([^;]+)$)");
    std::smatch m;
    if (!std::regex_match(text, m, layout)) {
        // Returns empty texts after recording the failure; std::stod throws on those, so a caller
        // that passes them to number() stops there.
        ADD_FAILURE() << "not a generation record: \"" << text << "\"";
        return {};
    }
    return {m[1], m[2], m[3], m[4]};
}

double number(const std::string& text)
{
    return std::stod(text);
}

TEST(RunLayout, LogAndOutputOfThreeGenerations)
{
    TempDir dir;
    const RunResult result = run_headless(TARVOK, dir, tracker_settings({{"evolution.stop.generations", "3"}}));
    ASSERT_EQ(result.outcome.exit_status, 0) << result.outcome.err;
    EXPECT_EQ(result.outcome.err, "");

    // An empty first line, records 1 and 2 on lines of their own, record 3
    // with "Final results:" on the same line, three final lines, twelve
    // run-wide lines; every line ends with a line break.
    ASSERT_EQ(result.log.substr(0, 1), "\n");
    ASSERT_EQ(result.log.back(), '\n');
    const std::vector<std::string> log = lines_of(result.log);
    // 19 lines: log[0] is empty, log[1] to log[3] hold the records, log[4] to log[6] the final
    // lines and log[7] to log[18] the run-wide blocks. The indexes below rest on this check.
    ASSERT_EQ(log.size(), 1u + 3u + 3u + 12u) << result.log;
    EXPECT_EQ(log[0], "");
    const std::string suffix = "Final results:";
    ASSERT_GT(log[3].size(), suffix.size());
    ASSERT_EQ(log[3].substr(log[3].size() - suffix.size()), suffix);
    const std::vector<Record> records = {parse_record(log[1]), parse_record(log[2]),
                                         parse_record(log[3].substr(0, log[3].size() - suffix.size()))};
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].number, std::to_string(i + 1));
        EXPECT_LE(number(records[i].min), number(records[i].average)) << log[i + 1];
        EXPECT_LE(number(records[i].average), number(records[i].max)) << log[i + 1];
    }

    // The final block repeats the last generation's statistics.
    EXPECT_EQ(log[4], "Fitness min:" + records[2].min);
    EXPECT_EQ(log[5], "Fitness max:" + records[2].max);
    EXPECT_EQ(log[6], "Fitness avg:" + records[2].average);

    // The run-wide blocks: best and worst of each statistic over the
    // generations, then their means.
    const char* const headings[] = {"Global fitness max:", "Global fitness min:", "Global fitness avg:"};
    const char* const labels[] = {"Fitness min:", "Fitness max:", "Fitness avg:"};
    std::vector<double> values;
    // Each block takes four lines, a heading and three values: the headings stand at 7, 11 and 15,
    // and the last value at 8 + 4 * 2 + 2 = 18. `values` then holds the highest figures at 0 to 2,
    // the lowest at 3 to 5 and the means at 6 to 8.
    for (int block = 0; block < 3; ++block) {
        EXPECT_EQ(log[7 + 4 * block], headings[block]);
        for (int line = 0; line < 3; ++line) {
            const std::string& text = log[8 + 4 * block + line];
            const std::string label = labels[line];
            ASSERT_EQ(text.substr(0, label.size()), label) << text;
            values.push_back(number(text.substr(label.size())));
        }
    }
    const auto field = [&](auto member) {
        std::vector<double> v;
        for (const Record& r : records)
            v.push_back(number(r.*member));
        return v;
    };
    // Same order as `labels`, so that f picks the same statistic in both.
    const std::vector<double> per_field[] = {field(&Record::min), field(&Record::max), field(&Record::average)};
    for (int f = 0; f < 3; ++f) {
        // With minimums 2, 5 and 3, values[0] must be 5, values[3] must be 2 and values[6] must
        // lie between them. The extremes are compared exactly, the mean only by its bounds.
        const auto [lowest, highest] = std::minmax_element(per_field[f].begin(), per_field[f].end());
        EXPECT_EQ(values[f], *highest) << labels[f];
        EXPECT_EQ(values[3 + f], *lowest) << labels[f];
        EXPECT_GE(values[6 + f], *lowest) << labels[f];
        EXPECT_LE(values[6 + f], *highest) << labels[f];
    }

    // Standard output: the closing report line for line, then the replayed
    // individual's summary.
    const std::string report = result.log.substr(result.log.find(suffix));
    // The report starts at "Final results:", so the third record, which shares that line, is not
    // part of it.
    ASSERT_EQ(result.outcome.out.substr(0, report.size()), report);
    const std::vector<std::string> summary = lines_of(result.outcome.out.substr(report.size()));
    // 23 lines: the heading, two for each of four neurons, "Collected:" and 13 counters, so the
    // counters start at summary[10].
    ASSERT_EQ(summary.size(), 1u + 4u * 2u + 1u + 13u) << result.outcome.out;
    EXPECT_EQ(summary[0], "Individual:");
    for (int neuron = 0; neuron < 4; ++neuron) {
        EXPECT_EQ(summary[1 + 2 * neuron].rfind("weights: ", 0), 0u) << summary[1 + 2 * neuron];
        EXPECT_EQ(summary[2 + 2 * neuron], "");
    }
    EXPECT_EQ(summary[9], "Collected:");
    const char* const counters[] = {"-6: ", "-5: ", "-4: ", "-3: ", "-2: ", "-1: ", "partially fallen: ",
                                    "+1: ", "+2: ", "+3: ", "+4: ", "+5: ", "+6: "};
    for (int i = 0; i < 13; ++i) {
        const std::string label = counters[i];
        const std::string& line = summary[10 + i];
        EXPECT_EQ(line.substr(0, label.size()), label);
        // The size check is needed because find_first_not_of also returns npos when nothing
        // follows the label.
        EXPECT_TRUE(line.size() > label.size() &&
                    line.find_first_not_of("0123456789", label.size()) == std::string::npos)
            << line;
    }
    EXPECT_EQ(summary[21], "+5: 0");
    EXPECT_EQ(summary[22], "+6: 0");
}

// Two runs that must give the same bytes, or must not.
struct Pair {
    // Becomes part of the test's name, where GoogleTest allows only letters, digits and
    // underscores.
    const char* name;
    const char* program_a;
    std::vector<Change> changes_a;
    const char* program_b;
    std::vector<Change> changes_b;
    bool same;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const Pair& c, std::ostream* out)
{
    *out << c.name;
}

class RunPair : public testing::TestWithParam<Pair> {};

TEST_P(RunPair, ComparesLogAndOutput)
{
    const Pair& pair = GetParam();
    TempDir dir;
    const RunResult a = run_headless(pair.program_a, dir, tracker_settings(pair.changes_a), "a");
    const RunResult b = run_headless(pair.program_b, dir, tracker_settings(pair.changes_b), "b");
    ASSERT_EQ(a.outcome.exit_status, 0) << a.outcome.err;
    ASSERT_EQ(b.outcome.exit_status, 0) << b.outcome.err;
    // Two runs that both logged nothing would otherwise pass as the same.
    ASSERT_NE(a.log, "");
    if (pair.same) {
        EXPECT_EQ(a.log, b.log);
        EXPECT_EQ(a.outcome.out, b.outcome.out);
    } else {
        // Only the logs have to differ; the outputs may still agree.
        EXPECT_NE(a.log, b.log);
    }
}

// The large numbers lie around 2^32 = 4294967296: the seed 4294967303 is 7 above it and must act
// like 7, the strategy 4294967297 is 1 above it and must act like 1, and the seed -1 must act like
// 4294967295, which is 1 below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunPair,
    testing::Values(
        Pair{"SameSettingsTwice", TARVOK, {}, TARVOK, {}, true},
        Pair{"OtherSeed", TARVOK, {{"seed", "7"}}, TARVOK, {{"seed", "8"}}, false},
        Pair{"SeedsTwoToThe32Apart", TARVOK, {{"seed", "7"}}, TARVOK, {{"seed", "4294967303"}}, true},
        Pair{"NegativeSeedWrapsAround", TARVOK, {{"seed", "4294967295"}}, TARVOK, {{"seed", "-1"}}, true},
        Pair{"StrategyNumberKeepsLow32Bits", TARVOK, {{"evolution.adult_sel_strat", "1"}}, TARVOK,
             {{"evolution.adult_sel_strat", "4294967297"}}, true},
        Pair{"PullAsNumber", TARVOK, {{"pull", "true"}}, TARVOK, {{"pull", "1"}}, true},
        Pair{"ProbabilityInScientificNotation", TARVOK, {{"evolution.mutation_probability", "0.05"}},
             TARVOK, {{"evolution.mutation_probability", "5e-2"}}, true},
        Pair{"TournamentSizeUnreadByOtherStrategies", TARVOK,
             {{"evolution.parent_sel_strat", "1"}, {"evolution.parent_sel_strat_settings.tournament_k", "3"}},
             TARVOK, {{"evolution.parent_sel_strat", "1"}, {"evolution.parent_sel_strat_settings", std::nullopt}},
             true},
        Pair{"ScoringBuildsDifferWhenPulling", TARVOK, {{"pull", "true"}}, TARVOK_BLIND, {{"pull", "true"}},
             false},
        Pair{"ScoringBuildsAgreeWithoutPulling", TARVOK, {{"pull", "false"}}, TARVOK_BLIND,
             {{"pull", "false"}}, true}),
    [](const testing::TestParamInfo<Pair>& info) { return std::string(info.param.name); });

// Stopping by fitness at a threshold that the first generation's best
// reaches runs exactly that generation, whatever "evolution.stop.generations"
// says.
TEST(RunStop, ThresholdReachedByFirstGenerationRunsOneGeneration)
{
    TempDir dir;
    const RunResult one = run_headless(TARVOK, dir, tracker_settings({{"evolution.stop.generations", "1"}}), "one");
    ASSERT_EQ(one.outcome.exit_status, 0) << one.outcome.err;
    // The record is at index 1, after the empty line, and as the only one it shares its line with
    // "Final results:", which is cut off. The maximum goes into the settings as the log printed
    // it, with no conversion in between.
    const std::string first_line = lines_of(one.log).at(1);
    const std::string first_max = parse_record(first_line.substr(0, first_line.find("Final results:"))).max;

    // Neither count is the 1 that the reference run used, so a run that still went by the number
    // of generations would not match by chance.
    for (const char* generations : {"0", "5"}) {
        const RunResult by_fitness = run_headless(TARVOK, dir,
                                            tracker_settings({{"evolution.stop_by_gen", "false"},
                                                              {"evolution.stop.generations", generations},
                                                              {"evolution.stop.fitness", first_max}}),
                                            "by_fitness");
        ASSERT_EQ(by_fitness.outcome.exit_status, 0) << by_fitness.outcome.err;
        EXPECT_EQ(by_fitness.log, one.log) << "threshold " << first_max << ", generations " << generations;
        EXPECT_EQ(by_fitness.outcome.out, one.outcome.out);
    }
}

// Runs in one folder keep separate logs when each has its own --log.
TEST(RunLog, ParallelRunsInOneFolderKeepTheirOwnLogs)
{
    TempDir dir;
    const std::string settings[] = {tracker_settings({{"seed", "1"}}), tracker_settings({{"seed", "2"}})};
    std::vector<RunResult> alone;
    for (int i = 0; i < 2; ++i)
        alone.push_back(run_headless(TARVOK, dir, settings[i], "alone" + std::to_string(i)));

    // Both are started before either is waited for. Growing the vector moves a Process, and the
    // moved-from one gives up its child, so none is killed on the way.
    std::vector<Process> together;
    for (int i = 0; i < 2; ++i) {
        const std::string name = "together" + std::to_string(i);
        write_file(dir / (name + ".json"), settings[i]);
        together.push_back(Process::start(
            offscreen({TARVOK, {name + ".json", "--headless", "--log", name + ".log"}, dir.path(), {}})));
    }
    for (int i = 0; i < 2; ++i) {
        const Outcome outcome = together[i].wait();
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, alone[i].outcome.out);
        EXPECT_EQ(read_file(dir / ("together" + std::to_string(i) + ".log")), alone[i].log);
    }
    // If the two seeds gave the same log, swapped log files would pass the checks above.
    EXPECT_NE(alone[0].log, alone[1].log);
}

// A log file that cannot be opened is reported once; the run goes on and
// ends with status 2, so that scripts notice.
TEST(RunLog, UnopenableLogIsReportedAndTheRunContinues)
{
    TempDir dir;
    const RunResult reference = run_headless(TARVOK, dir, tracker_settings(), "reference");
    // The folder is missing, so opening fails; the last check shows that the program did not
    // create the path either.
    const std::string path = dir / "no-such-folder/log.txt";
    write_file(dir / "run.json", tracker_settings());
    const Outcome outcome = run(offscreen({TARVOK, {"run.json", "--headless", "--log", path}, dir.path(), {}}));

    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.out, reference.outcome.out);
    ASSERT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("tarvok: ", 0), 0u) << outcome.err;
    // The path, then why it cannot be opened.
    const size_t at = outcome.err.find(path);
    ASSERT_NE(at, std::string::npos) << outcome.err;
    // size() - 1 leaves out the line break, and the 2 allows for a separator after the path. With
    // the path ending at 28, the line break must come after index 30, so at least one character of
    // the reason is there.
    EXPECT_GT(outcome.err.size() - 1, at + path.size() + 2) << outcome.err;
    EXPECT_FALSE(file_exists(path));
}

}  // namespace
}  // namespace cli
