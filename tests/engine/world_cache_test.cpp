// The cache of a generation's worlds: found by run and seed, remade only
// where the seed changed, shared between runs of one seed.

#include <gtest/gtest.h>

#include <vector>

#include "engine/world_cache.h"

namespace {

// A stand-in world that records how it was made.
struct Made {
    uint64_t seed;
    // Takes the value of `made` just after its increment, so the first world gets 1, and a remade
    // world differs from a kept one even under the same seed.
    int serial;
};

class WorldCacheTest : public testing::Test {
protected:
    // Run i gets seed first_seed + i, so prepare(3, 10) asks for seeds 10, 11 and 12.
    void prepare(uint64_t runs, uint64_t first_seed)
    {
        cache.prepare(
            runs, [first_seed](uint64_t i) { return first_seed + i; },
            [this](uint64_t seed) { return Made{seed, ++made}; });
    }
    void prepare(const std::vector<uint64_t>& seeds)
    {
        cache.prepare(
            seeds.size(), [&seeds](uint64_t i) { return seeds[i]; },
            [this](uint64_t seed) { return Made{seed, ++made}; });
    }

    ::WorldCache<Made> cache;
    // Goes up once per call of the making function and is not reset between prepare calls; gtest
    // builds a new fixture for each test, so it starts at 0.
    int made = 0;
};

TEST_F(WorldCacheTest, FindsAWorldOnlyUnderItsRunAndSeed)
{
    EXPECT_EQ(cache.find(0, 0), nullptr) << "nothing prepared";
    prepare(3, 10);
    for (uint64_t run = 0; run < 3; ++run) {
        // ASSERT rather than EXPECT, since the next line dereferences the result.
        ASSERT_NE(cache.find(run, 10 + run), nullptr);
        EXPECT_EQ(cache.find(run, 10 + run)->seed, 10 + run);
    }
    EXPECT_EQ(cache.find(1, 10), nullptr) << "another run's seed";
    // 13 is the seed run 3 would have had, so only the run number can fail the lookup.
    EXPECT_EQ(cache.find(3, 13), nullptr) << "a run past the prepared ones";
    EXPECT_EQ(made, 3);
}

TEST_F(WorldCacheTest, RemakesOnlyTheWorldsWhoseSeedChanged)
{
    prepare({10, 11, 12});
    const auto kept = cache.find(0, 10);
    prepare({10, 11, 12});
    EXPECT_EQ(made, 3) << "the same seeds again";
    EXPECT_EQ(cache.find(0, 10), kept);

    prepare({10, 20, 12});
    EXPECT_EQ(made, 4) << "one new seed";
    EXPECT_EQ(cache.find(0, 10), kept);
    EXPECT_EQ(cache.find(1, 11), nullptr);
    // The first prepare made serials 1 to 3 and the second none, so the world for seed 20 is the
    // fourth.
    EXPECT_EQ(cache.find(1, 20)->serial, 4);

    prepare({10});
    EXPECT_EQ(made, 4) << "fewer runs make nothing new";
    EXPECT_EQ(cache.find(2, 12), nullptr) << "and keep no more than asked";
}

TEST_F(WorldCacheTest, RunsOfOneSeedShareTheirWorld)
{
    cache.prepare(
        4, [](uint64_t) { return 0; }, [this](uint64_t seed) { return Made{seed, ++made}; });
    EXPECT_EQ(made, 1);
    EXPECT_EQ(cache.find(0, 0), cache.find(3, 0));
}

TEST_F(WorldCacheTest, KeepsNoMoreThanItsLimitOfRuns)
{
    const uint64_t limit = ::WorldCache<Made>::MAX_RUNS;
    prepare(limit + 5, 0);
    EXPECT_EQ(made, int(limit));
    EXPECT_NE(cache.find(limit - 1, limit - 1), nullptr);
    // Seeds equal run numbers here, so this lookup would succeed if the run past the limit had
    // been kept.
    EXPECT_EQ(cache.find(limit, limit), nullptr);
}

}  // namespace
