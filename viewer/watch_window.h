#pragma once
// The window that follows an evolution: the generation, the best fitness so
// far and the fitness chart as the run goes.

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "stats.h"

class FitnessChart;
class QLabel;

class WatchWindow : public QWidget {
    Q_OBJECT

public:
    // `generations`: what the run is to take.
    WatchWindow(const QString& title, PlannedGenerations generations, QWidget* parent = nullptr);

    // After each generation, with the best fitness so far: the line and the
    // chart follow, and the window handles its events.
    void generation(const GenerationRecord& record, float best_so_far);
    // Whether the user has closed the window.
    bool closed() const { return _closed; }
    // The line above the chart, as it reads now.
    QString state() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PlannedGenerations _generations;
    QLabel* _state;
    FitnessChart* _chart;
    // Repaints come at most this often, so that fast runs stay fast.
    QElapsedTimer _since_repaint;
    bool _closed = false;
};
