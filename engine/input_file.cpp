#include "engine/input_file.h"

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
    Descriptor(int f) : fd(f) {}
    Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Descriptor(const Descriptor&) = delete;
};

InputFileError cannot_open(const std::string& path, const std::string& reason)
{
    return InputFileError(path + ": cannot open file (" + reason + ")", reason);
}

// Opens a regular file for reading; its size goes to `size`.
Descriptor open_regular(const std::string& path, uint64_t& size)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
    // right after, by its type.
    Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        throw cannot_open(path, std::strerror(errno));
    struct stat info {};
    if (fstat(file.fd, &info) != 0)
        throw cannot_open(path, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw cannot_open(path, std::string(kind_of(info.st_mode)) + ", not a regular file");
    size = uint64_t(info.st_size);
    return file;
}

}  // namespace

void check_input_file(const std::string& path)
{
    uint64_t size = 0;
    open_regular(path, size);
}

std::string read_input_file(const std::string& path, uint64_t max_bytes, const char* what)
{
    uint64_t size = 0;
    const Descriptor file = open_regular(path, size);
    if (size > max_bytes)
        throw InputFileError(path + ": the file has " + std::to_string(size) + " bytes, more than the " +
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
