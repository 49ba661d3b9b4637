// Restarts, islands and other network shapes on the real programs: the same
// log, output and errors for every --jobs; bad values refused like any key;
// runs a checkpoint cannot keep refused before anything is written.

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// One setup that has to give the same run for every number of jobs tried. `name` ends up in the
// test's name, so it holds only letters, digits and underscores; `changes` are the case's own
// settings, which sized() puts after the shared ones.
struct SearchCase {
    std::string name;
    std::string program;
    std::vector<Change> changes;
};

void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<Change> sized(std::vector<Change> changes)
{
    // Inserted in front, so a case's own value follows the shared one for the same key:
    // tracker_restarts ends up with "evolution.stop.generations" first as 4 and later as 2.
    // Appending them instead would turn that order round.
    changes.insert(changes.begin(), {{"population.size", "8"},
                                     {"population.parent_count", "8"},
                                     {"evolution.adult_sel_strat_settings.children_count", "10"},
                                     {"evolution.adult_sel_strat_settings.adult_preserve_count", "3"},
                                     {"evolution.adult_sel_strat", "6"},
                                     {"evolution.stop.generations", "4"}});
    return changes;
}

class SearchOnThreads : public testing::TestWithParam<SearchCase> {};

TEST_P(SearchOnThreads, GiveTheSameRunForEveryJobs)
{
    const SearchCase& c = GetParam();
    const std::string settings = tracker_settings(sized(c.changes));
    // Each call works in a fresh folder that is removed on return, so no run can meet files of an
    // earlier one; only the returned texts are compared. The lambda hides the free function run()
    // in this test.
    const auto run = [&](int jobs) {
        TempDir dir;
        return run_headless(c.program, dir, settings, "run", {"--jobs", std::to_string(jobs)});
    };
    const RunResult one = run(1);
    ASSERT_EQ(one.outcome.exit_status, 0) << one.outcome.err;
    for (int jobs : {2, 3}) {
        const RunResult more = run(jobs);
        EXPECT_EQ(more.outcome.exit_status, 0) << jobs << " jobs: " << more.outcome.err;
        EXPECT_EQ(more.log, one.log) << jobs << " jobs";
        EXPECT_EQ(more.outcome.out, one.outcome.out) << jobs << " jobs";
        EXPECT_EQ(more.outcome.err, one.outcome.err) << jobs << " jobs";
    }
    // And the same again: every draw comes from the run's seed.
    EXPECT_EQ(run(2).log, one.log);
}

// Base settings for the agent case, which plus() extends with restarts and islands. That case
// exists only when the build defines AGENT_PROGRAM.
const std::vector<Change> AGENT = {{"pull", std::nullopt},          {"network.internal_layers_count", "1"},
                                   {"network.0", "3"},              {"rep_per_gen", "2"},
                                   {"seed", "12"},                  {"final_regenerate", "true"}};

