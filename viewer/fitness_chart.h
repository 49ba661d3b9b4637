#pragma once
// The fitness chart of the run beside the replay: minimum, mean and maximum
// fitness per generation and the best so far, painted as in the --plot files.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "chart/fitness_plot.h"
#include "engine/stats.h"

class FitnessChart : public QWidget {
    Q_OBJECT

public:
    explicit FitnessChart(const std::vector<GenerationRecord>& history, QWidget* parent = nullptr);

    // A generation more, for a chart that follows a run; painted at the
    // next repaint.
    void add_generation(const GenerationRecord& record) { _history.push_back(record); }
    const std::vector<GenerationRecord>& history() const { return _history; }

    // The run's name above the chart; none when empty.
    void set_title(const QString& title);
    const QString& title() const { return _view.title; }
    // The first generations of every restart, scored apart, that the
    // fitness axis leaves out; 0: none.
    void set_early_generations(uint64_t generations);
    // The text and margins multiplied, as the window around is.
    void set_scale(double factor);
    const ChartView& view() const { return _view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<GenerationRecord> _history;
    ChartView _view;
};
