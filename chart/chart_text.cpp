// The chart's text size and the spacing measured from it.

#include "chart/chart_text.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cmath>

ChartText chart_text(const QPainter& painter, const QRect& area, double scale)
{
    // The size is chosen as for the chart's own height, before the
    // multiplying, so that a scaled window shows the same chart.
    const double factor = scale > 0.0 ? scale : 1.0;
    const int own_height = int(std::lround(area.height() / factor));
    const double pixels = std::clamp(own_height / 36, 10, 15) * factor;
    QFont font = painter.font();
    if (pixels == std::round(pixels))
        font.setPixelSize(int(pixels));
    else  // in points, which take fractions
        font.setPointSizeF(pixels * 72.0 / painter.device()->logicalDpiY());
    const QFontMetricsF metrics(font, painter.device());
    const double line_height = metrics.height();
    return {font, metrics, factor, line_height, line_height * 0.5, line_height * 0.3, QPen(QColor(60, 60, 60), 1)};
}
