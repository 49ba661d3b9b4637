// Keeping, reloading and assessing tracker controllers with the real program.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "tarvok/land.h"
#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// Runs the real program in temporary folders and compares its files and printed text with what
// they must be. Evolved controllers are saved, replayed and saved again, so that the first run is
// the reference for the second. Where a result has to be known beforehand, still_controller()
// supplies a pad that never moves, and the test steps Tarvok_land itself to work out the expected
// text. The remaining tests give the program files or paths it must refuse, with exit status 2 and
// nothing on standard output. Relative file names work because dir.path() is passed to run() as
// the folder to work in.
const char* const PROGRAM = PROGRAM_UNDER_TEST;

// Cuts away the report on the generations before the summary and an assessment after it. Without
// an assessment find() gives npos, and the huge count left after subtracting `at` makes substr()
// run to the end of the text.
std::string summary_of(const std::string& out)
{
    const size_t at = out.find("Individual:");
    return at == std::string::npos ? "" : out.substr(at, out.find("Assessment") - at);
}

// A neuron whose output does not depend on its inputs or state: all weights
// 0, bias -1, no self or lateral connection.
std::string still_neuron(int weights)
{
    std::string w;
    for (int i = 0; i < weights; ++i)
        w += std::string(i ? ", " : "") + "0";
    // The test of bad files edits this text by exact match, spaces included. If the spelling
    // changes here, its find() gives npos and replace() throws std::out_of_range.
    return R"({"weights": [)" + w +
           R"(], "bias": -1, "self_w": 0, "layer_w": 0, "gain": 1, "time": 1, "state": 0})";
}

// Both outputs are equal and not zero: every step moves the pad 0 columns.
std::string still_controller()
{
    // A hidden neuron needs five weights in the default shape, an output neuron two, one for each
    // hidden neuron.
    const std::string hidden = "[" + still_neuron(5) + ", " + still_neuron(5) + "]";
    const std::string output = "[" + still_neuron(2) + ", " + still_neuron(2) + "]";
    return R"({"program": "tarvok", "kind": "tracker", "format": 1, "network": [)" + hidden + ", " + output +
           "]}";
}

TEST(KeepTracker, SavedControllerReplaysIdenticallyAndSavesBackToTheSameBytes)
{
    TempDir dir;
    const std::string settings = tracker_settings({{"evolution.stop.generations", "4"}});
    // run_headless() leaves the settings in the folder as run.json, named after "run", and the
    // replay below reads them there.
    const RunResult evolved = run_headless(PROGRAM, dir, settings, "run", {"--save-best", dir / "best.json"});
    ASSERT_EQ(evolved.outcome.exit_status, 0) << evolved.outcome.err;
    const std::string saved = read_file(dir / "best.json");
    EXPECT_NE(saved.find("\"program\": \"tarvok\""), std::string::npos);
    EXPECT_NE(saved.find("\"format\": 1"), std::string::npos);
    EXPECT_NE(saved.find("\"state\""), std::string::npos);

    // The log named on the command line exists beforehand with known content, so that even
    // emptying it would be noticed.
    write_file(dir / "replay.log", "kept");
    const Outcome replay = run({PROGRAM, {"run.json", "--headless", "--log", "replay.log", "--replay", "best.json",
                                         "--save-best", "again.json"},
                                dir.path(), {}});
    ASSERT_EQ(replay.exit_status, 0) << replay.err;
    EXPECT_EQ(replay.out, summary_of(evolved.outcome.out)) << "no closing report, the same summary";
    EXPECT_EQ(read_file(dir / "replay.log"), "kept") << "a replay writes no log";
    // Every float is written with enough digits to come back bit for bit.
    EXPECT_EQ(read_file(dir / "again.json"), saved);
}

TEST(KeepTracker, ShapedControllerSaysItsShapeAndReplaysWithoutTheKeys)
{
    TempDir dir;
    const std::string settings =
        tracker_settings({{"evolution.stop.generations", "3"}, {"network.hidden.neurons", "3"},
                          {"network.hidden.recurrent", "true"}, {"network.timer.enabled", "true"},
                          {"network.output.bias_max", "5"}});
    const RunResult evolved = run_headless(PROGRAM, dir, settings, "run", {"--save-best", dir / "best.json"});
    ASSERT_EQ(evolved.outcome.exit_status, 0) << evolved.outcome.err;
    const std::string saved = read_file(dir / "best.json");
    EXPECT_NE(saved.find("\"hidden_neurons\": 3"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"timer\""), std::string::npos) << saved;
    EXPECT_NE(evolved.outcome.out.find("timer: threshold: "), std::string::npos);

    // The replay's settings know nothing of the shape: the file says it.
    write_file(dir / "plain.json", tracker_settings());
    const Outcome replay =
        run({PROGRAM, {"plain.json", "--headless", "--replay", "best.json", "--save-best", "again.json"}, dir.path(), {}});
    ASSERT_EQ(replay.exit_status, 0) << replay.err;
    // The same summary shows that the network was rebuilt in its saved shape, and the same bytes
    // below that the shape is written out again.
    EXPECT_EQ(replay.out, summary_of(evolved.outcome.out));
    EXPECT_EQ(read_file(dir / "again.json"), saved);
}

