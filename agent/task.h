#pragma once
// What the engine needs to know about the agent program.

#include <cstdint>

#include "agent/assessment.h"
#include "agent/individual.h"
#include "agent/replay_summary.h"

namespace task {
constexpr const char* DEFAULT_SETTINGS = "../agent/settings.json";
constexpr const char* KIND = "flatland";  // controllers are exchanged between programs of one kind
constexpr bool READS_PULL = false;
constexpr bool READS_FINAL_REGENERATE = true;
// The replay prints its summary after this many steps plus one.
constexpr uint64_t REPLAY_STEPS = 60;
// Whether --reference can assess a hand-written rule beside a controller.
constexpr bool HAS_REFERENCE_RULE = true;
}  // namespace task
