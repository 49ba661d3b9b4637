#include "settings.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <unistd.h>

#include "individual.h"
#include "task.h"

namespace pt = boost::property_tree;

Settings* Settings::_i = nullptr;

Settings* Settings::inst()
{
    if (!_i)
        _i = new Settings();
    return _i;
}

void Settings::recreate()
{
    delete _i;
    _i = new Settings();
}

namespace {

// Typed lookup by dotted path. The library's texts are kept as they are; a
// value that does not convert also gets its key and value, which the
// library's text does not name.
template <typename T>
T read(const pt::ptree& tree, const char* key)
{
    try {
        return tree.get<T>(key);
    } catch (const pt::ptree_bad_data& e) {
        throw ConfigError(std::string(e.what()) + " (key \"" + key + "\", value \"" +
                          e.data<std::string>() + "\")");
    }
}

template <typename T>
std::string text(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

void refuse_setting(const std::string& filename, const char* key, const std::string& value,
                    const std::string& why)
{
    throw ConfigError(filename + ": \"" + key + "\" is " + value + ": " + why);
}

void Settings::load(const std::string& filename)
{
    pt::ptree tree;
    try {
        pt::read_json(filename, tree);
    } catch (const pt::json_parser_error& e) {
        throw ConfigError(e.what());
    } catch (const std::ios_base::failure&) {
        // A path that opens but cannot be read, such as a directory.
        throw ConfigError(filename + ": cannot open file");
    }
    try {
        _individual_count = read<uint64_t>(tree, "population.size");
        _parent_count = read<uint64_t>(tree, "population.parent_count");
        _mutation_probability = read<float>(tree, "evolution.mutation_probability");
        _crossover_probability = read<float>(tree, "evolution.crossover_probability");
        _crossover_position_random = read<bool>(tree, "evolution.crossover_position_random");
        _adult_sel_strat = static_cast<Adult_sel_strat>(
            static_cast<uint32_t>(read<uint64_t>(tree, "evolution.adult_sel_strat")));
        _children_count = read<uint64_t>(tree, "evolution.adult_sel_strat_settings.children_count");
        _adult_preserve_count =
            read<uint64_t>(tree, "evolution.adult_sel_strat_settings.adult_preserve_count");
        _parent_sel_strat = static_cast<Parent_sel_strat>(
            static_cast<uint32_t>(read<uint64_t>(tree, "evolution.parent_sel_strat")));
        if (_parent_sel_strat == TOURNAMENT)
            _tournament_k = read<uint64_t>(tree, "evolution.parent_sel_strat_settings.tournament_k");
        if (task::READS_PULL)
            _pull = read<bool>(tree, "pull");
        _stop_by_gen = read<bool>(tree, "evolution.stop_by_gen");
        _generations = read<uint64_t>(tree, "evolution.stop.generations");
        _fitness = read<float>(tree, "evolution.stop.fitness");
        _rep_per_gen = read<uint64_t>(tree, "rep_per_gen");
        _internal_layers_count = read<uint64_t>(tree, "network.internal_layers_count");
        _internal_layers_sizes.clear();
        if (_internal_layers_count == 1)
            _internal_layers_sizes.push_back(read<uint64_t>(tree, "network.0"));
        _seed = read<uint64_t>(tree, "seed");
        if (task::READS_FINAL_REGENERATE)
            _final_regenerate = read<bool>(tree, "final_regenerate");
    } catch (const pt::ptree_bad_path& e) {
        throw ConfigError(e.what());
    }

    check_runnable(filename);
    _randomness_source.seed(static_cast<uint32_t>(_seed));
}

void Settings::check_runnable(const std::string& filename) const
{
    if (_individual_count == 0)
        refuse_setting(filename, "population.size", "0", "a population needs at least one individual");
    if (_parent_count == 0)
        refuse_setting(filename, "population.parent_count", "0",
               "reproduction needs at least one parent");
    if (!(_mutation_probability >= 0.0f && _mutation_probability < 1.0f))
        refuse_setting(filename, "evolution.mutation_probability", text(double(_mutation_probability)),
               "must be at least 0 and below 1");
    if (!(_crossover_probability >= 0.0f && _crossover_probability <= 1.0f))
        refuse_setting(filename, "evolution.crossover_probability",
               text(double(_crossover_probability)), "must lie between 0 and 1");

    const bool mixing =
        _adult_sel_strat == GENERATIONAL_MIXING || _adult_sel_strat == GENERATIONAL_MIXING_MOD;
    const bool replacing = _adult_sel_strat == FULL_GEN_REPLACE ||
                           _adult_sel_strat == OVER_PRODUCTION ||
                           _adult_sel_strat == FULL_GEN_REPLACE_MOD ||
                           _adult_sel_strat == OVER_PRODUCTION_MOD;
    uint64_t needed = 0;
    if (replacing)
        needed = _individual_count;
    else if (mixing && _adult_preserve_count < _individual_count)
        needed = _individual_count - _adult_preserve_count;
    if (_children_count < needed)
        refuse_setting(filename, "evolution.adult_sel_strat_settings.children_count",
               text(_children_count),
               "adult selection " + text(uint32_t(_adult_sel_strat)) + " needs at least " +
                   text(needed) + " children");

    if (_stop_by_gen && _generations == 0)
        refuse_setting(filename, "evolution.stop.generations", "0",
               "stopping by generations needs at least one generation");

    Individual::check_settings(filename);
    check_memory(filename);
}

// Both populations, the children and the parent list must fit into the
// machine; past that the system would kill the run half-way.
void Settings::check_memory(const std::string& filename) const
{
    using wide = unsigned __int128;
    const wide individuals = wide(_individual_count) * 3 + _children_count;
    const wide needed = individuals * Individual::approximate_bytes() + wide(_parent_count) * 8;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0)
        return;
    const wide available = wide(pages) * wide(page_size);
    if (needed > available) {
        const double gib = 1024.0 * 1024.0 * 1024.0;
        std::ostringstream why;
        why.precision(3);
        why << "these settings need about " << double(needed) / gib
            << " GiB of memory, more than this machine's " << double(available) / gib << " GiB";
        throw ConfigError(filename + ": " + why.str() + " (\"population.size\" " +
                          text(_individual_count) + ", \"evolution.adult_sel_strat_settings.children_count\" " +
                          text(_children_count) + ", \"population.parent_count\" " +
                          text(_parent_count) + ")");
    }
}

std::string Settings::open_log(const std::string& path)
{
    errno = 0;
    _log.open(path, std::ios::out | std::ios::trunc);
    if (_log.is_open())
        return {};
    return errno ? std::strerror(errno) : "cannot open file";
}
