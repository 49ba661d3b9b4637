// The program's own exponential against the C library's expf: the same
// bits on a sample spread over every float, and on the edges of its cases.

#include <cmath>
#include <limits>

#include "tarvok/exponential.h"
#include "tarvok/lane_batch.h"
#include "tests/tarvok/support.h"

namespace {

// The library's expf at run time, never folded by the compiler, which
// would round the exact value instead.
float library_exp(float x)
{
    volatile float input = x;
    return std::exp(input);
}

// The inputs on which the library's own code paths (with and without fused
// multiply-adds) disagree, and the result of each path; the program's
// exponential gives the one without.
struct Disputed {
    uint32_t input, with_fma, without_fma;
};
constexpr Disputed DISPUTED[] = {{0x4202422f, 0x56fc9f1c, 0x56fc9f1b}, {0xc27c65d9, 0x11fa2993, 0x11fa2992}};

bool disputed(uint32_t input)
{
    for (const Disputed& d : DISPUTED)
        if (d.input == input)
            return true;
    return false;
}

// About a million inputs spread over all 2^32 bit patterns (a prime
// stride, so that every exponent and many mantissas are met).
TEST(Exponential, GivesTheLibrarysBitsOnASampleOfEveryFloat)
{
    constexpr uint64_t STRIDE = 4093;
    uint64_t compared = 0;
    for (uint64_t start : {uint64_t(0), uint64_t(1234)})
        for (uint64_t i = start; i < (uint64_t(1) << 32); i += STRIDE) {
            const uint32_t input = uint32_t(i);
            if (disputed(input))
                continue;
            const float x = from_bits(input);
            ASSERT_EQ(bits(exponential::exp(x)), bits(library_exp(x))) << std::hex << "input 0x" << input;
            ++compared;
        }
    EXPECT_GT(compared, 2000000u);
}

TEST(Exponential, GivesTheLibrarysBitsAtTheEdgesOfItsCases)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float edges[] = {0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                           88.0f, std::nextafter(88.0f, 0.0f), -88.0f, exponential::OVERFLOWS_ABOVE,
                           std::nextafter(exponential::OVERFLOWS_ABOVE, inf), exponential::VANISHES_BELOW,
                           std::nextafter(exponential::VANISHES_BELOW, -inf), -87.5f, -103.0f, -17.0f, 89.0f,
                           1.0f, -1.0f, 0x1p-30f, -0x1p-30f, std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::lowest()};
    for (const float x : edges)
        EXPECT_EQ(bits(exponential::exp(x)), bits(library_exp(x))) << x;
}

TEST(Exponential, TakesThePathWithoutFusedMultiplyAddsWhereTheLibrarysPathsDisagree)
{
    for (const Disputed& d : DISPUTED) {
        const uint32_t library = bits(library_exp(from_bits(d.input)));
        EXPECT_TRUE(library == d.with_fma || library == d.without_fma) << std::hex << library;
        EXPECT_EQ(bits(exponential::exp(from_bits(d.input))), d.without_fma) << std::hex << d.input;
    }
}

// The lane forms give the scalar form's bits, on the same sample and edges
// and on every NaN sign.
TEST(Exponential, EveryVectorPathGivesTheScalarBits)
{
    std::vector<float> inputs;
    for (uint64_t i = 77; i < (uint64_t(1) << 32); i += 4093)
        inputs.push_back(from_bits(uint32_t(i)));
    for (const uint32_t edge : {0x00000000u, 0x80000000u, 0x7f800000u, 0xff800000u, 0x7fc00000u, 0xffc00001u,
                                0x7f800001u, 0x42b00000u, 0xc2b00000u, 0x42b17218u, 0x42b17217u, 0xc2cff1b4u,
                                0xc2cff1b5u, 0x4202422fu, 0xc27c65d9u})
        inputs.push_back(from_bits(edge));
    for (const lanes::Path path : {lanes::Path::SSE2, lanes::Path::AVX2}) {
        if (!lanes::available(path))
            continue;
        std::vector<float> results(inputs.size());
        lanes::exp_in_lanes(path, inputs.data(), results.data(), inputs.size());
        for (size_t k = 0; k < inputs.size(); ++k)
            ASSERT_EQ(bits(results[k]), bits(exponential::exp(inputs[k])))
                << lanes::path_name(path) << std::hex << ", input 0x" << bits(inputs[k]);
    }
}

}  // namespace
