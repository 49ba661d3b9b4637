#pragma once
// The windows a run opens, handed to the program by the program's main():
// the program decides when a window opens, the window code how it looks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/stats.h"
#include "engine/task_contract.h"

// The restarts a run may make: `count`, or at most `count` when a leader
// good enough ends the run sooner.
struct PlannedRestarts {
    uint64_t count = 1;
    bool at_most = false;
};

// How the windows show the run, from the command line and the settings.
struct WindowView {
    std::string title;           // the run: program and settings file
    std::optional<float> speed;  // the replay's starting moves per second
    double scale = 1.0;          // form, drawing and text multiplied
    bool marks = false;          // the drawing's optional marks
    bool count_pulls = false;    // the replay's summary names the objects pulled down
    PlannedRestarts restarts;    // what the run may make
    // The first generations of every restart that are scored apart: the
    // charts' fitness axis leaves them out.
    uint64_t early_generations = 0;
};

// A window that follows the evolution, generation by generation.
class RunWatch {
public:
    virtual ~RunWatch() = default;
    // After each generation, with the best fitness so far over the whole
    // run and the run's time so far as the progress line writes it ("1:05");
    // lets the window handle its events.
    virtual void generation(const GenerationRecord& record, float best_so_far, const std::string& elapsed) = 0;
    // Whether the user has closed the window.
    virtual bool closed() const = 0;
};

struct RunWindows {
    // The replay of `best` in the window beside the run's chart (none when
    // `history` is empty); returns the event loop's result once the window
    // is closed.
    std::function<int(int& argc, char** argv, std::unique_ptr<Individual> best, const WindowView& view,
                      const std::vector<GenerationRecord>& history)>
        replay;
    // Opens the window that follows the evolution; `generations` is what
    // the run is to take.
    std::function<std::unique_ptr<RunWatch>(int& argc, char** argv, const WindowView& view,
                                            PlannedGenerations generations)>
        watch;
};
