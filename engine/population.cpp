/*
 * Holds the individuals of one population and carries them through a generation per call of
 * evaluate(). Adults and children are tested together, adult selection then settles who stays, and
 * parent selection and reproduction follow. Fitness results pass through _results, where adults
 * come before children, and _parents refers to adults by position, so the order of these steps
 * matters. A restart replaces the individuals while the generation and evaluation counts run on.
 */
#include "engine/population.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include "engine/notices.h"
#include "engine/report.h"
#include "engine/settings.h"
#include "engine/task_contract.h"
#include "engine/worker_pool.h"

Population::Population()
{
    const uint64_t count = Settings::inst()->_individual_count;
    _genome.reserve(count);
    for (uint64_t i = 0; i < count; ++i)
        _genome.push_back(std::make_unique<Individual>());
}

// The generation count and offset continue as kept: a state at generation 5 with offset 0 enters
// its next evaluate() as generation 6, with adult selection.
Population::Population(PopulationState state)
    : _genome(std::move(state.adults)),
      _children(std::move(state.children)),
      _parents(std::move(state.parents)),
      _current(state.current),
      _current_gen(state.generation),
      _generation_offset(state.generation_offset),
      _evaluations(state.evaluations)
{
}

Population::~Population() = default;

Stats Population::evaluate(WorkerPool* workers)
{
    // Raised before testing, which gets the zero-based generation within the current restart: with
    // an offset of 10, generation 11 is passed on as 0.
    ++_current_gen;
    fitness_testing(EvaluationRuns::of_generation(_current_gen - 1 - _generation_offset), workers);
    // In the first generation after construction or restart() there are no children yet to select
    // from.
    if (_current_gen - _generation_offset != 1)
        adult_selection();
    // Must follow adult selection, which may change the positions that _parents refers to.
    parent_selection();
    reproduction();
    // These figures were taken during fitness testing, so they describe the adults as they were
    // before selection.
    return _current;
}

void Population::fitness_testing(const EvaluationRuns& runs, WorkerPool* workers)
{
    // Whatever an evaluation draws from the shared generator is drawn here,
    // on this thread, in the order of evaluation: adults, then children.
    for (auto& adult : _genome)
        adult->prepare_evaluation(runs);
    for (auto& child : _children)
        child->prepare_evaluation(runs);
    evaluate_all(runs, workers);

    _current.max = -std::numeric_limits<float>::infinity();
    _current.average = 0.0f;
    float min = std::numeric_limits<float>::infinity();
    for (uint64_t i = 0; i < _genome.size(); ++i) {
        // Only the adults enter the statistics; the children's results lie behind them in
        // _results.
        const float f = _results[i];
        _current.max = std::max(_current.max, f);
        min = i == 0 ? f : std::min(min, f);
        _current.average += f;
    }
    _current.min = min;
    // Adults are tested again in each generation and count each time: 20 adults and 30 children
    // add 50.
    _evaluations += _genome.size() + _children.size();
    _current.average /= static_cast<float>(_genome.size());
}

Individual& Population::adult_or_child(uint64_t i) const
{
    return i < _genome.size() ? *_genome[i] : *_children[i - _genome.size()];
}

void Population::evaluate_all(const EvaluationRuns& runs, WorkerPool* workers)
{
    const uint64_t count = _genome.size() + _children.size();
    // Sized before any batch starts, because the batches write through pointers into it, each to
    // its own range.
    _results.resize(count);
    // Neighbours in batches, for a task that evaluates several at once.
    std::vector<Individual*> order(count);
    for (uint64_t i = 0; i < count; ++i)
        order[i] = &adult_or_child(i);
    const uint64_t size = task_hooks::batch_size();
    // Rounds up, so 10 individuals in batches of 4 make three batches, starting at 0, 4 and 8, the
    // last holding two. The batch size must not be 0.
    const uint64_t batches = (count + size - 1) / size;
    const auto evaluate = [&](uint64_t b) {
        const uint64_t first = b * size;
        task_hooks::evaluate(&order[first], std::min(size, count - first), &_results[first], runs);
    };
    // Without further threads the notices need no buffer, and an exception ends the loop at the
    // batch that threw it.
    if (!workers || workers->jobs() == 1) {
        for (uint64_t b = 0; b < batches; ++b)
            evaluate(b);
        return;
    }

    // Each batch's notices are kept apart and written afterwards in
    // individual order, as one thread would have written them.
    _notices.assign(batches, std::string());
    // `end` is one past the last batch written: if batch 2 is the first marked as failed, batches
    // 0 to 2 are written.
    const auto write_notices = [this](uint64_t end) {
        for (uint64_t b = 0; b < end; ++b)
            if (!_notices[b].empty())
                std::cerr << _notices[b] << std::flush;
    };
    // Not vector<bool>, which packs its flags into shared words: threads setting neighbouring
    // flags would then race.
    std::vector<char> failed(batches, 0);
    try {
        workers->run(batches, [&](uint64_t b) {
            // Made inside the job because a buffer catches only the notices of the thread that
            // creates it.
            const NoticeBuffer buffer;
            try {
                evaluate(b);
            } catch (...) {
                // The text is saved before the exception leaves, since unwinding destroys the
                // buffer.
                failed[b] = 1;
                _notices[b] = buffer.text();
                throw;
            }
            _notices[b] = buffer.text();
        });
    } catch (...) {
        // One thread would have stopped at the first failure.
        write_notices(std::find(failed.begin(), failed.end(), 1) - failed.begin() + 1);
        throw;
    }
    write_notices(batches);
}

