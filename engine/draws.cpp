#include "engine/draws.h"

namespace draws {

namespace {
constexpr uint64_t OUTPUTS = uint64_t(1) << 32;  // values one generator output can take

// lo + uniform over 0 .. range-1, range at most 2^32.
uint64_t below(Generator& g, uint64_t range)
{
    if (range == OUTPUTS)
        return g();
    const uint64_t scaling = (OUTPUTS - 1) / range;
    const uint64_t limit = range * scaling;
    uint64_t x;
    do {
        x = g();
    } while (x >= limit);
    return x / scaling;
}
}  // namespace

uint64_t uniform_int(Generator& g, uint64_t lo, uint64_t hi)
{
    const uint64_t span = hi - lo;  // range minus one, so 2^64 values fit
    if (span < OUTPUTS)
        return lo + below(g, span + 1);
    uint64_t value;
    do {
        const uint64_t high = uniform_int(g, 0, span / OUTPUTS);
        value = high * OUTPUTS + g();
    } while (value > span);
    return lo + value;
}

uint64_t full_u64(Generator& g)
{
    return uniform_int(g, 0, UINT64_MAX);
}

float canonical_float(Generator& g)
{
    return static_cast<float>(g()) * 0x1p-32f;
}

float uniform_float(Generator& g, float lo, float hi)
{
    return canonical_float(g) * (hi - lo) + lo;
}


}  // namespace draws
