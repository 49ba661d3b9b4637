#pragma once
// The exponential of a float the neurons use: the C library's expf result
// bit for bit (glibc 2.28 and later: e^x = 2^(k/32) * 2^(r/32) from a table
// of 2^(i/32) and a cubic in r, in double precision), computed by the
// program itself with plain double operations and no fused multiply-add.
// The library picks one of two code paths by processor, which disagree on
// two inputs (0x4202422f and 0xc27c65d9); this one gives the same bits on
// every machine, and its lane form (lane_kernel.inc) the same bits again.
// scripts/exp_sweep.sh compares it with the library over all 2^32 inputs.

#include <cstdint>
#include <cstring>
#include <limits>

namespace exponential {

// TABLE[i]: the bits of 2^(i/32) less i << 47, so that adding k << 47 for
// k = 32 m + i gives 2^(m + i/32).
inline constexpr uint64_t TABLE[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
// 32 / ln 2: x * 32 / ln 2 = k + r.
inline constexpr double INV_LN2_32 = 0x1.71547652b82fep+0 * 32;
// Adding it rounds to a whole number, which then sits in the low bits.
inline constexpr double SHIFT = 0x1.8p+52;
// 2^(r/32) ~ C0 r^3 + C1 r^2 + C2 r + 1.
inline constexpr double C0 = 0x1.c6af84b912394p-5 / 32 / 32 / 32;
inline constexpr double C1 = 0x1.ebfce50fac4f3p-3 / 32 / 32;
inline constexpr double C2 = 0x1.62e42ff0c52d6p-1 / 32;
// Above it the result overflows; below the other it rounds to 0.
inline constexpr float OVERFLOWS_ABOVE = 0x1.62e42ep6f;
inline constexpr float VANISHES_BELOW = -0x1.9fe368p6f;
// The top 12 bits of 88.0f: below it in magnitude no special case applies.
inline constexpr uint32_t TOP12_OF_88 = 0x42b;

// e^x rounded to float as the library rounds it.
inline float exp(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    if ((bits >> 20 & 0x7ff) >= TOP12_OF_88) {
        if (x != x)
            return x + x;
        if (x > OVERFLOWS_ABOVE)
            return std::numeric_limits<float>::infinity();
        if (x < VANISHES_BELOW)
            return 0.0f;
    }
    const double z = INV_LN2_32 * double(x);
    double kd = z + SHIFT;
    uint64_t ki;
    std::memcpy(&ki, &kd, sizeof ki);
    kd -= SHIFT;
    const double r = z - kd;
    const uint64_t t = TABLE[ki % 32] + (ki << 47);
    double s;
    std::memcpy(&s, &t, sizeof s);
    const double cubic = C0 * r + C1;
    const double r2 = r * r;
    double y = C2 * r + 1.0;
    y = cubic * r2 + y;
    return static_cast<float>(y * s);
}

}  // namespace exponential
