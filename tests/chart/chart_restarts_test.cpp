// The fitness chart of runs with restarts: a line where each restart
// begins, a fitness axis that the restarts' first generations (scored
// apart, or fresh populations) cannot squash, a note saying where the scale
// is taken from, and the best so far kept over the whole run.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/plot_file.h"
#include "chart/fitness_plot.h"
#include "chart/fitness_scale.h"
#include "chart/restart_phases.h"
#include "tests/chart/image_rows.h"

namespace chart_restarts_test {
namespace {

const QColor MAX_COLOR(31, 119, 180);
const QColor BEST_SO_FAR_COLOR(255, 127, 14);
const QColor RESTART_COLOR(120, 120, 120);
const QSize SIZE(960, 540);

// Restarts of the given lengths, one after another. In each, the first
// `low_generations` score about -4500; after them the fitness climbs from
// about -300 to a top that rises with each restart.
std::vector<GenerationRecord> restarts_of(const std::vector<std::size_t>& lengths, std::size_t low_generations)
{
    std::vector<GenerationRecord> history;
    uint64_t generation = 0;
    for (std::size_t r = 0; r < lengths.size(); ++r)
        for (std::size_t k = 0; k < lengths[r]; ++k) {
            ++generation;
            float max, min;
            if (k < low_generations) {
                max = -4400.0f;
                min = -4600.0f;
            } else {
                const float done = float(k - low_generations) / float(lengths[r] - low_generations);
                max = -250.0f + (400.0f + 100.0f * float(r)) * done + float(k % 5) * 5.0f;
                min = max - 60.0f - float(k % 7) * 5.0f;
            }
            history.push_back({generation, {max, min, (max + min) / 2.0f}, 0.0f, 0, r + 1});
        }
    return history;
}

QImage painted(const std::vector<GenerationRecord>& history, uint64_t early_generations)
{
    QImage image(SIZE, QImage::Format_RGB32);
    QPainter painter(&image);
    ChartView view;
    view.early_generations = early_generations;
    paint_fitness_chart(painter, image.rect(), history, view);
    return image;
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
}

// Columns in which `colour` fills more than `least` rows.
std::vector<int> columns_of(const QImage& image, QColor colour, int least)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            count += near(image.pixelColor(x, y), colour);
        if (count > least)
            columns.push_back(x);
    }
    return columns;
}

// The plot's frame: the y axis's column, the x axis's row and the x axis's
// right end.
struct Frame {
    int left, right, bottom;
};

// The axes' grey, also where antialiasing spreads a line over two columns
// (the restart lines' grey passes too, but lies right of the y axis).
bool axis_grey(QColor c)
{
    const int high = std::max({c.red(), c.green(), c.blue()});
    const int low = std::min({c.red(), c.green(), c.blue()});
    return high < 180 && high - low < 30;
}

Frame frame_of(const QImage& image)
{
    Frame f{-1, 0, 0};
    for (int x = 0; x < image.width() && f.left < 0; ++x) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            count += axis_grey(image.pixelColor(x, y));
        if (count > image.height() / 3)
            f.left = x;
    }
    EXPECT_GE(f.left, 0) << "no y axis";
    int longest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0, last = 0;
        for (int x = 0; x < image.width(); ++x)
            if (axis_grey(image.pixelColor(x, y))) {
                ++count;
                last = x;
            }
        if (count > longest) {
            longest = count;
            f.bottom = y;
            f.right = last;
        }
    }
    return f;
}

// The pixel column of generation `g` in a run of generations 1 to `last`.
double column_of(const Frame& f, double g, double last)
{
    return f.left + (g - 1.0) / (last - 1.0) * (f.right - f.left);
}

