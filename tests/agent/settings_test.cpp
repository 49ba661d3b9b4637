// The agent program's reading of its settings and the settings it refuses.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/settings.h"

namespace {

// REP, COUNT and SIZE stand where numbers belong, so the text is valid JSON only once all three
// are replaced. The second layer size, 3, is there to show that sizes beyond the count are not
// read.
const char* const BASE = R"({
  "population": {"size": 10, "parent_count": 10},
  "evolution": {
    "mutation_probability": 0.5, "crossover_probability": 0.1, "crossover_position_random": false,
    "adult_sel_strat": 1, "adult_sel_strat_settings": {"children_count": 10, "adult_preserve_count": 2},
    "parent_sel_strat": 3, "parent_sel_strat_settings": {"tournament_k": 3},
    "stop_by_gen": true, "stop": {"generations": 5, "fitness": 1}
  },
  "rep_per_gen": REP,
  "network": {"internal_layers_count": COUNT, "0": SIZE, "1": 3},
  "seed": 4,
  "final_regenerate": false
})";

// Replaces the first occurrence only and works on its own copy of the text. The sought text must
// be present: otherwise find() gives npos and replace() throws std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

class AgentSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::recreate();
        // mkstemp writes the unique name over the X's, so it needs a writable array rather than a
        // string literal. It also creates and opens the file; the descriptor is closed because the
        // tests write to the file by its name.
        char name[] = "/tmp/agent-settings-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_NE(fd, -1);
        close(fd);
        _path = name;
    }
    void TearDown() override { std::remove(_path.c_str()); }

    // Loads BASE with its placeholders filled; returns the refusal, if any.
    std::string load(const std::string& rep, const std::string& count, const std::string& size)
    {
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before load() reads it.
        std::ofstream(_path) << replaced(replaced(replaced(BASE, "REP", rep), "COUNT", count), "SIZE", size);
        try {
            Settings::inst()->load(_path);
        } catch (const ConfigError& e) {
            return e.what();
        }
        return {};
    }

    std::string _path;
};

TEST_F(AgentSettings, ReadsTheNetworkAndFinalRegenerate)
{
    ASSERT_EQ(load("3", "1", "6"), "");
    Settings& s = *Settings::inst();
    // With a count of 1 only the size under "0" is taken, and the 3 under "1" leaves no trace.
    EXPECT_EQ(s._internal_layers_sizes, std::vector<uint64_t>{6});
    EXPECT_EQ(s._rep_per_gen, 3u);
    EXPECT_FALSE(s._final_regenerate);

    Settings::recreate();
    ASSERT_EQ(load("1", "0", "0"), "");  // no hidden layer: its size is not read
    EXPECT_TRUE(Settings::inst()->_internal_layers_sizes.empty());
}

TEST_F(AgentSettings, RefusesWhatTheAgentCannotRun)
{
    struct Case {
        const char* rep;
        const char* count;
        const char* size;
        std::string message;
    } cases[] = {
        {"0", "1", "4", "\"rep_per_gen\" is 0: "},
        {"2", "2", "4", "\"network.internal_layers_count\" is 2: at most one hidden layer is supported"},
        {"2", "7", "4", "\"network.internal_layers_count\" is 7: at most one hidden layer is supported"},
        {"2", "1", "0", "\"network.0\" is 0: "},
        {"2", "1", "4000000000000000000", "\"network.0\" is 4000000000000000000: at most 100000 can run"},
    };
    for (const Case& c : cases) {
        Settings::recreate();
        const std::string message = load(c.rep, c.count, c.size);
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the path of the settings file.
        EXPECT_EQ(message.rfind(_path + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // A refusal has to fit on one line.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST_F(AgentSettings, NeedsFinalRegenerateButNotPull)
{
    std::string text = replaced(replaced(replaced(BASE, "REP", "1"), "COUNT", "0"), "SIZE", "1");
    // One replacement removes final_regenerate and adds pull. Since BASE has no pull and the other
    // tests load it, pull is shown to be optional, while its presence does not make up for the
    // missing key.
    std::ofstream(_path) << replaced(text, "\"final_regenerate\": false", "\"pull\": true");
    try {
        Settings::inst()->load(_path);
        FAIL() << "loaded without final_regenerate";
    } catch (const ConfigError& e) {
        // The error must name the missing key, so a refusal for some other reason does not pass.
        EXPECT_NE(std::string(e.what()).find("final_regenerate"), std::string::npos) << e.what();
    }
}

}  // namespace
