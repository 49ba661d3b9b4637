#pragma once
// The files of a run, checked before it starts: outputs that would
// overwrite an input or each other (their history and lock files
// included), or that surely cannot be written, are refused; then each
// output's lock is taken.

#include "app/options.h"
#include "app/output_lock.h"

// Throws ProgramExit (app/program_exit.h) after naming the fault.
void check_outputs(const Options& options);
// Takes every output's lock once the inputs are read, before anything is
// opened for writing, and removes the temporary files that runs now gone
// left beside the outputs. Throws ProgramExit when another run holds one.
void lock_outputs(const Options& options, OutputLocks& locks);
