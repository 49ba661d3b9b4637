#include "program.h"

#include <boost/property_tree/exceptions.hpp>
#include <iostream>
#include <memory>
#include <new>

#include "evolution.h"
#include "headless_replay.h"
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

    Settings& settings = *Settings::inst();
    try {
        settings.load(options.settings_path);
    } catch (const ConfigError& e) {
        return fail(e.what(), 2);
    }

    std::unique_ptr<Individual> best;
    try {
        const std::string why = settings.open_log(options.log_path);
        if (!why.empty())
            std::cerr << PROGRAM << ": cannot open log file " << options.log_path << ": " << why << std::endl;

        Evolution evolution;
        evolution.run();
        best = evolution.getLeadingIndividual();
        settings._log.close();
    } catch (const StrategyError& e) {
        settings._log.flush();
        std::cerr << e.what() << std::endl;
        return 1;
    } catch (const std::bad_alloc&) {
        settings._log.flush();
        return fail("out of memory: the settings in " + options.settings_path +
                        " ask for more memory than this machine has",
                    2);
    }

    HeadlessReplay::run(std::move(best));
    return 0;
}
