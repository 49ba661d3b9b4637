#pragma once
// Optional keys for searches that do not settle on the first good enough
// answer: restarts and islands. Absent, a run is one population evolving
// once.

#include <cstdint>

#include "engine/setting_keys.h"

class SettingsReader;

struct SearchSettings {
    // "evolution.restarts": runs one after another, each with a fresh
    // population and the stop rule of its own; the best of their leading
    // individuals, measured on common worlds, is kept.
    uint64_t restarts = 1;
    // "evolution.restart_choice_runs": how many worlds the leaders of the
    // restarts are measured on when one is chosen; 0 (absent) means as many
    // as a generation's runs. More worlds make the choice less of a draw.
    uint64_t restart_choice_runs = 0;
    // "evolution.islands.count": populations evolving side by side, each of
    // the configured size; every "evolution.islands.migration_interval"
    // generations each sends copies of its "evolution.islands.migrants"
    // fittest adults to the next one (the last to the first), where they
    // take the places of the least fit.
    uint64_t islands = 1;
    uint64_t migration_interval = 10;
    uint64_t migrants = 1;
    // Whether either migration key differs from its default, for the
    // warning that one island has nothing to exchange (--check writes the
    // defaults out, and a file made from it holds them).
    bool migration_not_default() const
    {
        const SearchSettings defaults;
        return migration_interval != defaults.migration_interval || migrants != defaults.migrants;
    }

    // Reads the keys; `adults` bounds the migrants.
    void read(const SettingsReader& r, uint64_t adults);
    void visit(const KeyVisitor& visit) const;
};
