// The settings loader: reading order, conditional keys, conversions, and the
// refusal of settings that cannot run.

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <utility>

#include "engine/settings_document.h"
#include "tests/engine/support.h"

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

// Fixture for the loader tests. A test describes a file as changes to VALID; with() applies them,
// write() turns the result into JSON and load() reads it back, giving the error text or "" on
// success. Tests that need exact text, such as repeated keys, skip the file and go through
// error_of_load() or a SettingsDocument. The settings are one shared object, so a test that loads
// several times calls Settings::recreate() in between when it needs a fresh start.
class Loader : public EngineTest {
protected:
    void TearDown() override
    {
        // Tests that never wrote the file are fine here, since removing a missing file only
        // returns an error code.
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
        // put() splits a key at its dots, so "population.size" becomes a member "size" inside an
        // object "population". The tree stores text, and write_json quotes it, so the loader meets
        // "4" rather than a bare 4.
        for (const auto& [key, value] : entries)
            if (!value.empty())
                tree.put(key, value);
        boost::property_tree::write_json(path(), tree);
        return path();
    }

    // VALID with some keys changed ("" removes a key).
    static Entries with(const Entries& changes)
    {
        // Changes are made in place and keep VALID's order. A key that VALID lacks, such as
        // network.1, goes to the end.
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

    // Catches ConfigError alone, so an exception of another type still fails the test. The
    // warnings that load() returns are dropped here.
    static std::string error_of_load(const SettingsDocument& document)
    {
        try {
            settings().load(document);
        } catch (const ConfigError& e) {
            return e.what();
        }
        return "";
    }
    // The name given to the document is what messages start with, so errors from this overload
    // begin with "s.json: ".
    static std::string error_of_load(const std::string& text) { return error_of_load(SettingsDocument("s.json", text)); }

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
    // Both switches are turned away from VALID's values. The generation count is still read and
    // checked below, although stopping is by fitness.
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
    // Loading must also seed the shared generator, not merely store the number.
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
        EXPECT_EQ(load(entries), path() + ": No such node (" + VALID[i].first + ")");
    }
}

TEST_F(Loader, ReadsTheTournamentSizeOnlyForTournaments)
{
    const std::string key = "evolution.parent_sel_strat_settings.tournament_k";
    // VALID selects strategy 3, the tournament, so here the size is required.
    EXPECT_EQ(load(with({{key, ""}})), path() + ": No such node (" + key + ")");

    Settings::recreate();
    ASSERT_EQ(load(with({{key, ""}, {"evolution.parent_sel_strat", "1"}})), "");
    // With another strategy the key may be missing, and the size stays at the 8 that fresh
    // settings hold.
    EXPECT_EQ(settings()._tournament_k, 8u);
}

TEST_F(Loader, ReadsTheHiddenLayerSizeOnlyForOneHiddenLayer)
{
    ASSERT_EQ(load(with({{"network.internal_layers_count", "2"}, {"network.1", "5"}})), "");
    // With two layers the sizes are not read at all, even though the file gives both network.0 and
    // network.1.
    EXPECT_TRUE(settings()._internal_layers_sizes.empty());

    Settings::recreate();
    // VALID has one hidden layer, which makes its size a required key.
    EXPECT_EQ(load(with({{"network.0", ""}})), path() + ": No such node (network.0)");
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
    // A value that does not convert is quoted in the message, unlike a number that is refused for
    // its size or sign.
    EXPECT_EQ(load(with({{"pull", "yes"}})), path() + ": \"pull\" is \"yes\": expected true or false");
}

