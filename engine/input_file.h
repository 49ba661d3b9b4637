#pragma once
// Reading a whole input file (settings, a saved controller, a checkpoint)
// by the bytes of its path, refusing anything that is not a regular file of
// bounded size: a FIFO without a writer would block forever and a device
// such as /dev/zero would never end.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

// An input file that cannot be read; the text starts with the path.
class InputFileError : public std::runtime_error {
public:
    explicit InputFileError(const std::string& text, std::string reason = {})
        : std::runtime_error(text), _reason(std::move(reason))
    {
    }
    // Why the file cannot be opened ("No such file or directory", "a folder,
    // not a regular file") when that is what went wrong, else empty.
    const std::string& reason() const { return _reason; }

private:
    std::string _reason;
};

// The whole content of `path`. Throws InputFileError: "PATH: cannot open
// file (REASON)", "PATH: not a regular file (a folder)", "PATH: larger than
// the N bytes ..." and so on. `what` names the kind of file for the last
// message ("a settings file").
std::string read_input_file(const std::string& path, uint64_t max_bytes, const char* what);

// Whether `path` can be opened as a regular file, for a file read piece by
// piece; throws InputFileError as above.
void check_input_file(const std::string& path);
