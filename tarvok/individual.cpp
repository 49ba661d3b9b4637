#include "individual.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <type_traits>

#include "assessment.h"
#include "controller_json.h"
#include "settings.h"
#include "world_cache.h"

namespace {

constexpr float NOT_EVALUATED = -std::numeric_limits<float>::infinity();

// The weights of this build for the current pull mode, with those the
// settings give instead; early in a restart, the early weights.
std::array<float, 13> score_weights()
{
    const Settings& s = *Settings::inst();
    return s._task.weights_of_generation(s._pull, s._restart_generation);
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

// The pad's move for the two outputs: towards the larger, by a distance
// from their difference against their sum; a pull instead of standing
// still when pulls are on.
inline Move move_of(float o0, float o1, bool pull)
{
    const float ratio = (std::fabs(o0 - o1) * 4.0f) / std::fabs(o0 + o1);
    const uint64_t dist = ratio < 4.0f ? static_cast<uint64_t>(ratio) : 4;
    return Move{o0 > o1 ? LEFT : RIGHT, dist, pull && dist == 0};
}

const char* const COUNTER_LABELS[13] = {"-6: ", "-5: ", "-4: ", "-3: ", "-2: ", "-1: ", "partially fallen: ",
                                        "+1: ", "+2: ", "+3: ", "+4: ", "+5: ", "+6: "};

}  // namespace

Individual::Individual() : _fitness(0.0f), _l(world_of_seed_0())
{
    const NetworkSettings& network = Settings::inst()->_task.network;
    _shape = network.shape;
    Layer hidden, output;
    for (uint64_t i = 0; i < _shape.hidden; ++i)
        hidden._v.emplace_back(_shape.hidden_inputs(), network.hidden);
    for (int i = 0; i < 2; ++i)
        output._v.emplace_back(_shape.output_inputs(), network.output);
    _ann.push_back(std::move(hidden));
    _ann.push_back(std::move(output));
    if (_shape.timer)
        _timer = Timer::drawn(network);
}

Individual::Individual(std::vector<Layer> ann)
    : _fitness(NOT_EVALUATED), _ann(std::move(ann)), _l(world_of_seed_0())
{
}

Individual::Individual(std::vector<Layer> ann, NetworkShape shape, Timer timer)
    : _fitness(NOT_EVALUATED), _ann(std::move(ann)), _shape(shape), _timer(timer), _l(world_of_seed_0())
{
}

float Individual::getFitness()
{
    if (_fitness == NOT_EVALUATED)
        evaluate_fitness();
    return _fitness;
}

Individual::Layout Individual::layout() const
{
    if (_shape.hidden != 2 || _shape.recurrent)
        return ANY_SHAPE;
    return _shape.timer ? TWO_BY_TWO_TIMED : TWO_BY_TWO;
}

template <typename F>
inline void Individual::with_layout(const F& f) const
{
    switch (layout()) {
    case TWO_BY_TWO:
        f(std::integral_constant<Layout, TWO_BY_TWO>());
        break;
    case TWO_BY_TWO_TIMED:
        f(std::integral_constant<Layout, TWO_BY_TWO_TIMED>());
        break;
    case ANY_SHAPE:
        f(std::integral_constant<Layout, ANY_SHAPE>());
        break;
    }
}

template <bool Timed>
inline Move Individual::decide(const Sensors& above, bool pull)
{
    Neuron* hidden = _ann[0]._v.data();
    Neuron* output = _ann[1]._v.data();
    // Within a layer neuron 1 reads the state neuron 0 has just taken.
    const float h0 = hidden[0].eval<5>(above.data(), hidden[1].prev());
    const float h1 = hidden[1].eval<5>(above.data(), hidden[0].prev());
    const float inner[2] = {h0, h1};
    float o0 = output[0].eval<2>(inner, output[1].prev());
    float o1 = output[1].eval<2>(inner, output[0].prev());
    if (Timed)
        _timer.drive(above, o0, o1);
    return move_of(o0, o1, pull);
}

Move Individual::decide_shaped(const Sensors& above, bool pull)
{
    const uint64_t n = _shape.hidden;
    Neuron* hidden = _ann[0]._v.data();
    Neuron* output = _ann[1]._v.data();
    // Inputs of a hidden neuron: the sensors, then the states of the other
    // hidden neurons but the next one, whose state is the lateral input.
    // Neurons later in the layer read the states earlier ones have just
    // taken.
    float in[5 + MAX_HIDDEN_NEURONS];
    float inner[MAX_HIDDEN_NEURONS];
    std::copy(above.begin(), above.end(), in);
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t next = i + 1 == n ? 0 : i + 1;
        uint64_t k = 5;
        if (_shape.recurrent)
            for (uint64_t j = 0; j < n; ++j)
                if (j != i && j != next)
                    in[k++] = hidden[j].prev();
        inner[i] = hidden[i].eval(in, k, n > 1 ? hidden[next].prev() : 0.0f);
    }
    float o0 = output[0].eval(inner, n, output[1].prev());
    float o1 = output[1].eval(inner, n, output[0].prev());
    if (_shape.timer)
        _timer.drive(above, o0, o1);
    return move_of(o0, o1, pull);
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

template <bool Shaping, Individual::Layout L>
inline int Individual::network_step(bool pull)
{
    const Move m = L == ANY_SHAPE ? decide_shaped(_l.get_above(), pull)
                                  : decide<L == TWO_BY_TWO_TIMED>(_l.get_above(), pull);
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
    int result = 0;
    with_layout([&](auto l) {
        constexpr Layout layout = decltype(l)::value;
        result = s._task.shaping() ? network_step<true, layout>(s._pull) : network_step<false, layout>(s._pull);
    });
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
    if (Settings::inst()->_task.reset_state) {
        for (Layer& layer : _ann)
            for (Neuron& n : layer._v)
                n.clear_state();
        _timer.remaining = 0;
    }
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
    const bool shaping = s._task.shaping();
    with_layout([&](auto l) {
        constexpr Layout layout = decltype(l)::value;
        shaping ? play_steps<true, layout>(s._pull) : play_steps<false, layout>(s._pull);
    });
}

template <bool Shaping, Individual::Layout L>
void Individual::play_steps(bool pull)
{
    for (uint64_t step = 0; step < STEPS_PER_RUN; ++step)
        network_step<Shaping, L>(pull);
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
    const uint64_t first = s.first_world_seed();
    run_worlds().prepare(
        runs, [first](uint64_t i) { return first + i; },
        [](uint64_t seed) { return Land_script(seed, STEPS_PER_RUN); });
}

float Individual::evaluate_fitness()
{
    Settings& s = *Settings::inst();
    _fitness = 0.0f;
    const uint64_t first = s.first_world_seed();
    for (uint64_t i = 0; i < s._rep_per_gen; ++i) {
        const uint64_t seed = first + i;
        const std::shared_ptr<const Land_script>& script = run_worlds().find(i, seed);
        play(script ? Tarvok_land(script) : Tarvok_land(seed));
        _fitness = run_score(_fitness);
    }
    return _fitness;
}

float Individual::restart_choice_value() const
{
    const Settings& s = *Settings::inst();
    if (!s._task.restart_choice_balanced.value_or(false))
        return _fitness;
    // The worlds the fitness was just measured on.
    const Assessment on_choice_worlds(*this, s._rep_per_gen, false, s.first_world_seed());
    return static_cast<float>(std::min(on_choice_worlds.caught_percent(), on_choice_worlds.avoided_percent()));
}

const char* Individual::restart_choice_measure()
{
    return Settings::inst()->_task.restart_choice_balanced.value_or(false) ? "smaller of caught and avoided (%)" : "fitness";
}

std::optional<float> Individual::restart_enough()
{
    return Settings::inst()->_task.restart_enough;
}

void Individual::print() const
{
    std::cout << "Individual:" << std::endl;
    for (const Layer& layer : _ann)
        for (const Neuron& n : layer._v) {
            n.print();
            std::cout << std::endl;
        }
    if (_shape.timer) {
        _timer.print();
        std::cout << std::endl;
    }
    std::cout << "Collected:" << std::endl;
    for (uint64_t k = 0; k < _object_counter.size(); ++k)
        std::cout << COUNTER_LABELS[k] << _object_counter[k] << std::endl;
}

std::unique_ptr<Individual> Individual::get_copy() const
{
    return std::make_unique<Individual>(getAnn(), _shape, _timer);
}

std::unique_ptr<Individual> Individual::cross_over(const std::unique_ptr<Individual>& in) const
{
    // The timer reads the sensors, as the hidden layer does: it comes with it.
    std::vector<Layer> child{_ann[0], in->getAnn()[1]};
    return std::make_unique<Individual>(std::move(child), _shape, _timer);
}

void Individual::mutate()
{
    draws::Generator& g = Settings::inst()->_randomness_source;
    const NetworkSettings& network = Settings::inst()->_task.network;
    if (_shape.built()) {
        // Within the ranges the neurons were drawn from: the built ones
        // unless the settings give others.
        const uint64_t l = draws::full_u64(g) % _ann.size();
        Layer& layer = _ann[l];
        layer._v[draws::full_u64(g) % layer._v.size()].mutate(l == 0 ? network.hidden : network.output);
        return;
    }
    // Every neuron, and the timer, as likely as each other.
    const uint64_t hidden = _ann[0]._v.size();
    const uint64_t unit = draws::full_u64(g) % (hidden + 2 + (_shape.timer ? 1 : 0));
    if (unit < hidden)
        _ann[0]._v[unit].mutate(network.hidden);
    else if (unit < hidden + 2)
        _ann[1]._v[unit - hidden].mutate(network.output);
    else
        _timer.mutate(network);
}

uint64_t Individual::approximate_bytes()
{
    const NetworkShape& shape = Settings::inst()->_task.network.shape;
    const uint64_t weights = shape.hidden * shape.hidden_inputs() + 2 * shape.output_inputs();
    return sizeof(Individual) + (shape.hidden + 2) * sizeof(Neuron) + weights * sizeof(float) + 2 * sizeof(Layer) +
           64;
}

std::string Individual::settings_mismatch() const
{
    const NetworkSettings& network = Settings::inst()->_task.network;
    const NetworkShape& want = network.shape;
    // The hidden layer reads the sensors (and other hidden states), the two
    // output neurons the hidden layer.
    const uint64_t sizes[2] = {want.hidden, 2};
    const uint64_t inputs[2] = {want.hidden_inputs(), want.output_inputs()};
    if (_ann.size() != 2)
        return "the network has " + std::to_string(_ann.size()) + " layers, the settings give 2";
    if (_shape.recurrent != want.recurrent || _shape.timer != want.timer)
        return std::string("the network is ") + (_shape.recurrent ? "" : "not ") + "recurrent and " +
               (_shape.timer ? "has a" : "has no") + " timer, the settings give " + (want.recurrent ? "" : "not ") +
               "recurrent and " + (want.timer ? "a" : "no") + " timer";
    for (uint64_t l = 0; l < 2; ++l) {
        const std::string where = "layer " + std::to_string(l);
        const std::vector<Neuron>& neurons = _ann[l]._v;
        if (neurons.size() != sizes[l])
            return where + " has " + std::to_string(neurons.size()) + " neurons, the settings give " +
                   std::to_string(sizes[l]);
        for (uint64_t i = 0; i < neurons.size(); ++i)
            if (neurons[i].weight_count() != inputs[l])
                return where + " neuron " + std::to_string(i) + " has " + std::to_string(neurons[i].weight_count()) +
                       " weights, the settings give " + std::to_string(inputs[l]);
    }
    return values_outside_settings();
}

std::string Individual::values_outside_settings() const
{
    const NetworkSettings& network = Settings::inst()->_task.network;
    const NeuronRanges* ranges[2] = {&network.hidden, &network.output};
    for (uint64_t l = 0; l < std::min<uint64_t>(_ann.size(), 2); ++l)
        for (uint64_t i = 0; i < _ann[l]._v.size(); ++i) {
            const std::string why = _ann[l]._v[i].out_of_range(*ranges[l]);
            if (!why.empty())
                return "layer " + std::to_string(l) + " neuron " + std::to_string(i) + ": " + why;
        }
    if (_shape.timer) {
        const std::string why = _timer.out_of_range(network);
        if (!why.empty())
            return "the timer's " + why;
    }
    return {};
}

QJsonArray Individual::write_network() const
{
    QJsonArray layers = controller_json::write_layers(_ann);
    // Any other shape than the built one says what it is after the layers.
    if (!_shape.built()) {
        QJsonObject shape;
        shape["hidden_neurons"] = double(_shape.hidden);
        shape["recurrent"] = _shape.recurrent;
        if (_shape.timer)
            shape["timer"] = _timer.write();
        layers.append(shape);
    }
    return layers;
}

std::unique_ptr<Individual> Individual::read_network(const QJsonArray& layers)
{
    // Two layers: the hidden one, then two output neurons; any shape but the
    // built one is described by an object after them.
    if (layers.size() != 2 && !(layers.size() == 3 && layers[2].isObject()))
        throw ControllerError("the network has " + std::to_string(layers.size()) +
                              " layers, expected 2 (and a shape description)");
    NetworkShape shape;
    Timer timer;
    if (layers.size() == 3) {
        const QJsonObject o = layers[2].toObject();
        const std::string where = "the network's shape";
        const float hidden = controller_json::number(o, "hidden_neurons", where);
        if (!(hidden >= 1.0f && hidden <= float(MAX_HIDDEN_NEURONS) && hidden == std::floor(hidden)))
            throw ControllerError(where + ": \"hidden_neurons\" must be a whole number from 1 to " +
                                  std::to_string(MAX_HIDDEN_NEURONS));
        shape.hidden = static_cast<uint64_t>(hidden);
        if (!o.value("recurrent").isBool())
            throw ControllerError(where + ": \"recurrent\" must be true or false");
        shape.recurrent = o.value("recurrent").toBool();
        shape.timer = o.contains("timer");
        if (shape.timer)
            timer = Timer::read(controller_json::object(o.value("timer"), "the timer"), "the timer");
        if (shape.built())
            throw ControllerError(where + " describes the built shape, which has no description");
    }
    const uint64_t sizes[2] = {shape.hidden, 2};
    const uint64_t inputs[2] = {shape.hidden_inputs(), shape.output_inputs()};
    std::vector<Layer> ann(2);
    for (int l = 0; l < 2; ++l) {
        const std::string where = "layer " + std::to_string(l);
        if (!layers[l].isArray())
            throw ControllerError(where + " is not an array of neurons");
        const QJsonArray neurons = layers[l].toArray();
        if (uint64_t(neurons.size()) != sizes[l])
            throw ControllerError(where + " has " + std::to_string(neurons.size()) + " neurons, expected " +
                                  std::to_string(sizes[l]));
        for (uint64_t i = 0; i < sizes[l]; ++i) {
            const std::string neuron = where + " neuron " + std::to_string(i);
            ann[l]._v.push_back(Neuron::read(controller_json::object(neurons[int(i)], neuron), inputs[l], neuron));
        }
    }
    return std::make_unique<Individual>(std::move(ann), shape, timer);
}
