#include "flatland.h"

#include <iostream>

#include "draws.h"

namespace {

constexpr double FOOD_CHANCE = 1.0 / 3;
constexpr double POISON_CHANCE = 1.0 / 3;  // of the cells that hold no food

// One step in direction d: +1 or -1 (as +SIZE-1) on one axis, wrapping.
size_t step_x(size_t x, Orientation d)
{
    if (d == RIGHT)
        return (x + 1) % SIZE;
    if (d == LEFT)
        return (x + SIZE - 1) % SIZE;
    return x;
}

size_t step_y(size_t y, Orientation d)
{
    if (d == UP)
        return (y + 1) % SIZE;
    if (d == BOTTOM)
        return (y + SIZE - 1) % SIZE;
    return y;
}

Orientation turned(Orientation o, uint64_t quarter_turns_right)
{
    return static_cast<Orientation>((o + quarter_turns_right) % 4);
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
    return _f[step_y(y, d)][step_x(x, d)];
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
        std::cerr << "Incorrect movement" << d << _c._o << std::endl;
    _c._o = d;
    _c._x = step_x(_c._x, d);
    _c._y = step_y(_c._y, d);
    const Position eaten = _f[_c._y][_c._x];
    _f[_c._y][_c._x] = EMPTY;
    return eaten;
}
