#pragma once
// The fitness chart of the run beside the replay: minimum, mean and maximum
// fitness per generation, painted as in the --plot files.

#include <QString>
#include <QWidget>
#include <vector>

#include "stats.h"

class FitnessChart : public QWidget {
    Q_OBJECT

public:
    explicit FitnessChart(const std::vector<GenerationRecord>& history, QWidget* parent = nullptr);

    // The run's name above the chart; none when empty.
    void set_title(const QString& title);
    const QString& title() const { return _title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<GenerationRecord> _history;
    QString _title;
};
