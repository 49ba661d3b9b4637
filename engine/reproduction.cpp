// Reproduction: exactly _children_count new children, each a crossover of two
// parents or a copy of one, then mutated a geometric number of times.

#include "engine/population.h"
#include "engine/settings.h"

void Population::reproduction()
{
    Settings& s = *Settings::inst();
    draws::Generator& g = s._randomness_source;
    const uint64_t last_parent = _parents.size() - 1;
    const double crossover = static_cast<double>(s._crossover_probability);
    const double mutate = static_cast<double>(s._mutation_probability);

    _children.clear();
    for (uint64_t c = 0; c < s._children_count; ++c) {
        std::unique_ptr<Individual> offspring;
        if (draws::bernoulli(g, crossover)) {
            const uint64_t a = _parents[draws::uniform_int(g, 0, last_parent)];
            const uint64_t b = _parents[draws::uniform_int(g, 0, last_parent)];
            offspring = _genome[b]->cross_over(_genome[a]);
        } else {
            offspring = _genome[_parents[draws::uniform_int(g, 0, last_parent)]]->get_copy();
        }
        while (draws::bernoulli(g, mutate))
            offspring->mutate();
        _children.push_back(std::move(offspring));
    }
}
