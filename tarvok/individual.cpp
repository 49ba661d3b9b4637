#include "individual.h"

#include <cmath>
#include <iostream>
#include <limits>

#include "controller_json.h"
#include "settings.h"
#include "world_cache.h"

namespace {

constexpr float NOT_EVALUATED = -std::numeric_limits<float>::infinity();

// The weights of this build for the current pull mode, with those the
// settings give instead.
std::array<float, 13> score_weights()
{
    const Settings& s = *Settings::inst();
    return s._task.effective_weights(s._pull);
}

// Every new individual starts on the world of seed 0; it is built once.
const Tarvok_land& world_of_seed_0()
{
    static const Tarvok_land world(0);
    return world;
}

// The scripts of the current generation's worlds; a run can use up at most
// one object per step.
World_cache<Land_script>& run_worlds()
{
    static World_cache<Land_script> scripts;
    return scripts;
}

const char* const COUNTER_LABELS[13] = {"-6: ", "-5: ", "-4: ", "-3: ", "-2: ", "-1: ", "partially fallen: ",
                                        "+1: ", "+2: ", "+3: ", "+4: ", "+5: ", "+6: "};

}  // namespace

Individual::Individual() : _fitness(0.0f), _l(world_of_seed_0())
{
    Layer hidden{{Neuron(5), Neuron(5)}};
    Layer output{{Neuron(2), Neuron(2)}};
    _ann.push_back(std::move(hidden));
    _ann.push_back(std::move(output));
}

Individual::Individual(std::vector<Layer> ann)
    : _fitness(NOT_EVALUATED), _ann(std::move(ann)), _l(world_of_seed_0())
{
}

float Individual::getFitness()
{
    if (_fitness == NOT_EVALUATED)
        evaluate_fitness();
    return _fitness;
}

inline Move Individual::decide(const Sensors& above, bool pull)
{
    Neuron* hidden = _ann[0]._v.data();
    Neuron* output = _ann[1]._v.data();
    // Within a layer neuron 1 reads the state neuron 0 has just taken.
    const float h0 = hidden[0].eval<5>(above.data(), hidden[1].prev());
    const float h1 = hidden[1].eval<5>(above.data(), hidden[0].prev());
    const float inner[2] = {h0, h1};
    const float o0 = output[0].eval<2>(inner, output[1].prev());
    const float o1 = output[1].eval<2>(inner, output[0].prev());

    const float ratio = (std::fabs(o0 - o1) * 4.0f) / std::fabs(o0 + o1);
    const uint64_t dist = ratio < 4.0f ? static_cast<uint64_t>(ratio) : 4;
    return Move{o0 > o1 ? LEFT : RIGHT, dist, pull && dist == 0};
}

void Individual::count_shaping(const Move& m)
{
    const uint64_t length = _l.getF().l;
    const uint64_t covered = _l.object_columns_above(_l.pad_after(m));
    if (length <= 4)
        _under_small += covered == length;
    else
        _over_big += covered > 0;
}

template <bool Shaping>
inline int Individual::network_step(bool pull)
{
    const Move m = decide(_l.get_above(), pull);
    if (Shaping)
        count_shaping(m);
    const int collected = _l.apply(m);
    if (collected != NOTHING)
        ++_object_counter[collected + 6];
    return collected;
}

int Individual::eval_step()
{
    const Settings& s = *Settings::inst();
    // Only a pull resolves an object that has not reached the pad's row.
    const bool above = _l.getF().y > 0;
    const int result = s._task.shaping() ? network_step<true>(s._pull) : network_step<false>(s._pull);
    _pulls += above && result != NOTHING;
    return result;
}

float Individual::score(const std::array<uint64_t, 13>& counters, float start)
{
    const std::array<float, 13> w = score_weights();
    float total = start;
    for (uint64_t k = 0; k < counters.size(); ++k)
        total = total + static_cast<float>(counters[k]) * w[k];
    return total;
}

float Individual::run_score(float start) const
{
    const TaskSettings& task = Settings::inst()->_task;
    float total = score(_object_counter, start);
    if (task.under_small != 0.0f)
        total = total + static_cast<float>(_under_small) * task.under_small;
    if (task.over_big != 0.0f)
        total = total - static_cast<float>(_over_big) * task.over_big;
    return total;
}

void Individual::begin_run()
{
    _object_counter.fill(0);
    _under_small = 0;
    _over_big = 0;
    _pulls = 0;
    rest_if_asked();
}

void Individual::prepare_replay()
{
    rest_if_asked();
}

void Individual::start_run(uint64_t seed)
{
    _l = Tarvok_land(seed);
    begin_run();
}

void Individual::rest_if_asked()
{
    if (Settings::inst()->_task.reset_state)
        for (Layer& layer : _ann)
            for (Neuron& n : layer._v)
                n.clear_state();
}

std::optional<uint64_t> Individual::choose_replay_world(std::optional<uint64_t> seed)
{
    if (seed)
        start_run(*seed);
    return seed;
}

