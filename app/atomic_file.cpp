#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
int write_all(int fd, const std::string& content)
{
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += size_t(n);
    }
    return 0;
}

std::string write_directly(const std::string& path, const std::string& content)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return reason(errno);
    const int error = write_all(fd, content);
    if (close(fd) != 0 && error == 0)
        return reason(errno);
    return error ? reason(error) : std::string();
}

// The file a path finally names: symbolic links followed, as far as they
// lead to something that exists.
std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && realpath(path.c_str(), buffer))
        return buffer;
    return path;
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
    const std::string path = resolved(requested);
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return write_directly(path, content);

    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return reason(errno);
    // The new file keeps the old one's permissions, or gets those a plain
    // new file would have.
    int error = fchmod(fd, exists ? (existing.st_mode & 07777) : creation_mode()) != 0 ? errno : 0;
    if (!error)
        error = write_all(fd, content);
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(temporary.c_str());
        return reason(error);
    }
    return {};
}
