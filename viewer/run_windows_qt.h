#pragma once
// The program's windows as Qt shows them: the replay window and the window
// that follows the evolution.

#include "app/run_windows.h"

RunWindows qt_windows();
