#pragma once
// What the settings' key-by-key views share, without the reader of the
// file: a visitor of keys with their values as JSON text, and a float as
// that text writes it.

#include <functional>
#include <string>

// Called with each key and its effective value as JSON text; the text is
// empty for a key that does not apply.
using KeyVisitor = std::function<void(const char* key, const std::string& json)>;

// The shortest decimal text that reads back as the same float.
std::string float_text(float value);
