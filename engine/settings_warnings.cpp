// Combinations of settings that defeat themselves, and runs that restarts
// or islands multiply.
#include "engine/settings_warnings.h"

#include "engine/settings.h"
#include "engine/task_contract.h"

namespace {

// Gives a key with its value as the messages quote it: "population.size" 20.
std::string key(const char* name, uint64_t value)
{
    return std::string("\"") + name + "\" " + std::to_string(value);
}

// The adult strategies that, as set, never let a child become an adult:
// from then on parent selection, crossover and mutation change nothing.
std::string no_child_survives(const Settings& s)
{
    // The checks below return at the first match, and an empty string means that children can
    // still become adults.
    const std::string strategy = key("evolution.adult_sel_strat", s._adult_sel_strat);
    const std::string preserve =
        key("evolution.adult_sel_strat_settings.adult_preserve_count", s._adult_preserve_count);
    const std::string size = key("population.size", s._individual_count);
    const char* const effect = ": no child ever becomes an adult, so parent selection, crossover and mutation change "
                               "nothing after the first generation";
    // Equality is enough here: the best 20 of 20 adults fill every place. The plain mixing
    // strategy below is reported only when the preserve count exceeds the population, so 20 of 20
    // passes there without a line.
    if (s._adult_sel_strat == GENERATIONAL_MIXING_MOD && s._adult_preserve_count >= s._individual_count)
        return strategy + " keeps the best " + preserve + " adults, as many as " + size + effect;
    if (s._adult_sel_strat == GENERATIONAL_MIXING && s._adult_preserve_count > s._individual_count)
        return strategy + " with " + preserve + ", more than " + size + effect;
    // Two places are taken by the adults kept, so a population of 2 leaves none for a child, while
    // 3 leaves one.
    if (s._adult_sel_strat == FULL_GEN_REPLACE_MOD && s._individual_count <= 2)
        return strategy + " keeps the two best adults, and " + size + effect;
    return {};
}

// Islands that never exchange an adult evolve as separate runs side by
// side; migration keys of one island do nothing.
std::string no_migration(const Settings& s)
{
    const SearchSettings& search = s._search;
    const std::string islands = key("evolution.islands.count", search.islands);
    // With a single island the only thing worth saying is that migration keys were changed in
    // vain; the checks after this one assume at least two islands.
    if (search.islands == 1)
        return search.migration_not_default()
                   ? std::string("\"evolution.islands.migration_interval\" and \"evolution.islands.migrants\" have no "
                                 "effect: with ") + islands + " no island sends migrants"
                   : std::string();
    const char* const effect = ": the islands never exchange an adult and evolve as separate populations";
    if (search.migrants == 0)
        return islands + " with " + key("evolution.islands.migrants", 0) + effect;
    // The product is taken in 128 bits because two 64-bit counts can overflow 64. Inside the
    // branch below it is smaller than the migration interval, which is why narrowing it back for
    // the message loses nothing.
    const unsigned __int128 generations = (unsigned __int128)(s._generations) * search.restarts;
    // With 100 generations and 2 restarts, an interval of 201 is reported and 200 is not. A run
    // that stops by fitness has no length known beforehand, so its interval is not compared.
    if (s._stop_by_gen && search.migration_interval > generations)
        return islands + " with " + key("evolution.islands.migration_interval", search.migration_interval) +
               ", more than the run's " + std::to_string(uint64_t(generations)) + " generations" + effect;
    return {};
}

// What restarts and islands make of the stop rule.
std::string multiplied(const Settings& s)
{
    const SearchSettings& search = s._search;
    if (search.restarts == 1 && search.islands == 1)
        return {};
    std::string line = key("evolution.restarts", search.restarts) + " and " +
                       key("evolution.islands.count", search.islands) + ": ";
    // Without a generation limit there is no total to work out, so the line ends before the
    // arithmetic.
    if (!s._stop_by_gen)
        return line + "each restart runs until the stop rule is met, on every island";
    // Every generation tests the adults, and but for a restart's first the
    // children, of every island.
    const unsigned __int128 per_restart =
        (unsigned __int128)(s._individual_count) * s._generations +
        (unsigned __int128)(s._children_count) * (s._generations == 0 ? 0 : s._generations - 1);
    // For 20 adults, 20 children and 100 generations a restart costs 20 * 100 + 20 * 99 = 3980
    // evaluations; 2 islands and 3 restarts make that 23880. The test for 0 generations above
    // keeps the unsigned subtraction from wrapping.
    const unsigned __int128 evaluations = per_restart * search.islands * search.restarts;
    // std::to_string has no 128-bit overload, so the digits are taken from the low end and put in
    // front: 120 yields 0, then 2, then 1. The loop tests at its end so that 0 still gives one
    // digit.
    const auto text = [](unsigned __int128 n) {
        std::string digits;
        do {
            digits.insert(digits.begin(), char('0' + int(n % 10)));
            n /= 10;
        } while (n != 0);
        return digits;
    };
    line += "the run takes up to " + text((unsigned __int128)(s._generations) * search.restarts) + " generations (" +
            std::to_string(search.restarts) + (search.restarts == 1 ? " run" : " restarts") + " of " +
            key("evolution.stop.generations", s._generations) + ") and " + text(evaluations) +
            " fitness evaluations of " + key("rep_per_gen", s._rep_per_gen) + " runs each";
    return line;
}

}  // namespace

std::vector<std::string> settings_warnings(const Settings& s, const std::string& filename)
{
    std::vector<std::string> lines;
    const std::string adults = no_child_survives(s);
    if (!adults.empty())
        lines.push_back(adults);
    const std::string migration = no_migration(s);
    if (!migration.empty())
        lines.push_back(migration);
    if (s._search.restarts == 1 && s._search.restart_choice_runs != 0)
        lines.push_back(key("evolution.restart_choice_runs", s._search.restart_choice_runs) +
                        " has no effect: with " + key("evolution.restarts", 1) + " no leader is chosen");
    for (const std::string& line : task_hooks::settings_warnings(s._task, s))
        lines.push_back(line);
    // The file name is put in front once, here, so the helpers and the task's own hook must return
    // their lines without it.
    for (std::string& line : lines)
        line = filename + ": " + line;
    return lines;
}

std::string planned_run(const Settings& s, const std::string& filename)
{
    // An empty line stays empty, without the file name, so that a caller can tell that there is
    // nothing to say.
    const std::string line = multiplied(s);
    return line.empty() ? line : filename + ": " + line;
}