TEST_F(Loader, WrapsSeedsAndStrategiesButRefusesNegativeCounts)
{
    ASSERT_EQ(load(with({{"seed", "-1"}})), "");
    // The text -1 wraps to the largest 64-bit number, 2^64 - 1.
    EXPECT_EQ(settings()._seed, UINT64_MAX);
    Settings::recreate();
    // 4294967301 is 2^32 + 5, so the generator must equal one seeded with 5.
    ASSERT_EQ(load(with({{"seed", "4294967301"}})), "");
    EXPECT_TRUE(settings()._randomness_source == draws::Generator(5u)) << "seed modulo 2^32";

    const char* const counts[] = {"population.size",
                                  "population.parent_count",
                                  "evolution.adult_sel_strat_settings.children_count",
                                  "evolution.adult_sel_strat_settings.adult_preserve_count",
                                  "evolution.parent_sel_strat_settings.tournament_k",
                                  "evolution.stop.generations",
                                  "rep_per_gen",
                                  "network.internal_layers_count",
                                  "network.0"};
    // Each count is tried with a small negative number, the smallest 64-bit one, and one behind a
    // blank. The message repeats the value as written, blank included, so none of them may wrap to
    // a huge count the way a seed does.
    for (const char* key : counts)
        for (const char* value : {"-5", "-9223372036854775808", " -1"}) {
            Settings::recreate();
            EXPECT_EQ(load(with({{key, value}})), path() + ": \"" + key + "\" is " + value +
                                                      ": expected a whole number, not below 0");
        }
    Settings::recreate();
    EXPECT_EQ(load(with({{"rep_per_gen", "-0"}})), "") << "minus zero is zero";
}

TEST_F(Loader, RefusesValuesThatDoNotConvertNamingKeyValueAndWhatWasExpected)
{
    const struct {
        const char* key;
        const char* value;
        const char* expected;
    } cases[] = {{"population.size", "20.5", "expected a whole number"},
                 {"population.size", "20x", "expected a whole number"},
                 {"evolution.mutation_probability", "often", "expected a number"},
                 {"evolution.stop_by_gen", "yes", "expected true or false"}};
    // Text after a valid beginning is refused as well: 20x must not be read as 20, nor 20.5 cut to
    // 20.
    for (const auto& c : cases) {
        Settings::recreate();
        EXPECT_EQ(load(with({{c.key, c.value}})), path() + ": \"" + c.key + "\" is \"" + c.value + "\": " + c.expected);
    }
}

// Counts so large that a generation would run for days are refused with the
// limit; so are combinations whose work per generation is as large.
TEST_F(Loader, RefusesCountsBeyondWhatCanRun)
{
    // The first four cases break the limit of a single key. 4294967297 is 2^32 + 1, which would
    // turn into a harmless-looking 1 if it were cut to 32 bits. The last two fail for the work
    // that several counts make together: 10^8 parents with tournaments of 10^6 come to 10^14
    // draws, and the message must name the counts involved.
    const struct {
        Entries changes;
        std::vector<std::string> named;  // in this order
    } cases[] = {
        {{{"evolution.parent_sel_strat_settings.tournament_k", "4294967297"}},
         {"\"evolution.parent_sel_strat_settings.tournament_k\" is 4294967297", "at most 1000000"}},
        {{{"rep_per_gen", "18446744073709551615"}}, {"\"rep_per_gen\" is 18446744073709551615", "at most"}},
        {{{"population.size", "100000000"}}, {"\"population.size\" is 100000000", "at most 10000000"}},
        {{{"network.0", "1000000000"}}, {"\"network.0\" is 1000000000", "at most"}},
        {{{"population.size", "1000000"}, {"evolution.adult_sel_strat_settings.children_count", "1000000"},
          {"population.parent_count", "10"}, {"rep_per_gen", "1000000"}},
         {"world steps", "\"population.size\" 1000000", "\"rep_per_gen\" 1000000"}},
        {{{"population.parent_count", "100000000"}, {"evolution.parent_sel_strat_settings.tournament_k", "1000000"}},
         {"draws", "\"population.parent_count\" 100000000",
          "\"evolution.parent_sel_strat_settings.tournament_k\" 1000000"}},
    };
    for (const auto& c : cases) {
        Settings::recreate();
        const std::string error = load(with(c.changes));
        EXPECT_EQ(error.rfind(path() + ": ", 0), 0u) << error;
        size_t at = 0;
        for (const std::string& part : c.named) {
            // Each search starts where the previous part was found, so the parts have to appear in
            // the listed order.
            at = error.find(part, at);
            ASSERT_NE(at, std::string::npos) << "\"" << part << "\" not in: " << error;
        }
    }
}

