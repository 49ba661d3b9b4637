// Fitness testing in batches: the individuals whose network the lanes take
// (two layers of two neurons, with or without the timer) are evaluated in
// groups, one per lane; the others one by one. Either way every individual
// ends as evaluate_fitness would leave it.
#include <memory>
#include <vector>

#include "engine/settings.h"
#include "tarvok/individual.h"

// Gathers individuals into groups for the vector kernels and copies the results back into them.
// evaluate_batch picks the path, evaluate_batch_on gets one script per run and sorts the
// individuals by network layout, and evaluate_in_lanes fills the lane arrays, plays the group and
// restores each member from its lane. Groups follow layout and not input order, so each fitness is
// written back under the individual's original index.
uint64_t Individual::evaluation_batch()
{
    return lanes::group_width(lanes::chosen_path());
}

void Individual::evaluate_batch(Individual* const* individuals, uint64_t count, float* fitness,
                                const EvaluationRuns& runs)
{
    evaluate_batch_on(lanes::chosen_path(), individuals, count, fitness, runs);
}

void Individual::evaluate_batch_on(lanes::Path path, Individual* const* individuals, uint64_t count, float* fitness,
                                   const EvaluationRuns& evaluation)
{
    const uint64_t runs = evaluation.runs;
    // With no runs there is no last world to hand back, which evaluate_in_lanes takes from
    // scripts.back(), so this case also goes one by one.
    if (path == lanes::Path::SCALAR || runs == 0) {
        for (uint64_t i = 0; i < count; ++i)
            fitness[i] = individuals[i]->evaluate_fitness(evaluation);
        return;
    }
    // The worlds of the runs: those made ahead, or made here for runs
    // beyond the ones kept.
    std::vector<std::shared_ptr<const LandScript>> scripts(runs);
    const uint64_t first = evaluation.first_world;
    for (uint64_t i = 0; i < runs; ++i) {
        scripts[i] = prepared_world(i, first + i);
        if (!scripts[i])
            scripts[i] = std::make_shared<const LandScript>(first + i, STEPS_PER_RUN);
    }
    const ScoreRule rule = ScoreRule::of(evaluation.restart_generation);
    const uint64_t width = lanes::group_width(path);
    // A group holds a single layout because its timed flag is taken from the first member and
    // applies to all lanes.
    for (const Network::Layout layout : {Network::TWO_BY_TWO, Network::TWO_BY_TWO_TIMED}) {
        Individual* group[lanes::MAX_LANES];
        uint64_t members[lanes::MAX_LANES];
        uint64_t taken = 0;
        for (uint64_t i = 0; i < count; ++i) {
            if (individuals[i]->_net.layout() != layout)
                continue;
            members[taken] = i;
            group[taken++] = individuals[i];
            // With a width of 8 and 19 individuals of one layout, two full groups are played here
            // and the remaining 3 after the loop.
            if (taken == width) {
                evaluate_in_lanes(group, taken, path, scripts, rule);
                for (uint64_t k = 0; k < taken; ++k)
                    fitness[members[k]] = group[k]->_fitness;
                taken = 0;
            }
        }
        if (taken > 0) {
            evaluate_in_lanes(group, taken, path, scripts, rule);
            for (uint64_t k = 0; k < taken; ++k)
                fitness[members[k]] = group[k]->_fitness;
        }
    }
    for (uint64_t i = 0; i < count; ++i)
        if (individuals[i]->_net.layout() == Network::ANY_SHAPE)
            fitness[i] = individuals[i]->evaluate_fitness(evaluation);
}

void Individual::evaluate_in_lanes(Individual* const* group, uint64_t count, lanes::Path path,
                                   const std::vector<std::shared_ptr<const LandScript>>& scripts,
                                   const ScoreRule& rule)
{
    const Settings& s = *Settings::inst();
    // Points into the scripts' object arrays, which the caller's vector keeps alive while the
    // group plays.
    std::vector<lanes::RunWorld> worlds;
    worlds.reserve(scripts.size());
    for (const auto& script : scripts)
        worlds.push_back({int32_t(script->pad()), script->objects().data()});

    lanes::Group g;
    g.lanes = count;
    g.runs = worlds.size();
    g.steps = STEPS_PER_RUN;
    g.worlds = worlds.data();
    g.timed = group[0]->_net.layout() == Network::TWO_BY_TWO_TIMED;
    g.pull = s._pull;
    g.shaping = s._task.shaping();
    g.reset_state = s._task.reset_state;
    g.score = rule;
    // Lanes beyond the group's individuals play the first one again.
    for (uint64_t lane = 0; lane < lanes::MAX_LANES; ++lane) {
        // Filling the spare lanes with a real network gives the kernel defined values everywhere;
        // their results are not read back.
        const Network& net = group[lane < count ? lane : 0]->_net;
        // n counts through both layers: n = 2 is layer 1, neuron 0, and n = 3 is layer 1, neuron
        // 1.
        for (uint64_t n = 0; n < 4; ++n)
            net.layers()[n / 2]._v[n % 2].to_lane(g.neurons[n], lane);
        const Timer& timer = net.timer();
        g.threshold[lane] = timer.threshold;
        g.length[lane] = int32_t(static_cast<uint64_t>(timer.length));
        g.motor[0][lane] = timer.motor[0];
        g.motor[1][lane] = timer.motor[1];
        g.remaining[lane] = int32_t(timer.remaining);
    }
    lanes::play(path, g);
    for (uint64_t lane = 0; lane < count; ++lane) {
        Individual& i = *group[lane];
        // Only the states return, as playing leaves the weights unchanged; the next evaluation may
        // start from these states.
        for (uint64_t n = 0; n < 4; ++n)
            i._net.layers()[n / 2]._v[n % 2].state_from_lane(g.neurons[n], lane);
        i._net.timer().remaining = uint64_t(g.remaining[lane]);
        i._object_counter = g.counters[lane];
        i._under_small = g.under_small[lane];
        i._over_big = g.over_big[lane];
        // Matches Individual::play, which clears the pulls and does not count them.
        i._pulls = 0;
        const Falling_object object{uint64_t(g.object_x[lane]), uint64_t(g.object_y[lane]), uint64_t(g.object_l[lane])};
        // The lanes report where the last run ended, so its script is the one that continues this
        // world.
        i._l = Tarvok_land(scripts.back(), uint64_t(g.pad[lane]), object, uint64_t(g.made[lane]));
        i._fitness = g.fitness[lane];
    }
}
