// --stats: the run's statistics as CSV, one row per generation, agreeing
// with the log file.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/app/child.h"
#include "tests/app/program_run.h"

namespace progress_test {
namespace {

// Splits the CSV text into rows of cells at newlines and commas, with no support for quoted cells.
// Both tests run a program with --stats, read its file back through this function and recompute
// the running figures row by row. The newline at the end of the text adds no extra row.
std::vector<std::vector<std::string>> csv_rows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream in(line);
        // An empty cell after a trailing comma is dropped, so a row whose last column is blank
        // comes out one short and fails the check for 12 cells.
        for (std::string cell; std::getline(in, cell, ',');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

class StatsTest : public testing::TestWithParam<Program> {};

TEST_P(StatsTest, RowsAgreeWithTheLogAndCountEvaluations)
{
    cli::TempDir dir;
    write_settings(GetParam(), dir / "run.json", 7);
    // Adults and children get different counts so that the evaluations column can tell them apart:
    // the third row, i = 2, must show 9 * 3 + 11 * 2 = 49.
    Child child(GetParam().path, {dir / "run.json", "--headless", "--log", dir / "run.log", "--stats", dir / "run.csv",
                                  "--set", "population.size=9", "--set", "population.parent_count=9",
                                  "--set", "evolution.adult_sel_strat_settings.children_count=11"},
                dir / "out", dir / "err");
    // The files are complete only once the program has ended, so they are read after this.
    ASSERT_EQ(child.wait(), 0) << read_text(dir / "err");

    const auto rows = csv_rows(read_text(dir / "run.csv"));
    const auto records = log_records(read_text(dir / "run.log"));
    ASSERT_EQ(records.size(), 7u);
    // One row more than the log has records, for the header. Both sizes are asserted because the
    // loop indexes rows[i + 1].
    ASSERT_EQ(rows.size(), records.size() + 1);
    // Fixes the column order on which the numeric indexes below depend.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"generation", "min", "max", "mean", "spread_after_selection",
                                                  "best_so_far", "evaluations", "elapsed_seconds", "restart",
                                                  "restart_generation", "islands", "restart_best_so_far"}));
    // Starting at minus infinity lets a negative first maximum become the best.
    double best = -INFINITY, seconds = 0.0;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::vector<std::string>& row = rows[i + 1];
        ASSERT_EQ(row.size(), 12u);
        const LogRecord& r = records[i];
        // The last record is followed by the closing report on its line.
        const std::string sigma = r.sigma.substr(0, r.sigma.find("Final results:"));
        // The first five cells are compared as text, so the CSV must print the same digits as the
        // log.
        EXPECT_EQ(row[0], r.generation);
        EXPECT_EQ(row[1], r.min);
        EXPECT_EQ(row[2], r.max);
        EXPECT_EQ(row[3], r.mean);
        EXPECT_EQ(row[4], sigma);
        best = std::max(best, std::stod(r.max));
        // Exact equality of doubles works because both sides are parsed from printed text; it
        // needs best_so_far to be printed as precisely as max.
        EXPECT_EQ(std::stod(row[5]), best);
        // Nine adults every generation, and eleven children from the second.
        EXPECT_EQ(row[6], std::to_string(9 * (i + 1) + 11 * i));
        // Equal times are allowed, since two short generations may show the same reading.
        EXPECT_GE(std::stod(row[7]), seconds);
        seconds = std::stod(row[7]);
        // One restart, one island: the restart's best is the run's.
        EXPECT_EQ(row[8], "1");
        EXPECT_EQ(row[9], std::to_string(i + 1));
        EXPECT_EQ(row[10], "1");
        EXPECT_EQ(std::stod(row[11]), best);
    }
}

// With restarts each row names its restart and the generation within it;
// the best so far within a restart starts again with it, the run's does
// not.
TEST_P(StatsTest, RowsNameTheirRestartAndIslands)
{
    cli::TempDir dir;
    write_settings(GetParam(), dir / "run.json", 3);
    Child child(GetParam().path, {dir / "run.json", "--headless", "--log", dir / "run.log", "--stats", dir / "run.csv",
                                  "--set", "evolution.restarts=3", "--set", "evolution.islands.count=2"},
                dir / "out", dir / "err");
    ASSERT_EQ(child.wait(), 0) << read_text(dir / "err");
    const auto rows = csv_rows(read_text(dir / "run.csv"));
    // Three restarts of three generations, plus the header.
    ASSERT_EQ(rows.size(), 10u);
    double run_best = -INFINITY, restart_best = -INFINITY;
    for (size_t i = 0; i < 9; ++i) {
        const std::vector<std::string>& row = rows[i + 1];
        ASSERT_EQ(row.size(), 12u);
        // Rows 0, 3 and 6 open a restart, so its best is cleared before the row's own maximum is
        // taken in; run_best is never cleared.
        if (i % 3 == 0)
            restart_best = -INFINITY;
        run_best = std::max(run_best, std::stod(row[2]));
        restart_best = std::max(restart_best, std::stod(row[2]));
        // For i = 4 this expects restart 2 and, on the next line, generation 2 within it.
        EXPECT_EQ(row[8], std::to_string(i / 3 + 1)) << "generation " << i + 1;
        EXPECT_EQ(row[9], std::to_string(i % 3 + 1)) << "generation " << i + 1;
        EXPECT_EQ(row[10], "2");
        EXPECT_EQ(std::stod(row[5]), run_best);
        EXPECT_EQ(std::stod(row[11]), restart_best);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, StatsTest, testing::ValuesIn(programs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace progress_test
