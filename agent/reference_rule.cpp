#include "agent/reference_rule.h"

uint64_t greedy_move(const Surrounding& s)
{
    const Position sensed[3] = {s._l, s._f, s._r};
    // Straight first, then left, then right: the first best cell wins.
    const uint64_t preference[3] = {1, 0, 2};
    uint64_t best = preference[0];
    for (uint64_t move : preference)
        if (sensed[move] > sensed[best])  // POISSON < EMPTY < FOOD
            best = move;
    return best;
}
