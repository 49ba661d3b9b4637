/*
 * Turns three sensed cells into a turn through a small linear network, and scores that network by
 * letting it play worlds of 60 steps. For a generation, prepare_evaluation first fixes the seeds
 * or worlds on one thread; evaluate_fitness then sends each run through play_run and play, which
 * leave the counters that run_score reads. Answers of the network are remembered in _turns, so
 * code that changes a weight must also clear that memory. The remaining code copies and mutates
 * networks, converts them to and from JSON, and checks them and the settings against the shapes
 * the agent supports.
 */
#include "agent/individual.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include "engine/controller_json.h"
#include "engine/settings.h"
#include "engine/world_cache.h"

namespace {

constexpr uint64_t STEPS_PER_RUN = 60;
constexpr uint64_t SENSES = 3;   // left, front, right
constexpr uint64_t ACTIONS = 3;  // turn left, go straight, turn right
constexpr float STRAIGHT_BIAS = 0.2f;  // goes straight when nothing is in sight

// The world of a seed; its low 32 bits count.
Flatland world_of(uint64_t seed)
{
    // Seeds that differ only above bit 31 give the same world: 2^32 + 5 builds the world of seed
    // 5.
    return Flatland(static_cast<int>(static_cast<uint32_t>(seed)));
}

// Every new individual starts on the world of seed 0; it is built once.
const Flatland& world_of_seed_0()
{
    static const Flatland world = world_of(0);
    return world;
}

// The worlds of the current generation's runs, in the seed modes whose
// worlds are the same for every individual of a generation.
WorldCache<Flatland>& run_worlds()
{
    // One cache serves all individuals: prepare_evaluation fills it before the runs, and play_run
    // looks worlds up in it.
    static WorldCache<Flatland> worlds;
    return worlds;
}

}  // namespace

// Hidden and output weights are drawn from the shared generator in layer order, so building an
// individual moves that generator on. With one hidden layer of 6, the hidden neurons get 3 weights
// each and the output neurons 6 each.
Individual::Individual() : _f(world_of_seed_0())
{
    const Settings& s = *Settings::inst();
    Layer input;
    // Weight 1 and bias 0 pass each sense through unchanged, and nothing is drawn for them.
    for (uint64_t i = 0; i < SENSES; ++i)
        input._v.emplace_back(1, 1.0f);
    _ann.push_back(std::move(input));

    uint64_t previous = SENSES;
    if (s._internal_layers_count != 0)
        for (uint64_t size : s._internal_layers_sizes) {
            Layer hidden;
            hidden._v.reserve(size);
            for (uint64_t i = 0; i < size; ++i)
                hidden._v.emplace_back(previous);
            _ann.push_back(std::move(hidden));
            previous = size;
        }

    Layer output;
    for (uint64_t i = 0; i < ACTIONS; ++i)
        output._v.emplace_back(previous);
    // With three empty cells in view the inputs are all 0, so the outputs are 0, 0.2 and 0 and
    // index 1, straight on, wins.
    output._v[1].setBias(STRAIGHT_BIAS);
    _ann.push_back(std::move(output));
}

Individual::Individual(std::vector<Layer> ann) : _ann(std::move(ann)), _f(world_of_seed_0()) {}

// Asks the network directly, without the remembered turns, and adds to the counters as they stand;
// start_run clears them for a new run.
Position Individual::eval_step()
{
    const Position p = _f.move_agent(choose(_f.getSurrounding()));
    if (p == FOOD)
        ++_food_counter;
    else if (p == POISSON)
        ++_poisson_counter;
    return p;
}

uint64_t Individual::choose(const Surrounding& s) const
{
    // Kept between calls, so that a choice allocates nothing once they have
    // grown to the widest layer; both grow at once, as they trade places.
    static thread_local std::vector<float> values, outputs;
    uint64_t widest = SENSES;
    for (const Layer& layer : _ann)
        widest = std::max<uint64_t>(widest, layer._v.size());
    values.reserve(widest);
    outputs.reserve(widest);
    // Poison, empty and food become -1, 0 and 1. The subtraction is done in int, so poison does
    // not wrap round to 255.
    values.assign({static_cast<float>(s._l - 1), static_cast<float>(s._f - 1), static_cast<float>(s._r - 1)});
    for (uint64_t l = 0; l < _ann.size(); ++l) {
        const std::vector<Neuron>& layer = _ann[l]._v;
        outputs.resize(layer.size());
        // An input neuron reads just the sense of its own index; later neurons weigh the whole
        // previous layer.
        for (uint64_t i = 0; i < layer.size(); ++i)
            outputs[i] = l == 0 ? layer[i].eval(values, i) : layer[i].eval(values);
        // This layer's outputs become the next layer's inputs, and after the last layer the result
        // is in values.
        values.swap(outputs);
    }
    // The first of equal outputs wins; a NaN output wins only in first place.
    uint64_t index = 0;
    for (uint64_t k = 1; k < values.size(); ++k)
        if (values[k] > values[index])
            index = k;
    return index;
}

