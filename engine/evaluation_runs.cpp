/*
 * Works out an evaluation's runs and worlds from the settings as they stand at the call.
 */
#include "engine/evaluation_runs.h"

#include "engine/settings.h"

EvaluationRuns EvaluationRuns::of_generation(std::optional<uint64_t> restart_generation)
{
    const Settings& s = *Settings::inst();
    return {s._rep_per_gen, s._rep_per_gen * s._current_gen, restart_generation};
}

EvaluationRuns EvaluationRuns::for_choice()
{
    const Settings& s = *Settings::inst();
    EvaluationRuns choice = of_generation();
    // Only the count changes: with rep_per_gen 5 after 40 generations, first_world stays 200.
    if (s._search.restart_choice_runs != 0)
        choice.runs = s._search.restart_choice_runs;
    return choice;
}
