#pragma once
// The fitness range a chart shows: every value of the run, except that the
// values of its first generations are left out when they lie so far from
// the rest that they would squash it into a thin band.

#include <vector>

#include "stats.h"

struct FitnessScale {
    double low;
    double high;
    // Whether values of the first generations lie below `low` or above
    // `high`; the chart marks them at its edge.
    bool clipped_below;
    bool clipped_above;
};

// The range of the finite minimum, mean and maximum fitness of every
// generation. The first tenth of the generations (none in a run of fewer
// than ten) may stretch the range of the others by at most half its height
// on either side; beyond that, that side keeps the others' range and is
// clipped. Without finite values the range is 0 to 1; a range of one value
// gets room around it.
FitnessScale fitness_scale(const std::vector<GenerationRecord>& history);
