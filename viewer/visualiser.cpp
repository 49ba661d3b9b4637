// The replay area: pace, steps, pause, restart and end of the replay.
#include "viewer/visualiser.h"

#include <QPainter>
#include <limits>

#include "app/replay_summary.h"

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
    _start.reset();
    if (!_i)
        return;
    _i->prepare_replay();
    // A whole copy, world and neuron states included: a restart must not
    // set the replay up again (the agent's fresh world would take new draws).
    _start = std::make_unique<Individual>(*_i);
}

void Visualiser::setMoves_per_sec(float moves_per_sec)
{
    _moves_per_sec = moves_per_sec;
}

void Visualiser::set_scale(double factor)
{
    _scale = factor;
    update();
}

void Visualiser::print_summary() const
{
    print_replay_summary(*_i, _count_pulls);
}

bool Visualiser::finished() const
{
    return replay_step() > task::REPLAY_STEPS;
}

void Visualiser::set_paused(bool paused)
{
    if (paused == _paused)
        return;
    _paused = paused;
    if (_paused) {
        _timer.stop();
        // The frame on screen shows the world before the last step; the
        // still frame shows it as it is now, as the status line counts it.
        update();
    } else {
        // The next step comes when the timer next expires.
        _timer.start(finished() ? ENDED_INTERVAL_MS : interval_for(_moves_per_sec));
    }
    emit replay_changed();
}

void Visualiser::step_once()
{
    if (!_i)
        return;
    set_paused(true);
    advance();
    update();
}

void Visualiser::restart()
{
    if (!_start)
        return;
    _i = std::make_unique<Individual>(*_start);
    _replay_start = _steps;
    if (!_paused)
        _timer.start(interval_for(_moves_per_sec));  // out of the ended state's long wait
    update();
    emit replay_changed();
}

void Visualiser::step()
{
    _i->eval_step();
    ++_steps;
}

void Visualiser::advance()
{
    step();
    if (finished()) {
        _timer.setInterval(ENDED_INTERVAL_MS);
        print_summary();
    }
    emit replay_changed();
}

// Every paint is one tick of the replay, whatever asked for it: the frame
// shows the world before this tick's step. A paused replay is the
// exception: its paints only draw, so that exposures and resizes take no
// steps.
void Visualiser::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(Qt::black);
    if (_scale != 1.0)
        p.scale(_scale, _scale);
    if (_paused) {
        if (_i)
            draw_world(p);
        return;
    }
    _timer.setInterval(interval_for(_moves_per_sec));
    if (!_i)
        return;  // nothing handed over yet: the background alone
    draw_world(p);
    advance();
}
