#pragma once
// What a task gives the engine and the program around it, in one place,
// checked when the program is built.
//
// A program is one task compiled into the engine as a type: the build names
// the task's own header in TASK_HEADER and, where the task has one, the
// header of its settings keys in TASK_SETTINGS_HEADER (add_task_objects and
// add_task_core in CMakeLists.txt); nothing outside the task's folder and
// its window's (viewer/<task folder name>/) includes any other header of
// it, and nothing calls it through a virtual function.
//
// The task's header (TASK_HEADER) declares
//
//   namespace task {
//     DEFAULT_SETTINGS        the settings path when none is given
//     KIND                    controllers are exchanged between programs of one kind
//     READS_PULL              whether "pull" is read (and --count-pulls offered)
//     READS_FINAL_REGENERATE  whether "final_regenerate" is read
//     REPLAY_STEPS            the replay prints its summary after this many steps plus one
//     HAS_REFERENCE_RULE      whether --reference assesses a hand-written rule too
//     MARKS_OPTIONS, MARKS_HELP   the names and help of the window's option
//                             for the marks the plain drawing leaves out
//   }
//   class Individual          the operations below
//   class Assessment          Assessment(const Individual&, uint64_t worlds, bool reference),
//                             void print(std::ostream&) const,
//                             std::vector<std::pair<std::string, double>> figures() const
//
// and, for a task with settings keys of its own, task_settings.h beside it
// a struct TaskSettings, read last: void read(const SettingsReader&) and
// void visit(const KeyVisitor&, const Settings&) const; optionally
// std::vector<std::string> warnings(const Settings&) const, the lines on its
// keys that cancel others (without: none). A task without that file has no
// keys of its own.
//
// Individual, as the engine and the program call it:
//   Individual()                 a random individual, drawn from the shared generator
//   float getFitness()
//   void prepare_evaluation(const EvaluationRuns&)
//                                on one thread, for every adult and then every child,
//                                before any of them is evaluated: whatever an
//                                evaluation draws from the shared generator is drawn here
//   float evaluate_fitness(const EvaluationRuns&)
//                                stores the fitness, returns what the statistics see
//   float stored_fitness() const, void restore_fitness(float)
//                                the fitness as stored, to keep a run between generations
//   std::unique_ptr<Individual> get_copy() const
//   std::unique_ptr<Individual> cross_over(const std::unique_ptr<Individual>&) const
//   void mutate()
//   void print() const           the summary at the end of a replay
//   static uint64_t approximate_bytes()   for the memory check of the settings
//
// and, as the program around the engine calls it (checked by program_parts):
//   Individual(const Individual&)  the replay keeps a whole copy for its restart
//   void prepare_replay(), std::optional<uint64_t> choose_replay_world(std::optional<uint64_t>)
//   eval_step()                  one replay step; private, Visualiser and HeadlessReplay
//                                are friends (not checked here, as it is private)
//   QJsonArray write_network() const
//   static std::unique_ptr<Individual> read_network(const QJsonArray&)
//   std::string settings_mismatch() const, std::string values_outside_settings() const
//                                empty, or what keeps a controller from being one
//                                the settings build
//
// Optional hooks, and what holds without them (task_hooks below):
//   static void check_settings(const std::string& filename)
//       refuses settings the task cannot run; without: all the engine accepts run.
//   static uint64_t evaluation_batch()
//   static void evaluate_batch(Individual* const*, uint64_t count, float* fitness, const EvaluationRuns&)
//       evaluates neighbours together, each as evaluate_fitness would;
//       without: one at a time.
//   float restart_choice_value(const EvaluationRuns&) const, static const char* restart_choice_measure()
//       what the leaders of restarts are chosen on, once evaluated on the
//       choice worlds; without: their fitness, "fitness".
//   static std::optional<float> restart_enough()
//       the choice value at which no further restart begins; without: none.
//   uint64_t pulls() const
//       objects the replay pulled down; without: the replay never pulls.
//
// A new task, in a folder of its own (see docs/development.md):
//
//   // mytask/task.h
//   #include "mytask/assessment.h"
//   #include "mytask/individual.h"
//   namespace task {
//   constexpr const char* DEFAULT_SETTINGS = "../mytask/settings.json";
//   constexpr const char* KIND = "mytask";
//   constexpr bool READS_PULL = false;
//   constexpr bool READS_FINAL_REGENERATE = false;
//   constexpr uint64_t REPLAY_STEPS = 100;
//   constexpr bool HAS_REFERENCE_RULE = false;
//   constexpr const char* MARKS_OPTIONS[] = {"marks"};
//   constexpr const char* MARKS_HELP = "Draw what the plain drawing leaves out.";
//   }
//
//   // mytask/task_settings.h, once the task has keys of its own
//   struct TaskSettings {
//       float my_key = 0.0f;
//       void read(const SettingsReader& r);   // r.optional_real("mytask.my_key") ...
//       void visit(const KeyVisitor& visit, const Settings&) const;
//   };
//
// with Individual and Assessment as above; mytask/CMakeLists.txt calling
// add_task_objects(mytask_objects ${CMAKE_CURRENT_SOURCE_DIR} SOURCES...) and
// add_task_core(mytask_core mytask_objects mytask), the top CMakeLists.txt
// adding that folder (add_subdirectory), programs/CMakeLists.txt calling
// add_task_program(mytask mytask_core); and the window's form
// (mainwindow.ui), drawing (drawing.cpp) and status line (tally.cpp) in
// viewer/mytask/.

