#include "app/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

// Writes everything to fd; the errno of the first failure, or 0.
int write_all(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += size_t(n);
    }
    return 0;
}

// Pieces gathered into large writes; the first failure is kept and ends
// the writing.
class BufferedSink : public FileSink {
public:
    explicit BufferedSink(int fd) : _fd(fd) { _buffer.reserve(BUFFER_BYTES); }
    void write(const char* data, size_t size) override
    {
        if (_error)
            return;
        if (_buffer.size() + size > BUFFER_BYTES)
            flush();
        if (size >= BUFFER_BYTES) {
            if (!_error)
                _error = write_all(_fd, data, size);
            return;
        }
        _buffer.append(data, size);
    }
    // The errno of the first failure, or 0.
    int finish()
    {
        flush();
        return _error;
    }

private:
    static constexpr size_t BUFFER_BYTES = size_t(1) << 20;
    void flush()
    {
        if (!_error && !_buffer.empty())
            _error = write_all(_fd, _buffer.data(), _buffer.size());
        _buffer.clear();
    }
    int _fd;
    int _error = 0;
    std::string _buffer;
};

std::string write_directly(const std::string& path, const ContentWriter& produce)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return reason(errno);
    BufferedSink sink(fd);
    produce(sink);
    const int error = sink.finish();
    if (close(fd) != 0 && error == 0)
        return reason(errno);
    return error ? reason(error) : std::string();
}

}  // namespace

std::string resolved_path(const std::string& path)
{
    char buffer[PATH_MAX];
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && realpath(path.c_str(), buffer))
        return buffer;
    return path;
}

namespace {

// The temporary file being written, for a signal handler to remove: one
// of two buffers, so that the next name is never written into the one a
// handler may be reading.
char g_temporary[2][PATH_MAX + 32];
std::atomic<const char*> g_pending{nullptr};
int g_next_buffer = 0;

void set_pending(const std::string& temporary)
{
    char* buffer = g_temporary[g_next_buffer];
    g_next_buffer = 1 - g_next_buffer;
    const size_t n = std::min(temporary.size(), sizeof g_temporary[0] - 1);
    std::memcpy(buffer, temporary.data(), n);
    buffer[n] = '\0';
    g_pending = buffer;
}

// The pid in a temporary name of `name`: "NAME.tmp-PID"; 0 when it is not one.
pid_t temporary_pid(const std::string& entry, const std::string& name)
{
    const std::string prefix = name + TEMPORARY_MARK;
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const std::string digits = entry.substr(prefix.size());
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned long pid = std::stoul(digits);
    return pid > 0 && pid <= unsigned(INT_MAX) ? pid_t(pid) : 0;
}

mode_t creation_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string write_whole_file(const std::string& requested, const std::string& content)
{
    return write_whole_file(requested, [&](FileSink& sink) { sink.write(content); });
}

std::string write_whole_file(const std::string& requested, const ContentWriter& produce)
{
    const std::string path = resolved_path(requested);
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return write_directly(path, produce);

    // Named after this process, so that a later run can tell one left
    // behind by a process that is gone (killed by SIGKILL) from one being
    // written. A file of that name is from an earlier process of this pid.
    const std::string temporary = temporary_name(path);
    set_pending(temporary);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST && unlink(temporary.c_str()) == 0)
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        g_pending = nullptr;
        return reason(error);
    }
    // The new file keeps the old one's permissions, or gets those a plain
    // new file would have.
    int error = fchmod(fd, exists ? (existing.st_mode & 07777) : creation_mode()) != 0 ? errno : 0;
    if (!error) {
        BufferedSink sink(fd);
        produce(sink);
        error = sink.finish();
    }
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error)
        unlink(temporary.c_str());
    g_pending = nullptr;
    return error ? reason(error) : std::string();
}

std::string append_to_file(const std::string& path, const std::string& content)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return reason(errno);
    int error = write_all(fd, content.data(), content.size());
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    return error ? reason(error) : std::string();
}

std::string temporary_name(const std::string& path)
{
    return path + TEMPORARY_MARK + std::to_string(getpid());
}

void remove_pending_temporary()
{
    const char* pending = g_pending.exchange(nullptr);
    if (pending)
        unlink(pending);
}

void remove_stale_temporaries(const std::string& requested)
{
    const std::string path = resolved_path(requested);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const pid_t pid = temporary_pid(entry->d_name, name);
        // Only a process that no longer exists cannot be writing it.
        if (pid != 0 && kill(pid, 0) != 0 && errno == ESRCH)
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}