TEST(ChartRestarts, ALineMarksWhereTheRecordsRestartChanges)
{
    // Restarts of unequal length: the lines follow the records, not a
    // period.
    const std::vector<GenerationRecord> history = restarts_of({300, 450, 250}, 2);
    const QImage image = painted(history, 0);
    const Frame frame = frame_of(image);
    ASSERT_GT(frame.right - frame.left, 600);
    // The lines lie under the series, which drop across them to the new
    // restarts' first values: their tops, up into the row of their names,
    // stay clear.
    const std::vector<int> lines = columns_of(image, RESTART_COLOR, 40);
    ASSERT_EQ(lines.size(), 2u) << "one crisp line per restart after the first";
    EXPECT_NEAR(lines[0], column_of(frame, 301, 1000), 1.5);
    EXPECT_NEAR(lines[1], column_of(frame, 751, 1000), 1.5);

    // One restart: no line.
    EXPECT_TRUE(columns_of(painted(restarts_of({1000}, 2), 0), RESTART_COLOR, 40).empty());
}

// The rows the maximum fitness takes between the generations `from` and
// `to`, as a share of the plot's height.
double band_share(const QImage& image, double from, double to, double last)
{
    const Frame f = frame_of(image);
    const std::vector<int> rows =
        rows_with(image, MAX_COLOR, int(column_of(f, from, last)), int(column_of(f, to, last)));
    std::vector<int> inside;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(inside), [&](int y) { return y > 60 && y < f.bottom - 8; });
    if (inside.empty())
        return 0.0;
    return double(inside.back() - inside.front()) / double(f.bottom - 60);
}

// Three restarts of 500, whose first 150 generations score about -4500:
// scored apart (the early phase), and fresh populations whose first two
// generations do. Either way the last restart's climb fills most of the
// plot's height.
TEST(ChartRestarts, TheRestartsFirstGenerationsDoNotSquashTheRest)
{
    const std::vector<GenerationRecord> early = restarts_of({500, 500, 500}, 150);
    EXPECT_GT(band_share(painted(early, 150), 1160, 1495, 1500), 0.6);
    // Without the early phase, its generations count: a thin band.
    EXPECT_LT(band_share(painted(early, 0), 1160, 1495, 1500), 0.3);

    // Each restart's first generations, not only the run's.
    const std::vector<GenerationRecord> fresh = restarts_of({170, 170, 170}, 2);
    EXPECT_GT(band_share(painted(fresh, 0), 350, 505, 510), 0.6);
}

struct PhaseCase {
    const char* name;
    std::vector<GenerationRecord> history;
    uint64_t early_generations;
    bool past_early_phase;
    bool clipped_below;
};

TEST(ChartRestarts, TheScaleIsTakenPastTheEarlyPhaseWhenThereIsOne)
{
    const std::vector<PhaseCase> cases{
        {"early phase scored apart", restarts_of({500, 500, 500}, 150), 150, true, true},
        {"one restart", restarts_of({500}, 150), 150, true, true},
        {"nothing past the early phase: as without one", restarts_of({120}, 120), 150, false, false},
        {"no early phase", restarts_of({500, 500}, 2), 0, false, true},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FitnessScale scale = fitness_scale(c.history, c.early_generations);
        EXPECT_EQ(scale.past_early_phase, c.past_early_phase);
        EXPECT_EQ(scale.clipped_below, c.clipped_below);
        if (c.past_early_phase) {
            // Every value past the early phase shows; none of the early ones.
            const std::vector<bool> apart = early_phase(c.history, c.early_generations);
            for (std::size_t i = 0; i < c.history.size(); ++i) {
                const Stats& s = c.history[i].stats;
                if (apart[i]) {
                    EXPECT_LT(s.max, scale.low) << "generation " << i + 1;
                } else {
                    EXPECT_GE(s.min, scale.low) << "generation " << i + 1;
                    EXPECT_LE(s.max, scale.high) << "generation " << i + 1;
                }
            }
        }
    }
}

