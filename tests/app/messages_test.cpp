// Refusals that name the right thing, end to end: settings whose ranges
// could overflow a network, controllers the network cannot step, rules
// between keys that a --set broke, numbers and files taken for something
// else. Each ends with one line naming the fault, status 2, and every
// earlier file as it was; what the program writes it reads back.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// Every file below the folder with its content.
std::map<std::string, std::string> files_in(const TempDir& dir)
{
    // Keys are paths relative to the folder, with the full content as value, so comparing two of
    // these maps with == finds a file that was added, removed, renamed or changed. Directories are
    // skipped: an empty one left behind does not show.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), dir.path()).string()] = read_file(entry.path().string());
    return files;
}

// A neuron whose output depends on nothing it reads: every weight 0, bias -1.
std::string still_neuron(int weights, const std::string& field = "", const std::string& value = "")
{
    // The values are JSON literals held as text and pasted in without quotes, so a caller can pass
    // any spelling of a number. The map also fixes the order of the keys: they come out sorted by
    // name, after the weights.
    std::map<std::string, std::string> values = {{"bias", "-1"}, {"self_w", "0"}, {"layer_w", "0"},
                                                 {"gain", "1"},  {"time", "1"},   {"state", "0"}};
    // An entry that is already there is replaced, so only that one field differs from a still
    // neuron; a name not in the list would be added as a further key. With an empty `field` the
    // defaults stand.
    if (!field.empty())
        values[field] = value;
    std::string text = "{\"weights\": [";
    // The comma goes before each weight but the first. still_neuron(2) gives {"weights": [0, 0],
    // "bias": -1, "gain": 1, "layer_w": 0, "self_w": 0, "state": 0, "time": 1}.
    for (int i = 0; i < weights; ++i)
        text += std::string(i ? ", " : "") + "0";
    text += "]";
    for (const auto& [name, v] : values)
        text += ", \"" + name + "\": " + v;
    return text + "}";
}

// A controller of the built shape whose second hidden neuron has `field`
// set to `value`.
std::string controller_with(const std::string& field, const std::string& value)
{
    // The altered neuron comes second in the first layer, and both are counted from 0: this is why
    // the expected messages say "layer 0 neuron 1". Changing its place here means changing those
    // messages too.
    const std::string hidden = "[" + still_neuron(5) + ", " + still_neuron(5, field, value) + "]";
    const std::string output = "[" + still_neuron(2) + ", " + still_neuron(2) + "]";
    // The spelling "format": 1, with one blank after the colon, matters:
    // ControllerFormatJustAboveOne searches for exactly this text to replace it.
    return R"({"program": "tarvok", "kind": "tracker", "format": 1, "network": [)" + hidden + ", " + output +
           "]}\n";
}

// One row of the tables below. The last two members have defaults, so a row that needs no extra
// files and knows its whole message gives only the first four. If `names` is filled, `message` is
// just the beginning of the line and `names` checks the rest.
struct Fault {
    const char* name;
    std::vector<Change> file;       // changes to the settings file run.json
    std::vector<std::string> args;  // after the settings file and the outputs
    std::string message;            // the whole line after "tarvok: "
    // Files the case reads, made in the folder before the run.
    void (*prepare)(const TempDir&) = nullptr;
    // Instead of a message that holds figures of the machine: what the
    // line names, in this order.
    std::vector<std::string> names = {};
};

// GoogleTest finds this overload through the namespace of Fault and prints the row's name when a
// test fails. Without it the report would show the bytes of the struct.
void PrintTo(const Fault& fault, std::ostream* out)
{
    *out << fault.name;
}

const std::string FALLS = " (below, a neuron's state can fall so far that the network's sums overflow)";
// The ends themselves are allowed: AtTheLimits below runs with exactly -1e6 and 1e6, and with
// gains and time constants of exactly 0.001. A change to a limit has to be made here, in the
// messages and in that test.
const std::string WIDE = "must lie between -1000000 and 1000000 (beyond, the network's sums can overflow)";

