#pragma once
// Ctrl-C while the evolution runs: the first one asks the run to stop after
// the generation in progress, the second ends the process at once with exit
// status 130.

class InterruptGuard {
public:
    // Catches SIGINT from here on; `program` starts the note written to
    // standard error at the first signal. A SIGINT that was being ignored
    // (a job started in the background) stays ignored.
    explicit InterruptGuard(const char* program);
    // Gives SIGINT back the disposition it had before.
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // True once the first SIGINT has arrived.
    bool requested() const;
};
