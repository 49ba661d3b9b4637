/*
 * Keeps the signal state in variables of the whole file, since a handler is given little more than
 * the signal's number; guards therefore share it, and two must not overlap. The constructor
 * prepares the notes and then installs the handler. The first signal during the evolution is
 * merely stored, for the run to ask about through requested(), while a later one, or any after
 * evolution_finished(), cleans up and exits.
 */
#include "app/interrupt.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include "app/atomic_file.h"
#include "app/output_lock.h"

namespace {

const int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int COUNT = sizeof SIGNALS / sizeof SIGNALS[0];

// The handler may touch nothing but lock-free atomics and async-signal-safe
// calls, so the notes are composed before the handler is installed.
std::atomic<int> g_signal{0};
std::atomic<bool> g_evolving{true};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
struct Note {
    char text[256];
    std::size_t length = 0;
};
Note g_notes[COUNT];

struct sigaction g_previous[COUNT];
bool g_installed[COUNT] = {};

int index_of(int signal)
{
    for (int i = 0; i < COUNT; ++i)
        if (SIGNALS[i] == signal)
            return i;
    // The fallback keeps the index inside the arrays for a signal that is not listed.
    return 0;
}

void on_signal(int signal)
{
    int expected = 0;
    // The exchange succeeds only while g_signal is 0, so the first signal's number is never
    // overwritten by a second.
    if (!g_signal.compare_exchange_strong(expected, signal) || !g_evolving) {
        remove_pending_temporary();
        remove_lock_files();
        // Unlike exit(), _exit() runs no destructors or exit handlers, which would not be allowed
        // inside a signal handler.
        _exit(InterruptGuard::exit_status(signal));
    }
    const Note& note = g_notes[index_of(signal)];
    ssize_t written = write(STDERR_FILENO, note.text, note.length);
    (void)written;  // nothing to be done about a lost note
}

void compose(Note& note, const char* program, const char* what, const char* again)
{
    // On a terminal the progress line may stand where the note goes: erase it.
    const char* const erase = isatty(STDERR_FILENO) ? "\r\033[K" : "";
    const char* const parts[] = {erase, program, ": ", what, ", stopping after the current generation (", again,
                                 " to stop at once)\n"};
    note.length = 0;
    for (const char* part : parts) {
        // A note too long for the buffer is cut at 256 bytes; it has no terminating zero, so
        // length must go with it.
        const std::size_t n = std::min(std::strlen(part), sizeof note.text - note.length);
        std::memcpy(note.text + note.length, part, n);
        note.length += n;
    }
}

}  // namespace

InterruptGuard::InterruptGuard(const char* program)
{
    g_signal = 0;
    g_evolving = true;
    compose(g_notes[index_of(SIGINT)], program, "interrupted", "press Ctrl-C again");
    compose(g_notes[index_of(SIGTERM)], program, "terminated (SIGTERM)", "send it again");
    compose(g_notes[index_of(SIGHUP)], program, "hung up (SIGHUP)", "send it again");
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // A second signal of another kind waits until the first one's note is
    // written.
    for (int signal : SIGNALS)
        sigaddset(&action.sa_mask, signal);
    // System calls that can be restarted go on after the handler returns instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < COUNT; ++i) {
        // The old disposition is fetched before anything is replaced; a skipped signal keeps
        // g_installed false, so the destructor leaves it alone.
        if (sigaction(SIGNALS[i], nullptr, &g_previous[i]) != 0 || g_previous[i].sa_handler == SIG_IGN)
            continue;
        g_installed[i] = sigaction(SIGNALS[i], &action, nullptr) == 0;
    }
}

InterruptGuard::~InterruptGuard()
{
    for (int i = 0; i < COUNT; ++i) {
        if (g_installed[i])
            sigaction(SIGNALS[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
}

void InterruptGuard::evolution_finished()
{
    g_evolving = false;
}

bool InterruptGuard::requested() const
{
    return g_signal != 0;
}

int InterruptGuard::signal() const
{
    return g_signal;
}

std::string InterruptGuard::name(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
    }
}
