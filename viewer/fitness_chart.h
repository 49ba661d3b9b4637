#pragma once
// The fitness chart of the run beside the replay: minimum, mean and maximum
// fitness per generation and the best so far, painted as in the --plot files.

#include <QString>
#include <QWidget>
#include <vector>

#include "stats.h"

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
    const QString& title() const { return _title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<GenerationRecord> _history;
    QString _title;
};
