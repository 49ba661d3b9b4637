// The replay tick of either program: pace, steps, end of replay, and the
// speed slider that sets the pace.

#include <gtest/gtest.h>

#include <QSlider>
#include <cmath>
#include <limits>
#include <memory>

#include "app/headless_replay.h"
#include "engine/settings.h"
#include "engine/task_contract.h"
#include "tests/viewer/viewer_testing.h"
#include "viewer/mainwindow.h"
#include "viewer/visualiser.h"

using namespace viewer_testing;

namespace {


// The replay is driven by painting the widget directly, then reading the timer's interval and
// whatever was printed. The ReplayWidget tests prepare a bare Visualiser, hand it an individual
// through initiate, which empties the caller's pointer, and set the speed by call. The SpeedSlider
// tests go through a whole window and simulate drags and keys on its slider. In both, a new speed
// shows in the interval only after another paint.
bool all_white(const QImage& image)
{
    // Colour equality includes alpha, so a transparent white pixel does not pass.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return false;
    return true;
}

// A replay area set up as the window sets it up, without the window.
void make_white(Visualiser& v)
{
    QPalette white = v.palette();
    white.setColor(QPalette::Window, Qt::white);
    // Without this Qt would not fill the widget from its palette, and the white set below would
    // have no effect.
    v.setAutoFillBackground(true);
    v.setPalette(white);
    v.resize(200, 100);
}

TEST(ReplayWidget, StartsItsTimerAt20msAndPacesTheFirstPaintAtOneMovePerSecond)
{
    Visualiser v;
    make_white(v);
    // A reference, so the later checks see the interval as the paint left it.
    const QTimer& timer = replay_timer(v);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 20);
    std::unique_ptr<Individual> i = std::make_unique<Individual>();
    v.initiate(i);
    EXPECT_EQ(i, nullptr);
    paint(v);
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_TRUE(timer.isActive());
}

struct Pace {
    float moves_per_sec;
    int interval_ms;
};

// The interval is 1000 divided by the speed, cut to whole milliseconds: 7 gives 142.86, so 142,
// and 1001 gives just under 1, so 0. Zero, negative and NaN speeds share a wait of 10000, and a
// quotient too large for an int becomes the largest int.
TEST(ReplayWidget, EachPaintSetsTheIntervalFromTheSpeed)
{
    const Pace paces[] = {{1.0f, 1000},
                          {3.0f, 333},
                          {0.5f, 2000},
                          {25.0f, 40},
                          {0.0f, 10000},
                          {-2.0f, 10000},
                          {std::numeric_limits<float>::quiet_NaN(), 10000},
                          {1000.0f, 1},
                          {1001.0f, 0},
                          {1e6f, 0},
                          {7.0f, 142},
                          {1e-12f, std::numeric_limits<int>::max()}};
    Visualiser v;
    make_white(v);
    std::unique_ptr<Individual> i = std::make_unique<Individual>();
    v.initiate(i);
    // The interval the timer starts with, before any paint has set one.
    int previous = 20;
    for (const Pace& pace : paces) {
        v.setMoves_per_sec(pace.moves_per_sec);
        EXPECT_EQ(replay_timer(v).interval(), previous) << "the speed takes effect at the next paint";
        paint(v);
        EXPECT_EQ(replay_timer(v).interval(), pace.interval_ms) << pace.moves_per_sec;
        previous = pace.interval_ms;
    }
}