TEST_F(Loader, KeepsStrategyNumbersForTheDispatchers)
{
    // Loading accepts numbers that stand for no strategy, up to the largest 32-bit value. The
    // refusal comes when a generation uses them, as a StrategyError.
    ASSERT_EQ(load(with({{"evolution.adult_sel_strat", "9"}, {"evolution.parent_sel_strat", "4294967295"}})), "");
    EXPECT_EQ(uint32_t(settings()._adult_sel_strat), 9u);
    EXPECT_EQ(uint32_t(settings()._parent_sel_strat), 4294967295u);
}

// One variation of VALID together with the outcome expected of it. A null key means that the file
// must load.
struct Runnable {
    // Serves in failure messages and, with its blanks replaced, as the test's name, so it must be
    // unique and made of letters, digits and blanks.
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
    // Returns before the checks below, which would build a std::string from a null pointer.
    if (!c.key) {
        EXPECT_EQ(error, "") << c.what;
        return;
    }
    // The quotes are part of the search, so a longer key that merely contains this one does not
    // match.
    EXPECT_NE(error.find(std::string("\"") + c.key + "\""), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.value), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(path()), std::string::npos) << c.what << ": " << error;
}

// Short names for the long keys that the cases below repeat.
const char* const CHILDREN_KEY = "evolution.adult_sel_strat_settings.children_count";
const char* const PRESERVE = "evolution.adult_sel_strat_settings.adult_preserve_count";
const char* const ADULT = "evolution.adult_sel_strat";

// VALID has four adults, and the cases sit on both sides of each limit. Replacement with 3
// children is too few and 4 is enough. Mixing counts the preserved adults as well: 1 + 2 = 3 is
// refused, 1 + 3 = 4 is accepted, and preserving 9 needs no children at all. A mutation
// probability of 1 is refused because mutation repeats until a trial fails, which would never
// happen; a crossover probability of 1 is a single trial and is fine.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnableSettings,
    testing::Values(
        Runnable{"no population", {{"population.size", "0"}}, "population.size", "0"},
        Runnable{"no parents", {{"population.parent_count", "0"}}, "population.parent_count", "0"},
        Runnable{"replacement short of children", {{ADULT, "2"}, {CHILDREN_KEY, "3"}}, CHILDREN_KEY, "3"},
        Runnable{"replacement with enough children", {{ADULT, "5"}, {CHILDREN_KEY, "4"}}, nullptr, nullptr},
        Runnable{"mixing short of children", {{ADULT, "3"}, {PRESERVE, "1"}, {CHILDREN_KEY, "2"}}, CHILDREN_KEY, "2"},
        Runnable{"mixing with enough children", {{ADULT, "6"}, {PRESERVE, "1"}, {CHILDREN_KEY, "3"}}, nullptr, nullptr},
        Runnable{"mixing that preserves everyone", {{ADULT, "3"}, {PRESERVE, "9"}, {CHILDREN_KEY, "0"}}, nullptr, nullptr},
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
                 {{"population.size", "1000000000000000"}, {CHILDREN_KEY, "1000000000000000"}},
                 "population.size", "1000000000000000"}),
    [](const testing::TestParamInfo<Runnable>& info) {
        // Test names may not contain blanks, so each becomes an underscore: "no parents" is listed
        // as no_parents.
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

// The text of a valid file with `extra` members added to the top-level
// object, and the file's members renamed as given.
std::string text_with(const std::string& extra, const Entries& renames = {})
{
    boost::property_tree::ptree tree;
    for (const auto& [key, value] : VALID) {
        std::string name = key;
        for (const auto& [from, to] : renames)
            if (key == from)
                name = to;
        // A renamed member is stored only under its new name, so the required key is really absent
        // from the text.
        tree.put(name, value);
    }
    std::ostringstream out;
    boost::property_tree::write_json(out, tree);
    std::string text = out.str();
    // The tree's own opening brace is cut off and a new one put in front of the extra members.
    // They therefore come before the file's: an extra "seed": 9 precedes VALID's seed of 7. Adding
    // the repeat to the tree would not work, because put() overwrites an existing key.
    return "{" + extra + (extra.empty() ? "" : ",") + text.substr(text.find('{') + 1);
}

TEST_F(Loader, WarnsOfUnknownAndRepeatedKeysButRuns)
{
    const std::vector<std::string> warnings = settings().load(SettingsDocument(
        "s.json", text_with("\"mutation_probabilty\": 0.5, \"colour\": \"red\", \"seed\": 9")));
    // The whole list is compared, so the order matters too: unknown keys in file order, then
    // repeated ones. "colour" resembles no known key and gets no suggestion.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "s.json: unknown key \"mutation_probabilty\" is ignored (did you mean "
                  "\"evolution.mutation_probability\"?)",
                  "s.json: unknown key \"colour\" is ignored",
                  "s.json: key \"seed\" is given more than once; the first value counts"}));
    EXPECT_EQ(settings()._seed, 9u) << "the first value counts";
}

