#pragma once
// The agent task as the engine and the program around it see it
// (engine/task_contract.h).

#include <cstdint>

#include "agent/assessment.h"
#include "agent/individual.h"

namespace task {
constexpr const char* DEFAULT_SETTINGS = "../agent/settings.json";
constexpr const char* KIND = "flatland";  // controllers are exchanged between programs of one kind
constexpr bool READS_PULL = false;
constexpr bool READS_FINAL_REGENERATE = true;
// The replay prints its summary after this many steps plus one.
constexpr uint64_t REPLAY_STEPS = 60;
// Whether --reference can assess a hand-written rule beside a controller.
constexpr bool HAS_REFERENCE_RULE = true;
// The window's option for the marks the plain drawing leaves out.
constexpr const char* MARKS_OPTIONS[] = {"heading"};
constexpr const char* MARKS_HELP = "Draw a white arrow on the agent pointing where it faces.";
}  // namespace task
