// The window that follows an evolution: what its line says after each
// generation, the chart that grows with the run, and its closing.

#include <gtest/gtest.h>

#include <QLabel>

#include "fitness_chart.h"
#include "watch_window.h"

namespace {

GenerationRecord record(uint64_t generation, float max)
{
    return {generation, {max, max - 10.0f, max - 5.0f}, 0.0f};  // max, min, mean
}

TEST(WatchWindow, FollowsTheRunGenerationByGeneration)
{
    WatchWindow window("tarvok — settings.json", {20});
    auto* chart = window.findChild<FitnessChart*>("watch_chart");
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->history().empty());
    window.show();

    window.generation(record(1, 5.0f), 5.0f);
    window.generation(record(2, 3.5f), 5.0f);
    EXPECT_EQ(window.state().toStdString(), "Generation 2 of 20 · best fitness so far 5 · this generation's best 3.5");
    ASSERT_EQ(chart->history().size(), 2u);
    EXPECT_EQ(chart->history()[1].generation, 2u);
    EXPECT_EQ(chart->title(), "tarvok — settings.json");
    EXPECT_FALSE(window.closed());
    window.close();
    EXPECT_TRUE(window.closed());
}

TEST(WatchWindow, ARunOfUnknownLengthCountsWithoutAnEnd)
{
    WatchWindow window("agent — a.json", {});
    window.generation(record(7, -2.25f), 1.5f);
    EXPECT_EQ(window.state().toStdString(), "Generation 7 · best fitness so far 1.5 · this generation's best -2.25");
}

TEST(WatchWindow, ARunThatMayEndSoonerCountsToItsMost)
{
    WatchWindow window("tarvok — settings.json", {3000, true});
    window.generation(record(258, 711.5f), 741.5f);
    EXPECT_EQ(window.state().toStdString(),
              "Generation 258 of at most 3000 · best fitness so far 741.5 · this generation's best 711.5");
}

}  // namespace
