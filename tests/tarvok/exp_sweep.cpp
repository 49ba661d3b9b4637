// Every float through the program's exponential against the C library's
// expf, bit for bit: counts and lists the inputs where they differ; and its
// lane forms against its scalar form, on every vector path this processor
// has. Run by scripts/exp_sweep.sh, once with the library's default code
// path and once with the other.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "tarvok/exponential.h"
#include "tarvok/lane_batch.h"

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

struct Found {
    std::vector<Mismatch> library;  // ours against the library
    std::vector<uint32_t> lanes[2];  // inputs where a lane form differs from ours: SSE2, AVX2
};

const lanes::Path VECTOR_PATHS[2] = {lanes::Path::SSE2, lanes::Path::AVX2};

// The mismatches among inputs first .. first + count - 1; the lane forms'
// only when `lanes_too`.
void sweep(uint64_t first, uint64_t count, bool lanes_too, Found& found)
{
    thread_local std::vector<float> x, ours, in_lanes;
    x.resize(count);
    ours.resize(count);
    in_lanes.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
        x[i] = from_bits(uint32_t(first + i));
        ours[i] = exponential::exp(x[i]);
        const uint32_t library = bits(std::exp(x[i]));
        if (library != bits(ours[i]))
            found.library.push_back({uint32_t(first + i), library, bits(ours[i])});
    }
    for (int p = 0; p < 2; ++p) {
        if (!lanes_too || !lanes::available(VECTOR_PATHS[p]))
            continue;
        lanes::exp_in_lanes(VECTOR_PATHS[p], x.data(), in_lanes.data(), count);
        for (uint64_t i = 0; i < count; ++i)
            if (bits(in_lanes[i]) != bits(ours[i]))
                found.lanes[p].push_back(uint32_t(first + i));
    }
}

}  // namespace

// With --library-only, no lane form is compared.
int main(int argc, char** argv)
{
    const bool lanes_too = !(argc > 1 && std::strcmp(argv[1], "--library-only") == 0);
    constexpr uint64_t ALL = uint64_t(1) << 32;
    constexpr uint64_t BLOCK = uint64_t(1) << 20;
    Found found;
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
            Found block;
            sweep(first, BLOCK, lanes_too, block);
            const std::lock_guard<std::mutex> hold(lock);
            found.library.insert(found.library.end(), block.library.begin(), block.library.end());
            for (int p = 0; p < 2; ++p)
                found.lanes[p].insert(found.lanes[p].end(), block.lanes[p].begin(), block.lanes[p].end());
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    std::sort(found.library.begin(), found.library.end(),
              [](const Mismatch& a, const Mismatch& b) { return a.input < b.input; });
    std::printf("inputs compared with the C library's expf: %llu\n", static_cast<unsigned long long>(ALL));
    std::printf("mismatches: %zu\n", found.library.size());
    for (const Mismatch& m : found.library)
        std::printf("  input 0x%08x: library 0x%08x, ours 0x%08x\n", m.input, m.library, m.ours);
    int lane_mismatches = 0;
    for (int p = 0; p < 2 && lanes_too; ++p) {
        if (!lanes::available(VECTOR_PATHS[p])) {
            std::printf("%s lanes: not on this processor\n", lanes::path_name(VECTOR_PATHS[p]));
            continue;
        }
        std::sort(found.lanes[p].begin(), found.lanes[p].end());
        std::printf("%s lanes against the scalar form: %zu mismatches\n", lanes::path_name(VECTOR_PATHS[p]),
                    found.lanes[p].size());
        for (uint32_t input : found.lanes[p])
            std::printf("  lanes input 0x%08x\n", input);
        lane_mismatches += int(found.lanes[p].size());
    }
    return lane_mismatches == 0 ? 0 : 1;
}
