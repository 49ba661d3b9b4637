#pragma once
// The plot's lines: minimum, mean and maximum fitness per generation, the
// best so far dashed, where each restart begins, and marks where values
// run off the scale.

#include <QColor>
#include <array>
#include <cstddef>
#include <vector>

#include "chart/chart_layout.h"
#include "chart/chart_text.h"
#include "engine/stats.h"

class QPainter;

// How a pixel column that holds several generations shows them.
enum class Summary { lowest, mean, highest };

struct Series {
    const char* name;
    QColor color;
    Summary summary;
    Qt::PenStyle style;
};

// Drawn in this order, so that the best fitness lies on top and the best so
// far, dashed, over it (in elitist runs the two often coincide).
inline const std::array<Series, 4> SERIES{{{"min", QColor(214, 39, 40), Summary::lowest, Qt::SolidLine},
                                           {"mean", QColor(44, 160, 44), Summary::mean, Qt::SolidLine},
                                           {"max", QColor(31, 119, 180), Summary::highest, Qt::SolidLine},
                                           {"best so far", QColor(255, 127, 14), Summary::highest, Qt::DashLine}}};
inline constexpr std::size_t BEST_SO_FAR = 3;

// A grey line where each restart after the first begins, named above the
// plot where the room up to the next one (or the chart's edge) allows:
// "restart 2", else "2", else nothing.
void paint_restarts(QPainter& painter, const ChartText& text, const ChartLayout& layout,
                    const std::vector<GenerationRecord>& history);

// The series, clipped to the plot; a value off the scale leaves its line
// at the plot's edge and is marked there by a small triangle pointing its
// way. Values that are not finite leave a gap; a single point is a dot.
void paint_series(QPainter& painter, const ChartText& text, const ChartLayout& layout,
                  const std::vector<GenerationRecord>& history);
