// A flatland world built from its seed, and the notice of a turn about.
#include "agent/flatland.h"

#include <iostream>

#include "engine/draws.h"
#include "engine/notices.h"

namespace {

constexpr double FOOD_CHANCE = 1.0 / 3;
constexpr double POISON_CHANCE = 1.0 / 3;  // of the cells that hold no food

}  // namespace

Flatland::Flatland(int seed)
{
    draws::Generator randomness(static_cast<uint32_t>(seed));
    for (auto& row : _f)
        for (Position& cell : row) {
            if (draws::bernoulli(randomness, FOOD_CHANCE))
                cell = FOOD;
            else
                cell = draws::bernoulli(randomness, POISON_CHANCE) ? POISSON : EMPTY;
        }
    // 41 values on purpose: UP and row and column 0 come up slightly more often.
    _c._o = static_cast<Orientation>(draws::uniform_int(randomness, 0, 40) % 4);
    _c._x = draws::uniform_int(randomness, 0, 40) % SIZE;
    _c._y = draws::uniform_int(randomness, 0, 40) % SIZE;
}

void Flatland::report_reversal(Orientation to, Orientation from)
{
    notices::out() << "Incorrect movement" << to << from << std::endl;
}
