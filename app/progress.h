#pragma once
// The progress line of a running evolution: one line on standard error,
// rewritten in place, so that a long run shows where it is.

#include <chrono>
#include <cstdint>
#include <string>

#include "stats.h"

class Progress {
public:
    // shown: whether to write at all (standard error is a terminal and
    // --quiet was not given). total: the generations the run is to take.
    Progress(bool shown, PlannedGenerations total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Shows the generation just finished; redraws at most ten times a second
    // (and always for the first generation), so fast runs pay nothing.
    void update(const GenerationRecord& record);
    // Erases the line, so that whatever follows starts on a clean line.
    void clear();

    // The text of the line after `elapsed` seconds; the time left is
    // estimated only when the total is known.
    static std::string text(const GenerationRecord& record, PlannedGenerations total, double elapsed);

private:
    using Clock = std::chrono::steady_clock;

    bool _shown;
    PlannedGenerations _total;
    Clock::time_point _start;
    Clock::time_point _last_drawn;
    bool _drawn = false;
};

// Seconds as m:ss, or h:mm:ss from an hour on.
std::string clock_time(double seconds);
