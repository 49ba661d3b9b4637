#include "headless_replay.h"

#include "task.h"

void HeadlessReplay::run(std::unique_ptr<Individual> individual)
{
    individual->prepare_replay();
    for (uint64_t step = 0; step <= task::REPLAY_STEPS; ++step)
        individual->eval_step();
    individual->print();
}
