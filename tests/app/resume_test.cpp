// Checkpoints and --resume on the real programs: a run kept after some
// generations and continued ends exactly as the run never stopped, and a
// checkpoint that does not belong is refused.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <sstream>

#include "tests/app/child.h"
#include "tests/app/program_run.h"

namespace progress_test {
namespace {

// One way to run a program, shared by every run of a test: `sets` goes to the probe, whole, kept
// and resumed runs alike, so those runs differ in their stop rule and checkpoint arguments alone.
struct Case {
    std::string name;
    std::vector<std::string> sets;  // --set arguments on the shipped settings
    // Must lie below the 12 generations that SetUp writes, or the resumed run would have nothing
    // left to do. The largest in use is 11, which leaves a single generation.
    uint64_t stop_at;               // the kept run stops after this many generations
    // SetUp then looks for the threshold with a probe run, since which fitness is reached when
    // depends on the program and the case.
    bool by_fitness = false;        // the whole run stops by a fitness first reached after stop_at
};

struct Param {
    Program program;
    Case c;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print a parameter, so it has
// to stay in the namespace of Param.
void PrintTo(const Param& p, std::ostream* out) { *out << p.program.name << "_" << p.c.name; }

// What a run leaves behind.
struct Result {
    // The exit status of the program. The other members are whole file contents read after it
    // ended, `stats` already without its seconds column.
    int status;
    std::string out, log, stats, best;
};

// The statistics without the elapsed seconds (the eighth column), which
// differ between any two runs.
std::string without_seconds(const std::string& csv)
{
    std::istringstream in(csv);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream cells(line);
        // Counted from 1 and incremented before the comparison, so 8 is the eighth cell. A row
        // with fewer cells keeps all of them.
        int column = 0;
        for (std::string cell; std::getline(cells, cell, ',');)
            if (++column != 8)
                out += cell + ",";
        // Each kept cell brings its own comma, so "a,b" comes out as "a,b," and a newline. That is
        // harmless because both sides of a comparison pass through here.
        out += "\n";
    }
    return out;
}

class Resume : public testing::TestWithParam<Param> {
protected:
    // Runs the program to its end on the shared run.json and collects what it left. `name` is the
    // stem of each output file, so runs with different names in one test don't overwrite each
    // other.
    Result run(const std::string& name, std::vector<std::string> extra)
    {
        std::vector<std::string> args{dir / "run.json", "--headless", "--log", dir / (name + ".log"), "--stats",
                                      dir / (name + ".csv"), "--save-best", dir / (name + ".best")};
        for (const std::string& set : GetParam().c.sets)
            args.insert(args.end(), {"--set", set});
        // The order of the --set arguments matters: the case's, then the stop rule, then `extra`.
        // The kept run of a by_fitness case gives evolution.stop_by_gen a second time through
        // `extra` and relies on the later value winning.
        for (const std::string& set : stop_rule)
            args.insert(args.end(), {"--set", set});
        args.insert(args.end(), extra.begin(), extra.end());
        Child child(GetParam().program.path, args, dir / (name + ".out"), dir / (name + ".err"));
        // Wait before reading: the files are complete once the program has ended.
        const int status = child.wait();
        return {status, read_text(dir / (name + ".out")), read_text(dir / (name + ".log")),
                without_seconds(read_text(dir / (name + ".csv"))), read_text(dir / (name + ".best"))};
    }
    std::string err(const std::string& name) { return read_text(dir / (name + ".err")); }

    void SetUp() override
    {
        // Twelve generations are the stop rule of every run that isn't given another one.
        write_settings(GetParam().program, dir / "run.json", 12);
        if (GetParam().c.by_fitness) {
            // A threshold first reached after the kept run's last generation:
            // halfway between the best maximum before and the first higher one.
            const Result probe = run("probe", {});
            const std::vector<LogRecord> records = log_records(probe.log);
            double before = -HUGE_VAL;
            // Index g is generation g + 1, so g >= stop_at means a generation the kept run doesn't
            // reach. With stop_at 2 and maxima 10, 12, 11, 15, the third is passed over because 11
            // is below 12, and the fourth gives 12 + 3 / 2 = 13.5.
            for (uint64_t g = 0; g < records.size(); ++g) {
                const double max = std::stod(records[g].max);
                if (g >= GetParam().c.stop_at && max > before) {
                    stop_rule = {"evolution.stop_by_gen=false",
                                 "evolution.stop.fitness=" + std::to_string(before + (max - before) / 2)};
                    break;
                }
                // Also updated after stop_at, so that `before` is the best of all earlier
                // generations and the threshold can't have been reached by any of them.
                before = std::max(before, max);
            }
            // Without a later rise the case would have no fitness to stop at. A fatal failure in
            // SetUp keeps GoogleTest from running the test body.
            ASSERT_FALSE(stop_rule.empty()) << "no maximum rises after generation " << GetParam().c.stop_at;
        }
    }