TEST_F(Loader, NamesTheMisspeltKeyWhenARequiredKeyIsMissing)
{
    // The misspelt key alone would only cause a warning. Here the right one is missing as well, so
    // the error points to the likely culprit.
    EXPECT_EQ(error_of_load(text_with("", {{"evolution.mutation_probability", "evolution.mutation_probabilty"}})),
              "s.json: No such node (evolution.mutation_probability); the file has "
              "\"evolution.mutation_probabilty\"");
}

TEST_F(Loader, OverridesActAsIfTheFileSaidSo)
{
    SettingsDocument edited("s.json", text_with("", {}));
    // The bad value shows that an override is converted and refused just like text from the file.
    edited.apply({{"population.size", "3"}, {"rep_per_gen", "x"}});
    EXPECT_EQ(error_of_load(edited), "s.json: \"rep_per_gen\" is \"x\": expected a whole number");
    Settings::recreate();
    // A second apply() builds on the first: rep_per_gen is replaced, while population.size keeps
    // the 3 given before, as the checks below confirm.
    edited.apply({{"rep_per_gen", "2"}});
    ASSERT_EQ(error_of_load(edited), "");
    EXPECT_EQ(settings()._individual_count, 3u);
    EXPECT_EQ(settings()._rep_per_gen, 2u);
}

// A number that does not fit a float is said to be one; "nan", which the
// conversion would take, is no number of a settings file.
TEST_F(Loader, RefusesNumbersBeyondAFloatAsSuch)
{
    const std::string beyond = ": out of range for a float, whose largest is 3.4028235e+38";
    // 1e400 is too large even for a double and must still get the float message. 1e39x is not a
    // number at all, so its form is reported rather than its size.
    const std::pair<const char*, std::string> cases[] = {
        {"1e39", "\"evolution.stop.fitness\" is 1e39" + beyond},
        {"-1e39", "\"evolution.stop.fitness\" is -1e39" + beyond},
        {"1e400", "\"evolution.stop.fitness\" is 1e400" + beyond},
        {"nan", "\"evolution.stop.fitness\" is \"nan\": expected a number"},
        {"inf", "\"evolution.stop.fitness\" is \"inf\": expected a number"},
        {"1e39x", "\"evolution.stop.fitness\" is \"1e39x\": expected a number"},
    };
    for (const auto& [value, message] : cases) {
        Settings::recreate();
        EXPECT_EQ(load(with({{"evolution.stop.fitness", value}})), path() + ": " + message);
    }
    Settings::recreate();
    // Just under the largest float, so it loads.
    EXPECT_EQ(load(with({{"evolution.stop.fitness", "3.4e38"}})), "");
    // Far below the smallest positive float, about 1.4e-45. Losing a value to 0 is accepted,
    // whereas exceeding the range is not.
    EXPECT_EQ(load(with({{"evolution.stop.fitness", "1e-50"}})), "") << "too small rounds to 0, as written";
}

