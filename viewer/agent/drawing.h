#pragma once
// The agent's world on screen: 50-pixel cells, row 0 at the top, so that the
// world's UP (growing row numbers) points down the screen. Drawn with the
// painter's pen as outline.

#include <QPainter>
#include <cstdint>

#include "agent/flatland.h"

constexpr int CELL = 50;

// The pixel centre of row or column i.
uint64_t index_to_pos(const uint64_t& i);

// Food in row i, column j: a small green disc.
void draw_food(const uint64_t& i, const uint64_t& j, QPainter& p);
// Poison in row i, column j: a small red disc.
void draw_poisson(const uint64_t& i, const uint64_t& j, QPainter& p);
// The agent: a blue disc with a stroke from its centre to the edge of its
// cell on the side it faces.
void draw_agent(const Coordinates& c, QPainter& p);
// A white arrowhead on the agent's disc, pointing where it faces, to be seen
// at a glance.
void draw_heading(const Coordinates& c, QPainter& p);
// Food and poison of every cell, then the agent over its own cell; with
// `heading`, its arrowhead too.
void draw_flatland(const Flatland& f, QPainter& p, bool heading = false);
