#pragma once
// A tracker controller in its world: its network (network.h), its own
// world, the counts of object results of the current run and their score.

#include <QJsonArray>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/evaluation_runs.h"
#include "tarvok/land.h"
#include "tarvok/lane_batch.h"
#include "tarvok/network.h"
#include "tarvok/score_rule.h"

class Individual {
public:
    // A random network of the shape and ranges the settings give.
    Individual();
    // The built shape of two layers of two neurons.
    explicit Individual(std::vector<Layer> ann);
    Individual(std::vector<Layer> ann, NetworkShape shape, Timer timer);
    // The given network, not evaluated yet, on the world of seed 0.
    explicit Individual(Network net);

    // Evaluates an individual that has never been evaluated first.
    float getFitness();
    // Has the worlds of the runs at hand for evaluate_fitness; called on
    // one thread before individuals are evaluated on several.
    void prepare_evaluation(const EvaluationRuns& runs = EvaluationRuns::of_generation());
    // The sum of the scores of the runs, each on its own world.
    float evaluate_fitness(const EvaluationRuns& runs = EvaluationRuns::of_generation());
    // Fitness testing's batches (engine/task_contract.h): at most this
    // many individuals a call, evaluated together, one per lane of the
    // processor's vector registers (lane_batch.h).
    static uint64_t evaluation_batch();
    // evaluate_fitness of each of them, into fitness[i], with the same
    // results and the same state of every individual afterwards.
    static void evaluate_batch(Individual* const* individuals, uint64_t count, float* fitness,
                               const EvaluationRuns& runs);
    void print() const;
    std::vector<Layer> getAnn() const { return _net.layers(); }
    const NetworkShape& shape() const { return _net.shape(); }
    // The world as the last step left it, for drawing it.
    const Tarvok_land& world() const { return _l; }

    std::unique_ptr<Individual> get_copy() const;
    std::unique_ptr<Individual> cross_over(const std::unique_ptr<Individual>& in) const;
    void mutate();

    // Sets the replay up; the tracker replays the world it arrived with.
    // With "evaluation.reset_state" the network starts from rest, as its runs did.
    void prepare_replay();
    // Sets the replay up on the world of `seed` when one is given (counters
    // cleared); returns that seed. Without one, the arrival world.
    std::optional<uint64_t> choose_replay_world(std::optional<uint64_t> seed);
    static constexpr uint64_t STEPS_PER_RUN = 600;

    // A fresh world of the given seed and cleared counters (and the network
    // at rest with "evaluation.reset_state").
    void start_run(uint64_t seed);
    // The score of one run on the world of the given seed (the counters then
    // hold that run's results).
    float run_world(uint64_t seed);
    const std::array<uint64_t, 13>& counters() const { return _object_counter; }
    // Objects that steps by eval_step pulled down before they reached the
    // pad's row, since the run began.
    uint64_t pulls() const { return _pulls; }
    // The score of the given counters under this build's weights (or those
    // the settings give).
    static float score(const std::array<uint64_t, 13>& counters, float start = 0.0f);
    // The score of the current run, added to `start`: its counters, then the
    // shaping terms of "score.under_small" and "score.over_big", under
    // `rule` (the weights outside fitness testing when not given).
    float run_score(float start = 0.0f) const { return run_score(ScoreRule::of(), start); }
    float run_score(const ScoreRule& rule, float start) const;

    // The fitness as stored, without evaluating, and set back as it was:
    // for keeping a run between two generations.
    float stored_fitness() const { return _fitness; }
    // What the leaders of restarts are chosen on, once evaluated on the
    // choice worlds `runs`: their fitness, or with
    // "score.restart_choice_balanced" the smaller of the shares (in %) of
    // small objects caught and big ones avoided on those worlds, so that
    // neither a dodger nor a pad that catches everything wins on the
    // score's balance of the two.
    float restart_choice_value(const EvaluationRuns& runs) const;
    static const char* restart_choice_measure();
    // The value of the choice at which no further restart begins, if any.
    static std::optional<float> restart_enough();
    void restore_fitness(float fitness) { _fitness = fitness; }

    // The network as JSON, every value eval_step uses, neuron states included.
    QJsonArray write_network() const;
    // A controller from such JSON; throws ControllerError naming what is wrong.
    static std::unique_ptr<Individual> read_network(const QJsonArray& layers);

    // What keeps this network from being one the current settings build:
    // a shape other than theirs or a value outside the range it is drawn
    // from. Empty when there is nothing.
    std::string settings_mismatch() const;
    // The same for the values alone, whatever the shape: a parameter, a
    // state or a timer value outside the settings' range for it.
    std::string values_outside_settings() const;

    // Memory one individual takes, for the check of the settings.
    static uint64_t approximate_bytes();

private:
    friend class Visualiser;
    friend class HeadlessReplay;
    friend class Assessment;
    friend class IndividualProbe;  // tests step the network one step at a time

    // One world step under the network's control; returns the step's result.
    int eval_step();
    // eval_step with "pull" given, for the loop of a run; `Shaping` counts
    // the steps the shaping terms score.
    template <bool Shaping, Network::Layout L>
    int network_step(bool pull);
    template <bool Shaping, Network::Layout L>
    void play_steps(bool pull);
    // Counts the step of `m` for the shaping terms: the object as the step
    // finds it against the pad where the move leaves it.
    void count_shaping(const Move& m);
    // Clears the counters, and the network's state when the settings ask.
    void begin_run();
    // Sets every neuron's state to 0 when "evaluation.reset_state" asks.
    void rest_if_asked();
    // A whole run on the given world, without scoring it.
    void play(Tarvok_land world);
    // The script of the generation's run `run` of the given seed, if it
    // was made ahead (prepare_evaluation), else null.
    static const std::shared_ptr<const LandScript>& prepared_world(uint64_t run, uint64_t seed);
    // evaluate_batch on the given path.
    static void evaluate_batch_on(lanes::Path path, Individual* const* individuals, uint64_t count, float* fitness,
                                  const EvaluationRuns& runs);
    // Evaluates the individuals, all of one layout the lanes take, in the
    // lanes of one group, scored by `rule`.
    static void evaluate_in_lanes(Individual* const* group, uint64_t count, lanes::Path path,
                                  const std::vector<std::shared_ptr<const LandScript>>& scripts,
                                  const ScoreRule& rule);

    float _fitness;
    Network _net;
    Tarvok_land _l;
    std::array<uint64_t, 13> _object_counter{};
    // Steps of the run with a small object wholly and a big one partly above
    // the pad.
    uint64_t _under_small = 0;
    uint64_t _over_big = 0;
    uint64_t _pulls = 0;
};
