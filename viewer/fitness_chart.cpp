// The fitness chart widget: the file charts' painting on a widget.

#include "viewer/fitness_chart.h"

#include <QPainter>

// Copies the history: later changes to the caller's vector don't show here, and further records
// come in through add_generation.
FitnessChart::FitnessChart(const std::vector<GenerationRecord>& history, QWidget* parent)
    : QWidget(parent), _history(history)
{
}

void FitnessChart::set_title(const QString& title)
{
    _view.title = title;
    update();
}

void FitnessChart::set_early_generations(uint64_t generations)
{
    _view.early_generations = generations;
    update();
}

void FitnessChart::set_scale(double factor)
{
    _view.scale = factor;
    update();
}

void FitnessChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Draws from the full history on each repaint, over the widget's current rectangle.
    paint_fitness_chart(painter, rect(), _history, _view);
}
