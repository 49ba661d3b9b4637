#pragma once
// The agent's world: a 10 by 10 torus of food, poison and empty cells and
// one agent with a cell and a facing direction. A world is built entirely
// from its seed and keeps no generator of its own.

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t SIZE = 10;

// One byte a cell: a world is copied for every evaluation run.
// POISSON (sic) is the first design's name for poison, kept.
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

    Surrounding getSurrounding() const { return surrounding(_c); }
    // 0 turns left, 1 goes straight, 2 turns right; then one step.
    Position move_agent(const uint64_t& i) { return move_in_direction(turned(_c._o, i + 3)); }
    // Faces d, steps one cell and eats what lies there.
    Position move_in_direction(const Orientation& d) { return move_rule(_c, d); }

    // `steps` steps, each with the turn decide(surrounding) returns (0 left,
    // 1 straight, 2 right); eat(content) hears what each step entered. The
    // agent's cell and direction are read and changed in every step, one
    // step's result being the next one's start, so while the run lasts they
    // are held in a local that the compiler can keep in registers.
    template <typename Decide, typename Eat>
    void run(uint64_t steps, Decide&& decide, Eat&& eat)
    {
        Coordinates c = _c;
        for (uint64_t step = 0; step < steps; ++step)
            eat(move_rule(c, turned(c._o, decide(surrounding(c)) + 3)));
        _c = c;
    }
    Position getPosition(const uint64_t& i, const uint64_t& j) const { return _f[i][j]; }
    Coordinates getC() const { return _c; }

private:
    // One step in each direction, UP to LEFT: +1, or -1 as +SIZE-1, on one
    // axis. Steps are looked up, not chosen by branches, in every move.
    static constexpr size_t STEP_X[4] = {0, 1, 0, SIZE - 1};
    static constexpr size_t STEP_Y[4] = {1, 0, SIZE - 1, 0};

    // A coordinate below twice the size, brought back onto the torus.
    static size_t wrap(size_t v) { return v >= SIZE ? v - SIZE : v; }
    // Direction o turned right by a number of quarter turns.
    static Orientation turned(Orientation o, uint64_t quarter_turns_right)
    {
        return static_cast<Orientation>((o + quarter_turns_right) & 3);
    }
    // The content of the cell one step from (x, y) in direction d.
    Position neighbour(size_t x, size_t y, Orientation d) const { return _f[wrap(y + STEP_Y[d])][wrap(x + STEP_X[d])]; }
    // The rules of a step, on the world's own coordinates or a run's copy.
    Surrounding surrounding(const Coordinates& c) const
    {
        return Surrounding{neighbour(c._x, c._y, turned(c._o, 3)), neighbour(c._x, c._y, c._o),
                           neighbour(c._x, c._y, turned(c._o, 1))};
    }
    Position move_rule(Coordinates& c, Orientation d)
    {
        if (d == turned(c._o, 2))
            report_reversal(d, c._o);
        c._o = d;
        c._x = wrap(c._x + STEP_X[d]);
        c._y = wrap(c._y + STEP_Y[d]);
        const Position eaten = _f[c._y][c._x];
        _f[c._y][c._x] = EMPTY;
        return eaten;
    }
    // The notice of a turn about (still carried out).
    static void report_reversal(Orientation to, Orientation from);

    Grid _f;
    Coordinates _c;
};
