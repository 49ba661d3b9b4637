// The tracker world's objects: drawn from its generator or read from a
// script, and judged against the pad when they land.
#include "tarvok/land.h"

namespace {
// Generator outputs a world's construction takes, and each new object: every
// draw is a full 64-bit value of two outputs.
constexpr unsigned long long OUTPUTS_AT_START = 6;
// Column and length are two draws, hence 4 outputs; the start also draws the pad's column, hence
// 6. Both must follow any change in the draws.
constexpr unsigned long long OUTPUTS_PER_OBJECT = 4;

uint64_t draw(draws::Generator& g)
{
    return draws::full_u64(g);
}
}  // namespace

Tarvok_land::Tarvok_land(uint64_t seed) : _seed(static_cast<uint32_t>(seed))
{
    draws::Generator& g = _randomness.emplace(_seed);
    // The order of the draws is part of what a seed means: object column, pad column, length.
    _f.x = draw(g) % X_SIZE;
    _x = draw(g) % X_SIZE;
    _f.y = Y_SIZE - 1;
    _f.l = draw(g) % 6 + 1;
}

// Members are initialised in the order of their declaration, so the script is read before it is
// moved into _script.
Tarvok_land::Tarvok_land(std::shared_ptr<const LandScript> script)
    : _f{script->_objects[0].x, Y_SIZE - 1, script->_objects[0].l}, _x(script->_pad), _seed(script->_seed),
      _script(std::move(script))
{
}

Tarvok_land::Tarvok_land(std::shared_ptr<const LandScript> script, uint64_t pad, Falling_object f, uint64_t made)
    : _f(f), _x(pad), _seed(script->_seed), _made(made), _script(std::move(script))
{
}

draws::Generator& Tarvok_land::generator()
{
    // Skips what the script already covers: after 600 made objects that is 6 + 4 * 600 = 2406
    // outputs.
    if (!_randomness)
        _randomness.emplace(_seed).discard(OUTPUTS_AT_START + OUTPUTS_PER_OBJECT * _made);
    return *_randomness;
}

void Tarvok_land::generate_new_object()
{
    // Entry 0 is the first object, so the next one is at _made + 1.
    if (_script && _made + 1 < _script->_objects.size()) {
        const LandScript::Object& next = _script->_objects[_made + 1];
        _f.x = next.x;
        _f.l = next.l;
    } else {
        draw_new_object();
    }
    _f.y = Y_SIZE - 1;
    ++_made;
}

void Tarvok_land::draw_new_object()
{
    draws::Generator& g = generator();
    _f.x = draw(g) % X_SIZE;
    _f.l = draw(g) % 6 + 1;
}

int Tarvok_land::resolve_falled_abject()
{
    const int length = static_cast<int>(_f.l);
    // An object longer than 4 can never be caught: length 5 wholly on the pad gives 0, and wholly
    // beside it -5.
    bool caught = length <= 4;
    bool partly = false;
    for (uint64_t i = 0; i < _f.l; ++i) {
        if (is_pad_below(wrap(_f.x + i)))
            partly = true;
        else
            caught = false;
    }
    // Overwrites _f, so the length and the outcome must be settled before this call.
    generate_new_object();
    if (caught)
        return length;
    return partly ? 0 : -length;
}

LandScript::LandScript(uint64_t seed, uint64_t objects) : _seed(static_cast<uint32_t>(seed))
{
    Tarvok_land world(seed);
    _pad = static_cast<uint8_t>(world._x);
    _objects.reserve(objects + 1);
    _objects.push_back({static_cast<uint8_t>(world._f.x), static_cast<uint8_t>(world._f.l)});
    for (uint64_t k = 0; k < objects; ++k) {
        world.generate_new_object();
        _objects.push_back({static_cast<uint8_t>(world._f.x), static_cast<uint8_t>(world._f.l)});
    }
}
