#pragma once
// The task's own settings keys (TaskSettings, see task_contract.h), named by
// the build in TASK_SETTINGS_HEADER; a task without keys of its own names
// none.

#ifdef TASK_SETTINGS_HEADER
#include TASK_SETTINGS_HEADER
#else
struct TaskSettings {};
#endif
