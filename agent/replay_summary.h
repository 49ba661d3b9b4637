#pragma once
// What an agent replay prints at its end, in the window and without one.

#include "agent/individual.h"

// The controller's summary; the agent has nothing to pull down.
inline void print_replay_summary(const Individual& individual, bool count_pulls)
{
    (void)count_pulls;
    individual.print();
}
