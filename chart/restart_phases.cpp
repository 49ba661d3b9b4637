// A run's restarts as its records show them.

#include "chart/restart_phases.h"

// Splits a run's records into restarts by comparing each record's restart with its predecessor's,
// so the records of one restart must stand together. first_tenth() builds on restart_starts(),
// while early_phase() counts for itself.
std::vector<std::size_t> restart_starts(const std::vector<GenerationRecord>& history)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 1; i < history.size(); ++i)
        if (history[i].restart != history[i - 1].restart)
            starts.push_back(i);
    return starts;
}

std::vector<bool> early_phase(const std::vector<GenerationRecord>& history, uint64_t early_generations)
{
    std::vector<bool> early(history.size(), false);
    uint64_t into_restart = 0;
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (i > 0 && history[i].restart != history[i - 1].restart)
            into_restart = 0;
        early[i] = into_restart < early_generations;
        ++into_restart;
    }
    return early;
}

std::vector<bool> first_tenth(const std::vector<GenerationRecord>& history)
{
    std::vector<bool> first(history.size(), false);
    std::vector<std::size_t> bounds = restart_starts(history);
    // With 0 in front and the size behind, each pair of neighbours bounds one restart; an empty
    // history gives 0 and 0, which marks nothing.
    bounds.insert(bounds.begin(), 0);
    bounds.push_back(history.size());
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        // Whole division rounds down: 25 records give 2, 9 give none.
        const std::size_t tenth = (bounds[k + 1] - bounds[k]) / 10;
        for (std::size_t i = bounds[k]; i < bounds[k] + tenth; ++i)
            first[i] = true;
    }
    return first;
}
