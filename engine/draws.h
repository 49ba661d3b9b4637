#pragma once
// The one place where 32-bit generator outputs become numbers. Every draw of
// the program (shared generator and world generators alike) goes through
// these functions, so a run is reproduced exactly from its seed whatever the
// standard library's own distributions happen to do.

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace draws {

// The 32-bit Mersenne Twister, std::mt19937's algorithm and parameters with
// its state held in 32-bit words: the same outputs, but seeding and
// regenerating the state take half the memory traffic (std::mt19937 keeps
// each word in 64 bits), which matters where a world is built from a fresh
// seed for every evaluation run.
using Generator = std::mersenne_twister_engine<uint32_t, 32, 624, 397, 31, 0x9908b0dfu, 11, 0xffffffffu, 7,
                                               0x9d2c5680u, 15, 0xefc60000u, 18, 1812433253u>;

// Uniform integer over lo..hi inclusive (division and rejection; ranges wider
// than 2^32 take the high part first, then one more output for the low part).
uint64_t uniform_int(Generator& g, uint64_t lo, uint64_t hi);

// Full 64-bit range: two outputs, the first giving the high 32 bits.
uint64_t full_u64(Generator& g);

// One output times 2^-32 in single precision; exactly 1.0 for outputs within
// 128 of 2^32.
float canonical_float(Generator& g);

// u * (hi - lo) + lo in single precision, u from canonical_float.
float uniform_float(Generator& g, float lo, float hi);

// Two outputs x1, x2: (x1 + x2 * 2^32) * 2^-64 in double precision.
// Inline, as the next one: a world is built from over a hundred trials.
inline double canonical_double(Generator& g)
{
    const double x1 = static_cast<double>(g());
    const double x2 = static_cast<double>(g());
    return (x1 + x2 * 4294967296.0) * 0x1p-64;
}

// True when canonical_double is below p.
inline bool bernoulli(Generator& g, double p)
{
    return canonical_double(g) < p;
}

// For i = 1 .. k-1, swap entry i with entry uniform_int(0, i).
template <typename T>
void shuffle(Generator& g, std::vector<T>& v)
{
    for (uint64_t i = 1; i < v.size(); ++i) {
        uint64_t j = uniform_int(g, 0, i);
        std::swap(v[i], v[j]);
    }
}

}  // namespace draws
