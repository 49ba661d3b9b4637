/*
 * Runs a program as a child process with its input from /dev/null and its output going to files
 * or, where a path is empty, to a pseudo-terminal whose text is collected. The constructor forks
 * and execs; wait_for() then polls, draining the terminal and checking for the end in turn.
 * _status stays negative until the child has been reaped, and the destructor and ended() rely on
 * that to avoid waiting twice for one process.
 */
#include "tests/app/child.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace progress_test {

namespace {

// Reads errno, so call it directly after the call that failed.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

constexpr auto HANG_LIMIT = std::chrono::minutes(2);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(5);

}  // namespace

Child::Child(const std::string& program, const std::vector<std::string>& args, const std::string& out_path,
             const std::string& err_path)
{
    int slave = -1;
    if (out_path.empty() || err_path.empty()) {
        if (openpty(&_master, &slave, nullptr, nullptr, nullptr) != 0)
            fail("openpty");
        // Non-blocking, so that read_terminal() returns when there is nothing to read instead of
        // stalling the polling.
        fcntl(_master, F_SETFL, fcntl(_master, F_GETFL) | O_NONBLOCK);
        fcntl(_master, F_SETFD, FD_CLOEXEC);
    }
    // Built before the fork, since allocating memory in the child is not async-signal-safe. argv
    // points into these strings, so they must not change afterwards.
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    _pid = fork();
    if (_pid < 0)
        fail("fork");
    if (_pid == 0) {
        // Only async-signal-safe calls from here to exec.
        for (int stop : {SIGINT, SIGTERM, SIGHUP})
            signal(stop, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int in = open("/dev/null", O_RDONLY);
        const int out = out_path.empty() ? slave : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = err_path.empty() ? slave : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(err, STDERR_FILENO) < 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent's copy must go, or the terminal would never report that the child's side is
    // closed.
    if (slave >= 0)
        close(slave);
}

Child::~Child()
{
    if (_pid > 0 && _status < 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    if (_master >= 0)
        close(_master);
}

void Child::interrupt() const
{
    send(SIGINT);
}

void Child::send(int signal) const
{
    kill(_pid, signal);
}

void Child::read_terminal()
{
    if (_master < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(_master, buffer, sizeof buffer);
        if (n > 0)
            _terminal.append(buffer, std::size_t(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return;  // nothing more for now (EAGAIN), or the child's side is closed (EIO)
    }
}

bool Child::ended()
{
    if (_status >= 0)
        return true;
    int status = 0;
    if (waitpid(_pid, &status, WNOHANG) != _pid)
        return false;
    // A child killed by a signal gets the shell's code: SIGINT, 2, gives 130.
    _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    read_terminal();
    return true;
}

bool Child::wait_for(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + HANG_LIMIT;
    for (;;) {
        read_terminal();
        if (done())
            return true;
        if (ended() || std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

int Child::wait()
{
    // The condition is never true, so wait_for() returns at the child's end or at the time limit;
    // ended() tells the two apart. A child that hangs is killed and reported as 128 + 9 = 137.
    if (!wait_for([] { return false; }) && !ended()) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _status = 128 + SIGKILL;
    }
    return _status;
}

}  // namespace progress_test
