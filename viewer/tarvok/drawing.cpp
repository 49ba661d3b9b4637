#include "viewer/tarvok/drawing.h"

#include "viewer/visualiser.h"

namespace {

constexpr int PAD_LENGTH = 5;

// Top edge of row `row`, counted from the bottom.
int top_of(uint64_t row)
{
    return CELL * (static_cast<int>(Y_SIZE) - 1 - static_cast<int>(row));
}

// Fills `length` columns from `column` on in the row whose top edge is
// `top`, split in two where they run over the right edge. Both corners are
// inclusive, so a rectangle is one pixel wider and taller than its cells and
// overlaps the next shape's edge by one pixel line.
void fill_columns(QPainter& p, uint64_t column, uint64_t length, int top, const QColor& colour)
{
    const int left = CELL * static_cast<int>(column);
    const uint64_t end = column + length;
    if (end <= X_SIZE) {
        p.fillRect(QRect(QPoint(left, top), QPoint(CELL * static_cast<int>(end), top + CELL)), colour);
        return;
    }
    p.fillRect(QRect(QPoint(left, top), QPoint(CELL * static_cast<int>(X_SIZE), top + CELL)), colour);
    p.fillRect(QRect(QPoint(0, top), QPoint(CELL * static_cast<int>(end % X_SIZE), top + CELL)), colour);
}

}  // namespace

void draw_pad(uint64_t column, QPainter& p)
{
    fill_columns(p, column, PAD_LENGTH, top_of(0), QColor(Qt::red));
}

void draw_object(const Falling_object& f, QPainter& p, bool by_size)
{
    const bool small = f.l <= 4;
    fill_columns(p, f.x, f.l, top_of(f.y), by_size && small ? SMALL_OBJECT_COLOUR : QColor(Qt::black));
}

void draw_land(const Tarvok_land& land, QPainter& p, bool by_size)
{
    draw_pad(land.getX(), p);
    draw_object(land.getF(), p, by_size);
}

void Visualiser::draw_world(QPainter& p) const
{
    draw_land(_i->world(), p, _marks);
}
