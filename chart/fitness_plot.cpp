// The fitness chart: axes, legend, title and the series.

#include "chart/fitness_plot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "chart/fitness_scale.h"
#include "chart/restart_phases.h"

namespace {

enum class Summary { lowest, mean, highest };

struct Series {
    const char* name;
    QColor color;
    // How a pixel column that holds several generations shows them.
    Summary summary;
    Qt::PenStyle style;
};

// Drawn in this order, so that the best fitness lies on top and the best so
// far, dashed, over it (in elitist runs the two often coincide).
const Series SERIES[] = {{"min", QColor(214, 39, 40), Summary::lowest, Qt::SolidLine},
                         {"mean", QColor(44, 160, 44), Summary::mean, Qt::SolidLine},
                         {"max", QColor(31, 119, 180), Summary::highest, Qt::SolidLine},
                         {"best so far", QColor(255, 127, 14), Summary::highest, Qt::DashLine}};
constexpr std::size_t BEST_SO_FAR = 3;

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

struct Range {
    double low;
    double high;
    double span() const { return high - low; }
};

// A step of 1, 2 or 5 times a power of ten that cuts `range` into about
// `wanted` pieces, never below `smallest`.
double tick_step(const Range& range, int wanted, double smallest)
{
    const double raw = std::max(range.span() / std::max(wanted, 1), smallest);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    return magnitude * (fraction <= 1.0 ? 1.0 : fraction <= 2.0 ? 2.0 : fraction <= 5.0 ? 5.0 : 10.0);
}

// Multiples of `step` within the range; computed as whole multiples so that
// zero comes out as exactly zero.
std::vector<double> ticks(const Range& range, double step)
{
    std::vector<double> values;
    const double first = std::ceil(range.low / step - 1e-9);
    const double last = std::floor(range.high / step + 1e-9);
    for (double k = first; k <= last && values.size() < 100; ++k)
        values.push_back(k * step);
    return values;
}

QString label(double value)
{
    return QString::number(value, 'g', 6);
}

// What the fitness axis leaves out when its scale is taken past the
// restarts' early phase: "scale from generation 151 of each restart on".
QString scale_note(const std::vector<GenerationRecord>& history, uint64_t early_generations)
{
    const QString from = QString("scale from generation %1").arg(early_generations + 1);
    return restart_starts(history).empty() ? from + " on" : from + " of each restart on";
}

// The fitness range of the chart (fitness_scale), widened outwards to whole
// tick steps.
Range fitness_range(const FitnessScale& scale, int wanted, double& step)
{
    step = tick_step({scale.low, scale.high}, wanted, std::numeric_limits<double>::min());
    return {std::floor(scale.low / step) * step, std::ceil(scale.high / step) * step};
}

Range generation_range(const std::vector<GenerationRecord>& history)
{
    if (history.empty())
        return {0.0, 1.0};
    const double first = double(history.front().generation);
    const double last = double(history.back().generation);
    if (first == last)
        return {first - 1.0, last + 1.0};
    return {first, last};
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

// Names the lowest value below and the highest above the chart's range,
// or nothing when every value lies within it.
QString off_scale_note(const std::vector<GenerationRecord>& history, const Range& shown)
{
    double lowest = shown.low;
    double highest = shown.high;
    for (const GenerationRecord& r : history)
        for (const double v : {double(r.stats.min), double(r.stats.average), double(r.stats.max)})
            if (std::isfinite(v)) {
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
    QStringList parts;
    if (lowest < shown.low)
        parts << QString::fromUtf8("\u25BC off scale down to ") + label(lowest);
    if (highest > shown.high)
        parts << QString::fromUtf8("\u25B2 off scale up to ") + label(highest);
    return parts.join(", ");
}

}  // namespace

void paint_fitness_chart(QPainter& painter, const QRect& area, const std::vector<GenerationRecord>& history,
                         const ChartView& view)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, Qt::white);

    // The text as the chart would have it at its own size, multiplied.
    const double factor = view.scale > 0.0 ? view.scale : 1.0;
    const int own_height = int(std::lround(area.height() / factor));
    const double pixels = std::clamp(own_height / 36, 10, 15) * factor;
    QFont font = painter.font();
    if (pixels == std::round(pixels))
        font.setPixelSize(int(pixels));
    else  // in points, which take fractions
        font.setPointSizeF(pixels * 72.0 / painter.device()->logicalDpiY());
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const double line_height = metrics.height();
    const double pad = line_height * 0.5;
    const double tick_length = line_height * 0.3;
    const QPen axis_pen(QColor(60, 60, 60), 1);

