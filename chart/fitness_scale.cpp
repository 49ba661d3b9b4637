// The ranges of a chart's axes and their ticks; the fitness range robust
// against a run's first generations.

#include "chart/fitness_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/restart_phases.h"

namespace {

// How far the first generations may stretch the range of the others, as a
// share of that range's height, before they are clipped.
constexpr double EARLY_REACH = 0.5;
// The room left beyond a clipped side for the marks of the clipped values,
// as a share of the range's height.
constexpr double CLIP_MARGIN = 0.05;

struct Extent {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    bool empty() const { return !(low <= high); }
    void add(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// The height a range is measured by: its own, or for a single value a tenth
// of its size (1 around zero).
double height_of(const Extent& e)
{
    if (e.high > e.low)
        return e.high - e.low;
    return e.low == 0.0 ? 1.0 : std::abs(e.low) * 0.1;
}

// A step of 1, 2 or 5 times a power of ten that cuts `range` into about
// `wanted` pieces, never below `smallest`: round steps give labels that are
// easy to read.
double tick_step(const AxisRange& range, int wanted, double smallest)
{
    const double raw = std::max(range.span() / std::max(wanted, 1), smallest);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    return magnitude * (fraction <= 1.0 ? 1.0 : fraction <= 2.0 ? 2.0 : fraction <= 5.0 ? 5.0 : 10.0);
}

// Multiples of `step` within the range (at most 100); computed as whole
// multiples so that zero comes out as exactly zero.
std::vector<double> ticks(const AxisRange& range, double step)
{
    std::vector<double> values;
    const double first = std::ceil(range.low / step - 1e-9);
    const double last = std::floor(range.high / step + 1e-9);
    for (double k = first; k <= last && values.size() < 100; ++k)
        values.push_back(k * step);
    return values;
}

}  // namespace

FitnessScale fitness_scale(const std::vector<GenerationRecord>& history, uint64_t early_generations)
{
    // The generations that may not squash the rest: every restart's early
    // phase when some generation lies past it, else the first tenth of
    // every restart, whose population starts afresh.
    std::vector<bool> apart = early_phase(history, early_generations);
    const bool phases = std::find(apart.begin(), apart.end(), false) != apart.end() &&
                        std::find(apart.begin(), apart.end(), true) != apart.end();
    if (!phases)
        apart = first_tenth(history);

    Extent all, later;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const Stats& s = history[i].stats;
        for (const float value : {s.min, s.average, s.max}) {
            const double v = value;
            if (!std::isfinite(v))
                continue;
            all.add(v);
            if (!apart[i])
                later.add(v);
        }
    }
    if (all.empty())
        return {0.0, 1.0, false, false};
    if (later.empty())
        later = all;

    // Values scored apart never stretch the range; the first generations
    // of a run may, by a little.
    const double height = height_of(later);
    const double reach = phases ? 0.0 : EARLY_REACH * height;
    FitnessScale scale{all.low, all.high, false, false, phases, all.low, all.high};
    if (later.low - all.low > reach) {
        scale.low = later.low - CLIP_MARGIN * height;
        scale.clipped_below = true;
    }
    if (all.high - later.high > reach) {
        scale.high = later.high + CLIP_MARGIN * height;
        scale.clipped_above = true;
    }
    if (scale.low == scale.high) {
        const double room = height_of(all);
        scale.low -= room;
        scale.high += room;
    }
    return scale;
}

QString tick_label(double value)
{
    return QString::number(value, 'g', 6);
}

FitnessAxis fitness_axis(const FitnessScale& scale, int wanted)
{
    // Any step will do for a range of tiny values: the smallest positive one.
    const double step = tick_step({scale.low, scale.high}, wanted, std::numeric_limits<double>::min());
    const AxisRange range{std::floor(scale.low / step) * step, std::ceil(scale.high / step) * step};
    return {range, ticks(range, step)};
}

AxisRange generation_range(const std::vector<GenerationRecord>& history)
{
    if (history.empty())
        return {0.0, 1.0};
    const double first = double(history.front().generation);
    const double last = double(history.back().generation);
    if (first == last)
        return {first - 1.0, last + 1.0};
    return {first, last};
}

std::vector<double> generation_ticks(const AxisRange& generations, int wanted)
{
    return ticks(generations, tick_step(generations, wanted, 1.0));
}
