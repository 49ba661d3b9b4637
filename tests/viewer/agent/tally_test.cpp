// The agent's status tally against the summary the replay prints.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/settings.h"
#include "engine/task_contract.h"
#include "tests/viewer/viewer_testing.h"
#include "viewer/visualiser.h"

using namespace viewer_testing;

namespace {

TEST(AgentTally, CountsFoodAndPoisonAsTheSummaryDoes)
{
    // A controller that eats different amounts of food and poison, so that
    // the two counts cannot pass for each other.
    const bool regenerate = Settings::inst()->_final_regenerate;
    Settings::inst()->_randomness_source.seed(7);
    Settings::inst()->_final_regenerate = false;
    std::unique_ptr<Individual> individual = std::make_unique<Individual>();
    Visualiser v;
    v.resize(504, 504);
    v.initiate(individual);
    EXPECT_EQ(v.tally(), "food eaten 0 · poison eaten 0 · score 0");

    CoutCapture out;
    for (uint64_t k = 0; k <= task::REPLAY_STEPS; ++k)
        paint(v);
    const std::string summary = out.text();
    const size_t at = summary.find("Eaten: food: ");
    ASSERT_NE(at, std::string::npos) << summary;
    unsigned long food = 0, poison = 0;
    ASSERT_EQ(std::sscanf(summary.c_str() + at, "Eaten: food: %lu poisson: %lu", &food, &poison), 2);
    ASSERT_NE(food, poison) << summary;
    EXPECT_EQ(v.tally(), QString("food eaten %1 · poison eaten %2 · score %3")
                             .arg(food)
                             .arg(poison)
                             .arg(double(food) - 5.0 * double(poison)));
    Settings::inst()->_final_regenerate = regenerate;
}

}  // namespace
