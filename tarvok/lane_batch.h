#pragma once
// Several tracker individuals evaluated at once, one per lane of the
// processor's vector registers: what a group of lanes is handed (networks,
// runs, scoring) and hands back (fitness, states, counts, where each world
// stands), as plain arrays with one entry per lane. The kernels that play
// the runs are compiled once per instruction set (lanes_sse2.cpp,
// lanes_avx2.cpp) from lane_kernel.inc; each lane computes, operation for
// operation, what Individual::evaluate_fitness computes for its individual.

#include <array>
#include <cstdint>

#include "tarvok/land.h"
#include "tarvok/score_rule.h"

namespace lanes {

// The most individuals a group takes.
constexpr uint64_t MAX_LANES = 32;

// One neuron of each lane's network.
struct NeuronLanes {
    alignas(64) float w[5][MAX_LANES];
    alignas(64) float bias[MAX_LANES];
    alignas(64) float self_w[MAX_LANES];
    alignas(64) float layer_w[MAX_LANES];
    alignas(64) float gain[MAX_LANES];
    alignas(64) float time[MAX_LANES];
    alignas(64) float state[MAX_LANES];
};

// One run's world, from its script: where the pad starts, and the first
// object and those that follow, at least one more than a run can resolve.
struct RunWorld {
    int32_t pad;
    const LandScript::Object* objects;
};

struct Group {
    // In: the runs and how they are played and scored.
    uint64_t lanes = 0;  // in use, the first ones; the others copy lane 0
    uint64_t runs = 0;
    uint64_t steps = 0;  // per run
    const RunWorld* worlds = nullptr;  // one per run
    bool timed = false, pull = false, shaping = false, reset_state = false;
    ScoreRule score;

    // In and out: the networks, states included: hidden neurons 0 and 1,
    // then output neurons 0 and 1; the timers.
    NeuronLanes neurons[4];
    alignas(64) float threshold[MAX_LANES];
    alignas(64) int32_t length[MAX_LANES];  // whole steps
    alignas(64) float motor[2][MAX_LANES];
    alignas(64) int32_t remaining[MAX_LANES];

    // Out: the fitness, and the last run's results and where its world
    // ended: the pad, the falling object and the objects made after the first.
    float fitness[MAX_LANES];
    std::array<uint64_t, 13> counters[MAX_LANES];
    uint64_t under_small[MAX_LANES], over_big[MAX_LANES];
    alignas(64) int32_t pad[MAX_LANES];
    alignas(64) int32_t object_x[MAX_LANES], object_l[MAX_LANES], object_y[MAX_LANES], made[MAX_LANES];
};

// The ways to play a group: one individual after the other, or 4 lanes of
// SSE2 (every x86-64 processor) a register, or 8 lanes of AVX2; the vector
// ways take up to four registers' worth of lanes at once, so that one
// register's step runs while the others wait for their results.
enum class Path { SCALAR, SSE2, AVX2 };

// The path evaluations take: the widest this processor has, or the one
// the environment variable TARVOK_LANES names ("scalar", "sse2", "avx2"),
// which tests and benchmarks use to compare the paths. A path the
// processor lacks is never taken.
Path chosen_path();
// The path of that name, if the processor has it, else the widest.
Path path_for(const char* name);
const char* path_name(Path path);
// Whether this processor can take the path.
bool available(Path path);
// Individuals a group of the path takes at most: 1 on the scalar path.
uint64_t group_width(Path path);
// Plays the runs of the group on a vector path.
void play(Path path, Group& group);

// exponential::exp of count values on a vector path, as a step computes it.
void exp_in_lanes(Path path, const float* x, float* result, uint64_t count);

// The kernels, one per instruction set.
void play_sse2(Group& group);
void play_avx2(Group& group);
void exp_sse2(const float* x, float* result, uint64_t count);
void exp_avx2(const float* x, float* result, uint64_t count);

}  // namespace lanes
