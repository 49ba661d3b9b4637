// The real agent binary in a temporary folder: the golden run byte for byte,
// the log layout, identical reruns and the refusals.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/run_program.h"

namespace fs = std::filesystem;

namespace {

// Reads the bytes unchanged. A file that cannot be opened gives an empty string rather than an
// error, so a caller that needs the file has to check for that itself.
std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using cli::lines_of;
using cli::write_file;

// The status is the program's exit code, or -1 when the shell did not exit normally. The three
// texts are copies, still usable after the next run overwrites the files.
struct Outcome {
    int status;
    std::string out, err, log;
};

class AgentBinary : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "agent-e2e-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the writable buffer,
        // and the pattern is the real path only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
    }
    void TearDown() override { fs::remove_all(_dir); }

    // Runs the program on the settings text in the temporary folder.
    Outcome run(const std::string& settings, const std::string& log = "out.log")
    {
        write_file(_dir / "settings.json", settings);
        // The cd happens in the shell that std::system starts, so the test's own working directory
        // stays put. The log name goes in unquoted and must be a plain word.
        const std::string command = "cd '" + _dir.string() + "' && '" AGENT_BINARY "' settings.json --headless --log " +
                                    log + " > out.txt 2> err.txt";
        const int raw = std::system(command.c_str());
        Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(_dir / "out.txt"), read_file(_dir / "err.txt"),
              read_file(_dir / log)};
        // Removed only after its text was taken above. Without this, a run that writes no log
        // would seem to have written the previous run's.
        fs::remove(_dir / log);
        return r;
    }

    fs::path _dir;
};

const fs::path GOLDEN = fs::path(GOLDEN_DIR) / "agent-boltzmann";
const fs::path SHIPPED = SHIPPED_SETTINGS;

// Changes the first occurrence only. A pattern that is not found fails the test but still returns
// the text unchanged, so a renamed setting cannot go unnoticed.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(AgentBinary, MatchesTheGoldenRunByteForByte)
{
    const Outcome r = run(read_file(GOLDEN / "settings.json"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.log, read_file(GOLDEN / "expected.log"));
    EXPECT_EQ(r.out, read_file(GOLDEN / "expected.out"));
}

// Leading empty line, one record per generation with the report's first
// line joined to the last record, then the report; the same report on
// standard output, then the replay's summary.
TEST_F(AgentBinary, ShippedSettingsGiveTheLogLayoutAndImprove)
{
    const std::string settings = read_file(SHIPPED);
    ASSERT_FALSE(settings.empty()) << SHIPPED;
    const Outcome r = run(settings);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<std::string> log = lines_of(r.log);
    ASSERT_GT(log.size(), 17u);
    EXPECT_EQ(log[0], "");
    // Besides the records there are 16 lines: the empty first one and the 15 report lines after
    // the joined one. A log of 116 lines thus means 100 generations, and the check above leaves at
    // least two to compare.
    const uint64_t generations = log.size() - 16;
    std::vector<std::vector<std::string>> records;
    for (uint64_t g = 1; g <= generations; ++g) {
        std::string line = log[g];
        if (g == generations) {
            ASSERT_EQ(line.substr(line.size() - 14), "Final results:");
            line.erase(line.size() - 14);
        }
        std::vector<std::string> fields;
        std::istringstream in(line);
        // A closing semicolon adds no empty field, because getline finds nothing after it.
        for (std::string f; std::getline(in, f, ';');)
            fields.push_back(f);
        ASSERT_EQ(fields.size(), 5u) << line;
        EXPECT_EQ(fields[0], std::to_string(g));
        records.push_back(fields);
    }
    EXPECT_GT(std::stod(records.back()[3]), std::stod(records.front()[3]) + 10.0)
        << "mean fitness of the last generation against the first";

    const std::vector<std::string> out = lines_of(r.out);
    ASSERT_GE(out.size(), 16u);
    EXPECT_EQ(out[0], "Final results:");
    // Line `generations` of the log carries the report's first line, so report line k is at
    // generations + k; k = 15 is the log's last line.
    for (uint64_t k = 1; k < 16; ++k)
        EXPECT_EQ(out[k], log[generations + k]);
    EXPECT_EQ(out[16], "Individual:");
    EXPECT_EQ(out.size(), 16u + 1 + 3 + 3 + 1) << "three input and three output neurons, no hidden layer";
    EXPECT_EQ(out.back().rfind("Eaten: food: ", 0), 0u) << out.back();
}

TEST_F(AgentBinary, RerunsAreIdenticalAndOtherSeedsDiffer)
{
    // Seeds of 10 and more draw every world from the shared generator.
    const std::string settings = replaced(read_file(GOLDEN / "settings.json"), "\"seed\": 0", "\"seed\": 12");
    const Outcome first = run(settings);
    const Outcome second = run(settings);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.log, second.log);
    EXPECT_EQ(first.out, second.out);
    const Outcome other = run(replaced(settings, "\"seed\": 12", "\"seed\": 13"));
    EXPECT_NE(first.log, other.log);
}

TEST_F(AgentBinary, RefusedSettingsEndWithOneLineAndStatusTwo)
{
    const std::string golden = read_file(GOLDEN / "settings.json");
    // The fourth case takes a key away by renaming it and expects the message to name the lost
    // key. The last is not valid JSON, so only the file name is expected.
    struct Case {
        std::string from, to, expected;
    } cases[] = {
        {"\"rep_per_gen\": 3", "\"rep_per_gen\": 0", "\"rep_per_gen\" is 0"},
        {"\"internal_layers_count\": 1", "\"internal_layers_count\": 2", "at most one hidden layer"},
        {"\"0\": 4", "\"0\": 0", "\"network.0\" is 0"},
        {"\"final_regenerate\": true", "\"pull\": true", "final_regenerate"},
        {"\"seed\": 0", "\"seed\": zero", "settings.json"},
    };
    write_file(_dir / "kept.log", "an earlier run\n");
    for (const Case& c : cases) {
        const Outcome r = run(replaced(golden, c.from, c.to), "kept.log");
        EXPECT_EQ(r.status, 2) << c.to;
        EXPECT_EQ(r.out, "") << c.to;
        EXPECT_EQ(r.err.rfind("agent: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.log, "an earlier run\n") << "an existing log is left alone";
        // run() deletes the log it has read, so the earlier log must be put back for the next
        // case.
        write_file(_dir / "kept.log", "an earlier run\n");
    }
}

TEST_F(AgentBinary, MissingSettingsFileIsRefused)
{
    // Built by hand because run() would write a settings file and remove the log, whose absence is
    // checked below.
    const std::string command = "cd '" + _dir.string() + "' && '" AGENT_BINARY
                                "' missing.json --headless --log out.log > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    const std::string err = read_file(_dir / "err.txt");
    EXPECT_NE(err.find("missing.json"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(_dir / "out.log"));
}

}  // namespace
