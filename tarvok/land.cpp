#include "land.h"

Tarvok_land::Tarvok_land(uint64_t seed) : _randomness(static_cast<uint32_t>(seed))
{
    _f.x = draw() % X_SIZE;
    _x = draw() % X_SIZE;
    _f.y = Y_SIZE - 1;
    _f.l = draw() % 6 + 1;
}

Sensors Tarvok_land::get_above() const
{
    Sensors above;
    for (uint64_t i = 0; i < above.size(); ++i)
        above[i] = is_object_above(wrap(_x + i)) ? 1.0f : 0.0f;
    return above;
}

// Column x is covered when its distance to the right of the object's first
// column, around the strip, is below the object's length.
bool Tarvok_land::is_object_above(const uint64_t& x) const
{
    return wrap(x + X_SIZE - _f.x) < _f.l;
}

bool Tarvok_land::is_pad_below(const uint64_t& x) const
{
    return wrap(x + X_SIZE - _x) < 5;
}

void Tarvok_land::generate_new_object()
{
    _f.x = draw() % X_SIZE;
    _f.y = Y_SIZE - 1;
    _f.l = draw() % 6 + 1;
}

int Tarvok_land::resolve_falled_abject()
{
    const int length = static_cast<int>(_f.l);
    bool caught = length <= 4;
    bool partly = false;
    for (uint64_t i = 0; i < _f.l; ++i) {
        if (is_pad_below(wrap(_f.x + i)))
            partly = true;
        else
            caught = false;
    }
    generate_new_object();
    if (caught)
        return length;
    return partly ? 0 : -length;
}

int Tarvok_land::step(const Direction& d, const uint64_t& dist)
{
    int result = NOTHING;
    if (d == LEFT)
        _x = (_x + X_SIZE - dist) % X_SIZE;
    else
        _x = (_x + dist) % X_SIZE;
    if (_f.y == 0)
        result = resolve_falled_abject();
    _f.y -= 1;
    return result;
}

int Tarvok_land::pull()
{
    _f.y = 0;
    const int result = resolve_falled_abject();
    _f.y -= 1;
    return result;
}
