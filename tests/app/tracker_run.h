#pragma once
// Settings files and headless runs of the tracker programs for the
// end-to-end tests.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/run_program.h"

namespace cli {

// The programs under test, from the build.
extern const char* const TARVOK;
extern const char* const TARVOK_BLIND;

// One change to the default settings: a dotted key with its JSON value
// written out ("6", "true", "\"20x\""), or no value to leave out the key and
// every key below it. A key that is not among the defaults is added at the
// end.
using Change = std::pair<std::string, std::optional<std::string>>;

// A complete settings file for the tracker programs: six adults, six
// children, three generations of one world each, pull on; a run takes a
// fraction of a second.
std::string tracker_settings(const std::vector<Change>& changes = {});

struct RunResult {
    Outcome outcome;
    std::string log;  // empty when the program wrote no log file
};

// Runs PROGRAM NAME.json --headless --log NAME.log in `dir` after writing the
// settings there; extra arguments follow.
RunResult run_headless(const std::string& program, const TempDir& dir, const std::string& settings,
                 const std::string& name = "run", const std::vector<std::string>& extra = {});

// The command with no display needed, should a window ever open.
Command offscreen(Command command);

}  // namespace cli
