// The notes under the plot, whole at every size the programs paint the
// chart at: the files, the replay windows' charts and the watch window's,
// at scales from 0.25 to 4. What the painter writes is taken from a paint
// device that records the text, with where it lies and whether a clip cut
// it, as no image or SVG file tells.

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QTextItem>
#include <string>
#include <vector>

#include "chart/fitness_plot.h"

namespace chart_notes_test {
namespace {

struct Written {
    QString text;
    QRectF extent;
    bool clipped;
};

class TextEngine : public QPaintEngine {
public:
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // Only the text counts.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawLines(const QLineF*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        written.push_back({item.text(), painter()->transform().mapRect(box), painter()->hasClipping()});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<Written> written;
};

// A device of `size` pixels, at the resolution of the images the chart is
// painted on.
class TextDevice : public QPaintDevice {
public:
    explicit TextDevice(QSize size) : _size(size) {}
    QPaintEngine* paintEngine() const override { return &_engine; }
    const std::vector<Written>& written() const { return _engine.written; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        static const int dpi = QImage(1, 1, QImage::Format_RGB32).logicalDpiY();
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmWidthMM:
            return _size.width() * 254 / (10 * dpi);
        case PdmHeightMM:
            return _size.height() * 254 / (10 * dpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize _size;
    mutable TextEngine _engine;
};

// The chart in a replay window: below the speed column (`column`, of the
// form as designed), as wide as it, down to the replay area's bottom
// 10 pixels further, after the form is multiplied by `factor` and rounded.
QSize replay_chart(QRect column, QRect replay_area, double factor)
{
    const auto scaled = [&](QRect r) {
        return QRect(qRound(r.x() * factor), qRound(r.y() * factor), qRound(r.width() * factor),
                     qRound(r.height() * factor));
    };
    column = scaled(column);
    return QSize(column.width(), scaled(replay_area).bottom() - column.bottom() - 10);
}

// Restarts of 500 generations whose first 150 are scored apart, far below
// the rest and, with `far_above`, far above it too.
std::vector<GenerationRecord> restarts(std::size_t count, bool far_above)
{
    std::vector<GenerationRecord> history;
    for (uint64_t r = 1; r <= count; ++r)
        for (std::size_t k = 0; k < 500; ++k) {
            const float later = 300.0f + float(k) + float(r) * 50.0f;
            const Stats stats = k < 150 ? Stats{far_above ? 91234.5f : -4400.0f, -4612.5f, -4500.0f}
                                        : Stats{later + 20.0f, later - 20.0f, later};
            history.push_back({history.size() + 1, stats, 0.0f, 0, r});
        }
    return history;
}

struct NoteCase {
    const char* name;
    std::vector<GenerationRecord> history;
    std::vector<QString> notes;
};

TEST(ChartNotes, AreWrittenWholeAtEverySizeAndScale)
{
    const std::vector<NoteCase> cases{
        {"restarts, below the scale", restarts(3, false),
         {QString::fromUtf8("\u25BC off scale down to -4612.5"), "scale from generation 151 of each restart on"}},
        {"restarts, below and above the scale", restarts(2, true),
         {QString::fromUtf8("\u25BC off scale down to -4612.5, \u25B2 off scale up to 91234.5"),
          "scale from generation 151 of each restart on"}},
        {"one restart", restarts(1, false),
         {QString::fromUtf8("\u25BC off scale down to -4612.5"), "scale from generation 151 on"}},
    };
    // The tracker's and the agent's forms as designed: speed column, replay area.
    const QRect tracker_column(1240, 20, 271, 251), tracker_area(20, 20, 1210, 604);
    const QRect agent_column(540, 10, 271, 251), agent_area(20, 20, 504, 504);
    for (const double factor : {0.25, 0.3, 0.5, 0.75, 0.8, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0}) {
        const std::vector<std::pair<std::string, QSize>> charts{
            {"tracker's replay", replay_chart(tracker_column, tracker_area, factor)},
            {"agent's replay", replay_chart(agent_column, agent_area, factor)},
            {"watch window", QSize(938, 548) * factor},  // about: the window less its margins and state line
            {"file", factor == 1.0 ? QSize(960, 540) : QSize()}};
        for (const auto& [where, size] : charts)
            for (const NoteCase& c : cases) {
                if (size.isEmpty())
                    continue;
                SCOPED_TRACE(std::string(c.name) + ", " + where + " at scale " + std::to_string(factor));
                TextDevice device(size);
                {
                    QPainter painter(&device);
                    ChartView view;
                    view.early_generations = 150;
                    view.scale = factor;
                    paint_fitness_chart(painter, QRect(QPoint(0, 0), size), c.history, view);
                }
                QStringList texts;
                for (const Written& w : device.written())
                    texts << w.text;
                const QString all = texts.join(' ');
                for (const QString& note : c.notes) {
                    EXPECT_TRUE(all.contains(note)) << note.toStdString() << " in: " << all.toStdString();
                    // Each of its lines uncut and inside the chart.
                    for (const Written& w : device.written())
                        if (w.text.contains(' ') && note.contains(w.text)) {
                            EXPECT_FALSE(w.clipped) << w.text.toStdString();
                            EXPECT_TRUE(QRectF(QPointF(0, 0), size).contains(w.extent)) << w.text.toStdString();
                        }
                }
                EXPECT_FALSE(all.contains(QChar(0x2026))) << "shortened: " << all.toStdString();
            }
    }
}

}  // namespace
}  // namespace chart_notes_test
