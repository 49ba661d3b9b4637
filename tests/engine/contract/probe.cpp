// Compiles the contract's checks against one broken task, the program's
// part included.
#include "engine/task_contract.h"

static_assert(task_contract::program_parts<Individual, Assessment>());
