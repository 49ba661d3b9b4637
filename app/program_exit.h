#pragma once
// How the parts of the program end a run early: a message on standard
// error, "PROGRAM: ...", and an exit status.

#include <string>

// A run that ends early with this exit status; its message, if any, has
// been written.
struct ProgramExit {
    int status;
};

// Writes "PROGRAM: message" on standard error and returns `status`.
int fail(const std::string& message, int status);
