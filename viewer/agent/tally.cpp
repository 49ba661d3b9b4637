// The agent's results so far, as the replay window's status line shows them.

#include <QColor>

#include "viewer/visualiser.h"

namespace {

// A disc of `colour` and what it stands for.
QString key(const QColor& colour, const QString& meaning)
{
    return QString("<span style=\"color:%1\">&#9679;</span>&nbsp;%2").arg(colour.name(), meaning);
}

}  // namespace

QString Visualiser::legend(bool marks)
{
    return key(Qt::green, "food") + " &nbsp; " + key(Qt::red, "poison") + " &nbsp; " +
           key(Qt::blue, marks ? "agent, the white arrow points where it faces"
                               : "agent, the black stroke points where it faces");
}

QString Visualiser::tally() const
{
    if (!_i)
        return QString();
    return QString("food eaten %1 · poison eaten %2 · score %3")
        .arg(_i->food_eaten())
        .arg(_i->poison_eaten())
        .arg(double(_i->run_score()), 0, 'g', 6);
}
