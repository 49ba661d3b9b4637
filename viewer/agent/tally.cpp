// The agent's results so far, as the replay window's status line shows them.

#include "visualiser.h"

QString Visualiser::tally() const
{
    if (!_i)
        return QString();
    return QString("food eaten %1 · poison eaten %2").arg(_i->food_eaten()).arg(_i->poison_eaten());
}
