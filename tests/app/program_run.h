#pragma once
// The three programs under test, settings files derived from their shipped
// defaults, and what their log files and reports say.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/run_program.h"

namespace progress_test {

struct Program {
    std::string name;     // as test names take it
    std::string command;  // as the program calls itself in its messages
    std::string path;      // the executable in the build
    std::string settings;  // its shipped default settings
};
// So that parameterised test names and failures show the program.
inline void PrintTo(const Program& p, std::ostream* out) { *out << p.name; }

// tarvok, tarvok-blind and, once it is built, agent.
std::vector<Program> programs();

// The program's shipped settings with the stop rule replaced, written to
// `path`: stop after `generations` generations, or, with generations 0,
// stop by fitness at `fitness`.
void write_settings(const Program& program, const std::string& path, uint64_t generations, double fitness = 0.0);

// One generation record of a log file: generation, min, max, mean, sigma,
// as written.
struct LogRecord {
    std::string generation, min, max, mean, sigma;
};
std::vector<LogRecord> log_records(const std::string& log_text);

// The value on the line "Fitness <field>:" that follows the line `heading`
// in a closing report ("Final results:", "Global fitness max:", ...); empty
// when there is none.
std::string report_value(const std::string& report, const std::string& heading, const std::string& field);

std::string read_text(const std::string& path);

}  // namespace progress_test
