/*
 * Turns the tracker's optional settings keys into the values a run is scored with, and lists them
 * back as text. Reading keeps the weights optional: the given ones are laid over the build's table
 * only when asked for, and the early ones over that result. The listing shows the weights after
 * that first step, the early ones as given. Warnings cover settings that are accepted but have no
 * effect or take over a whole run. The per-result arrays share one counter order, -6 first, so an
 * index means the same result in all of them.
 */
#include "tarvok/task_settings.h"

#include <string>

#include "engine/settings.h"
#include "engine/settings_reader.h"

namespace {

// Score per counter entry, result -6 first.
constexpr std::array<float, 13> PULL_WEIGHTS = {1, 1, -100, -100, -100, -100, 100, 1, 1, 1, 1, -500, -600};
// Index 6 is "partly", so here a partly caught object costs 20, while +1 at index 7 earns 5.
// Reordering this table means reordering RESULTS and the counters too.
constexpr std::array<float, 13> PLAIN_WEIGHTS = {1, 1, -2, -2, -2, -2, -20, 5, 1, 1, 1, -10, -12};

// The results in counter order, as their keys name them.
const char* const RESULTS[13] = {"-6", "-5", "-4", "-3", "-2", "-1", "partly", "+1", "+2", "+3", "+4", "+5", "+6"};

// "PREFIX.-6" ... "PREFIX.+6".
std::array<std::string, 13> result_keys(const std::string& prefix)
{
    std::array<std::string, 13> keys;
    for (uint64_t k = 0; k < keys.size(); ++k)
        keys[k] = prefix + "." + RESULTS[k];
    return keys;
}

// Built once at start-up from literals, and kept for the program's life, so the c_str() pointers
// handed to the reader and the visitor stay valid.
const std::array<std::string, 13> WEIGHT_KEYS = result_keys("score.weights");
const std::array<std::string, 13> EARLY_WEIGHT_KEYS = result_keys("score.early.weights");

// Generations of a restart scored the early way: more than any run lasts.
constexpr uint64_t MAX_EARLY_GENERATIONS = 1'000'000'000;

}  // namespace

std::array<float, 13> TaskSettings::effective_weights(bool pull) const
{
#ifdef PULL_AWARE_SCORING
    std::array<float, 13> w = pull ? PULL_WEIGHTS : PLAIN_WEIGHTS;
#else
    (void)pull;
    std::array<float, 13> w = PLAIN_WEIGHTS;
#endif
    // Each result is replaced on its own: giving only "score.weights.+5" leaves the other twelve
    // at the build's values.
    for (uint64_t k = 0; k < w.size(); ++k)
        if (weights[k])
            w[k] = *weights[k];
    return w;
}

std::array<float, 13> TaskSettings::weights_of_generation(bool pull, std::optional<uint64_t> restart_generation) const
{
    std::array<float, 13> w = effective_weights(pull);
    // Generations count from 0: with early_generations 3, generations 0, 1 and 2 are early and 3
    // is not. At 0 the comparison is never true, which switches early scoring off without a
    // separate flag.
    if (restart_generation && *restart_generation < early_generations)
        for (uint64_t k = 0; k < w.size(); ++k)
            if (early_weights[k])
                w[k] = *early_weights[k];
    return w;
}

void TaskSettings::read(const SettingsReader& r)
{
    for (uint64_t k = 0; k < weights.size(); ++k)
        weights[k] = r.optional_real(WEIGHT_KEYS[k].c_str());
    // Presence is tested first because 0 stands for "absent" in the field; a 0 written in the
    // settings is refused, not taken as absent.
    if (r.has("score.early.generations")) {
        early_generations = r.count("score.early.generations", MAX_EARLY_GENERATIONS);
        if (early_generations == 0)
            r.refuse("score.early.generations", "must be at least 1");
    }
    // Must follow the reading of early_generations, since an early weight is accepted only when
    // that is above 0.
    for (uint64_t k = 0; k < early_weights.size(); ++k) {
        early_weights[k] = r.optional_real(EARLY_WEIGHT_KEYS[k].c_str());
        if (early_weights[k] && early_generations == 0)
            r.refuse(EARLY_WEIGHT_KEYS[k].c_str(), "is given without \"score.early.generations\"",
                     {"score.early.generations"});
    }
    under_small = r.optional_real("score.under_small").value_or(0.0f);
    over_big = r.optional_real("score.over_big").value_or(0.0f);
    reset_state = r.optional_flag("evaluation.reset_state").value_or(false);
    restart_choice_balanced = r.optional_flag("score.restart_choice_balanced");
    restart_enough = r.optional_real("score.restart_enough");
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (restart_enough && !(*restart_enough >= 0.0f && *restart_enough <= 100.0f))
        r.refuse("score.restart_enough", "must lie between 0 and 100 (a share in %)");
    // An absent balanced choice and one given as false are refused alike.
    if (restart_enough && !restart_choice_balanced.value_or(false))
        r.refuse("score.restart_enough", "needs \"score.restart_choice_balanced\": true",
                 {"score.restart_choice_balanced"});
    network.read(r);
}

void TaskSettings::visit(const KeyVisitor& visit, const Settings& settings) const
{
    // The weights in effect are visited, not just the given ones, so a change of the build's table
    // or of the pull mode shows in the visited values.
    const std::array<float, 13> w = effective_weights(settings._pull);
    for (uint64_t k = 0; k < w.size(); ++k)
        visit(WEIGHT_KEYS[k].c_str(), float_text(w[k]));
    visit("score.under_small", float_text(under_small));
    visit("score.over_big", float_text(over_big));
    visit("evaluation.reset_state", reset_state ? "true" : "false");
    // The early scoring is absent unless given, so that checkpoints of runs
    // without it still match.
    visit("score.early.generations", early_generations == 0 ? std::string() : std::to_string(early_generations));
    for (uint64_t k = 0; k < early_weights.size(); ++k)
        visit(EARLY_WEIGHT_KEYS[k].c_str(), early_weights[k] ? float_text(*early_weights[k]) : std::string());
    // Absent unless given, so that checkpoints of runs without it still match.
    visit("score.restart_choice_balanced",
          restart_choice_balanced ? (*restart_choice_balanced ? "true" : "false") : std::string());
    visit("score.restart_enough", restart_enough ? float_text(*restart_enough) : std::string());
    network.visit(visit);
}

std::vector<std::string> TaskSettings::warnings(const Settings& s) const
{
    std::vector<std::string> lines;
    // With 50 early generations and a stop at 50, generations 0 to 49 are all early, hence >=.
    // Without a stop by generation there is no count to compare with.
    if (early_generations != 0 && s._stop_by_gen && early_generations >= s._generations)
        lines.push_back("\"score.early.generations\" " + std::to_string(early_generations) +
                        " covers every generation of a run of \"evolution.stop.generations\" " +
                        std::to_string(s._generations) + ": the run is scored with the early weights throughout");
    // The test is whether a key was given, so a balanced choice given as false is reported too.
    if (s._search.restarts == 1)
        for (const auto& [key, given] : {std::pair{"score.restart_choice_balanced", restart_choice_balanced.has_value()},
                                         std::pair{"score.restart_enough", restart_enough.has_value()}})
            if (given)
                lines.push_back(std::string("\"") + key +
                                "\" has no effect: with \"evolution.restarts\" 1 no leader is chosen");
    return lines;
}
