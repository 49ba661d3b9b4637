/*
 * Plays the replay without showing it; the loop includes its bound, so REPLAY_STEPS + 1 steps
 * precede the summary.
 */
#include "app/headless_replay.h"

#include "app/replay_summary.h"
#include "engine/task_contract.h"

void HeadlessReplay::run(std::unique_ptr<Individual> individual, bool count_pulls)
{
    individual->prepare_replay();
    for (uint64_t step = 0; step <= task::REPLAY_STEPS; ++step)
        individual->eval_step();
    print_replay_summary(*individual, count_pulls);
}
