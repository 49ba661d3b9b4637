#pragma once
// What the engine needs to know about the tracker program.

#include <cstdint>

#include "tarvok/assessment.h"
#include "tarvok/individual.h"
#include "tarvok/replay_summary.h"

namespace task {
constexpr const char* DEFAULT_SETTINGS = "../tarvok/settings.json";
constexpr const char* KIND = "tracker";  // controllers are exchanged between programs of one kind
constexpr bool READS_PULL = true;
constexpr bool READS_FINAL_REGENERATE = false;
// The replay prints its summary after this many steps plus one.
constexpr uint64_t REPLAY_STEPS = 600;
// Whether --reference can assess a hand-written rule beside a controller.
constexpr bool HAS_REFERENCE_RULE = false;
}  // namespace task
