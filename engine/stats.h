#pragma once

#include <cstdint>

// Fitness statistics of one population at one moment.
struct Stats {
    float max;
    float min;
    float average;
};

// What one generation leaves behind: its number, the statistics measured at
// its start, the spread of the adults it ended with, how many fitness
// evaluations the run has made up to its end, and which of the run's
// restarts it belongs to (1 for the first). The log holds the first four.
struct GenerationRecord {
    uint64_t generation;
    Stats stats;
    float sigma;
    uint64_t evaluations = 0;
    uint64_t restart = 1;
};

// The generations a run is to take: 0 when it stops by fitness; the most
// it may take (`at_most`) when it may end sooner.
struct PlannedGenerations {
    uint64_t count = 0;
    bool at_most = false;
};
