// The window that follows an evolution: what its line says after each
// generation, the chart that grows with the run, and its closing, by the
// window system or by key.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "viewer/fitness_chart.h"
#include "viewer/watch_window.h"

namespace {

GenerationRecord record(uint64_t generation, float max, uint64_t restart = 1)
{
    return {generation, {max, max - 10.0f, max - 5.0f}, 0.0f, 0, restart};  // max, min, mean
}

TEST(WatchWindow, FollowsTheRunGenerationByGeneration)
{
    WatchWindow window("tarvok — settings.json", {20});
    auto* chart = window.findChild<FitnessChart*>("watch_chart");
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->history().empty());
    window.show();

    window.generation(record(1, 5.0f), 5.0f, "0:00");
    window.generation(record(2, 3.5f), 5.0f, "0:01");
    EXPECT_EQ(window.state().toStdString(),
              "Generation 2 of 20 · 0:01 elapsed · best fitness so far 5 · this generation's best 3.5");
    ASSERT_EQ(chart->history().size(), 2u);
    EXPECT_EQ(chart->history()[1].generation, 2u);
    EXPECT_EQ(chart->title(), "tarvok — settings.json");
    EXPECT_FALSE(window.closed());
    window.close();
    EXPECT_TRUE(window.closed());
}

// What the line says: the restart only when the run may make more than one.
TEST(WatchWindow, TheLineNamesTheRestartGenerationTimeAndBest)
{
    struct Case {
        const char* name;
        PlannedGenerations generations;
        PlannedRestarts restarts;
        GenerationRecord record;
        float best_so_far;
        const char* elapsed;
        const char* line;
    };
    const Case cases[] = {
        {"unknown length", {}, {}, record(7, -2.25f), 1.5f, "0:03",
         "Generation 7 · 0:03 elapsed · best fitness so far 1.5 · this generation's best -2.25"},
        {"may end sooner", {3000, true}, {6, true}, record(258, 711.5f), 741.5f, "0:41",
         "Restart 1 of at most 6 · generation 258 of at most 3000 · 0:41 elapsed · best fitness so far 741.5 · "
         "this generation's best 711.5"},
        // In a later restart the best so far is the whole run's.
        {"second restart", {3000, true}, {6, true}, record(612, -4480.5f, 2), 741.5f, "1:23",
         "Restart 2 of at most 6 · generation 612 of at most 3000 · 1:23 elapsed · best fitness so far 741.5 · "
         "this generation's best -4480.5"},
        {"every restart runs", {510}, {3, false}, record(400, -20.0f, 3), 72.7f, "1:02:03",
         "Restart 3 of 3 · generation 400 of 510 · 1:02:03 elapsed · best fitness so far 72.7 · "
         "this generation's best -20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchWindow window("tarvok — settings.json", c.generations, c.restarts);
        window.generation(c.record, c.best_so_far, c.elapsed);
        EXPECT_EQ(window.state().toStdString(), c.line);
    }
}

// The chart knows the early phase it leaves out of its scale, and a longer
// line never widens the window.
TEST(WatchWindow, TheChartLeavesOutTheEarlyPhaseAndTheLineKeepsTheWidth)
{
    WatchWindow window("tarvok — ../tarvok/settings.json", {3000, true}, {6, true}, 150);
    auto* chart = window.findChild<FitnessChart*>("watch_chart");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->view().early_generations, 150u);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize size = window.size();
    window.generation(record(2999, -123456.789f, 6), 123456.789f, "10:59:59");
    QApplication::processEvents();
    EXPECT_EQ(window.size(), size);
    // The line wraps within the window, whole.
    const QLabel* line = window.findChild<QLabel*>("watch_state");
    ASSERT_NE(line, nullptr);
    window.resize(300, 400);
    QApplication::processEvents();
    EXPECT_LE(line->width(), window.width());
    EXPECT_LE(line->heightForWidth(line->width()), line->height());
}

// Esc and Ctrl+Q close the window as the window system's close does: the
// run then stops after its generation.
TEST(WatchWindow, EscapeAndCtrlQCloseIt)
{
    const std::pair<Qt::Key, Qt::KeyboardModifiers> presses[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                                 {Qt::Key_Q, Qt::ControlModifier}};
    for (const auto& [key, modifiers] : presses) {
        SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
        WatchWindow window("agent — a.json", {10});
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.generation(record(1, 1.0f), 1.0f, "0:00");
        EXPECT_FALSE(window.closed());
        QTest::keyClick(&window, key, modifiers);
        EXPECT_TRUE(window.closed());
        EXPECT_FALSE(window.isVisible());
    }
    // Other keys leave it open.
    WatchWindow window("agent — a.json", {10});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_FALSE(window.closed());
}

}  // namespace
