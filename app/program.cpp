#include "app/program.h"

#include <QtGlobal>
#include <iostream>
#include <memory>
#include <new>
#include <system_error>

#include <unistd.h>

#include "engine/task_contract.h"
#include "app/atomic_file.h"
#include "app/checkpoint.h"
#include "app/controller_file.h"
#include "app/early_phase.h"
#include "app/effective_settings.h"
#include "engine/evolution.h"
#include "app/headless_replay.h"
#include "app/interrupt.h"
#include "app/options.h"
#include "app/output_lock.h"
#include "app/output_path.h"
#include "app/plot_file.h"
#include "app/progress.h"
#include "engine/report.h"
#include "app/run_record.h"
#include "app/run_windows.h"
#include "engine/settings.h"
#include "engine/settings_warnings.h"
#include "app/stats_file.h"
#include "engine/worker_pool.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>

static_assert(task_contract::program_parts<Individual, Assessment>());

namespace {

const char* const PROGRAM = PROGRAM_NAME;

int fail(const std::string& message, int status)
{
    std::cerr << PROGRAM << ": " << message << std::endl;
    return status;
}

// A run ends early with this exit status.
struct Exit {
    int status;
};

// A file the run reads or writes, by the option that names it.
struct NamedFile {
    std::string role;  // "--log", "the settings file", ...
    std::string path;
};

// Outputs that would overwrite an input or each other, and outputs that
// surely cannot be written, are refused before anything runs.
void check_outputs(const Options& options)
{
    std::vector<NamedFile> inputs{{"the settings file", options.settings_path}};
    if (!options.replay.empty())
        inputs.push_back({"the --replay file", options.replay});
    if (!options.resume.empty()) {
        inputs.push_back({"the --resume file", options.resume});
        inputs.push_back({"the --resume file's history", history_path(options.resume)});
    }
    std::vector<NamedFile> outputs;
    if (options.replay.empty())
        outputs.push_back({"--log", options.log_path});
    for (const auto& [role, path] : {std::pair{"--save-best", &options.save_best}, std::pair{"--plot", &options.plot},
                                     std::pair{"--stats", &options.stats}, std::pair{"--record", &options.record},
                                     std::pair{"--checkpoint", &options.checkpoint}})
        if (!path->empty())
            outputs.push_back({role, *path});
    if (!options.checkpoint.empty())
        outputs.push_back({"the --checkpoint file's history", history_path(options.checkpoint)});

    // A run that goes on keeping its checkpoint, and its history, where it
    // came from.
    const auto kept_again = [](const std::string& output, const std::string& input) {
        return (output == "--checkpoint" && input == "the --resume file") ||
               (output == "the --checkpoint file's history" && input == "the --resume file's history");
    };
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].path.empty())
            continue;
        for (const NamedFile& input : inputs)
            if (!input.path.empty() && same_file(outputs[i].path, input.path) &&
                !kept_again(outputs[i].role, input.role))
                throw Exit{fail(outputs[i].role + " " + outputs[i].path + " is " + input.role +
                                    ", which it would overwrite",
                                2)};
        for (size_t j = 0; j < i; ++j)
            if (!outputs[j].path.empty() && same_file(outputs[i].path, outputs[j].path))
                throw Exit{fail(outputs[i].role + " " + outputs[i].path + " is the same file as " + outputs[j].role,
                                2)};
    }
    // Each output's lock file is written and removed by the run too.
    for (const NamedFile& output : outputs) {
        if (output.path.empty())
            continue;
        const std::string lock = lock_file_name(output.path);
        for (const std::vector<NamedFile>* files : {&inputs, &outputs})
            for (const NamedFile& other : *files)
                if (!other.path.empty() && same_file(lock, other.path))
                    throw Exit{fail(other.role + " " + other.path + " is the lock file of " + output.role + " " +
                                        output.path + ", which the run would remove; choose another name",
                                    2)};
    }
    if (!options.save_best.empty()) {
        const std::string problem = output_path_problem(options.save_best);
        if (!problem.empty())
            throw Exit{fail("cannot save the controller to " + options.save_best + ": " + problem, 2)};
    }
    if (options.replay.empty()) {
        const std::string problem = output_name_problem(options.log_path);
        if (!problem.empty())
            throw Exit{fail("cannot write log file " + options.log_path + ": " + problem, 2)};
    }
    const std::string history = options.checkpoint.empty() ? "" : history_path(options.checkpoint);
    for (const auto& [what, path] : {std::pair{"plot file", &options.plot}, std::pair{"statistics file", &options.stats},
                                     std::pair{"run record", &options.record}, std::pair{"checkpoint", &options.checkpoint},
                                     std::pair{"checkpoint history file", &history}})
        if (!path->empty()) {
            const std::string problem = output_path_problem(*path);
            if (!problem.empty())
                throw Exit{fail(std::string("cannot write ") + what + " " + *path + ": " + problem, 2)};
        }
}

