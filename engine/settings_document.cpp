#include "settings_document.h"

#include <boost/property_tree/json_parser.hpp>
#include <algorithm>
#include <map>
#include <sstream>

#include "input_file.h"
#include "settings.h"

namespace pt = boost::property_tree;

namespace {

// The deepest nesting of objects and arrays in `text`, counting brackets
// outside strings only; stops counting once past `limit`.
unsigned nesting(const std::string& text, unsigned limit)
{
    unsigned depth = 0;
    unsigned deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

void collect_leaves(const pt::ptree& node, const std::string& prefix, std::vector<std::string>& out)
{
    for (const auto& [name, child] : node) {
        const std::string key = prefix.empty() ? name : prefix + "." + name;
        if (child.empty())
            out.push_back(key);
        else
            collect_leaves(child, key, out);
    }
}

void collect_repeats(const pt::ptree& node, const std::string& prefix, std::vector<std::string>& out)
{
    std::map<std::string, int> seen;
    for (const auto& [name, child] : node) {
        const std::string key = prefix.empty() ? name : prefix + "." + name;
        // Array elements all have an empty name: they are no repeats.
        if (!name.empty() && ++seen[name] == 2)
            out.push_back(key);
        collect_repeats(child, key, out);
    }
}

size_t edit_distance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string last_part(const std::string& key)
{
    const size_t dot = key.rfind('.');
    return dot == std::string::npos ? key : key.substr(dot + 1);
}

}  // namespace

SettingsDocument::SettingsDocument(const std::string& filename)
    : SettingsDocument(filename, [&] {
          try {
              return read_input_file(filename, MAX_SETTINGS_BYTES, "a settings file");
          } catch (const InputFileError& e) {
              throw ConfigError(e.what());
          }
      }())
{
}

SettingsDocument::SettingsDocument(const std::string& filename, const std::string& text) : _filename(filename)
{
    if (nesting(text, MAX_SETTINGS_DEPTH) > MAX_SETTINGS_DEPTH)
        throw ConfigError(filename + ": objects and arrays nested deeper than " +
                          std::to_string(MAX_SETTINGS_DEPTH) + " levels");
    std::istringstream in(text);
    try {
        pt::read_json(in, _tree);
    } catch (const pt::json_parser_error& e) {
        throw ConfigError(filename + "(" + std::to_string(e.line()) + "): " + e.message());
    }
}

void SettingsDocument::apply(const std::vector<Override>& overrides)
{
    for (const auto& [key, value] : overrides)
        _tree.put(key, value);
}

std::vector<std::string> SettingsDocument::leaf_keys() const
{
    std::vector<std::string> out;
    collect_leaves(_tree, "", out);
    return out;
}

std::vector<std::string> SettingsDocument::repeated_keys() const
{
    std::vector<std::string> out;
    collect_repeats(_tree, "", out);
    return out;
}

std::string nearest_key(const std::string& key, const std::vector<std::string>& known)
{
    std::string best;
    size_t best_distance = SIZE_MAX;
    for (const std::string& candidate : known) {
        // A misspelt key in its right place, or a right name in the wrong
        // place ("mutation_probability" at the top level).
        const size_t whole = edit_distance(key, candidate);
        const size_t tail = edit_distance(last_part(key), last_part(candidate));
        const size_t distance = std::min(whole, tail);
        if (distance < best_distance) {
            best_distance = distance;
            best = candidate;
        }
    }
    const size_t allowed = std::max<size_t>(2, last_part(key).size() / 3);
    return best_distance <= allowed ? best : std::string();
}
