#pragma once
// One run per output: an advisory lock (flock) on a file beside each output
// a run writes, "NAME.lock", which holds the id of the process that has it.
// The lock goes with the process however it ends; the lock files are
// removed when the run ends and by a signal that ends it at once.

#include <stdexcept>
#include <string>
#include <vector>

// Another run holds an output's lock; the text names the output and that
// run's process id.
class OutputLockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutputLocks {
public:
    OutputLocks() = default;
    ~OutputLocks();
    OutputLocks(const OutputLocks&) = delete;
    OutputLocks& operator=(const OutputLocks&) = delete;

    // Takes the lock of the output `path` (named by `role` in the message,
    // such as "--log"), or throws OutputLockError. Outputs that are not
    // regular files (/dev/null, a terminal) and folders where no lock file
    // can be made are not locked.
    void take(const std::string& role, const std::string& path);

private:
    std::vector<int> _fds;
    std::vector<std::string> _paths;
};

// The lock file of `path`; the suffix is LOCK_SUFFIX.
constexpr const char* LOCK_SUFFIX = ".lock";
std::string lock_file_name(const std::string& path);

// Removes the lock files this process holds; safe in a signal handler,
// which ends the process right after.
void remove_lock_files();
