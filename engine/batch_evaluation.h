#pragma once
// An optional hook of a task whose individuals evaluate faster together:
//   static uint64_t evaluation_batch();   // at most this many a call
//   static void evaluate_batch(Individual* const* individuals, uint64_t count, float* fitness);
// evaluate_batch must do for each individual what its evaluate_fitness
// does, fitness[i] its result. Fitness testing then hands the task
// neighbouring individuals in batches; a task without the hook gets them
// one at a time.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace batch_evaluation {

template <typename T, typename = void>
struct Hooked : std::false_type {};
template <typename T>
struct Hooked<T, std::void_t<decltype(T::evaluation_batch()),
                             decltype(T::evaluate_batch(std::declval<T* const*>(), uint64_t(), std::declval<float*>()))>>
    : std::true_type {};

// Individuals a call takes: 1 without the hook.
template <typename T>
uint64_t batch_size()
{
    if constexpr (Hooked<T>::value)
        return T::evaluation_batch() > 0 ? T::evaluation_batch() : 1;
    else
        return 1;
}

template <typename T>
void evaluate(T* const* individuals, uint64_t count, float* fitness)
{
    if constexpr (Hooked<T>::value) {
        T::evaluate_batch(individuals, count, fitness);
    } else {
        for (uint64_t i = 0; i < count; ++i)
            fitness[i] = individuals[i]->evaluate_fitness();
    }
}

}  // namespace batch_evaluation
