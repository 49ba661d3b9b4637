#pragma once
// The evolution phase of a run: the engine's run, new or resumed from a
// checkpoint, with what the program writes and shows as it goes (log,
// statistics, checkpoint, progress line, the --watch window), stopped by a
// signal or by closing the window; ends with the closing report and the
// copy of the leading individual.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/checkpoint.h"
#include "app/interrupt.h"
#include "app/options.h"
#include "app/run_record.h"
#include "app/run_windows.h"
#include "engine/evolution.h"
#include "engine/stats.h"

// A file written as the run goes (log, statistics, checkpoint): a failure
// is said once, and the run then ends with exit status 2 so that scripts
// notice.
class RunOutput {
public:
    RunOutput(std::string what, std::string path) : _what(std::move(what)), _path(std::move(path)) {}
    // Says so the first time `why` is not empty.
    void check(const std::string& why, const char* verb = "write");
    bool failed() const { return _warned; }

private:
    std::string _what;
    std::string _path;
    bool _warned = false;
};

// The log file, opened by the settings that every generation's record is
// written through.
class LogFile {
public:
    explicit LogFile(const std::string& path);
    // Says so the first time a write has failed.
    void check();
    bool failed() const { return _output.failed(); }

private:
    RunOutput _output;
};

// The restarts the settings ask for, which may end sooner once a leader is
// enough.
PlannedRestarts planned_restarts();

// The generations a run stopping by count makes, every restart's, or the
// most it may make when its restarts may end early; 0 when it stops by
// fitness and no one knows.
PlannedGenerations planned_generations();

// The evolution: a new run, or the one a checkpoint kept. Made before any
// output is opened, so that a refused checkpoint or settings too large for
// memory leave every file as it was. Throws ProgramExit.
std::unique_ptr<Evolution> start_evolution(const Options& options, RunClock& clock, RunRecord& record);

// What the evolution leaves for the rest of the run.
struct EvolutionOutcome {
    std::unique_ptr<Individual> best;  // a copy of the leading individual
    std::vector<GenerationRecord> history;
    bool outputs_failed = false;  // the statistics or the checkpoint could not be written in full
    bool window_closed = false;   // the --watch window stopped the run
};

// The generation loop, the closing report and the copy of the leading
// individual; the log file is closed afterwards. While the generations run,
// a progress line is kept on a terminal, the statistics and the checkpoint
// are written, and Ctrl-C ends the run after the current generation.
// Throws ProgramExit (status 1 after a strategy error).
EvolutionOutcome evolve(const Options& options, std::unique_ptr<Evolution> evolution, RunClock clock, LogFile& log,
                        const InterruptGuard& interrupt, RunWatch* watch, RunRecord& run_record);
