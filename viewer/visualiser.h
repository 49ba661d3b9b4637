#pragma once
// The replay area: owns the replayed individual, draws its world and lets it
// take one step at every paint, paced by a timer at a speed set from outside.
// The replay can be paused, stepped by hand while paused, and restarted.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "engine/task_contract.h"

class QPainter;

class Visualiser : public QWidget {
    Q_OBJECT

public:
    explicit Visualiser(QWidget* parent = nullptr);
    ~Visualiser() override;

    // Takes the individual over (leaving `i` empty) and sets its replay up.
    // A copy of the individual as its replay starts is kept for restart().
    void initiate(std::unique_ptr<Individual>& i);
    // Steps per second; read at the next paint.
    void setMoves_per_sec(float moves_per_sec);
    float moves_per_sec() const { return _moves_per_sec; }

    // The whole drawing multiplied by `factor` (1: the world's own pixels).
    void set_scale(double factor);
    double scale() const { return _scale; }
    // Marks the plain drawing leaves out: the tracker's objects coloured by
    // size, the agent's heading as an arrow. Off: the plain drawing.
    void set_marks(bool marks) { _marks = marks; }
    bool marks() const { return _marks; }
    // With `count`, the summary at the end of the replay also names the
    // objects pulled down (tracker).
    void set_count_pulls(bool count) { _count_pulls = count; }

    // While paused, the timer stands still and paints draw the world as it
    // is now without stepping it, so that exposing or resizing the window
    // does not move the replay on.
    void set_paused(bool paused);
    bool paused() const { return _paused; }
    // Pauses the replay and takes exactly one step, with the summary when it
    // is the replay's last.
    void step_once();
    // The replay from its start: the world and counters as at the first
    // frame; the summary is printed again at the end of the new replay.
    void restart();

    // Steps taken since the replay (or its last restart) began.
    uint64_t replay_step() const { return _steps - _replay_start; }
    // Whether the replay's steps are done and its summary has been printed.
    bool finished() const;
    // The individual's results so far, in words (the program's own counts).
    QString tally() const;
    // What the drawing's colours mean, on one line (rich text); `marks` as
    // set_marks takes it.
    static QString legend(bool marks);

signals:
    // A step was taken, or the replay was paused, resumed or restarted.
    void replay_changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step();
    // One step, then the summary once the replay's steps are done.
    void advance();
    // The program's own drawing of the individual's world, in the world's
    // state before the step of the same paint.
    void draw_world(QPainter& p) const;

    // The individual's summary at the end of the replay.
    void print_summary() const;

    std::unique_ptr<Individual> _i;
    QTimer _timer;
    uint64_t _steps;
    float _moves_per_sec;
    // The individual as its replay starts, for restart().
    std::unique_ptr<Individual> _start;
    // _steps when the current replay began.
    uint64_t _replay_start = 0;
    bool _paused = false;
    double _scale = 1.0;
    bool _marks = false;
    bool _count_pulls = false;
};