    cli::TempDir dir;
    // Empty while the generations in run.json apply; otherwise the settings that replace them, as
    // "key=value".
    std::vector<std::string> stop_rule;
};

TEST_P(Resume, ContinuedRunIsTheSameAsOneNeverStopped)
{
    // The reference: the same settings and stop rule with no checkpoint involved.
    const Result whole = run("whole", {});
    ASSERT_EQ(whole.status, 0) << err("whole");

    const std::string checkpoint = dir / "kept.checkpoint";
    // Stops by generations even where the whole run stops by fitness. This works because the keys
    // of the stop rule may differ between a checkpoint and the run that resumes it.
    const Result kept = run("kept", {"--set", "evolution.stop_by_gen=true", "--set",
                                     "evolution.stop.generations=" + std::to_string(GetParam().c.stop_at),
                                     "--checkpoint", checkpoint});
    ASSERT_EQ(kept.status, 0) << err("kept");

    // Reads and writes the same checkpoint file, so afterwards it holds the finished run that the
    // last step below needs.
    const Result resumed = run("resumed", {"--resume", checkpoint, "--checkpoint", checkpoint});
    ASSERT_EQ(resumed.status, 0) << err("resumed");
    // The resumed run writes to files of its own, so equality means that they also hold the
    // generations made before the checkpoint, not just the ones after it.
    EXPECT_EQ(resumed.log, whole.log);
    EXPECT_EQ(resumed.out, whole.out);
    EXPECT_EQ(resumed.stats, whole.stats);
    EXPECT_EQ(resumed.best, whole.best);

    // The checkpoint now holds the finished run: resuming it again only
    // reports.
    const Result again = run("again", {"--resume", checkpoint});
    ASSERT_EQ(again.status, 0) << err("again");
    EXPECT_EQ(again.log, whole.log);
    EXPECT_EQ(again.out, whole.out);
}

std::vector<Param> params()
{
    // Strategies, stop modes and, for the agent, its three seed modes.
    const std::vector<Case> tracker = {
        {"shipped", {}, 5},
        {"tournament_full_replace", {"evolution.adult_sel_strat=1", "evolution.parent_sel_strat=3"}, 3},
        {"mixing_sigma", {"evolution.adult_sel_strat=3", "evolution.parent_sel_strat=2"}, 4},
        {"overproduction_rank", {"evolution.adult_sel_strat=5", "evolution.parent_sel_strat=5"}, 7},
        {"boltzmann_by_fitness", {"evolution.parent_sel_strat=4"}, 2, true},
        {"timer_and_recurrent_hidden_layer",
         {"network.hidden.neurons=3", "network.hidden.recurrent=true", "network.timer.enabled=true",
          "network.hidden.weight_max=10"},
         3},
    };
    const std::vector<Case> agent = {
        {"seed_mode_0", {"seed=0"}, 4},
        {"seed_mode_1_to_9", {"seed=7", "evolution.adult_sel_strat=2", "evolution.parent_sel_strat=7"}, 11},
        {"seed_mode_10_up", {"seed=4242", "evolution.adult_sel_strat=4", "evolution.parent_sel_strat=1"}, 6},
        {"crossover_by_fitness", {"evolution.crossover_probability=0.3"}, 2, true},
    };
    std::vector<Param> out;
    // Every program not named "agent" gets the tracker cases. The Param holds copies, so nothing
    // refers to the local vectors after the return.
    for (const Program& p : programs())
        for (const Case& c : p.name == "agent" ? agent : tracker)
            out.push_back({p, c});
    return out;
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which
// binds the names of new cases and programs too.
INSTANTIATE_TEST_SUITE_P(Runs, Resume, testing::ValuesIn(params()),
                         [](const auto& info) { return info.param.program.name + "_" + info.param.c.name; });

// A checkpoint written at Ctrl-C, wherever the run happened to be.
TEST(ResumeAfterCtrlC, GoesOnAsIfNeverStopped)
{
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        cli::TempDir dir;
        // Long enough that the interrupt below should arrive while generations are still to be
        // made.
        write_settings(program, dir / "run.json", 30);
        const std::vector<std::string> common{dir / "run.json", "--headless"};
        auto args = [&](const std::string& name, std::vector<std::string> extra) {
            std::vector<std::string> a = common;
            a.insert(a.end(), {"--log", dir / (name + ".log")});
            a.insert(a.end(), extra.begin(), extra.end());
            return a;
        };
        Child whole(program.path, args("whole", {}), dir / "whole.out", dir / "whole.err");
        ASSERT_EQ(whole.wait(), 0);

        Child stopped(program.path, args("stopped", {"--checkpoint", dir / "kept"}), dir / "stopped.out",
                      dir / "stopped.err");
        // Three logged generations prove that the evolution is under way. Beyond that the moment
        // is left to chance, so the checkpoint may fall at a different generation each time.
        ASSERT_TRUE(stopped.wait_for([&] { return log_records(read_text(dir / "stopped.log")).size() >= 3; }));
        stopped.interrupt();
        // 130 is 128 plus SIGINT's 2. A run that had finished before the signal would return 0 and
        // fail here instead of passing without testing a resume.
        ASSERT_EQ(stopped.wait(), 130) << read_text(dir / "stopped.err");

        Child resumed(program.path, args("resumed", {"--resume", dir / "kept"}), dir / "resumed.out",
                      dir / "resumed.err");
        ASSERT_EQ(resumed.wait(), 0) << read_text(dir / "resumed.err");
        EXPECT_EQ(read_text(dir / "resumed.log"), read_text(dir / "whole.log"));
        EXPECT_EQ(read_text(dir / "resumed.out"), read_text(dir / "whole.out"));
    }
}

// A checkpoint written by wall time (here every second), from a run then
// killed outright: resuming it gives the run never stopped.
TEST(ResumeByTime, GoesOnAsIfNeverStopped)
{
    const Program program = programs()[0];
    cli::TempDir dir;
    // No generation limit and a fitness out of reach: the run doesn't end by itself, so it is
    // still going when the first timed checkpoint appears.
    write_settings(program, dir / "never.json", 0, 1e30);
    Child killed(program.path,
                 {dir / "never.json", "--headless", "--log", dir / "killed.log", "--checkpoint", dir / "kept",
                  "--checkpoint-every", "1s"},
                 dir / "killed.out", dir / "killed.err");
    // The checksum stands at the end of a checkpoint, so finding it means that a whole one has
    // been written, not just a file created.
    ASSERT_TRUE(killed.wait_for([&] { return read_text(dir / "kept").find("\"checksum\"") != std::string::npos; }))
        << read_text(dir / "killed.err");
    // SIGKILL can't be caught, so the program has no chance to write a closing checkpoint; what is
    // resumed is one written by time.
    killed.send(SIGKILL);
    killed.wait();
    // Read again after the process is gone, because a later checkpoint may have replaced the one
    // seen while waiting. The count has to come from the very file that is resumed.
    const std::string kept = read_text(dir / "kept");
    const size_t at = kept.find("\"completed_generations\":");
    ASSERT_NE(at, std::string::npos);
    // 24 is the length of the quoted key with its colon; std::stoull skips blanks and stops at the
    // first character that is no digit.
    const uint64_t completed = std::stoull(kept.substr(at + 24));
    ASSERT_GE(completed, 1u);

    // The end is set from what the killed run reached: with 40 completed generations both runs
    // stop at 43, and the resumed one makes the last three.
    const std::string generations = "evolution.stop.generations=" + std::to_string(completed + 3);
    // Given to both runs, as never.json alone would let neither of them end.
    const std::vector<std::string> stop{"--set", "evolution.stop_by_gen=true", "--set", generations};
    std::vector<std::string> whole_args{dir / "never.json", "--headless", "--log", dir / "whole.log"};
    whole_args.insert(whole_args.end(), stop.begin(), stop.end());
    Child whole(program.path, whole_args, dir / "whole.out", dir / "whole.err");
    ASSERT_EQ(whole.wait(), 0) << read_text(dir / "whole.err");
    std::vector<std::string> resumed_args{dir / "never.json", "--headless", "--log", dir / "resumed.log", "--resume",
                                          dir / "kept"};
    resumed_args.insert(resumed_args.end(), stop.begin(), stop.end());
    Child resumed(program.path, resumed_args, dir / "resumed.out", dir / "resumed.err");
    ASSERT_EQ(resumed.wait(), 0) << read_text(dir / "resumed.err");
    EXPECT_EQ(read_text(dir / "resumed.log"), read_text(dir / "whole.log"));
    EXPECT_EQ(read_text(dir / "resumed.out"), read_text(dir / "whole.out"));
}

// Starts each test from the checkpoint of a finished run of three generations, made by the first
// program.
class BadCheckpoint : public testing::Test {
protected:
    void SetUp() override
    {
        tracker = programs()[0];
        write_settings(tracker, dir / "run.json", 3);
        Child kept(tracker.path, {dir / "run.json", "--headless", "--log", dir / "kept.log", "--checkpoint", dir / "kept"},
                   dir / "kept.out", dir / "kept.err");
        ASSERT_EQ(kept.wait(), 0) << read_text(dir / "kept.err");
        // The checkpoint's bytes, from which damaged copies are made and against which the file is
        // compared after a refusal.
        text = read_text(dir / "kept");
    }
    // Resumes from `file` with `program`; the status and standard error.
    std::pair<int, std::string> resume(const Program& program, const std::string& file,
                                       const std::vector<std::string>& extra = {})
    {
        // The settings are those of the kept run, so any difference comes from `program`, `file`
        // or `extra`. The output names are fixed, and a test that wants an earlier log in place
        // must write it to resumed.log beforehand.
        std::vector<std::string> args{dir / "run.json", "--headless", "--log", dir / "resumed.log", "--resume", file};
        args.insert(args.end(), extra.begin(), extra.end());
        Child child(program.path, args, dir / "resumed.out", dir / "resumed.err");
        const int status = child.wait();
        return {status, read_text(dir / "resumed.err")};
    }

