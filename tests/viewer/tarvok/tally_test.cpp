// The tracker's status tally against the summary the replay prints: each
// kind of result counted in its own place.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>

#include "settings.h"
#include "task.h"
#include "viewer_testing.h"
#include "visualiser.h"

using namespace viewer_testing;

namespace {

// The summary's "Collected:" counts by result: -6 to +6, 0 for "partially
// fallen".
std::map<int, uint64_t> collected(const std::string& summary)
{
    std::map<int, uint64_t> counts;
    std::istringstream lines(summary.substr(summary.find("Collected:")));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        counts[key == "partially fallen" ? 0 : std::stoi(key)] = std::stoull(line.substr(colon + 2));
    }
    return counts;
}

TEST(TrackerTally, CountsEachKindOfResultAsTheSummaryDoes)
{
    // A controller whose replay has several kinds of result, with different
    // counts, so that a count in the wrong place shows.
    Settings::inst()->_randomness_source.seed(5);
    std::unique_ptr<Individual> individual = std::make_unique<Individual>();
    Visualiser v;
    v.resize(1210, 604);
    v.initiate(individual);
    EXPECT_EQ(v.tally(), "small objects caught 0, missed 0 · big objects avoided 0, caught 0 · landed partly 0");

    CoutCapture out;
    for (uint64_t k = 0; k <= task::REPLAY_STEPS; ++k)
        paint(v);
    std::map<int, uint64_t> c = collected(out.text());
    ASSERT_EQ(c.size(), 13u) << out.text();
    const uint64_t small_caught = c[1] + c[2] + c[3] + c[4];
    const uint64_t small_missed = c[-1] + c[-2] + c[-3] + c[-4];
    const uint64_t big_avoided = c[-5] + c[-6];
    const uint64_t big_caught = c[5] + c[6];
    const std::set<uint64_t> distinct{small_caught, small_missed, big_avoided, big_caught, c[0]};
    ASSERT_GE(distinct.size(), 4u) << out.text();

    std::ostringstream expected;
    expected << "small objects caught " << small_caught << ", missed " << small_missed << " · big objects avoided "
             << big_avoided << ", caught " << big_caught << " · landed partly " << c[0];
    EXPECT_EQ(v.tally().toStdString(), expected.str());
}

}  // namespace