// The single test body below runs once for each row of every table instantiated on this class.
// Each run makes its own TempDir, so the rows share no files and may run in any order.
class RefusedWithTheRightName : public testing::TestWithParam<Fault> {};

// An earlier run's log and saved controller are in the folder; the run
// would write both.
TEST_P(RefusedWithTheRightName, OneLineStatus2AndEveryEarlierFileKept)
{
    const Fault& fault = GetParam();
    TempDir dir;
    // The settings must be written before `prepare` is called: the checkpoint row starts the
    // program on run.json to make its input.
    write_file(dir / "run.json", tracker_settings(fault.file));
    write_file(dir / "run.log", "an earlier run's log\n");
    write_file(dir / "kept.json", "an earlier run's controller\n");
    if (fault.prepare)
        fault.prepare(dir);
    // Taken after `prepare` and before the run. Earlier, the files `prepare` makes would count as
    // changes; later, damage done by the run would already be part of the picture.
    const std::map<std::string, std::string> before = files_in(dir);

    // The names are relative and the command gets the folder along with them, so the expected
    // messages can say "run.json" or "bad.json" without the path of a temporary folder, which
    // differs from run to run.
    Command command{TARVOK, {"run.json", "--headless", "--log", "run.log", "--save-best", "kept.json"}, dir.path(), {}};
    command.args.insert(command.args.end(), fault.args.begin(), fault.args.end());
    const Outcome outcome = run(offscreen(command));
    // A process ended by a signal has no exit status worth comparing, so the test stops here and
    // reports the signal instead.
    ASSERT_TRUE(outcome.exited()) << "signal " << outcome.signal;
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.out, "");
    // Only a row without `names` knows its line to the last character. The checks after this one
    // hold for both kinds of row and are all that the memory row has.
    if (fault.names.empty()) {
        EXPECT_EQ(outcome.err, "tarvok: " + fault.message + "\n");
    }
    // rfind with position 0 can match only at the very start, so this asks whether the line begins
    // with the message, not whether it holds it somewhere.
    EXPECT_EQ(outcome.err.rfind("tarvok: " + fault.message, 0), 0u) << outcome.err;
    // The first newline must be the last character, which means exactly one line. For an empty
    // text both sides would be the largest size_t and compare equal; there it is the prefix check
    // above that fails.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    size_t at = 0;
    // Each search starts where the last match ended, which enforces the order. The loop must stop
    // at a name that is not found, since adding to npos would wrap round and restart the search
    // near the beginning.
    for (const std::string& name : fault.names) {
        at = outcome.err.find(name, at);
        ASSERT_NE(at, std::string::npos) << "\"" << name << "\" not named (in this order) in: " << outcome.err;
        at += name.size();
    }
    // Equality covers new files as well as old ones, so a temporary or lock file left behind by
    // the refused run fails the test too.
    EXPECT_EQ(files_in(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    RangesThatOverflow, RefusedWithTheRightName,
    testing::Values(
        Fault{"TimeConstantNearZero",
              {{"network.hidden.time_max", "2"}},
              {"--set", "network.hidden.time_min=1e-45"},
              "--set network.hidden.time_min=1e-45: \"network.hidden.time_min\" is 1e-45: a time constant must be "
              "at least 0.001" + FALLS},
        Fault{"OutputWeightsNearTheFloatsLimit",
              {{"network.output.weight_min", "-1.7e38"}, {"network.output.weight_max", "1.7e38"}},
              {},
              "run.json: \"network.output.weight_min\" is -1.7e38: " + WIDE},
        Fault{"HiddenWeightsPastTheFloatsLimit",
              {},
              {"--set", "network.hidden.weight_min=-3e38", "--set", "network.hidden.weight_max=3e38"},
              "--set network.hidden.weight_min=-3e38: \"network.hidden.weight_min\" is -3e38: " + WIDE},
        Fault{"GainOfZero",
              {{"network.output.gain_min", "0"}},
              {},
              "run.json: \"network.output.gain_min\" is 0: a gain must be at least 0.001" + FALLS},
        Fault{"ThresholdFarPastTheSensors",
              {{"network.timer.enabled", "true"}, {"network.timer.threshold_max", "1e30"}},
              {},
              "run.json: \"network.timer.threshold_max\" is 1e30: " + WIDE}),
    [](const auto& info) { return std::string(info.param.name); });

// A controller file is held to a looser rule than the settings: its time constant need only be
// above 0, not at least 0.001. The lambdas capture nothing because `prepare` is a plain function
// pointer, so each writes out its own value.
INSTANTIATE_TEST_SUITE_P(
    ControllersTheNetworkCannotStep, RefusedWithTheRightName,
    testing::Values(
        Fault{"TimeConstantZero", {}, {"--replay", "bad.json"},
              "bad.json: layer 0 neuron 1: \"time\" is 0: a time constant must be above 0",
              [](const TempDir& dir) { write_file(dir / "bad.json", controller_with("time", "0")); }},
        Fault{"TimeConstantNegative", {}, {"--replay", "bad.json", "--assess", "3"},
              "bad.json: layer 0 neuron 1: \"time\" is -1: a time constant must be above 0",
              [](const TempDir& dir) { write_file(dir / "bad.json", controller_with("time", "-1")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A rule between two keys, one of them from the file and one from --set:
// the override is named, then what it clashes with.
INSTANTIATE_TEST_SUITE_P(
    OverridesThatBreakARule, RefusedWithTheRightName,
    testing::Values(
        Fault{"MoreAdultsThanTheFilesChildren", {}, {"--set", "population.size=100", "--check"},
              "--set population.size=100: \"evolution.adult_sel_strat_settings.children_count\" is 6: adult "
              "selection 1 needs at least 100 children (\"population.size\" 100)"},
        Fault{"WeightMinAboveTheFilesMax",
              {{"network.hidden.weight_max", "10"}},
              {"--set", "network.hidden.weight_min=20", "--check"},
              "--set network.hidden.weight_min=20: \"network.hidden.weight_max\" is 10: the range's lower end lies "
              "above its upper end (\"network.hidden.weight_min\" is 20)"},
        Fault{"ThresholdMinAboveTheFilesMax",
              {{"network.timer.enabled", "true"}, {"network.timer.threshold_max", "5.5"}},
              {"--set", "network.timer.threshold_min=6", "--check"},
              "--set network.timer.threshold_min=6: \"network.timer.threshold_max\" is 5.5: the range's lower end "
              "lies above its upper end (\"network.timer.threshold_min\" is 6)"},
        Fault{"ChoiceUnderTheFilesRestartEnough",
              {{"score.restart_choice_balanced", "true"}, {"score.restart_enough", "85"}},
              {"--set", "score.restart_choice_balanced=false", "--check"},
              "--set score.restart_choice_balanced=false: \"score.restart_enough\" is 85: needs "
              "\"score.restart_choice_balanced\": true"},
        Fault{"IslandsBeyondMemory",
              // Every adult kept, no children: a generation's work is within
              // bounds, but 10^9 adults three times over fill no machine.
              {{"population.size", "10000000"},
               {"population.parent_count", "1"},
               {"evolution.adult_sel_strat", "6"},
               {"evolution.adult_sel_strat_settings.adult_preserve_count", "10000000"},
               {"evolution.adult_sel_strat_settings.children_count", "0"}},
              {"--set", "evolution.islands.count=100"},
              "--set evolution.islands.count=100: these settings need about ",
              nullptr,
              {"GiB of memory", "\"evolution.islands.count\" 100)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// 1e39 is an ordinary double but too large for a float, so it must be caught when it is narrowed.
// The "(3)" in the leading zero row is a position in the settings text, so that row depends on how
// tracker_settings lays it out. In the misspelt key row, std::nullopt takes the right key out so
// that only the wrong one remains.
INSTANTIATE_TEST_SUITE_P(
    TextsTakenForSomethingElse, RefusedWithTheRightName,
    testing::Values(
        Fault{"FloatPastItsLimitInTheFile", {{"evolution.stop.fitness", "1e39"}}, {},
              "run.json: \"evolution.stop.fitness\" is 1e39: out of range for a float, whose largest is "
              "3.4028235e+38"},
        Fault{"FloatPastItsLimitInAnOverride", {}, {"--set", "evolution.stop.fitness=-1e39"},
              "--set evolution.stop.fitness=-1e39: \"evolution.stop.fitness\" is -1e39: out of range for a float, "
              "whose largest is 3.4028235e+38"},
        Fault{"LeadingZeroInTheFile", {{"population.size", "040"}}, {}, "run.json(3): expected '}' or ','"},
        Fault{"LeadingZeroInAnOverride", {}, {"--set", "population.size=010"},
              "--set population.size=010: 010 is not a number as JSON writes it; the settings file refuses it too"},
        Fault{"MisspeltKeyInAnOverride", {}, {"--set", "evolution.mutation_rate=0.3"},
              "--set: unknown settings key \"evolution.mutation_rate\" (did you mean "
              "\"evolution.mutation_probability\"?)"},
        Fault{"MisspeltKeyInTheFile",
              {{"evolution.mutation_probability", std::nullopt}, {"evolution.mutation_rate", "0.3"}},
              {},
              "run.json: No such node (evolution.mutation_probability); the file has \"evolution.mutation_rate\""},
        Fault{"ControllerFormatJustAboveOne", {}, {"--replay", "bad.json"},
              "bad.json: format 1.0000000000000002 is not supported (this program reads format 1)",
              [](const TempDir& dir) {
                  std::string text = controller_with("bias", "-1");
                  // The 11 characters replaced are "format": 1 with its quotes. The new number is
                  // the next double above 1; read as a float or cut to an integer it would become
                  // 1 and pass for a supported format.
                  text.replace(text.find("\"format\": 1"), 11, "\"format\": 1.0000000000000002");
                  write_file(dir / "bad.json", text);
              }},
        Fault{"CheckpointGivenToReplay", {}, {"--replay", "run.ckpt"},
              "run.ckpt is a checkpoint, not a controller file; use --resume",
              [](const TempDir& dir) {
                  // A real checkpoint is made by a full run of the same settings. It logs to
                  // made.log so that run.log keeps the text of the earlier run.
                  const Outcome made = run(offscreen(
                      {TARVOK, {"run.json", "--headless", "--log", "made.log", "--checkpoint", "run.ckpt"}, dir.path(), {}}));
                  // A failed ASSERT leaves only this lambda, not the test that called it: the
                  // failure is recorded, and the replay is still tried.
                  ASSERT_EQ(made.exit_status, 0) << made.err;
              }}),
    [](const auto& info) { return std::string(info.param.name); });

// A gain of 0 steps fine, but no settings draw it: the replay names it on
// one line and goes on.
TEST(ReplayedControllers, AValueOutsideTheSettingsIsNamedAndUsedAsItIs)
{
    TempDir dir;
    write_file(dir / "gain.json", controller_with("gain", "0"));
    write_file(dir / "run.json", tracker_settings());
    const Outcome o =
        run(offscreen({TARVOK, {"run.json", "--headless", "--replay", "gain.json", "--assess", "2"}, dir.path(), {}}));
    EXPECT_EQ(o.exit_status, 0);
    // The exact match also shows that nothing else is named: the other hidden neuron has gain 1,
    // the lower end of [1, 5], so the ends count as inside.
    EXPECT_EQ(o.err,
              "tarvok: gain.json: layer 0 neuron 1: gain 0 is outside [1, 5], the range of these settings; used as "
              "it is\n");
    EXPECT_NE(o.out.find("Assessment on 2 unseen worlds"), std::string::npos) << o.out;
    // A value within the ranges of the settings the replay reads is not named.
    write_file(dir / "bias.json", controller_with("bias", "0.5"));
    const Outcome narrow = run(offscreen({TARVOK, {"run.json", "--headless", "--replay", "bias.json"}, dir.path(), {}}));
    EXPECT_EQ(narrow.exit_status, 0);
    EXPECT_EQ(narrow.err,
              "tarvok: bias.json: layer 0 neuron 1: bias 0.5 is outside [-10, 0], the range of these settings; used "
              "as it is\n");
    // The same file as before, but the override widens the bias range from [-10, 0] to [-10, 1],
    // which takes in 0.5. The range compared with is thus the one after overrides, not the one in
    // run.json.
    const Outcome wide = run(offscreen(
        {TARVOK, {"run.json", "--headless", "--replay", "bias.json", "--set", "network.hidden.bias_max=1"}, dir.path(), {}}));
    EXPECT_EQ(wide.exit_status, 0);
    EXPECT_EQ(wide.err, "");
}

// A run at every limit the settings allow, the states left to run on from
// run to run: its saved controller replays and its checkpoint resumes
// without a word.
TEST(AtTheLimits, EveryFileTheRunWritesIsReadBack)
{
    TempDir dir;
    std::vector<Change> limits = {{"evaluation.reset_state", "false"},
                                  {"network.hidden.neurons", "8"},
                                  {"network.hidden.recurrent", "true"},
                                  {"network.timer.enabled", "true"},
                                  {"network.timer.threshold_min", "-1e6"},
                                  {"network.timer.threshold_max", "1e6"},
                                  {"network.mutation_step", "1"},
                                  {"rep_per_gen", "3"}};
    // Two layers times eight keys add sixteen changes, such as "network.hidden.weight_min" set to
    // -1e6. The std::string at the front of the sum is needed, because two plain C strings cannot
    // be joined with +.
    for (const char* kind : {"hidden", "output"})
        for (const auto& [key, value] :
             {std::pair{"weight_min", "-1e6"}, std::pair{"weight_max", "1e6"}, std::pair{"bias_min", "-1e6"},
              std::pair{"bias_max", "1e6"}, std::pair{"gain_min", "0.001"}, std::pair{"gain_max", "1e6"},
              std::pair{"time_min", "0.001"}, std::pair{"time_max", "1e6"}})
            limits.push_back({std::string("network.") + kind + "." + key, value});
    const RunResult made =
        run_headless(TARVOK, dir, tracker_settings(limits), "run", {"--save-best", "best.json", "--checkpoint", "run.ckpt"});
    // The replay and the resume below read the files this run writes, so without them there is
    // nothing left to test.
    ASSERT_EQ(made.outcome.exit_status, 0) << made.outcome.err;
    EXPECT_EQ(made.outcome.err, "");
    // JSON has no number for infinity or NaN, and null is what commonly takes their place. Finding
    // it would point to a value that overflowed during the run.
    EXPECT_EQ(read_file(dir / "best.json").find("null"), std::string::npos);

    const Outcome replayed =
        run(offscreen({TARVOK, {"run.json", "--headless", "--replay", "best.json", "--assess", "2"}, dir.path(), {}}));
    EXPECT_EQ(replayed.exit_status, 0);
    // Silence means more than a readable file: a replay names values outside the ranges of its
    // settings, as the test above shows, so an empty text says that evolution kept the saved
    // controller within the limits.
    EXPECT_EQ(replayed.err, "");
    // The run reads run.ckpt and writes its own checkpoint under the same name, so resuming must
    // cope with its input also being its output.
    const RunResult resumed = run_headless(TARVOK, dir, tracker_settings(limits), "run",
                                           {"--set", "evolution.stop.generations=5", "--resume", "run.ckpt",
                                            "--checkpoint", "run.ckpt"});
    EXPECT_EQ(resumed.outcome.exit_status, 0);
    EXPECT_EQ(resumed.outcome.err, "");
}

}  // namespace
}  // namespace cli

namespace cli {
namespace {

// Settings that run but where one key cancels another: --check (and the
// run) say so in one line, and go on.
struct Defeat {
    const char* name;
    // Each entry is only "key=value"; the test puts a --set before each one.
    std::vector<std::string> sets;  // --set overrides of the plain settings
    std::string line;               // the whole line after "tarvok: run.json: "
};

void PrintTo(const Defeat& defeat, std::ostream* out)
{
    *out << defeat.name;
}

class SettingsThatDefeatThemselves : public testing::TestWithParam<Defeat> {};

TEST_P(SettingsThatDefeatThemselves, AreSaidInOneLine)
{
    TempDir dir;
    write_file(dir / "run.json", tracker_settings());
    std::vector<std::string> args{"run.json", "--check"};
    // Every override needs its own --set, so a row with four entries adds eight arguments.
    for (const std::string& set : GetParam().sets)
        args.insert(args.end(), {"--set", set});
    const Outcome outcome = run({TARVOK, args, dir.path(), {}});
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    // The text searched for runs from "tarvok:" to the newline, so the wording must match to the
    // end of the line, while other lines may stand beside it. The line speaks of run.json even
    // though the values come from --set.
    EXPECT_NE(outcome.err.find("tarvok: run.json: " + GetParam().line + "\n"), std::string::npos) << outcome.err;
}

// Settings as --check writes them out, every default given, say nothing.
TEST(SettingsThatDefeatThemselves, NotTheDefaultsAsCheckWritesThem)
{
    TempDir dir;
    write_file(dir / "run.json", tracker_settings());
    const Outcome check = run({TARVOK, {"run.json", "--check"}, dir.path(), {}});
    ASSERT_EQ(check.exit_status, 0) << check.err;
    // The output is used as a settings file just as it is, so --check may print nothing but the
    // settings on standard output.
    write_file(dir / "checked.json", check.out);
    const Outcome again = run({TARVOK, {"checked.json", "--check"}, dir.path(), {}});
    EXPECT_EQ(again.exit_status, 0);
    EXPECT_EQ(again.err, "");
    // Checking the written settings must give the same text again, byte for byte. A default that
    // changed when written and read back would show here.
    EXPECT_EQ(again.out, check.out);
}

// The prefix "Cases" puts these rows in a suite of their own, apart from the plain TEST of the
// same name; GoogleTest wants one fixture class per suite. In the last row, 100 generations in
// each of 2 restarts make the 200 of the message, fewer than the interval of 5000, so no migration
// comes due.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsThatDefeatThemselves,
    testing::Values(
        Defeat{"ChoiceRunsWithoutRestarts",
               {"evolution.restart_choice_runs=50"},
               "\"evolution.restart_choice_runs\" 50 has no effect: with \"evolution.restarts\" 1 no leader is chosen"},
        Defeat{"MigrationOfOneIsland",
               {"evolution.islands.migrants=2"},
               "\"evolution.islands.migration_interval\" and \"evolution.islands.migrants\" have no effect: with "
               "\"evolution.islands.count\" 1 no island sends migrants"},
        Defeat{"NoMigrants",
               {"evolution.islands.count=2", "evolution.islands.migrants=0"},
               "\"evolution.islands.count\" 2 with \"evolution.islands.migrants\" 0: the islands never exchange an "
               "adult and evolve as separate populations"},
        Defeat{"MigrationAfterTheRun",
               {"evolution.islands.count=2", "evolution.islands.migration_interval=5000",
                "evolution.stop.generations=100", "evolution.restarts=2"},
               "\"evolution.islands.count\" 2 with \"evolution.islands.migration_interval\" 5000, more than the "
               "run's 200 generations: the islands never exchange an adult and evolve as separate populations"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli
