#include "engine/settings_reader.h"

#include <boost/property_tree/ptree.hpp>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/settings.h"

namespace pt = boost::property_tree;

SettingsReader::SettingsReader(const pt::ptree& tree, const std::string& filename)
    : _tree(tree), _filename(filename)
{
}

const std::string& SettingsReader::text(const char* key) const
{
    const auto node = _tree.get_child_optional(key);
    if (!node)
        throw ConfigError(_filename + ": No such node (" + key + ")");
    return node->data();
}

bool SettingsReader::has(const char* key) const
{
    return bool(_tree.get_child_optional(key));
}

std::string SettingsReader::written(const char* key) const
{
    return text(key);
}

void SettingsReader::refuse(const char* key, const std::string& why, const std::vector<std::string>& also) const
{
    refuse_setting(_filename, key, written(key), why, also);
}

// The JSON reader's own conversion (stream extraction of the whole text);
// only its message, which names the type by its mangled name, is replaced.
template <typename T>
T SettingsReader::convert(const char* key, const char* expected) const
{
    const std::string& value = text(key);
    try {
        return pt::ptree(value).get_value<T>();
    } catch (const pt::ptree_bad_data&) {
        throw ConfigError(_filename + ": \"" + key + "\" is \"" + value + "\": " + expected, key);
    }
}

uint64_t SettingsReader::wrapping(const char* key) const
{
    return convert<uint64_t>(key, "expected a whole number");
}

uint64_t SettingsReader::count(const char* key, uint64_t limit) const
{
    const uint64_t value = wrapping(key);
    const std::string& written = text(key);
    if (value != 0 && written.find('-') != std::string::npos)
        refuse(key, "expected a whole number, not below 0");
    if (value > limit)
        refuse(key, "at most " + std::to_string(limit) + " can run");
    return value;
}

namespace {

// Whether `text` is a number, as the reader's conversion would take it
// (spaces around it allowed), too large for a float.
bool beyond_float(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(start, &end);
    if (end == start || std::isnan(value))
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    // An infinity written as a word is no number of a file.
    const bool word = text.find_first_of("iInN") != std::string::npos;
    return *end == '\0' && !word && (errno == ERANGE || std::fabs(value) > FLT_MAX) && std::fabs(value) > 1.0;
}

}  // namespace

float SettingsReader::real(const char* key) const
{
    const std::string& value = text(key);
    float number = 0.0f;
    try {
        number = convert<float>(key, "expected a number");
    } catch (const ConfigError&) {
        // The conversion fails alike for a word and for a number too large.
        if (beyond_float(value))
            refuse(key, "out of range for a float, whose largest is " + float_text(FLT_MAX));
        throw;
    }
    // The conversion takes "nan" for a number.
    if (std::isnan(number))
        throw ConfigError(_filename + ": \"" + key + "\" is \"" + value + "\": expected a number", key);
    return number;
}

bool SettingsReader::flag(const char* key) const
{
    return convert<bool>(key, "expected true or false");
}

std::optional<float> SettingsReader::optional_real(const char* key) const
{
    return has(key) ? std::optional<float>(real(key)) : std::nullopt;
}

std::optional<bool> SettingsReader::optional_flag(const char* key) const
{
    return has(key) ? std::optional<bool>(flag(key)) : std::nullopt;
}

std::string float_text(float value)
{
    for (int digits = 6; digits < 9; ++digits) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, double(value));
        if (std::strtof(buffer, nullptr) == value)
            return buffer;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", double(value));
    return buffer;
}