void Individual::play(Tarvok_land world)
{
    _l = std::move(world);
    begin_run();
    const Settings& s = *Settings::inst();
    const bool pull = s._pull;
    if (s._task.shaping())
        for (uint64_t step = 0; step < STEPS_PER_RUN; ++step)
            network_step<true>(pull);
    else
        for (uint64_t step = 0; step < STEPS_PER_RUN; ++step)
            network_step<false>(pull);
}

float Individual::run_world(uint64_t seed)
{
    play(Tarvok_land(seed));
    return run_score();
}

void Individual::prepare_evaluation()
{
    const Settings& s = *Settings::inst();
    const uint64_t runs = s._rep_per_gen;
    const uint64_t first = runs * s._current_gen;
    run_worlds().prepare(
        runs, [first](uint64_t i) { return first + i; },
        [](uint64_t seed) { return Land_script(seed, STEPS_PER_RUN); });
}

float Individual::evaluate_fitness()
{
    Settings& s = *Settings::inst();
    _fitness = 0.0f;
    for (uint64_t i = 0; i < s._rep_per_gen; ++i) {
        const uint64_t seed = s._rep_per_gen * s._current_gen + i;
        const std::shared_ptr<const Land_script>& script = run_worlds().find(i, seed);
        play(script ? Tarvok_land(script) : Tarvok_land(seed));
        _fitness = run_score(_fitness);
    }
    return _fitness;
}

void Individual::print() const
{
    std::cout << "Individual:" << std::endl;
    for (const Layer& layer : _ann)
        for (const Neuron& n : layer._v) {
            n.print();
            std::cout << std::endl;
        }
    std::cout << "Collected:" << std::endl;
    for (uint64_t k = 0; k < _object_counter.size(); ++k)
        std::cout << COUNTER_LABELS[k] << _object_counter[k] << std::endl;
}

std::unique_ptr<Individual> Individual::get_copy() const
{
    return std::make_unique<Individual>(getAnn());
}

std::unique_ptr<Individual> Individual::cross_over(const std::unique_ptr<Individual>& in) const
{
    std::vector<Layer> child{_ann[0], in->getAnn()[1]};
    return std::make_unique<Individual>(std::move(child));
}

void Individual::mutate()
{
    draws::Generator& g = Settings::inst()->_randomness_source;
    Layer& layer = _ann[draws::full_u64(g) % _ann.size()];
    layer._v[draws::full_u64(g) % layer._v.size()].mutate();
}

std::string Individual::settings_mismatch() const
{
    // Two layers of two neurons: five sensor inputs, then the hidden outputs.
    const uint64_t inputs[2] = {5, 2};
    if (_ann.size() != 2)
        return "the network has " + std::to_string(_ann.size()) + " layers, the settings give 2";
    for (uint64_t l = 0; l < 2; ++l) {
        const std::string where = "layer " + std::to_string(l);
        const std::vector<Neuron>& neurons = _ann[l]._v;
        if (neurons.size() != 2)
            return where + " has " + std::to_string(neurons.size()) + " neurons, the settings give 2";
        for (uint64_t i = 0; i < 2; ++i) {
            const std::string neuron = where + " neuron " + std::to_string(i);
            if (neurons[i].weight_count() != inputs[l])
                return neuron + " has " + std::to_string(neurons[i].weight_count()) + " weights, the settings give " +
                       std::to_string(inputs[l]);
            const std::string why = neurons[i].out_of_range();
            if (!why.empty())
                return neuron + ": " + why;
        }
    }
    return {};
}

uint64_t Individual::approximate_bytes()
{
    return sizeof(Individual) + 4 * (sizeof(Neuron) + 5 * sizeof(float)) + 2 * sizeof(Layer) + 64;
}

QJsonArray Individual::write_network() const
{
    return controller_json::write_layers(_ann);
}

std::unique_ptr<Individual> Individual::read_network(const QJsonArray& layers)
{
    // Two layers of two neurons: five sensor inputs, then the hidden outputs.
    const uint64_t inputs[2] = {5, 2};
    if (layers.size() != 2)
        throw ControllerError("the network has " + std::to_string(layers.size()) + " layers, expected 2");
    std::vector<Layer> ann(2);
    for (int l = 0; l < 2; ++l) {
        const std::string where = "layer " + std::to_string(l);
        if (!layers[l].isArray())
            throw ControllerError(where + " is not an array of neurons");
        const QJsonArray neurons = layers[l].toArray();
        if (neurons.size() != 2)
            throw ControllerError(where + " has " + std::to_string(neurons.size()) + " neurons, expected 2");
        for (int i = 0; i < 2; ++i) {
            const std::string neuron = where + " neuron " + std::to_string(i);
            ann[l]._v.push_back(Neuron::read(controller_json::object(neurons[i], neuron), inputs[l], neuron));
        }
    }
    return std::make_unique<Individual>(std::move(ann));
}