// One run per output: each output's lock is taken once every input has been
// read, before anything is opened for writing; temporary files that runs
// now gone left beside the outputs are removed.
void lock_outputs(const Options& options, OutputLocks& locks)
{
    const std::string history = options.checkpoint.empty() ? "" : history_path(options.checkpoint);
    try {
        for (const auto& [role, path] :
             {std::pair{"--log", options.replay.empty() ? options.log_path : std::string()},
              std::pair{"--stats", options.stats}, std::pair{"--checkpoint", options.checkpoint},
              std::pair{"--checkpoint's history file", history}, std::pair{"--save-best", options.save_best},
              std::pair{"--plot", options.plot}, std::pair{"--record", options.record}})
            if (!path.empty())
                locks.take(role, path);
    } catch (const OutputLockError& e) {
        throw Exit{fail(e.what(), 2)};
    }
    for (const std::string* path : {&options.checkpoint, &history, &options.save_best, &options.plot, &options.record})
        if (!path->empty())
            remove_stale_temporaries(*path);
}

// The generations a run stopping by count makes, every restart's, or the
// most it may make when its restarts may end early; 0 when it stops by
// fitness and no one knows.
PlannedGenerations planned_generations()
{
    const Settings& s = *Settings::inst();
    if (!s._stop_by_gen)
        return {};
    // Restarts that end once a leader is enough may end sooner.
    return {s._generations * s._search.restarts, s._search.restarts > 1 && task_hooks::restart_enough().has_value()};
}

// A refused value that came from --set is named by the override, not by
// the file it replaced.
std::string settings_error_text(const ConfigError& e, const Options& options)
{
    const std::string file = options.settings_path + ": ";
    const std::string message = e.what();
    for (auto it = options.overrides.rbegin(); it != options.overrides.rend(); ++it)
        if (!e.key().empty() && it->first == e.key() && message.compare(0, file.size(), file) == 0)
            return "--set " + it->first + "=" + it->second + ": " + message.substr(file.size());
    return message;
}

// What a run of the loaded settings would stop on when it first uses its
// strategies: the key and the run's own message; empty when nothing.
std::string unknown_strategy(const std::string& settings_path)
{
    const Settings& s = *Settings::inst();
    const auto text = [&](const char* key, uint32_t value, const char* which) {
        const std::string number = std::to_string(int32_t(value));
        return settings_path + ": \"" + key + "\" is " + number + ": no " + which + " strategy selected: " + number;
    };
    if (s._parent_sel_strat < FITNESS_PROPORTIONATE || s._parent_sel_strat > STOCHASTIC_UNIFORM)
        return text("evolution.parent_sel_strat", s._parent_sel_strat, "parent");
    // The first generation selects no adults: a run of one never needs them.
    const bool selects_adults = !(s._stop_by_gen && s._generations <= 1);
    if (selects_adults && (s._adult_sel_strat < FULL_GEN_REPLACE || s._adult_sel_strat > GENERATIONAL_MIXING_MOD))
        return text("evolution.adult_sel_strat", s._adult_sel_strat, "adult");
    return {};
}

