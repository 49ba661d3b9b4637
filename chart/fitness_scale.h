#pragma once
// The ranges a chart's axes show and their ticks. The fitness range holds
// every value of the run, except that generations scored apart (every
// restart's early phase) or, failing those, every restart's first
// generations are left out when they would squash the rest into a thin band.

#include <QString>
#include <cstdint>
#include <vector>

#include "engine/stats.h"

struct FitnessScale {
    double low;
    double high;
    // Whether values left out lie below `low` or above `high`; the chart
    // marks them at its edge.
    bool clipped_below;
    bool clipped_above;
    // Whether the range is that of the generations past their restart's
    // early phase alone; the chart says so.
    bool past_early_phase = false;
    // The lowest and highest finite value of the run (0 and 1 without
    // one), which the chart names where they lie off its range.
    double lowest_value = 0.0;
    double highest_value = 1.0;
};

// The range of the finite minimum, mean and maximum fitness of every
// generation.
//
// When the first `early_generations` generations of every restart are
// scored apart and some generation lies past them, the range is that of
// the generations past them alone: the early ones, on another score, are
// clipped wherever they lie outside it.
//
// Otherwise the first tenth of every restart's generations (none in a
// restart of fewer than ten), whose population starts afresh, may stretch
// the range of the others by at most half its height on either side;
// beyond that, that side keeps the others' range and is clipped.
//
// A clipped side gets a little room for the marks. Without finite values
// the range is 0 to 1; a range of one value gets room around it.
FitnessScale fitness_scale(const std::vector<GenerationRecord>& history, uint64_t early_generations = 0);

// The stretch of values an axis spans.
struct AxisRange {
    double low;
    double high;
    double span() const { return high - low; }
};

// A tick's label, and how any value of the chart is written: six digits at
// most, so that labels stay short.
QString tick_label(double value);

// The fitness axis: fitness_scale() widened outwards to whole tick steps,
// so that the plot begins and ends on a tick, and its about `wanted` ticks.
struct FitnessAxis {
    AxisRange range;
    std::vector<double> ticks;
};
FitnessAxis fitness_axis(const FitnessScale& scale, int wanted);

// The generation axis: from the first generation to the last, one either
// side of a single one (an axis needs a span), 0 to 1 without generations.
AxisRange generation_range(const std::vector<GenerationRecord>& history);

// About `wanted` ticks on the generation axis, on whole generations.
std::vector<double> generation_ticks(const AxisRange& generations, int wanted);
