// The settings file as a document: nesting refused before the JSON reader
// sees it, the files that are refused by their kind or size, overrides,
// and the keys a loader warns about.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/nearest_key.h"
#include "engine/settings.h"
#include "engine/settings_document.h"

namespace {

std::string error_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ConfigError& e) {
        return e.what();
    }
    return "";
}

std::string nested(unsigned depth, char open, char close)
{
    return std::string(depth, open) + std::string(depth, close);
}

TEST(SettingsDocument, RefusesDeepNestingBeforeParsing)
{
    const std::string limit = std::to_string(MAX_SETTINGS_DEPTH);
    // Far deeper than the JSON reader's recursion could take.
    for (const std::string& text : {nested(100000, '[', ']'), "{\"a\":" + nested(MAX_SETTINGS_DEPTH, '[', ']') + "}"})
        EXPECT_EQ(error_of([&] { SettingsDocument("deep.json", text); }),
                  "deep.json: objects and arrays nested deeper than " + limit + " levels");
    // Brackets inside strings do not count, and the limit itself is fine.
    EXPECT_EQ(error_of([&] { SettingsDocument("ok.json", "{\"a\": \"" + std::string(5000, '[') + "\"}"); }), "");
    EXPECT_EQ(error_of([&] { SettingsDocument("ok.json", nested(MAX_SETTINGS_DEPTH, '[', ']')); }), "");
}

TEST(SettingsDocument, NamesTheFileAndLineOfASyntaxError)
{
    EXPECT_EQ(error_of([] { SettingsDocument("s.json", "{\n  \"a\": \n}\n"); }), "s.json(3): expected value");
}

class SettingsFiles : public testing::Test {
protected:
    std::string dir = testing::TempDir() + "settings_files_" + std::to_string(getpid());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SettingsFiles, RefusesWhatIsNotARegularFileOfBoundedSize)
{
    const std::string fifo = dir + "/fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Without a writer, reading would block forever.
    EXPECT_EQ(error_of([&] { SettingsDocument{fifo}; }),
              fifo + ": cannot open file (a FIFO, not a regular file)");
    EXPECT_EQ(error_of([&] { SettingsDocument{dir}; }), dir + ": cannot open file (a folder, not a regular file)");
    EXPECT_EQ(error_of([] { SettingsDocument{"/dev/zero"}; }),
              "/dev/zero: cannot open file (a character device, not a regular file)");

    const std::string big = dir + "/big.json";
    std::ofstream(big) << "{\"a\": \"" << std::string(MAX_SETTINGS_BYTES, 'x') << "\"}";
    EXPECT_NE(error_of([&] { SettingsDocument{big}; }).find(big + ": the file has "), std::string::npos);
}

TEST_F(SettingsFiles, OpensNamesThatAreNotValidText)
{
    const std::string odd = dir + "/set\xff.json";
    std::ofstream(odd) << "{\"a\": 1}";
    EXPECT_EQ(error_of([&] { SettingsDocument{odd}; }), "");
}

TEST(SettingsDocument, OverridesReplaceOrAddValues)
{
    SettingsDocument document("s.json", "{\"population\": {\"size\": 4}}");
    document.apply({{"population.size", "9"}, {"evolution.stop.generations", "3"}});
    EXPECT_EQ(document.tree().get<std::string>("population.size"), "9");
    EXPECT_EQ(document.tree().get<std::string>("evolution.stop.generations"), "3");
}

TEST(SettingsDocument, ListsLeafKeysAndRepeatedKeys)
{
    const SettingsDocument document("s.json", "{\"a\": {\"b\": 1, \"c\": 2, \"b\": 3}, \"d\": [1, 2], \"e\": 4, \"e\": 5}");
    EXPECT_EQ(document.leaf_keys(), (std::vector<std::string>{"a.b", "a.c", "a.b", "d.", "d.", "e", "e"}));
    EXPECT_EQ(document.repeated_keys(), (std::vector<std::string>{"a.b", "e"}));
}

// An override's value is read as the file would read the same text: what
// begins as a number must be one as JSON writes it.
TEST(SettingsDocument, OverrideNumbersAreJsonNumbersAsInTheFile)
{
    const std::pair<const char*, const char*> kept[] = {
        {"7", "7"}, {" 7", "7"}, {"-5", "-5"}, {"1e3", "1e3"}, {"0.25", "0.25"}, {"0", "0"},
        // Texts stand for their characters; words are kept for the reader to refuse.
        {"\"010\"", "010"}, {"five", "five"}, {"true", "true"}};
    for (const auto& [value, text] : kept)
        EXPECT_EQ(SettingsDocument::as_in_file("population.size", value), text) << value;
    for (const char* value : {"010", "+5", ".5", "1.", "- 5", "0x10", "5, \"seed\": 3"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(error_of([&] { SettingsDocument::as_in_file("population.size", value); }),
                  std::string("--set population.size=") + value + ": " + value +
                      " is not a number as JSON writes it; the settings file refuses it too");
    }
    // The file refuses the same numbers.
    for (const char* value : {"010", "+5", ".5", "1.", "- 5", "0x10"})
        EXPECT_NE(error_of([&] { SettingsDocument("s.json", std::string("{\"population\": {\"size\": ") + value + "}}"); }),
                  "")
            << value;
}

TEST(SettingsDocument, RemembersTheKeysOverridesGaveInTheirOrder)
{
    SettingsDocument document("s.json", "{\"population\": {\"size\": 4}}");
    document.apply({{"seed", "3"}, {"population.size", "9"}});
    EXPECT_EQ(document.overridden_keys(), (std::vector<std::string>{"seed", "population.size"}));
}

TEST(NearestKey, SuggestsAMisspeltKeyOrARightNameInTheWrongPlace)
{
    const std::vector<std::string> known = {"evolution.mutation_probability", "evolution.crossover_probability",
                                            "population.size", "seed"};
    EXPECT_EQ(nearest_key("evolution.mutation_probabilty", known), "evolution.mutation_probability");
    EXPECT_EQ(nearest_key("mutation_probability", known), "evolution.mutation_probability");
    EXPECT_EQ(nearest_key("population.szie", known), "population.size");
    EXPECT_EQ(nearest_key("colour", known), "");
}

// Words count before letters: a key that shares most of its words with a
// known key means that one, however far apart their spellings are.
TEST(NearestKey, SuggestsTheKeyThatSharesMostWords)
{
    const std::vector<std::string> known = {"network.mutation_step", "evolution.mutation_probability",
                                            "evolution.crossover_probability", "evolution.restarts", "pull",
                                            "network.hidden.weight_min", "network.hidden.weight_max"};
    const std::pair<const char*, const char*> cases[] = {
        {"evolution.mutation_rate", "evolution.mutation_probability"},
        {"mutation.probability", "evolution.mutation_probability"},
        {"evolution.crossover_rate", "evolution.crossover_probability"},
        {"network.mutation_size", "network.mutation_step"},
        {"network.hidden.weights_min", "network.hidden.weight_min"},
        {"network.hidden.weight_mx", "network.hidden.weight_max"},
        {"network.pul", "pull"},
        {"evolution.colour", ""},
    };
    for (const auto& [key, meant] : cases)
        EXPECT_EQ(nearest_key(key, known), meant) << key;
}

}  // namespace
