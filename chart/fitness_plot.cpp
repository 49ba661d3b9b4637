// The fitness chart: its parts painted one over another by one layout.

#include "chart/fitness_plot.h"

#include <QPainter>
#include <QRect>
#include <optional>
#include <sstream>

#include "chart/chart_axes.h"
#include "chart/chart_layout.h"
#include "chart/chart_legend.h"
#include "chart/chart_notes.h"
#include "chart/chart_series.h"
#include "chart/chart_text.h"

// Fixes the text's measures first, derives one layout from them and hands both to every part, so
// the font must be set before anything is painted. Painter state changed on the way is undone at
// the end.
void paint_fitness_chart(QPainter& painter, const QRect& area, const std::vector<GenerationRecord>& history,
                         const ChartView& view)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, Qt::white);
    // An area 864 high at scale 2 counts as 432, giving 432 / 36 = 12 pixels, doubled to 24.
    const ChartText text = chart_text(painter, area, view.scale);
    painter.setFont(text.font);
    paint_title(painter, text, area, view.title);
    const std::optional<ChartLayout> layout = lay_out_chart(text, area, history, view);
    // Too small for a plot: background and title remain, and the early return needs its own
    // restore() to match the save().
    if (!layout) {
        painter.restore();
        return;
    }
    // In this order, each part over the ones before it: the series over
    // the grid and the restart lines.
    paint_grid(painter, text, *layout);
    paint_restarts(painter, text, *layout, history);
    paint_generation_title(painter, text, *layout);
    paint_notes(painter, text, layout->notes, layout->title_row);
    paint_fitness_title(painter, text, *layout);
    paint_legend(painter, text, *layout);
    // The series come last because paint_series() sets a clip that lasts until restore(); a part
    // painted after it would be cut off around the plot.
    if (history.empty())
        painter.drawText(layout->plot, Qt::AlignCenter, "no generations ran");
    else
        paint_series(painter, text, *layout, history);
    painter.restore();
}

// Default stream formatting keeps six significant digits: 0.12345678 becomes 0.123457. An empty
// history yields the heading alone.
std::string fitness_table(const std::vector<GenerationRecord>& history)
{
    std::ostringstream text;
    text << "generation;min;max;mean\n";
    for (const GenerationRecord& r : history)
        text << r.generation << ';' << double(r.stats.min) << ';' << double(r.stats.max) << ';'
             << double(r.stats.average) << '\n';
    return text.str();
}