TEST(KeepTracker, BlindBuildReadsTheTrackerControllerAndTheAgentDoesNot)
{
    TempDir dir;
    write_file(dir / "still.json", still_controller());
    write_file(dir / "run.json", tracker_settings());
    // The file names tarvok as its program, yet the blind build has to accept it, as both builds
    // share the kind "tracker".
    const Outcome blind = run({TARVOK_BLIND, {"run.json", "--headless", "--replay", "still.json"}, dir.path(), {}});
    EXPECT_EQ(blind.exit_status, 0) << blind.err;
    const Outcome agent = run({AGENT_UNDER_TEST, {"run.json", "--headless", "--replay", "still.json"}, dir.path(), {}});
    EXPECT_EQ(agent.exit_status, 2);
}

// The counters a pad that never moves collects in 601 steps of the world of
// `seed`, as the summary prints them.
std::string still_collected(uint64_t seed)
{
    Tarvok_land land(seed);
    uint64_t counters[13] = {};
    // The replay takes 601 steps, 0 to 600, while a run of the assessment takes 600; the two loops
    // in this file differ for that reason.
    for (int step = 0; step <= 600; ++step) {
        const int result = land.step(RIGHT, 0);
        // Results from -6 to +6 go to the indexes 0 to 12, so +3 is counted at 9 and a partial
        // landing, 0, at 6. NOTHING is no landing and must not reach the array.
        if (result != NOTHING)
            ++counters[result + 6];
    }
    const char* const labels[13] = {"-6: ", "-5: ", "-4: ", "-3: ", "-2: ", "-1: ", "partially fallen: ",
                                    "+1: ", "+2: ", "+3: ", "+4: ", "+5: ", "+6: "};
    std::string out = "Collected:\n";
    for (int k = 0; k < 13; ++k)
        out += labels[k] + std::to_string(counters[k]) + "\n";
    return out;
}

// --world-seed replays on the world of its choice, and a controller saved
// from such a run names that world, so its replay shows it again.
TEST(KeepTracker, WorldSeedChoosesTheReplayWorldAndIsKept)
{
    TempDir dir;
    write_file(dir / "still.json", still_controller());
    // still_collected() only steps the land and never pulls, so pulls have to be off for the two
    // to agree.
    write_file(dir / "run.json", tracker_settings({{"pull", "false"}}));
    const auto replay = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args{"run.json", "--headless", "--replay", "still.json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome o = run({PROGRAM, args, dir.path(), {}});
        EXPECT_EQ(o.exit_status, 0) << o.err;
        // The part before "Collected:" describes the controller; from there on the output must
        // match still_collected() to its last character.
        return o.out.substr(o.out.find("Collected:"));
    };
    EXPECT_EQ(replay({}), still_collected(0));
    EXPECT_EQ(replay({"--world-seed", "77"}), still_collected(77));

    // This writes run.json anew with the default settings, so the last replay below no longer runs
    // with "pull" false.
    const RunResult evolved = run_headless(PROGRAM, dir, tracker_settings(), "run",
                                           {"--world-seed", "9", "--save-best", dir / "best.json"});
    ASSERT_EQ(evolved.outcome.exit_status, 0) << evolved.outcome.err;
    EXPECT_NE(read_file(dir / "best.json").find("\"world_seed\": \"9\""), std::string::npos);
    // No --world-seed is given here: if the seed in the file were ignored, the replay would show
    // world 0 instead of world 9.
    const Outcome replayed = run({PROGRAM, {"run.json", "--headless", "--replay", "best.json"}, dir.path(), {}});
    EXPECT_EQ(replayed.out, summary_of(evolved.outcome.out));
}