// The early phase counts from each restart's first record: a restart that
// began after 300 generations has its own first 150.
TEST(ChartRestarts, EachRestartHasItsOwnEarlyPhaseAndFirstTenth)
{
    const std::vector<GenerationRecord> history = restarts_of({300, 40, 5}, 2);
    EXPECT_EQ(restart_starts(history), (std::vector<std::size_t>{300, 340}));
    const std::vector<bool> early = early_phase(history, 150);
    const std::vector<bool> tenth = first_tenth(history);
    for (std::size_t i = 0; i < history.size(); ++i) {
        const std::size_t into = i < 300 ? i : i < 340 ? i - 300 : i - 340;
        EXPECT_EQ(early[i], into < 150) << i;
        EXPECT_EQ(tenth[i], i < 300 ? into < 30 : i < 340 ? into < 4 : false) << i;
    }
    EXPECT_EQ(early_phase(history, 0), std::vector<bool>(history.size(), false));
}

// The best so far is the highest maximum of the whole run: it never falls,
// not where a new restart's population starts low.
TEST(ChartRestarts, TheBestSoFarNeverFalls)
{
    for (const uint64_t early : {uint64_t(0), uint64_t(150)}) {
        SCOPED_TRACE(early);
        const QImage image = painted(restarts_of({500, 500, 500}, 150), early);
        const Frame f = frame_of(image);
        int previous = f.bottom, seen = 0;
        for (int x = f.left + 2; x < f.right - 2; ++x) {
            const std::vector<int> rows = rows_with(image, BEST_SO_FAR_COLOR, x, x + 1);
            const auto in_plot = std::find_if(rows.begin(), rows.end(), [](int y) { return y > 60; });
            if (in_plot == rows.end() || *in_plot >= f.bottom - 8)
                continue;  // a gap of the dashes, or off the scale
            EXPECT_LE(*in_plot, previous + 1) << "column " << x;
            previous = std::min(previous, *in_plot);
            ++seen;
        }
        EXPECT_GT(seen, (f.right - f.left) / 3);
    }
}

// The SVG file holds the chart's words: the restarts' names and the note
// on the scale.
TEST(ChartRestarts, TheFileNamesTheRestartsAndWhereTheScaleStarts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto words = [&](const std::vector<GenerationRecord>& history, uint64_t early) {
        const std::string path = dir.filePath("chart.svg").toStdString();
        EXPECT_EQ(write_plot(path, history, "tarvok — settings.json", early), "");
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    };
    const QString three = words(restarts_of({500, 500, 500}, 150), 150);
    EXPECT_TRUE(three.contains("restart 2"));
    EXPECT_TRUE(three.contains("restart 3"));
    EXPECT_FALSE(three.contains("restart 1"));
    EXPECT_TRUE(three.contains("scale from generation 151 of each restart on"));
    EXPECT_TRUE(words(restarts_of({500}, 150), 150).contains(QRegularExpression("scale from generation 151 on\\b")));
    const QString without = words(restarts_of({500, 500, 500}, 150), 0);
    EXPECT_FALSE(without.contains("scale from"));
    EXPECT_TRUE(without.contains("restart 2"));
}

// Scaled charts, small and large, with restarts and notes, paint nothing
// outside their area.
TEST(ChartRestarts, ScaledChartsStayInsideTheirArea)
{
    const std::vector<GenerationRecord> history = restarts_of({500, 500, 500}, 150);
    for (const double factor : {0.25, 0.5, 0.8, 1.0, 2.0}) {
        SCOPED_TRACE(factor);
        const QSize own(271, 343);  // the chart in the tracker's replay window
        const QRect area(QPoint(20, 20), own * factor);
        QImage image(area.size() + QSize(40, 40), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        ChartView view;
        view.title = "tarvok — ../tarvok/settings.json";
        view.early_generations = 150;
        view.scale = factor;
        paint_fitness_chart(painter, area, history, view);
        painter.end();
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                outside += !area.contains(x, y) && image.pixelColor(x, y) != QColor(Qt::black);
        EXPECT_EQ(outside, 0);
        EXPECT_FALSE(rows_with(image, MAX_COLOR).empty());
    }
}

}  // namespace
}  // namespace chart_restarts_test
