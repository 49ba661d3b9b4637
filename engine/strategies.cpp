/*
 * Maps the strategy numbers of the settings to member functions of Population. Each lookup scans
 * its own table and returns a pointer to the matching row, which holds the operation to call on a
 * population together with what it requires. A number without a row gives null, and
 * no_strategy_selected() words the message for that case.
 */
#include "engine/strategies.h"

#include <iterator>

#include "engine/population.h"
#include "engine/settings.h"

const AdultStrategy* adult_strategy(uint32_t number)
{
    using P = Population;
    // The table is static, so a returned row stays valid after the call and must not be freed.
    // Rows are matched by their number, not by position, so their order is free but each number
    // should occur once.
    static const AdultStrategy rows[] = {
        {FULL_GEN_REPLACE, "full generational replacement", &P::adult_selection_full_gen_replace,
         AdultStrategy::FOR_EVERY_ADULT},
        {OVER_PRODUCTION, "over-production", &P::adult_selection_over_production, AdultStrategy::FOR_EVERY_ADULT},
        {GENERATIONAL_MIXING, "generational mixing", &P::adult_selection_generational_mixing,
         AdultStrategy::FOR_EVERY_ADULT_NOT_PRESERVED},
        {FULL_GEN_REPLACE_MOD, "full generational replacement by fitness", &P::adult_selection_full_gen_replace_mod,
         AdultStrategy::FOR_EVERY_ADULT},
        {OVER_PRODUCTION_MOD, "over-production by fitness", &P::adult_selection_over_production_mod,
         AdultStrategy::FOR_EVERY_ADULT},
        {GENERATIONAL_MIXING_MOD, "generational mixing by fitness", &P::adult_selection_generational_mixing_mod,
         AdultStrategy::FOR_EVERY_ADULT_NOT_PRESERVED},
    };
    for (const AdultStrategy& row : rows)
        if (row.number == number)
            return &row;
    return nullptr;
}

const ParentStrategy* parent_strategy(uint32_t number)
{
    using P = Population;
    static const ParentStrategy rows[] = {
        {FITNESS_PROPORTIONATE, "fitness-proportional", &P::parent_selection_fitness_proportional, false},
        {SIGMA_SCALING, "sigma scaling", &P::parent_selection_sigma_scaling, false},
        {TOURNAMENT, "tournament", &P::parent_selection_tournament, true},
        {BOLTZMANN, "Boltzmann", &P::parent_selection_boltzmann, false},
        {RANK, "rank", &P::parent_selection_rank, false},
        {DETERMINISTIC_UNIFORM, "deterministic uniform", &P::parent_selection_deterministic_uniform, false},
        {STOCHASTIC_UNIFORM, "stochastic uniform", &P::parent_selection_stochastic_uniform, false},
    };
    for (const ParentStrategy& row : rows)
        if (row.number == number)
            return &row;
    return nullptr;
}

std::string no_strategy_selected(const char* family, uint32_t number)
{
    // The cast shows a wrapped number as the negative it came from: 4294967295 is printed as -1.
    return std::string("no ") + family + " strategy selected: " + std::to_string(int32_t(number));
}
