/*
 * Loads the run's configuration into one shared object, refuses values that cannot run, and owns
 * the log stream the run writes to. A load first collects unknown keys, then reads the fields,
 * checks the rules between them, estimates work and memory, and finally seeds the random
 * generator. Refusals travel as ConfigError, which carries the keys involved so that the blame can
 * move to an overridden one. The log is separate from loading: open_log starts it, and check_log
 * must follow a write to catch its failure.
 */
#include "engine/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>

#include "engine/nearest_key.h"
#include "engine/settings_document.h"
#include "engine/settings_reader.h"
#include "engine/strategies.h"
#include "engine/task_contract.h"

Settings* Settings::_i = nullptr;

Settings* Settings::inst()
{
    if (!_i)
        _i = new Settings();
    return _i;
}

// Pointers and references obtained from inst() before this call dangle afterwards, so callers must
// fetch the instance again. The new object has nothing loaded and no log open.
void Settings::recreate()
{
    delete _i;
    _i = new Settings();
}

namespace {

// Counts above these cannot run: a generation would take days, or the
// individuals would not fit into memory anyway.
constexpr uint64_t MAX_INDIVIDUALS = 10'000'000;
constexpr uint64_t MAX_PARENTS = 100'000'000;
constexpr uint64_t MAX_TOURNAMENT = 1'000'000;
constexpr uint64_t MAX_RUNS = 1'000'000;
constexpr uint64_t MAX_HIDDEN = 100'000;
// World steps of one generation's fitness testing, and draws or comparisons
// of one parent selection, that still finish within hours on one core.
constexpr double MAX_STEPS_PER_GENERATION = 1e12;
// Compared with draws for tournaments and with comparisons for the other parent strategies; see
// check_work.
constexpr double MAX_PICK_WORK = 1e11;

constexpr const char* CHILDREN_KEY = "evolution.adult_sel_strat_settings.children_count";
constexpr const char* PRESERVED_KEY = "evolution.adult_sel_strat_settings.adult_preserve_count";

// "KEY" VALUE, as the refusals of a whole generation's work list them.
std::string named_value(const char* key, uint64_t value)
{
    return "\"" + std::string(key) + "\" " + std::to_string(value);
}

// Stream formatting keeps large doubles short: 1e12 becomes "1e+12", where std::to_string would
// write out all its digits and six decimals.
template <typename T>
std::string text(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// A rule between keys is blamed on the first of its keys that a --set gave,
// not on the file's value the override clashes with.
ConfigError blamed_on_override(const ConfigError& e, const SettingsDocument& document)
{
    // The order of the error's own keys decides, not the order of the overrides, so a throw site
    // should list the most telling key first.
    const std::vector<std::string>& overridden = document.overridden_keys();
    for (const std::string& key : e.keys())
        if (std::find(overridden.begin(), overridden.end(), key) != overridden.end())
            return e.blamed_on(key);
    return e;
}

}  // namespace

const std::string& ConfigError::key() const
{
    // Gives the returned reference something to refer to when the error carries no keys.
    static const std::string none;
    return _keys.empty() ? none : _keys[_blamed];
}

// Works on a copy, and a key the error does not list leaves the blame where it was.
ConfigError ConfigError::blamed_on(const std::string& key) const
{
    ConfigError blamed = *this;
    const auto at = std::find(_keys.begin(), _keys.end(), key);
    if (at != _keys.end())
        blamed._blamed = size_t(at - _keys.begin());
    return blamed;
}

void refuse_setting(const std::string& filename, const char* key, const std::string& value,
                    const std::string& why, const std::vector<std::string>& also)
{
    // `key` goes in front of `also`, so it is the first candidate when blamed_on_override looks
    // for an overridden key.
    std::vector<std::string> keys{key};
    keys.insert(keys.end(), also.begin(), also.end());
    throw ConfigError(filename + ": \"" + key + "\" is " + value + ": " + why, std::move(keys));
}

std::vector<std::string> Settings::load(const std::string& filename)
{
    return load(SettingsDocument(filename));
}

// Fields are assigned while they are read, so after a ConfigError the object can hold a mix of
// earlier and new values. Problems that do not stop a run come back as warnings for the caller to
// show.
std::vector<std::string> Settings::load(const SettingsDocument& document)
{
    const std::vector<std::string> known = known_keys();
    std::vector<std::string> unknown;
    for (const std::string& key : document.leaf_keys()) {
        const bool is_known = std::find(known.begin(), known.end(), key) != known.end();
        // An empty object stands where known keys would be.
        const bool holds_known = std::any_of(known.begin(), known.end(), [&](const std::string& k) {
            // The added dot matters: "evolution.stop" matches "evolution.stop.generations" but not
            // "evolution.stop_by_gen". Comparing one character more than the key's length includes
            // that dot.
            return k.compare(0, key.size() + 1, key + ".") == 0;
        });
        if (!is_known && !holds_known)
            unknown.push_back(key);
    }

    const std::string& filename = document.filename();
    try {
        read(SettingsReader(document.tree(), filename));
    } catch (const ConfigError& e) {
        // A key missing because it was misspelt: say which one the file has.
        const std::string message = e.what();
        // Must match the wording of the reader's error exactly, or the hint about a misspelt key
        // is lost and the plain error is thrown.
        const std::string missing = filename + ": No such node (";
        if (message.compare(0, missing.size(), missing) == 0) {
            // The final 1 drops the closing parenthesis: from "No such node (rep_per_gen)" this
            // leaves "rep_per_gen".
            const std::string key = message.substr(missing.size(), message.size() - missing.size() - 1);
            for (const std::string& candidate : unknown)
                if (nearest_key(candidate, {key}) == key)
                    throw ConfigError(message + "; the file has \"" + candidate + "\"");
        }
        throw blamed_on_override(e, document);
    }
    // Runs after the whole document has been read, because many of these rules compare several
    // keys.
    try {
        check_runnable(SettingsReader(document.tree(), filename));
    } catch (const ConfigError& e) {
        throw blamed_on_override(e, document);
    }
    // Just the low 32 bits take part, so seeds 1 and 4294967297 give the same sequence. Seeding
    // waits until both reading and checking have succeeded.
    _randomness_source.seed(static_cast<uint32_t>(_seed));

    std::vector<std::string> warnings;
    for (const std::string& key : unknown) {
        const std::string meant = nearest_key(key, known);
        warnings.push_back(filename + ": unknown key \"" + key + "\" is ignored" +
                           (meant.empty() ? "" : " (did you mean \"" + meant + "\"?)"));
    }
    for (const std::string& key : document.repeated_keys())
        warnings.push_back(filename + ": key \"" + key + "\" is given more than once; the first value counts");
    return warnings;
}

// Order matters in places: the parent strategy decides whether the tournament size is read, and
// the population size bounds the migrants. Keys that do not apply are skipped, so a file may leave
// them out.
void Settings::read(const SettingsReader& r)
{
    _individual_count = r.count("population.size", MAX_INDIVIDUALS);
    _parent_count = r.count("population.parent_count", MAX_PARENTS);
    _mutation_probability = r.real("evolution.mutation_probability");
    _crossover_probability = r.real("evolution.crossover_probability");
    _crossover_position_random = r.flag("evolution.crossover_position_random");
    // Strategy numbers are checked when first used, as a strategy error.
    _adult_sel_strat = static_cast<Adult_sel_strat>(static_cast<uint32_t>(r.wrapping("evolution.adult_sel_strat")));
    _children_count = r.count("evolution.adult_sel_strat_settings.children_count", MAX_INDIVIDUALS);
    _adult_preserve_count = r.count("evolution.adult_sel_strat_settings.adult_preserve_count");
    _parent_sel_strat = static_cast<Parent_sel_strat>(static_cast<uint32_t>(r.wrapping("evolution.parent_sel_strat")));
    // Null for an unknown strategy number; the tournament size is then not asked for, and the
    // number itself is reported later.
    const ParentStrategy* parent = parent_strategy(_parent_sel_strat);
    if (parent && parent->tournament)
        _tournament_k = r.count("evolution.parent_sel_strat_settings.tournament_k", MAX_TOURNAMENT);
    if (task::READS_PULL)
        _pull = r.flag("pull");
    _stop_by_gen = r.flag("evolution.stop_by_gen");
    _generations = r.count("evolution.stop.generations");
    _fitness = r.real("evolution.stop.fitness");
    _rep_per_gen = r.count("rep_per_gen", MAX_RUNS);
    _internal_layers_count = r.count("network.internal_layers_count");
    // Cleared because load can run again on the same object. The list gets an entry for exactly
    // one internal layer; with any other count it stays empty, which visit_keys and check_memory
    // rely on.
    _internal_layers_sizes.clear();
    if (_internal_layers_count == 1)
        _internal_layers_sizes.push_back(r.count("network.0", MAX_HIDDEN));
    _seed = r.wrapping("seed");
    if (task::READS_FINAL_REGENERATE)
        _final_regenerate = r.flag("final_regenerate");
    _search = SearchSettings();
    _search.read(r, _individual_count);
    // Starts from defaults so that a value from an earlier load cannot survive where the task's
    // reader leaves a field alone.
    _task = TaskSettings();
    task_hooks::read_task_settings(_task, r);
}

// Supplies both the effective values and, through known_keys, the list of accepted names. A key
// added to read must be added here too, or load will warn that it is ignored although it is used.
void Settings::visit_keys(const KeyVisitor& visit) const
{
    const auto count = [&](const char* key, uint64_t value) { visit(key, std::to_string(value)); };
    const auto real = [&](const char* key, float value) { visit(key, float_text(value)); };
    const auto flag = [&](const char* key, bool value) { visit(key, value ? "true" : "false"); };
    count("population.size", _individual_count);
    count("population.parent_count", _parent_count);
    real("evolution.mutation_probability", _mutation_probability);
    real("evolution.crossover_probability", _crossover_probability);
    flag("evolution.crossover_position_random", _crossover_position_random);
    count("evolution.adult_sel_strat", _adult_sel_strat);
    count("evolution.adult_sel_strat_settings.children_count", _children_count);
    count("evolution.adult_sel_strat_settings.adult_preserve_count", _adult_preserve_count);
    count("evolution.parent_sel_strat", _parent_sel_strat);
    // Visited whatever the parent strategy, so that a file giving the tournament size for another
    // strategy draws no warning.
    count("evolution.parent_sel_strat_settings.tournament_k", _tournament_k);
    if (task::READS_PULL)
        flag("pull", _pull);
    flag("evolution.stop_by_gen", _stop_by_gen);
    count("evolution.stop.generations", _generations);
    real("evolution.stop.fitness", _fitness);
    count("rep_per_gen", _rep_per_gen);
    count("network.internal_layers_count", _internal_layers_count);
    // Without a layer size the key is still visited, with empty text, so that its name remains
    // known.
    visit("network.0", _internal_layers_sizes.empty() ? std::string() : std::to_string(_internal_layers_sizes[0]));
    count("seed", _seed);
    if (task::READS_FINAL_REGENERATE)
        flag("final_regenerate", _final_regenerate);
    _search.visit(visit);
    task_hooks::visit_task_settings(_task, visit, *this);
}

std::vector<std::string> Settings::known_keys()
{
    std::vector<std::string> keys;
    // Uses a temporary default object, not the shared one. Whether a key is visited must therefore
    // not depend on loaded values, or it could be missing from this list.
    Settings().visit_keys([&](const char* key, const std::string&) { keys.push_back(key); });
    return keys;
}

// Goes from single values to rules between keys and ends with the cost estimates. The first broken
// rule throws, so one refusal is reported at a time.
void Settings::check_runnable(const SettingsReader& r) const
{
    const std::string& filename = r.filename();
    if (_individual_count == 0)
        refuse_setting(filename, "population.size", "0", "a population needs at least one individual");
    if (_parent_count == 0)
        refuse_setting(filename, "population.parent_count", "0",
               "reproduction needs at least one parent");
    // The negated form also refuses NaN. A probability of 1 is excluded because reproduction
    // mutates a child for as long as the draw succeeds, which would never end; 0.5 gives one
    // mutation per child on average.
    if (!(_mutation_probability >= 0.0f && _mutation_probability < 1.0f))
        r.refuse("evolution.mutation_probability", "must be at least 0 and below 1");
    // Here 1 is allowed, since reproduction draws once per child: it means that every child comes
    // from a crossover.
    if (!(_crossover_probability >= 0.0f && _crossover_probability <= 1.0f))
        r.refuse("evolution.crossover_probability", "must lie between 0 and 1");

    // An unknown strategy number stops the run when first used, not here.
    const AdultStrategy* adult = adult_strategy(_adult_sel_strat);
    const bool mixing = adult && adult->children == AdultStrategy::FOR_EVERY_ADULT_NOT_PRESERVED;
    const bool replacing = adult && adult->children == AdultStrategy::FOR_EVERY_ADULT;
    // With 100 adults, 10 of them preserved, a mixing strategy needs 90 children and a replacing
    // one 100. Preserving 100 or more needs none, and the comparison below keeps the unsigned
    // subtraction from wrapping.
    uint64_t needed = 0;
    if (replacing)
        needed = _individual_count;
    else if (mixing && _adult_preserve_count < _individual_count)
        needed = _individual_count - _adult_preserve_count;
    if (_children_count < needed) {
        std::vector<std::string> rule{"population.size", "evolution.adult_sel_strat"};
        std::string counts = named_value("population.size", _individual_count);
        // The preserved count enters the rule for mixing alone, so it is named in the message and
        // open to blame just then.
        if (mixing) {
            rule.push_back(PRESERVED_KEY);
            counts += " less " + named_value(PRESERVED_KEY, _adult_preserve_count);
        }
        refuse_setting(filename, CHILDREN_KEY, text(_children_count),
                       "adult selection " + text(uint32_t(_adult_sel_strat)) + " needs at least " + text(needed) +
                           " children (" + counts + ")",
                       rule);
    }

    if (_stop_by_gen && _generations == 0)
        refuse_setting(filename, "evolution.stop.generations", "0",
                       "stopping by generations needs at least one generation", {"evolution.stop_by_gen"});

    task_hooks::check_settings(filename);
    check_work(filename);
    check_memory(filename);
}

// The islands multiply a generation's work and memory; named when there
// are several.
std::string Settings::islands_named() const
{
    // Starts with a comma because callers append it to a list inside parentheses; one island adds
    // nothing.
    return _search.islands == 1 ? "" : ", " + named_value("evolution.islands.count", _search.islands);
}

// Settings that would make one generation run for days are refused now,
// not found out after hours.
void Settings::check_work(const std::string& filename) const
{
    // Adults count along with children because they are evaluated again in later generations, as
    // in evaluations_of_generation. Doubles are used since the product of the permitted counts
    // could overflow 64 bits.
    const double individuals = (double(_individual_count) + double(_children_count)) * double(_search.islands);
    // A task with 0 replay steps still counts one step per run. For example, 1000 adults and 1000
    // children on one island, with 100 runs of 1000 steps, make 2e8 steps.
    const double steps = individuals * double(_rep_per_gen) * double(std::max<uint64_t>(task::REPLAY_STEPS, 1));
    if (steps > MAX_STEPS_PER_GENERATION)
        throw ConfigError(filename + ": one generation would take about " + text(steps) + " world steps (" +
                              named_value("population.size", _individual_count) + ", " +
                              named_value(CHILDREN_KEY, _children_count) + ", " +
                              named_value("rep_per_gen", _rep_per_gen) + islands_named() + "), more than the " +
                              text(MAX_STEPS_PER_GENERATION) + " that finish within hours",
                          {"population.size", CHILDREN_KEY, "rep_per_gen", "evolution.islands.count"});
    const ParentStrategy* parent = parent_strategy(_parent_sel_strat);
    const bool tournament = parent && parent->tournament;
    // A tournament costs its size plus one draw per parent: 1000 parents with size 4 make 5000.
    // Otherwise each parent may be compared with the whole population: 1000 parents and 1000
    // adults make 1,000,000. Islands are left out because the limit is for one selection.
    const double picks = double(_parent_count) * (tournament ? double(_tournament_k) + 1 : double(_individual_count));
    if (picks > MAX_PICK_WORK)
        throw ConfigError(filename + ": one parent selection would take about " + text(picks) +
                              (tournament ? " draws" : " comparisons") + " (" +
                              named_value("population.parent_count", _parent_count) + ", " +
                              (tournament ? named_value("evolution.parent_sel_strat_settings.tournament_k", _tournament_k)
                                          : named_value("population.size", _individual_count)) +
                              "), more than the " + text(MAX_PICK_WORK) + " that finish within hours",
                          {"population.parent_count",
                           tournament ? "evolution.parent_sel_strat_settings.tournament_k" : "population.size",
                           "evolution.parent_sel_strat"});
}

// Both populations, the children and the parent list must fit into the
// machine; past that the system would kill the run half-way.
void Settings::check_memory(const std::string& filename) const
{
    using wide = unsigned __int128;
    // 1000 adults and 500 children on 2 islands count as (3000 + 500) * 2 = 7000 individuals. The
    // 128-bit type keeps the later multiplication by bytes from wrapping, which would let an
    // enormous request pass.
    const wide individuals = (wide(_individual_count) * 3 + _children_count) * _search.islands;
    const wide needed = individuals * Individual::approximate_bytes() + wide(_parent_count) * 8;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 when it cannot tell; the check is then skipped and the settings are
    // accepted.
    if (pages <= 0 || page_size <= 0)
        return;
    // This is all physical memory, not what is free at the moment, so passing the check does not
    // guarantee that allocations succeed.
    const wide available = wide(pages) * wide(page_size);
    if (needed > available) {
        const double gib = 1024.0 * 1024.0 * 1024.0;
        std::ostringstream why;
        why.precision(3);
        why << "these settings need about " << double(needed) / gib
            << " GiB of memory, more than this machine's " << double(available) / gib << " GiB";
        // Named in the message when a hidden layer exists, as its size was then read from the
        // file.
        const std::string hidden =
            _internal_layers_sizes.empty() ? "" : ", " + named_value("network.0", _internal_layers_sizes[0]);
        throw ConfigError(filename + ": " + why.str() + " (" + named_value("population.size", _individual_count) +
                              ", " + named_value(CHILDREN_KEY, _children_count) + ", " +
                              named_value("population.parent_count", _parent_count) + hidden + islands_named() + ")",
                          {"population.size", CHILDREN_KEY, "evolution.islands.count", "population.parent_count",
                           "network.0", "network.hidden.neurons"});
    }
}

// Returns an empty string on success and the reason otherwise. An existing file at this path is
// emptied.
std::string Settings::open_log(const std::string& path)
{
    // Cleared first so that an older, unrelated error is not reported as the reason; if opening
    // sets none, the general text is used.
    errno = 0;
    _log.open(path, std::ios::out | std::ios::trunc);
    if (_log.is_open())
        return {};
    return errno ? std::strerror(errno) : "cannot open file";
}

// Keeps the first failure: a failed stream stays failed, and by a later call errno may belong to
// something else. A log that was never opened is no error here, so a run can go on without one.
void Settings::check_log()
{
    // errno still holds the failed write's reason: nothing ran in between.
    if (_log.is_open() && !_log && _log_error.empty())
        _log_error = errno ? std::strerror(errno) : "write error";
}