// What the assessment must report for a pad that never moves, worked out
// from the unseen worlds themselves, scored with the weights for runs
// without pulls.
std::string expected_still_assessment(uint64_t worlds)
{
    // In the order of the counters, from -6 to +6: a result of +1 scores 5, a partial landing -20
    // and a result of +5 scores -10.
    const float weights[13] = {1, 1, -2, -2, -2, -2, -20, 5, 1, 1, 1, -10, -12};
    uint64_t resolved = 0, small = 0, caught = 0, big = 0, avoided = 0, partly = 0;
    double score_sum = 0.0;
    for (uint64_t w = 0; w < worlds; ++w) {
        Tarvok_land land(1000000 + w);
        uint64_t counters[13] = {};
        for (int step = 0; step < 600; ++step) {
            // Read before the step, so that f.l is the size of the object the result is about and
            // not of one that follows it.
            const Falling_object f = land.getF();
            const int result = land.step(RIGHT, 0);
            if (result == NOTHING)
                continue;
            ++counters[result + 6];
            ++resolved;
            // A partial landing counts as resolved and as small or big, but neither as caught nor
            // as avoided, since 0 is neither above nor below 0. It therefore lowers the share of
            // its size.
            partly += result == 0;
            if (f.l <= 4) {
                ++small;
                caught += result > 0;
            } else {
                ++big;
                avoided += result < 0;
            }
        }
        float score = 0.0f;
        // The float sum is exact: at most 600 results weighing at most 20 each stay within 12000,
        // far below the 2^24 up to which a float holds every whole number.
        for (int k = 0; k < 13; ++k)
            score = score + float(counters[k]) * weights[k];
        score_sum += score;
    }
    const auto share = [](uint64_t part, uint64_t whole) {
        // Its own stream keeps the fixed single decimal away from the mean score, which is printed
        // in the default format. One of three gives "33.3% (1 of 3)"; `whole` must not be 0.
        std::ostringstream out;
        out << std::fixed << std::setprecision(1) << 100.0 * double(part) / double(whole) << "% (" << part
            << " of " << whole << ")";
        return out.str();
    };
    std::ostringstream out;
    out << "Assessment on " << worlds << " unseen worlds (seeds 1000000 to " << 1000000 + worlds - 1 << "):\n"
        << "Objects resolved: " << resolved << "\n"
        << "Small objects caught: " << share(caught, small) << "\n"
        << "Big objects avoided: " << share(avoided, big) << "\n"
        << "Landed partly on the pad: " << share(partly, resolved) << "\n"
        << "Mean score per run: " << score_sum / double(worlds) << "\n";
    return out.str();
}

TEST(KeepTracker, AssessmentOfAPadThatNeverMoves)
{
    TempDir dir;
    write_file(dir / "still.json", still_controller());
    write_file(dir / "run.json", tracker_settings({{"pull", "false"}}));
    const Outcome outcome =
        run({PROGRAM, {"run.json", "--headless", "--replay", "still.json", "--assess", "3"}, dir.path(), {}});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    const size_t at = outcome.out.find("Assessment on");
    ASSERT_NE(at, std::string::npos) << outcome.out;
    const std::string report = outcome.out.substr(at);
    EXPECT_EQ(report, expected_still_assessment(3));
    EXPECT_EQ(outcome.out.find("Individual:"), 0u) << "the replay's summary comes first";
    // 42 objects per run of 600 steps.
    EXPECT_NE(report.find("Objects resolved: 126\n"), std::string::npos);
}

// With "pull" on, the assessment says how often the pad pulled: a pad that
// never moves pulls at every step, each time an object still in the air.
TEST(KeepTracker, AssessmentCountsPulls)
{
    TempDir dir;
    write_file(dir / "still.json", still_controller());
    write_file(dir / "run.json", tracker_settings({{"pull", "true"}}));
    const Outcome o =
        run({PROGRAM, {"run.json", "--headless", "--replay", "still.json", "--assess", "2"}, dir.path(), {}});
    ASSERT_EQ(o.exit_status, 0) << o.err;
    // One object is resolved at every step, so 2 worlds of 600 steps give 1200, where pads without
    // pulls get 42 per world.
    EXPECT_NE(o.out.find("Objects resolved: 1200\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Pulled down before landing: 100.0% (1200 of 1200), 600 per run\n"), std::string::npos)
        << o.out;

    write_file(dir / "run.json", tracker_settings({{"pull", "false"}}));
    const Outcome plain =
        run({PROGRAM, {"run.json", "--headless", "--replay", "still.json", "--assess", "2"}, dir.path(), {}});
    EXPECT_EQ(plain.out.find("Pulled"), std::string::npos) << "no pulls without \"pull\"";
}

