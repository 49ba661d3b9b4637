#pragma once

#include "app/run_windows.h"

// The whole program: command line, settings, evolution, closing report and
// replay, with the windows the program's main() hands in. Returns the exit
// status: 0 success, 1 strategy error, 2 bad input, 130 interrupted.
int program_main(int argc, char** argv, const RunWindows& windows);
