// The tracker controller in its world: its runs, their counts and score,
// and the fitness over a generation's worlds.
#include "tarvok/individual.h"

#include <iostream>
#include <limits>

#include "engine/settings.h"
#include "engine/world_cache.h"
#include "tarvok/assessment.h"
#include "tarvok/score_rule.h"

namespace {

// Measures how well a network steers the pad. In each step the network reads the world's sensors
// and chooses a move, the world applies it, and a resolved object's result is tallied. A run is
// STEPS_PER_RUN such steps after begin_run has cleared the tallies, and evaluate_fitness plays one
// run per world while carrying the running sum through run_score. The counters and the world it
// leaves are therefore those of the last run alone. The script cache is shared by the individuals,
// so prepare_evaluation fills it before they are evaluated on several threads.
constexpr float NOT_EVALUATED = -std::numeric_limits<float>::infinity();

// Every new individual starts on the world of seed 0; it is built once.
const Tarvok_land& world_of_seed_0()
{
    static const Tarvok_land world(0);
    return world;
}

// The scripts of the current generation's worlds; a run can use up at most
// one object per step.
WorldCache<LandScript>& run_worlds()
{
    static WorldCache<LandScript> scripts;
    return scripts;
}

const char* const COUNTER_LABELS[13] = {"-6: ", "-5: ", "-4: ", "-3: ", "-2: ", "-1: ", "partially fallen: ",
                                        "+1: ", "+2: ", "+3: ", "+4: ", "+5: ", "+6: "};

}  // namespace

Individual::Individual() : _fitness(0.0f), _net(Network::drawn()), _l(world_of_seed_0()) {}

Individual::Individual(std::vector<Layer> ann) : _fitness(NOT_EVALUATED), _net(std::move(ann)), _l(world_of_seed_0())
{
}

Individual::Individual(std::vector<Layer> ann, NetworkShape shape, Timer timer)
    : _fitness(NOT_EVALUATED), _net(std::move(ann), shape, timer), _l(world_of_seed_0())
{
}

Individual::Individual(Network net) : _fitness(NOT_EVALUATED), _net(std::move(net)), _l(world_of_seed_0()) {}

float Individual::getFitness()
{
    // Minus infinity marks a network that was handed in and not yet measured; a stored fitness is
    // returned without playing again.
    if (_fitness == NOT_EVALUATED)
        evaluate_fitness();
    return _fitness;
}

void Individual::count_shaping(const Move& m)
{
    const uint64_t length = _l.getF().l;
    const uint64_t covered = _l.object_columns_above(_l.pad_after(m));
    // A small object counts only when wholly covered, a big one as soon as one column is: length 3
    // needs all 3 columns above the pad, length 5 needs just 1.
    if (length <= 4)
        _under_small += covered == length;
    else
        _over_big += covered > 0;
}

template <bool Shaping, Network::Layout L>
inline int Individual::network_step(bool pull)
{
    const Move m = _net.decide<L>(_l.get_above(), pull);
    // Has to come before apply, which moves the pad and may already have replaced the object by
    // the next one.
    if (Shaping)
        count_shaping(m);
    const int collected = _l.apply(m);
    // Results run from -6 to 6, so adding 6 gives the slot: a missed 6 goes to 0, a partial
    // landing to 6, a caught 4 to 10. NOTHING is 100 and would index far past the 13 slots.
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
    _net.with_layout([&](auto l) {
        constexpr Network::Layout layout = decltype(l)::value;
        result = s._task.shaping() ? network_step<true, layout>(s._pull) : network_step<false, layout>(s._pull);
    });
    // The row was read before the step because a resolved object is replaced at once. A pull in
    // the pad's row is not counted, as the object would have landed in that step anyway.
    _pulls += above && result != NOTHING;
    return result;
}

ScoreRule ScoreRule::of(std::optional<uint64_t> restart_generation)
{
    const Settings& s = *Settings::inst();
    return {s._task.weights_of_generation(s._pull, restart_generation), s._task.under_small, s._task.over_big};
}

// Scores bare counters, so the shaping terms, which need the step counts of a run, play no part
// here.
float Individual::score(const std::array<uint64_t, 13>& counters, float start)
{
    return ScoreRule::of().of_results(counters, start);
}

