// Where the chart's parts lie.

#include "chart/chart_layout.h"

#include <algorithm>

#include "chart/restart_phases.h"

namespace {

// The plot and its axes with `note_lines` rows of notes below the axis
// title. The vertical room decides how many fitness ticks fit; their
// labels then decide the left margin.
ChartLayout place_plot(const ChartText& text, const QRect& area, const std::vector<GenerationRecord>& history,
                       const FitnessScale& scale, double head, std::vector<std::size_t> restarts,
                       std::size_t note_lines)
{
    const double line_height = text.line_height;
    const double pad = text.pad;
    const double note_rows = double(note_lines) * text.note_pitch();
    // Restarts are named in a row of their own above the plot.
    const double top = head + line_height + pad + (restarts.empty() ? 0.0 : line_height);
    const double bottom =
        area.bottom() + 1 - (text.tick_length + line_height + pad + line_height + note_rows + pad);
    FitnessAxis fitness = fitness_axis(scale, std::max(2, int((bottom - top) / (line_height * 2.5))));
    double label_width = 0.0;
    for (double v : fitness.ticks)
        label_width = std::max(label_width, text.metrics.horizontalAdvance(tick_label(v)));

    ChartLayout layout;
    layout.area = area;
    layout.head = head;
    layout.restarts = std::move(restarts);
    layout.fitness = fitness.range;
    layout.fitness_ticks = std::move(fitness.ticks);
    layout.label_width = label_width;
    layout.generations = generation_range(history);
    layout.last_label_width = text.metrics.horizontalAdvance(tick_label(layout.generations.high));
    const double left = area.left() + pad + line_height + pad + label_width + text.tick_length;
    const double right = area.right() + 1 - pad - layout.last_label_width / 2;
    layout.plot = QRectF(QPointF(left, top), QPointF(right, bottom));
    layout.title_row =
        QRectF(layout.plot.left(), area.bottom() + 1 - pad - note_rows - line_height, layout.plot.width(), line_height);
    return layout;
}

}  // namespace

std::optional<ChartLayout> lay_out_chart(const ChartText& text, const QRect& area,
                                         const std::vector<GenerationRecord>& history, const ChartView& view)
{
    double head = area.top() + text.pad;
    if (!view.title.isEmpty())
        head += text.line_height + text.pad / 2;
    const std::vector<std::size_t> restarts = restart_starts(history);
    const FitnessScale scale = fitness_scale(history, view.early_generations);

    // The notes take the plot's width, and the lines they need take the
    // plot's height, which may change the ticks and so the width: laid out
    // again with more lines until the notes fit. A scale taken past the
    // early phase takes one line at least. The lines only grow, so this
    // ends.
    std::size_t note_lines = scale.past_early_phase ? 1 : 0;
    for (;;) {
        ChartLayout layout = place_plot(text, area, history, scale, head, restarts, note_lines);
        if (layout.plot.width() < 20 * text.factor || layout.plot.height() < 20 * text.factor)
            return std::nullopt;
        layout.notes = chart_notes(text, scale, !restarts.empty(), view.early_generations, layout.fitness,
                                   layout.plot.width());
        if (layout.notes.lines.size() <= note_lines)
            return layout;
        note_lines = layout.notes.lines.size();
    }
}
