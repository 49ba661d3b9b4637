#pragma once
// The chart of minimum, mean and maximum fitness per generation and of the
// best fitness so far, painted onto any paint device: an image, an SVG
// document or a widget.

#include <QString>
#include <string>
#include <vector>

#include "stats.h"

class QPainter;
class QRect;

// Paints the chart into `area`: background, the title (when not empty) on
// a line of its own, axes with tick labels and titles, a legend and one line
// per series (the best so far dashed). Values that are not finite leave a
// gap in their line. A single generation is drawn as points. The fitness
// axis spans fitness_scale(): values of the first generations beyond it are
// marked at the plot's edge and the farthest of them is named below the
// plot; no line leaves the plot, on any paint device.
void paint_fitness_chart(QPainter& painter, const QRect& area, const std::vector<GenerationRecord>& history,
                         const QString& title = QString());

// The data behind the chart as text, one line per generation after a
// heading: "generation;min;max;mean", the numbers written as in the log file.
// Stored inside the chart files, so the data can be read back out of them.
std::string fitness_table(const std::vector<GenerationRecord>& history);
