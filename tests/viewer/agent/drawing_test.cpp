// What the agent window draws, read back from the pixels: food and poison
// as small discs, the agent as a large blue disc with a stroke to the edge of
// its cell on the side it faces.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "engine/settings.h"
#include "tests/viewer/viewer_testing.h"
#include "viewer/agent/drawing.h"
#include "viewer/mainwindow.h"
#include "viewer/visualiser.h"

using namespace viewer_testing;

// Steps an individual as the replay does and shows its world (a friend of
// Individual).
class IndividualProbe {
public:
    static void step(Individual& i) { i.eval_step(); }
    static const Flatland& world(const Individual& i) { return i._f; }
};

namespace {

const QSize AREA(504, 504);
const QColor WHITE(Qt::white), BLACK(Qt::black), GREEN(Qt::green), RED(Qt::red), BLUE(Qt::blue);

template <typename Draw>
QImage drawn(Draw draw)
{
    QImage image(AREA, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    draw(p);
    return image;
}

TEST(FlatlandDrawing, FoodAndPoisonAreDiscsOfRadiusTenAtTheCellCentre)
{
    const QImage food = drawn([](QPainter& p) { draw_food(2, 7, p); });
    const QImage poison = drawn([](QPainter& p) { draw_poisson(2, 7, p); });
    for (const auto& [image, fill] : {std::pair{&food, GREEN}, std::pair{&poison, RED}}) {
        EXPECT_EQ(image->pixelColor(375, 125), fill);
        EXPECT_EQ(image->pixelColor(368, 125), fill);
        EXPECT_EQ(image->pixelColor(375, 132), fill);
        EXPECT_EQ(image->pixelColor(375, 115), BLACK) << "outlined by the pen";
        EXPECT_EQ(image->pixelColor(365, 125), BLACK);
        EXPECT_EQ(image->pixelColor(375, 113), WHITE);
        EXPECT_EQ(image->pixelColor(387, 125), WHITE);
        EXPECT_EQ(image->pixelColor(125, 375), WHITE) << "row 2, column 7: not row 7, column 2";
    }
}

struct AgentCase {
    Coordinates c;
    QPoint centre;
    QPoint stroke_end;  // 25 pixels from the centre
    QPoint behind;      // on the disc, opposite the stroke
};

// Row numbers grow downwards, so UP points down the screen.
TEST(FlatlandDrawing, AgentIsABlueDiscWithAStrokeWhereItFaces)
{
    const AgentCase cases[] = {
        {{0, 0, UP}, {25, 25}, {25, 50}, {25, 10}},
        {{4, 0, BOTTOM}, {225, 25}, {225, 0}, {225, 40}},
        {{9, 3, RIGHT}, {475, 175}, {500, 175}, {460, 175}},
        {{2, 9, LEFT}, {125, 475}, {100, 475}, {140, 475}},
    };
    for (const AgentCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.c._x << "," << c.c._y << "," << c.c._o);
        const QImage image = drawn([&](QPainter& p) { draw_agent(c.c, p); });
        const QPoint step = (c.stroke_end - c.centre) / 25;
        for (int k = 0; k <= 25; ++k)
            EXPECT_EQ(image.pixelColor(c.centre + step * k), BLACK) << k;
        EXPECT_EQ(image.pixelColor(c.behind), BLUE);
        const QPoint side(step.y(), step.x());  // across the stroke
        EXPECT_EQ(image.pixelColor(c.centre + side * 15), BLUE);
        EXPECT_EQ(image.pixelColor(c.centre + side * 20), BLACK) << "outlined by the pen";
        EXPECT_EQ(image.pixelColor(c.centre + side * 23), WHITE);
        const QPoint beyond = c.centre + step * 27;
        if (image.rect().contains(beyond)) {
            EXPECT_EQ(image.pixelColor(beyond), WHITE) << "the stroke ends at the cell's edge";
        }
    }
}

// Expects the frame to show the world: every cell's item, the agent over its
// own cell.
void expect_shows(const QImage& image, const Flatland& world)
{
    const Coordinates c = world.getC();
    for (uint64_t row = 0; row < SIZE; ++row)
        for (uint64_t column = 0; column < SIZE; ++column) {
            SCOPED_TRACE(::testing::Message() << "row " << row << ", column " << column);
            const QPoint centre(50 * static_cast<int>(column) + 25, 50 * static_cast<int>(row) + 25);
            if (row == c._y && column == c._x) {
                EXPECT_EQ(image.pixelColor(centre), BLACK);  // where the stroke starts
                continue;
            }
            const Position item = world.getPosition(row, column);
            EXPECT_EQ(image.pixelColor(centre), item == FOOD ? GREEN : item == POISSON ? RED : WHITE);
        }
}

TEST(FlatlandDrawing, WorldShowsEveryItemAndTheAgentLast)
{
    for (int seed : {0, 1, 2, 77, 1234}) {
        SCOPED_TRACE(seed);
        const Flatland world(seed);
        expect_shows(drawn([&](QPainter& p) { draw_flatland(world, p); }), world);
    }
    // Food under the agent is hidden by it.
    Grid cells;
    for (auto& row : cells)
        row.fill(FOOD);
    const QImage covered = drawn([&](QPainter& p) { draw_flatland(Flatland(cells, {3, 3, LEFT}), p); });
    EXPECT_EQ(covered.pixelColor(190, 175), BLUE);
    EXPECT_EQ(covered.pixelColor(175, 175), BLACK);
}

class ReplayArea : public ::testing::Test {
protected:
    // The frames of the window's replay area, one per paint, each against
    // the world of a twin individual stepped alongside.
    void expect_frames_follow(Individual& twin, std::unique_ptr<Individual> replayed)
    {
        MainWindow window(replayed);
        Visualiser* area = window.findChild<Visualiser*>("flatland");
        ASSERT_NE(area, nullptr);
        CoutCapture summaries;
        for (int frame = 0; frame < 70; ++frame) {
            SCOPED_TRACE(frame);
            const QImage expected = drawn([&](QPainter& p) { draw_flatland(IndividualProbe::world(twin), p); });
            EXPECT_EQ(paint(*area), expected);
            IndividualProbe::step(twin);
        }
    }

    void TearDown() override { Settings::inst()->_final_regenerate = true; }

    std::unique_ptr<Individual> best = std::make_unique<Individual>();
};

TEST_F(ReplayArea, ReplaysTheCopysSeedZeroWorldWithoutFinalRegenerate)
{
    Settings::inst()->_final_regenerate = false;
    std::unique_ptr<Individual> twin = best->get_copy();
    ASSERT_EQ(drawn([&](QPainter& p) { draw_flatland(IndividualProbe::world(*twin), p); }),
              drawn([](QPainter& p) { draw_flatland(Flatland(0), p); }));
    expect_frames_follow(*twin, best->get_copy());
}

TEST_F(ReplayArea, ReplaysAWorldFromTheSharedGeneratorWithFinalRegenerate)
{
    Settings::inst()->_final_regenerate = true;
    draws::Generator& shared = Settings::inst()->_randomness_source;
    shared.seed(99);
    std::unique_ptr<Individual> twin = best->get_copy();
    twin->regenerate_flatland(draws::full_u64(shared));
    ASSERT_NE(drawn([&](QPainter& p) { draw_flatland(IndividualProbe::world(*twin), p); }),
              drawn([](QPainter& p) { draw_flatland(Flatland(0), p); }));
    shared.seed(99);
    expect_frames_follow(*twin, best->get_copy());
}

}  // namespace
