#pragma once
// Counts the allocations of the calling thread: the test executable that
// links counting_allocator.cpp has its global operator new replaced by one
// that counts, then allocates as usual.

#include <cstdint>

namespace counting_allocator {
uint64_t allocations();
}  // namespace counting_allocator