#include <QJsonArray>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/evaluation_runs.h"
#include "engine/settings.h"

#include TASK_HEADER

namespace task_contract {

// Whether Op<T> names a valid expression, and one of type R.
template <typename T, template <typename> class Op, typename = void>
struct Detected : std::false_type {};
template <typename T, template <typename> class Op>
struct Detected<T, Op, std::void_t<Op<T>>> : std::true_type {};
template <typename T, template <typename> class Op>
constexpr bool has = Detected<T, Op>::value;
template <typename R, typename T, template <typename> class Op>
constexpr bool gives()
{
    if constexpr (has<T, Op>)
        return std::is_convertible_v<Op<T>, R>;
    else
        return false;
}

template <typename T>
T& any();

template <typename T> using DefaultConstruct = decltype(T());
template <typename T> using GetFitness = decltype(any<T>().getFitness());
template <typename T> using PrepareEvaluation = decltype(any<T>().prepare_evaluation(any<const EvaluationRuns>()));
template <typename T> using EvaluateFitness = decltype(any<T>().evaluate_fitness(any<const EvaluationRuns>()));
template <typename T> using StoredFitness = decltype(any<const T>().stored_fitness());
template <typename T> using RestoreFitness = decltype(any<T>().restore_fitness(0.0f));
template <typename T> using GetCopy = decltype(any<const T>().get_copy());
template <typename T> using CrossOver = decltype(any<const T>().cross_over(any<const std::unique_ptr<T>>()));
template <typename T> using Mutate = decltype(any<T>().mutate());
template <typename T> using Print = decltype(any<const T>().print());
template <typename T> using PrepareReplay = decltype(any<T>().prepare_replay());
template <typename T> using ChooseReplayWorld =
    decltype(any<T>().choose_replay_world(any<const std::optional<uint64_t>>()));
template <typename T> using WriteNetwork = decltype(any<const T>().write_network());
template <typename T> using ReadNetwork = decltype(T::read_network(any<const QJsonArray>()));
template <typename T> using SettingsMismatch = decltype(any<const T>().settings_mismatch());
template <typename T> using ValuesOutsideSettings = decltype(any<const T>().values_outside_settings());
template <typename T> using ApproximateBytes = decltype(T::approximate_bytes());

template <typename T> using CheckSettings = decltype(T::check_settings(any<const std::string>()));
template <typename T> using EvaluationBatch = decltype(T::evaluation_batch());
template <typename T> using EvaluateBatch = decltype(T::evaluate_batch(
    any<T* const*>(), uint64_t(), any<float*>(), any<const EvaluationRuns>()));
template <typename T> using RestartChoiceValue = decltype(any<const T>().restart_choice_value(any<const EvaluationRuns>()));
template <typename T> using RestartChoiceMeasure = decltype(T::restart_choice_measure());
template <typename T> using RestartEnough = decltype(T::restart_enough());
template <typename T> using Pulls = decltype(any<const T>().pulls());

template <typename T> using TaskSettingsWarnings = decltype(any<const T>().warnings(any<const Settings>()));
template <typename T> using ReadTaskSettings = decltype(any<T>().read(any<const SettingsReader>()));
template <typename T> using VisitTaskSettings = decltype(any<const T>().visit(any<const KeyVisitor>(), any<const Settings>()));

template <typename A> using AssessmentOf =
    decltype(A(any<const Individual>(), uint64_t(), bool()).figures(), any<const A>().print(any<std::ostream>()));

}  // namespace task_contract

