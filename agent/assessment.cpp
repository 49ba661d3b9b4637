/*
 * Plays a controller, and on request the greedy rule, on worlds grown from consecutive seeds and
 * reports averages per world. The constructor does the playing: for each seed it counts what lies
 * in the untouched world, then lets a copy of the controller and the rule play separate worlds
 * built from that seed. It keeps only totals; print and figures divide them by the number of
 * worlds.
 */
#include "agent/assessment.h"

#include <sstream>

#include "agent/reference_rule.h"
#include "engine/settings.h"

namespace {

constexpr uint64_t STEPS = 60;

// The greedy rule's run on the world of `seed`: food and poison eaten.
std::pair<uint64_t, uint64_t> rule_run(uint64_t seed)
{
    Flatland world(static_cast<int>(seed));
    uint64_t food = 0, poison = 0;
    for (uint64_t step = 0; step < STEPS; ++step) {
        const Position p = world.move_agent(greedy_move(world.getSurrounding()));
        food += p == FOOD;
        poison += p == POISSON;
    }
    return {food, poison};
}

// A run's fitness on the log's scale: a generation of one run per
// individual scores it per step, one of several runs per individual
// scores each run by its food and poison alone.
double log_fitness(uint64_t food, uint64_t poison)
{
    // With 20 food and 3 poison the score is 20 - 15 = 5; at one run per individual it becomes 5 /
    // 60, about 0.083.
    const double score = double(food) - 5.0 * double(poison);
    return Settings::inst()->_rep_per_gen == 1 ? score / double(STEPS) : score;
}

}  // namespace

Assessment::Assessment(const Individual& individual, uint64_t n, bool reference) : worlds(n)
{
    // The engaged optional is also the flag that the loop, print and figures test, so it is set
    // before the first world.
    if (reference)
        rule = Eaten{};
    for (uint64_t w = 0; w < n; ++w) {
        const uint64_t seed = FIRST_SEED + w;
        const Flatland world(static_cast<int>(seed));
        for (uint64_t i = 0; i < SIZE; ++i)
            for (uint64_t j = 0; j < SIZE; ++j) {
                food_lying += world.getPosition(i, j) == FOOD;
                poison_lying += world.getPosition(i, j) == POISSON;
            }
        // Only the network is copied, so the individual passed in keeps its own world, counters
        // and fitness.
        std::unique_ptr<Individual> run = individual.get_copy();
        run->run_world(seed);
        controller.food += run->food_eaten();
        controller.poison += run->poison_eaten();
        // Worked out from the counters, because run_world divides its score by the steps whatever
        // the settings say.
        controller.fitness_sum += log_fitness(run->food_eaten(), run->poison_eaten());
        if (rule) {
            const auto [food, poison] = rule_run(seed);
            rule->food += food;
            rule->poison += poison;
            rule->fitness_sum += log_fitness(food, poison);
        }
    }
}

void Assessment::print(std::ostream& out) const
{
    const double n = double(worlds);
    const auto beside = [&](double value) {
        std::ostringstream text;
        if (rule)
            text << " (reference rule: " << value << ")";
        return text.str();
    };
    // Zeros stand in when the rule was not run; beside then returns empty text, so they are not
    // printed.
    const Eaten r = rule.value_or(Eaten{});
    out << "Assessment on " << worlds << " unseen worlds (seeds " << FIRST_SEED << " to "
        << FIRST_SEED + worlds - 1 << "), 60 steps each:" << '\n'
        << "Food eaten per run: " << double(controller.food) / n << " of " << double(food_lying) / n << " lying"
        << beside(double(r.food) / n) << '\n'
        << "Poison eaten per run: " << double(controller.poison) / n << " of " << double(poison_lying) / n
        << " lying" << beside(double(r.poison) / n) << '\n'
        << "Mean fitness per run: " << controller.fitness_sum / n << beside(r.fitness_sum / n) << std::endl;
}

std::vector<std::pair<std::string, double>> Assessment::figures() const
{
    const double n = double(worlds);
    std::vector<std::pair<std::string, double>> f{{"food_per_run", double(controller.food) / n},
                                                  {"poison_per_run", double(controller.poison) / n},
                                                  {"fitness_per_run", controller.fitness_sum / n}};
    if (rule) {
        f.emplace_back("reference_food", double(rule->food) / n);
        f.emplace_back("reference_poison", double(rule->poison) / n);
    }
    return f;
}
