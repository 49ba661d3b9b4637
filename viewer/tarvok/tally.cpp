// The tracker's results so far, as the replay window's status line shows them.

#include "visualiser.h"

namespace {

// Objects resolved with results from `low` to `high` (object lengths, negative
// when the object missed the pad, 0 when it landed partly on it).
uint64_t resolved(const std::array<uint64_t, 13>& counters, int low, int high)
{
    uint64_t n = 0;
    for (int result = low; result <= high; ++result)
        n += counters[static_cast<size_t>(result + 6)];
    return n;
}

}  // namespace

QString Visualiser::tally() const
{
    if (!_i)
        return QString();
    const std::array<uint64_t, 13>& c = _i->counters();
    return QString("small objects caught %1, missed %2 · big objects avoided %3, caught %4 · landed partly %5")
        .arg(resolved(c, 1, 4))
        .arg(resolved(c, -4, -1))
        .arg(resolved(c, -6, -5))
        .arg(resolved(c, 5, 6))
        .arg(resolved(c, 0, 0));
}
