#pragma once
// --scale for the windows: rectangles and text multiplied alike.

#include <QFont>
#include <QRect>
#include <algorithm>

// The rectangle with its position and size multiplied, rounded to pixels.
inline QRect scaled(const QRect& r, double factor)
{
    return QRect(qRound(r.x() * factor), qRound(r.y() * factor), qRound(r.width() * factor),
                 qRound(r.height() * factor));
}

// The font multiplied by `factor`: in points, fractions kept, where it is
// given in points.
inline QFont scaled_font(QFont font, double factor)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * factor)));
    return font;
}
