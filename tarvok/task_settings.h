#pragma once
// The tracker's own optional settings keys: how a run is scored and how a
// run starts. Absent, a run is scored and started as the build specifies.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/setting_keys.h"
#include "tarvok/network_settings.h"

class SettingsReader;

class Settings;

struct TaskSettings {
    // "score.weights.-6" ... "score.weights.-1", "score.weights.partly",
    // "score.weights.+1" ... "score.weights.+6": the weight of each result,
    // in counter order; a result not given keeps the build's weight.
    std::array<std::optional<float>, 13> weights;
    // "score.under_small": added per step in which a small object (length 1
    // to 4) lies wholly above the pad.
    float under_small = 0.0f;
    // "score.over_big": taken off per step in which a big object (length 5
    // or 6) lies partly or wholly above the pad.
    float over_big = 0.0f;
    // "evaluation.reset_state": every neuron's state is set to 0 at the
    // start of each run (and of each assessed world and of the replay).
    bool reset_state = false;
    // "score.early.generations": the first this many generations of every
    // restart are scored with "score.early.weights.*" in place of the
    // weights (a result not given there keeps its weight), so that one job
    // can be learnt before the other. 0 (absent): every generation alike.
    uint64_t early_generations = 0;
    std::array<std::optional<float>, 13> early_weights;
    // "score.restart_choice_balanced": the leaders of restarts are chosen
    // on the smaller of their shares of small objects caught and big ones
    // avoided, not on their fitness. Visited only when given.
    std::optional<bool> restart_choice_balanced;
    // "score.restart_enough": with the balanced choice, no further restart
    // begins once the leader of a finished restart has both shares at or
    // above this (in %) on the worlds that come next; "evolution.restarts"
    // is then the most. Visited only when given.
    std::optional<float> restart_enough;
    // "network.hidden.*", "network.output.*", "network.timer.*": the shape
    // of the network and the ranges of its values.
    NetworkSettings network;

    void read(const SettingsReader& r);
    void visit(const KeyVisitor& visit, const Settings& settings) const;
    // Keys that, as set, cancel themselves or another key.
    std::vector<std::string> warnings(const Settings& settings) const;

    // The weights a run is scored with: the build's, with those given
    // replacing theirs.
    std::array<float, 13> effective_weights(bool pull) const;
    // The weights of a generation that comes `restart_generation`
    // generations into its restart; outside generations, the weights.
    std::array<float, 13> weights_of_generation(bool pull, std::optional<uint64_t> restart_generation) const;
    bool shaping() const { return under_small != 0.0f || over_big != 0.0f; }
};
