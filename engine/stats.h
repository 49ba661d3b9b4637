#pragma once

#include <cstdint>

// Fitness statistics of one population at one moment.
struct Stats {
    float max;
    float min;
    float average;
};

// What one generation leaves behind: its number, the statistics measured at
// its start and the spread of the adults it ended with.
struct GenerationRecord {
    uint64_t generation;
    Stats stats;
    float sigma;
};
