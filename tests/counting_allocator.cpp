// The replaced global operator new and delete behind counting_allocator.h.
#include "tests/counting_allocator.h"

#include <cstdlib>
#include <new>

namespace {
thread_local uint64_t count = 0;
}  // namespace

uint64_t counting_allocator::allocations()
{
    return count;
}

void* operator new(std::size_t size)
{
    ++count;
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