uint64_t Individual::choose(const Surrounding& s, Turns& turns) const
{
    // The three cells are read as a base 3 number from 0 to 26: food left, empty ahead and poison
    // right give (2 * 3 + 1) * 3 + 0 = 21. The reference lets a new answer be stored in its slot.
    int8_t& turn = turns.known[(s._l * 3 + s._f) * 3 + s._r];
    if (turn < 0)
        turn = static_cast<int8_t>(choose(s));
    return static_cast<uint64_t>(turn);
}

float Individual::run_score() const
{
    return static_cast<float>(_poisson_counter) * -5.0f + static_cast<float>(_food_counter);
}

// Setting 0 uses the run number itself. Settings 1 to 9 change worlds every ten generations: run 2
// of generation 25 gets 2 * 3 = 6, while in generations 0 to 9 every run gets seed 0. From 10 on
// each call draws from the shared generator, so the order of calls decides the seeds.
uint64_t Individual::fresh_world_seed(uint64_t run)
{
    Settings& s = *Settings::inst();
    if (s._seed == 0)
        return run;
    if (s._seed < 10)
        return static_cast<uint32_t>(static_cast<uint32_t>(s._current_gen / 10) * static_cast<uint32_t>(run + 1));
    return draws::full_u64(s._randomness_source) & 0xffffffffu;
}

// In the random mode a run without a prepared seed draws from the shared generator here, which is
// why preparation has to come before evaluation on several threads.
uint64_t Individual::world_seed(uint64_t run) const
{
    return run < _world_seeds.size() ? _world_seeds[run] : fresh_world_seed(run);
}

void Individual::prepare_evaluation(const EvaluationRuns& runs)
{
    const Settings& s = *Settings::inst();
    // Seeds left from a preparation that was never evaluated would otherwise be used ahead of the
    // new ones.
    _world_seeds.clear();
    if (s._seed >= 10) {
        for (uint64_t i = 0; i < runs.runs; ++i)
            _world_seeds.push_back(static_cast<uint32_t>(fresh_world_seed(i)));
        return;
    }
    // Here the seeds depend only on the generation and the run, so the individuals can share the
    // same worlds.
    run_worlds().prepare(runs.runs, fresh_world_seed, [](uint64_t seed) { return world_of(seed); });
}

void Individual::start_run(uint64_t seed)
{
    _food_counter = 0;
    _poisson_counter = 0;
    regenerate_flatland(seed);
}

void Individual::play(const Flatland& world, Turns& turns)
{
    // What a step changes stays in locals until the run ends: individuals
    // evaluated on other threads may lie next to this one in memory.
    Flatland here = world;
    uint64_t food = 0, poison = 0;
    here.run(
        STEPS_PER_RUN, [&](const Surrounding& s) { return choose(s, turns); },
        [&](Position p) {
            // Counted without branches: what the agent enters changes from
            // step to step, and a mispredicted branch would cost more than
            // the rest of the step.
            food += p == FOOD;
            poison += p == POISSON;
        });
    _f = here;
    // The counters are overwritten, not added to, so after several runs they hold the last run
    // alone.
    _food_counter = food;
    _poisson_counter = poison;
}

void Individual::play_run(uint64_t run, Turns& turns)
{
    const uint64_t seed = world_seed(run);
    const std::shared_ptr<const Flatland>& prepared = run_worlds().find(run, seed);
    // When the cache has no world for this run and seed, one is built for this call.
    play(prepared ? *prepared : world_of(seed), turns);
}

// Leaves the stored fitness alone and uses neither prepared seeds nor cached worlds, so it can be
// called outside a generation.
float Individual::run_world(uint64_t seed)
{
    play(world_of(seed), _turns);
    return run_score() / static_cast<float>(STEPS_PER_RUN);
}

// Three runs scoring 4, -2 and 7 store 9 and return 3; a single run scoring 9 stores and returns 9
// / 60 = 0.15.
float Individual::evaluate_fitness(const EvaluationRuns& runs)
{
    if (runs.runs == 1) {
        play_run(0, _turns);
        _fitness = run_score() / static_cast<float>(STEPS_PER_RUN);
    } else {
        _fitness = 0.0f;
        for (uint64_t i = 0; i < runs.runs; ++i) {
            play_run(i, _turns);
            _fitness = run_score() + _fitness;
        }
    }
    // The seeds serve one evaluation; kept, they would make world_seed repeat these worlds.
    _world_seeds.clear();
    return runs.runs == 1 ? _fitness : _fitness / static_cast<float>(runs.runs);
}

