/*
 * Turns the optional restart and island keys into numbers and back into text. Absent keys get
 * their defaults here, and given ones are checked against a limit, so the generation loop needs no
 * checks of its own for them.
 */
#include "engine/search_settings.h"

#include <string>

#include "engine/settings_reader.h"

namespace {
// Each restart and each island is a whole run's work.
constexpr uint64_t MAX_RESTARTS = 10'000;
constexpr uint64_t MAX_ISLANDS = 10'000;
// As many as a generation may run.
constexpr uint64_t MAX_CHOICE_RUNS = 1'000'000;

// `absent` is returned unchecked. That is how restart_choice_runs can be 0 for a missing key
// although a written 0 is refused.
uint64_t at_least_one(const SettingsReader& r, const char* key, uint64_t absent, uint64_t limit)
{
    if (!r.has(key))
        return absent;
    const uint64_t value = r.count(key, limit);
    if (value == 0)
        r.refuse(key, "must be at least 1");
    return value;
}
}  // namespace

void SearchSettings::read(const SettingsReader& r, uint64_t adults)
{
    restarts = at_least_one(r, "evolution.restarts", 1, MAX_RESTARTS);
    restart_choice_runs = at_least_one(r, "evolution.restart_choice_runs", 0, MAX_CHOICE_RUNS);
    islands = at_least_one(r, "evolution.islands.count", 1, MAX_ISLANDS);
    migration_interval = at_least_one(r, "evolution.islands.migration_interval", 10, UINT64_MAX);
    // Read without at_least_one, so 0 migrants is accepted.
    migrants = r.has("evolution.islands.migrants") ? r.count("evolution.islands.migrants") : 1;
    // The bound applies between islands: 5 migrants with 3 adults pass on one island and are
    // refused on two.
    if (islands > 1 && migrants > adults)
        r.refuse("evolution.islands.migrants",
                 "an island has only " + std::to_string(adults) + " adults to send (\"population.size\")",
                 {"population.size", "evolution.islands.count"});
}

void SearchSettings::visit(const KeyVisitor& visit) const
{
    // These names must match those in read, because load treats a key that is not visited as
    // unknown.
    visit("evolution.restarts", std::to_string(restarts));
    // Absent unless given, so that checkpoints of runs without it still match.
    visit("evolution.restart_choice_runs", restart_choice_runs == 0 ? std::string() : std::to_string(restart_choice_runs));
    visit("evolution.islands.count", std::to_string(islands));
    visit("evolution.islands.migration_interval", std::to_string(migration_interval));
    visit("evolution.islands.migrants", std::to_string(migrants));
}
