// Combinations of settings that defeat themselves, and runs that restarts
// or islands multiply.
#include "engine/settings_warnings.h"

#include <type_traits>

#include "engine/settings.h"

namespace {

// A task's settings may add lines of their own: `warnings(settings)`.
template <typename T, typename = void>
struct HasWarnings : std::false_type {};
template <typename T>
struct HasWarnings<T, std::void_t<decltype(std::declval<const T&>().warnings(std::declval<const Settings&>()))>>
    : std::true_type {};

template <typename Task>
void add_task_warnings(const Task& task, const Settings& s, std::vector<std::string>& lines)
{
    if constexpr (HasWarnings<Task>::value)
        for (const std::string& line : task.warnings(s))
            lines.push_back(line);
}

std::string key(const char* name, uint64_t value)
{
    return std::string("\"") + name + "\" " + std::to_string(value);
}

// The adult strategies that, as set, never let a child become an adult:
// from then on parent selection, crossover and mutation change nothing.
std::string no_child_survives(const Settings& s)
{
    const std::string strategy = key("evolution.adult_sel_strat", s._adult_sel_strat);
    const std::string preserve =
        key("evolution.adult_sel_strat_settings.adult_preserve_count", s._adult_preserve_count);
    const std::string size = key("population.size", s._individual_count);
    const char* const effect = ": no child ever becomes an adult, so parent selection, crossover and mutation change "
                               "nothing after the first generation";
    if (s._adult_sel_strat == GENERATIONAL_MIXING_MOD && s._adult_preserve_count >= s._individual_count)
        return strategy + " keeps the best " + preserve + " adults, as many as " + size + effect;
    if (s._adult_sel_strat == GENERATIONAL_MIXING && s._adult_preserve_count > s._individual_count)
        return strategy + " with " + preserve + ", more than " + size + effect;
    if (s._adult_sel_strat == FULL_GEN_REPLACE_MOD && s._individual_count <= 2)
        return strategy + " keeps the two best adults, and " + size + effect;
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
    if (!s._stop_by_gen)
        return line + "each restart runs until the stop rule is met, on every island";
    // Every generation tests the adults, and but for a restart's first the
    // children, of every island.
    const unsigned __int128 per_restart =
        (unsigned __int128)(s._individual_count) * s._generations +
        (unsigned __int128)(s._children_count) * (s._generations == 0 ? 0 : s._generations - 1);
    const unsigned __int128 evaluations = per_restart * search.islands * search.restarts;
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
    if (s._search.restarts == 1 && s._search.restart_choice_runs != 0)
        lines.push_back(key("evolution.restart_choice_runs", s._search.restart_choice_runs) +
                        " has no effect: with " + key("evolution.restarts", 1) + " no leader is chosen");
    add_task_warnings(s._task, s, lines);
    for (std::string& line : lines)
        line = filename + ": " + line;
    return lines;
}

std::string planned_run(const Settings& s, const std::string& filename)
{
    const std::string line = multiplied(s);
    return line.empty() ? line : filename + ": " + line;
}
