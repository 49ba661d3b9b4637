#pragma once
// Process-wide configuration of a run: every setting, the shared generator,
// the log file and the count of completed generations.

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/draws.h"
#include "engine/search_settings.h"
#include "engine/setting_keys.h"
#include "engine/task_keys.h"

class SettingsDocument;
class SettingsReader;

enum Adult_sel_strat : uint32_t {
    FULL_GEN_REPLACE = 1,
    OVER_PRODUCTION = 2,
    GENERATIONAL_MIXING = 3,
    FULL_GEN_REPLACE_MOD = 4,
    OVER_PRODUCTION_MOD = 5,
    GENERATIONAL_MIXING_MOD = 6,
};

enum Parent_sel_strat : uint32_t {
    FITNESS_PROPORTIONATE = 1,
    SIGMA_SCALING = 2,
    TOURNAMENT = 3,
    BOLTZMANN = 4,
    RANK = 5,
    DETERMINISTIC_UNIFORM = 6,
    STOCHASTIC_UNIFORM = 7,
};

// A settings file that cannot be read or cannot run. The text names the file,
// key or value at fault.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ConfigError(const std::string& what, std::string key) : std::runtime_error(what), _keys{std::move(key)} {}
    // A refusal by a rule between keys: every key the rule involves, the one
    // the text names first.
    ConfigError(const std::string& what, std::vector<std::string> keys)
        : std::runtime_error(what), _keys(std::move(keys))
    {
    }
    // The settings key to blame: the key whose value is refused or, once
    // Settings::load has looked at the overrides, the first of a rule's keys
    // that an override gave. Empty when the fault is not a key's.
    const std::string& key() const;
    const std::vector<std::string>& keys() const { return _keys; }
    // The same refusal blamed on `key`, one of keys().
    ConfigError blamed_on(const std::string& key) const;

private:
    std::vector<std::string> _keys;
    size_t _blamed = 0;
};

// The refusal of a setting that cannot run: the file, the key, its value and
// why, on one line. `also` holds the other keys of a rule between keys, so
// that the refusal can be blamed on the one a --set changed.
[[noreturn]] void refuse_setting(const std::string& filename, const char* key, const std::string& value,
                                 const std::string& why, const std::vector<std::string>& also = {});

class Settings {
public:
    static Settings* inst();
    // Replaces the instance by a freshly constructed one (tests, and tools
    // that read more than one settings file in a process).
    static void recreate();

    // Reads every key in the fixed order, refuses settings that cannot run and
    // seeds the shared generator. Throws ConfigError; an existing log file is
    // never touched here. Returns warnings about the file that do not stop
    // the run: keys no program reads (with the key probably meant) and keys
    // given twice.
    std::vector<std::string> load(const std::string& filename);
    // The same for a document already read, with overrides applied.
    std::vector<std::string> load(const SettingsDocument& document);

    // Every settings key this program knows, in reading order, with its
    // effective value as JSON text; the text is empty for a key that does
    // not apply (a hidden layer size without a hidden layer).
    void visit_keys(const KeyVisitor& visit) const;
    static std::vector<std::string> known_keys();
    // Opens (truncates) the log file; on failure returns the reason and every
    // later write to _log is dropped.
    std::string open_log(const std::string& path);
    // Notes the reason of the first failed write to an open log file in
    // _log_error; called right after each flush of the log.
    void check_log();

    uint64_t _individual_count = 20;
    uint64_t _parent_count = 20;
    float _mutation_probability = 0.05f;
    float _crossover_probability = 0.5f;
    bool _crossover_position_random = false;
    bool _stop_by_gen = true;
    uint64_t _generations = 100;
    float _fitness = 0.9f;
    uint64_t _rep_per_gen = 1;
    uint64_t _current_gen = 0;
    Adult_sel_strat _adult_sel_strat = FULL_GEN_REPLACE;
    uint64_t _children_count = 20;
    uint64_t _adult_preserve_count = 10;
    Parent_sel_strat _parent_sel_strat = FITNESS_PROPORTIONATE;
    uint64_t _tournament_k = 8;
    uint64_t _internal_layers_count = 1;
    std::vector<uint64_t> _internal_layers_sizes;
    bool _pull = false;               // tracker program
    draws::Generator _randomness_source{5489u};
    std::ofstream _log;
    std::string _log_error;  // why the log could not be written in full; empty while it could
    uint64_t _seed = 0;
    bool _final_regenerate = true;    // agent program
    // Restarts and islands, read after every key above.
    SearchSettings _search;
    // The task's own optional keys, read last.
    TaskSettings _task;

private:
    Settings() = default;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    void read(const SettingsReader& reader);
    void check_runnable(const SettingsReader& r) const;
    void check_work(const std::string& filename) const;
    void check_memory(const std::string& filename) const;
    std::string islands_named() const;

    static Settings* _i;
};

// The shared generator: every draw of the engine and of the networks.
inline draws::Generator& shared_generator()
{
    return Settings::inst()->_randomness_source;
}
