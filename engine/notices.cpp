// The per-thread choice between standard error and a buffer.
#include "engine/notices.h"

#include <iostream>

namespace {
thread_local NoticeBuffer* held = nullptr;
}  // namespace

NoticeBuffer::NoticeBuffer() : _outer(held)
{
    held = this;
}

NoticeBuffer::~NoticeBuffer()
{
    held = _outer;
}

std::ostream& notices::out()
{
    if (!held)
        return std::cerr;
    if (!held->_stream)
        held->_stream = std::make_unique<std::ostringstream>();
    return *held->_stream;
}
