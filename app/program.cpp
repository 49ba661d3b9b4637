#include "app/program.h"

#include <QtGlobal>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/checkpoint.h"
#include "app/controller_file.h"
#include "app/early_phase.h"
#include "app/effective_settings.h"
#include "app/evolution_phase.h"
#include "app/headless_replay.h"
#include "app/interrupt.h"
#include "app/options.h"
#include "app/output_lock.h"
#include "app/output_path.h"
#include "app/plot_file.h"
#include "app/program_exit.h"
#include "app/run_files.h"
#include "app/run_record.h"
#include "app/run_windows.h"
#include "engine/evolution.h"
#include "engine/settings.h"
#include "engine/settings_document.h"
#include "engine/settings_warnings.h"
#include "engine/strategies.h"
#include "engine/task_contract.h"

static_assert(task_contract::program_parts<Individual, Assessment>());

namespace {

const char* const PROGRAM = PROGRAM_NAME;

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
    const auto text = [&](const char* key, uint32_t value, const char* family) {
        return settings_path + ": \"" + key + "\" is " + std::to_string(int32_t(value)) + ": " +
               no_strategy_selected(family, value);
    };
    if (!parent_strategy(s._parent_sel_strat))
        return text("evolution.parent_sel_strat", s._parent_sel_strat, "parent");
    // The first generation selects no adults: a run of one never needs them.
    const bool selects_adults = !(s._stop_by_gen && s._generations <= 1);
    if (selects_adults && !adult_strategy(s._adult_sel_strat))
        return text("evolution.adult_sel_strat", s._adult_sel_strat, "adult");
    return {};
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
    return {run_title(options), options.speed, options.scale, options.marks, options.count_pulls, planned_restarts(),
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

// The settings of the run: the file (or, with --own-rules, the controller's
// own) with every --set, and what is wrong with them said. Throws
// ProgramExit.
void load_settings(const Options& options, const std::string& settings_name)
{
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
        throw ProgramExit{fail(settings_error_text(e, options), 2)};
    } catch (const ControllerError& e) {
        throw ProgramExit{fail(e.what(), 2)};
    }
}

// --check: the settings as the run would use them, and the strategy numbers
// a run checks when it first uses them, with the status that run would end
// with.
int check_only(const std::string& settings_name)
{
    const std::string strategy_error = unknown_strategy(settings_name);
    if (!strategy_error.empty())
        return fail(strategy_error, 1);
    const std::string plan = planned_run(*Settings::inst(), settings_name);
    if (!plan.empty())
        std::cerr << PROGRAM << ": " << plan << std::endl;
    std::cout << effective_settings_json() << std::flush;
    return 0;
}

// The controller a run ends with, evolved or read, and what the end of the
// run needs besides.
struct RunResult {
    EvolutionOutcome evolution;  // a replay's holds only the controller
    std::optional<uint64_t> world_seed;
    std::optional<JudgingRules> kept_rules;  // of a replayed controller
    std::unique_ptr<LogFile> log;
    // Kept until the replay is over: the replay window shares its
    // application.
    std::unique_ptr<RunWatch> watch;
};

// The evolution, once its outputs are locked; `record_due` once the run
// record is to be written.
RunResult evolved(int& argc, char** argv, const Options& options, const RunWindows& windows,
                  const InterruptGuard& interrupt, OutputLocks& locks, RunRecord& run_record, bool& record_due)
{
    RunResult result;
    result.world_seed = options.world_seed;
    RunClock clock;
    std::unique_ptr<Evolution> evolution = start_evolution(options, clock, run_record);
    lock_outputs(options, locks);
    record_due = !options.record.empty();
    result.log = std::make_unique<LogFile>(options.log_path);
    result.watch = open_watch(argc, argv, options, windows);
    result.evolution =
        evolve(options, std::move(evolution), std::move(clock), *result.log, interrupt, result.watch.get(), run_record);
    return result;
}

// The controller of --replay, judged by the rules now loaded.
RunResult replayed(const Options& options, OutputLocks& locks, RunRecord& run_record, bool& record_due)
{
    RunResult result;
    LoadedController loaded = load_controller(options.replay);
    lock_outputs(options, locks);
    if (loaded.rules) {
        const std::string differ = rules_differ(*loaded.rules, current_rules(), options.own_rules);
        if (!differ.empty())
            std::cerr << PROGRAM << ": " << options.replay << ": " << differ << std::endl;
    }
    result.kept_rules = loaded.rules;
    record_due = !options.record.empty();
    run_record.ended_by("replay");
    result.evolution.best = std::move(loaded.individual);
    result.world_seed = options.world_seed ? options.world_seed : loaded.world_seed;
    return result;
}

// The end of a run: the controller saved, the chart, the replay and the
// assessment; returns the exit status.
int finish(int& argc, char** argv, const Options& options, const RunWindows& windows, RunResult& result,
           const InterruptGuard& interrupt, RunRecord& run_record)
{
    const int stopped_by = interrupt.signal();
    if (stopped_by != 0)
        run_record.ended_by("signal", InterruptGuard::name(stopped_by));
    else if (result.evolution.window_closed)
        run_record.ended_by("window");
    // The replay's world is chosen now, before the controller is saved, so
    // that the file names the world the replay shows.
    result.world_seed = result.evolution.best->choose_replay_world(result.world_seed);

    int status = (result.log && result.log->failed()) || result.evolution.outputs_failed ? 2 : 0;
    if (!options.save_best.empty()) {
        try {
            save_controller(*result.evolution.best, options.save_best, result.world_seed, result.kept_rules);
        } catch (const ControllerError& e) {
            status = fail(e.what(), 2);
        }
    }
    status = std::max(status, plot(options, result.evolution.history));
    // SIGTERM and SIGHUP ask the process to go: its files are written, and
    // what only shows or prints the controller is left out.
    const bool leave_now = stopped_by != 0 && stopped_by != SIGINT;
    int replay_status = 0;
    if (!leave_now) {
        // The replay moves the neuron states on: the assessment starts from
        // the controller as it was handed out.
        std::unique_ptr<Individual> assessed = options.assess ? result.evolution.best->get_copy() : nullptr;
        replay_status = replay(argc, argv, options, windows, std::move(result.evolution.best), result.evolution.history);
        if (assessed) {
            const Assessment assessment(*assessed, *options.assess, options.reference);
            assessment.print(std::cout);
            run_record.assessed(*options.assess, assessment.figures());
        }
    }
    if (result.log && !options.log_given)
        std::cerr << PROGRAM << ": the log is in " << absolute_path(options.log_path) << std::endl;
    if (stopped_by != 0)
        return InterruptGuard::exit_status(stopped_by);
    if (result.evolution.window_closed)
        return InterruptGuard::exit_status(SIGINT);  // as Ctrl-C stops a run
    return replay_status != 0 ? replay_status : status;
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
        load_settings(options, settings_name);
    } catch (const ProgramExit& e) {
        return e.status;
    }
    if (options.check)
        return check_only(settings_name);

    RunRecord run_record(argc, argv);
    run_record.settings_loaded(options);
    bool record_due = false;
    int status = 0;
    try {
        check_outputs(options);
        InterruptGuard interrupt(PROGRAM);
        OutputLocks locks;
        RunResult result = options.replay.empty()
                               ? evolved(argc, argv, options, windows, interrupt, locks, run_record, record_due)
                               : replayed(options, locks, run_record, record_due);
        interrupt.evolution_finished();
        status = finish(argc, argv, options, windows, result, interrupt, run_record);
    } catch (const ControllerError& e) {
        status = fail(e.what(), 2);
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    if (record_due) {
        const std::string why = run_record.write(options.record, status);
        if (!why.empty())
            status = std::max(status, fail("cannot write run record " + options.record + ": " + why, 2));
    }
    return status;
}
