/*
 * Finds out ahead of a run whether an output can be written and whether two paths lead to one
 * file, by asking the file system without creating anything. The two problem functions return a
 * reason as text, or an empty string; output_path_problem starts from output_name_problem and adds
 * permissions and the folder. The answers describe the moment of the call, so a later write can
 * still fail.
 */
#include "app/output_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <climits>
#include <cstdlib>

#include "app/atomic_file.h"

namespace {

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path that ends in a slash gives an empty name.
std::string name_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string absolute_path(const std::string& path)
{
    char buffer[PATH_MAX];
    // Only the folder is resolved, because the file itself need not exist yet. A link in the last
    // part of the path stays as it is.
    if (!realpath(folder_of(path).c_str(), buffer))
        return path;
    const std::string folder = buffer;
    // The root is dropped here so that "/" and "a" join to "/a", not "//a".
    return (folder == "/" ? "" : folder) + "/" + name_of(path);
}

std::string output_name_problem(const std::string& path)
{
    struct stat info {};
    // Follows links, so a link to a folder counts as a folder. A path that can't be examined goes
    // on to the length checks.
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return "it is a folder";
        if (S_ISSOCK(info.st_mode))
            return "it is a socket";
        if (S_ISFIFO(info.st_mode)) {
            // Opening a FIFO for writing waits for a reader: only one that
            // is there already is taken.
            const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                return errno == ENXIO ? "it is a FIFO without a reader" : std::strerror(errno);
            close(fd);
            return {};
        }
        if (!S_ISREG(info.st_mode))
            return {};
    }
    // The file is replaced through a temporary file beside it, whose name is
    // longer: both must fit the file system's limits.
    const std::string folder = folder_of(path);
    // A missing folder can't be asked for its limit, so the root stands in for it.
    const long name_max = pathconf(stat(folder.c_str(), &info) == 0 ? folder.c_str() : "/", _PC_NAME_MAX);
    const size_t longest = name_of(path).size() + OUTPUT_SUFFIX_BYTES;
    // With a limit of 255, a name of 240 bytes fits and one of 241 does not. NAME_MAX serves when
    // pathconf gives no limit.
    if (longest > size_t(name_max > 0 ? name_max : NAME_MAX))
        return "the name is " + std::to_string(name_of(path).size()) + " bytes long; with the " +
               std::to_string(OUTPUT_SUFFIX_BYTES) + " bytes of a temporary file's suffix it passes the file system's " +
               "limit of " + std::to_string(name_max > 0 ? name_max : NAME_MAX) + " bytes";
    // PATH_MAX counts the terminating null byte, so reaching it is already too long.
    if (absolute_path(path).size() + OUTPUT_SUFFIX_BYTES >= PATH_MAX)
        return "the path is longer than the system's limit of " + std::to_string(PATH_MAX) +
               " bytes with a temporary file's suffix";
    return {};
}

std::string output_path_problem(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return "it is a folder";
    const std::string problem = output_name_problem(path);
    if (!problem.empty())
        return problem;
    const bool exists = stat(path.c_str(), &info) == 0;
    // Replacing a file needs rights on its folder only, so this test is what refuses a read-only
    // file.
    if (exists && access(path.c_str(), W_OK) != 0)
        return errno == EROFS ? "it is on a read-only file system" : "permission denied";
    // What is not a regular file (/dev/null) is written directly; a regular
    // file is replaced through a temporary file beside the file it names,
    // so that folder must take one.
    if (exists && !S_ISREG(info.st_mode))
        return {};
    // For a link, the folder that matters is the one of its target.
    const std::string folder = folder_of(resolved_path(path));
    if (stat(folder.c_str(), &info) != 0)
        return "the folder " + folder + " does not exist";
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder";
    // Making a file in a folder takes both write and search permission.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "the folder " + folder + (errno == EROFS ? " is on a read-only file system" : " is not writable");
    return {};
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    const bool a_exists = stat(a.c_str(), &first) == 0;
    const bool b_exists = stat(b.c_str(), &second) == 0;
    if (a_exists && b_exists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    if (a_exists != b_exists)
        return false;
    // With neither file there, the names decide: "a" and "./a" are the same.
    return absolute_path(a) == absolute_path(b);
}
