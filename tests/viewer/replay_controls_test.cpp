// Pause, single steps and restart of the replay widget: paused paints take
// no steps, a step by hand is exactly one step, and a restart replays the
// same world from its first frame to the same summary.

#include <gtest/gtest.h>

#include <memory>

#include "app/headless_replay.h"
#include "engine/settings.h"
#include "engine/task_contract.h"
#include "tests/viewer/viewer_testing.h"
#include "viewer/visualiser.h"

using namespace viewer_testing;

namespace {

constexpr uint64_t SEED = 23;

class ReplayControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        v.resize(600, 600);
        std::unique_ptr<Individual> copy = replay_copy();
        v.initiate(copy);
    }
    void TearDown() override { Settings::inst()->_final_regenerate = final_regenerate; }

    // The copy the replay receives, with the shared generator as the window
    // would find it.
    std::unique_ptr<Individual> replay_copy() const
    {
        Settings::inst()->_randomness_source.seed(SEED);
        return original->get_copy();
    }
    // What the headless replay prints for the same copy.
    std::string headless_summary() const
    {
        CoutCapture out;
        HeadlessReplay::run(replay_copy());
        return out.text();
    }
    void paint_times(uint64_t n)
    {
        for (uint64_t k = 0; k < n; ++k)
            paint(v);
    }

    const bool final_regenerate = Settings::inst()->_final_regenerate;
    const std::unique_ptr<Individual> original = std::make_unique<Individual>();
    Visualiser v;
};

TEST_F(ReplayControls, PausedPaintsDrawTheWorldButTakeNoStep)
{
    CoutCapture out;
    paint_times(3);
    EXPECT_EQ(v.replay_step(), 3u);
    ASSERT_TRUE(replay_timer(v).isActive());

    v.set_paused(true);
    EXPECT_TRUE(v.paused());
    EXPECT_FALSE(replay_timer(v).isActive()) << "the timer stands still while paused";
    const QImage still = paint(v);
    // Exposures and resizes ask for paints: past the replay's end, none of
    // them may step or print.
    paint_times(task::REPLAY_STEPS + 5);
    v.resize(500, 500);
    paint(v);
    v.resize(600, 600);
    EXPECT_EQ(paint(v), still);
    EXPECT_EQ(v.replay_step(), 3u);
    EXPECT_EQ(out.text(), "");

    v.set_paused(false);
    EXPECT_TRUE(replay_timer(v).isActive());
    EXPECT_EQ(replay_timer(v).interval(), 1000) << "resumed at the speed in effect";
    paint(v);
    EXPECT_EQ(v.replay_step(), 4u);
}

// Stepping by hand through the whole replay ends it as the ticks do: the
// summary once, after the last step, the one the headless replay prints.
TEST_F(ReplayControls, EachStepByHandIsOneStepAndTheLastPrintsTheSummary)
{
    const std::string summary = headless_summary();
    ASSERT_FALSE(summary.empty());
    CoutCapture out;
    paint(v);  // the first frame, as shown: one step
    for (uint64_t k = 2; k <= task::REPLAY_STEPS; ++k) {
        v.step_once();
        paint(v);  // the still frame of each step takes none
    }
    EXPECT_TRUE(v.paused()) << "a step by hand pauses the replay";
    EXPECT_EQ(v.replay_step(), task::REPLAY_STEPS);
    EXPECT_FALSE(v.finished());
    EXPECT_EQ(out.text(), "");

    v.step_once();
    EXPECT_TRUE(v.finished());
    EXPECT_EQ(out.text(), summary);
    EXPECT_FALSE(replay_timer(v).isActive());

    // Resumed after its end, the replay keeps the ended state's long wait.
    v.set_paused(false);
    EXPECT_EQ(replay_timer(v).interval(), ENDED_MS);
}

// The agent's replay world is drawn from the shared generator when
// "final_regenerate" is on: a restart must reuse it, not draw another.
TEST_F(ReplayControls, RestartReplaysTheSameWorldFromItsFirstFrame)
{
    for (const bool regenerate : {false, true}) {
        SCOPED_TRACE(regenerate ? "final_regenerate on" : "final_regenerate off");
        Settings::inst()->_final_regenerate = regenerate;
        const std::string summary = headless_summary();
        Visualiser replay;
        replay.resize(600, 600);
        std::unique_ptr<Individual> copy = replay_copy();
        replay.initiate(copy);
        CoutCapture out;
        const QImage first = paint(replay);
        for (uint64_t k = 0; k < task::REPLAY_STEPS; ++k)
            paint(replay);
        ASSERT_EQ(out.text(), summary);
        ASSERT_EQ(replay_timer(replay).interval(), ENDED_MS);

        replay.restart();
        EXPECT_EQ(replay.replay_step(), 0u);
        EXPECT_FALSE(replay.finished());
        EXPECT_TRUE(replay_timer(replay).isActive());
        EXPECT_EQ(replay_timer(replay).interval(), 1000) << "out of the ended state's long wait";
        replay.set_paused(true);
        EXPECT_EQ(paint(replay), first) << "the world as at the first frame";

        replay.set_paused(false);
        for (uint64_t k = 0; k <= task::REPLAY_STEPS; ++k)
            paint(replay);
        EXPECT_EQ(out.text(), summary + summary);
    }
}

TEST_F(ReplayControls, RestartWhilePausedStaysPaused)
{
    paint_times(10);
    v.set_paused(true);
    v.restart();
    EXPECT_TRUE(v.paused());
    EXPECT_FALSE(replay_timer(v).isActive());
    paint_times(3);
    EXPECT_EQ(v.replay_step(), 0u);
    v.step_once();
    EXPECT_EQ(v.replay_step(), 1u);
}

TEST(ReplayControlsWithoutIndividual, DoNothing)
{
    Visualiser v;
    v.step_once();
    v.restart();
    EXPECT_EQ(v.replay_step(), 0u);
    v.set_paused(true);
    paint(v);
    EXPECT_EQ(v.replay_step(), 0u);
}

}  // namespace
