#pragma once
// The replay area: owns the replayed individual, draws its world and lets it
// take one step at every paint, paced by a timer at a speed set from outside.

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
    void initiate(std::unique_ptr<Individual>& i);
    // Steps per second; read at the next paint.
    void setMoves_per_sec(float moves_per_sec);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step();
    // The program's own drawing of the individual's world, in the world's
    // state before the step of the same paint.
    void draw_world(QPainter& p) const;

    std::unique_ptr<Individual> _i;
    QTimer _timer;
    uint64_t _steps;
    float _moves_per_sec;
};
