#include "engine/nearest_key.h"

#include <algorithm>
#include <cstdint>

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

// The words of a key: its dotted parts, split at "_".
std::vector<std::string> words_of(const std::string& key)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : key + ".") {
        if (c != '.' && c != '_') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// How many words of `key` the candidate has, each allowed a slip of one
// letter in four ("probabilty", "weight" for "weights").
size_t shared_words(const std::vector<std::string>& key, const std::vector<std::string>& candidate)
{
    size_t shared = 0;
    for (const std::string& word : key)
        shared += std::any_of(candidate.begin(), candidate.end(), [&](const std::string& other) {
            return edit_distance(word, other) <= word.size() / 4;
        });
    return shared;
}

}  // namespace

std::string nearest_key(const std::string& key, const std::vector<std::string>& known)
{
    const std::vector<std::string> words = words_of(key);
    std::string by_words, by_spelling;
    size_t most_shared = 0;
    size_t words_distance = SIZE_MAX;
    size_t least_distance = SIZE_MAX;
    for (const std::string& candidate : known) {
        const size_t shared = shared_words(words, words_of(candidate));
        // A misspelt key in its right place, or a right name in the wrong
        // place ("mutation_probability" at the top level).
        const size_t distance =
            std::min(edit_distance(key, candidate), edit_distance(last_part(key), last_part(candidate)));
        if (shared > most_shared || (shared == most_shared && distance < words_distance)) {
            most_shared = shared;
            words_distance = distance;
            by_words = candidate;
        }
        if (distance < least_distance) {
            least_distance = distance;
            by_spelling = candidate;
        }
    }
    // More than half of its words are a known key's ("evolution.mutation_rate"
    // is more "evolution.mutation_probability" than "network.mutation_step"),
    // or it is a slip of spelling.
    if (most_shared * 2 > words.size())
        return by_words;
    if (least_distance <= std::max<size_t>(2, last_part(key).size() / 3))
        return by_spelling;
    return {};
}
