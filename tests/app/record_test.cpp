// --record: the run's own account of itself, end to end. What it says of
// the kept controller must be what the closing report says; how the run
// ended must be what the exit status and the log say.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <csignal>
#include <regex>
#include <sstream>

#include "tests/app/child.h"
#include "tests/app/program_run.h"
#include "tests/app/tracker_run.h"

namespace progress_test {
namespace {

QJsonObject read_record(const std::string& path)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(read_text(path)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << path;
    return doc.object();
}

// A value as the report prints it: six significant digits.
std::string as_printed(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The text of the number after `label` in a report.
std::string printed_after(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label << " in\n" << text;
    if (at == std::string::npos)
        return "";
    const size_t start = at + label.size();
    return text.substr(start, text.find_first_of(" %\n", start) - start);
}

// The number after `label` in a report.
double after(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label << " in\n" << text;
    return at == std::string::npos ? NAN : std::stod(text.substr(at + label.size()));
}

// A tracker run with restarts chosen on both jobs, assessed: the record
// names the restarts the report names, keeps the leader the report keeps,
// and gives the assessment's figures as printed.
TEST(RunRecord, SaysWhatTheReportSaysOfTheRestartsAndTheKeptLeader)
{
    cli::TempDir dir;
    const std::string settings = cli::tracker_settings({{"evolution.restarts", "3"},
                                                        {"evolution.stop.generations", "4"},
                                                        {"evolution.restart_choice_runs", "20"},
                                                        {"score.restart_choice_balanced", "true"}});
    const cli::RunResult run =
        cli::run_headless(cli::TARVOK, dir, settings, "run",
                          {"--assess", "30", "--jobs", "2", "--stats", dir / "run.csv", "--record",
                           dir / "run.record.json", "--set", "seed=7"});
    ASSERT_EQ(run.outcome.exit_status, 0) << run.outcome.err;
    const QJsonObject r = read_record(dir / "run.record.json");
    const std::string& out = run.outcome.out;

    EXPECT_EQ(r["program"].toString(), "tarvok");
    EXPECT_TRUE(std::regex_match(r["commit"].toString().toStdString(), std::regex("[0-9a-f]{7}(-dirty)?|unknown")));
    EXPECT_EQ(r["exit_status"].toInt(), 0);
    EXPECT_EQ(r["ended_by"].toString(), "finished");
    EXPECT_EQ(r["seed"].toInt(), 7);
    EXPECT_EQ(r["jobs"].toInt(), 2);
    // The strategies by the names the comparison labels them with.
    EXPECT_EQ(r["strategies"].toObject(),
              (QJsonObject{{"evolution.adult_sel_strat", "full generational replacement"},
                           {"evolution.parent_sel_strat", "tournament"}}));
    // One override, a pair (a braced array of one array would be a copy of
    // it to some compilers).
    const QJsonArray overrides = r["overrides"].toArray();
    ASSERT_EQ(overrides.size(), 1);
    EXPECT_EQ(overrides[0].toArray(), (QJsonArray{"seed", "7"}));
    EXPECT_EQ(r["settings"].toObject()["seed"].toInt(), 7);
    EXPECT_GE(r["wall_seconds"].toDouble(), 0.0);
    EXPECT_GT(r["cpu_seconds"].toDouble(), 0.0);
    EXPECT_EQ(r["generations"].toInt(), 12);
    EXPECT_EQ(r["islands"].toInt(), 1);

    // The settings' hash is that of what --check prints for them.
    const cli::Outcome check = cli::run({cli::TARVOK, {dir / "run.json", "--set", "seed=7", "--check"}, "", {}});
    ASSERT_EQ(check.exit_status, 0) << check.err;
    EXPECT_EQ(r["settings_sha256"].toString(),
              QString(QCryptographicHash::hash(QByteArray::fromStdString(check.out), QCryptographicHash::Sha256).toHex()));

    const QJsonArray restarts = r["restarts"].toArray();
    ASSERT_EQ(restarts.size(), 3);
    const std::string measure = " leader's smaller of caught and avoided (%) on common worlds:";
    for (int i = 0; i < 3; ++i) {
        const QJsonObject restart = restarts[i].toObject();
        EXPECT_EQ(restart["restart"].toInt(), i + 1);
        EXPECT_EQ(restart["first_generation"].toInt(), 4 * i + 1);
        EXPECT_EQ(restart["last_generation"].toInt(), 4 * i + 4);
        EXPECT_EQ(as_printed(restart["choice_value"].toDouble()),
                  printed_after(out, "Restart " + std::to_string(i + 1) + measure));
    }
    const int kept = int(after(out, "Kept the leader of restart:"));
    const QJsonObject k = r["kept"].toObject();
    EXPECT_EQ(k["restart"].toInt(), kept);
    EXPECT_EQ(k["choice_value"].toDouble(), restarts[kept - 1].toObject()["choice_value"].toDouble());
    EXPECT_EQ(k["fitness"].toDouble(), restarts[kept - 1].toObject()["leader_fitness"].toDouble());
    EXPECT_EQ(r["choice_measure"].toString(), "smaller of caught and avoided (%)");

    // The last generation's figures are the report's "Final results:", not
    // the kept leader's; the best so far is the statistics' last.
    const QJsonObject last = r["final_generation"].toObject();
    EXPECT_EQ(last["generation"].toInt(), 12);
    EXPECT_EQ(last["max"].toDouble(), std::stod(report_value(out, "Final results:", "max")));
    const std::string csv = read_text(dir / "run.csv");
    const std::string last_row = csv.substr(csv.rfind('\n', csv.size() - 2) + 1);
    std::vector<std::string> cells;
    std::istringstream row(last_row);
    for (std::string cell; std::getline(row, cell, ',');)
        cells.push_back(cell);
    ASSERT_GE(cells.size(), 6u) << last_row;
    EXPECT_EQ(r["best_so_far"].toDouble(), std::stod(cells[5]));

    // The assessment as printed, which rounds the shares to a tenth.
    const QJsonObject assessment = r["assessment"].toObject();
    EXPECT_EQ(assessment["worlds"].toInt(), 30);
    EXPECT_NEAR(assessment["caught_pct"].toDouble(), after(out, "Small objects caught: "), 0.05);
    EXPECT_NEAR(assessment["avoided_pct"].toDouble(), after(out, "Big objects avoided: "), 0.05);
    EXPECT_NEAR(assessment["pulled_pct"].toDouble(), after(out, "Pulled down before landing: "), 0.05);
    EXPECT_EQ(as_printed(assessment["score_per_run"].toDouble()), printed_after(out, "Mean score per run: "));
}

// Each way a run can end, as the exit status and the log say it.
TEST(RunRecord, SaysHowTheRunEnded)
{
    struct Case {
        int signal;  // 0: the run is left to finish
        const char* ended_by;
        const char* name;
        int status;
    };
    for (const Case& c : {Case{SIGINT, "signal", "SIGINT", 130}, Case{SIGTERM, "signal", "SIGTERM", 143},
                          Case{SIGHUP, "signal", "SIGHUP", 129}}) {
        SCOPED_TRACE(c.name);
        cli::TempDir dir;
        const Program tracker = programs().front();
        write_settings(tracker, dir / "never.json", 0, 1e30);
        Child child(tracker.path,
                    {dir / "never.json", "--headless", "--log", dir / "run.log", "--record", dir / "run.record.json"},
                    dir / "out", dir / "err");
        ASSERT_TRUE(child.wait_for([&] { return log_records(read_text(dir / "run.log")).size() >= 2; }))
            << read_text(dir / "err");
        child.send(c.signal);
        ASSERT_EQ(child.wait(), c.status) << read_text(dir / "err");
        const QJsonObject r = read_record(dir / "run.record.json");
        EXPECT_EQ(r["ended_by"].toString(), c.ended_by);
        EXPECT_EQ(r["signal"].toString(), c.name);
        EXPECT_EQ(r["exit_status"].toInt(), c.status);
        EXPECT_EQ(r["generations"].toInt(), int(log_records(read_text(dir / "run.log")).size()));
        EXPECT_EQ(r["kept"].toObject()["restart"].toInt(), 1);
    }
}

// A replay has no evolution to account for.
TEST(RunRecord, OfAReplaySaysSo)
{
    cli::TempDir dir;
    const cli::RunResult run = cli::run_headless(cli::TARVOK, dir, cli::tracker_settings(), "run",
                                                 {"--save-best", dir / "best.json"});
    ASSERT_EQ(run.outcome.exit_status, 0) << run.outcome.err;
    const cli::Outcome replay = cli::run({cli::TARVOK,
                                          {dir / "run.json", "--replay", dir / "best.json", "--headless", "--record",
                                           dir / "replay.record.json"},
                                          "",
                                          {}});
    ASSERT_EQ(replay.exit_status, 0) << replay.err;
    const QJsonObject r = read_record(dir / "replay.record.json");
    EXPECT_EQ(r["ended_by"].toString(), "replay");
    EXPECT_FALSE(r.contains("generations"));
    EXPECT_FALSE(r.contains("kept"));
}

}  // namespace
}  // namespace progress_test
