#include "app/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "app/atomic_file.h"

namespace {

// The lock files held, for a signal handler: written before the count
// that makes them visible.
constexpr int MAX_LOCKS = 8;
char g_lock_paths[MAX_LOCKS][PATH_MAX + 8];
std::atomic<int> g_lock_count{0};

// The process id kept in a lock file; empty when it cannot be read.
std::string holder(int fd)
{
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return {};
    std::string pid(text, size_t(n));
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    return pid.find_first_not_of("0123456789") == std::string::npos ? pid : std::string();
}

}  // namespace

std::string lock_file_name(const std::string& path)
{
    return resolved_path(path) + LOCK_SUFFIX;
}

void OutputLocks::take(const std::string& role, const std::string& path)
{
    struct stat output {};
    if (stat(path.c_str(), &output) == 0 && !S_ISREG(output.st_mode))
        return;
    const std::string lock = lock_file_name(path);
    // A lock file removed by the run that held it between our open and our
    // lock is a file no other run will look at: then the lock is taken
    // again on the file now in its place.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Not blocking: a FIFO in the lock file's place is refused below.
        const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd < 0)
            return;
        // A file of that name that is not a lock (a regular file holding a
        // process id, or nothing when a run ended before writing it) is the
        // user's: it is neither emptied nor removed.
        struct stat found {};
        if (fstat(fd, &found) != 0 || !S_ISREG(found.st_mode) || (found.st_size > 0 && holder(fd).empty())) {
            close(fd);
            throw OutputLockError(role + " " + path + ": " + lock +
                                  " is in the place of its lock file and is not one; move it away or choose another "
                                  "name");
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const std::string pid = holder(fd);
            close(fd);
            if (error != EWOULDBLOCK)
                return;
            throw OutputLockError(role + " " + path + " is being written by another run" +
                                  (pid.empty() ? "" : " (process " + pid + ")") + "; wait for it to end or choose another file");
        }
        struct stat held {};
        struct stat named {};
        if (fstat(fd, &held) != 0 || stat(lock.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
            held.st_ino != named.st_ino) {
            close(fd);
            continue;
        }
        const std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd, 0) == 0) {
            const ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
            (void)written;  // the lock holds without the note
        }
        _fds.push_back(fd);
        _paths.push_back(lock);
        const int count = g_lock_count;
        if (count < MAX_LOCKS && lock.size() < sizeof g_lock_paths[0]) {
            std::memcpy(g_lock_paths[count], lock.c_str(), lock.size() + 1);
            g_lock_count = count + 1;
        }
        return;
    }
}

OutputLocks::~OutputLocks()
{
    g_lock_count = 0;
    // Removed while still held, so that no other run takes a lock on a
    // file about to go.
    for (size_t i = 0; i < _fds.size(); ++i) {
        unlink(_paths[i].c_str());
        close(_fds[i]);
    }
}

void remove_lock_files()
{
    const int count = g_lock_count.exchange(0);
    for (int i = 0; i < count; ++i)
        unlink(g_lock_paths[i]);
}
