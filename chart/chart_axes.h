#pragma once
// The chart's frame: the run's name at the top, the grid, the axes with
// their ticks and labels, and the axes' titles.

#include <QRect>
#include <QString>

#include "chart/chart_layout.h"
#include "chart/chart_text.h"

class QPainter;

// The generation axis's title; the notes beside it keep clear of it.
inline const char* const GENERATION_TITLE = "generation";

// The run's name on a line of its own at the top of `area`, shortened in
// the middle when it does not fit; nothing when `title` is empty.
void paint_title(QPainter& painter, const ChartText& text, const QRect& area, const QString& title);

// The grid lines, the ticks with their labels and the two axes.
void paint_grid(QPainter& painter, const ChartText& text, const ChartLayout& layout);

// The generation axis's title in its row: centred, or on the right when
// notes lie beside it.
void paint_generation_title(QPainter& painter, const ChartText& text, const ChartLayout& layout);

// The fitness axis's title, upright along the plot's left.
void paint_fitness_title(QPainter& painter, const ChartText& text, const ChartLayout& layout);
