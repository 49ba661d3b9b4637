/*
 * Drives a run: generations are played and recorded until the stop rule holds, then the averages
 * are settled and the leader is chosen. A single population works alone in _p; with islands, _p is
 * the first and _islands holds the others, so an empty _islands selects the simpler path
 * throughout. _history feeds the stop rules and the outcome. A finished restart leaves its leader
 * in _champions before its populations start afresh, so index i belongs to restart i + 1. The
 * closing steps of run() use one another's results and must keep their order.
 */
#include "engine/evolution.h"

#include <algorithm>
#include <limits>

#include "engine/report.h"
#include "engine/run_rules.h"
#include "engine/settings.h"
#include "engine/task_contract.h"
#include "engine/worker_pool.h"

namespace {
constexpr float INF = std::numeric_limits<float>::infinity();
}

// The extremes start at infinities so that the first finite values replace them; the average
// starts at zero because it is a running sum until finalize_stats() divides it.
Evolution::Evolution()
    : _global_best{-INF, -INF, -INF}, _global_worst{INF, INF, INF}, _global_average{0.0f, 0.0f, 0.0f}
{
    // Counts from 1 because _p is the first island: a setting of 4 adds three populations, 0 or 1
    // adds none.
    for (uint64_t i = 1; i < Settings::inst()->_search.islands; ++i)
        _islands.push_back(std::make_unique<Population>());
}

Evolution::Evolution(EvolutionState state)
    : _p(std::move(state.population)),
      x(PopulationState{}),
      _global_best(state.best),
      _global_worst(state.worst),
      _global_average(state.sum),
      _history(std::move(state.history)),
      _restart(state.restarts_done),
      _restart_start(state.restart_start),
      _champions(std::move(state.champions))
{
    for (PopulationState& island : state.islands)
        _islands.push_back(std::make_unique<Population>(std::move(island)));
    // run() reports _current after its loop, so a restored run that plays no further generation
    // needs the last record's stats here.
    if (!_islands.empty() && !_history.empty())
        _current = _history.back().stats;
}

void Evolution::run(const Observer& observer)
{
    Settings& s = *Settings::inst();
    {
        // No generation evaluates more individuals than this at once.
        const uint64_t per_generation = s._individual_count + s._children_count;
        // With 16 jobs, 4 individuals and 4 children the pool gets 8; the inner maximum keeps that
        // bound at 1 or more when both counts are zero.
        WorkerPool workers(std::min(_jobs, std::max<uint64_t>(per_generation, 1)));
        while (!stop_rule_met()) {
            // A restart begins only when another generation is sure to follow. After the last one
            // the populations stay as they are, for leader() to read.
            if (restart_finished())
                restart();
            _history.push_back(generation(workers));
            // Advances after the generation because EvaluationRuns numbers worlds from this count;
            // for_choice(), called later, so gets the worlds of the generation to come. An
            // observer that stops the run does so with this generation already recorded and
            // counted.
            ++s._current_gen;
            if (observer && !observer(_history.back()))
                break;
        }
    }  // the threads end with the generations
    // Runs once, after the last generation and before print_fitnesses(): a second call would
    // divide the averages again.
    finalize_stats();
    if (_islands.empty())
        _p.print_final_fitness();
    else
        report_final_results(_current);
    print_fitnesses();
    if (s._search.restarts > 1)
        choose_among_restarts();
    settle_outcome();
}

GenerationRecord Evolution::generation(WorkerPool& workers)
{
    if (_islands.empty()) {
        update_stats(_p.evaluate(&workers));
        GenerationRecord record = _p.log();
        // _restart counts the finished restarts, while records number them from 1.
        record.restart = _restart + 1;
        return record;
    }
    // The islands take turns, each with the whole pool; their stats are collected afterwards by
    // islands_record().
    _p.evaluate(&workers);
    for (auto& island : _islands)
        island->evaluate(&workers);
    const GenerationRecord record = islands_record();
    _current = record.stats;
    update_stats(record.stats);
    Settings& s = *Settings::inst();
    s._log << log_record_text(record) << std::flush;
    s.check_log();
    // An interval of 5 migrates after generations 5, 10 and 15; it must not be zero. The record is
    // already taken and logged, so it shows the adults as they were before the exchange.
    if (record.generation % s._search.migration_interval == 0)
        migrate();
    return record;
}

