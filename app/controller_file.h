#pragma once
// Keeping an evolved controller: a JSON file with the program that made it,
// a format version and the whole network, every float exactly.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "controller_json.h"
#include "individual.h"

// Writes the controller to path (through a temporary file, so an existing
// file is replaced only by a complete one), with the seed of the world its
// replay runs on when that is not the replay's default world. Throws
// ControllerError.
void save_controller(const Individual& controller, const std::string& path, std::optional<uint64_t> world_seed);

struct LoadedController {
    std::unique_ptr<Individual> individual;
    std::optional<uint64_t> world_seed;  // the replay's world, when the file names one
};
// Reads a controller of this program's kind; a value outside the ranges the
// loaded settings draw from is named in a line on standard error. Throws
// ControllerError.
LoadedController load_controller(const std::string& path);
// The same from the file's text; `path` names it in messages.
LoadedController controller_from_text(const std::string& path, const std::string& text);

