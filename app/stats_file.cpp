/*
 * Rows go out to a CSV stream one at a time, each flushed, so that a reader can follow the file
 * while the run is still going. The first failure, at opening or after a write, is kept as text in
 * _error, and from then on write() and note() return without touching the stream. write() also
 * keeps the current restart's first generation and best fitness from call to call, which is why
 * records must come in order.
 */
#include "app/stats_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

const char* const StatsFile::HEADER = "generation,min,max,mean,spread_after_selection,best_so_far,evaluations,"
                                     "elapsed_seconds,restart,restart_generation,islands,restart_best_so_far";

StatsFile::StatsFile(const std::string& path)
{
    // Cleared so that a value left by an earlier call isn't taken for the reason this open failed.
    errno = 0;
    _out.open(path, std::ios::out | std::ios::trunc);
    if (!_out.is_open()) {
        _error = errno ? std::strerror(errno) : "cannot open file";
        return;
    }
    _out << HEADER << '\n' << std::flush;
    check();
}

void StatsFile::write(const GenerationRecord& r, float best_so_far, double elapsed, uint64_t islands)
{
    if (!_error.empty())
        return;
    // A changed restart number makes this record the restart's first: if that is generation 40,
    // generation 42 is written as 42 - 40 + 1 = 3.
    if (r.restart != _restart) {
        _restart = r.restart;
        _restart_first = r.generation;
        _restart_best = r.stats.max;
    }
    _restart_best = std::max(_restart_best, r.stats.max);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", elapsed);
    // The figures in the log's order, written as the log writes them, so the
    // two agree.
    _out << r.generation << ',' << double(r.stats.min) << ',' << double(r.stats.max) << ','
         << double(r.stats.average) << ',' << double(r.sigma) << ',' << double(best_so_far) << ','
         << r.evaluations << ',' << seconds << ',' << r.restart << ',' << r.generation - _restart_first + 1 << ','
         << islands << ',' << double(_restart_best) << '\n'
         << std::flush;
    check();
}

void StatsFile::note(const std::string& text)
{
    if (!_error.empty())
        return;
    _out << "# " << text << '\n' << std::flush;
    check();
}

void StatsFile::check()
{
    if (!_out && _error.empty())
        _error = errno ? std::strerror(errno) : "write error";
}