// What the engine itself calls: checked for every task.
namespace task_contract {
static_assert(has<Individual, DefaultConstruct>, "the task's Individual needs Individual(), a random individual");
static_assert(gives<float, Individual, GetFitness>(), "the task's Individual needs float getFitness()");
static_assert(has<Individual, PrepareEvaluation>,
              "the task's Individual needs void prepare_evaluation(const EvaluationRuns&)");
static_assert(gives<float, Individual, EvaluateFitness>(),
              "the task's Individual needs float evaluate_fitness(const EvaluationRuns&)");
static_assert(gives<float, Individual, StoredFitness>(), "the task's Individual needs float stored_fitness() const");
static_assert(has<Individual, RestoreFitness>, "the task's Individual needs void restore_fitness(float)");
static_assert(gives<std::unique_ptr<Individual>, Individual, GetCopy>(),
              "the task's Individual needs std::unique_ptr<Individual> get_copy() const");
static_assert(gives<std::unique_ptr<Individual>, Individual, CrossOver>(),
              "the task's Individual needs std::unique_ptr<Individual> cross_over(const std::unique_ptr<Individual>&) const");
static_assert(has<Individual, Mutate>, "the task's Individual needs void mutate()");
static_assert(has<Individual, Print>, "the task's Individual needs void print() const");
static_assert(gives<uint64_t, Individual, ApproximateBytes>(),
              "the task's Individual needs static uint64_t approximate_bytes()");
static_assert(has<Individual, EvaluationBatch> == has<Individual, EvaluateBatch>,
              "the task's Individual needs both evaluation_batch() and evaluate_batch(...), or neither");
static_assert(has<Individual, RestartChoiceValue> == has<Individual, RestartChoiceMeasure>,
              "the task's Individual needs both restart_choice_value(...) and restart_choice_measure(), or neither");
static_assert(has<TaskSettings, ReadTaskSettings> == has<TaskSettings, VisitTaskSettings>,
              "the task's TaskSettings needs both read(const SettingsReader&) and "
              "visit(const KeyVisitor&, const Settings&) const, or neither");

// What the program around the engine calls besides: checked where a
// program is built (app/program.cpp), so that the engine's tests may run a
// stand-in task without a replay or controller files.
template <typename T, typename A>
constexpr bool program_parts()
{
    static_assert(std::is_copy_constructible_v<T>, "the task's Individual needs to be copy-constructible");
    static_assert(has<T, PrepareReplay>, "the task's Individual needs void prepare_replay()");
    static_assert(gives<std::optional<uint64_t>, T, ChooseReplayWorld>(),
                  "the task's Individual needs std::optional<uint64_t> choose_replay_world(std::optional<uint64_t>)");
    static_assert(gives<QJsonArray, T, WriteNetwork>(), "the task's Individual needs QJsonArray write_network() const");
    static_assert(gives<std::unique_ptr<T>, T, ReadNetwork>(),
                  "the task's Individual needs static std::unique_ptr<Individual> read_network(const QJsonArray&)");
    static_assert(gives<std::string, T, SettingsMismatch>(),
                  "the task's Individual needs std::string settings_mismatch() const");
    static_assert(gives<std::string, T, ValuesOutsideSettings>(),
                  "the task's Individual needs std::string values_outside_settings() const");
    static_assert(has<A, AssessmentOf>,
                  "the task's Assessment needs Assessment(const Individual&, uint64_t, bool), figures() and "
                  "print(std::ostream&) const");
    return true;
}
}  // namespace task_contract

