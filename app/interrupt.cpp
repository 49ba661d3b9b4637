#include "interrupt.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

namespace {

// The handler may touch nothing but lock-free atomics and async-signal-safe
// calls, so the note is composed before the handler is installed.
std::atomic<bool> g_requested{false};
std::atomic<bool> g_evolving{true};
static_assert(std::atomic<bool>::is_always_lock_free);
char g_note[256];
std::size_t g_note_length = 0;

struct sigaction g_previous;
bool g_installed = false;

void on_interrupt(int)
{
    if (g_requested.exchange(true) || !g_evolving)
        _exit(130);
    ssize_t written = write(STDERR_FILENO, g_note, g_note_length);
    (void)written;  // nothing to be done about a lost note
}

void compose_note(const char* program)
{
    // On a terminal the progress line may stand where the note goes: erase it.
    const char* const erase = isatty(STDERR_FILENO) ? "\r\033[K" : "";
    const char* const parts[] = {erase, program,
                                 ": interrupted, stopping after the current generation "
                                 "(press Ctrl-C again to stop at once)\n"};
    g_note_length = 0;
    for (const char* part : parts) {
        const std::size_t n = std::min(std::strlen(part), sizeof g_note - g_note_length);
        std::memcpy(g_note + g_note_length, part, n);
        g_note_length += n;
    }
}

}  // namespace

InterruptGuard::InterruptGuard(const char* program)
{
    g_requested = false;
    g_evolving = true;
    compose_note(program);
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, nullptr, &g_previous) != 0 || g_previous.sa_handler == SIG_IGN)
        return;
    g_installed = sigaction(SIGINT, &action, nullptr) == 0;
}

InterruptGuard::~InterruptGuard()
{
    if (g_installed)
        sigaction(SIGINT, &g_previous, nullptr);
    g_installed = false;
}

void InterruptGuard::evolution_finished()
{
    g_evolving = false;
}

bool InterruptGuard::requested() const
{
    return g_requested;
}
