#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char* kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

}  // namespace

std::string read_input_file(const std::string& path, uint64_t max_bytes, const char* what)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
    // right after, by its type.
    Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        throw InputFileError(path + ": cannot open file (" + std::strerror(errno) + ")");
    struct stat info {};
    if (fstat(file.fd, &info) != 0)
        throw InputFileError(path + ": cannot open file (" + std::strerror(errno) + ")");
    if (!S_ISREG(info.st_mode))
        throw InputFileError(path + ": cannot open file (" + kind_of(info.st_mode) + ", not a regular file)");
    if (uint64_t(info.st_size) > max_bytes)
        throw InputFileError(path + ": the file has " + std::to_string(info.st_size) + " bytes, more than the " +
                             std::to_string(max_bytes) + " that " + what + " may have");

    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(file.fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw InputFileError(path + ": cannot read file (" + std::strerror(errno) + ")");
        }
        content.append(buffer, size_t(n));
        // A file that grows while it is read is cut off at the limit.
        if (content.size() > max_bytes)
            throw InputFileError(path + ": the file has more than the " + std::to_string(max_bytes) +
                                 " bytes that " + what + " may have");
    }
    return content;
}