// The optional hooks of the task, with their defaults. Templates, so that
// a hook the task lacks is never compiled.
namespace task_hooks {

template <typename T = Individual>
void check_settings(const std::string& filename)
{
    if constexpr (task_contract::has<T, task_contract::CheckSettings>)
        T::check_settings(filename);
    else
        (void)filename;
}

// Individuals one call of evaluate() takes.
template <typename T = Individual>
uint64_t batch_size()
{
    if constexpr (task_contract::has<T, task_contract::EvaluationBatch>)
        return T::evaluation_batch() > 0 ? T::evaluation_batch() : 1;
    else
        return 1;
}

// The fitness of each of `count` neighbouring individuals into fitness[i].
template <typename T = Individual>
void evaluate(T* const* individuals, uint64_t count, float* fitness, const EvaluationRuns& runs)
{
    if constexpr (task_contract::has<T, task_contract::EvaluateBatch>) {
        T::evaluate_batch(individuals, count, fitness, runs);
    } else {
        for (uint64_t i = 0; i < count; ++i)
            fitness[i] = individuals[i]->evaluate_fitness(runs);
    }
}

// What a restart's leader, evaluated on the choice worlds `runs`, is
// chosen on.
template <typename T = Individual>
float restart_choice_value(const T& leader, const EvaluationRuns& runs)
{
    if constexpr (task_contract::has<T, task_contract::RestartChoiceValue>)
        return leader.restart_choice_value(runs);
    else
        return leader.stored_fitness();
}

template <typename T = Individual>
const char* restart_choice_measure()
{
    if constexpr (task_contract::has<T, task_contract::RestartChoiceMeasure>)
        return T::restart_choice_measure();
    else
        return "fitness";
}

template <typename T = Individual>
std::optional<float> restart_enough()
{
    if constexpr (task_contract::has<T, task_contract::RestartEnough>)
        return T::restart_enough();
    else
        return std::nullopt;
}

// The task's own keys, read after every other key, and visited.
template <typename T = TaskSettings>
void read_task_settings(T& task, const SettingsReader& reader)
{
    if constexpr (task_contract::has<T, task_contract::ReadTaskSettings>)
        task.read(reader);
    else
        (void)task, (void)reader;
}

template <typename T = TaskSettings>
void visit_task_settings(const T& task, const KeyVisitor& visit, const Settings& settings)
{
    if constexpr (task_contract::has<T, task_contract::VisitTaskSettings>)
        task.visit(visit, settings);
    else
        (void)task, (void)visit, (void)settings;
}

// The task's lines on its own keys that cancel others.
template <typename T = TaskSettings>
std::vector<std::string> settings_warnings(const T& task, const Settings& settings)
{
    if constexpr (task_contract::has<T, task_contract::TaskSettingsWarnings>)
        return task.warnings(settings);
    else
        return {};
}

// Objects the replay pulled down, where the task can pull.
template <typename T = Individual>
std::optional<uint64_t> pulls(const T& individual)
{
    if constexpr (task_contract::has<T, task_contract::Pulls>)
        return individual.pulls();
    else
        return std::nullopt;
}

}  // namespace task_hooks
