// The chart's frame: title, grid, axes and their titles.

#include "chart/chart_axes.h"

#include <QPainter>
#include <algorithm>

void paint_title(QPainter& painter, const ChartText& text, const QRect& area, const QString& title)
{
    // Without a title the painter is left as it was.
    if (title.isEmpty())
        return;
    // In bold, to stand apart from the legend's row below it.
    QFont bold = text.font;
    bold.setBold(true);
    painter.setFont(bold);
    // Measured for the device painted on, so that the shortened title fits the width it is really
    // drawn at.
    const QFontMetricsF bold_metrics(bold, painter.device());
    const double width = area.width() - 2 * text.pad;
    painter.setPen(text.axis_pen);
    // The middle of a path tells least of what it names.
    painter.drawText(QRectF(area.left() + text.pad, area.top() + text.pad, width, text.line_height),
                     Qt::AlignLeft | Qt::AlignVCenter, bold_metrics.elidedText(title, Qt::ElideMiddle, width));
    // The other functions here set no font, so bold left behind would carry over to the tick
    // labels and axis titles.
    painter.setFont(text.font);
}

void paint_grid(QPainter& painter, const ChartText& text, const ChartLayout& layout)
{
    const QRectF& plot = layout.plot;
    const double tick_length = text.tick_length;
    const double line_height = text.line_height;
    const QPen grid_pen(QColor(225, 225, 225), 1);
    for (double v : layout.fitness_ticks) {
        const double y = layout.to_y(v);
        painter.setPen(grid_pen);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(text.axis_pen);
        painter.drawLine(QPointF(plot.left() - tick_length, y), QPointF(plot.left(), y));
        // The label's box ends half a pad before the tick and is centred on the tick's height.
        // With a tick of 4, a pad of 8 and labels 30 wide, it runs from 38 to 8 left of the plot.
        painter.drawText(QRectF(plot.left() - tick_length - text.pad / 2 - layout.label_width, y - line_height / 2,
                                layout.label_width, line_height),
                         Qt::AlignRight | Qt::AlignVCenter, tick_label(v));
    }
    // The generation labels are spaced by the widest of them, the last.
    const int x_wanted = std::max(2, int(plot.width() / (std::max(layout.last_label_width, line_height) * 2.5)));
    // A plot 600 wide with a last label of 40 asks for 600 / (40 * 2.5) = 6 ticks. Labels narrower
    // than a line is high count as that high, and at least two ticks are asked for.
    for (double v : generation_ticks(layout.generations, x_wanted)) {
        const double x = layout.to_x(v);
        painter.setPen(grid_pen);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(text.axis_pen);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + tick_length));
        painter.drawText(QRectF(x - 100 * text.factor, plot.bottom() + tick_length, 200 * text.factor, line_height),
                         Qt::AlignCenter, tick_label(v));
    }
    // The axes come last so that they cover grid lines falling on the plot's edges.
    painter.setPen(text.axis_pen);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
}

void paint_generation_title(QPainter& painter, const ChartText& text, const ChartLayout& layout)
{
    // The title is centred in its row unless a note shares the row; then it moves to the right end
    // and leaves the left to the note.
    painter.setPen(text.axis_pen);
    painter.drawText(layout.title_row,
                     layout.notes.beside_title.isEmpty() ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter,
                     GENERATION_TITLE);
}

void paint_fitness_title(QPainter& painter, const ChartText& text, const ChartLayout& layout)
{
    const QRectF& plot = layout.plot;
    // The shift and turn below would move everything painted afterwards, so they are undone at the
    // end. Pen and font are taken as the painter holds them.
    painter.save();
    painter.translate(layout.area.left() + text.pad + text.line_height / 2, plot.center().y());
    painter.rotate(-90);
    // After the quarter turn the text runs upwards, so the box is as wide as the plot is high and
    // one line deep, centred on the new origin.
    painter.drawText(QRectF(-plot.height() / 2, -text.line_height / 2, plot.height(), text.line_height),
                     Qt::AlignCenter, "fitness");
    painter.restore();
}
