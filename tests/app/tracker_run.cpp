/*
 * Turns a flat list of dotted keys into nested JSON settings and runs a tracker program on them in
 * a test's directory. tracker_settings edits a copy of the defaults, then files each entry into a
 * tree of nodes that writes itself out as text. run_headless saves such a text, starts the program
 * through offscreen and returns its outcome with the log.
 */
#include "tests/app/tracker_run.h"

#include <algorithm>
#include <map>
#include <memory>

namespace cli {

const char* const TARVOK = TARVOK_PROGRAM;
const char* const TARVOK_BLIND = TARVOK_BLIND_PROGRAM;

namespace {

const std::vector<Change> DEFAULTS = {
    {"population.size", "6"},
    {"population.parent_count", "6"},
    {"evolution.mutation_probability", "0.3"},
    {"evolution.crossover_probability", "0.5"},
    {"evolution.crossover_position_random", "false"},
    {"evolution.adult_sel_strat", "1"},
    {"evolution.adult_sel_strat_settings.children_count", "6"},
    {"evolution.adult_sel_strat_settings.adult_preserve_count", "2"},
    {"evolution.parent_sel_strat", "3"},
    {"evolution.parent_sel_strat_settings.tournament_k", "3"},
    {"evolution.stop_by_gen", "true"},
    {"evolution.stop.generations", "3"},
    {"evolution.stop.fitness", "0.9"},
    {"pull", "true"},
    {"rep_per_gen", "1"},
    {"network.internal_layers_count", "0"},
    {"seed", "7"},
};

// JSON objects keep their members in the order they were first named.
struct Node {
    std::string value;  // a leaf's JSON text; empty for an object
    // The pointers keep a node at its address while the vector grows, so a reference from member()
    // stays valid.
    std::vector<std::pair<std::string, std::unique_ptr<Node>>> members;

    Node& member(const std::string& name)
    {
        for (auto& [key, node] : members)
            if (key == name)
                return *node;
        members.emplace_back(name, std::make_unique<Node>());
        return *members.back().second;
    }

    void write(std::string& out, const std::string& indent) const
    {
        // A value hides any members: with both a and a.b set, only a would be written.
        if (!value.empty()) {
            out += value;
            return;
        }
        out += "{\n";
        for (size_t i = 0; i < members.size(); ++i) {
            out += indent + "  \"" + members[i].first + "\": ";
            members[i].second->write(out, indent + "  ");
            out += i + 1 < members.size() ? ",\n" : "\n";
        }
        out += indent + "}";
    }
};

}  // namespace

std::string tracker_settings(const std::vector<Change>& changes)
{
    std::vector<Change> entries = DEFAULTS;
    for (const Change& change : changes) {
        if (!change.second) {
            // The dot keeps the match to whole names: leaving out evolution.stop removes
            // evolution.stop.generations and evolution.stop.fitness but not evolution.stop_by_gen.
            const std::string below = change.first + ".";
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const Change& entry) {
                                             return entry.first == change.first ||
                                                    entry.first.compare(0, below.size(), below) == 0;
                                         }),
                          entries.end());
            continue;
        }
        const auto same_key = [&](const Change& entry) { return entry.first == change.first; };
        // A changed key keeps its place in the list and so in the file; of two changes to one key
        // the later wins.
        const auto found = std::find_if(entries.begin(), entries.end(), same_key);
        if (found != entries.end())
            found->second = change.second;
        else
            entries.push_back(change);
    }

    Node root;
    for (const auto& [key, value] : entries) {
        Node* node = &root;
        for (size_t start = 0;;) {
            const size_t dot = key.find('.', start);
            // For evolution.stop.generations the dots lie at 9 and 14, so the walk goes through
            // evolution and stop to generations. At the last name dot is npos, and substr cuts the
            // huge length down to what is left.
            node = &node->member(key.substr(start, dot - start));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        // Changes without a value only remove entries and are never added, so there is a value to
        // read here.
        node->value = *value;
    }
    std::string text;
    root.write(text, "");
    return text + "\n";
}

Command offscreen(Command command)
{
    command.env["QT_QPA_PLATFORM"] = "offscreen";
    return command;
}

RunResult run_headless(const std::string& program, const TempDir& dir, const std::string& settings,
                 const std::string& name, const std::vector<std::string>& extra)
{
    write_file(dir / (name + ".json"), settings);
    const std::string log = dir / (name + ".log");
    // The settings are named relative to the directory given for the run, the log by its path
    // under dir.
    Command command{program, {name + ".json", "--headless", "--log", log}, dir.path(), {}};
    command.args.insert(command.args.end(), extra.begin(), extra.end());
    RunResult result{run(offscreen(command)), {}};
    if (file_exists(log))
        result.log = read_file(log);
    return result;
}

}  // namespace cli
