#pragma once
// The task's own settings keys (TaskSettings, see task_contract.h), named by
// the build in TASK_SETTINGS_HEADER.

#include TASK_SETTINGS_HEADER
