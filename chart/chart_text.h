#pragma once
// The chart's text size and the spacing measured from it. Every margin and
// row of the chart is a share of a line of text, so that a chart drawn
// larger, smaller or with its text multiplied keeps its proportions.

#include <QFont>
#include <QFontMetricsF>
#include <QPen>

class QPainter;
class QRect;

struct ChartText {
    QFont font;
    QFontMetricsF metrics;
    // The window's multiplier of text and margins (1 for the files).
    double factor;
    double line_height;
    // The margin between the chart's parts.
    double pad;
    double tick_length;
    // The axes' and the text's pen.
    QPen axis_pen;
    // From one row of notes under the plot to the next.
    double note_pitch() const { return line_height + pad / 4; }
};

// The text as a chart of `area`'s height would have it at its own size
// (between 10 and 15 pixels), multiplied by `scale`, on `painter`'s device.
ChartText chart_text(const QPainter& painter, const QRect& area, double scale);
