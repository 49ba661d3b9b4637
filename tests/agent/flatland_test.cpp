// The agent's world: generation from a seed, sensing, moving and eating.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "agent/flatland.h"
#include "tests/agent/support.h"

namespace {

// The world a seed must give, derived straight from the generator's raw
// outputs: a trial is two outputs as a 64-bit fraction compared with 1/3; a
// start value is an output divided by floor((2^32 - 1) / 41), outputs at or
// above 41 times that divisor being thrown away.
Flatland expected_world(uint32_t seed)
{
    std::mt19937 g(seed);
    const auto trial = [&g] {
        // Two statements fix which output becomes the low word and which the high one; within a
        // single expression the order of the two calls would be unspecified.
        const double x1 = g();
        const double x2 = g();
        return (x1 + x2 * 4294967296.0) / 18446744073709551616.0 < 1.0 / 3;
    };
    const auto start_value = [&g] {
        // The divisor is 104755299 and 41 times it is 4294967259, so the top 37 outputs are drawn
        // again and the quotient lies in 0 to 40, each value equally likely.
        const uint32_t divisor = 0xffffffffu / 41;
        uint32_t x;
        do
            x = g();
        while (x >= 41 * divisor);
        return x / divisor;
    };
    // Cells are filled row by row. The second trial runs only when the first fails, so a food cell
    // uses two outputs and another cell four; drawing both trials up front would shift everything
    // after the first food cell. Poison thus has a chance of 2/3 * 1/3 = 2/9.
    Grid cells;
    for (auto& row : cells)
        for (Position& cell : row)
            cell = trial() ? FOOD : (trial() ? POISSON : EMPTY);
    Coordinates c;
    // Orientation is drawn before x and y; another order would give the same numbers to different
    // fields.
    c._o = static_cast<Orientation>(start_value() % 4);
    c._x = start_value() % 10;
    c._y = start_value() % 10;
    return Flatland(cells, c);
}

TEST(FlatlandGeneration, FollowsTheGeneratorOfItsSeed)
{
    // Negative seeds are taken modulo 2^32, so -1 stands for 4294967295.
    for (int seed : {0, 1, 2, 42, 123456789, -1, -2000000000})
        EXPECT_TRUE(same_world(Flatland(seed), expected_world(static_cast<uint32_t>(seed)))) << "seed " << seed;
}

TEST(FlatlandGeneration, SameSeedSameWorldOtherSeedOtherWorld)
{
    EXPECT_TRUE(same_world(Flatland(7), Flatland(7)));
    EXPECT_FALSE(same_world(Flatland(7), Flatland(8)));
}

// Food 1/3, poison 2/9; start values over 0..40, so UP has 11 chances in 41
// and column 0 five.
TEST(FlatlandGeneration, ContentAndStartFrequencies)
{
    const int worlds = 20000;
    uint64_t food = 0, poison = 0, up = 0, column0 = 0, row0 = 0;
    for (int seed = 0; seed < worlds; ++seed) {
        const Flatland f(seed);
        for (uint64_t y = 0; y < SIZE; ++y)
            for (uint64_t x = 0; x < SIZE; ++x) {
                food += f.getPosition(y, x) == FOOD;
                poison += f.getPosition(y, x) == POISSON;
            }
        up += f.getC()._o == UP;
        column0 += f.getC()._x == 0;
        row0 += f.getC()._y == 0;
    }
    const auto near = [](uint64_t count, uint64_t n, double p) {
        // Four standard deviations of a share over n draws. For UP that is about 0.0125 around
        // 0.268, narrow enough to tell 11/41 from an even 1/4. The seeds are fixed, so the outcome
        // is the same on each run.
        const double tolerance = 4.0 * std::sqrt(p * (1 - p) / n);
        return std::fabs(double(count) / n - p) < tolerance;
    };
    EXPECT_TRUE(near(food, worlds * 100, 1.0 / 3));
    EXPECT_TRUE(near(poison, worlds * 100, 2.0 / 9));
    EXPECT_TRUE(near(up, worlds, 11.0 / 41));
    EXPECT_TRUE(near(column0, worlds, 5.0 / 41));
    EXPECT_TRUE(near(row0, worlds, 5.0 / 41));
}

// A step on the grid; dy is +1 towards UP, so row numbers grow upwards.
struct Offsets {
    int dx, dy;
};

struct SensingCase {
    Orientation o;
    Offsets left, front, right;
};

// For each orientation, the neighbours that must be read as left, front and right; right is the
// opposite of left.
const SensingCase SENSING[] = {
    {UP, {-1, 0}, {0, 1}, {1, 0}},
    {RIGHT, {0, 1}, {1, 0}, {0, -1}},
    {BOTTOM, {1, 0}, {0, -1}, {-1, 0}},
    {LEFT, {0, -1}, {-1, 0}, {0, 1}},
};

Grid with(Grid g, size_t x, size_t y, Offsets d, Position p)
{
    // SIZE is added before the remainder so that a step of -1 from 0 gives 9. The row comes first
    // in the index. The grid is taken by value, so calls can be nested to place several things.
    g[(y + SIZE + d.dy) % SIZE][(x + SIZE + d.dx) % SIZE] = p;
    return g;
}

TEST(FlatlandSensing, ReadsLeftFrontRightInEveryOrientationAcrossTheEdges)
{
    // Three corners make the sensors reach across the edges; (4, 7) is the case away from them.
    const size_t starts[][2] = {{0, 0}, {9, 9}, {0, 9}, {4, 7}};
    for (const SensingCase& c : SENSING)
        for (const auto& s : starts) {
            const Coordinates at{s[0], s[1], c.o};
            // Left and front hold different contents, so swapping the two sensors would show.
            // Right stays empty here and gets its own world below.
            Grid g = with(with(empty_grid(), s[0], s[1], c.left, FOOD), s[0], s[1], c.front, POISSON);
            Surrounding seen = Flatland(g, at).getSurrounding();
            EXPECT_EQ(seen._l, FOOD) << "orientation " << c.o << " at " << s[0] << "," << s[1];
            EXPECT_EQ(seen._f, POISSON) << "orientation " << c.o << " at " << s[0] << "," << s[1];
            EXPECT_EQ(seen._r, EMPTY) << "orientation " << c.o << " at " << s[0] << "," << s[1];

            seen = Flatland(with(empty_grid(), s[0], s[1], c.right, FOOD), at).getSurrounding();
            EXPECT_EQ(seen._l, EMPTY);
            EXPECT_EQ(seen._f, EMPTY);
            EXPECT_EQ(seen._r, FOOD) << "orientation " << c.o << " at " << s[0] << "," << s[1];
        }
}

TEST(FlatlandSensing, ChangesNothing)
{
    // The first world stays as the reference, and only its copy is sensed.
    const Flatland f(3);
    Flatland g = f;
    g.getSurrounding();
    EXPECT_TRUE(same_world(f, g));
}

TEST(FlatlandMoving, StepsWrapAroundEveryEdge)
{
    struct Case {
        size_t x, y;
        Orientation d;
        size_t to_x, to_y;
    } cases[] = {
        {9, 3, RIGHT, 0, 3}, {0, 5, LEFT, 9, 5}, {4, 0, BOTTOM, 4, 9}, {2, 9, UP, 2, 0},
        {5, 5, RIGHT, 6, 5}, {5, 5, LEFT, 4, 5}, {5, 5, BOTTOM, 5, 4}, {5, 5, UP, 5, 6},
    };
    for (const Case& c : cases) {
        // The agent already faces the way it moves, so no turn is involved, only the step and its
        // wrap.
        Flatland f(empty_grid(), Coordinates{c.x, c.y, c.d});
        f.move_in_direction(c.d);
        EXPECT_EQ(f.getC()._x, c.to_x) << c.x << "," << c.y << " towards " << c.d;
        EXPECT_EQ(f.getC()._y, c.to_y) << c.x << "," << c.y << " towards " << c.d;
        EXPECT_EQ(f.getC()._o, c.d);
    }
}

TEST(FlatlandMoving, LeftStraightRightTurnFromEveryOrientation)
{
    // Rows are the orientation before, columns the action: 0 turns left, 1 goes straight on, 2
    // turns right.
    const Orientation after[4][3] = {
        {LEFT, UP, RIGHT},       // from UP
        {UP, RIGHT, BOTTOM},     // from RIGHT
        {RIGHT, BOTTOM, LEFT},   // from BOTTOM
        {BOTTOM, LEFT, UP},      // from LEFT
    };
    // Indexed by the new orientation, since the agent turns first and then steps that way.
    const Offsets step[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (int o = 0; o < 4; ++o)
        for (uint64_t i = 0; i < 3; ++i) {
            // Starting in the corner (0, 0) makes the steps towards LEFT and BOTTOM wrap to 9.
            Flatland f(empty_grid(), Coordinates{0, 0, static_cast<Orientation>(o)});
            StreamCapture err(std::cerr);
            f.move_agent(i);
            const Orientation d = after[o][i];
            EXPECT_EQ(f.getC()._o, d) << "from " << o << " action " << i;
            EXPECT_EQ(f.getC()._x, size_t((SIZE + step[d].dx) % SIZE));
            EXPECT_EQ(f.getC()._y, size_t((SIZE + step[d].dy) % SIZE));
            // Ordinary turns must stay silent; the notice belongs to reversals.
            EXPECT_EQ(err.text(), "");
        }
}

TEST(FlatlandMoving, EatsWhatItEntersAndTheStartCellOnlyOnReturn)
{
    Grid g = empty_grid();
    g[0][0] = FOOD;  // the start cell
    g[0][1] = FOOD;
    g[0][2] = POISSON;
    Flatland f(g, Coordinates{0, 0, RIGHT});
    std::vector<Position> eaten;
    // Ten steps straight on go once round the row: the tenth enters the start cell and eats its
    // food. The eleventh enters column 1 again and finds it empty, which shows that eating clears
    // a cell.
    for (int i = 0; i < 11; ++i)
        eaten.push_back(f.move_agent(1));
    const std::vector<Position> expected = {FOOD,  POISSON, EMPTY, EMPTY, EMPTY, EMPTY,
                                            EMPTY, EMPTY,   EMPTY, FOOD,  EMPTY};
    EXPECT_EQ(eaten, expected);
    for (uint64_t x = 0; x < SIZE; ++x)
        EXPECT_EQ(f.getPosition(0, x), EMPTY) << "column " << x;
}

TEST(FlatlandMoving, ReversalIsReportedAndStillCarriedOut)
{
    // The two digits of a notice are the new orientation, then the old one: "02" is a turn to UP
    // (0) from BOTTOM (2).
    struct Case {
        Orientation from;
        Orientation to;
        const char* notice;
        size_t to_x, to_y;
    } cases[] = {
        {BOTTOM, UP, "Incorrect movement02\n", 4, 5},
        {UP, BOTTOM, "Incorrect movement20\n", 4, 3},
        {RIGHT, LEFT, "Incorrect movement31\n", 3, 4},
        {LEFT, RIGHT, "Incorrect movement13\n", 5, 4},
    };
    for (const Case& c : cases) {
        Grid g = empty_grid();
        // Food in the target cell lets the returned value prove that the step was taken and the
        // cell eaten despite the notice.
        g[c.to_y][c.to_x] = FOOD;
        Flatland f(g, Coordinates{4, 4, c.from});
        StreamCapture err(std::cerr);
        EXPECT_EQ(f.move_in_direction(c.to), FOOD);
        EXPECT_EQ(err.text(), c.notice);
        EXPECT_EQ(f.getC()._x, c.to_x);
        EXPECT_EQ(f.getC()._y, c.to_y);
        EXPECT_EQ(f.getC()._o, c.to);
    }
}

// Action 3 is not one of the controller's, but it turns the agent around.
TEST(FlatlandMoving, ActionThreeIsAReversal)
{
    Flatland f(empty_grid(), Coordinates{0, 0, UP});
    StreamCapture err(std::cerr);
    // Actions 0 to 2 turn by one quarter less than their number, to the right; 3 continues this
    // with two quarters, from UP to BOTTOM, and the step down from row 0 wraps to row 9.
    f.move_agent(3);
    EXPECT_EQ(err.text(), "Incorrect movement20\n");
    EXPECT_EQ(f.getC()._y, 9u);
}

}  // namespace
