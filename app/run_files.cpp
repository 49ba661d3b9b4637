#include "app/run_files.h"

#include <string>
#include <utility>
#include <vector>

#include "app/atomic_file.h"
#include "app/checkpoint.h"
#include "app/output_path.h"
#include "app/program_exit.h"

namespace {

// A file the run reads or writes, by the option that names it.
struct NamedFile {
    std::string role;  // "--log", "the settings file", ...
    std::string path;
};

}  // namespace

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
                throw ProgramExit{fail(outputs[i].role + " " + outputs[i].path + " is " + input.role +
                                    ", which it would overwrite",
                                2)};
        for (size_t j = 0; j < i; ++j)
            if (!outputs[j].path.empty() && same_file(outputs[i].path, outputs[j].path))
                throw ProgramExit{fail(outputs[i].role + " " + outputs[i].path + " is the same file as " + outputs[j].role,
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
                    throw ProgramExit{fail(other.role + " " + other.path + " is the lock file of " + output.role + " " +
                                        output.path + ", which the run would remove; choose another name",
                                    2)};
    }
    if (!options.save_best.empty()) {
        const std::string problem = output_path_problem(options.save_best);
        if (!problem.empty())
            throw ProgramExit{fail("cannot save the controller to " + options.save_best + ": " + problem, 2)};
    }
    if (options.replay.empty()) {
        const std::string problem = output_name_problem(options.log_path);
        if (!problem.empty())
            throw ProgramExit{fail("cannot write log file " + options.log_path + ": " + problem, 2)};
    }
    const std::string history = options.checkpoint.empty() ? "" : history_path(options.checkpoint);
    for (const auto& [what, path] : {std::pair{"plot file", &options.plot}, std::pair{"statistics file", &options.stats},
                                     std::pair{"run record", &options.record}, std::pair{"checkpoint", &options.checkpoint},
                                     std::pair{"checkpoint history file", &history}})
        if (!path->empty()) {
            const std::string problem = output_path_problem(*path);
            if (!problem.empty())
                throw ProgramExit{fail(std::string("cannot write ") + what + " " + *path + ": " + problem, 2)};
        }
}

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
        throw ProgramExit{fail(e.what(), 2)};
    }
    for (const std::string* path : {&options.checkpoint, &history, &options.save_best, &options.plot, &options.record})
        if (!path->empty())
            remove_stale_temporaries(*path);
}

