// The plot's lines, restart lines and off-scale marks.

#include "chart/chart_series.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The values of series `k` per generation: the logged minimum, mean and
// maximum, and the highest maximum up to each generation.
std::vector<double> series_values(const std::vector<GenerationRecord>& history, std::size_t k)
{
    std::vector<double> values;
    values.reserve(history.size());
    double best = -std::numeric_limits<double>::infinity();
    for (const GenerationRecord& r : history) {
        switch (k) {
        case 0:
            values.push_back(r.stats.min);
            break;
        case 1:
            values.push_back(r.stats.average);
            break;
        case 2:
            values.push_back(r.stats.max);
            break;
        default:
            if (std::isfinite(r.stats.max))
                best = std::max(best, double(r.stats.max));
            values.push_back(best);
        }
    }
    return values;
}

// The points of one series, at most one per pixel column: when generations
// outnumber the columns, each column shows the extreme (for min and max) or
// the mean (for the mean) of its generations. A column without a finite
// value breaks the line in two.
std::vector<std::vector<QPointF>> series_lines(const std::vector<GenerationRecord>& history,
                                               const std::vector<double>& values, Summary summary, int columns)
{
    const std::size_t n = history.size();
    const std::size_t buckets = std::min<std::size_t>(n, std::size_t(std::max(columns, 1)));
    std::vector<std::vector<QPointF>> lines(1);
    std::size_t i = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t end = (b + 1) * n / buckets;
        double x = 0.0, sum = 0.0, extreme = 0.0;
        std::size_t count = 0;
        for (; i < end; ++i) {
            const double v = values[i];
            if (!std::isfinite(v))
                continue;
            x += double(history[i].generation);
            sum += v;
            if (count == 0 || (summary == Summary::highest ? v > extreme : v < extreme))
                extreme = v;
            ++count;
        }
        if (count == 0) {
            if (!lines.back().empty())
                lines.emplace_back();
            continue;
        }
        const double y = summary == Summary::mean ? sum / double(count) : extreme;
        lines.back().emplace_back(x / double(count), y);
    }
    return lines;
}

// The parts of a polyline between the heights `top` and `bottom`: segments
// that leave the band end where they cross its edge. Painted clipping is not
// enough, as SVG files ignore it.
std::vector<QPolygonF> clip_to_band(const QPolygonF& line, double top, double bottom)
{
    std::vector<QPolygonF> parts(1);
    const auto inside = [&](const QPointF& p) { return p.y() >= top && p.y() <= bottom; };
    for (int k = 0; k < line.size(); ++k) {
        const QPointF& b = line[k];
        if (k == 0) {
            if (inside(b))
                parts.back() << b;
            continue;
        }
        const QPointF& a = line[k - 1];
        // The segment's stretch within the band, as fractions from a to b.
        double from = 0.0, to = 1.0;
        const double dy = b.y() - a.y();
        for (const double edge : {top, bottom}) {
            if (dy == 0.0)
                break;
            const double t = (edge - a.y()) / dy;
            const bool entering = edge == top ? dy > 0 : dy < 0;
            if (entering)
                from = std::max(from, t);
            else
                to = std::min(to, t);
        }
        if (dy == 0.0 && !inside(a))
            continue;
        if (from > to)
            continue;  // wholly outside
        const QPointF start = from > 0.0 ? a + (b - a) * from : a;
        const QPointF stop = to < 1.0 ? a + (b - a) * to : b;
        if (parts.back().isEmpty() || parts.back().back() != start) {
            if (parts.back().size() > 0)
                parts.emplace_back();
            parts.back() << start;
        }
        parts.back() << stop;
        if (to < 1.0)
            parts.emplace_back();
    }
    std::vector<QPolygonF> kept;
    for (QPolygonF& part : parts)
        if (!part.isEmpty())
            kept.push_back(std::move(part));
    return kept;
}

