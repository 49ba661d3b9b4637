/*
 * Runs the evolution and keeps its outputs in step with it. start_evolution() makes a new run or
 * resumes one, filling the clock that evolve() then takes over with it. evolve() first writes the
 * generations a resumed run already had, then passes each new record to a GenerationFollower,
 * whose answer says whether the run goes on. The clock must hold one time per generation of the
 * history. Failed writes of statistics and checkpoint end up in the outcome, while strategy,
 * memory and thread errors leave as ProgramExit.
 */
#include "app/evolution_phase.h"

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <limits>
#include <new>
#include <system_error>

#include "app/program_exit.h"
#include "app/progress.h"
#include "app/stats_file.h"
#include "engine/report.h"
#include "engine/settings.h"
#include "engine/settings_warnings.h"
#include "engine/task_contract.h"
#include "engine/worker_pool.h"

namespace {

std::string out_of_memory(const Options& options)
{
    return "out of memory: the settings in " + options.settings_path + " ask for more memory than this machine has";
}

// The log and the statistics as a resumed run had written them so far.
void write_earlier_generations(const Evolution& evolution, const RunClock& clock, StatsFile* stats, uint64_t islands)
{
    Settings& settings = *Settings::inst();
    for (const GenerationRecord& record : evolution.history())
        settings._log << log_record_text(record);
    settings._log << std::flush;
    settings.check_log();
    if (!stats)
        return;
    // The statistics take the best value so far, not each generation's own, so it is built up
    // again from the first record: maxima of 3, 2 and 5 are written as 3, 3 and 5.
    float best = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < evolution.history().size(); ++i) {
        best = std::max(best, evolution.history()[i].stats.max);
        // Needs an elapsed time for each record of the history; the follower keeps this true by
        // appending one per generation.
        stats->write(evolution.history()[i], best, clock.elapsed[i], islands);
    }
}

// What the program does after each generation: the time, the log's and
// the statistics' state, the window, the checkpoint and the progress line;
// whether the run goes on.
class GenerationFollower {
public:
    // Members are initialised in the order they are declared, so _earlier is set before
    // _last_checkpoint and _progress use it. It is read before this process adds times of its own.
    // Starting _last_checkpoint there makes a resumed run wait a full interval before its first
    // timed checkpoint.
    GenerationFollower(const Options& options, const Evolution& evolution, RunClock& clock, LogFile& log,
                       const InterruptGuard& interrupt, RunWatch* watch, StatsFile* stats, uint64_t islands)
        : stats_output("statistics file", options.stats),
          checkpoint_output("checkpoint", options.checkpoint),
          _options(options),
          _evolution(evolution),
          _clock(clock),
          _log(log),
          _interrupt(interrupt),
          _watch(watch),
          _stats(stats),
          _islands(islands),
          _checkpoint(options.checkpoint),
          _earlier(clock.elapsed.empty() ? 0.0 : clock.elapsed.back()),
          _last_checkpoint(_earlier),
          _start(std::chrono::steady_clock::now()),
          _progress(!options.quiet && isatty(STDERR_FILENO), planned_generations(), _earlier,
                    evolution.history().size())
    {
    }

    bool operator()(const GenerationRecord& record)
    {
        const double elapsed =
            _earlier + std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
        // Appended before the checkpoint is saved below, so that the saved clock covers this
        // generation too.
        _clock.elapsed.push_back(elapsed);
        _log.check();
        if (_stats) {
            _stats->write(record, _evolution.global_best().max, elapsed, _islands);
            stats_output.check(_stats->error());
        }
        // The window that follows the run shows each generation; closing it
        // ends the run after this one, as Ctrl-C does.
        if (_watch)
            _watch->generation(record, _evolution.global_best().max, clock_time(elapsed));
        // Asked after the window has been given the generation, and kept in window_closed because
        // evolve() needs the answer once the loop is over.
        const bool closed = _watch && _watch->closed();
        window_closed = window_closed || closed;
        if (closed) {
            _progress.clear();
            std::cerr << PROGRAM_NAME << ": the window was closed, the run stops after generation " << record.generation
                      << std::endl;
        }
        const bool go_on = !_interrupt.requested() && !closed;
        // A stop rule that is met makes this generation the last one for the checkpoint and the
        // progress line, but it is not part of the returned answer, which tells only of a signal
        // or a closed window.
        const bool last = !go_on || _evolution.stop_rule_met();
        // A checkpoint rewrites the population: by default it is written at
        // most once a minute, so that it costs little beside the generations.
        const bool due = _options.checkpoint_every != 0 ? record.generation % _options.checkpoint_every == 0
                                                        : elapsed - _last_checkpoint >= _options.checkpoint_seconds;
        // The last generation is saved whether due or not, so a stopped run can be resumed from
        // where it ended. With checkpoint_every at 10, generations 10, 20 and so on are due; at 0
        // the seconds decide, so after a save at 100 s and an interval of 60 the next comes with
        // the first generation ending at 160 s or later.
        if (!_options.checkpoint.empty() && (last || due)) {
            checkpoint_output.check(_checkpoint.save(_evolution, _clock));
            // Moved on even after a failed save, so the next timed attempt waits a full interval
            // instead of following every generation.
            _last_checkpoint = elapsed;
        }
        if (!last)
            _progress.update(record);
        else
            _progress.clear();  // the closing report comes next
        return go_on;
    }
    // Whether the progress line is kept (on a terminal, without --quiet).
    bool progress_shown() const { return _progress.shown(); }

