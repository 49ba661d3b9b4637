#pragma once
// Ctrl-C. While the evolution runs, the first one asks the run to stop after
// the generation in progress and the second ends the process at once with
// exit status 130. Once the evolution is over (closing report, files,
// replay, assessment) there is nothing left to stop gracefully: any Ctrl-C
// ends the process at once with 130. Every output is flushed as it is
// written, so ending at once loses nothing already written.

class InterruptGuard {
public:
    // Catches SIGINT from here on, in the evolving stage; `program` starts
    // the note written to standard error at the first signal. A SIGINT that
    // was being ignored (a job started in the background) stays ignored.
    explicit InterruptGuard(const char* program);
    // Gives SIGINT back the disposition it had before.
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // The evolution is over: from now on a Ctrl-C ends the process at once.
    void evolution_finished();
    // True once a SIGINT has arrived.
    bool requested() const;
};
