// Keeping, reloading and assessing agent controllers with the real program.

#include <gtest/gtest.h>

#include <sstream>

#include "agent/flatland.h"
#include "tests/app/run_program.h"

namespace cli {
namespace {

const char* const PROGRAM = PROGRAM_UNDER_TEST;

std::string agent_settings(bool final_regenerate)
{
    return std::string(R"({
  "population": {"size": 8, "parent_count": 8},
  "evolution": {
    "mutation_probability": 0.5, "crossover_probability": 0, "crossover_position_random": false,
    "adult_sel_strat": 6,
    "adult_sel_strat_settings": {"children_count": 8, "adult_preserve_count": 2},
    "parent_sel_strat": 7,
    "stop_by_gen": true, "stop": {"generations": 5, "fitness": 1}
  },
  "rep_per_gen": 2,
  "network": {"internal_layers_count": 1, "0": 3},
  "seed": 3,
  "final_regenerate": )") +
           (final_regenerate ? "true" : "false") + "\n}\n";
}

// All weights 0: the outputs are the biases (0, 0.2, 0), so the agent always
// goes straight on.
std::string straight_controller()
{
    const std::string input = R"([{"weights": [1], "bias": 0}, {"weights": [1], "bias": 0}, {"weights": [1], "bias": 0}])";
    const std::string output =
        R"([{"weights": [0, 0, 0], "bias": 0}, {"weights": [0, 0, 0], "bias": 0.2}, {"weights": [0, 0, 0], "bias": 0}])";
    return R"({"program": "agent", "kind": "flatland", "format": 1, "network": [)" + input + ", " + output + "]}";
}

TEST(KeepAgent, SavedControllerReplaysIdenticallyAndSavesBackToTheSameBytes)
{
    TempDir dir;
    write_file(dir / "run.json", agent_settings(false));
    const Outcome evolved =
        run({PROGRAM, {"run.json", "--headless", "--log", "run.log", "--save-best", "best.json"}, dir.path(), {}});
    ASSERT_EQ(evolved.exit_status, 0) << evolved.err;
    const Outcome replayed =
        run({PROGRAM, {"run.json", "--headless", "--replay", "best.json", "--save-best", "again.json"}, dir.path(), {}});
    ASSERT_EQ(replayed.exit_status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, evolved.out.substr(evolved.out.find("Individual:")));
    EXPECT_EQ(read_file(dir / "again.json"), read_file(dir / "best.json"));
}

// With "final_regenerate" the run's replay world is drawn at random: the
// saved controller names it, and its replay shows the run's replay again.
TEST(KeepAgent, SavedControllerReplaysTheWorldItsRunShowed)
{
    TempDir dir;
    write_file(dir / "run.json", agent_settings(true));
    const Outcome evolved =
        run({PROGRAM, {"run.json", "--headless", "--log", "run.log", "--save-best", "best.json"}, dir.path(), {}});
    ASSERT_EQ(evolved.exit_status, 0) << evolved.err;
    EXPECT_NE(read_file(dir / "best.json").find("\"world_seed\": \""), std::string::npos);
    const Outcome replayed = run({PROGRAM, {"run.json", "--headless", "--replay", "best.json"}, dir.path(), {}});
    ASSERT_EQ(replayed.exit_status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, evolved.out.substr(evolved.out.find("Individual:")));
}

// --world-seed replays any controller on the world of its choice.
TEST(KeepAgent, WorldSeedChoosesTheReplayWorld)
{
    TempDir dir;
    write_file(dir / "run.json", agent_settings(false));
    write_file(dir / "straight.json", straight_controller());
    const auto replay = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args{"run.json", "--headless", "--replay", "straight.json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome o = run({PROGRAM, args, dir.path(), {}});
        EXPECT_EQ(o.exit_status, 0) << o.err;
        return o.out.substr(o.out.find("Eaten:"));
    };
    // Going straight for 61 steps eats what one line of the world holds.
    for (const uint64_t seed : {0, 5, 123456}) {
        const Flatland world(static_cast<int>(seed));
        const Coordinates c = world.getC();
        uint64_t food = 0, poison = 0;
        for (uint64_t k = 1; k <= SIZE; ++k) {
            const bool vertical = c._o == UP || c._o == BOTTOM;
            const int step = (c._o == UP || c._o == RIGHT) ? 1 : int(SIZE) - 1;
            const size_t x = vertical ? c._x : (c._x + k * step) % SIZE;
            const size_t y = vertical ? (c._y + k * step) % SIZE : c._y;
            food += world.getPosition(y, x) == FOOD;
            poison += world.getPosition(y, x) == POISSON;
        }
        EXPECT_EQ(replay({"--world-seed", std::to_string(seed)}),
                  "Eaten: food: " + std::to_string(food) + " poisson: " + std::to_string(poison) + "\n")
            << "seed " << seed;
    }
    EXPECT_EQ(replay({}), replay({"--world-seed", "0"})) << "the arrival world is world 0";
}

// A linear controller that is the greedy rule: each output reads its own
// cell (food 1, empty 0, poison -1), straight's bias 0.2 wins its ties and
// left wins over right as the first of equals.
std::string greedy_controller()
{
    const std::string input = R"([{"weights": [1], "bias": 0}, {"weights": [1], "bias": 0}, {"weights": [1], "bias": 0}])";
    const std::string output =
        R"([{"weights": [1, 0, 0], "bias": 0}, {"weights": [0, 1, 0], "bias": 0.2}, {"weights": [0, 0, 1], "bias": 0}])";
    return R"({"program": "agent", "kind": "flatland", "format": 1, "network": [)" + input + ", " + output + "]}";
}

// --reference assesses the greedy rule on the same worlds: a controller that
// is that rule gets exactly its figures, one that goes straight others.
TEST(KeepAgent, ReferenceRuleIsAssessedBesideTheController)
{
    TempDir dir;
    write_file(dir / "run.json", agent_settings(false));
    write_file(dir / "greedy.json", greedy_controller());
    write_file(dir / "straight.json", straight_controller());
    const auto assess = [&](const std::string& file) {
        const Outcome o = run({PROGRAM, {"run.json", "--headless", "--replay", file, "--assess", "50", "--reference"},
                               dir.path(), {}});
        EXPECT_EQ(o.exit_status, 0) << o.err;
        return o.out.substr(o.out.find("Assessment on"));
    };
    const std::string greedy = assess("greedy.json");
    for (const char* line : {"Food eaten per run: ", "Poison eaten per run: ", "Mean fitness per run: "}) {
        const size_t at = greedy.find(line) + std::string(line).size();
        const std::string figure = greedy.substr(at, greedy.find_first_of(" \n", at) - at);
        const size_t end = greedy.find('\n', at);
        EXPECT_NE(greedy.substr(at, end - at).find("(reference rule: " + figure + ")"), std::string::npos)
            << greedy;
    }
    EXPECT_NE(assess("straight.json"), greedy);

    const Outcome without = run({PROGRAM, {"run.json", "--headless", "--replay", "greedy.json", "--reference"},
                                 dir.path(), {}});
    EXPECT_EQ(without.exit_status, 2);
    EXPECT_EQ(without.err, "agent: --reference needs --assess N\n");
}

TEST(KeepAgent, AssessmentOfAnAgentThatAlwaysGoesStraight)
{
    // Going straight for 60 steps on a 10 by 10 torus walks one line of ten
    // cells six times: everything on that line is eaten once, the start cell
    // included (entered on the tenth step).
    const uint64_t worlds = 4;
    uint64_t food = 0, poison = 0, food_lying = 0, poison_lying = 0;
    for (uint64_t w = 0; w < worlds; ++w) {
        const Flatland world(static_cast<int>(1000000 + w));
        const Coordinates c = world.getC();
        for (uint64_t i = 0; i < SIZE; ++i)
            for (uint64_t j = 0; j < SIZE; ++j) {
                food_lying += world.getPosition(i, j) == FOOD;
                poison_lying += world.getPosition(i, j) == POISSON;
            }
        for (uint64_t k = 0; k < SIZE; ++k) {
            const bool vertical = c._o == UP || c._o == BOTTOM;
            const Position p = vertical ? world.getPosition(k, c._x) : world.getPosition(c._y, k);
            food += p == FOOD;
            poison += p == POISSON;
        }
    }
    const double n = double(worlds);
    const double score = (double(food) - 5.0 * double(poison)) / n;
    // The fitness is on the log's scale: several runs per individual score
    // food - 5 * poison per run, a single run scores that per step.
    for (const auto& [runs, fitness] : {std::pair<const char*, double>{"2", score}, {"1", score / 60.0}}) {
        TempDir dir;
        write_file(dir / "run.json", agent_settings(true));
        write_file(dir / "straight.json", straight_controller());
        const Outcome outcome = run({PROGRAM,
                                     {"run.json", "--headless", "--replay", "straight.json", "--assess", "4", "--set",
                                      std::string("rep_per_gen=") + runs},
                                     dir.path(),
                                     {}});
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;

        std::ostringstream expected;
        expected << "Assessment on 4 unseen worlds (seeds 1000000 to 1000003), 60 steps each:\n"
                 << "Food eaten per run: " << double(food) / n << " of " << double(food_lying) / n << " lying\n"
                 << "Poison eaten per run: " << double(poison) / n << " of " << double(poison_lying) / n
                 << " lying\n"
                 << "Mean fitness per run: " << fitness << "\n";
        const size_t at = outcome.out.find("Assessment on");
        ASSERT_NE(at, std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.out.substr(at), expected.str()) << "rep_per_gen " << runs;
    }
}

TEST(KeepAgent, ControllerOfTheWrongShapeIsRefused)
{
    TempDir dir;
    write_file(dir / "run.json", agent_settings(false));
    std::string wrong = straight_controller();
    wrong.replace(wrong.find("[0, 0, 0], \"bias\": 0.2"), 9, "[0, 0]");
    write_file(dir / "wrong.json", wrong);
    const Outcome outcome = run({PROGRAM, {"run.json", "--headless", "--replay", "wrong.json"}, dir.path(), {}});
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.err, "agent: wrong.json: layer 1 neuron 1 has 2 weights, expected 3\n");
}

}  // namespace
}  // namespace cli
