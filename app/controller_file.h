#pragma once
// Keeping an evolved controller: a JSON file with the program that made it,
// a format version and the whole network, every float exactly.

#include <memory>
#include <string>

#include "controller_json.h"
#include "individual.h"

// Writes the controller to path (through a temporary file, so an existing
// file is replaced only by a complete one). Throws ControllerError.
void save_controller(const Individual& controller, const std::string& path);
// Reads a controller of this program's kind. Throws ControllerError.
std::unique_ptr<Individual> load_controller(const std::string& path);

