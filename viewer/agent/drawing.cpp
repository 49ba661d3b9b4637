/*
 * Paints the grid world with a painter the caller supplies: draw_flatland walks the cells, passes
 * those with food or poison to a disc helper, then puts the agent on top. Cell numbers become
 * pixels through index_to_pos alone, so discs, stroke and arrowhead share the same centres.
 * Visualiser::draw_world feeds in the world and the marks setting.
 */
#include "viewer/agent/drawing.h"

#include "viewer/visualiser.h"

namespace {

constexpr int ITEM_RADIUS = 10;
constexpr int AGENT_RADIUS = 20;

void draw_item(const uint64_t& i, const uint64_t& j, Qt::GlobalColor colour, QPainter& p)
{
    p.setBrush(QBrush(colour, Qt::SolidPattern));
    // Column j gives x and row i gives y, hence the swap: row 1, column 3 is centred at (175, 75).
    p.drawEllipse(QPoint(static_cast<int>(index_to_pos(j)), static_cast<int>(index_to_pos(i))), ITEM_RADIUS,
                  ITEM_RADIUS);
}

}  // namespace

uint64_t index_to_pos(const uint64_t& i)
{
    return CELL * i + CELL / 2;
}

void draw_food(const uint64_t& i, const uint64_t& j, QPainter& p)
{
    draw_item(i, j, Qt::green, p);
}

void draw_poisson(const uint64_t& i, const uint64_t& j, QPainter& p)
{
    draw_item(i, j, Qt::red, p);
}

void draw_agent(const Coordinates& c, QPainter& p)
{
    const QPoint centre(static_cast<int>(index_to_pos(c._x)), static_cast<int>(index_to_pos(c._y)));
    p.setBrush(QBrush(Qt::blue, Qt::SolidPattern));
    p.drawEllipse(centre, AGENT_RADIUS, AGENT_RADIUS);
    // 25 pixels, 5 more than the disc's radius, so the stroke's end shows outside the disc.
    const int reach = CELL / 2;
    QPoint end = centre;
    switch (c._o) {
    case UP:
        end.ry() += reach;
        break;
    case RIGHT:
        end.rx() += reach;
        break;
    case BOTTOM:
        end.ry() -= reach;
        break;
    case LEFT:
        end.rx() -= reach;
        break;
    }
    p.drawLine(centre, end);
}

// The screen direction the agent faces, as a unit step.
static QPoint facing(const Orientation& o)
{
    switch (o) {
    case UP:
        return {0, 1};
    case RIGHT:
        return {1, 0};
    case BOTTOM:
        return {0, -1};
    case LEFT:
        return {-1, 0};
    }
    return {0, 0};
}

void draw_heading(const Coordinates& c, QPainter& p)
{
    const QPointF centre(static_cast<double>(index_to_pos(c._x)), static_cast<double>(index_to_pos(c._y)));
    const QPointF ahead(facing(c._o));
    const QPointF across(-ahead.y(), ahead.x());
    // Facing RIGHT from (25, 25), the tip is (43, 25) and the back corners (15, 37) and (15, 13),
    // about 15.6 pixels out: inside the disc's radius of 20.
    const double tip = AGENT_RADIUS - 2, back = AGENT_RADIUS / 2.0, half = AGENT_RADIUS * 0.6;
    QPolygonF arrow;
    arrow << centre + ahead * tip << centre - ahead * back + across * half << centre - ahead * back - across * half;
    // Keeps the thin pen, white brush and antialiasing from reaching whatever is painted next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    p.restore();
}

void draw_flatland(const Flatland& f, QPainter& p, bool heading)
{
    for (uint64_t i = 0; i < SIZE; ++i)
        for (uint64_t j = 0; j < SIZE; ++j) {
            const Position cell = f.getPosition(i, j);
            if (cell == POISSON)
                draw_poisson(i, j, p);
            else if (cell == FOOD)
                draw_food(i, j, p);
        }
    // After the loop, so that no item covers the agent.
    draw_agent(f.getC(), p);
    if (heading)
        draw_heading(f.getC(), p);
}

void Visualiser::draw_world(QPainter& p) const
{
    draw_flatland(_i->world(), p, _marks);
}
