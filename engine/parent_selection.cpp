// Parent selection: fills _parents with positions into _genome. Three
// roulette wheels (fitness, sigma scaling, Boltzmann), tournament, rank and
// two uniform strategies.

#include <algorithm>
#include <cmath>

#include "engine/population.h"
#include "engine/settings.h"

// stacked_fitness holds the running sums of the weights in _genome order.
// A pick is the first position whose running sum reaches the draw; when
// negative weights let the draw lie above every sum, the last adult is taken.
void Population::roulette_wheel(const std::vector<float>& stacked_fitness)
{
    Settings& s = *Settings::inst();
    const float total = stacked_fitness.back();
    // The search stops here at the latest, so the position stays valid even when rounding or
    // negative weights leave the draw above the sums.
    const uint64_t last = stacked_fitness.size() - 1;
    for (uint64_t j = 0; j < s._parent_count; ++j) {
        // With weights 1, 3 and 2 the sums are 1, 4 and 6; a draw of 2.5 passes 1 and stops at 4,
        // which picks position 1.
        const float r = draws::uniform_float(s._randomness_source, 0.0f, total);
        uint64_t k = 0;
        while (k < last && r > stacked_fitness[k])
            ++k;
        _parents.push_back(k);
    }
}

void Population::parent_selection_fitness_proportional()
{
    // Needs at least one adult, as do the other wheels: element 0 is filled before the loop and
    // the total is read from the last element.
    std::vector<float> stacked_fitness(_genome.size());
    stacked_fitness[0] = _genome[0]->getFitness();
    for (uint64_t i = 1; i < _genome.size(); ++i)
        stacked_fitness[i] = stacked_fitness[i - 1] + _genome[i]->getFitness();
    roulette_wheel(stacked_fitness);
}

float Population::get_sigma() const
{
    // The result is the mean squared deviation, with no root taken: fitness 0 and 4 around an
    // average of 2 gives 4. The average dates from fitness testing, before adult selection could
    // change _genome.
    float accumulator = 0.0f;
    for (const auto& adult : _genome) {
        const float d = adult->getFitness() - _current.average;
        accumulator = static_cast<float>(static_cast<double>(d) * static_cast<double>(d) +
                                         static_cast<double>(accumulator));
    }
    return accumulator / static_cast<float>(_genome.size());
}

float Population::get_sigma_scaling(uint64_t i, float sig) const
{
    return 1.0f + (_genome[i]->getFitness() + _current.average) / (sig + sig);
}

void Population::parent_selection_sigma_scaling()
{
    // Computed once for the whole wheel, because get_sigma() walks every adult.
    const float v = get_sigma();
    std::vector<float> stacked_fitness(_genome.size());
    stacked_fitness[0] = get_sigma_scaling(0, v);
    for (uint64_t i = 1; i < _genome.size(); ++i)
        stacked_fitness[i] = get_sigma_scaling(i, v) + stacked_fitness[i - 1];
    roulette_wheel(stacked_fitness);
}

void Population::parent_selection_tournament()
{
    Settings& s = *Settings::inst();
    const uint64_t n = _genome.size();
    for (uint64_t j = 0; j < s._parent_count; ++j) {
        // The first contestant meets _tournament_k challengers, so k = 3 costs four draws per
        // parent. A challenger must be strictly fitter to win; on a tie the earlier one stays.
        uint64_t par = draws::uniform_int(s._randomness_source, 0, n - 1);
        for (uint64_t t = 0; t < s._tournament_k; ++t) {
            const uint64_t alt = draws::uniform_int(s._randomness_source, 0, n - 1);
            if (_genome[par]->getFitness() < _genome[alt]->getFitness())
                par = alt;
        }
        _parents.push_back(par);
    }
}

float Population::get_boltzmann(uint64_t i) const
{
    // evaluate() has already raised _current_gen, so t is 2 in the first generation after a start
    // or restart and grows by 1 each time. Rising t evens out the weights: an adult fitter by 1
    // weighs about 1.65 times as much at t = 2, but only about 1.11 times at t = 10.
    const float t = static_cast<float>(_current_gen - _generation_offset + 1);
    return std::exp(_genome[i]->getFitness() / t) / std::exp(_current.average / t);
}

void Population::parent_selection_boltzmann()
{
    std::vector<float> stacked_fitness(_genome.size());
    stacked_fitness[0] = get_boltzmann(0);
    for (uint64_t i = 1; i < _genome.size(); ++i)
        stacked_fitness[i] = get_boltzmann(i) + stacked_fitness[i - 1];
    roulette_wheel(stacked_fitness);
}

void Population::parent_selection_rank()
{
    Settings& s = *Settings::inst();
    // Sorts _genome itself, least fit first, so that position i has rank i + 1 as its weight. This
    // must come before the picks, since _parents holds positions in the new order.
    std::sort(_genome.begin(), _genome.end(), _increasing_comparator);
    const uint64_t n = _genome.size();
    std::vector<uint64_t> stacked_fitness(n);
    stacked_fitness[0] = 1;
    for (uint64_t i = 1; i < n; ++i)
        stacked_fitness[i] = stacked_fitness[i - 1] + (i + 1);
    const uint64_t total = stacked_fitness[n - 1];
    for (uint64_t j = 0; j < s._parent_count; ++j) {
        // Three adults give the sums 1, 3 and 6, so a draw of 4 picks position 2, the fittest. The
        // search needs no bound of its own while the draw stays within the total.
        const uint64_t r = draws::uniform_int(s._randomness_source, 0, total);
        uint64_t k = 0;
        while (stacked_fitness[k] < r)
            ++k;
        _parents.push_back(k);
    }
}

// Takes the adults in turn without drawing anything: five parents from three adults are 0, 1, 2,
// 0, 1.
void Population::parent_selection_deterministic_uniform()
{
    const uint64_t n = _genome.size();
    for (uint64_t j = 0; j < Settings::inst()->_parent_count; ++j)
        _parents.push_back(j % n);
}

void Population::parent_selection_stochastic_uniform()
{
    Settings& s = *Settings::inst();
    const uint64_t n = _genome.size();
    for (uint64_t j = 0; j < s._parent_count; ++j)
        _parents.push_back(draws::uniform_int(s._randomness_source, 0, n - 1));
}
