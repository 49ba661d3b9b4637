#pragma once
// What a tracker replay prints at its end, in the window and without one.

#include <iostream>

#include "tarvok/individual.h"

// The controller's summary; with `count_pulls` an added line after it names
// the objects the replay pulled down before they reached the pad's row.
inline void print_replay_summary(const Individual& individual, bool count_pulls)
{
    individual.print();
    if (count_pulls)
        std::cout << "pulled down: " << individual.pulls() << std::endl;
}
