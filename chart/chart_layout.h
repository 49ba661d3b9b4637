#pragma once
// Where the chart's parts lie: the title's and the legend's rows at the
// top, the plot with its axes' ranges and ticks, and the rows of the axis
// title and the notes below it. Every part paints by this one layout, so
// that ticks, lines and labels agree.

#include <QRect>
#include <QRectF>
#include <cstddef>
#include <optional>
#include <vector>

#include "chart/chart_notes.h"
#include "chart/chart_text.h"
#include "chart/fitness_plot.h"
#include "chart/fitness_scale.h"
#include "engine/stats.h"

struct ChartLayout {
    QRect area;
    // The legend's row, below the title.
    double head;
    // Where each restart after the first begins (restart_starts()).
    std::vector<std::size_t> restarts;
    QRectF plot;
    AxisRange fitness;
    std::vector<double> fitness_ticks;
    // The widest of the fitness ticks' labels.
    double label_width;
    AxisRange generations;
    // The width of the last generation's label, which may stick out right
    // of the plot by half of it.
    double last_label_width;
    // The row of the generation axis's title; the notes' lines follow it.
    QRectF title_row;
    ChartNotes notes;

    double to_x(double generation) const
    {
        return plot.left() + (generation - generations.low) / generations.span() * plot.width();
    }
    double to_y(double fitness_value) const
    {
        return plot.bottom() - (fitness_value - fitness.low) / fitness.span() * plot.height();
    }
};

// The layout of the chart of `history` in `area`, or nothing when the
// plot would be too small to show anything (under 20 pixels, multiplied).
std::optional<ChartLayout> lay_out_chart(const ChartText& text, const QRect& area,
                                         const std::vector<GenerationRecord>& history, const ChartView& view);