// Paints series `k`'s lines, whose points are in generations and fitness,
// `width` thick and cut off at the edges of `band`.
void paint_lines(QPainter& painter, const ChartText& text, const ChartLayout& layout,
                 const std::vector<std::vector<QPointF>>& lines, std::size_t k, double width, const QRectF& band)
{
    const Series& s = SERIES[k];
    // The dashes of the best so far, thinner, let the maximum show through.
    const double pen_width = k == BEST_SO_FAR ? std::max({1.0, 1.5 * text.factor, width * 0.75}) : width;
    painter.setPen(QPen(s.color, pen_width, s.style, Qt::RoundCap, Qt::RoundJoin));
    for (const std::vector<QPointF>& line : lines) {
        QPolygonF points;
        for (const QPointF& p : line)
            points << QPointF(layout.to_x(p.x()), layout.to_y(p.y()));
        if (points.size() == 1) {
            // The best so far is a ring around the maximum's dot, which it
            // would otherwise cover.
            const bool ring = k == BEST_SO_FAR;
            painter.setBrush(ring ? QBrush(Qt::NoBrush) : QBrush(s.color));
            const double radius = width * (ring ? 2.5 : 1.5);
            if (band.contains(points.front()))
                painter.drawEllipse(points.front(), radius, radius);
        } else {
            for (const QPolygonF& part : clip_to_band(points, band.top(), band.bottom()))
                painter.drawPolyline(part);
        }
    }
}

// Triangles at the plot's edge where a series' points lie off the scale.
// The marks of the outermost series lie on top: the minimum's at the
// bottom edge, the maximum's at the top.
void paint_off_scale_marks(QPainter& painter, const ChartLayout& layout,
                           const std::vector<std::vector<std::vector<QPointF>>>& lines, double width)
{
    const QRectF& plot = layout.plot;
    const double mark = width * 1.5;
    painter.setPen(Qt::NoPen);
    for (const bool below : {true, false})
        for (std::size_t k = 0; k < std::size(SERIES); ++k) {
            const std::size_t series = below ? std::size(SERIES) - 1 - k : k;
            painter.setBrush(SERIES[series].color);
            const double edge = below ? plot.bottom() : plot.top();
            const double inward = below ? -2 * mark : 2 * mark;
            for (const std::vector<QPointF>& line : lines[series])
                for (const QPointF& p : line)
                    if (below ? p.y() < layout.fitness.low : p.y() > layout.fitness.high) {
                        const double x = layout.to_x(p.x());
                        QPolygonF triangle;
                        triangle << QPointF(x - mark, edge + inward) << QPointF(x + mark, edge + inward)
                                 << QPointF(x, edge);
                        painter.drawPolygon(triangle);
                    }
        }
}

}  // namespace

void paint_restarts(QPainter& painter, const ChartText& text, const ChartLayout& layout,
                    const std::vector<GenerationRecord>& history)
{
    const std::vector<std::size_t>& restarts = layout.restarts;
    const QRectF& plot = layout.plot;
    const double line_height = text.line_height;
    const QPen restart_pen(QColor(120, 120, 120), std::max(1.0, text.factor));
    for (std::size_t k = 0; k < restarts.size(); ++k) {
        // On a pixel column's middle, so that the line stays crisp.
        const double x = std::floor(layout.to_x(double(history[restarts[k]].generation))) + 0.5;
        painter.setPen(restart_pen);
        painter.drawLine(QPointF(x, plot.top() - line_height), QPointF(x, plot.bottom()));
        const double end = k + 1 < restarts.size() ? layout.to_x(double(history[restarts[k + 1]].generation))
                                                   : layout.area.right() + 1 - text.pad / 2;
        const double room = end - x - text.pad / 2;
        const QString number = QString::number(history[restarts[k]].restart);
        for (const QString& name : {"restart " + number, number})
            if (text.metrics.horizontalAdvance(name) <= room) {
                painter.setPen(text.axis_pen);
                painter.drawText(QRectF(x + text.pad / 3, plot.top() - line_height, room, line_height),
                                 Qt::AlignLeft | Qt::AlignVCenter, name);
                break;
            }
    }
}

void paint_series(QPainter& painter, const ChartText& text, const ChartLayout& layout,
                  const std::vector<GenerationRecord>& history)
{
    // A little room beyond the plot, for round caps and dots on its edges.
    const double factor = text.factor;
    const QRectF band = layout.plot.adjusted(-3 * factor, -3 * factor, 3 * factor, 3 * factor);
    painter.setClipRect(band);
    // Lines thinner than a pixel would fade away.
    const double width = std::max({1.0, 2.0 * factor, text.line_height / 7});
    std::vector<std::vector<std::vector<QPointF>>> lines;
    for (std::size_t k = 0; k < std::size(SERIES); ++k) {
        lines.push_back(series_lines(history, series_values(history, k), SERIES[k].summary, int(layout.plot.width())));
        paint_lines(painter, text, layout, lines.back(), k, width, band);
    }
    paint_off_scale_marks(painter, layout, lines, width);
}
