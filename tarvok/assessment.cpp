/*
 * Plays a controller through a number of seeded worlds and counts how the falling objects end. The
 * constructor does all the running and fills the counters; the other methods only turn these into
 * percentages and means, as text or as named values. The sign of a step's result decides the
 * count: above 0 is a catch, below 0 an avoidance, 0 a partial landing.
 */
#include "tarvok/assessment.h"

#include <iomanip>
#include <sstream>
#include <string>

#include "engine/settings.h"

namespace {

std::string share(uint64_t part, uint64_t whole)
{
    std::ostringstream out;
    if (whole == 0)
        out << "-";
    else
        out << std::fixed << std::setprecision(1) << 100.0 * double(part) / double(whole) << "%";
    out << " (" << part << " of " << whole << ")";
    return out.str();
}
}  // namespace

Assessment::Assessment(const Individual& controller, uint64_t n, bool reference, uint64_t first)
    : first_seed(first), worlds(n)
{
    (void)reference;
    for (uint64_t w = 0; w < n; ++w) {
        // A fresh copy per world keeps the caller's controller unchanged and carries nothing over
        // from one run to the next.
        std::unique_ptr<Individual> run = controller.get_copy();
        run->start_run(first_seed + w);
        for (uint64_t step = 0; step < Individual::STEPS_PER_RUN; ++step) {
            // Copied before the step, since the counts below need the length and row the object
            // had then.
            const Falling_object before = run->_l.getF();  // the object a step can resolve
            const uint64_t length = before.l;
            const int result = run->eval_step();
            if (result == NOTHING)
                continue;
            ++resolved;
            // Only a pull resolves an object that has not reached the pad's row.
            pulled += before.y > 0;
            // A partial landing still counts in small or big, but never as caught or avoided, so
            // it lowers both shares.
            partly += result == 0;
            if (length <= 4) {
                ++small;
                small_caught += result > 0;
            } else {
                ++big;
                big_avoided += result < 0;
            }
        }
        score_sum += run->run_score();
    }
}

double Assessment::caught_percent() const
{
    // With 8 small objects and 6 caught this gives 75.
    return small == 0 ? 100.0 : 100.0 * double(small_caught) / double(small);
}

double Assessment::avoided_percent() const
{
    return big == 0 ? 100.0 : 100.0 * double(big_avoided) / double(big);
}

void Assessment::print(std::ostream& out) const
{
    out << "Assessment on " << worlds << " unseen worlds (seeds " << first_seed << " to "
        << first_seed + worlds - 1 << "):" << '\n'
        << "Objects resolved: " << resolved << '\n'
        << "Small objects caught: " << share(small_caught, small) << '\n'
        << "Big objects avoided: " << share(big_avoided, big) << '\n'
        << "Landed partly on the pad: " << share(partly, resolved) << '\n';
    if (Settings::inst()->_pull)
        out << "Pulled down before landing: " << share(pulled, resolved) << ", "
            << double(pulled) / double(worlds) << " per run" << '\n';
    out
        << "Mean score per run: " << score_sum / double(worlds) << std::endl;
}

std::vector<std::pair<std::string, double>> Assessment::figures() const
{
    // Gives 0 where nothing was counted, while print() shows "-" and the two percent methods give
    // 100.
    const auto share = [](uint64_t part, uint64_t whole) { return whole == 0 ? 0.0 : 100.0 * double(part) / double(whole); };
    std::vector<std::pair<std::string, double>> f{
        {"caught_pct", caught_percent()}, {"avoided_pct", avoided_percent()}, {"partly_pct", share(partly, resolved)}};
    if (Settings::inst()->_pull) {
        f.emplace_back("pulled_pct", share(pulled, resolved));
        f.emplace_back("pulls_per_run", double(pulled) / double(worlds));
    }
    f.emplace_back("score_per_run", score_sum / double(worlds));
    return f;
}
