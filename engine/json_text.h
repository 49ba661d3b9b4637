#pragma once
// JSON text read into a tree of dotted keys, safely: nesting is checked
// before the reader (which recurses) sees the text, and the keys an object
// names twice can be found.

#include <boost/property_tree/ptree.hpp>
#include <stdexcept>
#include <string>
#include <vector>

// JSON that cannot be used: the text starts with the file's name.
class JsonTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nesting deeper than this is refused before the JSON reader sees it. Our
// files need a handful of levels.
constexpr unsigned MAX_JSON_DEPTH = 200;

// Parses `text`; throws "FILE: objects and arrays nested deeper than ...",
// or "FILE(LINE): MESSAGE" for a syntax error.
boost::property_tree::ptree parse_json_tree(const std::string& filename, const std::string& text);

// Every leaf key, dotted, in text order; an array element has an empty name
// (so "a.b..c" is inside an array at "a.b").
std::vector<std::string> leaf_keys(const boost::property_tree::ptree& tree);
// Keys that name more than one member of the same object, once each.
std::vector<std::string> repeated_keys(const boost::property_tree::ptree& tree);
