#pragma once
// Where the notices of an evaluation go. Normally straight to standard
// error; while a thread holds a NoticeBuffer they are kept in it instead,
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

class NoticeBuffer {
public:
    // Notices of this thread go to the buffer from now on.
    NoticeBuffer();
    // They go where they went before.
    ~NoticeBuffer();
    NoticeBuffer(const NoticeBuffer&) = delete;
    NoticeBuffer& operator=(const NoticeBuffer&) = delete;

    // What was written so far; empty when nothing was.
    std::string text() const { return _stream ? _stream->str() : std::string(); }

private:
    friend std::ostream& notices::out();
    // Made on the first notice: most evaluations write none.
    std::unique_ptr<std::ostringstream> _stream;
    NoticeBuffer* _outer;
};
