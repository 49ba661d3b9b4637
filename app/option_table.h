#pragma once
// The options of the programs, one row each: what --help lists, what the
// parser accepts, how a given option's value goes into Options and what the
// option is checked against. An option is added by adding its row.

#include <string>
#include <vector>

#include "app/options.h"

// What the command line gave for one option.
struct GivenOption {
    std::string name;                 // as messages name it: "--jobs"
    std::vector<std::string> values;  // as given, in command-line order; none for a flag
    const char* program;              // the program's name, for messages
    // The value that counts when an option of one value is given again.
    const std::string& value() const { return values.back(); }
};

struct OptionRow {
    std::vector<std::string> names;  // without dashes; the first names the option in messages
    const char* value_name;          // "" for a flag
    const char* help;
    bool offered;                    // whether this program has the option at all
    // Puts the given option into Options, refusing a bad value; nullptr for
    // the options answered before anything is read (--help, --version).
    void (*read)(const GivenOption&, Options&);
    // Refuses the option beside the others it cannot go with, once every
    // given option has been read; nullptr: it goes with all of them.
    void (*check)(const GivenOption&, const Options&) = nullptr;
};

// The rows of the options this program offers, in the order --help lists
// them; the parser reads and checks the given options in this order too.
const std::vector<OptionRow>& option_table();
