#pragma once
// The replay without a window: the same steps and summary that the window's
// replay shows at its first summary.

#include <memory>

#include "engine/task_contract.h"

class HeadlessReplay {
public:
    // Prepares the individual for its replay, takes the replay's steps and
    // prints its summary once; with `count_pulls` the objects pulled down
    // follow on a line of their own (tracker).
    static void run(std::unique_ptr<Individual> individual, bool count_pulls = false);
};
