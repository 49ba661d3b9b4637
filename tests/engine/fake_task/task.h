#pragma once
// What the engine needs to know about the stand-in task of the engine tests.
// It reads "pull" like the tracker program, so the loader's handling of that
// key can be checked here.

#include <cstdint>

#include "tests/engine/fake_task/individual.h"

namespace task {
constexpr const char* DEFAULT_SETTINGS = "settings.json";
constexpr const char* KIND = "fake";
constexpr bool READS_PULL = true;
constexpr bool READS_FINAL_REGENERATE = false;
constexpr uint64_t REPLAY_STEPS = 0;
// Whether --reference can assess a hand-written rule beside a controller.
constexpr bool HAS_REFERENCE_RULE = false;
}  // namespace task
