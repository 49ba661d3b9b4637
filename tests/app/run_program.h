#pragma once
// Runs the real programs for end-to-end tests: a command with its arguments,
// started directly (no shell), in a chosen working directory and environment,
// with standard output and standard error captured apart.

#include <sys/types.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

struct Command {
    std::string program;  // a path, or a name looked up in PATH when it has no '/'
    std::vector<std::string> args;
    std::string working_dir;  // empty: the test's own
    // Changes to the inherited environment: a value sets the variable, no
    // value removes it.
    std::map<std::string, std::optional<std::string>> env;
};

struct Outcome {
    std::string out;
    std::string err;
    int exit_status = -1;  // -1 when the process did not exit by itself
    int signal = 0;        // the signal that ended it, 0 when it exited

    bool exited() const { return signal == 0; }
};

// Failures of the test machinery itself (fork, pipes, files), not of the
// program under test.
class HarnessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Stream { out, err };

// A started process whose standard output and standard error are read into
// the Outcome; standard input is /dev/null. Destroying a process that was not
// waited for kills it and reaps it.
class Process {
public:
    static Process start(const Command& command);

    Process(Process&& other) noexcept;
    Process& operator=(Process&&) = delete;
    Process(const Process&) = delete;
    ~Process();

    pid_t pid() const { return _pid; }

    // Reads output until `text` has appeared in the stream (true) or both
    // streams are closed (false). What was read stays in the Outcome.
    bool read_until(Stream stream, const std::string& text);

    // Reads both streams to their end, then reaps the process.
    Outcome wait();

private:
    Process() = default;
    // One poll round over the open streams; false when both are closed.
    bool read_some();

    pid_t _pid = -1;
    int _out_fd = -1;
    int _err_fd = -1;
    Outcome _outcome;
};

// Starts the command and waits for it.
Outcome run(const Command& command);

// A fresh directory, removed with everything in it when the fixture ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return _path; }
    // The path of `relative` inside the directory.
    std::string operator/(const std::string& relative) const;

private:
    std::string _path;
};

// Whole-file helpers; write_file creates missing parent directories.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);
bool file_exists(const std::string& path);

}  // namespace cli
