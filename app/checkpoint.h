#pragma once
// Keeping a whole run between two generations in a file, and continuing it
// from there: the finished run is the same, byte for byte, as one that was
// never stopped.

#include <stdexcept>
#include <string>
#include <vector>

#include "evolution.h"

// A checkpoint that cannot be used: another program or build, other
// settings, a damaged or foreign file. The text starts with the path.
class CheckpointError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the program keeps about a run besides the engine's state.
struct RunClock {
    std::vector<double> elapsed;  // seconds since the run began, at the end of each generation
};

// Writes the run's state (settings, generator, population, run-wide
// statistics, history) to `path`, replacing an earlier checkpoint only once
// the new one is complete. Returns the system's reason for a failure, or an
// empty text.
std::string save_checkpoint(const std::string& path, const Evolution& evolution, const RunClock& clock);

struct Resumed {
    EvolutionState state;
    RunClock clock;
};

// Reads a checkpoint of this program and build made with the settings now
// loaded; puts the shared generator and the count of completed generations
// back as they were. Throws CheckpointError.
Resumed load_checkpoint(const std::string& path);
// The same for the bytes of a checkpoint file; `path` names it in messages.
Resumed checkpoint_from_text(const std::string& path, const std::string& bytes);
