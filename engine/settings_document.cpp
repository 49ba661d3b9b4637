#include "settings_document.h"

#include <algorithm>

#include "input_file.h"
#include "json_text.h"
#include "settings.h"

namespace {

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
    try {
        _tree = parse_json_tree(filename, text);
    } catch (const JsonTextError& e) {
        throw ConfigError(e.what());
    }
}

void SettingsDocument::apply(const std::vector<Override>& overrides)
{
    for (const auto& [key, value] : overrides)
        _tree.put(key, as_in_file(key, value));
}

std::string SettingsDocument::as_in_file(const std::string& key, const std::string& value)
{
    // A JSON text ("5", "a\"b") stands for its characters, as in the file;
    // a number, true or a bare word is kept as written.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    try {
        const boost::property_tree::ptree tree = parse_json_tree("--set " + key, "{\"v\": " + value + "}");
        if (tree.size() == 1 && tree.front().second.empty())
            return tree.front().second.data();
        return value;
    } catch (const JsonTextError&) {
        return value;
    }
}

std::vector<std::string> SettingsDocument::leaf_keys() const
{
    return ::leaf_keys(_tree);
}

std::vector<std::string> SettingsDocument::repeated_keys() const
{
    return ::repeated_keys(_tree);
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
