// The lane kernels for AVX2: 8 floats a register, groups of up to four
// registers, 32 lanes. Compiled for AVX2 here only, and run only where the
// processor has it (lanes::available).
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tarvok/exponential.h"
#include "tarvok/lane_batch.h"

#if defined(__x86_64__)

#include <immintrin.h>

// Every function from here to the end of the namespace is built for AVX2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

#include "tarvok/lane_kernel.inc"

struct Avx2 {
    template <int N>
    static LANES_INLINE typename V<N>::L table_entries(typename V<N>::L index)
    {
        __m256i parts[N / 4];
        std::memcpy(parts, &index, sizeof index);
        for (__m256i& part : parts)
            part = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(exponential::TABLE), part, 8);
        typename V<N>::L entries;
        std::memcpy(&entries, parts, sizeof entries);
        return entries;
    }

    template <int N>
    static LANES_INLINE bool any(typename V<N>::I mask)
    {
        __m256 parts[N / 8];
        std::memcpy(parts, &mask, sizeof mask);
        int bits = 0;
        for (const __m256& part : parts)
            bits |= _mm256_movemask_ps(part);
        return bits != 0;
    }
};

void play_avx2_group(lanes::Group& group)
{
    play_group<Avx2, 8>(group);
}

void exp_avx2_lanes(const float* x, float* result, uint64_t count)
{
    exp_of<Avx2, 8>(x, result, count);
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

void lanes::play_avx2(Group& group)
{
    play_avx2_group(group);
}

void lanes::exp_avx2(const float* x, float* result, uint64_t count)
{
    exp_avx2_lanes(x, result, count);
}

#else

void lanes::play_avx2(Group&) {}
void lanes::exp_avx2(const float*, float*, uint64_t) {}

#endif
