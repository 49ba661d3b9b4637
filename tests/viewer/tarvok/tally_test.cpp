// The tracker's status tally against the summary the replay prints: each
// kind of result counted in its own place.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>

#include "app/headless_replay.h"
#include "engine/settings.h"
#include "engine/task_contract.h"
#include "tests/viewer/viewer_testing.h"
#include "viewer/visualiser.h"

using namespace viewer_testing;

// The replay's world and steps are the individual's own; the tests read them
// as the assessment does.
class IndividualProbe {
public:
    static const Tarvok_land& world(const Individual& i) { return i._l; }
    static int step(Individual& i) { return i.eval_step(); }
};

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
    EXPECT_EQ(v.tally(), "small objects caught 0, missed 0 · big objects avoided 0, caught 0 · landed partly 0 · score 0");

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
    std::array<uint64_t, 13> counters{};
    for (const auto& [result, n] : c)
        counters[static_cast<size_t>(result + 6)] = n;
    expected << " · score " << Individual::score(counters);
    EXPECT_EQ(v.tally().toStdString(), expected.str());
}

// The pull build: objects pulled down, counted apart from the controller as
// the assessment counts them (an object resolved before it reached the
// pad's row can only have been pulled).
class Pulls : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::inst()->_pull = true;
        // The first controller from seed 1 on that pulls now and then.
        for (uint64_t seed = 1; seed <= 200 && pulls_counted_apart() < 3; ++seed) {
            Settings::inst()->_randomness_source.seed(seed);
            original = std::make_unique<Individual>();
        }
    }
    void TearDown() override { Settings::inst()->_pull = pull; }

    // The pulls of the replay's steps, counted from the world alone.
    uint64_t pulls_counted_apart() const
    {
        if (!original)
            return 0;
        std::unique_ptr<Individual> copy = original->get_copy();
        copy->prepare_replay();
        uint64_t pulls = 0;
        for (uint64_t step = 0; step <= task::REPLAY_STEPS; ++step) {
            const uint64_t height = IndividualProbe::world(*copy).getF().y;
            const int result = IndividualProbe::step(*copy);
            pulls += height > 0 && result != NOTHING;
        }
        return pulls;
    }
    const bool pull = Settings::inst()->_pull;
    std::unique_ptr<Individual> original;
};

TEST_F(Pulls, TheStatusLineCountsThePullsOfTheReplay)
{
    const uint64_t expected = pulls_counted_apart();
    ASSERT_GT(expected, 2u) << "a controller that pulls now and then";
    std::unique_ptr<Individual> copy = original->get_copy();
    Visualiser v;
    v.resize(1210, 604);
    v.initiate(copy);
    EXPECT_TRUE(v.tally().contains(" · pulled down 0 · ")) << v.tally().toStdString();
    CoutCapture out;
    for (uint64_t k = 0; k <= task::REPLAY_STEPS; ++k)
        paint(v);
    EXPECT_TRUE(v.tally().contains(QString(" · pulled down %1 · ").arg(expected))) << v.tally().toStdString();
}

// Asked for, the summary gains one line after the specified ones; not asked
// for, it is the specified summary alone, in the window as without one.
TEST_F(Pulls, TheSummaryNamesThePullsOnlyWhenAskedTo)
{
    const uint64_t expected = pulls_counted_apart();
    std::string plain, counted;
    {
        CoutCapture out;
        HeadlessReplay::run(original->get_copy());
        plain = out.text();
    }
    {
        CoutCapture out;
        HeadlessReplay::run(original->get_copy(), true);
        counted = out.text();
    }
    EXPECT_EQ(plain.find("pulled"), std::string::npos);
    EXPECT_EQ(counted, plain + "pulled down: " + std::to_string(expected) + "\n");

    std::unique_ptr<Individual> copy = original->get_copy();
    Visualiser v;
    v.resize(1210, 604);
    v.set_count_pulls(true);
    v.initiate(copy);
    CoutCapture out;
    for (uint64_t k = 0; k <= task::REPLAY_STEPS; ++k)
        paint(v);
    EXPECT_EQ(out.text(), counted);
}

}  // namespace
