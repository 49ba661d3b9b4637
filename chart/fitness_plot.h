#pragma once
// The chart of minimum, mean and maximum fitness per generation and of the
// best fitness so far, painted onto any paint device: an image, an SVG
// document or a widget.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/stats.h"

class QPainter;
class QRect;

// What a chart shows besides the records.
struct ChartView {
    // The run's name, on a line of its own at the top; none when empty.
    QString title;
    // The first generations of every restart that the run scores apart
    // (0: none): the fitness axis leaves them out (fitness_scale()).
    uint64_t early_generations = 0;
    // The text and the chart's margins multiplied, for a window drawn
    // smaller or larger than its own size.
    double scale = 1.0;
};

// Paints the chart into `area`: background, the title (when not empty) on
// a line of its own, axes with tick labels and titles, a legend and one line
// per series (the best so far dashed). Values that are not finite leave a
// gap in their line. A single generation is drawn as points. The fitness
// axis spans fitness_scale(): values left out are marked at the plot's
// edge and the farthest of them is named below the plot; a scale taken
// past the restarts' early phase says so in a line of its own below that.
// A note too long for the plot's width is broken into lines, not cut.
// Each restart after the first begins at a vertical line, labelled
// "restart N" above the plot where there is room. No line leaves the plot,
// on any paint device.
void paint_fitness_chart(QPainter& painter, const QRect& area, const std::vector<GenerationRecord>& history,
                         const ChartView& view);
inline void paint_fitness_chart(QPainter& painter, const QRect& area, const std::vector<GenerationRecord>& history,
                                const QString& title = QString())
{
    paint_fitness_chart(painter, area, history, ChartView{title});
}

// The data behind the chart as text, one line per generation after a
// heading: "generation;min;max;mean", the numbers written as in the log file.
// Stored inside the chart files, so the data can be read back out of them.
std::string fitness_table(const std::vector<GenerationRecord>& history);
