// The per-thread choice between standard error and a buffer.
#include "engine/notices.h"

#include <iostream>

namespace {
thread_local Notice_buffer* held = nullptr;
}  // namespace

Notice_buffer::Notice_buffer() : _outer(held)
{
    held = this;
}

Notice_buffer::~Notice_buffer()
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
