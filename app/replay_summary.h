#pragma once
// What a replay prints at its end, in the window and without one.

#include <iostream>

#include "engine/task_contract.h"

// The controller's summary; with `count_pulls`, where the task can pull, an
// added line after it names the objects the replay pulled down before they
// reached the pad's row.
inline void print_replay_summary(const Individual& individual, bool count_pulls)
{
    individual.print();
    const std::optional<uint64_t> pulls = task_hooks::pulls(individual);
    if (count_pulls && pulls)
        std::cout << "pulled down: " << *pulls << std::endl;
}