// A FIFO without a writer would block the reader forever, and /dev/zero
// would fill memory: both are refused at once.
TEST(KeepTracker, ControllerFilesMustBeRegularFiles)
{
    TempDir dir;
    write_file(dir / "run.json", tracker_settings());
    ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"fifo.json", "tarvok: fifo.json: cannot open file (a FIFO, not a regular file)\n"},
        {"/dev/zero", "tarvok: /dev/zero: cannot open file (a character device, not a regular file)\n"},
    };
    for (const auto& [file, message] : cases) {
        const Outcome o = run({PROGRAM, {"run.json", "--headless", "--replay", file}, dir.path(), {}});
        // Both files are refused before any output, and the message repeats the name just as it
        // was given on the command line.
        EXPECT_EQ(o.exit_status, 2);
        EXPECT_EQ(o.err, message);
        EXPECT_EQ(o.out, "");
    }
}

TEST(KeepTracker, BadControllerFilesAreRefusedAndNothingIsWrittenOver)
{
    struct Case {
        const char* name;
        std::string content;
        const char* message;
    };
    std::string missing_gain = still_controller();
    // The four edits each break one thing in a valid controller. The first three change only the
    // first match, which is in the first hidden neuron; the 11 characters here include the comma
    // and space, so the rest stays valid JSON.
    missing_gain.replace(missing_gain.find("\"gain\": 1, "), 11, "");
    std::string text_gain = still_controller();
    text_gain.replace(text_gain.find("\"gain\": 1"), 9, "\"gain\": \"x\"");
    std::string six_weights = still_controller();
    six_weights.replace(six_weights.find("0, 0, 0, 0, 0"), 13, "0, 0, 0, 0, 0, 0");
    std::string three_layers = still_controller();
    // The last "]}" closes the network and the whole object; putting ", []" before it adds an
    // empty third layer.
    three_layers.replace(three_layers.rfind("]}"), 2, ", []]}");
    const Case cases[] = {
        {"not JSON", "{\"program\": ", "not JSON"},
        {"repeated key", R"({"program": "tarvok", "kind": "tracker", "format": 1, "network": [], "network": []})",
         "key \"network\" is given more than once"},
        {"agent's controller", R"({"program": "agent", "kind": "flatland", "format": 1, "network": []})",
         "a controller of agent"},
        {"no network", R"({"program": "tarvok", "kind": "tracker", "format": 1})", "missing field \"network\""},
        {"missing gain", missing_gain, "missing field \"gain\""},
        {"gain not a number", text_gain, "\"gain\" is not a number"},
        {"six weights", six_weights, "has 6 weights, expected 5"},
        {"three layers", three_layers, "3 layers, expected 2"},
        {"later format", R"({"program": "tarvok", "kind": "tracker", "format": 2, "network": []})",
         "format 2 is not supported"},
        {"format as text", R"({"program": "tarvok", "kind": "tracker", "format": "1", "network": []})",
         "\"format\" is \"1\": not a number"},
        {"no format", R"({"program": "tarvok", "kind": "tracker", "network": []})", "missing field \"format\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "bad.json", c.content);
        write_file(dir / "run.json", tracker_settings());
        // Stands for a controller saved earlier: a refused replay must leave the file named by
        // --save-best untouched.
        write_file(dir / "kept.json", "kept");
        const Outcome outcome = run(
            {PROGRAM, {"run.json", "--headless", "--replay", "bad.json", "--save-best", "kept.json"}, dir.path(), {}});
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_EQ(outcome.out, "");
        // rfind() with position 0 looks only at the start, so the message has to begin with the
        // program and the file. Each case then adds the fragment it expects, and the whole must be
        // a single line.
        EXPECT_EQ(outcome.err.rfind("tarvok: bad.json: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(read_file(dir / "kept.json"), "kept");
    }
}

TEST(KeepTracker, SavingIntoAMissingFolderIsRefusedBeforeTheRun)
{
    TempDir dir;
    const RunResult result = run_headless(PROGRAM, dir, tracker_settings(), "run",
                                          {"--save-best", dir / "no-such-folder/best.json"});
    EXPECT_EQ(result.outcome.exit_status, 2);
    EXPECT_NE(result.outcome.err.find("no-such-folder/best.json"), std::string::npos) << result.outcome.err;
    EXPECT_EQ(result.outcome.out, "");
    // No log means the evolution never started: the path is checked first, so a long run cannot
    // end with nowhere to save its result.
    EXPECT_FALSE(file_exists(dir / "run.log"));
}

}  // namespace
}  // namespace cli
