#include "app/checkpoint_checks.h"

#include <cmath>

#include "engine/run_rules.h"
#include "engine/settings.h"

namespace checkpoint_checks {

using checkpoint_format::Reader;
using checkpoint_format::same_bits;

namespace {

// The keys of the stop rule may differ: a run kept after 100 generations
// may go on to 200, or until a fitness is reached.
bool stop_rule_key(const std::string& key)
{
    return key == "evolution.stop_by_gen" || key == "evolution.stop.generations" || key == "evolution.stop.fitness";
}

void check_networks(const Reader& r, const std::string& where, const std::vector<std::unique_ptr<Individual>>& list,
                    const char* what)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string why = list[i]->settings_mismatch();
        if (!why.empty())
            r.damaged(where + what + std::to_string(i) + ": " + why);
    }
}

void check_population(const Reader& r, const std::string& where, const PopulationState& p, uint64_t completed,
                      uint64_t evaluations)
{
    const auto count = [](uint64_t n) { return std::to_string(n); };
    if (p.generation != completed)
        r.damaged(where + "it counts " + count(completed) +
                  " completed generations but holds a population at generation " + count(p.generation));
    for (uint64_t parent : p.parents)
        if (parent >= p.adults.size())
            r.damaged(where + "parent " + count(parent) + " is not among the " + count(p.adults.size()) + " adults");
    check_networks(r, where, p.adults, "adult ");
    check_networks(r, where, p.children, "child ");
    if (p.evaluations != evaluations)
        r.damaged(where + "the population counts " + count(p.evaluations) + " evaluations, its generation records " +
                  count(evaluations));
}

}  // namespace

void check_counts(const Reader& r, const std::string& where, uint64_t adults, uint64_t children, uint64_t parents)
{
    const Settings& s = *Settings::inst();
    const auto count = [](uint64_t n) { return std::to_string(n); };
    if (adults != s._individual_count)
        r.damaged(where + count(adults) + " adults, the settings give " + count(s._individual_count) +
                  " (\"population.size\")");
    if (children != s._children_count)
        r.damaged(where + count(children) + " children, the settings give " + count(s._children_count) +
                  " (\"evolution.adult_sel_strat_settings.children_count\")");
    if (parents != s._parent_count)
        r.damaged(where + count(parents) + " parents, the settings give " + count(s._parent_count) +
                  " (\"population.parent_count\")");
}

void check_islands(const Reader& r, uint64_t islands)
{
    if (islands != Settings::inst()->_search.islands)
        r.damaged(std::to_string(islands) + " islands, the settings give " +
                  std::to_string(Settings::inst()->_search.islands) + " (\"evolution.islands.count\")");
}

void check_restarts_begun(const std::string& path, const QJsonObject& kept_settings, uint64_t restarts_done)
{
    const uint64_t restarts_now = Settings::inst()->_search.restarts;
    if (restarts_done >= restarts_now)
        throw CheckpointError(path + ": made with other settings: \"evolution.restarts\" is " +
                              kept_settings.value("evolution.restarts").toString().toStdString() +
                              " in the checkpoint and " + std::to_string(restarts_now) + " now, and it has begun " +
                              std::to_string(restarts_done + 1) + " runs");
}

// Whether the run may go on under the settings now loaded: throws
// CheckpointError naming the key where it may not. A run may go on with
// settings under which it would have come to the same point: more
// restarts; another stop rule, as long as it ends its restarts where they
// ended (checked with the records, see check_against_settings); a share
// that is enough which no earlier leader reached (a higher one, or none).
// Returns what changed in the stop rule, empty when nothing did.
std::string settings_change(const QJsonObject& kept_settings, const std::string& path)
{
    // What a key was and is, as a message says it.
    const auto change = [&](const std::string& key, const std::string& now) {
        const std::string was = kept_settings.value(QString::fromStdString(key)).toString().toStdString();
        return "\"" + key + "\" is " + (was.empty() ? "absent" : was) + " in the checkpoint and " +
               (now.empty() ? "absent" : now) + " now";
    };
    std::string stop_rule_change;
    Settings::inst()->visit_keys([&](const char* key, const std::string& json) {
        const std::string kept = kept_settings.value(key).toString().toStdString();
        if (kept == json || std::string(key) == "evolution.restarts")
            return;
        if (stop_rule_key(key)) {
            stop_rule_change = change(key, json);
            return;
        }
        if (std::string(key) == "score.restart_enough" && !kept.empty() &&
            (json.empty() || std::stod(json) >= std::stod(kept)))
            return;
        std::string why;
        if (std::string(key) == "seed")
            why = "; the run of a seed goes on with that seed (--set seed=" + kept + ")";
        else if (std::string(key) == "score.restart_enough")
            why = "; it may be raised or left out, so that no leader that came before is enough";
        throw CheckpointError(path + ": made with other settings: " + change(key, json) + why);
    });

    return stop_rule_change;
}

