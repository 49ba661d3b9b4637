#pragma once
// The agent's world: a 10 by 10 torus of food, poison and empty cells and
// one agent with a cell and a facing direction. A world is built entirely
// from its seed and keeps no generator of its own.

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t SIZE = 10;

// One byte a cell: a world is copied for every evaluation run.
enum Position : uint8_t { POISSON = 0, EMPTY = 1, FOOD = 2 };

// Clockwise, so that a right turn adds one.
enum Orientation { UP = 0, RIGHT = 1, BOTTOM = 2, LEFT = 3 };

struct Coordinates {
    size_t _x;  // column
    size_t _y;  // row
    Orientation _o;
};

// The cells to the agent's left, in front of it and to its right.
struct Surrounding {
    Position _l;
    Position _f;
    Position _r;
};

using Grid = std::array<std::array<Position, SIZE>, SIZE>;  // row first, then column

class Flatland {
public:
    explicit Flatland(int seed);
    // A world laid out by hand.
    Flatland(const Grid& cells, const Coordinates& c) : _f(cells), _c(c) {}

    Surrounding getSurrounding() const;
    // 0 turns left, 1 goes straight, 2 turns right; then one step.
    Position move_agent(const uint64_t& i);
    // Faces d, steps one cell and eats what lies there.
    Position move_in_direction(const Orientation& d);
    Position getPosition(const uint64_t& i, const uint64_t& j) const { return _f[i][j]; }
    Coordinates getC() const { return _c; }

private:
    // The content of the cell one step from (x, y) in direction d.
    Position neighbour(size_t x, size_t y, Orientation d) const;
    // Direction o turned right by a number of quarter turns.
    static Orientation turned(Orientation o, uint64_t quarter_turns_right)
    {
        return static_cast<Orientation>((o + quarter_turns_right) & 3);
    }

    Grid _f;
    Coordinates _c;
};
