// The programs where no display can be reached: instead of letting Qt abort,
// they say so once and replay as with --headless.

#include <gtest/gtest.h>

#include <string>

#include "tests/app/run_program.h"
#include "tests/app/tracker_run.h"

using namespace cli;

namespace {

const std::string NOTICE = "no display found, replaying headless";

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct Program {
    std::string path;
    std::string settings;
};

class NoDisplay : public ::testing::TestWithParam<Program> {
protected:
    // The program in a folder of its own with the display variables removed
    // (and, for `extra`, other arguments after the settings file).
    Outcome run_without_display(const std::vector<std::string>& extra)
    {
        write_file(dir / "run.json", GetParam().settings);
        Command command{GetParam().path, {"run.json", "--log", dir / "run.log"}, dir.path(), {}};
        command.args.insert(command.args.end(), extra.begin(), extra.end());
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            command.env[name] = std::nullopt;
        return run(command);
    }

    TempDir dir;
};

TEST_P(NoDisplay, ReplaysHeadlessAfterSayingSoOnce)
{
    const Outcome headless = run_without_display({"--headless"});
    ASSERT_TRUE(headless.exited());
    ASSERT_EQ(headless.exit_status, 0) << headless.err;
    EXPECT_EQ(count(headless.err, NOTICE), 0u) << "--headless asked for no window";

    const Outcome fallback = run_without_display({});
    ASSERT_TRUE(fallback.exited()) << "signal " << fallback.signal;
    EXPECT_EQ(fallback.exit_status, 0) << fallback.err;
    EXPECT_EQ(count(fallback.err, NOTICE), 1u) << fallback.err;
    EXPECT_EQ(fallback.out, headless.out);
}

INSTANTIATE_TEST_SUITE_P(Programs, NoDisplay,
                         ::testing::Values(Program{TARVOK, tracker_settings()},
                                           Program{AGENT_PROGRAM, read_file(AGENT_SETTINGS)}),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return info.index == 0 ? std::string("tarvok") : std::string("agent");
                         });

}  // namespace
