#pragma once
// The legend: what each line of the plot is, in the row above it.

#include "chart/chart_layout.h"
#include "chart/chart_text.h"

class QPainter;

// The series' swatches and names, right-aligned above the plot with the
// best fitness first, drawn smaller as a whole where the chart is too
// narrow for them; "fitness per generation" on the left where room is left.
void paint_legend(QPainter& painter, const ChartText& text, const ChartLayout& layout);
