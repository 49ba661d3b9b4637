#include "flatland.h"

#include <iostream>

#include "draws.h"
#include "notices.h"

namespace {

constexpr double FOOD_CHANCE = 1.0 / 3;
constexpr double POISON_CHANCE = 1.0 / 3;  // of the cells that hold no food

// One step in each direction, UP to LEFT: +1 or -1 (as +SIZE-1) on one axis.
constexpr size_t STEP_X[4] = {0, 1, 0, SIZE - 1};
constexpr size_t STEP_Y[4] = {1, 0, SIZE - 1, 0};

// A coordinate below twice the size, brought back onto the torus.
size_t wrap(size_t v)
{
    return v >= SIZE ? v - SIZE : v;
}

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

Position Flatland::neighbour(size_t x, size_t y, Orientation d) const
{
    return _f[wrap(y + STEP_Y[d])][wrap(x + STEP_X[d])];
}

Surrounding Flatland::getSurrounding() const
{
    const Orientation o = _c._o;
    return Surrounding{neighbour(_c._x, _c._y, turned(o, 3)), neighbour(_c._x, _c._y, o),
                       neighbour(_c._x, _c._y, turned(o, 1))};
}

Position Flatland::move_agent(const uint64_t& i)
{
    return move_in_direction(turned(_c._o, i + 3));
}

Position Flatland::move_in_direction(const Orientation& d)
{
    if (d == turned(_c._o, 2))
        notices::out() << "Incorrect movement" << d << _c._o << std::endl;
    _c._o = d;
    _c._x = wrap(_c._x + STEP_X[d]);
    _c._y = wrap(_c._y + STEP_Y[d]);
    const Position eaten = _f[_c._y][_c._x];
    _f[_c._y][_c._x] = EMPTY;
    return eaten;
}