// A refusal by a rule between keys is blamed on the key a --set gave, so
// that the message names the override rather than the file's value it
// clashes with; without one, on the key the rule names.
TEST_F(Loader, BlamesARuleBetweenKeysOnTheKeyAnOverrideGave)
{
    // Each case starts from the same failing file and differs only in its overrides. In "other
    // strategy" both overridden keys take part in the rule, and the population size is the one
    // blamed.
    const struct {
        const char* what;
        std::vector<Override> overrides;
        const char* blamed;
    } cases[] = {
        {"no override", {}, CHILDREN_KEY},
        {"more adults", {{"population.size", "9"}}, "population.size"},
        {"other strategy", {{"evolution.adult_sel_strat", "2"}, {"population.size", "9"}}, "population.size"},
        {"fewer children", {{CHILDREN_KEY, "1"}}, CHILDREN_KEY},
        {"an override the rule does not involve", {{"seed", "3"}}, CHILDREN_KEY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::recreate();
        // Four adults, two children: too few for full replacement.
        SettingsDocument document(write(with({{CHILDREN_KEY, "2"}})));
        // With population.size overridden to 9, the rule compares 2 children with 9 adults instead
        // of 4 and still fails, so every case ends in a refusal.
        document.apply(c.overrides);
        try {
            settings().load(document);
            ADD_FAILURE() << "loaded";
        } catch (const ConfigError& e) {
            // The exception carries the blamed key apart from its text. The text starts with the
            // children count in every case, even where key() names the population size.
            EXPECT_EQ(e.key(), c.blamed) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(path() + ": \"" + std::string(CHILDREN_KEY) + "\" is ", 0), 0u)
                << e.what();
        }
    }
}

// The islands multiply a generation's work and memory: they are named with
// the other counts.
TEST_F(Loader, NamesTheIslandsThatMultiplyAGenerationsWorkAndMemory)
{
    // The counts are chosen so that the islands matter: 10000 islands of 1000 adults at 1000000
    // runs each make 10^13 runs. In the second case preserving all 10^7 adults lets the children
    // count be 0, so the rule on too few children does not get in first.
    const struct {
        Entries changes;
        const char* kind;
    } cases[] = {
        {{{"population.size", "1000"}, {CHILDREN_KEY, "1000"}, {"rep_per_gen", "1000000"},
          {"evolution.islands.count", "10000"}},
         "world steps"},
        // 10^11 individuals' work, far more than any machine's memory for
        // three times as many.
        {{{"population.size", "10000000"}, {ADULT, "6"}, {PRESERVE, "10000000"}, {CHILDREN_KEY, "0"},
          {"rep_per_gen", "1"}, {"evolution.islands.count", "10000"}},
         "GiB of memory"},
    };
    for (const auto& c : cases) {
        Settings::recreate();
        const std::string error = load(with(c.changes));
        EXPECT_NE(error.find(c.kind), std::string::npos) << error;
        EXPECT_NE(error.find("\"evolution.islands.count\" "), std::string::npos) << error;
    }
}

TEST_F(Loader, KnowsEveryKeyItReadsAndTheEffectiveValues)
{
    // Written as 5e-2, the probability must be reported as 0.05, the text that VALID uses, since
    // values are given in their shortest form and not as the file spelled them.
    ASSERT_EQ(load(with({{"evolution.mutation_probability", "5e-2"}})), "");
    std::vector<std::pair<std::string, std::string>> seen;
    settings().visit_keys([&](const char* key, const std::string& json) { seen.emplace_back(key, json); });
    // The file's keys, then the optional ones of restarts and islands.
    std::vector<std::pair<std::string, std::string>> expected(VALID.begin(), VALID.end());
    // VALID sets none of these, so the values are the defaults. An optional key without a value is
    // still visited, with empty text.
    expected.insert(expected.end(), {{"evolution.restarts", "1"},
                                     {"evolution.restart_choice_runs", ""},  // absent
                                     {"evolution.islands.count", "1"},
                                     {"evolution.islands.migration_interval", "10"},
                                     {"evolution.islands.migrants", "1"}});
    // Stops the test on a different length, because the loop below indexes both lists together.
    ASSERT_EQ(seen.size(), expected.size());
    for (uint64_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, expected[i].first);
        EXPECT_EQ(seen[i].second, expected[i].second) << seen[i].first << ": the shortest text of the same value";
    }
}

TEST_F(Loader, NamesAFileItCannotOpen)
{
    // Derived from this process's own path, so no other test run will have created it.
    const std::string missing = path() + ".missing";
    try {
        settings().load(missing);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const ConfigError& e) {
        // The reason in brackets is the system's own text for a missing file, so the message tells
        // it apart from other causes of a failed open.
        EXPECT_EQ(std::string(e.what()), missing + ": cannot open file (No such file or directory)");
    }
}

}  // namespace
