#pragma once
// The tracker world on screen: 40-pixel cells, row 0 (the pad's row) at the
// bottom of a 1200 by 600 area. Shapes wrap around the side edges as the
// world does.

#include <QPainter>
#include <cstdint>

#include "land.h"

constexpr int CELL = 40;

// The pad, red, with its left end in column `column`.
void draw_pad(uint64_t column, QPainter& p);
// The falling object, black.
void draw_object(const Falling_object& f, QPainter& p);
// The pad, then the object over it.
void draw_land(const Tarvok_land& land, QPainter& p);
