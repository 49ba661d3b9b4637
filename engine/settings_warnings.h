#pragma once
// Settings that run, but where one key silently cancels another or the run
// is larger than its stop rule suggests: said in one line each, by --check
// and by the run, and the run goes on.

#include <string>
#include <vector>

class Settings;

// The lines for the loaded settings of the file `filename`, each naming
// the keys involved with their values.
std::vector<std::string> settings_warnings(const Settings& s, const std::string& filename);

// What restarts and islands make of the stop rule: the most generations and
// fitness evaluations the run takes. Empty for one population run once.
std::string planned_run(const Settings& s, const std::string& filename);