    cli::TempDir dir;
    Program tracker;
    std::string text;
};

TEST_F(BadCheckpoint, DamagedFilesAreRefused)
{
    // One digit of a float changed, the end cut off, and no JSON at all.
    std::string changed = text;
    // 11 is the length of the searched text, so `at` is the first character of the value.
    const size_t at = changed.find("\"fitness\":\"") + 11;
    // Chosen so that the character differs whatever it was. It stays inside a JSON string, so the
    // file still parses and the checksum is what has to notice the change.
    changed[at] = changed[at] == '0' ? '1' : '0';
    // Each temporary stream closes at the end of its statement, so the files are complete before a
    // program reads them.
    std::ofstream(dir / "changed") << changed;
    std::ofstream(dir / "cut") << text.substr(0, text.size() / 2);
    std::ofstream(dir / "empty") << "";
    // The start of each message.
    const std::pair<std::string, std::string> cases[] = {
        {"changed", ": damaged checkpoint: its checksum does not match its content\n"},
        {"cut", ": damaged checkpoint: it ends before its checksum (cut short?)\n"},
        {"empty", ": not a checkpoint (no JSON object)\n"},
    };
    for (const auto& [name, message] : cases) {
        const auto [status, err] = resume(tracker, dir / name);
        EXPECT_EQ(status, 2) << name;
        // rfind from position 0 matches at the start alone, so the message may go on after the
        // part given here.
        EXPECT_EQ(err.rfind("tarvok: " + dir / name + message, 0), 0u) << err;
        EXPECT_EQ(read_text(dir / "resumed.out"), "") << "nothing runs";
    }
}

TEST_F(BadCheckpoint, OtherProgramsBuildsAndSettingsAreRefused)
{
    // The second program reads the first one's checkpoint. Only parts of the message are compared,
    // because what follows each program's name isn't fixed here.
    const auto [blind_status, blind_err] = resume(programs()[1], dir / "kept");
    EXPECT_EQ(blind_status, 2);
    EXPECT_NE(blind_err.find(": a checkpoint of tarvok "), std::string::npos) << blind_err;
    EXPECT_NE(blind_err.find(", not of tarvok-blind "), std::string::npos) << blind_err;

    // Each difference named as it is: a key the checkpoint's run did not
    // give is absent there; a seed of the same generator is still another
    // seed.
    const std::pair<std::string, std::string> settings_cases[] = {
        {"population.size=30", "\"population.size\" is 40 in the checkpoint and 30 now"},
        {"network.mutation_step=0.5", "\"network.mutation_step\" is absent in the checkpoint and 0.5 now"},
        {"seed=4294967297", "\"seed\" is 1 in the checkpoint and 4294967297 now; the run of a seed goes on with "
                            "that seed (--set seed=1)"},
    };
    // Here the whole message is compared, so exactly one difference may be named. The last seed is
    // 2^32 + 1, which has the same low 32 bits as 1; a comparison cut to 32 bits would miss it.
    for (const auto& [change, message] : settings_cases) {
        const auto [settings_status, settings_err] = resume(tracker, dir / "kept", {"--set", change});
        EXPECT_EQ(settings_status, 2);
        EXPECT_EQ(settings_err, "tarvok: " + dir / "kept" + ": made with other settings: " + message + "\n");
    }

    // A settings file is a JSON object, so it passes the check that stops the empty file and is
    // refused for lacking "program".
    const auto [file_status, file_err] = resume(tracker, dir / "run.json");
    EXPECT_EQ(file_status, 2);
    EXPECT_EQ(file_err, "tarvok: " + dir / "run.json" + ": not a checkpoint (no \"program\")\n");
}

// A refused resume happens before any output is opened: the log, the
// statistics and the checkpoint of an earlier run stay byte for byte.
TEST_F(BadCheckpoint, ARefusedResumeLeavesEveryOutputAsItWas)
{
    const std::string earlier_log = read_text(dir / "kept.log");
    std::ofstream(dir / "resumed.csv") << "generation,max\n1,-3\n";
    // The checkpoint to write is the file that holds the kept run, so opening it too early would
    // destroy the very run being resumed.
    const std::vector<std::string> outputs{"--stats", dir / "resumed.csv", "--checkpoint", dir / "kept"};
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"mistyped path", {}},
        {"other settings", {"--set", "population.size=30"}},
    };
    for (const auto& [name, sets] : cases) {
        SCOPED_TRACE(name);
        // resume() logs to this file, so it gets known content before each case.
        std::ofstream(dir / "resumed.log") << earlier_log;
        std::vector<std::string> extra = outputs;
        extra.insert(extra.end(), sets.begin(), sets.end());
        // kept.ckpt doesn't exist; the other case names a good checkpoint and is refused for its
        // settings.
        const std::string file = name == "mistyped path" ? dir / "kept.ckpt" : dir / "kept";
        const auto [status, err] = resume(tracker, file, extra);
        EXPECT_EQ(status, 2);
        EXPECT_NE(err.find(file + ": "), std::string::npos) << err;
        EXPECT_EQ(read_text(dir / "resumed.log"), earlier_log);
        EXPECT_EQ(read_text(dir / "resumed.csv"), "generation,max\n1,-3\n");
        EXPECT_EQ(read_text(dir / "kept"), text);
    }
}