    // The run's name on a line of its own at the top, shortened in the
    // middle when it does not fit.
    double head = area.top() + pad;
    const QString& title = view.title;
    if (!title.isEmpty()) {
        QFont bold = font;
        bold.setBold(true);
        painter.setFont(bold);
        const QFontMetricsF bold_metrics(bold, painter.device());
        const double width = area.width() - 2 * pad;
        painter.setPen(axis_pen);
        painter.drawText(QRectF(area.left() + pad, head, width, line_height), Qt::AlignLeft | Qt::AlignVCenter,
                         bold_metrics.elidedText(title, Qt::ElideMiddle, width));
        painter.setFont(font);
        head += line_height + pad / 2;
    }

    // Restarts are named in a row of their own above the plot; a scale taken
    // past their early phase is said in a row below the axis's title.
    const std::vector<std::size_t> restarts = restart_starts(history);
    const FitnessScale scale = fitness_scale(history, view.early_generations);
    const QString note = scale.past_early_phase ? scale_note(history, view.early_generations) : QString();
    const double note_row = note.isEmpty() ? 0.0 : line_height + pad / 4;

    // The vertical room decides how many fitness ticks fit; their labels then
    // decide the left margin.
    const double top = head + line_height + pad + (restarts.empty() ? 0.0 : line_height);
    const double bottom = area.bottom() + 1 - (tick_length + line_height + pad + line_height + note_row + pad);
    double y_step = 1.0;
    const Range fitness = fitness_range(scale, std::max(2, int((bottom - top) / (line_height * 2.5))), y_step);
    const std::vector<double> y_ticks = ticks(fitness, y_step);
    double label_width = 0.0;
    for (double v : y_ticks)
        label_width = std::max(label_width, metrics.horizontalAdvance(label(v)));

    const Range generations = generation_range(history);
    const double last_label_width = metrics.horizontalAdvance(label(generations.high));
    const double left = area.left() + pad + line_height + pad + label_width + tick_length;
    const double right = area.right() + 1 - pad - last_label_width / 2;
    const QRectF plot(QPointF(left, top), QPointF(right, bottom));
    if (plot.width() < 20 * factor || plot.height() < 20 * factor) {
        painter.restore();
        return;
    }
    const auto to_x = [&](double g) { return plot.left() + (g - generations.low) / generations.span() * plot.width(); };
    const auto to_y = [&](double f) { return plot.bottom() - (f - fitness.low) / fitness.span() * plot.height(); };

