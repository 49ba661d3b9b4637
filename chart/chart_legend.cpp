// The legend above the plot.

#include "chart/chart_legend.h"

#include <QPainter>
#include <algorithm>
#include <iterator>

#include "chart/chart_series.h"

// Adds up the width of all entries before painting, since the row is placed by its right end and
// painted from left to right. An overlong row is still laid out at full size and only the painter
// is scaled. Whatever width the legend leaves then decides whether the caption appears. Widths
// come from `text.metrics`, so the painter must already carry `text.font`.
void paint_legend(QPainter& painter, const ChartText& text, const ChartLayout& layout)
{
    const QRectF& plot = layout.plot;
    const double pad = text.pad;
    const double line_height = text.line_height;
    const double swatch = line_height * 1.5;
    double legend_width = 0.0;
    for (const Series& s : SERIES)
        legend_width += swatch + pad / 2 + text.metrics.horizontalAdvance(s.name) + pad;
    const double legend_y = layout.head + line_height / 2;
    const double legend_room = plot.right() - (layout.area.left() + pad / 2);
    // The sum counts a pad after the last name too; adding it back ends that name exactly at the
    // plot's right edge.
    double x = plot.right() - legend_width + pad;
    painter.save();
    // The room reaches left past the plot, over the axis labels' margin. A row of 400 with 300 of
    // room is scaled by 0.75.
    if (legend_width - pad > legend_room) {
        // Shrunk about its right end, which stays above the plot's.
        const double shrink = legend_room / (legend_width - pad);
        painter.translate(plot.right(), legend_y);
        painter.scale(shrink, shrink);
        painter.translate(-plot.right(), -legend_y);
        legend_width *= shrink;  // as shown
    }
    // The best fitness first: in the order of the lines' heights.
    for (auto s = std::rbegin(SERIES); s != std::rend(SERIES); ++s) {
        painter.setPen(QPen(s->color, std::max(1.0, 3.0 * text.factor), s->style, Qt::FlatCap));
        painter.drawLine(QPointF(x, legend_y), QPointF(x + swatch, legend_y));
        x += swatch + pad / 2;
        const double width = text.metrics.horizontalAdvance(s->name);
        painter.setPen(text.axis_pen);
        painter.drawText(QRectF(x, legend_y - line_height / 2, width + 1, line_height),
                         Qt::AlignLeft | Qt::AlignVCenter, s->name);
        x += width + pad;
    }
    // Ends the scaling, so the caption is painted at full size, and brings back the pen the
    // painter came in with.
    painter.restore();
    if (plot.left() + text.metrics.horizontalAdvance("fitness per generation") + 2 * pad < plot.right() - legend_width)
        painter.drawText(QRectF(plot.left(), legend_y - line_height / 2, plot.width(), line_height),
                         Qt::AlignLeft | Qt::AlignVCenter, "fitness per generation");
}
