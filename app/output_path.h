#pragma once
// Checks of the files a run will write, made before the run: a path that
// surely cannot be written, and two paths that name the same file.

#include <string>

// The most an output's name grows by in the files written beside it: a
// temporary file "NAME.tmp-PID" (at most ten digits) or the lock "NAME.lock".
constexpr size_t OUTPUT_SUFFIX_BYTES = 15;

// Why `path` cannot be written (a missing or read-only folder, a folder in
// the file's place, a read-only file, a read-only file system, a name too
// long for the file beside it to fit the file system, a FIFO without a
// reader or a socket); empty when nothing is known to stand in the way.
std::string output_path_problem(const std::string& path);
// Only what no output can get past: the name's length, a FIFO without a
// reader, a socket. For the log, whose run goes on without it.
std::string output_name_problem(const std::string& path);

// Whether two paths name the same file: by device and inode when both exist
// (so hard and symbolic links count), else by their absolute paths with the
// folders' links resolved.
bool same_file(const std::string& a, const std::string& b);

// The absolute path with the folder's symbolic links resolved; the path as
// given when its folder does not exist.
std::string absolute_path(const std::string& path);
