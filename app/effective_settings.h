#pragma once
// The settings a run uses, every key with its effective value, written as a
// JSON settings file: what --check prints, and what a checkpoint compares.

#include <string>

// Nested JSON objects in reading order, two blanks of indentation per level,
// ending with a line break. Fed back as a settings file, it gives the same
// run.
std::string effective_settings_json();
