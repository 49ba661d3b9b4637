#pragma once
// Writing an output file whole or not at all, by the bytes of its path.

#include <cstddef>
#include <functional>
#include <string>

// Writes `content` to `path`. A regular file (or a new one) is written to a
// temporary file beside it (see temporary_name), synced, and renamed over it only when every
// write succeeded, so an earlier complete file survives any failure; a
// symbolic link is followed to the file it names. Anything else (/dev/null,
// a terminal) is written directly. Returns the system's reason for a
// failure ("No space left on device"), or an empty text.
std::string write_whole_file(const std::string& path, const std::string& content);

// Where a file written piece by piece goes: pieces are gathered into large
// writes, so that a file larger than memory can be written.
class FileSink {
public:
    virtual ~FileSink() = default;
    virtual void write(const char* data, size_t size) = 0;
    void write(const std::string& piece) { write(piece.data(), piece.size()); }
};
using ContentWriter = std::function<void(FileSink&)>;
// The same, with the content written by `produce`.
std::string write_whole_file(const std::string& path, const ContentWriter& produce);

// Appends `content` to the existing file `path` and syncs it. Returns the
// system's reason for a failure, or an empty text.
std::string append_to_file(const std::string& path, const std::string& content);

// The file a path finally names: symbolic links followed, as far as they
// lead to something that exists.
std::string resolved_path(const std::string& path);

// The temporary file's name beside `path`: "PATH.tmp-PID", PID this
// process's id.
constexpr const char* TEMPORARY_MARK = ".tmp-";
std::string temporary_name(const std::string& path);

// Removes the temporary file being written, if any; safe in a signal
// handler, which ends the process right after.
void remove_pending_temporary();

// Removes temporary files of `path` that processes now gone left behind.
void remove_stale_temporaries(const std::string& path);