// The log file: a failure to open it or to write it in full is said once,
// and the run then ends with exit status 2 so that scripts notice.
class LogFile {
public:
    explicit LogFile(const std::string& path) : _path(path)
    {
        const std::string why = Settings::inst()->open_log(path);
        if (!why.empty())
            warn(why, "open");
    }
    // Says so the first time a write has failed.
    void check()
    {
        const std::string& why = Settings::inst()->_log_error;
        if (!why.empty())
            warn(why, "write");
    }
    bool failed() const { return _warned; }

private:
    void warn(const std::string& why, const char* what)
    {
        if (_warned)
            return;
        _warned = true;
        std::cerr << PROGRAM << ": cannot " << what << " log file " << _path << ": " << why << std::endl;
    }

    std::string _path;
    bool _warned = false;
};

// A file written as the run goes (statistics, checkpoint): a failure is
// said once and the run ends with exit status 2.
class RunOutput {
public:
    explicit RunOutput(std::string what) : _what(std::move(what)) {}
    void check(const std::string& path, const std::string& why)
    {
        if (why.empty() || _warned)
            return;
        _warned = true;
        std::cerr << PROGRAM << ": cannot write " << _what << " " << path << ": " << why << std::endl;
    }
    bool failed() const { return _warned; }

private:
    std::string _what;
    bool _warned = false;
};

// The evolution: a new run, or the one a checkpoint kept. Made before any
// output is opened, so that a refused checkpoint or settings too large for
// memory leave every file as it was.
std::unique_ptr<Evolution> start_evolution(const Options& options, RunClock& clock, RunRecord& record)
{
    try {
        if (options.resume.empty())
            return std::make_unique<Evolution>();
        Resumed resumed = load_checkpoint(options.resume);
        clock = std::move(resumed.clock);
        record.resumed_from(options.resume, resumed.state.history.size());
        return std::make_unique<Evolution>(std::move(resumed.state));
    } catch (const CheckpointError& e) {
        throw Exit{fail(e.what(), 2)};
    } catch (const std::bad_alloc&) {
        throw Exit{fail("out of memory: the settings in " + options.settings_path +
                            " ask for more memory than this machine has",
                        2)};
    }
}

