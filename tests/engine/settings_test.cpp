// The settings loader: reading order, conditional keys, conversions, and the
// refusal of settings that cannot run.

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <utility>

#include "support.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Every key in the order the loader reads it; a file that runs.
const Entries VALID = {
    {"population.size", "4"},
    {"population.parent_count", "4"},
    {"evolution.mutation_probability", "0.05"},
    {"evolution.crossover_probability", "0.5"},
    {"evolution.crossover_position_random", "false"},
    {"evolution.adult_sel_strat", "1"},
    {"evolution.adult_sel_strat_settings.children_count", "4"},
    {"evolution.adult_sel_strat_settings.adult_preserve_count", "1"},
    {"evolution.parent_sel_strat", "3"},
    {"evolution.parent_sel_strat_settings.tournament_k", "2"},
    {"pull", "false"},
    {"evolution.stop_by_gen", "true"},
    {"evolution.stop.generations", "3"},
    {"evolution.stop.fitness", "0.9"},
    {"rep_per_gen", "1"},
    {"network.internal_layers_count", "1"},
    {"network.0", "6"},
    {"seed", "7"},
};

class Loader : public EngineTest {
protected:
    void TearDown() override
    {
        std::remove(path().c_str());
        EngineTest::TearDown();
    }

    static std::string path()
    {
        // Each test runs in a process of its own, possibly beside others.
        const std::string name = "settings_test_" + std::to_string(getpid()) + ".json";
        return (std::filesystem::path(testing::TempDir()) / name).string();
    }

    // Writes the entries as nested JSON; an empty value leaves the key out.
    static std::string write(const Entries& entries)
    {
        boost::property_tree::ptree tree;
        for (const auto& [key, value] : entries)
            if (!value.empty())
                tree.put(key, value);
        boost::property_tree::write_json(path(), tree);
        return path();
    }

    // VALID with some keys changed ("" removes a key).
    static Entries with(const Entries& changes)
    {
        Entries out = VALID;
        for (const auto& [key, value] : changes) {
            bool found = false;
            for (auto& entry : out)
                if (entry.first == key) {
                    entry.second = value;
                    found = true;
                }
            if (!found)
                out.emplace_back(key, value);
        }
        return out;
    }

