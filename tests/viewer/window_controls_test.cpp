// The replay window as a user reads and drives it: the status line with the
// step and the results, the keys that pause, step, restart and close, and
// the speed readout beside the slider.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "engine/task_contract.h"
#include "tests/viewer/viewer_testing.h"
#include "viewer/mainwindow.h"
#include "viewer/visualiser.h"

using namespace viewer_testing;

namespace {

const QString STEPS = QString::number(task::REPLAY_STEPS);

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        area = window.findChild<Visualiser*>("flatland");
        slider = window.findChild<QSlider*>("moves_per_sec");
        status = window.findChild<QLabel*>("replay_status");
        keys = window.findChild<QLabel*>("replay_keys");
        speed = window.findChild<QLabel*>("speed_readout");
        ASSERT_TRUE(area && slider && status && keys && speed);
    }
    // Shown and active, so that the window's keys reach it; paused, so that
    // its timer takes no steps while the test runs.
    void show_paused()
    {
        area->set_paused(true);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The keys' line with its unbreakable spaces as plain ones.
    QString keys_line() const { return QString(keys->text()).replace(QChar(0xA0), ' '); }
    void paint_times(uint64_t n)
    {
        for (uint64_t k = 0; k < n; ++k)
            paint(*area);
    }

    std::unique_ptr<Individual> individual = std::make_unique<Individual>();
    MainWindow window{individual};
    Visualiser* area = nullptr;
    QSlider* slider = nullptr;
    QLabel* status = nullptr;
    QLabel* keys = nullptr;
    QLabel* speed = nullptr;
};

TEST_F(Window, StatusLineFollowsTheReplayToItsEnd)
{
    EXPECT_TRUE(status->isVisibleTo(&window));
    EXPECT_EQ(status->text(), "Step 0 of " + STEPS + " — " + area->tally());
    EXPECT_TRUE(keys_line().startsWith("Space pause"));

    CoutCapture out;
    paint_times(3);
    EXPECT_EQ(status->text(), "Step 3 of " + STEPS + " — " + area->tally());
    area->set_paused(true);
    EXPECT_EQ(status->text(), "Paused at step 3 of " + STEPS + " — " + area->tally());
    EXPECT_TRUE(keys_line().startsWith("Space resume"));
    area->set_paused(false);

    paint_times(task::REPLAY_STEPS - 3);
    EXPECT_EQ(status->text(), "Step " + STEPS + " of " + STEPS + " — " + area->tally());
    EXPECT_EQ(out.text(), "");
    paint(*area);
    ASSERT_NE(out.text(), "") << "the summary comes with the 'finished' status";
    EXPECT_EQ(status->text(), "Replay finished — " + area->tally());
    area->set_paused(true);
    EXPECT_EQ(status->text(), "Replay finished (paused) — " + area->tally());

    area->restart();
    EXPECT_EQ(status->text(), "Paused at step 0 of " + STEPS + " — " + area->tally());
}

TEST_F(Window, SpacePausesAndResumes)
{
    show_paused();
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_FALSE(area->paused());
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(area->paused());
}

// The slider takes the keyboard focus first, and uses the arrow keys itself.
TEST_F(Window, RightArrowTakesOneStepAndPausesEvenWithTheSliderFocused)
{
    show_paused();
    area->set_paused(false);
    slider->setFocus();
    ASSERT_TRUE(slider->hasFocus());
    const uint64_t before = area->replay_step();
    const int position = slider->value();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_TRUE(area->paused());
    EXPECT_EQ(area->replay_step(), before + 1);
    EXPECT_EQ(slider->value(), position);
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(area->replay_step(), before + 2);
    EXPECT_TRUE(status->text().startsWith(QString("Paused at step %1 of ").arg(before + 2))) << status->text().toStdString();
}

TEST_F(Window, RStartsTheReplayAgain)
{
    show_paused();
    QTest::keyClick(&window, Qt::Key_Right);
    QTest::keyClick(&window, Qt::Key_Right);
    ASSERT_GE(area->replay_step(), 2u);
    QTest::keyClick(&window, Qt::Key_R);
    EXPECT_EQ(area->replay_step(), 0u);
}

// Closing by key ends the event loop as closing the window does: with 0.
TEST(WindowClose, EscapeAndCtrlQCloseTheWindowAndTheLoopEndsWithZero)
{
    const std::pair<Qt::Key, Qt::KeyboardModifiers> presses[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                                 {Qt::Key_Q, Qt::ControlModifier}};
    for (const auto& [key, modifiers] : presses) {
        SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
        std::unique_ptr<Individual> individual = std::make_unique<Individual>();
        MainWindow window(individual);
        window.findChild<Visualiser*>("flatland")->set_paused(true);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTimer::singleShot(0, &window, [&window, key = key, modifiers = modifiers] {
            QTest::keyClick(&window, key, modifiers);
        });
        QTimer::singleShot(10000, qApp, [] { QApplication::exit(99); });  // a key that did nothing
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(Window, SpeedReadoutShowsTheSpeedThatDragsSet)
{
    window.show();
    EXPECT_EQ(speed->text(), "1 move/s");

    drag_slider(*slider, slider->width() - 1);
    EXPECT_EQ(speed->text(), "25 moves/s");
    drag_slider(*slider, 0);
    EXPECT_EQ(speed->text(), "1 move/10 s") << "position 0 still moves every 10 s";
    drag_slider(*slider, slider->width() / 3);
    const int position = slider->value();
    ASSERT_GT(position, 2);
    EXPECT_EQ(speed->text(), QString::number(position * 0.5) + " moves/s");

    // Keys move the handle but not the speed: the readout keeps the speed.
    press_key(*slider, Qt::Key_Left);
    press_key(*slider, Qt::Key_End);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(speed->text(), QString::number(position * 0.5) + " moves/s");
}

// The readout shares the caption's row, right of the caption's text.
TEST_F(Window, SpeedReadoutSitsOnTheCaptionsRow)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QLabel* caption = window.findChild<QLabel*>("label");
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(speed->isVisible());
    EXPECT_EQ(speed->parentWidget(), caption->parentWidget());
    EXPECT_EQ(speed->geometry(), caption->geometry());
    int widest = 0;
    for (int x = 0; x < slider->width(); x += 2) {
        drag_slider(*slider, x);
        widest = std::max(widest, speed->fontMetrics().horizontalAdvance(speed->text()));
    }
    EXPECT_LT(caption->fontMetrics().horizontalAdvance(caption->text()), speed->width() - widest);
}

}  // namespace
