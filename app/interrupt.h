#pragma once
// Ctrl-C (SIGINT), SIGTERM (sent by `timeout` and by a batch system's time
// limit) and SIGHUP (the terminal went away). While the evolution runs, the
// first of them asks the run to stop after the generation in progress; the
// run then ends with 128 plus that signal's number after its closing
// report. A second one ends the process at once with 128 plus its number.
// Once the evolution is over (closing report, files, replay, assessment)
// there is nothing left to stop gracefully: any of them ends the process at
// once. Every output is flushed as it is written, and a temporary file being
// written is removed, so ending at once loses nothing already written and
// leaves nothing behind.

#include <string>

class InterruptGuard {
public:
    // Catches the three signals from here on, in the evolving stage;
    // `program` starts the note written to standard error at the first
    // signal. A signal that was being ignored (SIGINT in a job started in
    // the background, SIGHUP under nohup) stays ignored.
    explicit InterruptGuard(const char* program);
    // Gives the signals back the dispositions they had before.
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // The evolution is over: from now on a signal ends the process at once.
    void evolution_finished();
    // True once one of the signals has arrived.
    bool requested() const;
    // The first signal that arrived; 0 while none has.
    int signal() const;
    // The exit status of a run that signal stopped: 128 plus its number.
    static int exit_status(int signal) { return 128 + signal; }
    // "SIGINT", "SIGTERM" or "SIGHUP".
    static std::string name(int signal);
};
