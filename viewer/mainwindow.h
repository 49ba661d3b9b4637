#pragma once
// The replay window: the replay area under its grid of cell lines, the speed
// slider beside it, a status line with the replay's step and results, and
// keys to pause, step, restart and close.

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/stats.h"
#include "engine/task_contract.h"

class QLabel;
class Ui_MainWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Takes the individual over for the replay: `individual` is left empty.
    explicit MainWindow(std::unique_ptr<Individual>& individual, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Names the run (the program and its settings file) in the window title
    // and in the fitness chart's title.
    void name_run(const QString& title);

    // Shows the run's fitness chart in the free space below the speed
    // column, down to the bottom of the replay area; no object of the form
    // moves. Its fitness axis leaves out the first `early_generations` of
    // every restart (0: none), which the run scores apart.
    void show_fitness(const std::vector<GenerationRecord>& history, uint64_t early_generations = 0);

    // Sets the replay's speed to the slider position's (0 to 50, half a move
    // per second each) and moves the handle there: the speed keys and the
    // starting speed go through here, so handle and speed agree.
    void set_speed_position(int position);
    int speed_position() const { return _speed_position; }
    // Every position and size of the form multiplied by `factor`, and the
    // replay's drawing with them (the grid, the pad, the objects), the text
    // and the chart. The window then keeps its size: the form's multiplied,
    // with the menu, tool and status bars as tall as their multiplied text
    // asks, so that they cover nothing of the form.
    void scale_form(double factor);
    // The drawing's optional marks (objects coloured by size, the agent's
    // heading), and the legend that names them.
    void show_marks(bool marks);
    // Whether the replay's summary names the objects pulled down (tracker).
    void count_pulls(bool count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_moves_per_sec_sliderMoved(int position);

private:
    // The keys of the replay, as actions of the window (no menu shows them).
    void add_keys();
    void show_replay_state();
    void show_speed();
    void show_legend();
    void place_keys();
    // The chart's place: below the speed column, down to the bottom of the
    // replay area.
    void place_chart();
    // The height of the bars above and below the form, as the window's
    // layout gives them now.
    int bars_height();

    Ui_MainWindow* ui;
    QString _run_title;
    double _scale = 1.0;
    // The slider position whose speed the replay runs at: set by drags only.
    int _speed_position;
    QLabel* _speed;
    QLabel* _status;
    QLabel* _keys;
    QLabel* _legend;
};
