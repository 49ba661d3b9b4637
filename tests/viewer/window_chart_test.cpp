// The fitness chart in the replay window: beside the replay area below the
// speed column, with every object of the form where it was.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <map>
#include <memory>
#include <string>

#include "chart/fitness_plot.h"
#include "viewer/fitness_chart.h"
#include "viewer/mainwindow.h"

namespace {

std::vector<GenerationRecord> rising_history()
{
    std::vector<GenerationRecord> history;
    for (uint64_t g = 1; g <= 40; ++g) {
        const float f = float(g);
        history.push_back({g, {f, f - 20.0f, f - 8.0f}, 1.0f});
    }
    return history;
}

QImage painted(const std::vector<GenerationRecord>& history, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    paint_fitness_chart(painter, image.rect(), history);
    return image;
}

int pixels_different(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// Every named widget of a window with its geometry, as text for readable
// failures.
std::map<std::string, std::string> form(const MainWindow& window)
{
    std::map<std::string, std::string> geometry;
    for (const QWidget* w : window.findChildren<QWidget*>())
        if (!w->objectName().isEmpty()) {
            const QRect r = w->geometry();
            geometry[w->objectName().toStdString()] = std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                                                      std::to_string(r.width()) + "x" + std::to_string(r.height());
        }
    return geometry;
}

class WindowChart : public ::testing::Test {
protected:
    std::unique_ptr<Individual> individual = std::make_unique<Individual>();
    MainWindow window{individual};
};

TEST_F(WindowChart, LiesInTheFreeSpaceBelowTheSpeedColumnAndMovesNothing)
{
    // The same window without a chart, laid out as shown.
    std::unique_ptr<Individual> other = std::make_unique<Individual>();
    MainWindow plain(other);
    plain.show();
    EXPECT_EQ(plain.findChild<FitnessChart*>(), nullptr) << "no chart without a run";

    window.show_fitness(rising_history());
    window.show();
    auto* chart = window.findChild<FitnessChart*>("fitness_chart");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->parentWidget(), window.centralWidget());
    EXPECT_TRUE(chart->isVisible());
    std::map<std::string, std::string> with_chart = form(window);
    with_chart.erase("fitness_chart");
    EXPECT_EQ(with_chart, form(plain));

    const QRect column = window.findChild<QWidget*>("verticalLayoutWidget")->geometry();
    const QRect area = window.findChild<QWidget*>("flatland")->geometry();
    EXPECT_GT(chart->y(), column.bottom());
    EXPECT_EQ(chart->x(), column.x());
    EXPECT_EQ(chart->width(), column.width());
    EXPECT_EQ(chart->geometry().bottom(), area.bottom());
    EXPECT_GE(chart->height(), 200);
    EXPECT_FALSE(chart->geometry().intersects(area));
    EXPECT_TRUE(window.centralWidget()->rect().contains(chart->geometry()));
}

// The chart leaves the early phase out of its scale as the files do, and
// multiplies its text as the window does.
TEST_F(WindowChart, TakesTheEarlyPhaseAndTheScaleOfTheWindow)
{
    window.scale_form(0.5);
    window.show_fitness(rising_history(), 10);
    auto* chart = window.findChild<FitnessChart*>("fitness_chart");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->view().early_generations, 10u);
    EXPECT_EQ(chart->view().scale, 0.5);
    window.show_fitness(rising_history());
    EXPECT_EQ(window.findChild<FitnessChart*>("fitness_chart")->view().early_generations, 0u);
}

TEST_F(WindowChart, PaintsTheRunAsTheFilesDo)
{
    const std::vector<GenerationRecord> history = rising_history();
    window.show_fitness(history);
    // Showing it again replaces the chart rather than stacking a second one.
    window.show_fitness(history);
    ASSERT_EQ(window.findChildren<FitnessChart*>().size(), 1);
    FitnessChart* chart = window.findChild<FitnessChart*>();

    const QImage shown = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), chart->size());
    const int pixels = shown.width() * shown.height();
    EXPECT_LT(pixels_different(shown, painted(history, shown.size())), pixels / 100);
    EXPECT_GT(pixels_different(shown, painted({}, shown.size())), pixels / 100);
}

}  // namespace
