#pragma once
// Typed lookups of dotted keys in a settings document, each failing with a
// message that starts with the settings file's path and names the key and
// its value as written.

#include <boost/property_tree/ptree_fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/setting_keys.h"

class SettingsReader {
public:
    SettingsReader(const boost::property_tree::ptree& tree, const std::string& filename);

    // A whole number of things: "20" (also " 20", "+20"); a minus sign is
    // refused, as is a value above `limit`.
    uint64_t count(const char* key, uint64_t limit = UINT64_MAX) const;
    // A whole number whose minus sign wraps around modulo 2^64, as stream
    // extraction does (every value is a valid seed).
    uint64_t wrapping(const char* key) const;
    float real(const char* key) const;
    // "true", "false", "1" or "0".
    bool flag(const char* key) const;

    // The optional forms: nothing when the key is absent.
    std::optional<float> optional_real(const char* key) const;
    std::optional<bool> optional_flag(const char* key) const;

    bool has(const char* key) const;
    // The value as written in the file, for messages.
    std::string written(const char* key) const;
    // Refuses the key's value: "FILE: "KEY" is VALUE: WHY". `also` holds the
    // other keys of a rule between keys (see refuse_setting).
    [[noreturn]] void refuse(const char* key, const std::string& why, const std::vector<std::string>& also = {}) const;
    const std::string& filename() const { return _filename; }

private:
    // The key's text; "FILE: No such node (KEY)" when it is missing.
    const std::string& text(const char* key) const;
    template <typename T>
    T convert(const char* key, const char* expected) const;

    const boost::property_tree::ptree& _tree;
    std::string _filename;
};
