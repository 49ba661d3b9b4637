// The rules a run follows from one generation to the next.
#include "engine/run_rules.h"

#include <algorithm>
#include <limits>

#include "engine/settings.h"

bool restart_met_stop_rule(const std::vector<GenerationRecord>& history, uint64_t done, uint64_t start)
{
    const Settings& s = *Settings::inst();
    // Both are unsigned, so `start` must not exceed `done`; otherwise the difference wraps to a
    // huge run.
    const uint64_t run = done - start;
    if (s._stop_by_gen)
        return run >= s._generations;
    // The first condition also keeps `done - 1` from wrapping when there is no record. Writing
    // `>=` instead of the negated `<` would make a NaN maximum run on.
    return run > 0 && !(history[done - 1].stats.max < s._fitness);
}

RestartCount number_restarts(std::vector<GenerationRecord>& history, uint64_t restarts)
{
    RestartCount count;
    for (uint64_t i = 0; i < history.size(); ++i) {
        // Record i is tested against the i records before it. With 5 records, 2 generations per
        // restart and 3 restarts, the numbers become 1, 1, 2, 2, 3; with 2 restarts the last run
        // takes the rest: 1, 1, 2, 2, 2.
        if (count.begun_after_first + 1 < restarts && restart_met_stop_rule(history, i, count.start)) {
            ++count.begun_after_first;
            count.start = i;
        }
        history[i].restart = count.begun_after_first + 1;
    }
    return count;
}

uint64_t evaluations_of_generation(bool first_of_restart)
{
    const Settings& s = *Settings::inst();
    return s._individual_count + (first_of_restart ? 0 : s._children_count);
}

void fold_run_stats(Stats& best, Stats& worst, Stats& sum, const Stats& generation)
{
    // A NaN value leaves the high and low as they were, since its comparisons are false, but turns
    // the total into NaN.
    const auto fold = [](float& high, float& low, float& total, float value) {
        high = std::max(high, value);
        low = std::min(low, value);
        total += value;
    };
    fold(best.max, worst.max, sum.max, generation.max);
    fold(best.min, worst.min, sum.min, generation.min);
    fold(best.average, worst.average, sum.average, generation.average);
}

Stats combined_stats(const std::vector<Stats>& populations)
{
    constexpr float INF = std::numeric_limits<float>::infinity();
    Stats all{-INF, INF, 0.0f};
    for (const Stats& p : populations) {
        all.max = std::max(all.max, p.max);
        all.min = std::min(all.min, p.min);
        all.average += p.average;
    }
    all.average /= static_cast<float>(populations.size());
    return all;
}
