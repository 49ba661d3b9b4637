#pragma once
// An agent controller: a linear feed-forward network (input layer, at most
// one hidden layer, output layer), its own world and what it has eaten in
// the current run.

#include <QJsonArray>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/flatland.h"
#include "agent/neuron.h"
#include "engine/evaluation_runs.h"

struct Layer {
    std::vector<Neuron> _v;
};

class Individual {
public:
    Individual();
    explicit Individual(std::vector<Layer> ann);

    float getFitness() const { return _fitness; }
    // Draws the world seeds of the runs when they come from the shared
    // generator, else has the worlds at hand; called on one thread, in the
    // order of evaluation, before individuals are evaluated on several.
    void prepare_evaluation(const EvaluationRuns& runs = EvaluationRuns::of_generation());
    // One run stores and returns its per-step score. Several runs store the
    // sum of their scores and return the mean, so the statistics see the
    // mean while selection works on the sum.
    float evaluate_fitness(const EvaluationRuns& runs = EvaluationRuns::of_generation());
    void print() const;
    std::vector<Layer> getAnn() const { return _ann; }
    // The world as the last step left it, for drawing it.
    const Flatland& world() const { return _f; }

    std::unique_ptr<Individual> get_copy() const;
    // Stands in with a new random individual; neither parent is read.
    std::unique_ptr<Individual> cross_over(const std::unique_ptr<Individual>& in) const;
    // Replaces one weight anywhere in the network by a fresh draw.
    void mutate();

    // Replaces the world; the counters are kept.
    void regenerate_flatland(uint64_t seed);
    // Sets the replay up, once: a fresh world from the shared generator when
    // "final_regenerate" is on, else the world the individual arrived with.
    void prepare_replay();
    // Sets the replay up on the world of `seed` when one is given, else as
    // prepare_replay does; returns the seed of the replay's world when it
    // is not the arrival world. A later prepare_replay does nothing.
    std::optional<uint64_t> choose_replay_world(std::optional<uint64_t> seed);
    // A fresh world of the given seed and cleared counters.
    void start_run(uint64_t seed);
    // The score of one run on the world of the given seed (the counters then
    // hold that run's results).
    float run_world(uint64_t seed);
    uint64_t food_eaten() const { return _food_counter; }
    uint64_t poison_eaten() const { return _poisson_counter; }

    // The fitness as stored, without evaluating, and set back as it was:
    // for keeping a run between two generations.
    float stored_fitness() const { return _fitness; }
    void restore_fitness(float fitness) { _fitness = fitness; }

    // The network as JSON, every weight and bias.
    QJsonArray write_network() const;
    // A controller from such JSON, with or without its hidden layer; throws
    // ControllerError naming what is wrong.
    static std::unique_ptr<Individual> read_network(const QJsonArray& layers);

    // What keeps this network from being one the current settings build:
    // a shape other than "network.internal_layers_count" and "network.0"
    // give, a weight outside [-1, 1] or a bias other than its fixed value.
    // Empty when there is nothing.
    std::string settings_mismatch() const;
    // The same for the values alone, whatever the shape: a weight outside
    // [-1, 1] or a bias other than its fixed value.
    std::string values_outside_settings() const;

    // Refuses settings the agent cannot run: no evaluation runs, more than
    // one hidden layer, an empty hidden layer.
    static void check_settings(const std::string& filename);
    // Memory one individual takes, for the check of the settings.
    static uint64_t approximate_bytes();

private:
    friend class Visualiser;
    friend class HeadlessReplay;
    friend class Assessment;
    friend class IndividualProbe;  // tests step the network on worlds laid out by hand

    // One sense, decide and move step; returns what the agent ate.
    Position eval_step();
    // The turn the network chooses for what the agent senses: 0 left,
    // 1 straight, 2 right.
    uint64_t choose(const Surrounding& s) const;
    // The network keeps no state and the agent senses one of 27 things
    // (three cells of three contents), so the network is asked at most 27
    // different questions until it mutates: each answer is worked out once
    // and looked up afterwards.
    struct Turns {
        std::array<int8_t, 27> known;  // -1: not asked yet
        Turns() { forget(); }
        void forget() { known.fill(-1); }
    };
    uint64_t choose(const Surrounding& s, Turns& turns) const;
    // A whole run on the given world, without scoring it.
    void play(const Flatland& world, Turns& turns);
    // Run i of the current generation, on its prepared world when there is
    // one.
    void play_run(uint64_t run, Turns& turns);
    // food - 5 * poison of the current counters.
    float run_score() const;
    // The world seed of run i of the current generation: the prepared one,
    // else worked out (or drawn) now.
    uint64_t world_seed(uint64_t run) const;
    static uint64_t fresh_world_seed(uint64_t run);

    float _fitness = 0.0f;
    std::vector<Layer> _ann;
    Flatland _f;
    uint64_t _food_counter = 0;
    uint64_t _poisson_counter = 0;
    std::vector<uint32_t> _world_seeds;  // drawn by prepare_evaluation, used up by evaluate_fitness
    Turns _turns;                        // of this network, for evaluation runs
    bool _replay_chosen = false;
};
