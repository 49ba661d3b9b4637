// The fitness chart of long runs: a fitness range that the first
// generations cannot squash, the values it clips marked at the plot's edge,
// odd histories painted inside their area, and the run's name as title.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/plot_file.h"
#include "chart/fitness_plot.h"
#include "chart/fitness_scale.h"
#include "tests/chart/image_rows.h"

namespace {

const QColor MIN_COLOR(214, 39, 40);
const QColor MAX_COLOR(31, 119, 180);
const float INF = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// A run of `n` generations whose best fitness climbs from `first_min` to a
// plateau between -300 and -100 within its first `climb` generations.
std::vector<GenerationRecord> climbing(std::size_t n, std::size_t climb, float first_min)
{
    std::vector<GenerationRecord> history;
    for (std::size_t g = 1; g <= n; ++g) {
        const float wobble = float(g % 7) * 10.0f;
        float low = -300.0f + wobble;
        if (g <= climb)
            low = first_min + (low - first_min) * float(g - 1) / float(climb);
        history.push_back({g, {-100.0f - wobble, low, (low - 100.0f) / 2.0f}, 0.0f});
    }
    return history;
}

std::vector<GenerationRecord> flat(std::size_t n, float value)
{
    std::vector<GenerationRecord> history;
    for (std::size_t g = 1; g <= n; ++g)
        history.push_back({g, {value, value, value}, 0.0f});
    return history;
}

std::vector<GenerationRecord> negated(std::vector<GenerationRecord> history)
{
    for (GenerationRecord& r : history)
        r.stats = {-r.stats.min, -r.stats.max, -r.stats.average};
    return history;
}

struct ScaleCase {
    const char* name;
    std::vector<GenerationRecord> history;
    double low_at_least, low_at_most;
    double high_at_least, high_at_most;
    bool clipped_below, clipped_above;
};

TEST(FitnessScale, FirstGenerationsFarOffAreClippedAndOtherwiseEverythingShows)
{
    std::vector<GenerationRecord> late_dip = climbing(200, 10, -300.0f);
    late_dip[150].stats.min = -5000.0f;
    std::vector<GenerationRecord> with_gaps = climbing(100, 10, -5000.0f);
    with_gaps[0].stats = {INF, -INF, NaN};
    with_gaps[50].stats.max = NaN;
    const std::vector<ScaleCase> cases{
        {"first generations far below", climbing(200, 20, -5000.0f), -320, -300, -100, -100, true, false},
        {"first generations far above", negated(climbing(200, 20, -5000.0f)), 100, 100, 300, 320, false, true},
        {"first generations a little below", climbing(200, 20, -380.0f), -380, -380, -100, -100, false, false},
        {"short run: nothing clipped", climbing(9, 3, -5000.0f), -5000, -5000, -100, -100, false, false},
        {"a far value later on stays", late_dip, -5000, -5000, -100, -100, false, false},
        {"values that are not finite", with_gaps, -320, -300, -100, -100, true, false},
        {"one generation", flat(1, 3.0f), 2.7, 2.7, 3.3, 3.3, false, false},
        {"all equal", flat(500, -40.0f), -44, -44, -36, -36, false, false},
        {"all zero", flat(50, 0.0f), -1, -1, 1, 1, false, false},
        {"nothing finite", flat(30, NaN), 0, 0, 1, 1, false, false},
        {"no generations", {}, 0, 0, 1, 1, false, false},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FitnessScale scale = fitness_scale(c.history);
        EXPECT_GE(scale.low, c.low_at_least - 1e-9);
        EXPECT_LE(scale.low, c.low_at_most + 1e-9);
        EXPECT_GE(scale.high, c.high_at_least - 1e-9);
        EXPECT_LE(scale.high, c.high_at_most + 1e-9);
        EXPECT_LT(scale.low, scale.high);
        EXPECT_EQ(scale.clipped_below, c.clipped_below);
        EXPECT_EQ(scale.clipped_above, c.clipped_above);
    }
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
}

// The axes' grey, also where antialiasing spreads a line over two rows.
bool axis_grey(QColor c)
{
    const int high = std::max({c.red(), c.green(), c.blue()});
    const int low = std::min({c.red(), c.green(), c.blue()});
    return high < 180 && high - low < 30;
}

// The x axis: the row with the longest stretch of the axis colour.
int axis_row(const QImage& image)
{
    int best = 0, best_count = 0;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += axis_grey(image.pixelColor(x, y));
        if (count > best_count) {
            best = y;
            best_count = count;
        }
    }
    return best;
}

// The y axis, the column with the most of the axes' grey, and the right
// end of the x axis in its row: the plot's left and right ends.
std::pair<int, int> axis_columns(const QImage& image, int row)
{
    int left = 0, most = 0, right = -1;
    for (int x = 0; x < image.width(); ++x) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            count += axis_grey(image.pixelColor(x, y));
        if (count > most) {
            left = x;
            most = count;
        }
        if (axis_grey(image.pixelColor(x, row)))
            right = x;
    }
    return {left, right};
}

QImage painted(const std::vector<GenerationRecord>& history, QSize size = QSize(960, 540))
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    paint_fitness_chart(painter, image.rect(), history);
    return image;
}

