// The six adult-selection strategies on four adults and six children with
// chosen fitness values. Individuals are followed by name: a0..a3 are the
// adults, c0..c5 the children, "-" an entry whose child was moved out.

#include <algorithm>
#include <set>

#include "tests/engine/support.h"

namespace {

const std::vector<float> ADULTS = {3, 9, 1, 7};           // best first: a1 a3 a0 a2
const std::vector<float> CHILDREN = {2, 8, 6, 10, 4, 5};  // best first: c3 c1 c2 c5 c4 c0

using Names = std::vector<std::string>;

class AdultSelection : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        p = population(ADULTS);
        add_children(*p, CHILDREN);
        PopulationProbe probe(*p);
        for (uint64_t i = 0; i < ADULTS.size(); ++i)
            name[probe.genome()[i]->id()] = "a" + std::to_string(i);
        for (uint64_t i = 0; i < CHILDREN.size(); ++i)
            name[probe.children()[i]->id()] = "c" + std::to_string(i);
    }

    Names names(const std::vector<std::unique_ptr<Individual>>& list)
    {
        Names out;
        for (uint64_t id : ids(list))
            out.push_back(id ? name.at(id) : "-");
        return out;
    }

    std::unique_ptr<Population> p;
    std::map<uint64_t, std::string> name;
};

struct FixedCase {
    uint32_t strategy;
    uint64_t preserve;
    Names adults;
    Names children_left;
};

class AdultSelectionWithoutDraws : public AdultSelection,
                                   public testing::WithParamInterface<FixedCase> {};

TEST_P(AdultSelectionWithoutDraws, MovesTheExpectedIndividuals)
{
    const FixedCase& c = GetParam();
    settings()._adult_preserve_count = c.preserve;
    const draws::Generator before = generator();
    PopulationProbe probe(*p);
    probe.adult_selection(c.strategy);
    EXPECT_EQ(names(probe.genome()), c.adults);
    EXPECT_EQ(names(probe.children()), c.children_left);
    EXPECT_TRUE(generator() == before) << "this strategy draws nothing";
}

INSTANTIATE_TEST_SUITE_P(
    ChosenFitness, AdultSelectionWithoutDraws,
    testing::Values(
        // FULL_GEN_REPLACE: the first n children in order, the rest dropped.
        FixedCase{1, 2, {"c0", "c1", "c2", "c3"}, {"-", "-", "-", "-", "c4", "c5"}},
        // FULL_GEN_REPLACE_MOD keeps the two best adults whatever the
        // preserve count, and skips children 0 and 1.
        FixedCase{4, 2, {"a1", "a3", "c2", "c3"}, {"c0", "c1", "-", "-", "c4", "c5"}},
        FixedCase{4, 0, {"a1", "a3", "c2", "c3"}, {"c0", "c1", "-", "-", "c4", "c5"}},
        FixedCase{4, 9, {"a1", "a3", "c2", "c3"}, {"c0", "c1", "-", "-", "c4", "c5"}},
        // OVER_PRODUCTION_MOD: the n best children, best first; no adult
        // survives, however fit.
        FixedCase{5, 2, {"c3", "c1", "c2", "c5"}, {"-", "-", "-", "-", "c4", "c0"}},
        // GENERATIONAL_MIXING_MOD: the p best adults, then the best children.
        FixedCase{6, 2, {"a1", "a3", "c3", "c1"}, {"-", "-", "c2", "c5", "c4", "c0"}},
        FixedCase{6, 0, {"c3", "c1", "c2", "c5"}, {"-", "-", "-", "-", "c4", "c0"}},
        FixedCase{6, 4, {"a1", "a3", "a0", "a2"}, {"c3", "c1", "c2", "c5", "c4", "c0"}},
        FixedCase{6, 7, {"a1", "a3", "a0", "a2"}, {"c3", "c1", "c2", "c5", "c4", "c0"}}));

TEST_F(AdultSelection, OverProductionShufflesTheChildrenAndTakesTheFirstN)
{
    draws::Generator oracle = generator();
    Names shuffled = {"c0", "c1", "c2", "c3", "c4", "c5"};
    draws::shuffle(oracle, shuffled);

    PopulationProbe probe(*p);
    probe.adult_selection(2);
    EXPECT_EQ(names(probe.genome()), Names(shuffled.begin(), shuffled.begin() + 4));
    EXPECT_EQ(names(probe.children()), (Names{"-", "-", "-", "-", shuffled[4], shuffled[5]}));
    EXPECT_TRUE(generator() == oracle);
}

// Generational mixing as its steps say: shuffle the adults, children replace
// adults from position p on, the remaining children from position
// _individual_count - p (unsigned) on are appended, shuffle again, and the
// list is cut to _individual_count.
class GenerationalMixing : public AdultSelection, public testing::WithParamInterface<uint64_t> {};

TEST_P(GenerationalMixing, PoolsPreservedAdultsWithChildrenInDrawOrder)
{
    const uint64_t preserve = GetParam();
    settings()._adult_preserve_count = preserve;
    const uint64_t n = ADULTS.size();

    draws::Generator oracle = generator();
    Names adults = {"a0", "a1", "a2", "a3"};
    Names children = {"c0", "c1", "c2", "c3", "c4", "c5"};
    draws::shuffle(oracle, adults);
    for (uint64_t i = preserve; i < n; ++i)
        adults[i] = children[i - preserve];
    for (uint64_t i = n - preserve; i < children.size(); ++i)  // wraps for preserve > n
        adults.push_back(children[i]);
    draws::shuffle(oracle, adults);
    adults.resize(std::min<uint64_t>(adults.size(), n));

    PopulationProbe probe(*p);
    probe.adult_selection(3);
    EXPECT_EQ(names(probe.genome()), adults);
    EXPECT_TRUE(generator() == oracle);
}

// 0: no adult survives; 2: the usual case; 4: every adult and child in the
// pool; 5: more than the population, so no child enters.
INSTANTIATE_TEST_SUITE_P(PreserveCounts, GenerationalMixing, testing::Values(0, 2, 4, 5));

TEST_F(EngineTest, SortingStrategiesKeepOneOfEquallyFitAdults)
{
    auto p = population({5, 1, 5, 5});
    PopulationProbe probe(*p);
    add_children(*p, {0, 0, 0, 0});
    const std::set<uint64_t> fit = {probe.genome()[0]->id(), probe.genome()[2]->id(),
                                    probe.genome()[3]->id()};
    probe.adult_selection(4);
    EXPECT_TRUE(fit.count(probe.genome()[0]->id()));
    EXPECT_TRUE(fit.count(probe.genome()[1]->id()));
    EXPECT_NE(probe.genome()[0]->id(), probe.genome()[1]->id());
}

TEST_F(EngineTest, UnknownAdultStrategyIsReportedAsSignedNumber)
{
    auto p = population({1, 2});
    add_children(*p, {3, 4});
    PopulationProbe probe(*p);
    for (const auto& [stored, text] : {std::pair<uint32_t, const char*>{0, "0"}, {7, "7"},
                                       {4294967295u, "-1"}}) {
        try {
            probe.adult_selection(stored);
            ADD_FAILURE() << "strategy " << stored << " accepted";
        } catch (const StrategyError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("no adult strategy selected: ") + text);
        }
    }
}

}  // namespace
