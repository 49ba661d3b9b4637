#pragma once
// The tracker task as the engine and the program around it see it
// (engine/task_contract.h).

#include <cstdint>

#include "tarvok/assessment.h"
#include "tarvok/individual.h"

namespace task {
constexpr const char* DEFAULT_SETTINGS = "../tarvok/settings.json";
constexpr const char* KIND = "tracker";  // controllers are exchanged between programs of one kind
constexpr bool READS_PULL = true;
constexpr bool READS_FINAL_REGENERATE = false;
// The replay prints its summary after this many steps plus one.
constexpr uint64_t REPLAY_STEPS = 600;
// Whether --reference can assess a hand-written rule beside a controller.
constexpr bool HAS_REFERENCE_RULE = false;
// The window's option for the marks the plain drawing leaves out.
constexpr const char* MARKS_OPTIONS[] = {"colour-by-size", "color-by-size"};
constexpr const char* MARKS_HELP = "Draw small objects (length 1 to 4) green, big ones black.";
}  // namespace task