// Paints before the individual arrives show the white background alone and
// take no step: the summary still comes after exactly the replay's steps, and
// it is the one the headless replay prints for the same individual.
TEST(ReplayWidget, SummaryAfterTheLastStepAndAtEveryPaintAfter)
{
    const std::unique_ptr<Individual> original = std::make_unique<Individual>();

    std::string headless;
    {
        // The inner scope ends this capture before the widget's own begins.
        CoutCapture out;
        Settings::inst()->_randomness_source.seed(11);
        HeadlessReplay::run(original->get_copy());
        headless = out.text();
    }
    ASSERT_FALSE(headless.empty());

    Visualiser v;
    make_white(v);
    CoutCapture out;
    // If these two paints counted as steps, the summary would come two paints early and break the
    // check for silence below.
    EXPECT_TRUE(all_white(paint(v)));
    EXPECT_TRUE(all_white(paint(v)));

    // Seeded again so that this copy and its replay start from the same generator state as the
    // headless run.
    Settings::inst()->_randomness_source.seed(11);
    std::unique_ptr<Individual> copy = original->get_copy();
    v.initiate(copy);
    for (uint64_t k = 1; k <= task::REPLAY_STEPS; ++k)
        paint(v);
    EXPECT_EQ(out.text(), "") << "nothing before the last step";
    EXPECT_NE(replay_timer(v).interval(), ENDED_MS);

    paint(v);
    EXPECT_EQ(out.text(), headless);
    EXPECT_EQ(replay_timer(v).interval(), ENDED_MS);

    // Ended: every paint still steps and prints, and the speed no longer
    // paces the timer.
    v.setMoves_per_sec(25.0f);
    // A speed of 25 would give 40 ms if it still counted.
    paint(v);
    const std::string twice = out.text();
    ASSERT_GT(twice.size(), headless.size());
    // Only the opening 12 characters are compared, since the world has stepped on and the figures
    // may differ.
    EXPECT_EQ(twice.substr(headless.size(), 12), headless.substr(0, 12));
    EXPECT_EQ(replay_timer(v).interval(), ENDED_MS);
}

// The first individual uses up all the silent steps, so the second one's first paint must print. A
// count reset by initiate would leave that paint silent.
TEST(ReplayWidget, InitiateAgainReplacesTheIndividualAndKeepsCountingSteps)
{
    Visualiser v;
    make_white(v);
    CoutCapture out;
    std::unique_ptr<Individual> first = std::make_unique<Individual>();
    v.initiate(first);
    for (uint64_t k = 1; k <= task::REPLAY_STEPS; ++k)
        paint(v);
    std::unique_ptr<Individual> second = std::make_unique<Individual>();
    v.initiate(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(out.text(), "");
    paint(v);
    EXPECT_NE(out.text(), "") << "the step count goes on across individuals";
}

class SpeedSlider : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shown first so that the layout gives the slider its real width, from which the drags
        // take their pixel positions.
        window.show();
        slider = window.findChild<QSlider*>("moves_per_sec");
        area = window.findChild<Visualiser*>("flatland");
        ASSERT_NE(slider, nullptr);
        ASSERT_NE(area, nullptr);
    }

    // The interval the next paint sets.
    int next_interval()
    {
        // Painting comes first because it is what applies the speed to the timer; it also takes a
        // replay step.
        paint(*area);
        return replay_timer(*area).interval();
    }

    std::unique_ptr<Individual> individual = std::make_unique<Individual>();
    MainWindow window{individual};
    QSlider* slider = nullptr;
    Visualiser* area = nullptr;
};

TEST_F(SpeedSlider, WindowTakesTheIndividualOver)
{
    EXPECT_EQ(individual, nullptr);
}

TEST_F(SpeedSlider, DraggingToEitherEndSetsTwentyFiveOrZeroMovesPerSecond)
{
    drag_slider(*slider, slider->width() - 1);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(next_interval(), 40);

    drag_slider(*slider, 0);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(next_interval(), 10000);
}

TEST_F(SpeedSlider, DraggingSetsHalfAMovePerSecondPerPosition)
{
    // The position reached depends on the style, so it is read back. The bounds rule out the
    // starting value and the far end; position 16, for example, would mean 8 moves per second and
    // 125 ms.
    drag_slider(*slider, slider->width() / 3);
    const int position = slider->value();
    ASSERT_GT(position, 2);
    ASSERT_LT(position, 50);
    EXPECT_EQ(next_interval(), static_cast<int>(1000.0f / static_cast<float>(position * 0.5)));
}

TEST_F(SpeedSlider, KeysAndProgramChangesMoveTheSliderButNotTheSpeed)
{
    // One step from 2 to 3 would give 666 ms if keys set the speed.
    press_key(*slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), 3);
    EXPECT_EQ(next_interval(), 1000);

    press_key(*slider, Qt::Key_End);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(next_interval(), 1000);

    slider->setValue(10);
    // With tracking on, Qt's default, this changes the value too; at 10 moves per second the
    // interval would be 100.
    slider->setSliderPosition(20);
    EXPECT_EQ(slider->value(), 20);
    EXPECT_EQ(next_interval(), 1000);
}

}  // namespace
