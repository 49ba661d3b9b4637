#pragma once
// Suggestions for a misspelt key or option.

#include <string>
#include <vector>

// The known key `key` most probably means, or "" when none is close enough:
// the one that shares most of its words (its dotted parts split at "_",
// each allowed a slip of spelling), then the nearest by spelling.
std::string nearest_key(const std::string& key, const std::vector<std::string>& known);
