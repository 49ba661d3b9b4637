#include "headless_replay.h"

#include "replay_summary.h"
#include "task.h"

void HeadlessReplay::run(std::unique_ptr<Individual> individual, bool count_pulls)
{
    individual->prepare_replay();
    for (uint64_t step = 0; step <= task::REPLAY_STEPS; ++step)
        individual->eval_step();
    print_replay_summary(*individual, count_pulls);
}