void Population::adult_selection()
{
    const uint32_t number = Settings::inst()->_adult_sel_strat;
    const AdultStrategy* strategy = adult_strategy(number);
    if (!strategy)
        throw StrategyError(no_strategy_selected("adult", number));
    (this->*strategy->select)();
}

void Population::parent_selection()
{
    // The strategies only append, so the last generation's picks must go first.
    _parents.clear();
    const uint32_t number = Settings::inst()->_parent_sel_strat;
    const ParentStrategy* strategy = parent_strategy(number);
    if (!strategy)
        throw StrategyError(no_strategy_selected("parent", number));
    (this->*strategy->select)();
}

GenerationRecord Population::record() const
{
    return GenerationRecord{_current_gen, _current, get_sigma(), _evaluations};
}

GenerationRecord Population::log() const
{
    const GenerationRecord r = record();
    Settings& s = *Settings::inst();
    // Each record is flushed as it is written, so that it is on disk even if
    // the process is ended before the next one.
    s._log << log_record_text(r) << std::flush;
    s.check_log();
    return r;
}

void Population::print_final_fitness() const
{
    report_final_results(_current);
}

uint64_t Population::best_index() const
{
    // Needs at least one adult. Only a strictly greater fitness moves the index, which keeps the
    // first among equals.
    uint64_t best = 0;
    for (uint64_t i = 1; i < _genome.size(); ++i)
        if (_genome[i]->getFitness() > _genome[best]->getFitness())
            best = i;
    return best;
}

std::unique_ptr<Individual> Population::getBestIndividual() const
{
    return _genome[best_index()]->get_copy();
}

float Population::best_fitness() const
{
    return _genome[best_index()]->getFitness();
}

void Population::restart()
{
    _genome.clear();
    // Left in place, the old children would be tested along with the new adults.
    _children.clear();
    _parents.clear();
    const uint64_t count = Settings::inst()->_individual_count;
    for (uint64_t i = 0; i < count; ++i)
        _genome.push_back(std::make_unique<Individual>());
    // The next evaluate() then finds a difference of 1, which skips adult selection and starts the
    // Boltzmann schedule again.
    _generation_offset = _current_gen;
}

namespace {
// Adult indices, fittest first; earlier adults first among equals.
std::vector<uint64_t> by_fitness(const std::vector<std::unique_ptr<Individual>>& adults)
{
    // Indices are sorted rather than _genome, whose order _parents depends on.
    std::vector<uint64_t> order(adults.size());
    for (uint64_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) {
        return adults[a]->stored_fitness() > adults[b]->stored_fitness();
    });
    return order;
}
}  // namespace

std::vector<std::unique_ptr<Individual>> Population::best_adults(uint64_t count) const
{
    const std::vector<uint64_t> order = by_fitness(_genome);
    std::vector<std::unique_ptr<Individual>> best;
    for (uint64_t k = 0; k < count && k < order.size(); ++k) {
        best.push_back(_genome[order[k]]->get_copy());
        // Sets the measured fitness on the copy, so that it can be ranked among other adults
        // before it is tested again.
        best.back()->restore_fitness(_genome[order[k]]->stored_fitness());
    }
    return best;
}

void Population::replace_worst_adults(std::vector<std::unique_ptr<Individual>> newcomers)
{
    // Filled from the end of the order: with five adults, the first of two newcomers replaces
    // order[4] and the second order[3]. Newcomers beyond the number of adults are dropped.
    const std::vector<uint64_t> order = by_fitness(_genome);
    for (uint64_t k = 0; k < newcomers.size() && k < order.size(); ++k)
        _genome[order[order.size() - 1 - k]] = std::move(newcomers[k]);
}

std::vector<float> Population::adult_fitness() const
{
    // Kept in _genome order, so entry i belongs to adult i.
    std::vector<float> fitness;
    fitness.reserve(_genome.size());
    for (const auto& adult : _genome)
        fitness.push_back(adult->stored_fitness());
    return fitness;
}
