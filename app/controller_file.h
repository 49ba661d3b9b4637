#pragma once
// Keeping an evolved controller: a JSON file with the program that made it,
// a format version and the whole network, every float exactly.

#include <QJsonObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/controller_json.h"
#include "engine/task_contract.h"

// The rules a controller was judged by when it was made: the program that
// made it (which, for the tracker, is the build's scoring), and every
// settings key that decides how a controller is judged, with its value as
// --check prints it; the whole settings besides, to judge it by them again.
struct JudgingRules {
    std::string program;
    std::vector<std::pair<std::string, std::string>> keys;
    QJsonObject settings;         // as --check prints them
    std::string settings_sha256;  // of the text --check printed
};

// Whether a settings key only steers the search (population, strategies,
// stop rule, restarts, the runs of a generation, the seed), so that a
// controller is judged the same whatever its value.
bool steers_search(const std::string& key);
// The rules of the settings now loaded, under this program.
JudgingRules current_rules();

// Writes the controller to path (through a temporary file, so an existing
// file is replaced only by a complete one), with the seed of the world its
// replay runs on when that is not the replay's default world, and the rules
// it was judged by (those of the settings now loaded when none are given).
// Throws ControllerError.
void save_controller(const Individual& controller, const std::string& path, std::optional<uint64_t> world_seed,
                     const std::optional<JudgingRules>& rules = std::nullopt);

struct LoadedController {
    std::unique_ptr<Individual> individual;
    std::optional<uint64_t> world_seed;  // the replay's world, when the file names one
    std::optional<JudgingRules> rules;   // when the file keeps them
};

// What differs between the rules a controller was judged by and `now`, as
// one line naming the program and the keys, and what would judge it by its
// own (--own-rules unless `own_rules` was given, its own build); empty when
// nothing differs.
std::string rules_differ(const JudgingRules& made, const JudgingRules& now, bool own_rules);

// The settings a controller file keeps, as JSON text, for judging the
// controller by its own rules. Throws ControllerError when it keeps none.
std::string settings_of_controller(const std::string& path);
// Reads a controller of this program's kind; a value outside the ranges the
// loaded settings draw from is named in a line on standard error. Throws
// ControllerError.
LoadedController load_controller(const std::string& path);
// The same from the file's text; `path` names it in messages.
LoadedController controller_from_text(const std::string& path, const std::string& text);

