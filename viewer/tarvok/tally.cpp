// The tracker's results so far, as the replay window's status line shows them.

#include "engine/settings.h"
#include "viewer/tarvok/drawing.h"
#include "viewer/visualiser.h"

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

// A square of `colour` and what it stands for.
QString key(const QColor& colour, const QString& meaning)
{
    return QString("<span style=\"color:%1\">&#9632;</span>&nbsp;%2").arg(colour.name(), meaning);
}

}  // namespace

QString Visualiser::legend(bool marks)
{
    const QString pad = key(Qt::red, "pad");
    if (marks)
        return pad + " &nbsp; " + key(SMALL_OBJECT_COLOUR, "small object (length 1–4): catch it") + " &nbsp; " +
               key(Qt::black, "big object (length 5–6): avoid it");
    return pad + " &nbsp; " + key(Qt::black, "falling object: small = length 1–4 (catch), big = 5–6 (avoid)");
}

QString Visualiser::tally() const
{
    if (!_i)
        return QString();
    const std::array<uint64_t, 13>& c = _i->counters();
    QString text = QString("small objects caught %1, missed %2 · big objects avoided %3, caught %4 · landed partly %5")
                       .arg(resolved(c, 1, 4))
                       .arg(resolved(c, -4, -1))
                       .arg(resolved(c, -6, -5))
                       .arg(resolved(c, 5, 6))
                       .arg(resolved(c, 0, 0));
    if (Settings::inst()->_pull)
        text += QString(" · pulled down %1").arg(_i->pulls());
    return text + QString(" · score %1").arg(double(_i->run_score()), 0, 'g', 6);
}
