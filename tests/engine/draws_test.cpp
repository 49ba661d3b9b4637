// The draw rules against values worked out by hand from the raw outputs of
// std::mt19937 seeded with 5489 (its default seed). Its first outputs are:
//   x1 = 3499211612, x2 = 581869302,  x3 = 3890346734,
//   x4 = 3586334585, x5 = 545404204,  x6 = 4161255391.
// Every case also checks how many outputs the draw used, since the next
// draw of a run starts where this one stopped.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/draws.h"

namespace {

constexpr uint32_t X1 = 3499211612u, X2 = 581869302u, X3 = 3890346734u, X4 = 3586334585u,
                   X5 = 545404204u, X6 = 4161255391u;
constexpr uint64_t TWO_32 = uint64_t(1) << 32;

draws::Generator fresh() { return draws::Generator(5489u); }

// The generator after `used` raw outputs of a fresh one.
draws::Generator after(uint64_t used)
{
    draws::Generator g = fresh();
    g.discard(used);
    return g;
}

TEST(RawOutputs, AreTheOnesTheseTestsWereWorkedOutFrom)
{
    draws::Generator g = fresh();
    for (uint32_t x : {X1, X2, X3, X4, X5, X6})
        EXPECT_EQ(g(), x);
}

// The generator keeps its state in 32-bit words; its outputs must be those of
// std::mt19937 from any seed (a seed above 32 bits counts modulo 2^32), well
// past the state's first regeneration, and after discarding too.
TEST(RawOutputs, AreThoseOfTheStandardMersenneTwister)
{
    for (uint64_t seed : {uint64_t(0), uint64_t(1), uint64_t(5489), uint64_t(4294967295u), uint64_t(4294967296u) + 7}) {
        draws::Generator g(static_cast<uint32_t>(seed));
        std::mt19937 standard(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(g(), standard()) << "seed " << seed << ", output " << i;
        g.discard(777);
        standard.discard(777);
        EXPECT_EQ(g(), standard()) << "seed " << seed << " after discarding";
    }
}

struct IntCase {
    const char* what;
    uint64_t lo, hi;
    uint64_t expected;
    uint64_t outputs;
};

class UniformInt : public testing::TestWithParam<IntCase> {};

TEST_P(UniformInt, FollowsDivisionAndRejection)
{
    const IntCase& c = GetParam();
    draws::Generator g = fresh();
    EXPECT_EQ(draws::uniform_int(g, c.lo, c.hi), c.expected);
    EXPECT_TRUE(g == after(c.outputs)) << "wrong number of outputs used";
}

INSTANTIATE_TEST_SUITE_P(
    HandComputed, UniformInt,
    testing::Values(
        // R = 10, scaling = floor((2^32-1)/10) = 429496729: x1 / scaling = 8.
        IntCase{"small range", 0, 9, 8, 1},
        // Same draw shifted by lo.
        IntCase{"offset range", 100, 109, 108, 1},
        // R = 1 still spends one output.
        IntCase{"single value", 7, 7, 7, 1},
        // R = 3e9, scaling = 1, limit 3e9: x1 >= 3e9 is rejected, x2 taken.
        IntCase{"rejected first output", 10, 3000000009u, 10 + uint64_t(X2), 2},
        // R = 2^32: lo + x1.
        IntCase{"range of exactly 2^32", 5, 5 + TWO_32 - 1, 5 + uint64_t(X1), 1},
        // R = 2^34: hi over 0..3 with scaling 1073741823 gives x1 -> 3, then
        // 3 * 2^32 + x2 = 13466771190 <= 2^34 - 1.
        IntCase{"wider than 2^32", 0, (uint64_t(1) << 34) - 1, 3 * TWO_32 + X2, 2},
        // b - a = 2^32 + 100: hi over 0..1 (scaling 2147483647).
        // x1 -> 1, 2^32 + x2 > b - a: pair rejected;
        // x3 -> 1, 2^32 + x4 > b - a: pair rejected;
        // x5 -> 0, value x6 = 4161255391 accepted.
        IntCase{"wider than 2^32, pairs rejected", 1000, 1000 + TWO_32 + 100, 1000 + uint64_t(X6), 6},
        // Full 64-bit range: x1 gives the high half, x2 the low half.
        IntCase{"full 64 bits", 0, UINT64_MAX, (uint64_t(X1) << 32) | X2, 2}),
    [](const testing::TestParamInfo<IntCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(FullU64, IsTwoOutputsHighFirst)
{
    draws::Generator g = fresh();
    EXPECT_EQ(draws::full_u64(g), 15028999435905310454u);  // x1 * 2^32 + x2
    EXPECT_EQ(draws::full_u64(g), (uint64_t(X3) << 32) | X4);
    EXPECT_TRUE(g == after(4));
}

TEST(CanonicalFloat, RoundsOneOutputToFloatThenScales)
{
    // x1 = 3499211612 lies between the floats 3499211520 and 3499211776
    // (spacing 256 there) and rounds to the nearer, 3499211520.
    draws::Generator g = fresh();
    EXPECT_EQ(draws::canonical_float(g), 3499211520.0f / 4294967296.0f);
    EXPECT_TRUE(g == after(1));
}

// Outputs within 128 of 2^32 round up to 2^32 and give exactly 1.0; from
// 129 below they round down to 2^32 - 256, the float just below 1.0. The
// seeds were found by searching for such outputs among the first few.
TEST(CanonicalFloat, IsExactlyOneForOutputsWithin128Of2To32)
{
    draws::Generator g(2180022u);
    g();
    draws::Generator probe = g;
    ASSERT_EQ(probe(), 4294967281u);  // 15 below 2^32
    EXPECT_EQ(draws::canonical_float(g), 1.0f);
}

TEST(CanonicalFloat, StaysBelowOneFarther)
{
    draws::Generator g(6850264u);
    g();
    draws::Generator probe = g;
    ASSERT_EQ(probe(), 4294967136u);  // 160 below 2^32
    EXPECT_EQ(draws::canonical_float(g), std::nextafter(1.0f, 0.0f));
}

TEST(UniformFloat, ScalesAndShiftsInSinglePrecision)
{
    const float u1 = 3499211520.0f / 4294967296.0f;  // from x1, as above
    const float u2 = 581869312.0f / 4294967296.0f;   // x2 rounds to 581869312 (spacing 64)
    draws::Generator g = fresh();
    EXPECT_EQ(draws::uniform_float(g, -5.0f, 5.0f), u1 * 10.0f + -5.0f);
    EXPECT_EQ(draws::uniform_float(g, 1.0f, 2.0f), u2 * 1.0f + 1.0f);
    EXPECT_TRUE(g == after(2));
}

TEST(CanonicalDouble, TakesTheFirstOutputAsTheLowPart)
{
    // (x1 + x2 * 2^32) * 2^-64 = 0.13547700429678...; with the halves the
    // other way round it would be about 0.8147.
    const double expected = (double(X1) + double(X2) * 4294967296.0) * 0x1p-64;
    draws::Generator g = fresh();
    const double u = draws::canonical_double(g);
    EXPECT_EQ(u, expected);
    EXPECT_NEAR(u, 0.1354770042967805, 1e-15);
    EXPECT_TRUE(g == after(2));
}

TEST(Bernoulli, SucceedsOnlyBelowTheProbability)
{
    const double u = (double(X1) + double(X2) * 4294967296.0) * 0x1p-64;
    const struct {
        double p;
        bool expected;
    } cases[] = {{0.0, false}, {u, false}, {std::nextafter(u, 1.0), true}, {1.0, true}};
    for (const auto& c : cases) {
        draws::Generator g = fresh();
        EXPECT_EQ(draws::bernoulli(g, c.p), c.expected) << "p = " << c.p;
        EXPECT_TRUE(g == after(2));
    }
}

TEST(Shuffle, SwapsEachEntryFromTheSecondOnWithAnEarlierOrItself)
{
    // i = 1: j over 0..1, x1 / 2147483647 = 1    -> no change
    // i = 2: j over 0..2, x2 / 1431655765 = 0    -> swap 2 and 0: 2 1 0 3 4 5
    // i = 3: j over 0..3, x3 / 1073741823 = 3    -> no change
    // i = 4: j over 0..4, x4 / 858993459  = 4    -> no change
    // i = 5: j over 0..5, x5 / 715827882  = 0    -> swap 5 and 0: 5 1 0 3 4 2
    std::vector<int> v{0, 1, 2, 3, 4, 5};
    draws::Generator g = fresh();
    draws::shuffle(g, v);
    EXPECT_EQ(v, (std::vector<int>{5, 1, 0, 3, 4, 2}));
    EXPECT_TRUE(g == after(5));
}

TEST(Shuffle, OfOneEntryDrawsNothing)
{
    std::vector<int> one{42}, none;
    draws::Generator g = fresh();
    draws::shuffle(g, one);
    draws::shuffle(g, none);
    EXPECT_EQ(one, std::vector<int>{42});
    EXPECT_TRUE(g == fresh());
}

}  // namespace
