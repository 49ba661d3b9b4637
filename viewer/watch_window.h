#pragma once
// The window that follows an evolution: the restart, the generation, the
// time so far, the best fitness so far and the fitness chart as the run
// goes. Esc and Ctrl+Q close it, as closing it otherwise does.

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "app/run_windows.h"
#include "engine/stats.h"

class FitnessChart;
class QLabel;

class WatchWindow : public QWidget {
    Q_OBJECT

public:
    // `generations` and `restarts`: what the run is to take. The chart's
    // fitness axis leaves out the first `early_generations` of every
    // restart (0: none), which the run scores apart.
    WatchWindow(const QString& title, PlannedGenerations generations, PlannedRestarts restarts = {},
                uint64_t early_generations = 0, QWidget* parent = nullptr);

    // After each generation, with the best fitness so far over the whole run
    // and the run's time so far in words: the line and the chart follow, and
    // the window handles its events.
    void generation(const GenerationRecord& record, float best_so_far, const std::string& elapsed);
    // Whether the user has closed the window.
    bool closed() const { return _closed; }
    // The line above the chart, as it reads now.
    QString state() const;
    // The window, its text and its chart multiplied by `factor`.
    void scale(double factor);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PlannedGenerations _generations;
    PlannedRestarts _restarts;
    QLabel* _state;
    FitnessChart* _chart;
    // Repaints come at most this often, so that fast runs stay fast.
    QElapsedTimer _since_repaint;
    bool _closed = false;
};