// 1000 generations: the first hundred climb from -5000 to a plateau between
// -300 and -100. The plateau must fill the plot's height rather than a
// thin band at its top, and the clipped climb must show at the bottom edge.
TEST(FitnessChartOfALongRun, ThePlateauFillsThePlotAndTheClippedClimbIsMarked)
{
    const QImage image = painted(climbing(1000, 100, -5000.0f));
    const int axis = axis_row(image);
    const auto [left, right] = axis_columns(image, axis);
    ASSERT_GT(right - left, 600);
    const int tenth = (right - left) / 10;

    // The plateau: the top of its best and the bottom of its worst fitness.
    const std::vector<int> best = rows_with(image, MAX_COLOR, left + 2 * tenth, right - 5);
    const std::vector<int> worst = rows_with(image, MIN_COLOR, left + 2 * tenth, right - 5);
    ASSERT_FALSE(best.empty());
    ASSERT_FALSE(worst.empty());
    EXPECT_GT(worst.back() - best.front(), image.height() / 2) << "the plateau is squashed";
    EXPECT_LT(worst.back(), axis - 5) << "the plateau keeps clear of the marks";

    // The first generations run off the bottom edge, marked there.
    const std::vector<int> early = rows_with(image, MIN_COLOR, left + 3, left + tenth / 2);
    ASSERT_FALSE(early.empty());
    EXPECT_GE(early.back(), axis - 2);
    int marked = 0;
    for (int x = left + 3; x < left + tenth / 2; ++x)
        marked += near(image.pixelColor(x, axis - 3), MIN_COLOR);
    EXPECT_GT(marked, tenth / 4) << "a row of marks along the bottom edge";

    // Nothing is marked when nothing is clipped.
    const QImage whole = painted(climbing(1000, 100, -380.0f));
    const int whole_axis = axis_row(whole);
    int unmarked = 0;
    for (int x = left + tenth; x < right - 5; ++x)
        unmarked += near(whole.pixelColor(x, whole_axis - 3), MIN_COLOR);
    EXPECT_EQ(unmarked, 0);
}

// Odd histories, titled or not, paint nothing outside their area and still
// draw their series.
TEST(FitnessChartOfALongRun, OddHistoriesPaintInsideTheirArea)
{
    std::vector<GenerationRecord> gaps = climbing(300, 30, -5000.0f);
    for (std::size_t g = 0; g < 20; ++g)
        gaps[g].stats = {NaN, -INF, INF};
    gaps[200].stats.min = NaN;
    const std::vector<std::pair<const char*, std::vector<GenerationRecord>>> cases{
        {"one generation", flat(1, 3.0f)},
        {"all equal", flat(400, -7.0f)},
        {"first generations not finite", gaps},
        {"first generations far below", climbing(2000, 200, -1e30f)},
        {"first generations far above", negated(climbing(100, 10, -1e30f))},
        {"huge values", flat(40, 3e38f)},
        {"many generations", climbing(100000, 10000, -5000.0f)}};
    const QRect area(50, 40, 300, 220);
    const auto paint_on_black = [&](const std::vector<GenerationRecord>& history, const QString& title) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        paint_fitness_chart(painter, area, history, title);
        return image;
    };
    for (const QString& title :
         {QString(), QString("tarvok — a/long/path/to/some/settings/file/of/an/experiment.json")}) {
        // Without generations only the legend has the series' colour.
        const std::size_t legend = rows_with(paint_on_black({}, title), MAX_COLOR, 0, 400).size();
        for (const auto& [name, history] : cases) {
            SCOPED_TRACE(std::string(name) + (title.isEmpty() ? "" : ", titled"));
            const QImage image = paint_on_black(history, title);
            int outside = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    outside += !area.contains(x, y) && image.pixelColor(x, y) != QColor(Qt::black);
            EXPECT_EQ(outside, 0);
            EXPECT_GT(rows_with(image, MAX_COLOR, 0, 400).size(), legend);
        }
    }
}

// The title takes a line of its own above the legend; the SVG's title
// names the run too, and the data table stays as it was.
TEST(FitnessChartTitle, NamesTheRunInThePictureAndTheFile)
{
    const std::vector<GenerationRecord> history = climbing(50, 5, -900.0f);
    QImage untitled(400, 300, QImage::Format_RGB32);
    QImage titled(400, 300, QImage::Format_RGB32);
    {
        QPainter a(&untitled);
        paint_fitness_chart(a, untitled.rect(), history);
        QPainter b(&titled);
        paint_fitness_chart(b, titled.rect(), history, "agent — ../agent/settings.json");
    }
    // The legend and the plot's top move down by the title's line.
    EXPECT_LT(rows_with(untitled, MAX_COLOR, 0, 400).front(), rows_with(titled, MAX_COLOR, 0, 400).front());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string svg = dir.filePath("chart.svg").toStdString();
    const std::string png = dir.filePath("chart.png").toStdString();
    ASSERT_EQ(write_plot(svg, history, "agent — ../agent/settings.json"), "");
    ASSERT_EQ(write_plot(png, history), "");
    QFile file(QString::fromStdString(svg));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("<title>Fitness per generation: agent — ../agent/settings.json</title>"));
    EXPECT_TRUE(text.contains(QString::fromStdString(fitness_table(history))));
}

}  // namespace
