#pragma once
// The selection strategies of each family, one row each: the number the
// settings give ("evolution.adult_sel_strat", "evolution.parent_sel_strat"),
// its name, the population's operation, what it needs of the settings and
// what it costs. The population's dispatch, the settings' checks and
// messages, --check and the run record (whence the comparison's labels)
// all read these rows; a new strategy is a new row and its operation.

#include <cstdint>
#include <string>

class Population;

struct AdultStrategy {
    uint32_t number;
    const char* name;
    void (Population::*select)();
    // The children it needs: one for every adult it replaces.
    enum Children { FOR_EVERY_ADULT, FOR_EVERY_ADULT_NOT_PRESERVED } children;
};

struct ParentStrategy {
    uint32_t number;
    const char* name;
    void (Population::*select)();
    // Reads "evolution.parent_sel_strat_settings.tournament_k", and a
    // selection costs k + 1 draws a parent instead of a look at every adult.
    bool tournament;
};

// The row of a strategy number; null for a number outside the family.
const AdultStrategy* adult_strategy(uint32_t number);
const ParentStrategy* parent_strategy(uint32_t number);

// How a run refuses a number outside the family ("adult", "parent") when it
// first selects: "no adult strategy selected: 9".
std::string no_strategy_selected(const char* family, uint32_t number);
