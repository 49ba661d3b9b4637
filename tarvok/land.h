#pragma once
// The tracker world: a 30 by 15 strip, a five-column pad in the bottom row
// and one falling object at a time, both wrapping around the side edges.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/draws.h"

constexpr size_t X_SIZE = 30;
constexpr size_t Y_SIZE = 15;
// Result of a step in which no object was resolved.
constexpr int NOTHING = 100;

enum Direction { LEFT = 0, RIGHT = 1 };

// Falling_object, Tarvok_land, resolve_falled_abject (sic) and the get...
// accessors keep the names of the program's first design, which its
// other parts and its readers know, beside the CamelCase and snake_case of
// the rest.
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

class LandScript;

class Tarvok_land {
public:
    // The world of a seed, drawing its objects from its own generator.
    explicit Tarvok_land(uint64_t seed);
    // The same world as Tarvok_land(script's seed), reading its objects
    // from the script as long as it has them.
    explicit Tarvok_land(std::shared_ptr<const LandScript> script);
    // That world as it stands once `made` objects after the first have
    // come: the pad at column `pad`, the current object `f`. For runs
    // played elsewhere (the lanes), handed back.
    Tarvok_land(std::shared_ptr<const LandScript> script, uint64_t pad, Falling_object f, uint64_t made);

    // Set by branches on purpose: the sensors seldom change from one step
    // to the next, so the processor guesses them right before the pad's
    // move is known and starts the next step's network early. Computed
    // without branches they would wait for the move, at the end of a step's
    // longest chain.
    Sensors get_above() const
    {
        Sensors above{};
        for (uint64_t i = 0; i < above.size(); ++i)
            if (is_object_above(wrap(_x + i)))
                above[i] = 1.0f;
        return above;
    }
    // One time step with a pad move; returns the resolved object's result
    // (+L caught, 0 partly on the pad, -L missed) or NOTHING.
    int step(const Direction& d, const uint64_t& dist)
    {
        _x = pad_after(d, dist);
        int result = NOTHING;
        if (_f.y == 0)
            result = resolve_falled_abject();
        _f.y -= 1;
        return result;
    }
    // One time step that drops the object at once onto the unmoved pad.
    int pull()
    {
        _f.y = 0;
        const int result = resolve_falled_abject();
        _f.y -= 1;
        return result;
    }
    // One time step of the move, a pull or a step.
    int apply(const Move& m) { return m.pull ? pull() : step(m.direction, m.dist); }
    // The pad's column after a move in direction d by dist columns.
    uint64_t pad_after(const Direction& d, const uint64_t& dist) const
    {
        const uint64_t moved = d == LEFT ? _x + X_SIZE - dist : _x + dist;
        return dist <= X_SIZE ? wrap(moved) : moved % X_SIZE;
    }
    // The pad's column after the move, unchanged by a pull.
    uint64_t pad_after(const Move& m) const { return m.pull ? _x : pad_after(m.direction, m.dist); }
    // How many of the object's columns lie above a pad at column `pad`.
    uint64_t object_columns_above(uint64_t pad) const
    {
        uint64_t covered = 0;
        for (uint64_t i = 0; i < _f.l; ++i)
            covered += wrap(wrap(_f.x + i) + X_SIZE - pad) < 5;
        return covered;
    }
    uint64_t getX() const { return _x; }
    Falling_object getF() const { return _f; }

private:
    friend class LandScript;

    // Column x is covered when its distance to the right of the object's
    // first column, around the strip, is below the object's length.
    bool is_object_above(const uint64_t& x) const { return wrap(x + X_SIZE - _f.x) < _f.l; }
    bool is_pad_below(const uint64_t& x) const { return wrap(x + X_SIZE - _x) < 5; }
    // Replaces the object by the next one, at the top row: the script's
    // while it has one, else drawn.
    void generate_new_object();
    void draw_new_object();
    int resolve_falled_abject();
    // The world's generator; a scripted world that has used up its script
    // makes it on demand, in the state the script left it in.
    draws::Generator& generator();
    // A column number below twice the width, brought back onto the strip.
    static uint64_t wrap(uint64_t x) { return x >= X_SIZE ? x - X_SIZE : x; }

    Falling_object _f;
    uint64_t _x;
    uint32_t _seed;
    uint64_t _made = 0;  // objects made after the first
    std::shared_ptr<const LandScript> _script;
    std::optional<draws::Generator> _randomness;
};

// What a world of one seed lets fall, worked out ahead: every new object
// costs the world's generator the same four outputs whatever became of the
// one before, so the whole sequence follows from the seed. Evaluation runs
// of one generation share the scripts of their seeds instead of seeding a
// generator per individual and run.
class LandScript {
public:
    struct Object {
        uint8_t x;  // leftmost column
        uint8_t l;  // length
    };

    // The start of the world of `seed` and the next `objects` objects.
    LandScript(uint64_t seed, uint64_t objects);

    uint64_t pad() const { return _pad; }
    // The first object, then those that come after it, in order.
    const std::vector<Object>& objects() const { return _objects; }

private:
    friend class Tarvok_land;

    uint32_t _seed;
    uint8_t _pad;
    std::vector<Object> _objects;
};
