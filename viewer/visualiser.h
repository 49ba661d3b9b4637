#pragma once
// The replay area: owns the replayed individual, draws its world and lets it
// take one step at every paint, paced by a timer at a speed set from outside.
// The replay can be paused, stepped by hand while paused, and restarted.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "individual.h"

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

    std::unique_ptr<Individual> _i;
    QTimer _timer;
    uint64_t _steps;
    float _moves_per_sec;
    // The individual as its replay starts, for restart().
    std::unique_ptr<Individual> _start;
    // _steps when the current replay began.
    uint64_t _replay_start = 0;
    bool _paused = false;
};
