#include "drawing.h"

#include "visualiser.h"

namespace {

constexpr int ITEM_RADIUS = 10;
constexpr int AGENT_RADIUS = 20;

void draw_item(const uint64_t& i, const uint64_t& j, Qt::GlobalColor colour, QPainter& p)
{
    p.setBrush(QBrush(colour, Qt::SolidPattern));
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

void draw_flatland(const Flatland& f, QPainter& p)
{
    for (uint64_t i = 0; i < SIZE; ++i)
        for (uint64_t j = 0; j < SIZE; ++j) {
            const Position cell = f.getPosition(i, j);
            if (cell == POISSON)
                draw_poisson(i, j, p);
            else if (cell == FOOD)
                draw_food(i, j, p);
        }
    draw_agent(f.getC(), p);
}

void Visualiser::draw_world(QPainter& p) const
{
    draw_flatland(_i->_f, p);
}
