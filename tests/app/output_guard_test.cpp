// Outputs that cannot work are refused before a run starts: a name that
// leaves no room for the temporary file beside it, a FIFO nobody reads, and
// an output another run is writing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/app/child.h"
#include "tests/app/program_run.h"

namespace progress_test {
namespace output_guard {
namespace {

class OutputGuard : public testing::Test {
protected:
    void SetUp() override
    {
        tracker = programs()[0];
        write_settings(tracker, dir / "short.json", 2);
        write_settings(tracker, dir / "never.json", 0, 1e30);
    }
    // A run of the short settings with `extra`; its status and standard error.
    std::pair<int, std::string> refused_run(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args{dir / "short.json", "--headless"};
        args.insert(args.end(), extra.begin(), extra.end());
        Child child(tracker.path, args, dir / "refused.out", dir / "refused.err");
        const int status = child.wait();
        return {status, read_text(dir / "refused.err")};
    }

    cli::TempDir dir;
    Program tracker;
};

// Names of 241 to 255 bytes are valid names, but not with ".tmp-PID" or
// ".lock" after them.
TEST_F(OutputGuard, NamesWithoutRoomForTheFilesBesideThemAreRefusedAtStart)
{
    const std::string name = dir / std::string(250, 'n');
    for (const std::string option : {"--checkpoint", "--save-best", "--stats", "--log"}) {
        SCOPED_TRACE(option);
        const std::vector<std::string> log =
            option == "--log" ? std::vector<std::string>{} : std::vector<std::string>{"--log", dir / "run.log"};
        std::vector<std::string> extra = log;
        extra.insert(extra.end(), {option, name});
        const auto [status, err] = refused_run(extra);
        EXPECT_EQ(status, 2);
        EXPECT_NE(err.find(name + ": the name is 250 bytes long; with the 15 bytes of a temporary file's suffix it "
                                  "passes the file system's limit of 255 bytes\n"),
                  std::string::npos)
            << err;
        EXPECT_FALSE(std::filesystem::exists(dir / "run.log")) << "nothing is written before the refusal";
    }
    // The checkpoint's history file, NAME.history, needs room for a suffix
    // too; 232 bytes leave room for both.
    const std::string checkpoint = dir / std::string(240, 'n');
    const auto [long_status, long_err] = refused_run({"--log", dir / "run.log", "--checkpoint", checkpoint});
    EXPECT_EQ(long_status, 2);
    EXPECT_EQ(long_err, "tarvok: cannot write checkpoint history file " + checkpoint +
                            ".history: the name is 248 bytes long; with the 15 bytes of a temporary file's suffix "
                            "it passes the file system's limit of 255 bytes\n");
    const auto [status, err] = refused_run({"--log", dir / "run.log", "--checkpoint", dir / std::string(232, 'n')});
    EXPECT_EQ(status, 0) << err;
}

TEST_F(OutputGuard, AFifoWithoutAReaderIsRefusedRatherThanWaitedOn)
{
    const std::string fifo = dir / "log.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto [log_status, log_err] = refused_run({"--log", fifo});
    EXPECT_EQ(log_status, 2);
    EXPECT_EQ(log_err, "tarvok: cannot write log file " + fifo + ": it is a FIFO without a reader\n");
    const auto [stats_status, stats_err] = refused_run({"--log", dir / "run.log", "--stats", fifo});
    EXPECT_EQ(stats_status, 2);
    EXPECT_EQ(stats_err, "tarvok: cannot write statistics file " + fifo + ": it is a FIFO without a reader\n");
}

// A second run on the same log, statistics or checkpoint is refused at
// start, naming the run that writes it; the first run's files stay its own.
TEST_F(OutputGuard, ASecondRunOnTheSameOutputIsRefused)
{
    Child first(tracker.path,
                {dir / "never.json", "--headless", "--log", dir / "first.log", "--stats", dir / "first.csv",
                 "--checkpoint", dir / "first.ckpt"},
                dir / "first.out", dir / "first.err");
    ASSERT_TRUE(first.wait_for([&] { return log_records(read_text(dir / "first.log")).size() >= 1; }))
        << read_text(dir / "first.err");
    const std::string pid = read_text(dir / "first.log.lock");
    ASSERT_FALSE(pid.empty());
    const std::pair<std::string, std::string> outputs[] = {
        {"--log", dir / "first.log"}, {"--stats", dir / "first.csv"}, {"--checkpoint", dir / "first.ckpt"},
        {"--log", dir / "first.ckpt.history"}};
    for (const auto& [option, path] : outputs) {
        SCOPED_TRACE(option);
        std::vector<std::string> extra{"--log", dir / "second.log"};
        if (option == "--log")
            extra = {};
        extra.insert(extra.end(), {option, path});
        const auto [status, err] = refused_run(extra);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(err, "tarvok: " + option + " " + path + " is being written by another run (process " +
                           pid.substr(0, pid.size() - 1) + "); wait for it to end or choose another file\n");
        if (path == dir / "first.ckpt.history") {
            EXPECT_FALSE(std::filesystem::exists(dir / "second.log"));
        }
    }
    first.interrupt();
    EXPECT_EQ(first.wait(), 130) << read_text(dir / "first.err");
    const std::vector<LogRecord> records = log_records(read_text(dir / "first.log"));
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].generation, std::to_string(i + 1));
    for (const char* lock : {"first.log.lock", "first.csv.lock", "first.ckpt.lock"})
        EXPECT_FALSE(std::filesystem::exists(dir / lock)) << lock << " is removed at the end";