// The evolution phase: generation loop, closing report, and the copy of the
// leading individual. The log file is closed afterwards. While the
// generations run, a progress line is kept on a terminal, the statistics
// and the checkpoint are written, and Ctrl-C ends the run after the current
// generation.
std::unique_ptr<Individual> evolve(const Options& options, std::unique_ptr<Evolution> evolution, RunClock clock,
                                   LogFile& log, const InterruptGuard& interrupt, RunWatch* watch,
                                   std::vector<GenerationRecord>& history, bool& outputs_failed, bool& window_closed,
                                   RunRecord& run_record)
{
    Settings& settings = *Settings::inst();
    const uint64_t jobs = options.jobs != 0 ? options.jobs : Worker_pool::usable_cores();
    run_record.set_jobs(jobs);
    try {
        // The log as a resumed run had written it so far.
        for (const GenerationRecord& record : evolution->history())
            settings._log << log_record_text(record);
        settings._log << std::flush;
        settings.check_log();
        evolution->set_jobs(jobs);
        const double earlier = clock.elapsed.empty() ? 0.0 : clock.elapsed.back();
        const auto start = std::chrono::steady_clock::now();

        std::unique_ptr<StatsFile> stats;
        RunOutput stats_output("statistics file");
        const uint64_t islands = evolution->islands().size() + 1;
        if (!options.stats.empty()) {
            stats = std::make_unique<StatsFile>(options.stats);
            float best = -std::numeric_limits<float>::infinity();
            for (size_t i = 0; i < evolution->history().size(); ++i) {
                best = std::max(best, evolution->history()[i].stats.max);
                stats->write(evolution->history()[i], best, clock.elapsed[i], islands);
            }
            stats_output.check(options.stats, stats->error());
        }
        RunOutput checkpoint_output("checkpoint");
        CheckpointWriter checkpoint(options.checkpoint);
        double last_checkpoint = earlier;
        {
            const bool shown = !options.quiet && isatty(STDERR_FILENO);
            // Beside the progress line, what restarts and islands make of
            // the stop rule.
            const std::string plan = planned_run(settings, options.settings_path);
            if (shown && !plan.empty())
                std::cerr << PROGRAM << ": " << plan << std::endl;
            Progress progress(shown, planned_generations(), earlier, evolution->history().size());
            evolution->run([&](const GenerationRecord& record) {
                const double elapsed =
                    earlier + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                clock.elapsed.push_back(elapsed);
                log.check();
                if (stats) {
                    stats->write(record, evolution->global_best().max, elapsed, islands);
                    stats_output.check(options.stats, stats->error());
                }
                // The window that follows the run shows each generation; closing
                // it ends the run after this one, as Ctrl-C does.
                if (watch)
                    watch->generation(record, evolution->global_best().max, clock_time(elapsed));
                const bool closed = watch && watch->closed();
                window_closed = window_closed || closed;
                if (closed) {
                    progress.clear();
                    std::cerr << PROGRAM << ": the window was closed, the run stops after generation "
                              << record.generation << std::endl;
                }
                const bool go_on = !interrupt.requested() && !closed;
                const bool last = !go_on || evolution->stop_rule_met();
                // A checkpoint rewrites the population: by default it is
                // written at most once a minute, so that it costs little
                // beside the generations.
                const bool due = options.checkpoint_every != 0
                                     ? record.generation % options.checkpoint_every == 0
                                     : elapsed - last_checkpoint >= options.checkpoint_seconds;
                if (!options.checkpoint.empty() && (last || due)) {
                    checkpoint_output.check(options.checkpoint, checkpoint.save(*evolution, clock));
                    last_checkpoint = elapsed;
                }
                if (!last)
                    progress.update(record);
                else
                    progress.clear();  // the closing report comes next
                return go_on;
            });
        }
        if (interrupt.requested() || window_closed) {
            // A stopped run must not pass for a finished one.
            const std::string by =
                interrupt.requested() ? InterruptGuard::name(interrupt.signal()) : std::string("closing the window");
            const std::string stopped =
                "Stopped by " + by + " after generation " + std::to_string(evolution->history().size());
            report_line(stopped.c_str());
            if (stats) {
                stats->note(stopped);
                stats_output.check(options.stats, stats->error());
            }
        }
        log.check();
        outputs_failed = stats_output.failed() || checkpoint_output.failed();
        history = evolution->history();
        run_record.evolution_over(*evolution);
        std::unique_ptr<Individual> best = evolution->getLeadingIndividual();
        settings._log.close();
        return best;
    } catch (const StrategyError& e) {
        std::cerr << e.what() << std::endl;
        run_record.evolution_over(*evolution);
        run_record.ended_by("error");
        throw Exit{1};
    } catch (const std::bad_alloc&) {
        run_record.ended_by("error");
        throw Exit{fail("out of memory: the settings in " + options.settings_path +
                            " ask for more memory than this machine has",
                        2)};
    } catch (const std::system_error& e) {
        run_record.ended_by("error");
        // The system refused a thread for fitness testing.
        throw Exit{fail("cannot start " + std::to_string(jobs) + " threads (--jobs): " + e.what(), 2)};
    }
}

// Whether Qt can be expected to open a window. Without a display or a
// chosen platform, Qt would abort on its own.
bool display_reachable(const Options& options)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return options.platform_chosen;
}