std::vector<Change> plus(std::vector<Change> a, const std::vector<Change>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each case goes through sized(), so the sizes it does not name come from there: tracker_islands
// keeps the 4 generations given there and sets a migration interval of 2, while tracker_restarts
// brings its own 2 generations. The last case turns "evolution.stop_by_gen" off and gives a
// fitness threshold of -1000000 instead.
INSTANTIATE_TEST_SUITE_P(
    Runs, SearchOnThreads,
    testing::Values(
        SearchCase{"tracker_timer_three_recurrent_hidden",
                   TARVOK,
                   {{"network.hidden.neurons", "3"},
                    {"network.hidden.recurrent", "true"},
                    {"network.timer.enabled", "true"},
                    {"network.hidden.weight_min", "-10"},
                    {"network.hidden.weight_max", "10"}}},
        SearchCase{"tracker_islands",
                   TARVOK_BLIND,
                   {{"evolution.islands.count", "3"},
                    {"evolution.islands.migration_interval", "2"},
                    {"evolution.islands.migrants", "2"}}},
        SearchCase{"tracker_restarts", TARVOK, {{"evolution.restarts", "3"}, {"evolution.stop.generations", "2"}}},
        SearchCase{"tracker_restarts_chosen_balanced_on_more_worlds",
                   TARVOK_BLIND,
                   {{"evolution.restarts", "3"},
                    {"evolution.stop.generations", "2"},
                    {"evolution.restart_choice_runs", "25"},
                    {"score.restart_choice_balanced", "true"}}},
        SearchCase{"tracker_restarts_until_a_leader_is_enough",
                   TARVOK_BLIND,
                   {{"evolution.restarts", "4"},
                    {"evolution.stop.generations", "2"},
                    {"evolution.restart_choice_runs", "25"},
                    {"score.restart_choice_balanced", "true"},
                    {"score.restart_enough", "40"}}},
        SearchCase{"tracker_restarts_scored_early_for_catching",
                   TARVOK_BLIND,
                   {{"evolution.restarts", "2"},
                    {"score.early.generations", "2"},
                    {"score.early.weights.-6", "0"},
                    {"score.early.weights.-5", "0"}}},
        SearchCase{"tracker_timer_mutated_by_steps",
                   TARVOK,
                   {{"network.timer.enabled", "true"}, {"network.mutation_step", "0.1"}}},
#ifdef AGENT_PROGRAM
        SearchCase{"agent_restarts_of_islands", AGENT_PROGRAM,
                   plus(AGENT, {{"evolution.restarts", "2"}, {"evolution.islands.count", "2"}})},
#endif
        SearchCase{"tracker_restarts_of_islands_by_fitness",
                   TARVOK,
                   {{"evolution.restarts", "2"},
                    {"evolution.islands.count", "2"},
                    {"evolution.stop_by_gen", "false"},
                    {"evolution.stop.fitness", "-1000000"}}}),
    [](const testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

TEST(SearchKeys, BadValuesAreRefused)
{
    TempDir dir;
    // Each pair is the argument for --set and a part of the message it must bring. Several values
    // lie just past a limit: 65 neurons where 64 can run, a share of 101 or -1 where 0 to 100 is
    // allowed. A share of 80 is in range and is refused for another reason, the missing balanced
    // choice.
    const std::pair<std::string, std::string> cases[] = {
        {"evolution.restarts=0", "\"evolution.restarts\" is 0: must be at least 1"},
        {"evolution.islands.count=0", "\"evolution.islands.count\" is 0: must be at least 1"},
        {"evolution.restart_choice_runs=0", "\"evolution.restart_choice_runs\" is 0: must be at least 1"},
        {"score.restart_choice_balanced=often", "\"score.restart_choice_balanced\" is \"often\": expected true or false"},
        {"evolution.islands.migration_interval=-2", "\"evolution.islands.migration_interval\" is -2: expected a whole number, not below 0"},
        {"network.hidden.neurons=0", "\"network.hidden.neurons\" is 0: the network needs at least one hidden neuron"},
        {"network.hidden.neurons=65", "\"network.hidden.neurons\" is 65: at most 64 can run"},
        {"network.output.bias_min=3", "\"network.output.bias_min\" is 3: the range's lower end lies above its upper end"},
        {"network.hidden.time_min=0", "\"network.hidden.time_min\" is 0: a time constant must be at least 0.001"},
        {"network.timer.length_max=0.5", "\"network.timer.length_max\" is 0.5: must lie between 1 and 600 steps"},
        {"network.mutation_step=0", "\"network.mutation_step\" is 0: must lie above 0 and at most 1 (a share of the range)"},
        {"network.mutation_step=1.5", "\"network.mutation_step\" is 1.5: must lie above 0 and at most 1 (a share of the range)"},
        {"network.timer.enabled=sometimes", "\"network.timer.enabled\" is \"sometimes\": expected true or false"},
        {"score.restart_enough=101", "\"score.restart_enough\" is 101: must lie between 0 and 100 (a share in %)"},
        {"score.restart_enough=-1", "\"score.restart_enough\" is -1: must lie between 0 and 100 (a share in %)"},
        {"score.restart_enough=80", "\"score.restart_enough\" is 80: needs \"score.restart_choice_balanced\": true"},
    };
    for (const auto& [argument, message] : cases) {
        const RunResult result = run_headless(TARVOK, dir, tracker_settings(), "run", {"--set", argument});
        EXPECT_EQ(result.outcome.exit_status, 2) << argument;
        EXPECT_NE(result.outcome.err.find(message), std::string::npos) << result.outcome.err;
        EXPECT_EQ(result.log, "");
    }
    // This one needs two keys at once, so it goes through the settings file instead of one --set.
    // The 7 migrants are one more than the 6 adults an island has.
    const RunResult migrants = run_headless(
        TARVOK, dir, tracker_settings({{"evolution.islands.count", "2"}, {"evolution.islands.migrants", "7"}}));
    EXPECT_EQ(migrants.outcome.exit_status, 2);
    EXPECT_NE(migrants.outcome.err.find("an island has only 6 adults to send"), std::string::npos)
        << migrants.outcome.err;
}

// A run with restarts or islands kept and resumed on other thread counts
// ends as the run never stopped. A finished run may go on with more
// restarts; fewer than it has begun are refused.
TEST(SearchKeys, RestartsAndIslandsResumeAsNeverStopped)
{
    TempDir dir;
    // `settings` describe the whole run and `kept` cuts it short, so that the checkpoint lies
    // partway. In "restarts" the whole run has 3 restarts of 2 generations, 6 generations in all;
    // with "evolution.restarts=2" the kept run ends after 4 and the resumed one has the last 2 to
    // add.
    const struct {
        std::string name;
        std::vector<Change> settings;
        std::string kept;  // the --set of the kept run
    } cases[] = {
        {"restarts", {{"evolution.restarts", "3"}, {"evolution.stop.generations", "2"}}, "evolution.restarts=2"},
        {"islands", {{"evolution.islands.count", "3"}, {"evolution.islands.migration_interval", "2"}},
         "evolution.stop.generations=2"},
        {"both",
         {{"evolution.islands.count", "2"}, {"evolution.restarts", "2"}, {"evolution.stop.generations", "2"}},
         "evolution.restarts=1"},
        {"early scoring, kept in its early generations",
         {{"evolution.stop.generations", "3"}, {"score.early.generations", "2"}, {"score.early.weights.+1", "0"}},
         "evolution.stop.generations=1"},
        {"early scoring, kept before a restart",
         {{"evolution.restarts", "2"},
          {"evolution.stop.generations", "3"},
          {"score.early.generations", "2"},
          {"score.early.weights.+1", "0"}},
         "evolution.restarts=1"},
        {"restarts until a leader is enough, kept before the one that is",
         {{"evolution.restarts", "4"},
          {"evolution.stop.generations", "3"},
          {"evolution.restart_choice_runs", "30"},
          {"score.restart_choice_balanced", "true"},
          {"score.restart_enough", "17"}},  // the second leader reaches it, the first does not
         "evolution.restarts=1"},
        // A finished run goes on where the run asked for more from the start
        // would have gone on.
        {"a finished run whose first leader was enough, given a longer restart",
         {{"evolution.restarts", "3"},
          {"evolution.stop.generations", "4"},
          {"evolution.restart_choice_runs", "30"},
          {"score.restart_choice_balanced", "true"},
          {"score.restart_enough", "0"}},
         "evolution.stop.generations=2"},
        {"a finished run whose first leader was enough, asked for more",
         {{"evolution.restarts", "4"},
          {"evolution.stop.generations", "3"},
          {"evolution.restart_choice_runs", "30"},
          {"score.restart_choice_balanced", "true"},
          {"score.restart_enough", "17"}},
         "score.restart_enough=0"},
    };
    // Three runs for each case: whole on one job, kept with a checkpoint on three, resumed from it
    // on two. The resumed run leaves out the --set of the kept one, so it gets the full settings
    // back and has to finish what the whole run did.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string settings = tracker_settings(c.settings);
        // The checkpoints stay in `dir` under the names of their cases. The refusals after the
        // loop open two of them by name, so renaming the cases "restarts" or "restarts until a
        // leader is enough, kept before the one that is" means changing those paths too.
        const std::string checkpoint = dir / (c.name + ".ckpt");
        const RunResult whole = run_headless(TARVOK, dir, settings, "whole", {"--jobs", "1"});
        ASSERT_EQ(whole.outcome.exit_status, 0) << whole.outcome.err;
        const RunResult kept = run_headless(TARVOK, dir, settings, "kept",
                                            {"--set", c.kept, "--checkpoint", checkpoint, "--jobs", "3"});
        ASSERT_EQ(kept.outcome.exit_status, 0) << kept.outcome.err;
        // If the kept run were as long as the whole one, resuming would have nothing left to do
        // and the checks below would prove little.
        ASSERT_LT(kept.log.size(), whole.log.size());
        const RunResult resumed =
            run_headless(TARVOK, dir, settings, "resumed", {"--resume", checkpoint, "--jobs", "2"});
        ASSERT_EQ(resumed.outcome.exit_status, 0) << resumed.outcome.err;
        EXPECT_EQ(resumed.log, whole.log);
        EXPECT_EQ(resumed.outcome.out, whole.outcome.out);
    }
    // The checkpoint was made with "evolution.restarts=2", while these settings leave the key out,
    // which the message reports as 1. The 2 generations are the same as in the checkpoint, so that
    // the stop rule is not what gets refused.
    const RunResult fewer = run_headless(TARVOK, dir, tracker_settings({{"evolution.stop.generations", "2"}}), "fewer",
                                         {"--resume", dir / "restarts.ckpt"});
    EXPECT_EQ(fewer.outcome.exit_status, 2);
    EXPECT_NE(fewer.outcome.err.find(": made with other settings: \"evolution.restarts\" is 2 in the checkpoint and 1 "
                                     "now, and it has begun 2 runs"),
              std::string::npos)
        << fewer.outcome.err;
    // With restarts the stop rule says where each one ended: another is
    // refused, naming what would work.
    const RunResult longer = run_headless(
        TARVOK, dir, tracker_settings({{"evolution.restarts", "3"}, {"evolution.stop.generations", "3"}}), "longer",
        {"--resume", dir / "restarts.ckpt"});
    // Going from 2 restarts to 3 is accepted, as the loop has shown; the refusal is for 3
    // generations instead of 2.
    EXPECT_EQ(longer.outcome.exit_status, 2);
    // The whole error text is compared, so nothing else may be printed. The / binds tighter than
    // the +, so the path is joined before the text around it.
    EXPECT_EQ(longer.outcome.err,
              "tarvok: " + dir / "restarts.ckpt" +
                  ": made with other settings: \"evolution.stop.generations\" is 2 in the checkpoint and 3 now, under "
                  "which its restarts would have ended elsewhere; with restarts it goes on under the stop rule it "
                  "was made with, with more restarts (\"evolution.restarts\") or a higher \"score.restart_enough\"\n");
    // A lower share that is enough could have ended the run sooner.
    const RunResult lower = run_headless(TARVOK, dir,
                                         tracker_settings({{"evolution.restarts", "4"},
                                                           {"evolution.stop.generations", "3"},
                                                           {"evolution.restart_choice_runs", "30"},
                                                           {"score.restart_choice_balanced", "true"},
                                                           {"score.restart_enough", "10"}}),
                                         "lower", {"--resume", dir / "restarts until a leader is enough, kept before "
                                                                       "the one that is.ckpt"});
    // The checkpoint was made with a share of 17, which its first leader does not reach. A leader
    // at 12, say, falls short of 17 but passes 10, so under these settings the run might have
    // ended before the restarts still to come.
    EXPECT_EQ(lower.outcome.exit_status, 2);
    EXPECT_NE(lower.outcome.err.find("it may be raised or left out"), std::string::npos) << lower.outcome.err;
}

// The choice runs begin with the worlds the next generation would have met:
// as many as a generation's runs are exactly those.
TEST(SearchKeys, ChoiceRunsBeginWithTheNextGenerationsWorlds)
{
    TempDir dir;
    const std::vector<Change> restarts = {{"evolution.restarts", "3"}, {"evolution.stop.generations", "2"}};
    const RunResult plain = run_headless(TARVOK, dir, tracker_settings(restarts), "plain");
    // Apart from the number of choice runs the two runs have the same settings, so a difference in
    // log or output can come only from that key.
    std::vector<Change> as_many = restarts;
    as_many.push_back({"evolution.restart_choice_runs", "1"});  // the fixture's rep_per_gen
    const RunResult same = run_headless(TARVOK, dir, tracker_settings(as_many), "same");
    ASSERT_EQ(plain.outcome.exit_status, 0) << plain.outcome.err;
    EXPECT_EQ(same.outcome.out, plain.outcome.out);
    EXPECT_EQ(same.log, plain.log);
}

// With the balanced choice each leader is reported by the smaller of its
// shares of small objects caught and big ones avoided, and the largest wins.
TEST(SearchKeys, TheBalancedChoiceKeepsTheLeaderWithTheLargestSmallerShare)
{
    TempDir dir;
    const RunResult run = run_headless(TARVOK_BLIND, dir,
                                       tracker_settings({{"evolution.restarts", "4"},
                                                         {"evolution.stop.generations", "3"},
                                                         {"evolution.restart_choice_runs", "30"},
                                                         {"score.restart_choice_balanced", "true"}}));
    ASSERT_EQ(run.outcome.exit_status, 0) << run.outcome.err;
    std::vector<double> shares;
    const std::string label = " leader's smaller of caught and avoided (%) on common worlds:";
    // Searching on from at + 1 finds the next line with the label, so the shares come in the order
    // of the report; std::stod reads the number behind the label and stops at the first character
    // that does not belong to it.
    for (size_t at = run.outcome.out.find(label); at != std::string::npos; at = run.outcome.out.find(label, at + 1))
        shares.push_back(std::stod(run.outcome.out.substr(at + label.size())));
    ASSERT_EQ(shares.size(), 4u) << run.outcome.out;
    for (double share : shares) {
        EXPECT_GE(share, 0.0);
        EXPECT_LE(share, 100.0);
    }
    // max_element gives the first of equal values, so on a tie the earlier restart must win. With
    // shares 12, 40, 25 and 40 `best` is 1, and the output must name restart 2, as restarts are
    // counted from 1.
    const auto best = std::max_element(shares.begin(), shares.end()) - shares.begin();
    EXPECT_NE(run.outcome.out.find("Kept the leader of restart:" + std::to_string(best + 1) + "\n"), std::string::npos)
        << run.outcome.out;
    EXPECT_EQ(run.outcome.out.find("leader's fitness"), std::string::npos);
}

// With a share that is enough, the run ends with the first restart whose
// leader reaches it on the worlds that come next; the choice among the
// restarts run is then made on those worlds, so the last leader reaches it
// there too. A share no leader reaches changes nothing.
TEST(SearchKeys, RestartsEndWithTheFirstLeaderThatIsEnough)
{
    // Tied to the fixture: it must lie above the first leader's share and not above the second's.
    // When a change to settings or scoring moves the shares in the fixture, it has to be chosen
    // anew.
    const std::string SOME = "12";
    TempDir dir;
    const std::vector<Change> restarts = {{"evolution.restarts", "4"},
                                          {"evolution.stop.generations", "3"},
                                          {"evolution.restart_choice_runs", "30"},
                                          {"score.restart_choice_balanced", "true"}};
    const auto run = [&](const std::string& name, const std::optional<std::string>& enough) {
        std::vector<Change> changes = restarts;
        // No value leaves the key out, which is not the same as giving 0: with 0 the first leader
        // is enough.
        if (enough)
            changes.push_back({"score.restart_enough", *enough});
        const RunResult result = run_headless(TARVOK_BLIND, dir, tracker_settings(changes), name);
        EXPECT_EQ(result.outcome.exit_status, 0) << result.outcome.err;
        return result;
    };
    const std::string label = " leader's smaller of caught and avoided (%) on common worlds:";
    const auto shares = [&](const std::string& out) {
        std::vector<double> found;
        for (size_t at = out.find(label); at != std::string::npos; at = out.find(label, at + 1))
            found.push_back(std::stod(out.substr(at + label.size())));
        return found;
    };
    // The generation records of a log that come before `generation` (each
    // record begins on a new line), or before the closing report.
    const auto records = [](const std::string& log, uint64_t generation) {
        // 0 stands for the closing report. For 4 the search is for a line break, then "4;", so 14
        // or a value inside a record does not match. The cut falls before that line break, and the
        // closing report follows its record on the same line, so both kinds of cut end right after
        // a record and can be compared.
        const size_t end = generation == 0 ? log.find("Final results:") : log.find("\n" + std::to_string(generation) + ";");
        EXPECT_NE(end, std::string::npos) << generation << " in\n" << log;
        return log.substr(0, end);
    };
    // The reference, which runs all 4 restarts of 3 generations: records 1 to 3, 4 to 6, 7 to 9
    // and 10 to 12.
    const RunResult all = run("all", std::nullopt);
    EXPECT_EQ(shares(all.outcome.out).size(), 4u) << all.outcome.out;

    // No leader of this fixture reaches 100, so log and output must be the same to the byte.
    const RunResult never = run("never", "100");
    EXPECT_EQ(never.log, all.log);
    EXPECT_EQ(never.outcome.out, all.outcome.out);

    // No share lies below 0, so the first leader is enough and the log ends after 3 generations,
    // just before record 4 of the full run.
    const RunResult first = run("first", "0");
    EXPECT_EQ(shares(first.outcome.out).size(), 1u) << first.outcome.out;
    EXPECT_EQ(records(first.log, 0), records(all.log, 4));
    EXPECT_NE(first.outcome.out.find("Kept the leader of restart:1\n"), std::string::npos) << first.outcome.out;

    // A share the fixture's second leader reaches and its first does not.
    const RunResult some = run("some", SOME);
    const std::vector<double> found = shares(some.outcome.out);
    // Asserted because back() needs at least one share. Two restarts of 3 generations give 6
    // records, so the log must match the full one up to record 7.
    ASSERT_EQ(found.size(), 2u) << some.outcome.out;
    EXPECT_GE(found.back(), std::stod(SOME)) << some.outcome.out;
    EXPECT_EQ(records(some.log, 0), records(all.log, 7));
}

}  // namespace
}  // namespace cli
