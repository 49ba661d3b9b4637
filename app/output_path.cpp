#include "output_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string absolute_path(const std::string& path)
{
    char buffer[PATH_MAX];
    if (!realpath(folder_of(path).c_str(), buffer))
        return path;
    const std::string folder = buffer;
    return (folder == "/" ? "" : folder) + "/" + name_of(path);
}

std::string output_path_problem(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return "it is a folder";
        return access(path.c_str(), W_OK) == 0 ? std::string() : "permission denied";
    }
    const std::string folder = folder_of(path);
    if (stat(folder.c_str(), &info) != 0)
        return "the folder " + folder + " does not exist";
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "the folder " + folder + " is not writable";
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
    return absolute_path(a) == absolute_path(b);
}