// The run as the window and the chart name it: the program and its
// settings file, and the controller file of a replay.
std::string run_title(const Options& options)
{
    std::string title = std::string(PROGRAM) + " \u2014 " + options.settings_path;
    if (!options.replay.empty())
        title += ", controller " + options.replay;
    return title;
}

// The chart of the run, when asked for; returns the exit status: 2 when the
// file could not be written, which does not hold up the rest of the run.
int plot(const Options& options, const std::vector<GenerationRecord>& history)
{
    if (options.plot.empty())
        return 0;
    const std::string why = write_plot(options.plot, history, run_title(options), early_generations());
    return why.empty() ? 0 : fail("cannot write plot file " + options.plot + ": " + why, 2);
}

// How the windows show the run, as the command line and the settings ask.
WindowView window_view(const Options& options)
{
    // Restarts that end once a leader is enough may end sooner.
    const PlannedRestarts restarts{Settings::inst()->_search.restarts, task_hooks::restart_enough().has_value()};
    return {run_title(options), options.speed, options.scale, options.marks, options.count_pulls, restarts,
            early_generations()};
}

// The window that follows the evolution, with --watch and a display.
std::unique_ptr<RunWatch> open_watch(int& argc, char** argv, const Options& options, const RunWindows& windows)
{
    if (!options.watch)
        return nullptr;
    if (!display_reachable(options)) {
        std::cerr << PROGRAM << ": no display found, evolving without a window" << std::endl;
        return nullptr;
    }
    return windows.watch(argc, argv, window_view(options), planned_generations());
}

// The replay of the leading individual, in the window beside the run's
// fitness chart; returns the exit status: the event loop's result once the
// window is closed, 0 after a replay without one.
int replay(int& argc, char** argv, const Options& options, const RunWindows& windows, std::unique_ptr<Individual> best,
           const std::vector<GenerationRecord>& history)
{
    bool headless = options.headless;
    if (!headless && !display_reachable(options)) {
        std::cerr << PROGRAM << ": no display found, replaying headless" << std::endl;
        headless = true;
    }
    if (headless) {
        HeadlessReplay::run(std::move(best), options.count_pulls);
        return 0;
    }
    return windows.replay(argc, argv, std::move(best), window_view(options), history);
}

}  // namespace

