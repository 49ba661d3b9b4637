#pragma once
// A settings file as a tree of dotted keys: parsed with the JSON reader
// after a check of its nesting, with the command line's overrides applied,
// and looked over for keys that no program knows and keys given twice.

#include <boost/property_tree/ptree.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/json_text.h"

// Nesting deeper than this is refused before the JSON reader, which would
// otherwise recurse until the stack runs out. Settings need three levels.
constexpr unsigned MAX_SETTINGS_DEPTH = MAX_JSON_DEPTH;
// A settings file is a few hundred bytes; anything near this is no settings
// file.
constexpr uint64_t MAX_SETTINGS_BYTES = 1 << 20;

// KEY=VALUE from the command line: VALUE stands for the key's value exactly
// as it would be written in the file.
using Override = std::pair<std::string, std::string>;

class SettingsDocument {
public:
    // Reads and parses the file. Throws ConfigError: the path first, then
    // what is wrong ("settings.json(3): expected value").
    explicit SettingsDocument(const std::string& filename);
    // Parses JSON text that claims to come from `filename`.
    SettingsDocument(const std::string& filename, const std::string& text);

    // Sets each key to its value, creating objects on the way as needed.
    void apply(const std::vector<Override>& overrides);
    // An override's value as the file's reader gives the same text. Throws
    // ConfigError naming the override when the value begins as a number but
    // is none as JSON writes it ("010", "+5"), as the file refuses it.
    static std::string as_in_file(const std::string& key, const std::string& value);

    const boost::property_tree::ptree& tree() const { return _tree; }
    const std::string& filename() const { return _filename; }
    // The keys apply() set, in the order given.
    const std::vector<std::string>& overridden_keys() const { return _overridden; }

    // Every leaf key of the file, dotted, in file order; an array element
    // has an empty name (so "a.b..c" is inside an array at "a.b").
    std::vector<std::string> leaf_keys() const;
    // Keys that name more than one member of the same object, once each.
    std::vector<std::string> repeated_keys() const;

private:
    std::string _filename;
    boost::property_tree::ptree _tree;
    std::vector<std::string> _overridden;
};

