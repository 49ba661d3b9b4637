#include "individual.h"

#include <cmath>
#include <iostream>
#include <limits>

#include "controller_json.h"
#include "settings.h"

namespace {

constexpr float NOT_EVALUATED = -std::numeric_limits<float>::infinity();

// The weights of this build for the current pull mode, with those the
// settings give instead.
std::array<float, 13> score_weights()
{
    const Settings& s = *Settings::inst();
    return s._task.effective_weights(s._pull);
}

const char* const COUNTER_LABELS[13] = {"-6: ", "-5: ", "-4: ", "-3: ", "-2: ", "-1: ", "partially fallen: ",
                                        "+1: ", "+2: ", "+3: ", "+4: ", "+5: ", "+6: "};

}  // namespace

Individual::Individual() : _fitness(0.0f), _l(0)
{
    Layer hidden{{Neuron(5), Neuron(5)}};
    Layer output{{Neuron(2), Neuron(2)}};
    _ann.push_back(std::move(hidden));
    _ann.push_back(std::move(output));
}

Individual::Individual(std::vector<Layer> ann) : _fitness(NOT_EVALUATED), _ann(std::move(ann)), _l(0) {}

float Individual::getFitness()
{
    if (_fitness == NOT_EVALUATED)
        evaluate_fitness();
    return _fitness;
}

int Individual::eval_step()
{
    const Sensors above = _l.get_above();
    const float* inputs = above.data();
    float outputs[2] = {0.0f, 0.0f};
    for (Layer& layer : _ann) {
        Neuron& n0 = layer._v[0];
        Neuron& n1 = layer._v[1];
        const float o0 = n0.eval(inputs, n1.prev());
        const float o1 = n1.eval(inputs, n0.prev());
        outputs[0] = o0;
        outputs[1] = o1;
        inputs = outputs;
    }
    const float o0 = outputs[0];
    const float o1 = outputs[1];
    const Direction direction = o0 > o1 ? LEFT : RIGHT;
    const float ratio = (std::fabs(o0 - o1) * 4.0f) / std::fabs(o0 + o1);
    const uint64_t dist = ratio < 4.0f ? static_cast<uint64_t>(ratio) : 4;

    const int collected =
        (Settings::inst()->_pull && dist == 0) ? _l.pull() : _l.step(direction, dist);
    if (collected != NOTHING)
        ++_object_counter[collected + 6];
    return collected;
}

float Individual::score(const std::array<uint64_t, 13>& counters, float start)
{
    const std::array<float, 13> w = score_weights();
    float total = start;
    for (uint64_t k = 0; k < counters.size(); ++k)
        total = total + static_cast<float>(counters[k]) * w[k];
    return total;
}

void Individual::start_run(uint64_t seed)
{
    _l = Tarvok_land(seed);
    _object_counter.fill(0);
}

std::optional<uint64_t> Individual::choose_replay_world(std::optional<uint64_t> seed)
{
    if (seed)
        start_run(*seed);
    return seed;
}

void Individual::play(uint64_t seed)
{
    start_run(seed);
    for (uint64_t step = 0; step < STEPS_PER_RUN; ++step)
        eval_step();
}

float Individual::run_world(uint64_t seed)
{
    play(seed);
    return score(_object_counter);
}

float Individual::evaluate_fitness()
{
    Settings& s = *Settings::inst();
    _fitness = 0.0f;
    for (uint64_t i = 0; i < s._rep_per_gen; ++i) {
        play(s._rep_per_gen * s._current_gen + i);
        _fitness = score(_object_counter, _fitness);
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
