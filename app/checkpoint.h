#pragma once
// Keeping a whole run between two generations in a file, and continuing it
// from there: the finished run is the same, byte for byte, as one that was
// never stopped.

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/evolution.h"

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

// The file beside a checkpoint that holds its run's generation records:
// "PATH.history", PATH with its symbolic links followed; empty for a
// checkpoint that is not a regular file (/dev/null).
std::string history_path(const std::string& checkpoint);
constexpr const char* HISTORY_SUFFIX = ".history";

// Keeps one run's checkpoints in one file. The population and the run-wide
// figures are rewritten each time, replacing the earlier checkpoint only
// once the new one is complete; the generation records go to the history
// file beside it, where each write appends only the records that are new,
// so that a write costs in proportion to the population, not to the run.
class CheckpointWriter {
public:
    explicit CheckpointWriter(std::string path) : _path(std::move(path)) {}
    // Returns the system's reason for a failure, or an empty text.
    std::string save(const Evolution& evolution, const RunClock& clock);

private:
    std::string sync_history(const std::vector<GenerationRecord>& history, const RunClock& clock);

    std::string _path;
    bool _history_known = false;    // whether the fields below hold
    std::string _history_path;      // where the records written so far went
    uint64_t _history_records = 0;  // records in that file, as this run wrote them
    uint64_t _history_hash = 0;     // the FNV-1a of their lines
};

struct Resumed {
    EvolutionState state;
    RunClock clock;
};

// Reads a checkpoint of this program and build made with the settings now
// loaded, and its history file; puts the shared generator and the count of
// completed generations back as they were. Throws CheckpointError.
Resumed load_checkpoint(const std::string& path);
// The same for the bytes of a checkpoint file and of its history file;
// `path` names the checkpoint in messages.
Resumed checkpoint_from_text(const std::string& path, const std::string& bytes, const std::string& history);
