// The chart's lines: the best fitness so far beside the generation's
// maximum, and lines that stay inside the plot in SVG files as in images.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/plot_file.h"
#include "chart/fitness_plot.h"
#include "tests/chart/image_rows.h"

namespace chart_lines_test {
namespace {

const QColor MIN_COLOR(214, 39, 40);
const QColor MAX_COLOR(31, 119, 180);
const QColor BEST_SO_FAR_COLOR(255, 127, 14);
const QSize SIZE(960, 540);  // the size of the chart files

QImage painted(const std::vector<GenerationRecord>& history)
{
    QImage image(SIZE, QImage::Format_RGB32);
    QPainter painter(&image);
    paint_fitness_chart(painter, image.rect(), history);
    return image;
}

// The maximum climbs to 100 by generation 30 and then falls back to 0: the
// best so far stays up at 100 while the maximum lies down at 0.
TEST(ChartLines, TheBestSoFarKeepsTheHighestMaximumWhenTheMaximumFalls)
{
    std::vector<GenerationRecord> history;
    for (std::size_t g = 1; g <= 100; ++g) {
        const float max = g <= 30 ? float(g) * 100.0f / 30.0f : 0.0f;
        history.push_back({g, {max, max - 20.0f, max - 10.0f}, 0.0f});  // max, min, mean
    }
    const QImage image = painted(history);
    // Columns of the last third of the run, rows below the legend.
    const auto below_legend = [](std::vector<int> rows) {
        rows.erase(rows.begin(), std::find_if(rows.begin(), rows.end(), [](int y) { return y > 30; }));
        return rows;
    };
    const std::vector<int> best = below_legend(rows_with(image, BEST_SO_FAR_COLOR, 700, 880));
    const std::vector<int> max = below_legend(rows_with(image, MAX_COLOR, 700, 880));
    ASSERT_FALSE(best.empty());
    ASSERT_FALSE(max.empty());
    EXPECT_LT(best.back() + 200, max.front()) << "the best so far lies far above the fallen maximum";

    // Where the maximum climbs, the best so far is the maximum.
    const std::vector<int> climbing_best = below_legend(rows_with(image, BEST_SO_FAR_COLOR, 300, 320));
    const std::vector<int> climbing_max = below_legend(rows_with(image, MAX_COLOR, 300, 320));
    ASSERT_FALSE(climbing_best.empty());
    ASSERT_FALSE(climbing_max.empty());
    EXPECT_NEAR(climbing_best.front(), climbing_max.front(), 12);
}

// A short run whose first generation lies far below the rest: the axis
// keeps to the rest and the first minimum runs off its bottom edge. In the
// SVG file, which knows no clipping of the painter's, the line must stop
// there as it does in the PNG, above the note that names the value.
TEST(ChartLines, SvgFilesCutLinesOffTheScaleWhereImagesDo)
{
    std::vector<GenerationRecord> history;
    for (std::size_t g = 1; g <= 12; ++g)
        history.push_back({g, {float(g) + 10.0f, g == 1 ? -1000.0f : float(g), float(g) + 5.0f}, 0.0f});
    const std::vector<int> in_image = rows_with(painted(history), MIN_COLOR);
    ASSERT_FALSE(in_image.empty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("short.svg").toStdString();
    ASSERT_EQ(write_plot(path, history), "");
    QSvgRenderer svg(QString::fromStdString(path));
    ASSERT_TRUE(svg.isValid());
    QImage rendered(SIZE, QImage::Format_RGB32);
    rendered.fill(Qt::white);
    QPainter painter(&rendered);
    svg.render(&painter);
    painter.end();
    const std::vector<int> in_svg = rows_with(rendered, MIN_COLOR);
    ASSERT_FALSE(in_svg.empty());
    EXPECT_NEAR(in_svg.back(), in_image.back(), 2) << "the lowest red pixel of the SVG and of the PNG";
    EXPECT_LT(in_svg.back(), SIZE.height() - 30) << "the line ends above the off-scale note";
}

}  // namespace
}  // namespace chart_lines_test
