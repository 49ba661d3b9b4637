#include "tarvok/network_settings.h"

#include <cmath>
#include <string>

#include "engine/settings_reader.h"

namespace {

constexpr float MAX_TIMER_LENGTH = 600.0f;

// Limits that keep every weight, output and state of a network finite.
// A neuron's sum is its bias, its weighted inputs (sensors of 0 or 1, and
// for a recurrent layer up to 62 other states), and its own and its
// neighbour's state times a weight; its output x / (1 + e^(-gain x)) lies
// between -0.2785 / gain and x; its state is capped at 5 above and, below,
// at NeuronRanges::lowest_state(), about -1.9e13 at these limits. The largest
// hidden output is then under 64 * 1e6 * 1.9e13 = 1.2e21, the largest output
// under 64 * 1e6 * 1.2e21 = 7.7e28 (the timer adds at most 1e6), far below a
// float's 3.4e38; draws and mutation steps of ends within 1e6 stay finite.
constexpr float MAX_RANGE_END = 1e6f;
constexpr float MIN_GAIN = 1e-3f;
constexpr float MIN_TIME = 1e-3f;

struct RangeKeys {
    const char* min;
    const char* max;
    NeuronRanges::Range NeuronRanges::*member;
};

const RangeKeys HIDDEN_KEYS[] = {
    {"network.hidden.weight_min", "network.hidden.weight_max", &NeuronRanges::weight},
    {"network.hidden.bias_min", "network.hidden.bias_max", &NeuronRanges::bias},
    {"network.hidden.gain_min", "network.hidden.gain_max", &NeuronRanges::gain},
    {"network.hidden.time_min", "network.hidden.time_max", &NeuronRanges::time},
};
const RangeKeys OUTPUT_KEYS[] = {
    {"network.output.weight_min", "network.output.weight_max", &NeuronRanges::weight},
    {"network.output.bias_min", "network.output.bias_max", &NeuronRanges::bias},
    {"network.output.gain_min", "network.output.gain_max", &NeuronRanges::gain},
    {"network.output.time_min", "network.output.time_max", &NeuronRanges::time},
};

// The key's value, or `absent` without it; past the limit either way (or
// not a number) it is refused.
float bounded(const SettingsReader& r, const char* key, float absent)
{
    const float value = r.optional_real(key).value_or(absent);
    if (!(std::fabs(value) <= MAX_RANGE_END))
        r.refuse(key, "must lie between -1000000 and 1000000 (beyond, the network's sums can overflow)");
    return value;
}

// A range whose lower end lies above its upper end names the end the file
// gives (the upper one when it gives both), and the other end.
void check_order(const SettingsReader& r, const char* min_key, const char* max_key, const NeuronRanges::Range& range)
{
    if (range.min <= range.max)
        return;
    const bool max_given = r.has(max_key);
    const char* other = max_given ? min_key : max_key;
    r.refuse(max_given ? max_key : min_key,
             "the range's lower end lies above its upper end (\"" + std::string(other) + "\" is " +
                 float_text(max_given ? range.min : range.max) + ")",
             {other});
}

// A range's lower end, refused below `least`.
void check_least(const SettingsReader& r, const char* key, float value, float least, const char* what)
{
    if (!(value >= least))
        r.refuse(key, std::string("a ") + what + " must be at least " + float_text(least) +
                          " (below, a neuron's state can fall so far that the network's sums overflow)");
}

void read_ranges(const SettingsReader& r, const RangeKeys (&keys)[4], NeuronRanges& ranges)
{
    for (const RangeKeys& k : keys) {
        NeuronRanges::Range& range = ranges.*k.member;
        range.min = bounded(r, k.min, range.min);
        range.max = bounded(r, k.max, range.max);
        check_order(r, k.min, k.max, range);
    }
    // The gain and the time constant divide a neuron's lowest output and
    // step (see NeuronRanges::lowest_state).
    check_least(r, keys[2].min, ranges.gain.min, MIN_GAIN, "gain");
    check_least(r, keys[3].min, ranges.time.min, MIN_TIME, "time constant");
}

void visit_ranges(const KeyVisitor& visit, const RangeKeys (&keys)[4], const NeuronRanges& ranges)
{
    for (const RangeKeys& k : keys) {
        visit(k.min, float_text((ranges.*k.member).min));
        visit(k.max, float_text((ranges.*k.member).max));
    }
}

}  // namespace

float NeuronRanges::lowest_state() const
{
    // A step adds output / time to the state, and the output is never below
    // -0.2785 / gain (x / (1 + e^(-gain x)) is least at gain x = -1.2785), so
    // one step lowers the state by at most d = 0.2785 / (gain * time). Once
    // the state lies 2^24 d below 0, d is less than half the spacing of floats
    // there and the sum rounds back to the state: from 0, or any state above,
    // it stops within 2^25 d. 2^26 leaves room for the rounding of the step.
    const double step = 0.2785 / (double(gain.min) * double(time.min));
    return static_cast<float>(-std::ldexp(step, 26));
}

void NetworkSettings::read(const SettingsReader& r)
{
    if (r.has("network.hidden.neurons"))
        shape.hidden = r.count("network.hidden.neurons", MAX_HIDDEN_NEURONS);
    if (shape.hidden == 0)
        r.refuse("network.hidden.neurons", "the network needs at least one hidden neuron");
    shape.recurrent = r.optional_flag("network.hidden.recurrent").value_or(false);
    shape.timer = r.optional_flag("network.timer.enabled").value_or(false);
    timer_length_max = r.optional_real("network.timer.length_max").value_or(timer_length_max);
    if (!(timer_length_max >= 1.0f && timer_length_max <= MAX_TIMER_LENGTH))
        r.refuse("network.timer.length_max", "must lie between 1 and 600 steps");
    timer_threshold.min = bounded(r, "network.timer.threshold_min", timer_threshold.min);
    timer_threshold.max = bounded(r, "network.timer.threshold_max", timer_threshold.max);
    check_order(r, "network.timer.threshold_min", "network.timer.threshold_max", timer_threshold);
    read_ranges(r, HIDDEN_KEYS, hidden);
    read_ranges(r, OUTPUT_KEYS, output);
    mutation_step = r.optional_real("network.mutation_step").value_or(0.0f);
    if (!(mutation_step >= 0.0f && mutation_step <= 1.0f) || (r.has("network.mutation_step") && mutation_step == 0.0f))
        r.refuse("network.mutation_step", "must lie above 0 and at most 1 (a share of the range)");
}

void NetworkSettings::visit(const KeyVisitor& visit) const
{
    visit("network.hidden.neurons", std::to_string(shape.hidden));
    visit("network.hidden.recurrent", shape.recurrent ? "true" : "false");
    visit_ranges(visit, HIDDEN_KEYS, hidden);
    visit_ranges(visit, OUTPUT_KEYS, output);
    visit("network.timer.enabled", shape.timer ? "true" : "false");
    visit("network.timer.length_max", float_text(timer_length_max));
    visit("network.timer.threshold_min", float_text(timer_threshold.min));
    visit("network.timer.threshold_max", float_text(timer_threshold.max));
    // Absent unless given, so that checkpoints of runs without it still match.
    visit("network.mutation_step", mutation_step == 0.0f ? std::string() : float_text(mutation_step));
}