    // Grid, ticks and their labels.
    const QPen grid_pen(QColor(225, 225, 225), 1);
    for (double v : y_ticks) {
        const double y = to_y(v);
        painter.setPen(grid_pen);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(axis_pen);
        painter.drawLine(QPointF(plot.left() - tick_length, y), QPointF(plot.left(), y));
        painter.drawText(QRectF(plot.left() - tick_length - pad / 2 - label_width, y - line_height / 2, label_width,
                                line_height),
                         Qt::AlignRight | Qt::AlignVCenter, label(v));
    }
    const int x_wanted = std::max(2, int(plot.width() / (std::max(last_label_width, line_height) * 2.5)));
    for (double v : ticks(generations, tick_step(generations, x_wanted, 1.0))) {
        const double x = to_x(v);
        painter.setPen(grid_pen);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(axis_pen);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + tick_length));
        painter.drawText(QRectF(x - 100 * factor, plot.bottom() + tick_length, 200 * factor, line_height), Qt::AlignCenter, label(v));
    }
    painter.setPen(axis_pen);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());

    // A line where each restart after the first begins, named above the
    // plot where the room up to the next one (or the chart's edge) allows:
    // "restart 2", else "2", else nothing.
    const QPen restart_pen(QColor(120, 120, 120), std::max(1.0, factor));
    for (std::size_t k = 0; k < restarts.size(); ++k) {
        // On a pixel column's middle, so that the line stays crisp.
        const double x = std::floor(to_x(double(history[restarts[k]].generation))) + 0.5;
        painter.setPen(restart_pen);
        painter.drawLine(QPointF(x, plot.top() - line_height), QPointF(x, plot.bottom()));
        const double end =
            k + 1 < restarts.size() ? to_x(double(history[restarts[k + 1]].generation)) : area.right() + 1 - pad / 2;
        const double room = end - x - pad / 2;
        const QString number = QString::number(history[restarts[k]].restart);
        for (const QString& name : {"restart " + number, number})
            if (metrics.horizontalAdvance(name) <= room) {
                painter.setPen(axis_pen);
                painter.drawText(QRectF(x + pad / 3, plot.top() - line_height, room, line_height),
                                 Qt::AlignLeft | Qt::AlignVCenter, name);
                break;
            }
    }
    painter.setPen(axis_pen);

    // Axis titles. Values off the scale are named on the left of the
    // generation axis's title row, which then moves to the right.
    const QRectF title_row(plot.left(), area.bottom() + 1 - pad - note_row - line_height, plot.width(), line_height);
    const QString off_scale = off_scale_note(history, fitness);
    painter.drawText(title_row, off_scale.isEmpty() ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter,
                     "generation");
    if (!off_scale.isEmpty()) {
        const double room = plot.width() - metrics.horizontalAdvance("generation") - pad;
        painter.drawText(QRectF(title_row.left(), title_row.top(), room, line_height), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(off_scale, Qt::ElideRight, room));
    }
    if (!note.isEmpty())
        painter.drawText(QRectF(plot.left(), title_row.bottom() + pad / 4, plot.width(), line_height),
                         Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(note, Qt::ElideRight, plot.width()));
    painter.save();
    painter.translate(area.left() + pad + line_height / 2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -line_height / 2, plot.height(), line_height), Qt::AlignCenter,
                     "fitness");
    painter.restore();

    // Legend above the plot, right-aligned, the best fitness first; drawn
    // smaller as a whole where the chart is too narrow for it.
    const double swatch = line_height * 1.5;
    double legend_width = 0.0;
    for (const Series& s : SERIES)
        legend_width += swatch + pad / 2 + metrics.horizontalAdvance(s.name) + pad;
    const double legend_y = head + line_height / 2;
    const double legend_room = plot.right() - (area.left() + pad / 2);
    double x = plot.right() - legend_width + pad;
    painter.save();
    if (legend_width - pad > legend_room) {
        const double shrink = legend_room / (legend_width - pad);
        painter.translate(plot.right(), legend_y);
        painter.scale(shrink, shrink);
        painter.translate(-plot.right(), -legend_y);
        legend_width *= shrink;  // as shown
    }
    for (auto s = std::rbegin(SERIES); s != std::rend(SERIES); ++s) {
        painter.setPen(QPen(s->color, std::max(1.0, 3.0 * factor), s->style, Qt::FlatCap));
        painter.drawLine(QPointF(x, legend_y), QPointF(x + swatch, legend_y));
        x += swatch + pad / 2;
        const double width = metrics.horizontalAdvance(s->name);
        painter.setPen(axis_pen);
        painter.drawText(QRectF(x, legend_y - line_height / 2, width + 1, line_height), Qt::AlignLeft | Qt::AlignVCenter,
                         s->name);
        x += width + pad;
    }
    painter.restore();
    if (plot.left() + metrics.horizontalAdvance("fitness per generation") + 2 * pad < plot.right() - legend_width)
        painter.drawText(QRectF(plot.left(), legend_y - line_height / 2, plot.width(), line_height),
                         Qt::AlignLeft | Qt::AlignVCenter, "fitness per generation");

    if (history.empty()) {
        painter.drawText(plot, Qt::AlignCenter, "no generations ran");
        painter.restore();
        return;
    }

    // The series; a value off the scale leaves its line at the plot's edge
    // and is marked there by a small triangle pointing its way.
    const QRectF band = plot.adjusted(-3 * factor, -3 * factor, 3 * factor, 3 * factor);
    painter.setClipRect(band);
    // Lines thinner than a pixel would fade away.
    const double width = std::max({1.0, 2.0 * factor, line_height / 7});
    std::vector<std::vector<std::vector<QPointF>>> lines;
    for (std::size_t k = 0; k < std::size(SERIES); ++k) {
        const Series& s = SERIES[k];
        lines.push_back(series_lines(history, series_values(history, k), s.summary, int(plot.width())));
        const double pen_width = k == BEST_SO_FAR ? std::max({1.0, 1.5 * factor, width * 0.75}) : width;
        painter.setPen(QPen(s.color, pen_width, s.style, Qt::RoundCap, Qt::RoundJoin));
        for (const std::vector<QPointF>& line : lines.back()) {
            QPolygonF points;
            for (const QPointF& p : line)
                points << QPointF(to_x(p.x()), to_y(p.y()));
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
    // The marks of the outermost series lie on top: the minimum's at the
    // bottom edge, the maximum's at the top.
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
                    if (below ? p.y() < fitness.low : p.y() > fitness.high) {
                        const double x = to_x(p.x());
                        QPolygonF triangle;
                        triangle << QPointF(x - mark, edge + inward) << QPointF(x + mark, edge + inward)
                                 << QPointF(x, edge);
                        painter.drawPolygon(triangle);
                    }
        }
    painter.restore();
}

std::string fitness_table(const std::vector<GenerationRecord>& history)
{
    std::ostringstream text;
    text << "generation;min;max;mean\n";
    for (const GenerationRecord& r : history)
        text << r.generation << ';' << double(r.stats.min) << ';' << double(r.stats.max) << ';'
             << double(r.stats.average) << '\n';
    return text.str();
}
