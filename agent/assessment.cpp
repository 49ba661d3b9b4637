#include "assessment.h"

Assessment::Assessment(const Individual& controller, uint64_t n) : worlds(n)
{
    for (uint64_t w = 0; w < n; ++w) {
        const uint64_t seed = FIRST_SEED + w;
        const Flatland world(static_cast<int>(seed));
        for (uint64_t i = 0; i < SIZE; ++i)
            for (uint64_t j = 0; j < SIZE; ++j) {
                food_lying += world.getPosition(i, j) == FOOD;
                poison_lying += world.getPosition(i, j) == POISSON;
            }
        std::unique_ptr<Individual> run = controller.get_copy();
        fitness_sum += run->run_world(seed);
        food_eaten += run->food_eaten();
        poison_eaten += run->poison_eaten();
    }
}

void Assessment::print(std::ostream& out) const
{
    const double n = double(worlds);
    out << "Assessment on " << worlds << " unseen worlds (seeds " << FIRST_SEED << " to "
        << FIRST_SEED + worlds - 1 << "), 60 steps each:" << '\n'
        << "Food eaten per run: " << double(food_eaten) / n << " of " << double(food_lying) / n << " lying"
        << '\n'
        << "Poison eaten per run: " << double(poison_eaten) / n << " of " << double(poison_lying) / n
        << " lying" << '\n'
        << "Mean fitness per run: " << fitness_sum / n << std::endl;
}
