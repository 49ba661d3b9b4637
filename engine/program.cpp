#include "program.h"

#include <QApplication>
#include <iostream>
#include <memory>
#include <new>

#include "assessment.h"
#include "controller_file.h"
#include "evolution.h"
#include "headless_replay.h"
#include "mainwindow.h"
#include "options.h"
#include "settings.h"
#include "task.h"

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
// copy of the leading individual. The log file is closed afterwards.
std::unique_ptr<Individual> evolve(const Options& options, std::vector<GenerationRecord>& history)
{
    Settings& settings = *Settings::inst();
    const std::string why = settings.open_log(options.log_path);
    if (!why.empty())
        std::cerr << PROGRAM << ": cannot open log file " << options.log_path << ": " << why << std::endl;

    try {
        Evolution evolution;
        evolution.run();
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

// The replay of the leading individual; returns the exit status: the event
// loop's result once the window is closed, 0 after a replay without one.
int replay(int& argc, char** argv, const Options& options, std::unique_ptr<Individual> best,
           const std::vector<GenerationRecord>& history)
{
    (void)history;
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
        const std::string problem = controller_path_problem(options.save_best);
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
        // The replay moves the neuron states on: the assessment starts from
        // the controller as it was handed out.
        std::unique_ptr<Individual> assessed = options.assess ? best->get_copy() : nullptr;
        const int status = replay(argc, argv, options, std::move(best), history);
        if (assessed)
            Assessment(*assessed, *options.assess).print(std::cout);
        return status;
    } catch (const ControllerError& e) {
        return fail(e.what(), 2);
    } catch (const Exit& e) {
        return e.status;
    }
}
