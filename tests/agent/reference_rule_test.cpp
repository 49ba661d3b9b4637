// The greedy reference rule on every one of the 27 things an agent can sense.

#include <gtest/gtest.h>

#include "agent/reference_rule.h"

namespace {

TEST(ReferenceRule, ChoosesFoodThenEmptyThenPoisonPreferringStraightThenLeft)
{
    const Position P = POISSON, E = EMPTY, F = FOOD;
    // Left, front, right, and the move: 0 left, 1 straight, 2 right.
    const struct {
        Position l, f, r;
        uint64_t move;
    } table[27] = {
        {P, P, P, 1}, {P, P, E, 2}, {P, P, F, 2}, {P, E, P, 1}, {P, E, E, 1}, {P, E, F, 2}, {P, F, P, 1},
        {P, F, E, 1}, {P, F, F, 1}, {E, P, P, 0}, {E, P, E, 0}, {E, P, F, 2}, {E, E, P, 1}, {E, E, E, 1},
        {E, E, F, 2}, {E, F, P, 1}, {E, F, E, 1}, {E, F, F, 1}, {F, P, P, 0}, {F, P, E, 0}, {F, P, F, 0},
        {F, E, P, 0}, {F, E, E, 0}, {F, E, F, 0}, {F, F, P, 1}, {F, F, E, 1}, {F, F, F, 1},
    };
    for (const auto& row : table)
        EXPECT_EQ(greedy_move(Surrounding{row.l, row.f, row.r}), row.move)
            << "left " << row.l << ", front " << row.f << ", right " << row.r;
}

}  // namespace
