#pragma once
// Individuals evaluated as one generation's fitness testing evaluates them:
// prepared one after the other, then shared out over the workers' threads.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/settings.h"
#include "engine/task_contract.h"
#include "engine/worker_pool.h"

namespace bench {

inline std::vector<std::unique_ptr<Individual>> random_individuals(uint64_t count)
{
    std::vector<std::unique_ptr<Individual>> batch;
    for (uint64_t i = 0; i < count; ++i)
        batch.push_back(std::make_unique<Individual>());
    return batch;
}

// One generation's evaluations, in the batches fitness testing hands out;
// the next call meets the next generation's worlds.
inline void evaluate_batch(std::vector<std::unique_ptr<Individual>>& batch, WorkerPool& workers)
{
    const EvaluationRuns runs = EvaluationRuns::of_generation();
    for (auto& individual : batch)
        individual->prepare_evaluation(runs);
    std::vector<Individual*> order;
    for (auto& individual : batch)
        order.push_back(individual.get());
    std::vector<float> fitness(batch.size());
    const uint64_t size = task_hooks::batch_size();
    workers.run((batch.size() + size - 1) / size, [&](uint64_t b) {
        const uint64_t first = b * size;
        task_hooks::evaluate(&order[first], std::min<uint64_t>(size, batch.size() - first), &fitness[first], runs);
    });
    benchmark::DoNotOptimize(fitness.data());
    ++Settings::inst()->_current_gen;
}

// Processor time this thread has used, in seconds; unlike the wall clock it
// stands still while other work has the processor.
inline double thread_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Thread counts to measure: one, and every usable core when that is more.
inline void one_and_all_threads(benchmark::internal::Benchmark* b)
{
    b->ArgName("threads")->Arg(1);
    if (WorkerPool::usable_cores() > 1)
        b->Arg(static_cast<int64_t>(WorkerPool::usable_cores()));
    b->UseRealTime();
}

}  // namespace bench
