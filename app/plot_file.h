#pragma once
// The fitness chart as a file: PNG or SVG, chosen by the file name's ending.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/stats.h"

// True for names ending in `ending` (lower case) in any case.
inline bool has_ending(const std::string& path, const std::string& ending)
{
    return path.size() >= ending.size() &&
           std::equal(ending.rbegin(), ending.rend(), path.rbegin(),
                      [](char e, char p) { return e == std::tolower(static_cast<unsigned char>(p)); });
}

// The endings a chart can be written in: .png and .svg, in any case.
inline bool plot_format_known(const std::string& path)
{
    return has_ending(path, ".png") || has_ending(path, ".svg");
}

// Writes the chart of `history` to `path`, titled `title` (the run's name;
// none when empty), its fitness axis leaving out the first
// `early_generations` of every restart (see fitness_scale()), with the
// data behind it stored in
// the file: the SVG's description holds fitness_table(), the PNG's text
// entry "Fitness" the same with the line breaks turned into blanks (PNG text
// entries are written as one line). Works without
// a display: when no Qt application exists, a short-lived one on the
// offscreen platform provides the fonts. Returns why the file could not be
// written, or an empty text.
std::string write_plot(const std::string& path, const std::vector<GenerationRecord>& history,
                       const std::string& title = "", uint64_t early_generations = 0);
