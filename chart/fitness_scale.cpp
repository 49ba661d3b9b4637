// The fitness range of a chart, robust against a run's first generations.

#include "fitness_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

}  // namespace

FitnessScale fitness_scale(const std::vector<GenerationRecord>& history)
{
    const std::size_t early = history.size() / 10;
    Extent all, later;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const Stats& s = history[i].stats;
        for (const float value : {s.min, s.average, s.max}) {
            const double v = value;
            if (!std::isfinite(v))
                continue;
            all.add(v);
            if (i >= early)
                later.add(v);
        }
    }
    if (all.empty())
        return {0.0, 1.0, false, false};
    if (later.empty())
        later = all;

    const double height = height_of(later);
    FitnessScale scale{all.low, all.high, false, false};
    if (later.low - all.low > EARLY_REACH * height) {
        scale.low = later.low - CLIP_MARGIN * height;
        scale.clipped_below = true;
    }
    if (all.high - later.high > EARLY_REACH * height) {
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
