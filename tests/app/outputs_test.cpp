// What happens to the files a run writes when things go wrong: a full disk
// never replaces an earlier complete file and never passes for success, and
// an output that would overwrite an input or another output is refused
// before the run.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/app/tracker_run.h"

namespace cli {
namespace {

// A tiny file system of its own, filled up to the last block: any further
// write fails with "No space left on device". Needs the right to mount;
// tests that use it are skipped where the machine does not give it.
class FullDisk {
public:
    explicit FullDisk(const std::string& path) : _path(path)
    {
        std::filesystem::create_directories(path);
        _mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~FullDisk()
    {
        if (_mounted)
            umount2(_path.c_str(), MNT_DETACH);
    }
    bool mounted() const { return _mounted; }
    // Takes up every block still free.
    void fill() const
    {
        std::FILE* filler = std::fopen((_path + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(1024, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }

private:
    std::string _path;
    bool _mounted = false;
};

#define REQUIRE_MOUNTED(disk) \
    if (!(disk).mounted())    \
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or CAP_SYS_ADMIN)"

std::string err_lines_with(const std::string& err, const std::string& text)
{
    std::string found;
    size_t start = 0;
    while (start < err.size()) {
        const size_t end = err.find('\n', start);
        const std::string line = err.substr(start, end - start);
        if (line.find(text) != std::string::npos)
            found += line + "\n";
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return found;
}

TEST(FullDisk, SavedControllerKeepsTheEarlierFileAndTheRunEndsWith2)
{
    TempDir dir;
    FullDisk disk(dir / "disk");
    REQUIRE_MOUNTED(disk);
    write_file(dir / "disk/best.json", "an earlier controller");
    disk.fill();
    const RunResult result = run_headless(TARVOK, dir, tracker_settings(), "run", {"--save-best", dir / "disk/best.json"});
    EXPECT_EQ(result.outcome.exit_status, 2);
    EXPECT_EQ(err_lines_with(result.outcome.err, "best.json"),
              "tarvok: " + dir / "disk/best.json" + ": cannot write: No space left on device\n");
    EXPECT_EQ(read_file(dir / "disk/best.json"), "an earlier controller");
    EXPECT_NE(result.outcome.out.find("Individual:"), std::string::npos) << "the replay still runs";
    for (const auto& entry : std::filesystem::directory_iterator(dir / "disk"))
        EXPECT_TRUE(entry.path().filename() == "best.json" || entry.path().filename() == "filler")
            << "left behind: " << entry.path();
}

TEST(FullDisk, ChartKeepsTheEarlierFileAndTheRunEndsWith2)
{
    TempDir dir;
    FullDisk disk(dir / "disk");
    REQUIRE_MOUNTED(disk);
    write_file(dir / "disk/chart.png", "an earlier chart");
    disk.fill();
    const RunResult result = run_headless(TARVOK, dir, tracker_settings(), "run", {"--plot", dir / "disk/chart.png"});
    EXPECT_EQ(result.outcome.exit_status, 2);
    EXPECT_EQ(result.outcome.err,
              "tarvok: cannot write plot file " + dir / "disk/chart.png" + ": No space left on device\n");
    EXPECT_EQ(read_file(dir / "disk/chart.png"), "an earlier chart");
}

TEST(FullDisk, LogThatCannotBeWrittenIsSaidOnceAndTheReportStillComes)
{
    TempDir dir;
    const RunResult reference = run_headless(TARVOK, dir, tracker_settings(), "reference");
    write_file(dir / "run.json", tracker_settings());
    const Outcome outcome = run(offscreen({TARVOK, {"run.json", "--headless", "--log", "/dev/full"}, dir.path(), {}}));
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.err, "tarvok: cannot write log file /dev/full: No space left on device\n");
    EXPECT_EQ(outcome.out, reference.outcome.out);
}

TEST(FullDisk, LogOnAFullFileSystemKeepsWhatFitAndEndsWith2)
{
    TempDir dir;
    FullDisk disk(dir / "disk");
    REQUIRE_MOUNTED(disk);
    disk.fill();
    write_file(dir / "run.json", tracker_settings());
    const Outcome outcome =
        run(offscreen({TARVOK, {"run.json", "--headless", "--log", dir / "disk/run.log"}, dir.path(), {}}));
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.err, "tarvok: cannot write log file " + dir / "disk/run.log" + ": No space left on device\n");
    EXPECT_NE(outcome.out.find("Final results:"), std::string::npos);
}

// An output file that may be written in a folder that may not: the file is
// replaced through a temporary file beside it, so the run is refused at its
// start rather than losing the controller or chart at its end. The folder
// is a file system mounted read-only, the file one mounted over it from a
// writable one: the right to mount stands in for a user without the right
// to write the folder.
TEST(LockedFolder, AnOutputThatCannotBeReplacedIsRefusedAtStart)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "locked");
    if (mount("tmpfs", (dir / "locked").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or CAP_SYS_ADMIN)";
    struct Unmount {
        std::vector<std::string> paths;
        ~Unmount()
        {
            for (auto it = paths.rbegin(); it != paths.rend(); ++it)
                umount2(it->c_str(), MNT_DETACH);
        }
    } unmount{{dir / "locked"}};
    for (const char* name : {"best.json", "chart.png"}) {
        write_file(dir / ("locked/" + std::string(name)), "earlier");
        write_file(dir / (std::string("writable-") + name), "earlier");
    }
    ASSERT_EQ(mount(nullptr, (dir / "locked").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    for (const char* name : {"best.json", "chart.png"}) {
        ASSERT_EQ(mount((dir / (std::string("writable-") + name)).c_str(), (dir / ("locked/" + std::string(name))).c_str(), nullptr,
                        MS_BIND, nullptr),
                  0);
        unmount.paths.push_back(dir / ("locked/" + std::string(name)));
    }
    ASSERT_EQ(access((dir / "locked/best.json").c_str(), W_OK), 0) << "the file itself may be written";

    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--save-best", dir / "locked/best.json"},
         "tarvok: cannot save the controller to " + dir / "locked/best.json" + ": the folder " + dir / "locked" +
             " is on a read-only file system\n"},
        {{"--plot", dir / "locked/chart.png"},
         "tarvok: cannot write plot file " + dir / "locked/chart.png" + ": the folder " + dir / "locked" +
             " is on a read-only file system\n"},
    };
    for (const auto& [options, message] : cases) {
        const RunResult result = run_headless(TARVOK, dir, tracker_settings(), "run", options);
        EXPECT_EQ(result.outcome.exit_status, 2) << message;
        EXPECT_EQ(result.outcome.err, message);
        EXPECT_EQ(result.outcome.out, "") << "nothing ran";
    }
    for (const char* name : {"best.json", "chart.png"})
        EXPECT_EQ(read_file(dir / ("locked/" + std::string(name))), "earlier");
}

// A tiny file system of its own holding the given files, then made
// read-only: every write there fails with "Read-only file system". Needs
// the right to mount, as FullDisk.
class ReadOnlyDisk {
public:
    ReadOnlyDisk(const std::string& path, const std::map<std::string, std::string>& files) : _path(path)
    {
        std::filesystem::create_directories(path);
        _mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!_mounted)
            return;
        for (const auto& [name, content] : files)
            write_file(path + "/" + name, content);
        _read_only = mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyDisk()
    {
        if (_mounted)
            umount2(_path.c_str(), MNT_DETACH);
    }
    bool read_only() const { return _read_only; }

private:
    std::string _path;
    bool _mounted = false;
    bool _read_only = false;
};

// An output on a read-only file system is refused as such before the run,
// whether the file is there or would be new; nothing earlier changes.
TEST(ReadOnlyDisk, OutputsThereAreRefusedNamingTheReadOnlyFileSystem)
{
    TempDir dir;
    const std::string ro = dir / "ro";
    const std::map<std::string, std::string> earlier = {{"best.json", "an earlier controller"},
                                                        {"run.csv", "earlier statistics"}};
    ReadOnlyDisk disk(ro, earlier);
    if (!disk.read_only())
        GTEST_SKIP() << "cannot mount a read-only tmpfs here (needs root or CAP_SYS_ADMIN)";
    write_file(dir / "run.json", tracker_settings());
    write_file(dir / "run.log", "an earlier log");
    const std::string on_it = ": it is on a read-only file system";
    const std::string folder = ": the folder " + ro + " is on a read-only file system";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--save-best", ro + "/best.json"}, "cannot save the controller to " + ro + "/best.json" + on_it},
        {{"--save-best", ro + "/new.json"}, "cannot save the controller to " + ro + "/new.json" + folder},
        {{"--stats", ro + "/run.csv"}, "cannot write statistics file " + ro + "/run.csv" + on_it},
        {{"--plot", ro + "/chart.png"}, "cannot write plot file " + ro + "/chart.png" + folder},
        {{"--checkpoint", ro + "/run.ckpt"}, "cannot write checkpoint " + ro + "/run.ckpt" + folder},
    };
    for (const auto& [options, message] : cases) {
        SCOPED_TRACE(options[0]);
        std::vector<std::string> args{"run.json", "--headless", "--log", "run.log"};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome outcome = run(offscreen({TARVOK, args, dir.path(), {}}));
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_EQ(outcome.err, "tarvok: " + message + "\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(read_file(dir / "run.log"), "an earlier log");
        for (const auto& [name, content] : earlier)
            EXPECT_EQ(read_file(ro + "/" + name), content);
    }
}

// Outputs that would overwrite an input, or each other, are refused before
// anything is written.
TEST(SamePaths, OutputsThatWouldOverwriteAnInputOrEachOtherAreRefused)
{
    TempDir dir;
    const std::string settings = tracker_settings();
    write_file(dir / "run.json", settings);
    write_file(dir / "best.json", "kept");
    ASSERT_EQ(symlink("run.json", (dir / "link.json").c_str()), 0);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--log", "run.json"}, "tarvok: --log run.json is the settings file, which it would overwrite\n"},
        {{"--log", "log.txt", "--save-best", "./run.json"},
         "tarvok: --save-best ./run.json is the settings file, which it would overwrite\n"},
        {{"--log", "link.json"}, "tarvok: --log link.json is the settings file, which it would overwrite\n"},
        {{"--log", "x.log", "--save-best", "x.log"}, "tarvok: --save-best x.log is the same file as --log\n"},
        {{"--log", "x.log", "--plot", "x.png", "--save-best", dir / "x.png"},
         "tarvok: --plot x.png is the same file as --save-best\n"},
        {{"--replay", "best.json", "--save-best", "best.json"},
         "tarvok: --save-best best.json is the --replay file, which it would overwrite\n"},
    };
    for (const auto& [options, message] : cases) {
        std::vector<std::string> args{"run.json", "--headless"};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome outcome = run(offscreen({TARVOK, args, dir.path(), {}}));
        EXPECT_EQ(outcome.exit_status, 2) << message;
        EXPECT_EQ(outcome.err, message);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(read_file(dir / "run.json"), settings);
        EXPECT_EQ(read_file(dir / "best.json"), "kept");
        EXPECT_FALSE(file_exists(dir / "x.log"));
    }
}

}  // namespace
}  // namespace cli