    RunOutput stats_output;
    RunOutput checkpoint_output;
    bool window_closed = false;

private:
    const Options& _options;
    const Evolution& _evolution;
    RunClock& _clock;
    LogFile& _log;
    const InterruptGuard& _interrupt;
    RunWatch* _watch;
    StatsFile* _stats;
    const uint64_t _islands;
    CheckpointWriter _checkpoint;
    const double _earlier;  // seconds the run had taken before this process went on with it
    // Counted like _earlier, in seconds of the whole run, so it can be compared with elapsed
    // directly.
    double _last_checkpoint;
    const std::chrono::steady_clock::time_point _start;
    Progress _progress;
};

// A stopped run must not pass for a finished one: the report and the
// statistics say so.
void mark_stopped(const InterruptGuard& interrupt, const Evolution& evolution, StatsFile* stats,
                  RunOutput& stats_output)
{
    // A signal takes precedence: when one arrived and the window was closed as well, the signal is
    // named.
    const std::string by =
        interrupt.requested() ? InterruptGuard::name(interrupt.signal()) : std::string("closing the window");
    const std::string stopped = "Stopped by " + by + " after generation " + std::to_string(evolution.history().size());
    report_line(stopped.c_str());
    if (stats) {
        stats->note(stopped);
        stats_output.check(stats->error());
    }
}

}  // namespace

void RunOutput::check(const std::string& why, const char* verb)
{
    // After the first reason has been reported later ones are dropped, and _warned stays set,
    // which is what failed() answers.
    if (why.empty() || _warned)
        return;
    _warned = true;
    std::cerr << PROGRAM_NAME << ": cannot " << verb << " " << _what << " " << _path << ": " << why << std::endl;
}

LogFile::LogFile(const std::string& path) : _output("log file", path)
{
    _output.check(Settings::inst()->open_log(path), "open");
}

void LogFile::check()
{
    _output.check(Settings::inst()->_log_error);
}

PlannedRestarts planned_restarts()
{
    return {Settings::inst()->_search.restarts, task_hooks::restart_enough().has_value()};
}

PlannedGenerations planned_generations()
{
    const Settings& s = *Settings::inst();
    if (!s._stop_by_gen)
        return {};
    const PlannedRestarts restarts = planned_restarts();
    // The count covers every restart: 100 generations and 5 restarts give 500. It is marked as an
    // upper bound only with more than one restart, as a single one has no later restarts to save.
    return {s._generations * restarts.count, restarts.count > 1 && restarts.at_most};
}

std::unique_ptr<Evolution> start_evolution(const Options& options, RunClock& clock, RunRecord& record)
{
    try {
        if (options.resume.empty())
            return std::make_unique<Evolution>();
        Resumed resumed = load_checkpoint(options.resume);
        // The caller's clock and record change only on this path; a new run leaves both as they
        // were passed in.
        clock = std::move(resumed.clock);
        // The history's length has to be read here, before the next statement moves the state
        // away.
        record.resumed_from(options.resume, resumed.state.history.size());
        return std::make_unique<Evolution>(std::move(resumed.state));
    } catch (const CheckpointError& e) {
        throw ProgramExit{fail(e.what(), 2)};
    } catch (const std::bad_alloc&) {
        throw ProgramExit{fail(out_of_memory(options), 2)};
    }
}

EvolutionOutcome evolve(const Options& options, std::unique_ptr<Evolution> evolution, RunClock clock, LogFile& log,
                        const InterruptGuard& interrupt, RunWatch* watch, RunRecord& run_record)
{
    Settings& settings = *Settings::inst();
    const uint64_t jobs = options.jobs != 0 ? options.jobs : WorkerPool::usable_cores();
    run_record.set_jobs(jobs);
    try {
        const uint64_t islands = evolution->islands().size() + 1;
        std::unique_ptr<StatsFile> stats = options.stats.empty() ? nullptr : std::make_unique<StatsFile>(options.stats);
        // Comes before run() adds generations, while history and clock hold just the earlier ones;
        // for a new run both loops do nothing.
        write_earlier_generations(*evolution, clock, stats.get(), islands);
        evolution->set_jobs(jobs);
        EvolutionOutcome outcome;
        {
            GenerationFollower follower(options, *evolution, clock, log, interrupt, watch, stats.get(), islands);
            if (stats)
                follower.stats_output.check(stats->error());
            // Beside the progress line, what restarts and islands make of the
            // stop rule.
            const std::string plan = planned_run(settings, options.settings_path);
            if (follower.progress_shown() && !plan.empty())
                std::cerr << PROGRAM_NAME << ": " << plan << std::endl;
            // The lambda refers to this follower rather than copying it, so the window and failure
            // flags read below are the ones the loop has set.
            evolution->run([&](const GenerationRecord& record) { return follower(record); });
            outcome.window_closed = follower.window_closed;
            if (interrupt.requested() || outcome.window_closed)
                mark_stopped(interrupt, *evolution, stats.get(), follower.stats_output);
            // The log is left out here, as its failures are kept by the LogFile that the caller
            // passed in.
            outcome.outputs_failed = follower.stats_output.failed() || follower.checkpoint_output.failed();
        }
        log.check();
        outcome.history = evolution->history();
        run_record.evolution_over(*evolution);
        outcome.best = evolution->getLeadingIndividual();
        settings._log.close();
        return outcome;
    } catch (const StrategyError& e) {
        // The record takes in what the evolution reached before its ending is set; the two
        // handlers below set only the ending.
        std::cerr << e.what() << std::endl;
        run_record.evolution_over(*evolution);
        run_record.ended_by("error");
        throw ProgramExit{1};
    } catch (const std::bad_alloc&) {
        run_record.ended_by("error");
        throw ProgramExit{fail(out_of_memory(options), 2)};
    } catch (const std::system_error& e) {
        run_record.ended_by("error");
        // The system refused a thread for fitness testing.
        throw ProgramExit{fail("cannot start " + std::to_string(jobs) + " threads (--jobs): " + e.what(), 2)};
    }
}
