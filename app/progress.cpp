/*
 * Keeps one status line on standard error current while generations finish. update() drops calls
 * that come too soon after the last drawing, has text() compose the line, cuts it to the
 * terminal's width and draws it over the old one. clear() wipes it, and the destructor does the
 * same. Both rely on _drawn, which is true only while a line stands: clear() writes nothing
 * without one, and the first update() after a clear() draws at once.
 */
#include "app/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
// Carriage return, then erase to the end of the line.
const char* const ERASE_LINE = "\r\033[K";

// Columns of the terminal on standard error, 0 when unknown. A line longer
// than the terminal wraps, and the carriage return then no longer rewrites it.
unsigned terminal_columns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

}  // namespace

std::string clock_time(double seconds)
{
    // Rounded before it is split, so 59.6 seconds give 1:00 and not 0:60; negative times count as
    // 0.
    const auto total = static_cast<unsigned long long>(std::llround(std::max(seconds, 0.0)));
    char text[48];
    if (total < 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu", total / 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", total / 3600, total / 60 % 60, total % 60);
    return text;
}

Progress::Progress(bool shown, PlannedGenerations total, double earlier, uint64_t done_before)
    : _shown(shown), _total(total), _earlier(earlier), _done_before(done_before), _start(Clock::now())
{
}

Progress::~Progress()
{
    clear();
}

std::string Progress::text(const GenerationRecord& record, PlannedGenerations planned, double elapsed, double earlier,
                           uint64_t done_before)
{
    const uint64_t total = planned.count;
    const char* const most = planned.at_most ? "at most " : "";
    std::ostringstream line;
    line << "generation " << record.generation;
    if (total != 0)
        line << " of " << most << total;
    line << ", best " << double(record.stats.max) << ", mean " << double(record.stats.average) << ", "
         << clock_time(earlier + elapsed) << " elapsed";
    // At least one generation of this process is needed to divide by, and the upper bound keeps
    // the unsigned subtraction from wrapping. With 10 done before, generation 20 of 50 after 20
    // seconds means 2 seconds each and 1:00 left.
    if (total != 0 && record.generation > done_before && record.generation <= total) {
        const double per_generation = elapsed / double(record.generation - done_before);
        line << ", " << most << clock_time(per_generation * double(total - record.generation)) << " left";
    }
    return line.str();
}

void Progress::update(const GenerationRecord& record)
{
    if (!_shown)
        return;
    const Clock::time_point now = Clock::now();
    if (_drawn && now - _last_drawn < REDRAW_INTERVAL)
        return;
    std::string line =
        text(record, _total, std::chrono::duration<double>(now - _start).count(), _earlier, _done_before);
    const unsigned columns = terminal_columns();
    // The last column stays free: at 80 columns a longer line is cut to 79 characters. An unknown
    // width (0) leaves it whole.
    if (columns > 1 && line.size() >= columns)
        line.resize(columns - 1);
    std::cerr << '\r' << line << "\033[K" << std::flush;
    _drawn = true;
    _last_drawn = now;
}

void Progress::clear()
{
    if (!_drawn)
        return;
    std::cerr << ERASE_LINE << std::flush;
    _drawn = false;
}
