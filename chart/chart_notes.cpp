// The notes under the plot: what the fitness axis leaves out.

#include "chart/chart_notes.h"

#include <QPainter>
#include <QRectF>
#include <QStringList>
#include <algorithm>

#include "chart/chart_axes.h"

namespace {

// What the fitness axis leaves out when its scale is taken past the
// restarts' early phase: "scale from generation 151 of each restart on".
QString scale_note(bool restarted, uint64_t early_generations)
{
    const QString from = QString("scale from generation %1").arg(early_generations + 1);
    return restarted ? from + " of each restart on" : from + " on";
}

// Names the lowest value below and the highest above the chart's range,
// or nothing when every value lies within it.
QString off_scale_note(const FitnessScale& scale, const AxisRange& shown)
{
    const double lowest = std::min(shown.low, scale.lowest_value);
    const double highest = std::max(shown.high, scale.highest_value);
    QStringList parts;
    if (lowest < shown.low)
        parts << QString::fromUtf8("\u25BC off scale down to ") + tick_label(lowest);
    if (highest > shown.high)
        parts << QString::fromUtf8("\u25B2 off scale up to ") + tick_label(highest);
    return parts.join(", ");
}

// The room beside the generation axis's title, which keeps to the right.
double room_beside_title(const ChartText& text, double width)
{
    return width - text.metrics.horizontalAdvance(GENERATION_TITLE) - text.pad;
}

// Whether `line` fits `width` whole, by the measure elidedText() shortens
// by: a line judged to fit is never shortened when written.
bool fits(const ChartText& text, const QString& line, double width)
{
    return text.metrics.elidedText(line, Qt::ElideRight, width) == line;
}

// `note` in lines that fit `width`, broken between words: a narrow chart
// (the replay window's) would otherwise cut off what matters most, the
// figure at its end. Only a word too long for a line of its own is
// shortened.
std::vector<QString> wrapped(const ChartText& text, const QString& note, double width)
{
    std::vector<QString> lines;
    QString line;
    for (const QString& word : note.split(' ')) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        if (line.isEmpty() || fits(text, longer, width)) {
            line = longer;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    lines.push_back(line);
    for (QString& l : lines)
        l = text.metrics.elidedText(l, Qt::ElideRight, width);
    return lines;
}

}  // namespace

ChartNotes chart_notes(const ChartText& text, const FitnessScale& scale, bool restarted, uint64_t early_generations,
                       const AxisRange& fitness, double width)
{
    // The values off the scale take lines of their own where they do not
    // fit beside the title.
    ChartNotes notes;
    const QString off_scale = off_scale_note(scale, fitness);
    if (fits(text, off_scale, room_beside_title(text, width)))
        notes.beside_title = off_scale;
    else
        notes.lines = wrapped(text, off_scale, width);
    if (scale.past_early_phase)
        for (const QString& line : wrapped(text, scale_note(restarted, early_generations), width))
            notes.lines.push_back(line);
    return notes;
}

void paint_notes(QPainter& painter, const ChartText& text, const ChartNotes& notes, const QRectF& title_row)
{
    painter.setPen(text.axis_pen);
    if (!notes.beside_title.isEmpty())
        painter.drawText(QRectF(title_row.left(), title_row.top(), room_beside_title(text, title_row.width()),
                                text.line_height),
                         Qt::AlignLeft | Qt::AlignVCenter, notes.beside_title);
    double y = title_row.bottom() + text.pad / 4;
    for (const QString& line : notes.lines) {
        painter.drawText(QRectF(title_row.left(), y, title_row.width(), text.line_height),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += text.note_pitch();
    }
}
