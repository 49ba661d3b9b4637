#pragma once
// The progress line of a running evolution: one line on standard error,
// rewritten in place, so that a long run shows where it is.

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/stats.h"

class Progress {
public:
    // shown: whether to write at all (standard error is a terminal and
    // --quiet was not given). total: the generations the run is to take.
    // A resumed run had taken `earlier` seconds for its first `done_before`
    // generations.
    Progress(bool shown, PlannedGenerations total, double earlier = 0.0, uint64_t done_before = 0);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Shows the generation just finished; redraws at most ten times a second
    // (and always for the first generation), so fast runs pay nothing.
    void update(const GenerationRecord& record);
    // Erases the line, so that whatever follows starts on a clean line.
    void clear();
    bool shown() const { return _shown; }

    // The text of the line `elapsed` seconds after this process began the
    // generations that followed the first `done_before`, which had taken
    // `earlier` seconds: the elapsed time is the run's, the time left is
    // estimated from this process's pace, and only when the total is known.
    static std::string text(const GenerationRecord& record, PlannedGenerations total, double elapsed,
                            double earlier = 0.0, uint64_t done_before = 0);

private:
    using Clock = std::chrono::steady_clock;

    bool _shown;
    PlannedGenerations _total;
    double _earlier;
    uint64_t _done_before;
    Clock::time_point _start;
    Clock::time_point _last_drawn;
    bool _drawn = false;
};

// Seconds as m:ss, or h:mm:ss from an hour on.
std::string clock_time(double seconds);