void Individual::regenerate_flatland(uint64_t seed)
{
    _f = world_of(seed);
}

void Individual::prepare_replay()
{
    if (!_replay_chosen)
        choose_replay_world(std::nullopt);
}

std::optional<uint64_t> Individual::choose_replay_world(std::optional<uint64_t> seed)
{
    _replay_chosen = true;
    Settings& s = *Settings::inst();
    // A given seed skips the draw and so leaves the shared generator where it was.
    if (!seed && s._final_regenerate)
        seed = draws::full_u64(s._randomness_source);
    if (seed)
        regenerate_flatland(*seed);
    return seed;
}

void Individual::print() const
{
    std::cout << "Individual:" << std::endl;
    for (const Layer& layer : _ann)
        for (const Neuron& n : layer._v)
            n.print();
    std::cout << "Eaten: food: " << _food_counter << " poisson: " << _poisson_counter << std::endl;
}

// The copy has the same weights and biases but starts with zero fitness and counters, the world of
// seed 0 and no remembered turns.
std::unique_ptr<Individual> Individual::get_copy() const
{
    return std::make_unique<Individual>(getAnn());
}

std::unique_ptr<Individual> Individual::cross_over(const std::unique_ptr<Individual>& in) const
{
    (void)in;
    std::cerr << "Mutation is not implemented yet" << std::endl;
    return std::make_unique<Individual>();
}

// The layer is drawn first, then a neuron in it, then a weight, so weights in small layers change
// more often. Without a hidden layer an input weight is hit with a chance of about 1/2 * 1/3 =
// 1/6, an output weight with 1/18. Biases never change.
void Individual::mutate()
{
    draws::Generator& g = Settings::inst()->_randomness_source;
    Layer& layer = _ann[draws::full_u64(g) % _ann.size()];
    Neuron& neuron = layer._v[draws::full_u64(g) % layer._v.size()];
    weights& w = neuron.getWeights();
    // Separate statements: the index is drawn before the new value.
    const uint64_t k = draws::full_u64(g) % w.size();
    w[k] = draws::uniform_float(g, -1.0f, 1.0f);
    _turns.forget();  // the network may now answer otherwise
}

QJsonArray Individual::write_network() const
{
    return controller_json::write_layers(_ann);
}

// Layers are checked in order, each against the size of the one before: a network of 3, 6 and 3
// neurons needs 1, 3 and 6 weights per neuron. Values are not compared with the settings here;
// settings_mismatch does that.
std::unique_ptr<Individual> Individual::read_network(const QJsonArray& layers)
{
    if (layers.size() != 2 && layers.size() != 3)
        throw ControllerError("the network has " + std::to_string(layers.size()) +
                              " layers, expected 2 (no hidden layer) or 3 (one hidden layer)");
    std::vector<Layer> ann(layers.size());
    uint64_t inputs = 1;  // the input layer's neurons read one sense each
    for (int l = 0; l < layers.size(); ++l) {
        const std::string where = "layer " + std::to_string(l);
        if (!layers[l].isArray())
            throw ControllerError(where + " is not an array of neurons");
        const QJsonArray neurons = layers[l].toArray();
        const bool hidden = l == 1 && layers.size() == 3;
        const uint64_t expected = l == 0 ? SENSES : ACTIONS;
        if (hidden && neurons.isEmpty())
            throw ControllerError(where + " (the hidden layer) has no neurons");
        if (!hidden && uint64_t(neurons.size()) != expected)
            throw ControllerError(where + " has " + std::to_string(neurons.size()) + " neurons, expected " +
                                  std::to_string(expected));
        for (int i = 0; i < neurons.size(); ++i) {
            const std::string neuron = where + " neuron " + std::to_string(i);
            ann[l]._v.push_back(Neuron::read(controller_json::object(neurons[i], neuron), inputs, neuron));
        }
        inputs = l == 0 ? SENSES : ann[l]._v.size();
    }
    return std::make_unique<Individual>(std::move(ann));
}

namespace {
// Where a message puts a layer of `count`: its number, or the hidden layer.
std::string layer_name(uint64_t l, uint64_t count)
{
    // Of three layers only number 1 is the hidden one; of two, both are named by number.
    return l != 0 && l + 1 != count ? "the hidden layer" : "layer " + std::to_string(l);
}
}  // namespace

