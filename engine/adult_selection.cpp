// Adult selection: which individuals form the adults for the rest of a
// generation. The plain strategies work by position or chance; the _mod ones
// keep the fittest.

#include <algorithm>

#include "engine/population.h"
#include "engine/settings.h"

// Adults first_adult .. n-1 are replaced, in order, by the children from
// first_child on; the replaced adults are destroyed.
void Population::replace_adults_from(uint64_t first_adult, uint64_t first_child)
{
    for (uint64_t i = first_adult; i < _genome.size(); ++i)
        _genome[i] = std::move(_children[i - first_adult + first_child]);
}

void Population::adult_selection_full_gen_replace()
{
    replace_adults_from(0, 0);
}

void Population::adult_selection_over_production()
{
    draws::shuffle(Settings::inst()->_randomness_source, _children);
    replace_adults_from(0, 0);
}

void Population::adult_selection_generational_mixing()
{
    Settings& s = *Settings::inst();
    const uint64_t p = s._adult_preserve_count;
    draws::shuffle(s._randomness_source, _genome);
    if (p < _genome.size())
        replace_adults_from(p, 0);
    const uint64_t first_appended = s._individual_count - p;  // wraps when p exceeds the size
    for (uint64_t i = first_appended; i < _children.size(); ++i)
        _genome.push_back(std::move(_children[i]));
    draws::shuffle(s._randomness_source, _genome);
    if (_genome.size() > s._individual_count)
        _genome.resize(s._individual_count);
}

void Population::adult_selection_full_gen_replace_mod()
{
    std::sort(_genome.begin(), _genome.end(), _decreasing_comparator);
    if (_genome.size() > 2)
        replace_adults_from(2, 2);
}

void Population::adult_selection_over_production_mod()
{
    std::sort(_children.begin(), _children.end(), _decreasing_comparator);
    replace_adults_from(0, 0);
}

void Population::adult_selection_generational_mixing_mod()
{
    std::sort(_children.begin(), _children.end(), _decreasing_comparator);
    std::sort(_genome.begin(), _genome.end(), _decreasing_comparator);
    const uint64_t p = Settings::inst()->_adult_preserve_count;
    if (p < _genome.size())
        replace_adults_from(p, 0);
}
