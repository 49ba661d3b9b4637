// The tracker world: its draws, timing, wrap-around, sensors and the
// resolution of a fallen object.

#include <optional>
#include <string>

#include "tests/tarvok/support.h"

namespace {

// Drives the tracker world directly through step and pull, with no individual involved, and checks
// the returned score together with the pad and object getters. The world behaves as a ring of 30
// columns with a pad five columns wide, so both pad and object can run over the right edge and
// continue at column 0. An object starts at row 14, each step lowers it by one, and a step taken
// at row 0 resolves it, while a pull resolves it at any height. The resolving call also brings in
// the next object and lowers it one row, which is why later objects are seen at row 13. Worlds
// come from a seed, from a fixed placement or from a script.
TEST(TarvokLand, BuildsFromSixOutputsAndDrawsTwoPerNewObject)
{
    // Seed 5489: x1..x10 = 3499211612 581869302 3890346734 3586334585
    // 545404204 4161255391 3922919429 949333985 2715962298 1323567403.
    // Each draw is 64 bits, the first output the high half:
    //   object column (x1:x2) mod 30 = 14, pad (x3:x4) mod 30 = 19,
    //   length (x5:x6) mod 6 + 1 = 6; next object (x7:x8) mod 30 = 19,
    //   length (x9:x10) mod 6 + 1 = 2.
    Tarvok_land w(5489);
    EXPECT_EQ(w.getF().x, 14u);
    EXPECT_EQ(w.getX(), 19u);
    EXPECT_EQ(w.getF().l, 6u);
    EXPECT_EQ(w.getF().y, 14u);

    w.pull();
    EXPECT_EQ(w.getF().x, 19u);
    EXPECT_EQ(w.getF().l, 2u);
    EXPECT_EQ(w.getF().y, 13u) << "the new object ends its first step one row down";
}

// The first object needs 14 steps to go from row 14 to row 0 and resolves on the 15th. Later ones
// start the count at row 13 and so take 14 steps each. The 42nd resolves at step 15 + 14 * 41 =
// 589, and a 43rd would need step 603.
TEST(TarvokLand, ResolvesFortyTwoObjectsInSixHundredSteps)
{
    for (uint64_t seed : {0u, 7u, 5489u}) {
        Tarvok_land w(seed);
        std::vector<int> resolved_at;
        for (int step = 1; step <= 600; ++step) {
            const int r = w.step(step % 2 ? RIGHT : LEFT, step % 5);
            if (r != NOTHING) {
                resolved_at.push_back(step);
                // The upper bound is 4, not 6, because an object of length 5 or 6 never scores as
                // caught.
                EXPECT_TRUE(r >= -6 && r <= 4) << r;
            }
        }
        ASSERT_EQ(resolved_at.size(), 42u) << "seed " << seed;
        for (uint64_t k = 0; k < resolved_at.size(); ++k)
            EXPECT_EQ(resolved_at[k], int(15 + 14 * k)) << "seed " << seed;
    }
}

TEST(TarvokLand, PullResolvesAtOnceAndTheNextObjectFallsFourteenSteps)
{
    Tarvok_land w(3);
    const uint64_t pad = w.getX();
    EXPECT_NE(w.pull(), NOTHING);
    EXPECT_EQ(w.getX(), pad) << "a pull does not move the pad";
    // The pull leaves the new object at row 13, so 13 steps bring it to row 0 without a result and
    // the step after the loop resolves it.
    for (int step = 1; step < 14; ++step)
        EXPECT_EQ(w.step(RIGHT, 0), NOTHING) << step;
    EXPECT_NE(w.step(RIGHT, 0), NOTHING);
}

TEST(TarvokLand, PadWrapsAroundTheSides)
{
    // Targets are taken modulo 30: 1 - 3 gives 28, and 28 + 4 = 32 gives 2. Distance 0 must leave
    // the pad in place in either direction.
    const struct {
        uint64_t from;
        Direction d;
        uint64_t dist, to;
    } moves[] = {{1, LEFT, 3, 28}, {28, RIGHT, 4, 2}, {0, LEFT, 4, 26}, {29, RIGHT, 1, 0},
                 {7, LEFT, 0, 7},  {7, RIGHT, 0, 7}};
    for (const auto& m : moves) {
        Tarvok_land w = world_with(10, 1, m.from);
        EXPECT_EQ(w.step(m.d, m.dist), NOTHING);
        EXPECT_EQ(w.getX(), m.to) << "from " << m.from;
    }
}

// Both columns are the leftmost ones; object and pad extend to the right from there, past column
// 29 if need be.
struct Placement {
    uint64_t object_x, length, pad_x;
};

// Entry k of the expected values belongs to column (pad_x + k) mod 30 and is 1 where the object
// covers that column.
struct SensorCase {
    Placement at;
    std::array<float, 5> expected;
};

class PadSensors : public testing::TestWithParam<SensorCase> {};

TEST_P(PadSensors, SeeTheObjectAboveEachPadColumnAtAnyHeight)
{
    const SensorCase& c = GetParam();
    Tarvok_land w = world_with(c.at.object_x, c.at.length, c.at.pad_x);
    // Makes sure the object is still high up, so that a sensor with a short vertical reach would
    // fail the case.
    ASSERT_GT(w.getF().y, 9u);
    const auto above = w.get_above();
    EXPECT_EQ(std::vector<float>(above.begin(), above.end()),
              std::vector<float>(c.expected.begin(), c.expected.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PadSensors,
    testing::Values(SensorCase{{0, 2, 27}, {0, 0, 0, 1, 1}},    // pad 27 28 29 0 1
                    SensorCase{{28, 4, 27}, {0, 1, 1, 1, 1}},   // object 28 29 0 1
                    SensorCase{{26, 4, 27}, {1, 1, 1, 0, 0}},   // object ends at 29
                    SensorCase{{10, 6, 12}, {1, 1, 1, 1, 0}},   // object 10..15
                    SensorCase{{3, 1, 20}, {0, 0, 0, 0, 0}}));

// The expected score is +length for an object of length 1 to 4 wholly over the pad, -length for
// one that touches no pad column, and 0 for the rest.
struct ResolutionCase {
    const char* what;
    Placement at;
    int expected;
};

class Resolution : public testing::TestWithParam<ResolutionCase> {};

TEST_P(Resolution, JudgesTheObjectAgainstThePad)
{
    const ResolutionCase& c = GetParam();
    Tarvok_land w = world_with(c.at.object_x, c.at.length, c.at.pad_x);
    // A pull judges the pad where it stands, so the score depends on the placement alone.
    EXPECT_EQ(w.pull(), c.expected) << c.what;
    EXPECT_EQ(w.getF().y, 13u);
}

// With the pad at 27 covering 27 28 29 0 1, the object 28 29 0 1 lies wholly on it and scores 4.
// With the pad at 29, column 28 sticks out and the score is 0. The object 25..29 beside a pad at 0
// touches the edge but shares no column, hence -5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Resolution,
    testing::Values(ResolutionCase{"caught across the edge", {28, 4, 27}, 4},
                    ResolutionCase{"caught on a wrapping pad", {29, 3, 27}, 3},
                    ResolutionCase{"caught up to column 29", {26, 4, 26}, 4},
                    ResolutionCase{"caught, length 1", {12, 1, 10}, 1},
                    ResolutionCase{"caught, length 2 under a wrapped pad", {0, 2, 27}, 2},
                    ResolutionCase{"small object partly on the pad", {13, 3, 10}, 0},
                    ResolutionCase{"wrapping object partly on the pad", {28, 4, 29}, 0},
                    ResolutionCase{"length 5 exactly over the pad", {10, 5, 10}, 0},
                    ResolutionCase{"length 6 over one pad column", {14, 6, 10}, 0},
                    ResolutionCase{"length 6 clear of the pad", {20, 6, 10}, -6},
                    ResolutionCase{"length 5 clear of the pad", {25, 5, 0}, -5},
                    ResolutionCase{"length 1 missed", {0, 1, 10}, -1}),
    [](const testing::TestParamInfo<ResolutionCase>& info) {
        std::string name = info.param.what;
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique, so two descriptions must not differ in punctuation alone.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(TarvokLand, StepJudgesAgainstThePadWhereItHasJustMoved)
{
    // Object at column 10; the pad at 14 covers 14..18 and would miss it,
    // but the resolving step moves it to 10 first.
    Tarvok_land w = world_with(10, 1, 14);
    // Distance 0 keeps the pad at 14 while the object comes down to row 0, where the next step
    // resolves it.
    while (w.getF().y > 0)
        ASSERT_EQ(w.step(RIGHT, 0), NOTHING);
    // The pad now covers 10..14 and catches the object for +1; judged before the move, it would
    // score -1.
    EXPECT_EQ(w.step(LEFT, 4), 1);
}

TEST(TarvokLand, SameSeedAndCopiesGiveTheSameObjects)
{
    Tarvok_land a(42), b(42);
    for (int i = 0; i < 5; ++i) {
        a.pull();
        b.pull();
    }
    // Copied after five pulls, so the copy must carry on from the current point of the draws. The
    // interleaved pulls below would also drift apart if the two worlds shared one generator state.
    Tarvok_land c = a;
    for (int i = 0; i < 20; ++i) {
        const int ra = a.pull(), rb = b.pull(), rc = c.pull();
        EXPECT_EQ(ra, rb);
        EXPECT_EQ(ra, rc);
        EXPECT_EQ(a.getF().x, c.getF().x);
        EXPECT_EQ(a.getF().l, c.getF().l);
    }
}

// A world read from a script is the world of the script's seed: the same
// start, the same objects, and past the script's end the objects its own
// generator would have drawn, also in copies taken on the way.
TEST(TarvokLand, ScriptedWorldsAreTheWorldsOfTheirSeeds)
{
    for (uint64_t seed : {0u, 7u, 5489u, 4294967295u}) {
        // A script of 0 hands over to the generator at once, one of 3 runs out early, and one of
        // 600 outlasts the run, which meets 135 objects: the first and one for each of its 134
        // pulls.
        for (uint64_t objects : {0u, 3u, 600u}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", script of " + std::to_string(objects));
            Tarvok_land drawn(seed);
            Tarvok_land scripted(std::make_shared<const LandScript>(seed, objects));
            std::optional<Tarvok_land> copy;
            for (int step = 0; step < 400; ++step) {
                // The copy is taken before step 20 is played, so it plays that step too. Seven
                // pulls have happened by then, which puts the short scripts past their end and the
                // long one in the middle.
                if (step == 20)
                    copy = scripted;
                // Pulls now and then, so that objects come faster than one
                // every fourteen steps.
                const bool pull = step % 3 == 0;
                const Direction d = step % 2 ? LEFT : RIGHT;
                const int expected = pull ? drawn.pull() : drawn.step(d, step % 5);
                ASSERT_EQ(pull ? scripted.pull() : scripted.step(d, step % 5), expected) << "step " << step;
                if (copy) {
                    ASSERT_EQ(pull ? copy->pull() : copy->step(d, step % 5), expected) << "step " << step;
                }
                // Comparing the state after every step shows a wrong object as soon as it appears,
                // even where the scores happen to agree.
                ASSERT_EQ(scripted.getX(), drawn.getX());
                ASSERT_EQ(scripted.getF().x, drawn.getF().x);
                ASSERT_EQ(scripted.getF().y, drawn.getF().y);
                ASSERT_EQ(scripted.getF().l, drawn.getF().l);
                ASSERT_EQ(scripted.get_above(), drawn.get_above());
            }
        }
    }
}

}  // namespace