GenerationRecord Evolution::islands_record() const
{
    std::vector<const Population*> all{&_p};
    for (const auto& island : _islands)
        all.push_back(island.get());
    std::vector<Stats> each;
    GenerationRecord r{_p.getCurrent_gen(), {}, 0.0f, 0, _restart + 1};
    for (const Population* p : all) {
        each.push_back(p->current());
        r.evaluations += p->evaluations();
    }
    // The combined average must be known before the deviations from it can be summed, hence a
    // second pass over the populations.
    r.stats = combined_stats(each);
    // The spread of every island's adults after the generation around the
    // average of all of them.
    double squares = 0.0;
    uint64_t adults = 0;
    for (const Population* p : all)
        for (float f : p->adult_fitness()) {
            squares += (double(f) - double(r.stats.average)) * (double(f) - double(r.stats.average));
            ++adults;
        }
    r.sigma = static_cast<float>(squares / double(adults));
    return r;
}

void Evolution::migrate()
{
    // All leave before any arrives, so that no migrant travels on at once.
    std::vector<Population*> all{&_p};
    for (auto& island : _islands)
        all.push_back(island.get());
    const uint64_t count = Settings::inst()->_search.migrants;
    std::vector<std::vector<std::unique_ptr<Individual>>> leaving;
    for (Population* p : all)
        leaving.push_back(p->best_adults(count));
    // The populations form a ring: of three, 0 sends to 1, 1 to 2 and 2 back to 0.
    for (size_t i = 0; i < all.size(); ++i)
        all[(i + 1) % all.size()]->replace_worst_adults(std::move(leaving[i]));
}

bool Evolution::restart_finished() const
{
    return restart_met_stop_rule(_history, _history.size(), _restart_start);
}

bool Evolution::stop_rule_met() const
{
    // leader_enough() is asked only once the restart has finished and others remain, which spares
    // its extra evaluation in all other generations.
    return restart_finished() && (_restart + 1 >= Settings::inst()->_search.restarts || leader_enough());
}

namespace {
// What the choice among restarts measures of a leader, on the worlds all
// leaders meet (EvaluationRuns::for_choice).
float choice_value_of(Individual& leader, const EvaluationRuns& worlds)
{
    leader.prepare_evaluation(worlds);
    leader.evaluate_fitness(worlds);
    return task_hooks::restart_choice_value(leader, worlds);
}
}  // namespace

bool Evolution::leader_enough() const
{
    const std::optional<float> enough = task_hooks::restart_enough();
    if (!enough || _history.empty())
        return false;
    // Asked more than once a generation (the run's loop, the program's
    // observer), it measures once: a measure draws nothing, so a resumed
    // run measures the same.
    if (!_enough_after || _enough_after->first != _history.size()) {
        const std::unique_ptr<Individual> best = leader();
        // The history's length is the key: an answer stored at 40 records holds until the 41st
        // arrives.
        _enough_after = std::pair{_history.size(), choice_value_of(*best, EvaluationRuns::for_choice()) >= *enough};
    }
    return _enough_after->second;
}

void Evolution::restart()
{
    // The leader must be taken first, since the populations are about to start afresh.
    _champions.push_back(leader());
    _p.restart();
    for (auto& island : _islands)
        island->restart();
    // The next record to be appended will be the new restart's first, and restart_finished()
    // passes this position to the stop rule.
    _restart_start = _history.size();
    ++_restart;
}

std::unique_ptr<Individual> Evolution::leader() const
{
    std::unique_ptr<Individual> best = std::move(_p.best_adults(1).front());
    for (const auto& island : _islands) {
        std::unique_ptr<Individual> other = std::move(island->best_adults(1).front());
        // On equal fitness the earlier population's adult stays, _p's before any island's.
        if (other->stored_fitness() > best->stored_fitness())
            best = std::move(other);
    }
    return best;
}

