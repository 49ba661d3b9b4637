// The lane kernels for SSE2, which every x86-64 processor has: 4 floats a
// register, groups of up to four registers, 16 lanes.
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tarvok/exponential.h"
#include "tarvok/lane_batch.h"

#if defined(__x86_64__)

#include <emmintrin.h>

namespace {

#include "tarvok/lane_kernel.inc"

struct Sse2 {
    template <int N>
    static LANES_INLINE typename V<N>::L table_entries(typename V<N>::L index)
    {
        // SSE2 has no gather instruction, so each lane loads its entry by itself; the index values
        // are used unchecked and must lie within TABLE.
        typename V<N>::L entries;
        for (int i = 0; i < N; ++i)
            entries[i] = exponential::TABLE[index[i]];
        return entries;
    }

    template <int N>
    static LANES_INLINE bool any(typename V<N>::I mask)
    {
        __m128 parts[N / 4];
        std::memcpy(parts, &mask, sizeof mask);
        // With 16 lanes, four registers give four sign bits each; ORed together they are nonzero
        // as soon as one lane's sign bit is set.
        int bits = 0;
        for (const __m128& part : parts)
            bits |= _mm_movemask_ps(part);
        return bits != 0;
    }
};

}  // namespace

void lanes::play_sse2(Group& group)
{
    play_group<Sse2, 4>(group);
}

void lanes::exp_sse2(const float* x, float* result, uint64_t count)
{
    exp_of<Sse2, 4>(x, result, count);
}

#else

// lanes::play and exp_in_lanes name these functions on every processor, so the empty bodies let
// the program link.
void lanes::play_sse2(Group&) {}
void lanes::exp_sse2(const float*, float*, uint64_t) {}

#endif
