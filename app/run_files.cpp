#include "app/run_files.h"

#include <string>
#include <utility>
#include <vector>

#include "app/atomic_file.h"
#include "app/checkpoint.h"
#include "app/output_path.h"
#include "app/program_exit.h"

namespace {

// A file the run reads, by the option that names it.
struct NamedFile {
    std::string role;  // "the settings file", "the --replay file", ...
    std::string path;
};

// A file the run writes: by its name in the collision check and in a
// lock's refusal, by what it is when it cannot be written, and how.
struct OutputFile {
    std::string role;       // "--plot", "the --checkpoint file's history"
    std::string lock_role;  // as a refusal of its lock names it
    std::string path;
    std::string cannot;     // what "cannot ..." names before the path
    // Whether it is replaced through a temporary file beside it, which a
    // run that died may have left (the log and the statistics are written
    // in place).
    bool through_temporary = true;
    // The log is opened as the run begins and a run goes on without it:
    // only its name is checked beforehand.
    bool name_only = false;
};

std::vector<NamedFile> inputs_of(const Options& options)
{
    std::vector<NamedFile> inputs{{"the settings file", options.settings_path}};
    if (!options.replay.empty())
        inputs.push_back({"the --replay file", options.replay});
    if (!options.resume.empty()) {
        inputs.push_back({"the --resume file", options.resume});
        inputs.push_back({"the --resume file's history", history_path(options.resume)});
    }
    return inputs;
}

// Every file the run writes, in the order they are checked and locked.
std::vector<OutputFile> outputs_of(const Options& options)
{
    std::vector<OutputFile> outputs;
    if (options.replay.empty())
        outputs.push_back({"--log", "--log", options.log_path, "write log file", false, true});
    const std::string history = options.checkpoint.empty() ? "" : history_path(options.checkpoint);
    const OutputFile others[] = {
        {"--save-best", "--save-best", options.save_best, "save the controller to"},
        {"--plot", "--plot", options.plot, "write plot file"},
        {"--stats", "--stats", options.stats, "write statistics file", false},
        {"--record", "--record", options.record, "write run record"},
        {"--checkpoint", "--checkpoint", options.checkpoint, "write checkpoint"},
        {"the --checkpoint file's history", "--checkpoint's history file", history, "write checkpoint history file"},
    };
    for (const OutputFile& output : others)
        if (!output.path.empty())
            outputs.push_back(output);
    return outputs;
}

// Outputs that would overwrite an input, another output or another's lock
// file.
void refuse_collisions(const std::vector<NamedFile>& inputs, const std::vector<OutputFile>& outputs)
{
    // A run that goes on keeping its checkpoint, and its history, where it
    // came from.
    const auto kept_again = [](const std::string& output, const std::string& input) {
        return (output == "--checkpoint" && input == "the --resume file") ||
               (output == "the --checkpoint file's history" && input == "the --resume file's history");
    };
    for (size_t i = 0; i < outputs.size(); ++i) {
        const OutputFile& output = outputs[i];
        for (const NamedFile& input : inputs)
            if (!input.path.empty() && same_file(output.path, input.path) && !kept_again(output.role, input.role))
                throw ProgramExit{
                    fail(output.role + " " + output.path + " is " + input.role + ", which it would overwrite", 2)};
        for (size_t j = 0; j < i; ++j)
            if (same_file(output.path, outputs[j].path))
                throw ProgramExit{
                    fail(output.role + " " + output.path + " is the same file as " + outputs[j].role, 2)};
    }
    // Each output's lock file is written and removed by the run too.
    for (const OutputFile& output : outputs) {
        const std::string lock = lock_file_name(output.path);
        const auto refuse = [&](const std::string& role, const std::string& path) {
            throw ProgramExit{fail(role + " " + path + " is the lock file of " + output.role + " " + output.path +
                                       ", which the run would remove; choose another name",
                                   2)};
        };
        for (const NamedFile& input : inputs)
            if (!input.path.empty() && same_file(lock, input.path))
                refuse(input.role, input.path);
        for (const OutputFile& other : outputs)
            if (same_file(lock, other.path))
                refuse(other.role, other.path);
    }
}

}  // namespace

void check_outputs(const Options& options)
{
    const std::vector<OutputFile> outputs = outputs_of(options);
    refuse_collisions(inputs_of(options), outputs);
    for (const OutputFile& output : outputs) {
        const std::string problem =
            output.name_only ? output_name_problem(output.path) : output_path_problem(output.path);
        if (!problem.empty())
            throw ProgramExit{fail("cannot " + output.cannot + " " + output.path + ": " + problem, 2)};
    }
}

void lock_outputs(const Options& options, OutputLocks& locks)
{
    const std::vector<OutputFile> outputs = outputs_of(options);
    try {
        for (const OutputFile& output : outputs)
            locks.take(output.lock_role, output.path);
    } catch (const OutputLockError& e) {
        throw ProgramExit{fail(e.what(), 2)};
    }
    for (const OutputFile& output : outputs)
        if (output.through_temporary)
            remove_stale_temporaries(output.path);
}
