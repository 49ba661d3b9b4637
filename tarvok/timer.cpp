/*
 * Draws, mutates, checks, prints and stores a timer's values; the stepping itself is in the
 * header. Writing and reading use the same four keys, so a stored timer resumes with its steps
 * left. Reading checks fixed limits only, while the range check compares with the settings in use.
 * Draws come from the one shared generator, so their order and number affect what is drawn
 * afterwards.
 */
#include "tarvok/timer.h"

#include <cmath>
#include <iostream>
#include <utility>

#include "engine/controller_json.h"
#include "engine/settings.h"
#include "tarvok/neuron.h"

namespace {
// Upper bound for both length and state in read; its error texts spell out 600 and must change
// with it.
constexpr float LENGTH_LIMIT = 600.0f;  // a run's steps
}  // namespace

Timer Timer::drawn(const NetworkSettings& network)
{
    Timer t;
    t.threshold = draws::uniform_float(shared_generator(), network.timer_threshold.min, network.timer_threshold.max);
    // The fraction is kept in the value but dropped when the timer is set: a length of 12.7 runs
    // 12 steps.
    t.length = draws::uniform_float(shared_generator(), 0.0f, network.timer_length_max);
    for (float& m : t.motor)
        m = draws::uniform_float(shared_generator(), network.output.weight.min, network.output.weight.max);
    return t;
}

void Timer::mutate(const NetworkSettings& network)
{
    // Outcomes 2 and 3 both lead to the motor weights, where a second draw picks one, so each of
    // the four values has a chance of 1/4. The steps left are not touched, even when the length
    // changes.
    switch (draws::uniform_int(shared_generator(), 0, 3)) {
    case 0: threshold = mutated_value(threshold, network.timer_threshold); break;
    case 1: length = mutated_value(length, {0.0f, network.timer_length_max}); break;
    default: {
        float& m = motor[draws::uniform_int(shared_generator(), 0, 1)];
        m = mutated_value(m, network.output.weight);
    }
    }
}

std::string Timer::out_of_range(const NetworkSettings& network) const
{
    const std::pair<const char*, std::pair<float, NeuronRanges::Range>> values[] = {
        {"threshold", {threshold, network.timer_threshold}},
        {"length", {length, {0.0f, network.timer_length_max}}},
        {"motor 0", {motor[0], network.output.weight}},
        {"motor 1", {motor[1], network.output.weight}}};
    for (const auto& [name, value] : values) {
        const auto& [v, range] = value;
        // The negated form also reports NaN, which v < min || v > max would let through.
        if (!(v >= range.min && v <= range.max))
            return outside(name, v, range);
    }
    return {};
}

void Timer::print() const
{
    std::cout << "timer: threshold: " << double(threshold) << ", length: " << double(length)
              << ", motor: " << double(motor[0]) << ", " << double(motor[1]) << ", " << std::endl;
}

QJsonObject Timer::write() const
{
    QJsonObject o;
    // A float converts to double without loss, so the stored number is the exact value.
    o["threshold"] = double(threshold);
    o["length"] = double(length);
    o["motor"] = QJsonArray{double(motor[0]), double(motor[1])};
    o["state"] = double(remaining);
    return o;
}

Timer Timer::read(const QJsonObject& o, const std::string& where)
{
    Timer t;
    t.threshold = controller_json::number(o, "threshold", where);
    t.length = controller_json::number(o, "length", where);
    const std::vector<float> motor = controller_json::float_array(o, "motor", where);
    // The size is checked before the two elements are read below.
    if (motor.size() != 2)
        throw ControllerError(where + ": \"motor\" must hold 2 weights");
    t.motor[0] = motor[0];
    t.motor[1] = motor[1];
    const float state = controller_json::number(o, "state", where);
    if (std::isnan(t.threshold))
        throw ControllerError(where + ": \"threshold\" is not a number");
    if (!(t.length >= 0.0f && t.length <= LENGTH_LIMIT))
        throw ControllerError(where + ": \"length\" must lie between 0 and 600");
    // A child whose length was redrawn keeps its parent's steps left, which
    // may pass its own length: any whole number a length can set is kept.
    if (!(state >= 0.0f && state <= LENGTH_LIMIT && state == std::floor(state)))
        throw ControllerError(where + ": \"state\" must be a whole number of steps from 0 to 600");
    // The cast loses nothing: the check above has already refused fractions, negative values and
    // NaN.
    t.remaining = static_cast<uint64_t>(state);
    return t;
}
