#pragma once
// The notes under the plot: what the fitness axis leaves out. Values off
// the scale are named beside the generation axis's title, or in lines of
// their own below it where they do not fit there; a scale taken past the
// restarts' early phase is said below that. A note too long for the plot's
// width is broken into lines rather than cut short.

#include <QString>
#include <cstdint>
#include <vector>

#include "chart/chart_text.h"
#include "chart/fitness_scale.h"
#include "engine/stats.h"

class QPainter;
class QRectF;

struct ChartNotes {
    // The values off the scale, beside the generation axis's title; empty
    // when there are none or they take lines below.
    QString beside_title;
    // The lines below the title's row, each within the plot's width.
    std::vector<QString> lines;
};

// The notes of a plot `width` wide whose fitness axis shows `fitness`, out
// of `scale` (taken past the first `early_generations` of every restart
// where it says so, `restarted` when the run has more than one).
ChartNotes chart_notes(const ChartText& text, const FitnessScale& scale, bool restarted, uint64_t early_generations,
                       const AxisRange& fitness, double width);

// Paints the notes: beside the generation axis's title in `title_row` and
// in the rows below it.
void paint_notes(QPainter& painter, const ChartText& text, const ChartNotes& notes, const QRectF& title_row);
