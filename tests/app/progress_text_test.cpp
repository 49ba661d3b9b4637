// The text of the progress line.

#include <gtest/gtest.h>

#include "app/progress.h"

namespace {

TEST(ProgressTextTest, ShowsCountBestMeanElapsedAndTimeLeftWhenTheTotalIsKnown)
{
    const GenerationRecord record{25, {1521.0f, -5170.0f, -2047.5f}, 0.0f};
    // 25 generations in 10 s: the other 75 take 30 s more.
    EXPECT_EQ(Progress::text(record, {100}, 10.0),
              "generation 25 of 100, best 1521, mean -2047.5, 0:10 elapsed, 0:30 left");
    EXPECT_EQ(Progress::text(record, {25}, 10.0), "generation 25 of 25, best 1521, mean -2047.5, 0:10 elapsed, 0:00 left");
    EXPECT_EQ(Progress::text(record, {}, 10.0), "generation 25, best 1521, mean -2047.5, 0:10 elapsed");
    // A run that may end sooner says so of both.
    EXPECT_EQ(Progress::text(record, {100, true}, 10.0),
              "generation 25 of at most 100, best 1521, mean -2047.5, 0:10 elapsed, at most 0:30 left");
}

// A resumed run shows the run's elapsed time and estimates the time left
// from the pace since it resumed.
TEST(ProgressTextTest, AfterAResumeCountsTheRunsTimeAndTheResumedPace)
{
    const GenerationRecord record{25, {1521.0f, -5170.0f, -2047.5f}, 0.0f};
    // Resumed after 20 generations that took 60 s; 5 more took 10 s here:
    // the other 75 take 150 s more.
    EXPECT_EQ(Progress::text(record, {100}, 10.0, 60.0, 20),
              "generation 25 of 100, best 1521, mean -2047.5, 1:10 elapsed, 2:30 left");
}

TEST(ProgressTextTest, ClockTimes)
{
    const std::pair<double, const char*> cases[] = {
        {0.0, "0:00"}, {0.4, "0:00"}, {59.6, "1:00"}, {61.0, "1:01"}, {3599.4, "59:59"},
        {3600.0, "1:00:00"}, {90061.0, "25:01:01"}, {-3.0, "0:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(clock_time(seconds), text) << seconds;
}

}  // namespace
