// The golden runs: each folder holds settings, the program to run, and the
// exact log and standard output a correct run produces. The pinned runs
// (tests/data/pinned) hold the same for paths the golden runs do not take,
// as the program wrote them before its code was restructured.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// The programs of this build by the names the folders use.
std::map<std::string, std::string> programs()
{
    return {
        {"tarvok", TARVOK},
        {"tarvok-blind", TARVOK_BLIND},
#ifdef AGENT_PROGRAM
        {"agent", AGENT_PROGRAM},
#endif
    };
}

std::vector<std::string> folders_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// The run of one folder against its expected log and output.
void expect_as_written(const std::string& folder)
{
    const std::string program_name = trimmed(read_file(folder + "/program"));
    const std::map<std::string, std::string> built = programs();
    const auto program = built.find(program_name);
    if (program == built.end())
        GTEST_SKIP() << "program " << program_name << " is not built";

    TempDir dir;
    const RunResult result = run_headless(program->second, dir, read_file(folder + "/settings.json"));
    ASSERT_TRUE(result.outcome.exited()) << "signal " << result.outcome.signal;
    // Standard error is not part of a golden run: the agent program writes
    // notices there.
    EXPECT_EQ(result.outcome.exit_status, 0) << result.outcome.err;
    EXPECT_EQ(result.log, read_file(folder + "/expected.log"));
    EXPECT_EQ(result.outcome.out, read_file(folder + "/expected.out"));
}

std::string test_name(const testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class GoldenRun : public testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, LogAndOutputMatchByteForByte)
{
    expect_as_written(std::string(GOLDEN_DIR) + "/" + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Folders, GoldenRun, testing::ValuesIn(folders_in(GOLDEN_DIR)), test_name);

class PinnedRun : public testing::TestWithParam<std::string> {};

TEST_P(PinnedRun, LogAndOutputAreAsTheyWere)
{
    expect_as_written(std::string(PINNED_DIR) + "/" + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Folders, PinnedRun, testing::ValuesIn(folders_in(PINNED_DIR)), test_name);

}  // namespace
}  // namespace cli
