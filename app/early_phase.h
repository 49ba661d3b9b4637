#pragma once
// The early phase of a run's restarts as the charts need it: the first
// generations of every restart that the task scores apart. A task without
// such a setting has none.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/settings.h"

template <typename Task, typename = void>
struct has_early_generations : std::false_type {};
template <typename Task>
struct has_early_generations<Task, std::void_t<decltype(std::declval<const Task&>().early_generations)>>
    : std::true_type {};

// The generations at the start of every restart scored apart; 0: none.
template <typename Task>
uint64_t early_generations_of(const Task& task)
{
    if constexpr (has_early_generations<Task>::value)
        return task.early_generations;
    else
        return 0;
}

inline uint64_t early_generations()
{
    return early_generations_of(Settings::inst()->_task);
}
