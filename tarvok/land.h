#pragma once
// The tracker world: a 30 by 15 strip, a five-column pad in the bottom row
// and one falling object at a time, both wrapping around the side edges.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "draws.h"

constexpr size_t X_SIZE = 30;
constexpr size_t Y_SIZE = 15;
// Result of a step in which no object was resolved.
constexpr int NOTHING = 100;

enum Direction { LEFT = 0, RIGHT = 1 };

struct Falling_object {
    uint64_t x;  // leftmost column
    uint64_t y;  // row, 0 is the pad's row
    uint64_t l;  // length in columns
};

// Sensor values: 1 where the column above a pad column holds the object.
using Sensors = std::array<float, 5>;

// What the pad does in one time step: move in a direction by a distance
// (0 to 4 columns), or stay and pull the object down at once.
struct Move {
    Direction direction;
    uint64_t dist;
    bool pull;
};

class Land_script;

class Tarvok_land {
public:
    // The world of a seed, drawing its objects from its own generator.
    explicit Tarvok_land(uint64_t seed);
    // The same world as Tarvok_land(script's seed), reading its objects
    // from the script as long as it has them.
    explicit Tarvok_land(std::shared_ptr<const Land_script> script);

    Sensors get_above() const { return sensors(_f, _x); }
    // One time step with a pad move; returns the resolved object's result
    // (+L caught, 0 partly on the pad, -L missed) or NOTHING.
    int step(const Direction& d, const uint64_t& dist) { return step_rule(_f, _x, d, dist); }
    // One time step that drops the object at once onto the unmoved pad.
    int pull() { return pull_rule(_f, _x); }
    // One time step of the move, a pull or a step.
    int apply(const Move& m) { return move_rule(_f, _x, m); }

    // `steps` time steps, each with the move decide(sensors) returns;
    // count(result) hears of every resolved object. The pad and the object
    // are read and changed in every step, one step's result being the next
    // one's start, so while the run lasts they are held in locals that the
    // compiler can keep in registers.
    template <typename Decide, typename Count>
    void run(uint64_t steps, Decide&& decide, Count&& count)
    {
        Falling_object f = _f;
        uint64_t x = _x;
        for (uint64_t step = 0; step < steps; ++step) {
            const int result = move_rule(f, x, decide(sensors(f, x)));
            if (result != NOTHING)
                count(result);
        }
        _f = f;
        _x = x;
    }

    uint64_t getX() const { return _x; }
    Falling_object getF() const { return _f; }

private:
    friend class Land_script;

    // The rules of a time step, on an object f and a pad at column x that
    // are either the world's own or a run's copies of them.
    // A column number below twice the width, brought back onto the strip.
    static constexpr uint64_t wrap(uint64_t x) { return x >= X_SIZE ? x - X_SIZE : x; }
    // Column c is covered when its distance to the right of the object's
    // first column, around the strip, is below the object's length.
    static constexpr bool is_object_above(const Falling_object& f, uint64_t c) { return wrap(c + X_SIZE - f.x) < f.l; }
    static constexpr bool is_pad_below(uint64_t x, uint64_t c) { return wrap(c + X_SIZE - x) < 5; }
    static constexpr uint64_t MAX_LENGTH = 6;
    using Sensor_rows = std::array<std::array<Sensors, MAX_LENGTH + 1>, X_SIZE>;
    static constexpr Sensor_rows sensor_rows()
    {
        Sensor_rows rows{};
        for (uint64_t d = 0; d < X_SIZE; ++d)
            for (uint64_t l = 0; l <= MAX_LENGTH; ++l)
                for (uint64_t i = 0; i < rows[d][l].size(); ++i)
                    rows[d][l][i] = is_object_above(Falling_object{0, 0, l}, wrap(d + i)) ? 1.0f : 0.0f;
        return rows;
    }
    // The sensors depend only on how far the pad starts to the right of the
    // object, around the strip, and on the object's length: one row of a
    // table for each. The step's longest chain runs from the pad's column
    // to the sensors into the network; a row arrives in one load, where
    // five comparisons written one by one would be read back as a vector.
    static const Sensors& sensors(const Falling_object& f, uint64_t x)
    {
        static constexpr Sensor_rows ROWS = sensor_rows();
        return ROWS[wrap(x + X_SIZE - f.x)][f.l];
    }
    int move_rule(Falling_object& f, uint64_t& x, const Move& m)
    {
        return m.pull ? pull_rule(f, x) : step_rule(f, x, m.direction, m.dist);
    }
    int step_rule(Falling_object& f, uint64_t& x, Direction d, uint64_t dist)
    {
        const uint64_t moved = d == LEFT ? x + X_SIZE - dist : x + dist;
        x = dist <= X_SIZE ? wrap(moved) : moved % X_SIZE;
        int result = NOTHING;
        if (f.y == 0)
            result = resolve_falled_abject(f, x);
        f.y -= 1;
        return result;
    }
    int pull_rule(Falling_object& f, uint64_t x)
    {
        f.y = 0;
        const int result = resolve_falled_abject(f, x);
        f.y -= 1;
        return result;
    }
    // Judges the landed object against the pad at x and replaces it by the
    // next one.
    int resolve_falled_abject(Falling_object& f, uint64_t x)
    {
        const int length = static_cast<int>(f.l);
        bool caught = length <= 4;
        bool partly = false;
        for (uint64_t i = 0; i < f.l; ++i) {
            if (is_pad_below(x, wrap(f.x + i)))
                partly = true;
            else
                caught = false;
        }
        f = generate_new_object();
        if (caught)
            return length;
        return partly ? 0 : -length;
    }
    // The next object, at the top row: the script's while it has one.
    Falling_object generate_new_object();
    Falling_object draw_new_object();
    // The world's generator; a scripted world that has used up its script
    // makes it on demand, in the state the script left it in.
    draws::Generator& generator();

    Falling_object _f;
    uint64_t _x;
    uint32_t _seed;
    uint64_t _made = 0;  // objects made after the first
    std::shared_ptr<const Land_script> _script;
    std::optional<draws::Generator> _randomness;
};

// What a world of one seed lets fall, worked out ahead: every new object
// costs the world's generator the same four outputs whatever became of the
// one before, so the whole sequence follows from the seed. Evaluation runs
// of one generation share the scripts of their seeds instead of seeding a
// generator per individual and run.
class Land_script {
public:
    // The start of the world of `seed` and the next `objects` objects.
    Land_script(uint64_t seed, uint64_t objects);

private:
    friend class Tarvok_land;
    struct Object {
        uint8_t x;
        uint8_t l;
    };

    uint32_t _seed;
    uint8_t _pad;
    Object _first;
    std::vector<Object> _next;
};

inline Falling_object Tarvok_land::generate_new_object()
{
    if (_script && _made < _script->_next.size()) {
        const Land_script::Object next = _script->_next[_made++];
        return {next.x, Y_SIZE - 1, next.l};
    }
    return draw_new_object();
}
