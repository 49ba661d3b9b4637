// Every float through the program's exponential against the C library's
// expf, bit for bit: counts and lists the inputs where they differ. Run by
// scripts/exp_sweep.sh, once with the library's default code path and once
// with the other.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "exponential.h"

namespace {

uint32_t bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float from_bits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

struct Mismatch {
    uint32_t input, library, ours;
};

// The mismatches among inputs first .. first + count - 1.
std::vector<Mismatch> sweep(uint64_t first, uint64_t count)
{
    std::vector<Mismatch> found;
    for (uint64_t i = first; i < first + count; ++i) {
        const float x = from_bits(uint32_t(i));
        const uint32_t library = bits(std::exp(x));
        const uint32_t ours = bits(exponential::exp(x));
        if (library != ours)
            found.push_back({uint32_t(i), library, ours});
    }
    return found;
}

}  // namespace

int main()
{
    constexpr uint64_t ALL = uint64_t(1) << 32;
    constexpr uint64_t BLOCK = uint64_t(1) << 24;
    std::vector<Mismatch> found;
    std::mutex lock;
    uint64_t next = 0;
    const auto work = [&] {
        for (;;) {
            uint64_t first;
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (next >= ALL)
                    return;
                first = next;
                next += BLOCK;
            }
            const std::vector<Mismatch> block = sweep(first, BLOCK);
            const std::lock_guard<std::mutex> hold(lock);
            found.insert(found.end(), block.begin(), block.end());
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    std::sort(found.begin(), found.end(), [](const Mismatch& a, const Mismatch& b) { return a.input < b.input; });
    std::printf("inputs compared with the C library's expf: %llu\n", static_cast<unsigned long long>(ALL));
    std::printf("mismatches: %zu\n", found.size());
    for (const Mismatch& m : found)
        std::printf("  input 0x%08x: library 0x%08x, ours 0x%08x\n", m.input, m.library, m.ours);
    return 0;
}
