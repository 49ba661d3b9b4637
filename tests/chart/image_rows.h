#pragma once
// Where a chart drew a colour: the rows of a painted image that hold it.

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <vector>

// Rows of `image` with a pixel close to `color` between the columns `from`
// and `to`, top to bottom.
inline std::vector<int> rows_with(const QImage& image, QColor color, int from = 0, int to = -1)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < (to < 0 ? image.width() : to); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) < 60) {
                rows.push_back(y);
                break;
            }
        }
    return rows;
}