    // Loads and returns the error text, or "" when the file loaded.
    static std::string load(const Entries& entries)
    {
        const std::string file = write(entries);
        try {
            settings().load(file);
        } catch (const ConfigError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(Loader, ReadsEveryKey)
{
    ASSERT_EQ(load(with({{"evolution.stop_by_gen", "false"}, {"pull", "true"}})), "");
    const Settings& s = settings();
    EXPECT_EQ(s._individual_count, 4u);
    EXPECT_EQ(s._parent_count, 4u);
    EXPECT_EQ(s._mutation_probability, 0.05f);
    EXPECT_EQ(s._crossover_probability, 0.5f);
    EXPECT_FALSE(s._crossover_position_random);
    EXPECT_EQ(s._adult_sel_strat, FULL_GEN_REPLACE);
    EXPECT_EQ(s._children_count, 4u);
    EXPECT_EQ(s._adult_preserve_count, 1u);
    EXPECT_EQ(s._parent_sel_strat, TOURNAMENT);
    EXPECT_EQ(s._tournament_k, 2u);
    EXPECT_TRUE(s._pull);
    EXPECT_FALSE(s._stop_by_gen);
    EXPECT_EQ(s._generations, 3u);
    EXPECT_EQ(s._fitness, 0.9f);
    EXPECT_EQ(s._rep_per_gen, 1u);
    EXPECT_EQ(s._internal_layers_count, 1u);
    EXPECT_EQ(s._internal_layers_sizes, std::vector<uint64_t>{6});
    EXPECT_EQ(s._seed, 7u);
    EXPECT_TRUE(s._randomness_source == draws::Generator(7u));
}

TEST_F(Loader, ReportsTheFirstMissingKeyInReadingOrder)
{
    // With every key from position i on missing, the one at i is reported.
    for (uint64_t i = 0; i < VALID.size(); ++i) {
        Settings::recreate();
        Entries entries = VALID;
        for (uint64_t j = i; j < entries.size(); ++j)
            entries[j].second = "";
        EXPECT_EQ(load(entries), "No such node (" + VALID[i].first + ")");
    }
}

TEST_F(Loader, ReadsTheTournamentSizeOnlyForTournaments)
{
    const std::string key = "evolution.parent_sel_strat_settings.tournament_k";
    EXPECT_EQ(load(with({{key, ""}})), "No such node (" + key + ")");

    Settings::recreate();
    ASSERT_EQ(load(with({{key, ""}, {"evolution.parent_sel_strat", "1"}})), "");
    EXPECT_EQ(settings()._tournament_k, 8u);
}

TEST_F(Loader, ReadsTheHiddenLayerSizeOnlyForOneHiddenLayer)
{
    ASSERT_EQ(load(with({{"network.internal_layers_count", "2"}, {"network.1", "5"}})), "");
    EXPECT_TRUE(settings()._internal_layers_sizes.empty());

    Settings::recreate();
    EXPECT_EQ(load(with({{"network.0", ""}})), "No such node (network.0)");
}

TEST_F(Loader, ConvertsBooleansFromTheirWordsAndDigits)
{
    const struct {
        const char* text;
        bool value;
    } accepted[] = {{"true", true}, {"1", true}, {"false", false}, {"0", false}};
    for (const auto& c : accepted) {
        Settings::recreate();
        ASSERT_EQ(load(with({{"pull", c.text}})), "") << c.text;
        EXPECT_EQ(settings()._pull, c.value) << c.text;
    }
    Settings::recreate();
    const std::string error = load(with({{"pull", "yes"}}));
    EXPECT_NE(error.find("conversion of data to type"), std::string::npos) << error;
    EXPECT_NE(error.find("pull"), std::string::npos) << error;
}

TEST_F(Loader, WrapsNegativeCountsAndSeeds)
{
    ASSERT_EQ(load(with({{"rep_per_gen", "-1"}, {"seed", "4294967301"}})), "");
    EXPECT_EQ(settings()._rep_per_gen, UINT64_MAX);
    EXPECT_EQ(settings()._seed, 4294967301u);
    EXPECT_TRUE(settings()._randomness_source == draws::Generator(5u)) << "seed modulo 2^32";
}

TEST_F(Loader, RefusesValuesThatDoNotConvert)
{
    for (const char* text : {"20.5", "20x"}) {
        Settings::recreate();
        const std::string error = load(with({{"population.size", text}}));
        EXPECT_NE(error.find("conversion of data to type"), std::string::npos) << error;
        EXPECT_NE(error.find("population.size"), std::string::npos) << error;
    }
}

TEST_F(Loader, KeepsStrategyNumbersForTheDispatchers)
{
    ASSERT_EQ(load(with({{"evolution.adult_sel_strat", "9"}, {"evolution.parent_sel_strat", "4294967295"}})), "");
    EXPECT_EQ(uint32_t(settings()._adult_sel_strat), 9u);
    EXPECT_EQ(uint32_t(settings()._parent_sel_strat), 4294967295u);
}

struct Runnable {
    const char* what;
    Entries changes;
    const char* key;    // the key the refusal names, nullptr when accepted
    const char* value;  // and the value it names
};

class RunnableSettings : public Loader, public testing::WithParamInterface<Runnable> {};

TEST_P(RunnableSettings, AreAcceptedOrRefusedNamingKeyAndValue)
{
    const Runnable& c = GetParam();
    const std::string error = load(with(c.changes));
    if (!c.key) {
        EXPECT_EQ(error, "") << c.what;
        return;
    }
    EXPECT_NE(error.find(std::string("\"") + c.key + "\""), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.value), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(path()), std::string::npos) << c.what << ": " << error;
}

const char* const CHILDREN = "evolution.adult_sel_strat_settings.children_count";
const char* const PRESERVE = "evolution.adult_sel_strat_settings.adult_preserve_count";
const char* const ADULT = "evolution.adult_sel_strat";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnableSettings,
    testing::Values(
        Runnable{"no population", {{"population.size", "0"}}, "population.size", "0"},
        Runnable{"no parents", {{"population.parent_count", "0"}}, "population.parent_count", "0"},
        Runnable{"replacement short of children", {{ADULT, "2"}, {CHILDREN, "3"}}, CHILDREN, "3"},
        Runnable{"replacement with enough children", {{ADULT, "5"}, {CHILDREN, "4"}}, nullptr, nullptr},
        Runnable{"mixing short of children", {{ADULT, "3"}, {PRESERVE, "1"}, {CHILDREN, "2"}}, CHILDREN, "2"},
        Runnable{"mixing with enough children", {{ADULT, "6"}, {PRESERVE, "1"}, {CHILDREN, "3"}}, nullptr, nullptr},
        Runnable{"mixing that preserves everyone", {{ADULT, "3"}, {PRESERVE, "9"}, {CHILDREN, "0"}}, nullptr, nullptr},
        Runnable{"negative mutation", {{"evolution.mutation_probability", "-0.1"}},
                 "evolution.mutation_probability", "-0.1"},
        Runnable{"endless mutation", {{"evolution.mutation_probability", "1"}},
                 "evolution.mutation_probability", "1"},
        Runnable{"no mutation", {{"evolution.mutation_probability", "0"}}, nullptr, nullptr},
        Runnable{"crossover above 1", {{"evolution.crossover_probability", "1.5"}},
                 "evolution.crossover_probability", "1.5"},
        Runnable{"crossover always", {{"evolution.crossover_probability", "1"}}, nullptr, nullptr},
        Runnable{"no generations", {{"evolution.stop.generations", "0"}}, "evolution.stop.generations", "0"},
        Runnable{"no generations when stopping by fitness",
                 {{"evolution.stop.generations", "0"}, {"evolution.stop_by_gen", "false"}}, nullptr, nullptr},
        Runnable{"more memory than the machine has",
                 {{"population.size", "1000000000000000"}, {CHILDREN, "1000000000000000"}},
                 "population.size", "1000000000000000"}),
    [](const testing::TestParamInfo<Runnable>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(Loader, NamesAFileItCannotOpen)
{
    const std::string missing = path() + ".missing";
    try {
        settings().load(missing);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const ConfigError& e) {
        EXPECT_EQ(std::string(e.what()), missing + ": cannot open file");
    }
}

}  // namespace
