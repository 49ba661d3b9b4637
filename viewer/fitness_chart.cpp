// The fitness chart widget: the file charts' painting on a widget.

#include "fitness_chart.h"

#include <QPainter>

#include "fitness_plot.h"

FitnessChart::FitnessChart(const std::vector<GenerationRecord>& history, QWidget* parent)
    : QWidget(parent), _history(history)
{
}

void FitnessChart::set_title(const QString& title)
{
    _title = title;
    update();
}

void FitnessChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint_fitness_chart(painter, rect(), _history, _title);
}
