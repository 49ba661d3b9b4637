/*
 * Turns the flat run of dotted keys that the settings visit into one nested JSON text. Each key is
 * split at its dots and followed down from a root node, creating the levels that do not exist yet.
 * The finished tree is then written recursively, so members keep the order in which they were
 * first named.
 */
#include "app/effective_settings.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/settings.h"

namespace {

// An object's members in the order they were first named; a leaf holds its
// JSON text.
struct Node {
    std::string value;
    std::vector<std::pair<std::string, std::unique_ptr<Node>>> members;

    Node& member(const std::string& name)
    {
        for (auto& [key, node] : members)
            if (key == name)
                return *node;
        members.emplace_back(name, std::make_unique<Node>());
        return *members.back().second;
    }

    void write(std::string& out, const std::string& indent) const
    {
        if (members.empty()) {
            out += value;
            return;
        }
        out += "{\n";
        for (size_t i = 0; i < members.size(); ++i) {
            out += indent + "  \"" + members[i].first + "\": ";
            members[i].second->write(out, indent + "  ");
            out += i + 1 < members.size() ? ",\n" : "\n";
        }
        out += indent + "}";
    }
};

}  // namespace

std::string effective_settings_json()
{
    Node root;
    Settings::inst()->visit_keys([&](const char* key, const std::string& json) {
        if (json.empty())
            return;
        const std::string path = key;
        Node* node = &root;
        // For "a.b" the first pass takes "a" and sets start to 2; the second finds no dot, so the
        // length npos - 2 runs past the end and substr() takes the rest, "b".
        for (size_t start = 0;;) {
            const size_t dot = path.find('.', start);
            node = &node->member(path.substr(start, dot - start));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        node->value = json;
    });
    std::string out;
    root.write(out, "");
    return out + "\n";
}
