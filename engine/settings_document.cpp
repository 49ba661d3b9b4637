/*
 * Turns settings text into a property tree and lets command-line values replace entries in it.
 * Both constructors end in the same parse, and apply() then sends each override through
 * as_in_file(), so that it is stored as the string the parser would have produced. Read and parse
 * failures are rethrown as ConfigError with their text unchanged and no key attached.
 */
#include "engine/settings_document.h"

#include "engine/input_file.h"
#include "engine/json_text.h"
#include "engine/settings.h"

// The file is read inside the argument of the delegated constructor, so a read failure is
// translated here and a parse failure there.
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
    // Overrides are applied in order, so the last of two for one key wins while _overridden lists
    // that key twice. If one is refused, those before it stay applied.
    for (const auto& [key, value] : overrides) {
        _tree.put(key, as_in_file(key, value));
        _overridden.push_back(key);
    }
}

std::string SettingsDocument::as_in_file(const std::string& key, const std::string& value)
{
    // What begins as a number is one only as JSON writes it, as in the file:
    // there 010, +5 and .5 are refused.
    const size_t first = value.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && std::string("+-.0123456789").find(value[first]) != std::string::npos) {
        try {
            const boost::property_tree::ptree tree = parse_json_tree("--set " + key, "{\"v\": " + value + "}");
            if (tree.size() == 1 && tree.front().second.empty())
                return tree.front().second.data();
        } catch (const JsonTextError&) {
        }
        throw ConfigError("--set " + key + "=" + value + ": " + value +
                          " is not a number as JSON writes it; the settings file refuses it too");
    }
    // A JSON text ("5", "a\"b") stands for its characters, as in the file;
    // true or a bare word is kept as written.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    try {
        const boost::property_tree::ptree tree = parse_json_tree("--set " + key, "{\"v\": " + value + "}");
        // The text may close the member and open another: "a", "b": "c" starts and ends with a
        // quote but parses as two members. The size test catches that, and the value is then kept
        // as written.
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
