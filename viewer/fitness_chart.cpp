#include "fitness_chart.h"

#include <QPainter>

#include "fitness_plot.h"

FitnessChart::FitnessChart(const std::vector<GenerationRecord>& history, QWidget* parent)
    : QWidget(parent), _history(history)
{
}

void FitnessChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint_fitness_chart(painter, rect(), _history);
}
