// --watch in the program's flow, with a window that only records what it
// is shown: the watched run is the unwatched one byte for byte, the window
// sees every generation as it ends, and closing it stops the run as Ctrl-C
// does. Each test runs in a process of its own (one program per process).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/program.h"
#include "app/run_windows.h"

namespace {

namespace fs = std::filesystem;

const fs::path GOLDEN = fs::path(GOLDEN_DIR) / "tarvok-rank-pull";

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the window was shown.
struct Seen {
    std::vector<uint64_t> generations;
    std::vector<uint64_t> restarts;
    std::vector<float> best_so_far;
    std::vector<float> max;
    std::vector<std::string> elapsed;
    bool replayed = false;
    uint64_t announced_length = 0;
    bool announced_at_most = false;
    WindowView watch_view;   // how the watch window was asked to show the run
    WindowView replay_view;  // and the replay window
};

class RecordingWatch : public RunWatch {
public:
    RecordingWatch(Seen& seen, uint64_t close_after) : _seen(seen), _close_after(close_after) {}
    void generation(const GenerationRecord& record, float best_so_far, const std::string& elapsed) override
    {
        _seen.generations.push_back(record.generation);
        _seen.restarts.push_back(record.restart);
        _seen.best_so_far.push_back(best_so_far);
        _seen.max.push_back(record.stats.max);
        _seen.elapsed.push_back(elapsed);
    }
    bool closed() const override { return _seen.generations.size() >= _close_after; }

private:
    Seen& _seen;
    uint64_t _close_after;
};

// Windows that record, closing the watch after `close_after` generations.
RunWindows recording(Seen& seen, uint64_t close_after = std::numeric_limits<uint64_t>::max())
{
    RunWindows windows;
    windows.replay = [&seen](int&, char**, std::unique_ptr<Individual>, const WindowView& view,
                             const std::vector<GenerationRecord>&) {
        seen.replayed = true;
        seen.replay_view = view;
        return 0;
    };
    windows.watch = [&seen, close_after](int&, char**, const WindowView& view, PlannedGenerations generations) {
        seen.announced_length = generations.count;
        seen.announced_at_most = generations.at_most;
        seen.watch_view = view;
        return std::make_unique<RecordingWatch>(seen, close_after);
    };
    return windows;
}

int run(std::vector<std::string> arguments, const RunWindows& windows)
{
    arguments.insert(arguments.begin(), "tarvok");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return program_main(static_cast<int>(arguments.size()), argv.data(), windows);
}

fs::path fresh_folder(const char* name)
{
    const fs::path dir = fs::temp_directory_path() / (std::string("watch-test-") + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(Watch, TheWatchedRunIsTheUnwatchedOneAndTheWindowSeesEveryGeneration)
{
    const fs::path dir = fresh_folder("whole");
    Seen seen;
    testing::internal::CaptureStdout();
    const int status = run({(GOLDEN / "settings.json").string(), "--watch", "--quiet", "--log", (dir / "a.log").string()},
                           recording(seen));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(read(dir / "a.log"), read(GOLDEN / "expected.log"));
    // The replay went to the window: standard output holds the report alone.
    const std::string expected_out = read(GOLDEN / "expected.out");
    EXPECT_EQ(out, expected_out.substr(0, expected_out.find("Individual:")));
    EXPECT_TRUE(seen.replayed);
    EXPECT_EQ(seen.announced_length, 8u);
    EXPECT_FALSE(seen.announced_at_most);
    ASSERT_EQ(seen.generations, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    float best = -std::numeric_limits<float>::infinity();
    for (size_t k = 0; k < seen.max.size(); ++k) {
        best = std::max(best, seen.max[k]);
        EXPECT_EQ(seen.best_so_far[k], best) << "generation " << k + 1;
        EXPECT_EQ(seen.restarts[k], 1u);
        EXPECT_TRUE(std::regex_match(seen.elapsed[k], std::regex("[0-9]+:[0-5][0-9]"))) << seen.elapsed[k];
    }
    EXPECT_EQ(seen.watch_view.restarts.count, 1u);
    EXPECT_EQ(seen.watch_view.early_generations, 0u);
    fs::remove_all(dir);
}

TEST(Watch, ClosingTheWindowStopsTheRunAfterTheCurrentGeneration)
{
    const fs::path dir = fresh_folder("closed");
    Seen seen;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run({(GOLDEN / "settings.json").string(), "--watch", "--quiet", "--log", (dir / "a.log").string(),
                            "--stats", (dir / "a.csv").string(), "--record", (dir / "a.record.json").string()},
                           recording(seen, 3));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // A stopped run does not pass for a finished one: as after Ctrl-C.
    EXPECT_EQ(status, 130);
    EXPECT_NE(err.find("window was closed"), std::string::npos) << err;
    const std::string stopped = "Stopped by closing the window after generation 3";
    EXPECT_NE(out.find(stopped + "\n"), std::string::npos) << out;
    EXPECT_NE(read(dir / "a.log").find(stopped + "\n"), std::string::npos);
    EXPECT_NE(read(dir / "a.csv").find("# " + stopped + "\n"), std::string::npos);
    const std::string record = read(dir / "a.record.json");
    EXPECT_NE(record.find("\"ended_by\": \"window\""), std::string::npos) << record;
    EXPECT_NE(record.find("\"exit_status\": 130"), std::string::npos) << record;
    EXPECT_NE(record.find("\"generations\": 3"), std::string::npos) << record;
    EXPECT_EQ(seen.generations, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_TRUE(seen.replayed) << "as after Ctrl-C, the replay still follows";
    // The log holds the first three generations of the whole run, then the
    // closing report.
    const std::string whole = read(GOLDEN / "expected.log");
    std::string first_three;
    std::istringstream lines(whole);
    std::string line;
    for (int k = 0; k < 4 && std::getline(lines, line); ++k)
        first_three += line + "\n";
    const std::string log = read(dir / "a.log");
    EXPECT_EQ(log.substr(0, first_three.size() - 1), first_three.substr(0, first_three.size() - 1));
    EXPECT_NE(log.find("Final results:"), std::string::npos);
    EXPECT_EQ(log.find("\n4;"), std::string::npos) << log;
    fs::remove_all(dir);
}

// Restarts that end once a leader is enough announce the most they take.
TEST(Watch, RestartsThatMayEndSoonerAreAnnouncedByTheirMost)
{
    const fs::path dir = fresh_folder("enough");
    Seen seen;
    testing::internal::CaptureStdout();
    const int status = run({(GOLDEN / "settings.json").string(), "--watch", "--quiet", "--log",
                            (dir / "a.log").string(), "--set", "evolution.restarts=3", "--set",
                            "score.restart_choice_balanced=true", "--set", "score.restart_enough=0"},
                           recording(seen));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen.announced_length, 24u);
    EXPECT_TRUE(seen.announced_at_most);
    EXPECT_EQ(seen.generations.size(), 8u) << "the first leader is enough";
    EXPECT_EQ(seen.watch_view.restarts.count, 3u);
    EXPECT_TRUE(seen.watch_view.restarts.at_most);
    fs::remove_all(dir);
}

// Over restarts, the window sees each generation's restart, the best so far
// of the whole run, and the early phase the charts leave out; the other
// spelling of --colour-by-size asks for the same marks.
TEST(Watch, TheWindowsLearnTheRestartsTheEarlyPhaseAndTheMarks)
{
    const fs::path dir = fresh_folder("restarts");
    Seen seen;
    testing::internal::CaptureStdout();
    const int status = run({(GOLDEN / "settings.json").string(), "--watch", "--quiet", "--color-by-size", "--log",
                            (dir / "a.log").string(), "--set", "evolution.restarts=3", "--set",
                            "score.early.generations=3", "--set", "score.early.weights.-6=1"},
                           recording(seen));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(seen.restarts, (std::vector<uint64_t>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3}));
    float best = -std::numeric_limits<float>::infinity();
    for (size_t k = 0; k < seen.max.size(); ++k) {
        best = std::max(best, seen.max[k]);
        EXPECT_EQ(seen.best_so_far[k], best) << "generation " << k + 1;
    }
    for (const WindowView* view : {&seen.watch_view, &seen.replay_view}) {
        EXPECT_EQ(view->restarts.count, 3u);
        EXPECT_FALSE(view->restarts.at_most);
        EXPECT_EQ(view->early_generations, 3u);
        EXPECT_TRUE(view->marks) << "--color-by-size";
    }
    fs::remove_all(dir);
}

// Without --watch no window opens during the run.
TEST(Watch, WithoutTheOptionNoWindowFollowsTheRun)
{
    const fs::path dir = fresh_folder("plain");
    Seen seen;
    testing::internal::CaptureStdout();
    const int status = run({(GOLDEN / "settings.json").string(), "--quiet", "--log", (dir / "a.log").string()},
                           recording(seen));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(seen.generations.empty());
    EXPECT_TRUE(seen.replayed);
    EXPECT_EQ(read(dir / "a.log"), read(GOLDEN / "expected.log"));
    fs::remove_all(dir);
}

}  // namespace
