/*
 * Turns JSON text into a Boost property tree once a bracket count has bounded its nesting, and
 * walks such a tree to list its leaf keys or its repeated ones. Both walks recurse one call per
 * level, so the same bound limits their stack use on a tree parsed here. They build each dotted
 * key on the way down and append to one list that the outermost call owns.
 */
#include "engine/json_text.h"

#include <boost/property_tree/json_parser.hpp>
#include <algorithm>
#include <map>
#include <sstream>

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
            // The character after a backslash is passed over, so in "a\"[" the inner quote does
            // not end the string and the bracket is not counted.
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
            // A closer without an opener leaves the depth at 0 instead of wrapping the unsigned
            // counter; the parser reports the syntax error.
            --depth;
        }
    }
    return deepest;
}

void collect_leaves(const pt::ptree& node, const std::string& prefix, std::vector<std::string>& out)
{
    for (const auto& [name, child] : node) {
        const std::string key = prefix.empty() ? name : prefix + "." + name;
        // An empty object or array has no children either, so its key is listed just like a plain
        // value's.
        if (child.empty())
            out.push_back(key);
        else
            collect_leaves(child, key, out);
    }
}

void collect_repeats(const pt::ptree& node, const std::string& prefix, std::vector<std::string>& out)
{
    // One count per object, so equal names in different objects do not meet; a name used three
    // times is listed at its second use only.
    std::map<std::string, int> seen;
    for (const auto& [name, child] : node) {
        const std::string key = prefix.empty() ? name : prefix + "." + name;
        // Array elements all have an empty name: they are no repeats.
        if (!name.empty() && ++seen[name] == 2)
            out.push_back(key);
        collect_repeats(child, key, out);
    }
}

}  // namespace

pt::ptree parse_json_tree(const std::string& filename, const std::string& text)
{
    if (nesting(text, MAX_JSON_DEPTH) > MAX_JSON_DEPTH)
        throw JsonTextError(filename + ": objects and arrays nested deeper than " + std::to_string(MAX_JSON_DEPTH) +
                            " levels");
    std::istringstream in(text);
    pt::ptree tree;
    try {
        pt::read_json(in, tree);
    } catch (const pt::json_parser_error& e) {
        throw JsonTextError(filename + "(" + std::to_string(e.line()) + "): " + e.message());
    }
    return tree;
}

std::vector<std::string> leaf_keys(const pt::ptree& tree)
{
    std::vector<std::string> out;
    collect_leaves(tree, "", out);
    return out;
}

std::vector<std::string> repeated_keys(const pt::ptree& tree)
{
    std::vector<std::string> out;
    collect_repeats(tree, "", out);
    return out;
}
