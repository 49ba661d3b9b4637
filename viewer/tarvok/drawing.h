#pragma once
// The tracker world on screen: 40-pixel cells, row 0 (the pad's row) at the
// bottom of a 1200 by 600 area. Shapes wrap around the side edges as the
// world does.

#include <QPainter>
#include <cstdint>

#include "tarvok/land.h"

constexpr int CELL = 40;

// The pad, red, with its left end in column `column`.
void draw_pad(uint64_t column, QPainter& p);
// The falling object, black; with `by_size`, small ones (length 1 to 4)
// green.
void draw_object(const Falling_object& f, QPainter& p, bool by_size = false);
// The pad, then the object over it.
void draw_land(const Tarvok_land& land, QPainter& p, bool by_size = false);

// The colour of small objects when objects are coloured by size.
const QColor SMALL_OBJECT_COLOUR(0, 150, 0);