int program_main(int argc, char** argv, const RunWindows& windows)
{
    Options options;
    try {
        options = parse_options(argc, argv, PROGRAM, task::DEFAULT_SETTINGS);
    } catch (const UsageError& e) {
        return fail(e.what(), 2);
    }
    if (options.answered)
        return 0;

    // A controller judged by its own rules brings its settings along.
    const std::string settings_name = options.own_rules ? options.replay + " (its settings)" : options.settings_path;
    try {
        SettingsDocument document = options.own_rules
                                        ? SettingsDocument(settings_name, settings_of_controller(options.replay))
                                        : SettingsDocument(options.settings_path);
        document.apply(options.overrides);
        for (const std::string& warning : Settings::inst()->load(document))
            std::cerr << PROGRAM << ": " << warning << std::endl;
        // Keys that cancel each other matter to a run, not to a replay.
        if (options.check || options.replay.empty())
            for (const std::string& warning : settings_warnings(*Settings::inst(), settings_name))
                std::cerr << PROGRAM << ": " << warning << std::endl;
    } catch (const ConfigError& e) {
        return fail(settings_error_text(e, options), 2);
    } catch (const ControllerError& e) {
        return fail(e.what(), 2);
    }
    if (options.check) {
        // The strategy numbers a run checks when it first uses them, with the
        // status that run would end with.
        const std::string strategy_error = unknown_strategy(settings_name);
        if (!strategy_error.empty())
            return fail(strategy_error, 1);
        const std::string plan = planned_run(*Settings::inst(), settings_name);
        if (!plan.empty())
            std::cerr << PROGRAM << ": " << plan << std::endl;
        std::cout << effective_settings_json() << std::flush;
        return 0;
    }

    RunRecord run_record(argc, argv);
    run_record.settings_loaded(options);
    bool record_due = false;
    int status = 0;
    try {
        check_outputs(options);
        InterruptGuard interrupt(PROGRAM);
        std::vector<GenerationRecord> history;
        std::unique_ptr<Individual> best;
        std::optional<uint64_t> world_seed = options.world_seed;
        std::optional<JudgingRules> kept_rules;  // of a replayed controller
        OutputLocks locks;
        std::unique_ptr<LogFile> log;
        bool outputs_failed = false;
        bool window_closed = false;
        // Kept until the replay is over: the replay window shares its
        // application.
        std::unique_ptr<RunWatch> watch;
        if (options.replay.empty()) {
            RunClock clock;
            std::unique_ptr<Evolution> evolution = start_evolution(options, clock, run_record);
            lock_outputs(options, locks);
            record_due = !options.record.empty();
            log = std::make_unique<LogFile>(options.log_path);
            watch = open_watch(argc, argv, options, windows);
            best = evolve(options, std::move(evolution), std::move(clock), *log, interrupt, watch.get(), history,
                          outputs_failed, window_closed, run_record);
        } else {
            LoadedController loaded = load_controller(options.replay);
            lock_outputs(options, locks);
            if (loaded.rules) {
                const std::string differ = rules_differ(*loaded.rules, current_rules(), options.own_rules);
                if (!differ.empty())
                    std::cerr << PROGRAM << ": " << options.replay << ": " << differ << std::endl;
            }
            kept_rules = loaded.rules;
            record_due = !options.record.empty();
            run_record.ended_by("replay");
            best = std::move(loaded.individual);
            if (!world_seed)
                world_seed = loaded.world_seed;
        }
        interrupt.evolution_finished();
        const int stopped_by = interrupt.signal();
        if (stopped_by != 0)
            run_record.ended_by("signal", InterruptGuard::name(stopped_by));
        else if (window_closed)
            run_record.ended_by("window");
        // The replay's world is chosen now, before the controller is saved,
        // so that the file names the world the replay shows.
        world_seed = best->choose_replay_world(world_seed);

        status = (log && log->failed()) || outputs_failed ? 2 : 0;
        if (!options.save_best.empty()) {
            try {
                save_controller(*best, options.save_best, world_seed, kept_rules);
            } catch (const ControllerError& e) {
                status = fail(e.what(), 2);
            }
        }
        status = std::max(status, plot(options, history));
        // SIGTERM and SIGHUP ask the process to go: its files are written,
        // and what only shows or prints the controller is left out.
        const bool leave_now = stopped_by != 0 && stopped_by != SIGINT;
        int replay_status = 0;
        if (!leave_now) {
            // The replay moves the neuron states on: the assessment starts
            // from the controller as it was handed out.
            std::unique_ptr<Individual> assessed = options.assess ? best->get_copy() : nullptr;
            replay_status = replay(argc, argv, options, windows, std::move(best), history);
            if (assessed) {
                const Assessment assessment(*assessed, *options.assess, options.reference);
                assessment.print(std::cout);
                run_record.assessed(*options.assess, assessment.figures());
            }
        }
        if (log && !options.log_given)
            std::cerr << PROGRAM << ": the log is in " << absolute_path(options.log_path) << std::endl;
        if (stopped_by != 0)
            status = InterruptGuard::exit_status(stopped_by);
        else if (window_closed)
            status = InterruptGuard::exit_status(SIGINT);  // as Ctrl-C stops a run
        else if (replay_status != 0)
            status = replay_status;
    } catch (const ControllerError& e) {
        status = fail(e.what(), 2);
    } catch (const Exit& e) {
        status = e.status;
    }
    if (record_due) {
        const std::string why = run_record.write(options.record, status);
        if (!why.empty())
            status = std::max(status, fail("cannot write run record " + options.record + ": " + why, 2));
    }
    return status;
}
