#pragma once
// A program under test started with fork and exec, for what the shared
// process helper does not offer: standard error on a pseudo-terminal, and
// SIGINT, SIGTERM and SIGHUP at their default actions whatever the test
// runner's are (a shell leaves SIGINT ignored in background jobs, nohup
// SIGHUP, and an ignored signal stays ignored).

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace progress_test {

class Child {
public:
    // Standard input is /dev/null; standard output goes to `out_path` and
    // standard error to `err_path`, each to a new pseudo-terminal when its
    // path is empty.
    Child(const std::string& program, const std::vector<std::string>& args, const std::string& out_path = "",
          const std::string& err_path = "");
    // Kills and reaps a child still running.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void interrupt() const;  // SIGINT
    void send(int signal) const;
    // Checks `done` every few milliseconds, reading the terminal meanwhile,
    // until it holds (true) or the child has ended (false). A child that
    // neither ends nor gets there within two minutes is taken as hung (false).
    bool wait_for(const std::function<bool()>& done);
    // Waits for the end: the exit status, or 128 plus the signal that ended it.
    int wait();
    // Everything written to the terminal so far.
    const std::string& terminal() const { return _terminal; }

private:
    void read_terminal();
    bool ended();

    pid_t _pid = -1;
    int _master = -1;
    int _status = -1;
    std::string _terminal;
};

}  // namespace progress_test
