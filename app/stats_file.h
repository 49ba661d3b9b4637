#pragma once
// The run's statistics as data: a CSV file with a header and one row per
// generation, written and flushed as the run goes, readable as it is by
// pandas, R and gnuplot.

#include <cstdint>
#include <fstream>
#include <string>

#include "engine/stats.h"

class StatsFile {
public:
    // Opens (truncates) the file and writes the header; a failure is kept
    // in error().
    explicit StatsFile(const std::string& path);

    // One generation: its number, min, max, mean and spread after selection
    // (the mean squared deviation of the adults left after selection and
    // reproduction from the mean at the generation's start) as the log
    // writes them, the best max so far over the whole run, the evaluations
    // so far and the seconds since the run began; then its restart, its
    // generation within that restart, the number of islands and the best
    // max so far within the restart. Records come in order.
    void write(const GenerationRecord& record, float best_so_far, double elapsed, uint64_t islands);

    // A comment line after the rows ("# TEXT"), such as why the run ended
    // early; readers skip it with their comment option (pandas: comment="#").
    void note(const std::string& text);

    // Why the file could not be written in full; empty while it could.
    const std::string& error() const { return _error; }

    static const char* const HEADER;

private:
    void check();

    std::ofstream _out;
    std::string _error;
    uint64_t _restart = 0;        // of the last record written
    uint64_t _restart_first = 0;  // the first generation of that restart
    float _restart_best = 0.0f;
};
