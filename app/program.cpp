#include "program.h"

#include <QApplication>
#include <iostream>
#include <memory>
#include <new>
#include <system_error>

#include <unistd.h>

#include "assessment.h"
#include "controller_file.h"
#include "evolution.h"
#include "headless_replay.h"
#include "interrupt.h"
#include "mainwindow.h"
#include "options.h"
#include "output_path.h"
#include "plot_file.h"
#include "progress.h"
#include "settings.h"
#include "task.h"
#include "worker_pool.h"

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

// The evolution phase: log file, generation loop, closing report, and the
// copy of the leading individual. The log file is closed afterwards. While
// the generations run, a progress line is kept on a terminal and Ctrl-C ends
// the run after the current generation.
std::unique_ptr<Individual> evolve(const Options& options, std::vector<GenerationRecord>& history)
{
    // A chart that surely cannot be written is refused before a long run.
    if (!options.plot.empty()) {
        const std::string problem = output_path_problem(options.plot);
        if (!problem.empty())
            throw Exit{fail("cannot write plot file " + options.plot + ": " + problem, 2)};
    }

    Settings& settings = *Settings::inst();
    const std::string why = settings.open_log(options.log_path);
    if (!why.empty())
        std::cerr << PROGRAM << ": cannot open log file " << options.log_path << ": " << why << std::endl;

    const uint64_t jobs = options.jobs != 0 ? options.jobs : Worker_pool::usable_cores();
    try {
        Evolution evolution;
        evolution.set_jobs(jobs);
        {
            Progress progress(!options.quiet && isatty(STDERR_FILENO),
                              settings._stop_by_gen ? settings._generations : 0);
            const InterruptGuard interrupt(PROGRAM);
            evolution.run([&](const GenerationRecord& record) {
                const bool go_on = !interrupt.requested();
                if (go_on && !evolution.stop_rule_met())
                    progress.update(record);
                else
                    progress.clear();  // the closing report comes next
                return go_on;
            });
        }
        history = evolution.history();
        std::unique_ptr<Individual> best = evolution.getLeadingIndividual();
        settings._log.close();
        return best;
    } catch (const StrategyError& e) {
        settings._log.flush();  // keep every record written before the error
        std::cerr << e.what() << std::endl;
        throw Exit{1};
    } catch (const std::bad_alloc&) {
        settings._log.flush();
        fail("out of memory: the settings in " + options.settings_path + " ask for more memory than this machine has",
             2);
        throw Exit{2};
    } catch (const std::system_error& e) {
        // The system refused a thread for fitness testing.
        settings._log.flush();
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

// The chart of the run, when asked for; returns the exit status: 2 when the
// file could not be written, which does not hold up the rest of the run.
int plot(const Options& options, const std::vector<GenerationRecord>& history)
{
    if (options.plot.empty())
        return 0;
    const std::string why = write_plot(options.plot, history);
    return why.empty() ? 0 : fail("cannot write plot file " + options.plot + ": " + why, 2);
}

// The replay of the leading individual, in the window beside the run's
// fitness chart; returns the exit status: the event loop's result once the
// window is closed, 0 after a replay without one.
int replay(int& argc, char** argv, const Options& options, std::unique_ptr<Individual> best,
           const std::vector<GenerationRecord>& history)
{
    bool headless = options.headless;
    if (!headless && !display_reachable(options)) {
        std::cerr << PROGRAM << ": no display found, replaying headless" << std::endl;
        headless = true;
    }
    if (headless) {
        HeadlessReplay::run(std::move(best));
        return 0;
    }
    QApplication application(argc, argv);
    MainWindow window(best);
    if (!history.empty())  // a replayed controller comes without a run
        window.show_fitness(history);
    window.show();
    return application.exec();
}

}  // namespace

int program_main(int argc, char** argv)
{
    Options options;
    try {
        options = parse_options(argc, argv, PROGRAM, task::DEFAULT_SETTINGS);
    } catch (const UsageError& e) {
        return fail(e.what(), 2);
    }
    if (options.answered)
        return 0;

    try {
        Settings::inst()->load(options.settings_path);
    } catch (const ConfigError& e) {
        return fail(e.what(), 2);
    }

    if (!options.save_best.empty()) {
        const std::string problem = output_path_problem(options.save_best);
        if (!problem.empty())
            return fail("cannot save the controller to " + options.save_best + ": " + problem, 2);
    }

    try {
        std::vector<GenerationRecord> history;
        std::unique_ptr<Individual> best;
        if (options.replay.empty())
            best = evolve(options, history);
        else
            best = load_controller(options.replay);

        if (!options.save_best.empty())
            save_controller(*best, options.save_best);
        const int plot_status = plot(options, history);
        // The replay moves the neuron states on: the assessment starts from
        // the controller as it was handed out.
        std::unique_ptr<Individual> assessed = options.assess ? best->get_copy() : nullptr;
        const int status = replay(argc, argv, options, std::move(best), history);
        if (assessed)
            Assessment(*assessed, *options.assess).print(std::cout);
        return status != 0 ? status : plot_status;
    } catch (const ControllerError& e) {
        return fail(e.what(), 2);
    } catch (const Exit& e) {
        return e.status;
    }
}
