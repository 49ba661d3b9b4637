#pragma once
// What a task gives the engine and the program around it. The build names
// the task's own header in TASK_HEADER (add_task_core in CMakeLists.txt);
// nothing outside the task includes any other of its headers.

#include TASK_HEADER
