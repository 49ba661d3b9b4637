/*
 * Starts a child program without a shell, collects its two output streams through pipes and
 * reports how it ended; helpers for temporary directories and whole files follow. Process::start
 * makes the pipes, spawns the child and keeps the read ends. read_some moves what has arrived into
 * the Outcome, and read_until and wait loop over it. A descriptor of -1 means a closed stream and
 * a _pid of -1 no child to reap, and the destructor relies on both. wait comes last, as it moves
 * the Outcome out.
 */
#include "tests/app/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace cli {

namespace {

[[noreturn]] void fail(const std::string& what, int error = errno)
{
    throw HarnessError(what + ": " + std::strerror(error));
}

// The inherited environment with the command's changes applied.
std::vector<std::string> environment(const Command& command)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // Inherited entries named in command.env are dropped whether they are set or removed, so a
        // changed name ends up in the list once at most. With A=0, B=2 and C=3 inherited and the
        // changes A to 1 and B to no value, the result is C=3, A=1.
        if (command.env.count(name) == 0)
            result.push_back(text);
    }
    for (const auto& [name, value] : command.env)
        if (value)
            result.push_back(name + "=" + *value);
    return result;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used; the
// null at the end marks where argv and envp stop.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Both ends close on exec, so no other child started meanwhile inherits them.
void make_pipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0)
        fail("pipe");
}

// posix_spawn's own result codes instead of errno.
void check(int result, const char* what)
{
    if (result != 0)
        fail(what, result);
}

}  // namespace

Process Process::start(const Command& command)
{
    int out[2];
    int err[2];
    make_pipe(out);
    make_pipe(err);

    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    check(posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0), "stdin");
    check(posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO), "stdout");
    check(posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO), "stderr");
    if (!command.working_dir.empty())
        check(posix_spawn_file_actions_addchdir_np(&actions, command.working_dir.c_str()), "chdir");

    std::vector<std::string> argv_texts{command.program};
    argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
    std::vector<std::string> env_texts = environment(command);
    std::vector<char*> argv = pointers(argv_texts);
    std::vector<char*> envp = pointers(env_texts);

    const bool search = command.program.find('/') == std::string::npos;
    Process process;
    const int result = search ? posix_spawnp(&process._pid, command.program.c_str(), &actions, nullptr,
                                             argv.data(), envp.data())
                              : posix_spawn(&process._pid, command.program.c_str(), &actions, nullptr,
                                            argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends: while it held them, reading would never meet the end
    // of the streams and wait() would hang.
    close(out[1]);
    close(err[1]);
    if (result != 0) {
        close(out[0]);
        close(err[0]);
        fail("cannot start " + command.program, result);
    }
    process._out_fd = out[0];
    process._err_fd = err[0];
    return process;
}

Process::Process(Process&& other) noexcept
    : _pid(other._pid), _out_fd(other._out_fd), _err_fd(other._err_fd), _outcome(std::move(other._outcome))
{
    // The moved-from object must own nothing, or its destructor would close the descriptors and
    // kill the child now held by the new one.
    other._pid = -1;
    other._out_fd = -1;
    other._err_fd = -1;
}

Process::~Process()
{
    if (_out_fd >= 0)
        close(_out_fd);
    if (_err_fd >= 0)
        close(_err_fd);
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

bool Process::read_some()
{
    struct Source {
        int* fd;
        std::string* text;
    };
    Source sources[] = {{&_out_fd, &_outcome.out}, {&_err_fd, &_outcome.err}};
    pollfd fds[2];
    nfds_t count = 0;
    // Closed streams are left out of fds, so fds[0] may be stderr; polled[i] leads back to the
    // stream behind fds[i].
    Source* polled[2];
    for (Source& source : sources)
        if (*source.fd >= 0) {
            fds[count] = {*source.fd, POLLIN, 0};
            polled[count++] = &source;
        }
    if (count == 0)
        return false;
    if (poll(fds, count, -1) < 0) {
        if (errno == EINTR)
            return true;
        fail("poll");
    }
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        // A read of 0 bytes is the end of the stream; it and any error but EINTR close the
        // descriptor and set it to -1, which leaves the stream out of later rounds.
        if (n > 0) {
            polled[i]->text->append(buffer, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            close(*polled[i]->fd);
            *polled[i]->fd = -1;
        }
    }
    return true;
}

bool Process::read_until(Stream stream, const std::string& text)
{
    const std::string& seen = stream == Stream::out ? _outcome.out : _outcome.err;
    while (seen.find(text) == std::string::npos)
        if (!read_some())
            return false;
    return true;
}

Outcome Process::wait()
{
    // Drain first, reap afterwards: a child blocked on a full pipe would never exit, and waitpid
    // would wait for ever.
    while (read_some()) {
    }
    int status = 0;
    while (waitpid(_pid, &status, 0) < 0)
        if (errno != EINTR)
            fail("waitpid");
    // Reaped, so the destructor must not kill a pid that the system may give to another process.
    _pid = -1;
    if (WIFEXITED(status)) {
        _outcome.exit_status = WEXITSTATUS(status);
        _outcome.signal = 0;
    } else if (WIFSIGNALED(status)) {
        _outcome.exit_status = -1;
        _outcome.signal = WTERMSIG(status);
    }
    return std::move(_outcome);
}

Outcome run(const Command& command)
{
    return Process::start(command).wait();
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/cli-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        fail("mkdtemp " + pattern);
    _path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

std::string TempDir::operator/(const std::string& relative) const
{
    return _path + "/" + relative;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw HarnessError("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line break adds no empty line: "a\nb\n" gives two lines, "\na" gives an empty one
    // and "a".
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void write_file(const std::string& path, const std::string& content)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Flushing here brings write errors to light; the destructor would swallow them. A file that
    // failed to open is caught here as well.
    if (!out.flush())
        throw HarnessError("cannot write " + path);
}

bool file_exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace cli
