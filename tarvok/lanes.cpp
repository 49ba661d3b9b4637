// Which way a group of lanes is played: the processor's widest vector path
// unless the environment names another.
#include <cstdlib>
#include <cstring>

#include "tarvok/lane_batch.h"

bool lanes::available(Path path)
{
#if defined(__x86_64__)
    switch (path) {
    case Path::SCALAR:
    case Path::SSE2:
        return true;
    case Path::AVX2:
        // Set only where the system saves the wide registers too.
        return __builtin_cpu_supports("avx2");
    }
    return false;
#else
    return path == Path::SCALAR;
#endif
}

const char* lanes::path_name(Path path)
{
    switch (path) {
    case Path::SCALAR: return "scalar";
    case Path::SSE2: return "sse2";
    case Path::AVX2: return "avx2";
    }
    return "";
}

lanes::Path lanes::path_for(const char* asked)
{
    // Every path gives the same results, so a name that is unknown, or of a
    // path this processor lacks, leaves the widest path in place.
    for (Path p : {Path::SCALAR, Path::SSE2, Path::AVX2})
        if (asked && std::strcmp(asked, path_name(p)) == 0 && available(p))
            return p;
    return available(Path::AVX2) ? Path::AVX2 : available(Path::SSE2) ? Path::SSE2 : Path::SCALAR;
}

lanes::Path lanes::chosen_path()
{
    static const Path path = path_for(std::getenv("TARVOK_LANES"));
    return path;
}

uint64_t lanes::group_width(Path path)
{
    switch (path) {
    case Path::SCALAR: return 1;
    case Path::SSE2: return 16;
    case Path::AVX2: return 32;
    }
    return 1;
}

void lanes::play(Path path, Group& group)
{
    if (path == Path::AVX2)
        play_avx2(group);
    else
        play_sse2(group);
}

void lanes::exp_in_lanes(Path path, const float* x, float* result, uint64_t count)
{
    if (path == Path::AVX2)
        exp_avx2(x, result, count);
    else
        exp_sse2(x, result, count);
}
