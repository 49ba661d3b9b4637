// What the tracker window draws, read back from the pixels: the pad in red,
// the falling object in black over it, both wrapping around the side edges.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <set>
#include <string>

#include "engine/settings.h"
#include "tests/viewer/viewer_testing.h"
#include "viewer/mainwindow.h"
#include "viewer/tarvok/drawing.h"
#include "viewer/visualiser.h"

using namespace viewer_testing;

namespace {

// The replay area's size in the window.
const QSize AREA(1210, 604);

char colour_code(QColor c)
{
    if (c == QColor(Qt::red))
        return 'R';
    if (c == QColor(Qt::black))
        return 'K';
    if (c == QColor(Qt::white))
        return '.';
    return '?';
}

// The colours at the centres of the 30 cells of a row (0 is the pad's row,
// at the bottom).
std::string row_at(const QImage& image, uint64_t row)
{
    std::string cells;
    const int centre_y = 600 - 40 * static_cast<int>(row) - 20;
    for (int column = 0; column < 30; ++column)
        cells += colour_code(image.pixelColor(40 * column + 20, centre_y));
    return cells;
}

QImage white_image()
{
    QImage image(AREA, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

template <typename Draw>
QImage drawn(Draw draw)
{
    QImage image = white_image();
    QPainter p(&image);
    p.setPen(Qt::black);
    draw(p);
    return image;
}

const std::string EMPTY_ROW(30, '.');

// Every row but `row` is empty.
void expect_only_row(const QImage& image, uint64_t row, const std::string& cells)
{
    for (uint64_t r = 0; r < 15; ++r)
        EXPECT_EQ(row_at(image, r), r == row ? cells : EMPTY_ROW) << "row " << r;
}

struct PadCase {
    uint64_t column;
    std::string row;
};

TEST(TrackerDrawing, PadCoversFiveColumnsWrappingPastTheRightEdge)
{
    const PadCase cases[] = {
        {0, "RRRRR........................."},
        {12, "............RRRRR............."},
        {25, ".........................RRRRR"},
        {26, "R.........................RRRR"},
        {29, "RRRR.........................R"},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.column);
        expect_only_row(drawn([&](QPainter& p) { draw_pad(c.column, p); }), 0, c.row);
    }
}

struct ObjectCase {
    Falling_object f;
    std::string row;
};

TEST(TrackerDrawing, ObjectCoversItsColumnsInItsRowWrappingPastTheRightEdge)
{
    const ObjectCase cases[] = {
        {{26, 14, 1}, "..........................K..."},
        {{29, 5, 1}, ".............................K"},
        {{24, 9, 6}, "........................KKKKKK"},
        {{25, 7, 6}, "K........................KKKKK"},
        {{29, 3, 6}, "KKKKK........................K"},
        {{0, 0, 3}, "KKK..........................."},
    };
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.f.x << "," << c.f.y << "," << c.f.l);
        expect_only_row(drawn([&](QPainter& p) { draw_object(c.f, p); }), c.f.y, c.row);
    }
}

// Both corners of a rectangle are inside it: one pixel more than the cells
// on the right and at the bottom, none outside on the left and at the top.
TEST(TrackerDrawing, RectanglesIncludeBothCorners)
{
    const QImage pad = drawn([](QPainter& p) { draw_pad(26, p); });
    const QColor red(Qt::red), white(Qt::white);
    EXPECT_EQ(pad.pixelColor(1040, 560), red);
    EXPECT_EQ(pad.pixelColor(1039, 580), white);
    EXPECT_EQ(pad.pixelColor(1200, 600), red);
    EXPECT_EQ(pad.pixelColor(1201, 580), white);
    EXPECT_EQ(pad.pixelColor(0, 560), red);
    EXPECT_EQ(pad.pixelColor(40, 600), red);
    EXPECT_EQ(pad.pixelColor(41, 580), white);
    EXPECT_EQ(pad.pixelColor(20, 559), white);
    EXPECT_EQ(pad.pixelColor(20, 601), white);

    const QImage object = drawn([](QPainter& p) { draw_object({25, 7, 6}, p); });
    const QColor black(Qt::black);
    EXPECT_EQ(object.pixelColor(1000, 280), black);
    EXPECT_EQ(object.pixelColor(999, 300), white);
    EXPECT_EQ(object.pixelColor(1200, 320), black);
    EXPECT_EQ(object.pixelColor(40, 320), black);
    EXPECT_EQ(object.pixelColor(41, 300), white);
    EXPECT_EQ(object.pixelColor(20, 279), white);
    EXPECT_EQ(object.pixelColor(20, 321), white);

    // Shapes that end at the right edge stay in one piece: nothing at x 0.
    const QImage edge_pad = drawn([](QPainter& p) { draw_pad(25, p); });
    EXPECT_EQ(edge_pad.pixelColor(1200, 600), red);
    EXPECT_EQ(edge_pad.pixelColor(0, 580), white);
    const QImage edge_object = drawn([](QPainter& p) { draw_object({24, 9, 6}, p); });
    EXPECT_EQ(edge_object.pixelColor(1200, 200), black);
    EXPECT_EQ(edge_object.pixelColor(0, 180), white);

    const QImage top = drawn([](QPainter& p) { draw_object({3, 14, 2}, p); });
    EXPECT_EQ(top.pixelColor(120, 0), black);
    EXPECT_EQ(top.pixelColor(200, 40), black);
    EXPECT_EQ(top.pixelColor(200, 41), white);
}

