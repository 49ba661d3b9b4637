#pragma once
// Writing an output file whole or not at all, by the bytes of its path.

#include <string>

// Writes `content` to `path`. A regular file (or a new one) is written to a
// temporary file beside it, synced, and renamed over it only when every
// write succeeded, so an earlier complete file survives any failure; a
// symbolic link is followed to the file it names. Anything else (/dev/null,
// a terminal) is written directly. Returns the system's reason for a
// failure ("No space left on device"), or an empty text.
std::string write_whole_file(const std::string& path, const std::string& content);