std::string Individual::settings_mismatch() const
{
    const Settings& s = *Settings::inst();
    // The shape Individual() builds: the senses, the hidden layer when there
    // is one, the actions.
    std::vector<uint64_t> sizes{SENSES};
    if (s._internal_layers_count != 0)
        sizes.insert(sizes.end(), s._internal_layers_sizes.begin(), s._internal_layers_sizes.end());
    sizes.push_back(ACTIONS);
    // This comes before the loop, which indexes _ann by the expected number of layers.
    if (_ann.size() != sizes.size())
        return "the network has " + std::to_string(_ann.size()) + " layers, the settings give " +
               std::to_string(sizes.size());
    uint64_t inputs = 1;  // the input layer's neurons read one sense each
    for (uint64_t l = 0; l < sizes.size(); ++l) {
        const std::vector<Neuron>& layer = _ann[l]._v;
        const std::string where = layer_name(l, sizes.size());
        if (layer.size() != sizes[l])
            return where + " has " + std::to_string(layer.size()) + " neurons, the settings give " +
                   std::to_string(sizes[l]);
        for (uint64_t i = 0; i < layer.size(); ++i) {
            const weights& w = layer[i].getWeights();
            if (w.size() != inputs)
                return where + " neuron " + std::to_string(i) + " has " + std::to_string(w.size()) +
                       " weights, the settings give " + std::to_string(inputs);
        }
        inputs = sizes[l];
    }
    return values_outside_settings();
}

std::string Individual::values_outside_settings() const
{
    for (uint64_t l = 0; l < _ann.size(); ++l) {
        const std::vector<Neuron>& layer = _ann[l]._v;
        for (uint64_t i = 0; i < layer.size(); ++i) {
            const std::string neuron = layer_name(l, _ann.size()) + " neuron " + std::to_string(i);
            const weights& w = layer[i].getWeights();
            // Written as a negated range test so that a NaN weight, which fails both comparisons,
            // is reported too.
            for (uint64_t k = 0; k < w.size(); ++k)
                if (!(w[k] >= -1.0f && w[k] <= 1.0f))
                    return neuron + " weight " + std::to_string(k) + " " + float_text(w[k]) +
                           " is outside [-1, 1]";
            const bool straight = l + 1 == _ann.size() && i == 1;
            const float bias = straight ? STRAIGHT_BIAS : 0.0f;
            // Exact equality is fitting, as the constructor sets these very constants and mutate
            // touches weights only.
            if (!(layer[i].getBias() == bias))
                return neuron + " bias " + float_text(layer[i].getBias()) + " is not " + float_text(bias);
        }
    }
    return {};
}

// With zero runs evaluate_fitness would divide 0 by 0, and an empty hidden layer would make mutate
// take a remainder by zero.
void Individual::check_settings(const std::string& filename)
{
    const Settings& s = *Settings::inst();
    if (s._rep_per_gen == 0)
        refuse_setting(filename, "rep_per_gen", "0", "an agent needs at least one evaluation run per generation");
    if (s._internal_layers_count >= 2)
        refuse_setting(filename, "network.internal_layers_count", std::to_string(s._internal_layers_count),
               "at most one hidden layer is supported");
    if (s._internal_layers_count == 1 && !s._internal_layers_sizes.empty() && s._internal_layers_sizes[0] == 0)
        refuse_setting(filename, "network.0", "0", "a hidden layer needs at least one neuron");
}

// For a hidden layer of 6 this counts 12 neurons and 3 + 18 + 18 = 39 weights. The sums are done
// in 128 bits so that huge configured sizes cannot wrap to a small figure; a result beyond 64 bits
// is returned as the largest 64-bit value.
uint64_t Individual::approximate_bytes()
{
    using wide = unsigned __int128;
    const Settings& s = *Settings::inst();
    const uint64_t hidden =
        s._internal_layers_count != 0 && !s._internal_layers_sizes.empty() ? s._internal_layers_sizes[0] : 0;
    const uint64_t output_inputs = hidden != 0 ? hidden : SENSES;
    const wide neuron = sizeof(Neuron);
    const wide weight = sizeof(float);
    // Random worlds: every individual keeps its drawn world seeds.
    const wide seeds = s._seed >= 10 ? wide(s._rep_per_gen) * sizeof(uint32_t) : 0;
    const wide bytes = sizeof(Individual) + 3 * sizeof(Layer) + SENSES * (neuron + weight) +
                       wide(hidden) * (neuron + SENSES * weight) + ACTIONS * (neuron + wide(output_inputs) * weight) +
                       seeds + 64;
    // The step's scratch vectors are short-lived and small beside the network.
    return bytes > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max() : uint64_t(bytes);
}
