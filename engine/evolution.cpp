#include "evolution.h"

#include <algorithm>
#include <limits>

#include "report.h"
#include "settings.h"
#include "worker_pool.h"

namespace {
constexpr float INF = std::numeric_limits<float>::infinity();
}

Evolution::Evolution()
    : _global_best{-INF, -INF, -INF}, _global_worst{INF, INF, INF}, _global_average{0.0f, 0.0f, 0.0f}
{
}

Evolution::Evolution(EvolutionState state)
    : _p(std::move(state.population)),
      x(PopulationState{}),
      _global_best(state.best),
      _global_worst(state.worst),
      _global_average(state.sum),
      _history(std::move(state.history))
{
}

void Evolution::run(const Observer& observer)
{
    Settings& s = *Settings::inst();
    {
        // No generation evaluates more individuals than this at once.
        const uint64_t per_generation = s._individual_count + s._children_count;
        Worker_pool workers(std::min(_jobs, std::max<uint64_t>(per_generation, 1)));
        while (!stop_rule_met()) {
            update_stats(_p.evaluate(&workers));
            _history.push_back(_p.log());
            ++s._current_gen;
            if (observer && !observer(_history.back()))
                break;
        }
    }  // the threads end with the generations
    finalize_stats();
    _p.print_final_fitness();
    print_fitnesses();
}

std::unique_ptr<Individual> Evolution::getLeadingIndividual() const
{
    return _p.getBestIndividual();
}

bool Evolution::stop_rule_met() const
{
    const Settings& s = *Settings::inst();
    if (s._stop_by_gen)
        return _history.size() >= s._generations;
    return !_history.empty() && !(_history.back().stats.max < s._fitness);
}

void Evolution::update_stats(const Stats& s)
{
    const auto fold = [](float& best, float& worst, float& sum, float value) {
        best = std::max(best, value);
        worst = std::min(worst, value);
        sum += value;
    };
    fold(_global_best.max, _global_worst.max, _global_average.max, s.max);
    fold(_global_best.min, _global_worst.min, _global_average.min, s.min);
    fold(_global_best.average, _global_worst.average, _global_average.average, s.average);
}

void Evolution::finalize_stats()
{
    const float generations = static_cast<float>(_p.getCurrent_gen());
    _global_average.max /= generations;
    _global_average.min /= generations;
    _global_average.average /= generations;
}

void Evolution::print_fitnesses() const
{
    const std::pair<const char*, const Stats*> blocks[] = {{"Global fitness max:", &_global_best},
                                                           {"Global fitness min:", &_global_worst},
                                                           {"Global fitness avg:", &_global_average}};
    for (const auto& [heading, stats] : blocks) {
        report_line(heading);
        report_line("Fitness min:", stats->min);
        report_line("Fitness max:", stats->max);
        report_line("Fitness avg:", stats->average);
    }
}