// Columns of the pad and of an object as the world sees them.
std::set<uint64_t> pad_columns(uint64_t x)
{
    std::set<uint64_t> columns;
    for (uint64_t k = 0; k < 5; ++k)
        columns.insert((x + k) % 30);
    return columns;
}

std::set<uint64_t> object_columns(const Falling_object& f)
{
    std::set<uint64_t> columns;
    for (uint64_t k = 0; k < f.l; ++k)
        columns.insert((f.x + k) % 30);
    return columns;
}

// The row the world shows, given which columns the pad holds (row 0 only).
std::string expected_row(uint64_t row, const std::set<uint64_t>& pad, const Falling_object& f)
{
    std::string cells = EMPTY_ROW;
    if (row == 0)
        for (uint64_t c : pad)
            cells[c] = 'R';
    if (row == f.y)
        for (uint64_t c : object_columns(f))
            cells[c] = 'K';
    return cells;
}

// The object falls onto the pad and, in the pad's row, is drawn over it.
TEST(TrackerDrawing, LandShowsThePadAndTheObjectOverIt)
{
    int overlapping = 0;
    for (uint64_t seed = 0; seed < 200 && overlapping < 5; ++seed) {
        Tarvok_land land(seed);
        for (int k = 0; k < 14; ++k)
            land.step(LEFT, 0);
        ASSERT_EQ(land.getF().y, 0u);
        const std::set<uint64_t> pad = pad_columns(land.getX());
        const std::set<uint64_t> object = object_columns(land.getF());
        bool meet = false;
        for (uint64_t c : object)
            meet = meet || pad.count(c) > 0;
        if (!meet)
            continue;
        ++overlapping;
        SCOPED_TRACE(seed);
        const QImage image = drawn([&](QPainter& p) { draw_land(land, p); });
        for (uint64_t r = 0; r < 15; ++r)
            EXPECT_EQ(row_at(image, r), expected_row(r, pad, land.getF())) << "row " << r;
    }
    EXPECT_EQ(overlapping, 5);
}

// The window's replay area draws its individual's world before each step:
// the first frame is the copy's seed-0 world, and the object (whose course
// does not depend on the pad) falls one row per paint.
TEST(TrackerDrawing, ReplayAreaDrawsTheWorldBeforeEachStep)
{
    Settings::inst()->_pull = false;
    std::unique_ptr<Individual> best = Individual().get_copy();
    MainWindow window(best);
    Visualiser* area = window.findChild<Visualiser*>("flatland");
    ASSERT_NE(area, nullptr);

    Tarvok_land twin(0);
    const QImage first = paint(*area);
    EXPECT_EQ(first, drawn([&](QPainter& p) { draw_land(twin, p); }));

    for (int frame = 1; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        twin.step(LEFT, 0);
        const QImage image = paint(*area);
        const Falling_object f = twin.getF();
        for (uint64_t r = 1; r < 15; ++r)
            EXPECT_EQ(row_at(image, r), expected_row(r, {}, f)) << "row " << r;
        // The pad is wherever the controller took it: five neighbouring
        // columns, under the object where they meet.
        const std::string bottom = row_at(image, 0);
        bool found = false;
        for (uint64_t x = 0; x < 30 && !found; ++x)
            found = bottom == expected_row(0, pad_columns(x), f);
        EXPECT_TRUE(found) << bottom;
    }
}

}  // namespace
