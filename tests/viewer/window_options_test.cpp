// What the window adds around the specified form when asked: speed keys that
// move the slider with the speed, a form and drawing scaled as a whole, and
// a legend that leaves the form as it is.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>
#include <QSlider>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include EXPECTED_FORM_HEADER  // the task's own form
#include "engine/task_contract.h"
#include "tests/viewer/viewer_testing.h"
#include "viewer/mainwindow.h"
#include "viewer/visualiser.h"

using namespace viewer_testing;

namespace {

class WindowOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        area = window.findChild<Visualiser*>("flatland");
        slider = window.findChild<QSlider*>("moves_per_sec");
        speed = window.findChild<QLabel*>("speed_readout");
        ASSERT_TRUE(area && slider && speed);
        area->set_paused(true);  // no steps while the test runs
    }
    void show_active()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Slider, replay speed and readout tell the same speed.
    void expect_agreement(int position)
    {
        EXPECT_EQ(slider->value(), position);
        EXPECT_EQ(window.speed_position(), position);
        EXPECT_EQ(area->moves_per_sec(), static_cast<float>(position * 0.5));
        EXPECT_EQ(speed->text(), position == 0 ? QString("1 move/10 s")
                                               : QString("%1 move%2/s").arg(position * 0.5).arg(position == 2 ? "" : "s"));
    }

    std::unique_ptr<Individual> individual = std::make_unique<Individual>();
    MainWindow window{individual};
    Visualiser* area = nullptr;
    QSlider* slider = nullptr;
    QLabel* speed = nullptr;
};

TEST_F(WindowOptions, SpeedKeysMoveTheSliderWithTheSpeed)
{
    show_active();
    expect_agreement(2);
    const std::pair<Qt::Key, int> presses[] = {{Qt::Key_Plus, 3},        {Qt::Key_Equal, 4},  {Qt::Key_BracketRight, 5},
                                               {Qt::Key_Minus, 4},       {Qt::Key_BracketLeft, 3}};
    for (const auto& [key, position] : presses) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QTest::keyClick(&window, key);
        expect_agreement(position);
    }
    // The ends hold.
    for (int k = 0; k < 10; ++k)
        QTest::keyClick(&window, Qt::Key_Minus);
    expect_agreement(0);
    window.set_speed_position(60);
    expect_agreement(50);
    // Keys reach the window with the slider focused too.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Minus);
    expect_agreement(49);
}

// --speed N starts the replay at N moves per second, with the handle there.
TEST_F(WindowOptions, AStartingSpeedSetsSliderAndSpeedAlike)
{
    for (const int position : {0, 7, 10, 50}) {
        window.set_speed_position(position);
        expect_agreement(position);
        paint(*area);
        area->set_paused(false);
        paint(*area);
        EXPECT_EQ(replay_timer(*area).interval(), position == 0 ? 10000 : static_cast<int>(1000.0f / (position * 0.5f)));
        area->set_paused(true);
    }
}

QRect times(const QRect& r, double f)
{
    return QRect(qRound(r.x() * f), qRound(r.y() * f), qRound(r.width() * f), qRound(r.height() * f));
}

// The bounding box of the pixels of `colour` in `image`.
QRect extent(const QImage& image, QColor colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(WindowOptions, ScaleMultipliesTheWholeFormAndDrawing)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize form = window.centralWidget()->size();
    for (const double f : {0.5, 0.8, 1.25}) {
        SCOPED_TRACE(f);
        std::unique_ptr<Individual> other = std::make_unique<Individual>();
        MainWindow scaled(other);
        auto* scaled_area = scaled.findChild<Visualiser*>("flatland");
        scaled_area->set_paused(true);
        // Red is in both drawings: the tracker's pad, the agent's poison
        // (each window's own world: the agent's may be drawn afresh).
        const QRect red = extent(paint(*scaled_area, Qt::white), Qt::red);
        ASSERT_FALSE(red.isEmpty());
        scaled.scale_form(f);
        scaled.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scaled));
        // The form below the bars is multiplied, the bars take what their
        // text asks.
        EXPECT_EQ(scaled.width(), qRound(expected_form::WINDOW.width() * f));
        EXPECT_EQ(scaled.centralWidget()->size(), times(QRect(QPoint(0, 0), form), f).size());
        EXPECT_EQ(scaled_area->geometry(), times(expected_form::AREA, f));
        EXPECT_EQ(scaled.findChild<QWidget*>("verticalLayoutWidget")->geometry(), times(expected_form::PANEL, f));
        for (size_t k = 0; k < expected_form::HORIZONTAL.size(); ++k) {
            const int at = expected_form::CELL * static_cast<int>(k);
            EXPECT_EQ(scaled.findChild<QFrame*>(expected_form::HORIZONTAL[k].c_str())->geometry(),
                      times(QRect(0, at, expected_form::GRID_WIDTH, 4), f));
        }
        for (size_t k = 0; k < expected_form::VERTICAL.size(); ++k) {
            const int at = expected_form::CELL * static_cast<int>(k);
            EXPECT_EQ(scaled.findChild<QFrame*>(expected_form::VERTICAL[k].c_str())->geometry(),
                      times(QRect(at, 0, 4, expected_form::GRID_HEIGHT), f));
        }
        // The same world, drawn smaller or larger.
        const QRect scaled_red = extent(paint(*scaled_area, Qt::white), Qt::red);
        const QRect expected = times(red, f);
        EXPECT_NEAR(scaled_red.left(), expected.left(), 2);
        EXPECT_NEAR(scaled_red.top(), expected.top(), 2);
        EXPECT_NEAR(scaled_red.right(), expected.right(), 2);
        EXPECT_NEAR(scaled_red.bottom(), expected.bottom(), 2);
    }
}

// The legend sits in the empty menu bar's corner: the bar keeps no menus.
TEST_F(WindowOptions, TheLegendNamesTheColoursAndLeavesTheMenuBarEmpty)
{
    auto* legend = window.findChild<QLabel*>("legend");
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(window.menuBar()->cornerWidget(Qt::TopLeftCorner), legend);
    EXPECT_TRUE(window.menuBar()->actions().isEmpty());
    const QString plain = legend->text();
    const bool tracker = std::string(task::KIND) == "tracker";
    for (const char* meaning : tracker ? std::vector<const char*>{"pad", "1–4", "5–6"}
                                       : std::vector<const char*>{"food", "poison", "agent"})
        EXPECT_TRUE(plain.contains(QString::fromUtf8(meaning))) << meaning;
    EXPECT_TRUE(plain.contains("#ff0000")) << "red: the pad or poison";
    window.show_marks(true);
    EXPECT_NE(legend->text(), plain);
    EXPECT_TRUE(area->marks());
}

}  // namespace