void Evolution::choose_among_restarts()
{
    // restart() stored the leaders of the earlier restarts; the last one has had no restart()
    // after it, so its leader is added here.
    _champions.push_back(leader());
    std::vector<float> value(_champions.size());
    uint64_t kept = 0;
    const EvaluationRuns worlds = EvaluationRuns::for_choice();
    for (uint64_t i = 0; i < _champions.size(); ++i) {
        // Read before choice_value_of() evaluates the leader again, so that the outcome reports
        // the fitness it earned in the run.
        _champion_fitness.push_back(_champions[i]->stored_fitness());
        value[i] = choice_value_of(*_champions[i], worlds);
        const std::string label =
            "Restart " + std::to_string(i + 1) + " leader's " + task_hooks::restart_choice_measure() + " on common worlds:";
        report_line(label.c_str(), value[i]);
        // A tie keeps the earlier restart: values 3, 5 and 5 keep the second.
        if (value[i] > value[kept])
            kept = i;
    }
    report_line("Kept the leader of restart:", static_cast<float>(kept + 1));
    // This empties the slot in _champions, so what follows reads the saved fitness and value
    // instead.
    _chosen = std::move(_champions[kept]);
    _outcome.choice_measure = task_hooks::restart_choice_measure();
    // The two zeros are the first and last generation, which settle_outcome() fills in.
    for (uint64_t i = 0; i < value.size(); ++i)
        _outcome.restarts.push_back({i + 1, 0, 0, _champion_fitness[i], value[i]});
    _outcome.kept_restart = kept + 1;
    _outcome.kept_fitness = _champion_fitness[kept];
    _outcome.kept_choice_value = value[kept];
}

void Evolution::settle_outcome()
{
    if (_history.empty())
        return;
    // Empty means that choose_among_restarts() did not run, so there is no choice value to give
    // either.
    if (_outcome.restarts.empty()) {
        // One run: its leader, as getLeadingIndividual() hands it out.
        float fitness = 0.0f;
        if (_islands.empty())
            fitness = _p.best_fitness();
        else
            fitness = leader()->stored_fitness();
        _outcome.restarts.push_back({1, 0, 0, fitness, std::nullopt});
        _outcome.kept_restart = 1;
        _outcome.kept_fitness = fitness;
    }
    for (RestartOutcome& r : _outcome.restarts)
        for (const GenerationRecord& record : _history)
            if (record.restart == r.restart) {
                // 0 means not yet set. Records come in order, so if restart 2 holds generations 41
                // to 80, the first match sets 41 and the last leaves 80.
                if (r.first_generation == 0)
                    r.first_generation = record.generation;
                r.last_generation = record.generation;
            }
}

std::unique_ptr<Individual> Evolution::getLeadingIndividual() const
{
    // The choice among restarts comes first, because the populations hold only the last restart's
    // adults. The caller gets a copy, so _chosen remains for further calls.
    if (_chosen)
        return _chosen->get_copy();
    if (_islands.empty())
        return _p.getBestIndividual();
    return leader()->get_copy();
}

void Evolution::update_stats(const Stats& s)
{
    fold_run_stats(_global_best, _global_worst, _global_average, s);
}

void Evolution::finalize_stats()
{
    const float generations = static_cast<float>(_p.getCurrent_gen());
    _global_average.max /= generations;
    _global_average.min /= generations;
    _global_average.average /= generations;
}

void Evolution::print_fitnesses() const
{
    const std::pair<const char*, const Stats*> blocks[] = {{"Global fitness max:", &_global_best},
                                                           {"Global fitness min:", &_global_worst},
                                                           {"Global fitness avg:", &_global_average}};
    for (const auto& [heading, stats] : blocks) {
        report_line(heading);
        report_line("Fitness min:", stats->min);
        report_line("Fitness max:", stats->max);
        report_line("Fitness avg:", stats->average);
    }
}
