#include "network_settings.h"

#include <cmath>
#include <string>

namespace {

constexpr float MAX_TIMER_LENGTH = 600.0f;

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

// The key's value, or `absent` without it.
float finite(const SettingsReader& r, const char* key, float absent)
{
    const float value = r.optional_real(key).value_or(absent);
    if (!std::isfinite(value))
        r.refuse(key, "must be a finite number");
    return value;
}

void read_ranges(const SettingsReader& r, const RangeKeys (&keys)[4], NeuronRanges& ranges)
{
    for (const RangeKeys& k : keys) {
        NeuronRanges::Range& range = ranges.*k.member;
        range.min = finite(r, k.min, range.min);
        range.max = finite(r, k.max, range.max);
        if (!(range.min <= range.max))
            r.refuse(r.has(k.max) ? k.max : k.min, "the range's lower end lies above its upper end");
    }
    // The time constant divides the neuron's output.
    const RangeKeys& time = keys[3];
    if (!(ranges.time.min > 0.0f))
        r.refuse(time.min, "a time constant must be above 0");
}

void visit_ranges(const KeyVisitor& visit, const RangeKeys (&keys)[4], const NeuronRanges& ranges)
{
    for (const RangeKeys& k : keys) {
        visit(k.min, float_text((ranges.*k.member).min));
        visit(k.max, float_text((ranges.*k.member).max));
    }
}

}  // namespace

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
    timer_threshold.min = finite(r, "network.timer.threshold_min", timer_threshold.min);
    timer_threshold.max = finite(r, "network.timer.threshold_max", timer_threshold.max);
    if (!(timer_threshold.min <= timer_threshold.max))
        r.refuse(r.has("network.timer.threshold_max") ? "network.timer.threshold_max" : "network.timer.threshold_min",
                 "the range's lower end lies above its upper end");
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
