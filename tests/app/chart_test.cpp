// The chart painter and the chart files on made-up histories.

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <limits>

#include "app/plot_file.h"
#include "chart/fitness_plot.h"
#include "tests/app/program_run.h"
#include "tests/chart/image_rows.h"

namespace progress_test {
namespace {

const QColor MAX_COLOR(31, 119, 180);

std::vector<GenerationRecord> flat_history(std::size_t generations, float value)
{
    std::vector<GenerationRecord> history;
    for (std::size_t g = 1; g <= generations; ++g)
        history.push_back({g, {value, value - 1, value - 0.5f}, 0.0f});
    return history;
}

QImage paint(const std::vector<GenerationRecord>& history, QSize size = QSize(960, 540))
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    paint_fitness_chart(painter, image.rect(), history);
    return image;
}

// With far more generations than pixel columns, one outstanding generation
// must still show: the columns keep the extremes rather than averaging them
// away.
TEST(ChartTest, ASingleOutstandingGenerationAmongManyStaysVisible)
{
    std::vector<GenerationRecord> history = flat_history(100000, 0.0f);
    history[50000].stats.max = 1000.0f;
    // In the middle columns, away from the legend.
    const std::vector<int> rows = rows_with(paint(history), MAX_COLOR, 380, 580);
    ASSERT_FALSE(rows.empty());
    // The spike reaches the top of the plot, the rest lies near the bottom.
    EXPECT_LT(rows.front(), 100);
    EXPECT_GT(rows.back(), 350);
}

// Lines, a single point and gaps where the values are not finite; painting
// must neither fail nor draw outside its area.
TEST(ChartTest, EdgeHistoriesPaintInsideTheirArea)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<GenerationRecord> gaps = flat_history(20, 5.0f);
    gaps[3].stats = {inf, -inf, std::nanf("")};
    const std::vector<std::pair<const char*, std::vector<GenerationRecord>>> cases{
        {"one generation", flat_history(1, 3.0f)},
        {"flat", flat_history(50, 0.0f)},
        {"values that are not finite", gaps},
        {"huge values", flat_history(5, 3e38f)}};
    const auto painted = [](const std::vector<GenerationRecord>& history) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        paint_fitness_chart(painter, QRect(50, 40, 300, 220), history);
        return image;
    };
    // Without generations only the legend has the series' colour.
    const std::size_t legend = rows_with(painted({}), MAX_COLOR).size();
    for (const auto& [name, history] : cases) {
        SCOPED_TRACE(name);
        const QImage image = painted(history);
        EXPECT_EQ(image.pixelColor(49, 150), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(350, 150), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(200, 39), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(200, 260), QColor(Qt::black));
        EXPECT_GT(rows_with(image, MAX_COLOR).size(), legend);
    }
}

TEST(ChartTest, TheDataTableIsWrittenAsTheLogWritesNumbers)
{
    const std::vector<GenerationRecord> history{{1, {1521.0f, -5170.0f, -2047.0f}, 3.5f},
                                                {2, {0.1f, -1e-7f, 1234567.0f}, 0.0f}};
    EXPECT_EQ(fitness_table(history), "generation;min;max;mean\n1;-5170;1521;-2047\n2;-1e-07;0.1;1.23457e+06\n");
}

TEST(ChartTest, FileNameEndingsChooseTheFormat)
{
    for (const char* known : {"a.png", "a.PNG", "dir.svg/a.svg", "a.Svg"})
        EXPECT_TRUE(plot_format_known(known)) << known;
    for (const char* unknown : {"a.jpg", "png", "a.png.txt", "a.", ""})
        EXPECT_FALSE(plot_format_known(unknown)) << unknown;
}

// In the tests a Qt application exists already; the writer must use it
// rather than make a second one.
TEST(ChartTest, WritesWithinAnExistingApplication)
{
    cli::TempDir dir;
    const std::vector<GenerationRecord> history = flat_history(10, 2.0f);
    ASSERT_EQ(write_plot(dir / "a.png", history), "");
    ASSERT_EQ(write_plot(dir / "a.svg", history), "");
    EXPECT_EQ(QImageReader(QString::fromStdString(dir / "a.png")).text("Fitness"),
              QString::fromStdString(fitness_table(history)).simplified());
    EXPECT_TRUE(QSvgRenderer(QString::fromStdString(dir / "a.svg")).isValid());
    EXPECT_NE(write_plot(dir / "missing/a.png", history), "");
}

}  // namespace
}  // namespace progress_test
