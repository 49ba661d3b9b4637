#include "visualiser.h"

#include <QPainter>
#include <limits>

#include "task.h"

namespace {

// Once the replay has shown its summary, the timer all but stops.
constexpr int ENDED_INTERVAL_MS = 1000000;
// A speed that is not above zero (or not a number) still repaints now and then.
constexpr int STOPPED_INTERVAL_MS = 10000;

int interval_for(float moves_per_sec)
{
    if (!(moves_per_sec > 0.0f))
        return STOPPED_INTERVAL_MS;
    const float ms = 1000.0f / moves_per_sec;
    // A speed so small that its interval does not fit an int waits as long
    // as a timer can.
    if (ms >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(ms);  // truncated to whole milliseconds
}

}  // namespace

Visualiser::Visualiser(QWidget* parent) : QWidget(parent), _timer(this), _steps(0), _moves_per_sec(1.0f)
{
    _timer.start(20);
    connect(&_timer, SIGNAL(timeout()), this, SLOT(update()));
}

Visualiser::~Visualiser() = default;

void Visualiser::initiate(std::unique_ptr<Individual>& i)
{
    _i = std::move(i);
    if (_i)
        _i->prepare_replay();
}

void Visualiser::setMoves_per_sec(float moves_per_sec)
{
    _moves_per_sec = moves_per_sec;
}

void Visualiser::step()
{
    _i->eval_step();
    ++_steps;
}

// Every paint is one tick of the replay, whatever asked for it: the frame
// shows the world before this tick's step.
void Visualiser::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(Qt::black);
    _timer.setInterval(interval_for(_moves_per_sec));
    if (!_i)
        return;  // nothing handed over yet: the background alone
    draw_world(p);
    step();
    if (_steps > task::REPLAY_STEPS) {
        _timer.setInterval(ENDED_INTERVAL_MS);
        _i->print();
    }
}