// The keys of the stop rule may change: a finished run goes on.
TEST_F(BadCheckpoint, AFinishedRunCanBeExtended)
{
    // The reference makes five generations in one go. The resumed run below starts after the three
    // of SetUp and adds two, and its log must still hold all five.
    Child longer(tracker.path, {dir / "run.json", "--headless", "--log", dir / "longer.log", "--set",
                                "evolution.stop.generations=5"},
                 dir / "longer.out", dir / "longer.err");
    ASSERT_EQ(longer.wait(), 0);
    const auto [status, err] = resume(tracker, dir / "kept", {"--set", "evolution.stop.generations=5"});
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(read_text(dir / "resumed.log"), read_text(dir / "longer.log"));
}

// A checkpoint an earlier build wrote (tests/data/checkpoints/format-2)
// goes on, with one more restart, as the run asked for three never stopped.
TEST(CheckpointOfAnEarlierBuild, GoesOnAsTheRunNeverStopped)
{
    const std::string kept = std::string(SOURCE_DIR) + "/tests/data/checkpoints/format-2";
    const Program tracker = programs()[0];
    cli::TempDir dir;
    // The settings and the checkpoint are read from the source tree, while everything written goes
    // to the temporary directory. No --checkpoint is given, so the stored file stays as it is.
    const auto run = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args{kept + "/settings.json", "--headless", "--log", dir / (name + ".log"),
                                      "--set", "evolution.restarts=3"};
        args.insert(args.end(), extra.begin(), extra.end());
        Child child(tracker.path, args, dir / (name + ".out"), dir / (name + ".err"));
        return child.wait();
    };
    ASSERT_EQ(run("whole", {}), 0) << read_text(dir / "whole.err");
    ASSERT_EQ(run("resumed", {"--resume", kept + "/run.ckpt"}), 0) << read_text(dir / "resumed.err");
    EXPECT_EQ(read_text(dir / "resumed.log"), read_text(dir / "whole.log"));
    EXPECT_EQ(read_text(dir / "resumed.out"), read_text(dir / "whole.out"));
}

}  // namespace
}  // namespace progress_test