    // Once the first run is over its outputs are free again.
    const auto [status, err] = refused_run({"--log", dir / "first.log"});
    EXPECT_EQ(status, 0) << err;
}

// A checkpoint's history file is an output of its run like the others, and
// an input of the run that resumes it.
TEST_F(OutputGuard, TheHistoryFileCollidesWithNoOtherFile)
{
    ASSERT_EQ(refused_run({"--log", dir / "kept.log", "--checkpoint", dir / "kept"}).first, 0);
    const std::string history = read_text(dir / "kept.history");
    ASSERT_FALSE(history.empty());
    write_settings(tracker, dir / "s.history", 2);
    const std::string settings = read_text(dir / "s.history");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{dir / "short.json", "--checkpoint", dir / "c", "--log", dir / "c.history"},
         "the --checkpoint file's history " + dir / "c.history" + " is the same file as --log"},
        {{dir / "short.json", "--checkpoint", dir / "c", "--log", dir / "run.log", "--stats", dir / "c.history"},
         "the --checkpoint file's history " + dir / "c.history" + " is the same file as --stats"},
        {{dir / "s.history", "--checkpoint", dir / "s", "--log", dir / "run.log"},
         "the --checkpoint file's history " + dir / "s.history" + " is the settings file, which it would overwrite"},
        {{dir / "short.json", "--resume", dir / "kept", "--log", dir / "kept.history"},
         "--log " + dir / "kept.history" + " is the --resume file's history, which it would overwrite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        args.push_back("--headless");
        Child child(tracker.path, args, dir / "refused.out", dir / "refused.err");
        EXPECT_EQ(child.wait(), 2);
        EXPECT_EQ(read_text(dir / "refused.err"), "tarvok: " + c.message + "\n");
        EXPECT_EQ(read_text(dir / "kept.history"), history);
        EXPECT_EQ(read_text(dir / "s.history"), settings);
        EXPECT_FALSE(std::filesystem::exists(dir / "c"));
        EXPECT_FALSE(std::filesystem::exists(dir / "c.history"));
    }

    // A history that is a FIFO without a writer is refused, not waited on.
    std::filesystem::remove(dir / "kept.history");
    ASSERT_EQ(mkfifo((dir / "kept.history").c_str(), 0600), 0);
    const auto [status, err] = refused_run({"--resume", dir / "kept", "--log", dir / "resumed.log"});
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("its history file " + dir / "kept.history" + " cannot be read (a FIFO, not a regular file)"),
              std::string::npos)
        << err;
}

// An output's lock file, NAME.lock, is written and removed by the run: an
// output of that name is refused, and a file in its place that is not a
// lock is left as it is.
TEST_F(OutputGuard, NothingInTheLockFilesPlaceIsLost)
{
    const std::string log = dir / "e";
    const auto [status, err] = refused_run({"--log", log, "--save-best", log + ".lock"});
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err, "tarvok: --save-best " + log + ".lock is the lock file of --log " + log +
                       ", which the run would remove; choose another name\n");
    EXPECT_FALSE(std::filesystem::exists(log));

    const std::string notes = "notes of mine\n";
    cli::write_file(dir / "d.lock", notes);
    const auto [foreign_status, foreign_err] = refused_run({"--log", dir / "d"});
    EXPECT_EQ(foreign_status, 2);
    EXPECT_EQ(foreign_err, "tarvok: --log " + dir / "d" + ": " + dir / "d.lock" +
                               " is in the place of its lock file and is not one; move it away or choose another "
                               "name\n");
    EXPECT_EQ(read_text(dir / "d.lock"), notes);

    // The lock of a run that died is taken over, and removed at the end.
    cli::write_file(dir / "d.lock", "999999999\n");
    const auto [stale_status, stale_err] = refused_run({"--log", dir / "d"});
    EXPECT_EQ(stale_status, 0) << stale_err;
    EXPECT_FALSE(std::filesystem::exists(dir / "d.lock"));
}

}  // namespace
}  // namespace output_guard
}  // namespace progress_test