// The counts every generation leaves, the generations in order, statistics
// that follow from the history, networks the settings build, and the
// restarts and islands the settings ask for.
void check_against_settings(const Reader& r, uint64_t completed, EvolutionState& state, const RunClock& clock,
                            const std::string& path, const std::string& stop_rule_change)
{
    const Settings& s = *Settings::inst();
    const auto count = [](uint64_t n) { return std::to_string(n); };
    // A checkpoint is written after a generation, never before the first.
    if (completed == 0)
        r.damaged("no generation has been completed");
    if (state.history.size() != completed)
        r.damaged("it counts " + count(completed) + " completed generations but holds " +
                  count(state.history.size()) + " generation records");
    const uint64_t islands = state.islands.size() + 1;  // as many as the settings give, read so

    // Every generation tests the adults, and but for the first of a restart
    // the children, on every island; a restart begins once the one before
    // met the stop rule.
    for (size_t i = 0; i < state.history.size(); ++i)
        if (state.history[i].generation != i + 1)
            r.damaged("generation record " + count(i + 1) + " is numbered " + count(state.history[i].generation));
    const RestartCount restarts = number_restarts(state.history, s._search.restarts);
    const bool same_restarts =
        state.restarts_done == restarts.begun_after_first && state.restart_start == restarts.start;
    if (!same_restarts && !stop_rule_change.empty())
        throw CheckpointError(path + ": made with other settings: " + stop_rule_change +
                              ", under which its restarts would have ended elsewhere; with restarts it goes on "
                              "under the stop rule it was made with, with more restarts (\"evolution.restarts\") "
                              "or a higher \"score.restart_enough\"");
    if (!same_restarts || state.champions.size() != restarts.begun_after_first)
        r.damaged("it counts " + count(state.restarts_done) + " restarts begun after generation " +
                  count(state.restart_start) + " with " + count(state.champions.size()) +
                  " leaders kept, its generation records " + count(restarts.begun_after_first) + " after generation " +
                  count(restarts.start));
    using wide = unsigned __int128;
    Stats best{-INFINITY, -INFINITY, -INFINITY}, worst{INFINITY, INFINITY, INFINITY}, sum{0.0f, 0.0f, 0.0f};
    double earlier = 0.0;
    wide per_population = 0;
    for (size_t i = 0; i < state.history.size(); ++i) {
        const GenerationRecord& record = state.history[i];
        const std::string at = "generation record " + count(i + 1);
        const bool first_of_restart = i == 0 || state.history[i - 1].restart != record.restart;
        per_population += evaluations_of_generation(first_of_restart);
        const wide evaluations = per_population * islands;
        if (record.evaluations != evaluations)
            r.damaged(at + " counts " + count(record.evaluations) + " evaluations, the settings give " +
                      count(uint64_t(evaluations)));
        const double elapsed = clock.elapsed[i];
        if (!std::isfinite(elapsed) || elapsed < earlier)
            r.damaged(at + " has an elapsed time out of order");
        earlier = elapsed;
        fold_run_stats(best, worst, sum, record.stats);
    }
    check_networks(r, "", state.champions, "leader of restart ");

    check_population(r, "", state.population, completed, uint64_t(per_population));
    for (size_t i = 0; i < state.islands.size(); ++i)
        check_population(r, "island " + count(i + 2) + ": ", state.islands[i], completed, uint64_t(per_population));
    // The last record's statistics: the population's own, or those of every
    // island's adults together.
    Stats last = state.population.current;
    if (!state.islands.empty()) {
        std::vector<Stats> each{state.population.current};
        for (const PopulationState& island : state.islands)
            each.push_back(island.current);
        last = combined_stats(each);
    }
    if (!same_bits(last, state.history.back().stats))
        r.damaged("the population's statistics are not those of its last generation record");
    if (!same_bits(best, state.best) || !same_bits(worst, state.worst) || !same_bits(sum, state.sum))
        r.damaged("the run-wide statistics do not follow from the generation records");
}

}  // namespace checkpoint_checks
