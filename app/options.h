#pragma once
// The command line of the programs.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct Options {
    std::string settings_path;
    std::string log_path = "../log.txt";
    bool log_given = false;          // --log was given
    bool headless = false;
    bool quiet = false;
    std::string save_best;           // empty: not asked
    std::string replay;              // empty: evolve
    bool own_rules = false;          // the replayed controller's own settings in place of the file
    std::optional<uint64_t> assess;  // number of unseen worlds
    bool reference = false;          // assess the task's reference rule too
    std::string plot;                // empty: not asked
    std::string stats;               // CSV of the run's statistics; empty: not asked
    std::string record;              // the run's account of itself (JSON); empty: not asked
    std::string checkpoint;          // keeps the run's state; empty: not asked
    uint64_t checkpoint_every = 0;   // generations between checkpoints; 0: by wall time
    double checkpoint_seconds = 60;  // wall time between checkpoints, without checkpoint_every
    std::string resume;              // continues the run kept here; empty: a new run
    std::optional<uint64_t> world_seed;  // replay on this world instead
    uint64_t jobs = 0;               // threads of fitness testing; 0: every usable core
    bool platform_chosen = false;    // Qt's -platform was given
    // The replay window: the starting speed in moves per second (the
    // slider's 1 when not given), the form and drawing multiplied by
    // `scale`, and the drawing's marks (--colour-by-size for the tracker,
    // --heading for the agent).
    std::optional<float> speed;
    double scale = 1.0;
    bool marks = false;
    bool count_pulls = false;        // the replay's summary names the objects pulled down
    bool watch = false;              // a window follows the evolution
    // --set KEY=VALUE, in command-line order: VALUE replaces the file's value.
    std::vector<std::pair<std::string, std::string>> overrides;
    bool check = false;              // validate and print the settings only
    // Set when --help or --version was answered; the program then ends.
    bool answered = false;
};

// A command line that cannot be understood; the text says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments; prints the help or version text itself when asked.
// Arguments meant for Qt (such as -platform offscreen) are accepted and left
// for the Qt application, which gets the whole argument list. Paths keep
// their bytes exactly, whatever the locale makes of them.
Options parse_options(int argc, char** argv, const char* program, const char* default_settings);
