#pragma once
// Where the notices of an evaluation go. Normally straight to standard
// error; while a thread holds a Notice_buffer they are kept in it instead,
// so that fitness testing on several threads can write each individual's
// notices afterwards in the order one thread would have written them.

#include <memory>
#include <ostream>
#include <sstream>
#include <string>

namespace notices {

// Standard error, or the buffer this thread holds.
std::ostream& out();

}  // namespace notices

class Notice_buffer {
public:
    // Notices of this thread go to the buffer from now on.
    Notice_buffer();
    // They go where they went before.
    ~Notice_buffer();
    Notice_buffer(const Notice_buffer&) = delete;
    Notice_buffer& operator=(const Notice_buffer&) = delete;

    // What was written so far; empty when nothing was.
    std::string text() const { return _stream ? _stream->str() : std::string(); }

private:
    friend std::ostream& notices::out();
    // Made on the first notice: most evaluations write none.
    std::unique_ptr<std::ostringstream> _stream;
    Notice_buffer* _outer;
};