float Individual::run_score(const ScoreRule& rule, float start) const
{
    return rule.of_run(_object_counter, _under_small, _over_big, start);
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

// Without the setting, neuron states carry over from one run to the next, so a score can depend on
// the runs played before it.
void Individual::rest_if_asked()
{
    if (Settings::inst()->_task.reset_state)
        _net.rest();
}

std::optional<uint64_t> Individual::choose_replay_world(std::optional<uint64_t> seed)
{
    if (seed)
        start_run(*seed);
    return seed;
}

// Leaves _pulls at 0, since only eval_step counts pulls.
void Individual::play(Tarvok_land world)
{
    _l = std::move(world);
    begin_run();
    const Settings& s = *Settings::inst();
    // Settings are read once per run, and shaping and the layout become template arguments, so the
    // step loop need not look them up again.
    const bool shaping = s._task.shaping();
    _net.with_layout([&](auto l) {
        constexpr Network::Layout layout = decltype(l)::value;
        shaping ? play_steps<true, layout>(s._pull) : play_steps<false, layout>(s._pull);
    });
}

template <bool Shaping, Network::Layout L>
void Individual::play_steps(bool pull)
{
    for (uint64_t step = 0; step < STEPS_PER_RUN; ++step)
        network_step<Shaping, L>(pull);
}

// Leaves _fitness untouched and scores with the weights used outside fitness testing.
float Individual::run_world(uint64_t seed)
{
    play(Tarvok_land(seed));
    return run_score();
}

void Individual::prepare_evaluation(const EvaluationRuns& runs)
{
    const uint64_t first = runs.first_world;
    run_worlds().prepare(
        runs.runs, [first](uint64_t i) { return first + i; },
        [](uint64_t seed) { return LandScript(seed, STEPS_PER_RUN); });
}

float Individual::evaluate_fitness(const EvaluationRuns& runs)
{
    const ScoreRule rule = ScoreRule::of(runs.restart_generation);
    _fitness = 0.0f;
    // Run i plays seed first_world + i: three runs from world 10 use seeds 10, 11 and 12.
    for (uint64_t i = 0; i < runs.runs; ++i) {
        const uint64_t seed = runs.first_world + i;
        const std::shared_ptr<const LandScript>& script = prepared_world(i, seed);
        // Both forms give the same world; the script only saves seeding a generator, so a run
        // without a prepared one scores the same.
        play(script ? Tarvok_land(script) : Tarvok_land(seed));
        // The sum so far goes in as the start value, so the runs are added in order; float sums
        // can change when the order does.
        _fitness = run_score(rule, _fitness);
    }
    return _fitness;
}

const std::shared_ptr<const LandScript>& Individual::prepared_world(uint64_t run, uint64_t seed)
{
    return run_worlds().find(run, seed);
}

// Call it right after evaluate_fitness on the same runs, because the unbalanced choice returns the
// stored fitness as it is. The balanced one takes the weaker share: 80% caught and 30% avoided
// give 30.
float Individual::restart_choice_value(const EvaluationRuns& runs) const
{
    const Settings& s = *Settings::inst();
    if (!s._task.restart_choice_balanced.value_or(false))
        return _fitness;
    // The worlds the fitness was just measured on.
    const Assessment on_choice_worlds(*this, runs.runs, false, runs.first_world);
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
    _net.print();
    std::cout << "Collected:" << std::endl;
    for (uint64_t k = 0; k < _object_counter.size(); ++k)
        std::cout << COUNTER_LABELS[k] << _object_counter[k] << std::endl;
}

// Passes on the network alone: the copy counts as not evaluated, with empty counters and the world
// of seed 0.
std::unique_ptr<Individual> Individual::get_copy() const
{
    return std::make_unique<Individual>(_net);
}

std::unique_ptr<Individual> Individual::cross_over(const std::unique_ptr<Individual>& in) const
{
    return std::make_unique<Individual>(_net.cross_over(in->_net));
}

// The stored fitness stays that of the network before the change until evaluate_fitness runs
// again.
void Individual::mutate()
{
    _net.mutate();
}

uint64_t Individual::approximate_bytes()
{
    return sizeof(Individual) + Network::approximate_bytes() + 64;
}

std::string Individual::settings_mismatch() const
{
    return _net.settings_mismatch();
}

std::string Individual::values_outside_settings() const
{
    return _net.values_outside_settings();
}

QJsonArray Individual::write_network() const
{
    return _net.write();
}

std::unique_ptr<Individual> Individual::read_network(const QJsonArray& layers)
{
    return std::make_unique<Individual>(Network::read(layers));
}
