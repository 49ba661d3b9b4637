/*
 * Turns the values given on the command line into Options through a table that pairs each option
 * with a reader and, for some, a check. A reader converts and bounds the text of one option and
 * throws UsageError on a bad value; a check looks at other fields of Options. All reading must
 * therefore be finished before the first check runs, or a check would see fields still at their
 * defaults. The option_table function at the end hands out the rows whose offered flag is set,
 * which depends on the task for some.
 */
#include "app/option_table.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "app/plot_file.h"
#include "engine/nearest_key.h"
#include "engine/settings.h"
#include "engine/task_contract.h"

namespace {

// The parser reads the arguments as Latin-1, so that every byte is one
// character: the value's bytes give its text back.
QString option_text(const std::string& value)
{
    return QString::fromLatin1(value.data(), int(value.size()));
}

// The field is a template argument, so each instance has the plain function pointer type that a
// row stores.
template <bool Options::*field>
void read_flag(const GivenOption&, Options& options)
{
    // A flag has no values, so given.value() must not be called here: it takes back() of an empty
    // vector.
    options.*field = true;
}

template <std::string Options::*field>
void read_file_name(const GivenOption& given, Options& options)
{
    // An empty string in these fields means that the option was not asked for, so an empty name
    // would otherwise pass as an absent option.
    if (given.value().empty())
        throw UsageError(given.name + " needs a file name");
    options.*field = given.value();
}

void read_log(const GivenOption& given, Options& options)
{
    read_file_name<&Options::log_path>(given, options);
    // The path has a default, so it alone can't tell whether the option was given.
    options.log_given = true;
}

void read_plot(const GivenOption& given, Options& options)
{
    read_file_name<&Options::plot>(given, options);
    // The ending is tested while the command line is read, so a bad name stops the program before
    // an evolution starts.
    if (!plot_format_known(options.plot))
        throw UsageError("cannot write plot file " + options.plot +
                         ": unknown chart format, the name must end in .png or .svg");
}

// The value as a whole number or a real one, none when it is not one.
std::optional<uint64_t> whole_number(const std::string& value)
{
    bool ok = false;
    // A failed conversion returns 0 just as the text "0" does, so only ok tells them apart. A
    // minus sign or a number beyond 64 bits fails too.
    const qulonglong n = option_text(value).toULongLong(&ok);
    return ok ? std::optional<uint64_t>(n) : std::nullopt;
}

std::optional<double> real_number(const std::string& value)
{
    bool ok = false;
    // This accepts "nan" and "inf" as numbers, so callers have to bound the result themselves.
    const double x = option_text(value).toDouble(&ok);
    return ok ? std::optional<double>(x) : std::nullopt;
}

// Shared by the options that count something; `what` only fills in the message. Both "0" and "abc"
// end in the same error.
uint64_t whole_above_zero(const GivenOption& given, const char* what)
{
    const std::optional<uint64_t> n = whole_number(given.value());
    if (!n || *n == 0)
        throw UsageError(given.name + " needs a whole number of " + what + " above 0, got '" + given.value() + "'");
    return *n;
}

void read_assess(const GivenOption& given, Options& options)
{
    options.assess = whole_above_zero(given, "worlds");
}

void read_jobs(const GivenOption& given, Options& options)
{
    options.jobs = whole_above_zero(given, "threads");
}

// "10s", "5m", "1h": wall time; a plain number: generations.
void read_checkpoint_every(const GivenOption& given, Options& options)
{
    // When the option is repeated, only the last value is read here.
    const std::string& text = given.value();
    const std::string units = "smh";
    // The position in "smh" is also the index into unit_seconds below, so the two must keep the
    // same order. The empty text is tested first because back() needs a character.
    const size_t unit = text.empty() ? std::string::npos : units.find(text.back());
    // For "5m" the unit is 1 and "5" is converted, giving 5 * 60 = 300 seconds. A lone "m" leaves
    // an empty text, which is no number and is refused.
    const std::optional<uint64_t> n = whole_number(unit == std::string::npos ? text : text.substr(0, text.size() - 1));
    const double unit_seconds[] = {1.0, 60.0, 3600.0};
    // The upper bound holds only for times; a count of generations may be any nonzero 64-bit
    // number.
    if (!n || *n == 0 || (unit != std::string::npos && *n > 1000000))
        throw UsageError(given.name + " needs a whole number of generations above 0, or of seconds, "
                                      "minutes or hours (10s, 5m, 1h), got '" + text + "'");
    // Just one of the two fields is written. With a unit, checkpoint_every keeps its 0, which
    // means that wall time decides.
    if (unit == std::string::npos)
        options.checkpoint_every = *n;
    else
        options.checkpoint_seconds = double(*n) * unit_seconds[unit];
}

void read_world_seed(const GivenOption& given, Options& options)
{
    const std::optional<uint64_t> n = whole_number(given.value());
    // Zero is a valid seed here, unlike in the counts above; the optional field keeps seed 0
    // distinct from no seed.
    if (!n)
        throw UsageError(given.name + " needs a whole number, got '" + given.value() + "'");
    options.world_seed = *n;
}

// Every KEY=VALUE, in command-line order, of a key the settings know.
void read_overrides(const GivenOption& given, Options& options)
{
    const std::vector<std::string> known = Settings::known_keys();
    // Goes through all the values, where the other readers take only the last, so a key given
    // twice is stored twice, in order.
    for (const std::string& text : given.values) {
        // The first equals sign splits the text, so "a=b=c" has the key "a" and the value "b=c".
        // An empty key is refused, but "a=" passes with an empty value.
        const size_t equals = text.find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError(given.name + " needs KEY=VALUE, got '" + text + "'");
        const std::string key = text.substr(0, equals);
        // Only the key is checked here; the value is stored as text, unexamined.
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            const std::string meant = nearest_key(key, known);
            throw UsageError(given.name + ": unknown settings key \"" + key + "\"" +
                             (meant.empty() ? "" : " (did you mean \"" + meant + "\"?)"));
        }
        options.overrides.emplace_back(key, text.substr(equals + 1));
    }
}

void read_speed(const GivenOption& given, Options& options)
{
    const std::optional<double> n = real_number(given.value());
    // The range is written as a negated "inside" test so that NaN, which fails every comparison,
    // is refused. Doubling makes half steps whole: 1.5 becomes 3 and passes, 1.3 becomes 2.6 and
    // does not.
    if (!n || !(*n >= 0.0 && *n <= 25.0) || *n * 2.0 != std::floor(*n * 2.0))
        throw UsageError(given.name + " needs moves per second from 0 to 25 in steps of 0.5, got '" + given.value() +
                         "'");
    // Multiples of 0.5 up to 25 are exact in a float, so narrowing loses nothing.
    options.speed = static_cast<float>(*n);
}

void read_scale(const GivenOption& given, Options& options)
{
    const std::optional<double> f = real_number(given.value());
    // As for the speed, the negated form also refuses NaN.
    if (!f || !(*f >= 0.25 && *f <= 4.0))
        throw UsageError(given.name + " needs a factor from 0.25 to 4, got '" + given.value() + "'");
    options.scale = *f;
}

// A replay runs no evolution, so it keeps nothing of one.
void needs_evolution(const GivenOption& given, const Options& options)
{
    // Tests the value already read, so it makes no difference where --replay stands on the command
    // line.
    if (!options.replay.empty())
        throw UsageError(given.name + " needs an evolution, which --replay skips");
}

void check_watch(const GivenOption& given, const Options& options)
{
    // Comes before the replay test, so with both --headless and --replay given the message names
    // --headless.
    if (options.headless)
        throw UsageError(given.name + " needs a window, which --headless leaves out");
    needs_evolution(given, options);
}

void check_own_rules(const GivenOption& given, const Options& options)
{
    // The reverse of needs_evolution: here an empty replay path is the error.
    if (options.replay.empty())
        throw UsageError(given.name + " needs --replay FILE, whose settings it uses");
}

void check_reference(const GivenOption& given, const Options& options)
{
    // Tests whether a number was given, not its value; read_assess has already refused 0.
    if (!options.assess)
        throw UsageError(given.name + " needs --assess N");
    // A constant of the task the program is built for, so without a reference rule the option is
    // refused even beside --assess.
    if (!task::HAS_REFERENCE_RULE)
        throw UsageError(given.name + ": " + given.program + " has no reference rule");
}

void check_checkpoint_every(const GivenOption& given, const Options& options)
{
    // An interval alone has no file to write to. The path can't be empty when --checkpoint was
    // given, since its reader refuses that.
    if (options.checkpoint.empty())
        throw UsageError(given.name + " needs --checkpoint");
}

// In the order --help lists them; the window's marks option is named by the
// task, and --count-pulls is offered where the task reads pull.
const std::vector<OptionRow> OPTION_ROWS = {
    {{"h", "help"}, "", "Show this help and exit.", true, nullptr},
    {{"version"}, "", "Show the version and exit.", true, nullptr},
    {{"headless"}, "",
     "Replay without a window: print the best controller's summary after the replay's steps.", true,
     read_flag<&Options::headless>},
    {{"log"}, "PATH", "Write the log file to PATH (default ../log.txt).", true, read_log},
    {{"quiet"}, "", "Show no progress line while evolving.", true, read_flag<&Options::quiet>},
    {{"jobs"}, "N",
     "Evaluate each generation on N threads (default: every core this process may use); the results are the same "
     "for every N.",
     true, read_jobs},
    {{"save-best"}, "FILE", "After the run, save the best controller to FILE (JSON).", true,
     read_file_name<&Options::save_best>},
    {{"replay"}, "FILE", "Skip the evolution: load the controller in FILE and replay it.", true,
     read_file_name<&Options::replay>},
    {{"own-rules"}, "",
     "With --replay, judge the controller by the settings it was evolved with, which its file keeps, instead of "
     "SETTINGS (--set still applies).",
     true, read_flag<&Options::own_rules>, check_own_rules},
    {{"assess"}, "N", "Measure the controller on N worlds it has never met and report it.", true, read_assess},
    {{"reference"}, "",
     "With --assess, assess the hand-written reference rule on the same worlds and print its figures beside the "
     "controller's (agent only).",
     true, read_flag<&Options::reference>, check_reference},
    {{"plot"}, "FILE", "Write a chart of fitness per generation to FILE (.png or .svg).", true, read_plot,
     needs_evolution},
    {{"stats"}, "FILE", "Write the statistics of every generation to FILE as CSV, as the run goes.", true,
     read_file_name<&Options::stats>, needs_evolution},
    {{"record"}, "FILE",
     "Write the run's record to FILE (JSON) when the program ends: build, settings, times, how the run ended, its "
     "restarts and the controller it kept.",
     true, read_file_name<&Options::record>},
    {{"checkpoint"}, "FILE",
     "Keep the whole state of the run in FILE, replaced at most once a minute, after the last generation and when "
     "a signal stops the run.",
     true, read_file_name<&Options::checkpoint>, needs_evolution},
    {{"checkpoint-every"}, "N",
     "Write the checkpoint every N generations instead, or every N seconds, minutes or hours of wall time with "
     "10s, 5m, 1h (and always at the end).",
     true, read_checkpoint_every, check_checkpoint_every},
    {{"resume"}, "FILE", "Continue the run kept in FILE by --checkpoint, with the same settings.", true,
     read_file_name<&Options::resume>, needs_evolution},
    {{"world-seed"}, "N", "Replay on the world of seed N instead of the replay's own world.", true,
     read_world_seed},
    {{"set"}, "KEY=VALUE",
     "Use VALUE for the settings key KEY (dotted, as in \"population.size\"), as if the file said so; may be "
     "repeated.",
     true, read_overrides},
    {{"check"}, "",
     "Read and check the settings (with every --set), print them as JSON with every value the run would use, and "
     "exit without running.",
     true, read_flag<&Options::check>},
    {{"watch"}, "",
     "Open the window during the evolution: generation, best fitness so far and the chart as the run goes, then "
     "the replay; closing it stops the run as Ctrl-C does.",
     true, read_flag<&Options::watch>, check_watch},
    {{"speed"}, "N",
     "Start the replay at N moves per second (0 to 25 in steps of 0.5; default 1); + and - change it in the "
     "window.",
     true, read_speed},
    {{"scale"}, "F",
     "Multiply the window, its drawing and its text by F (0.25 to 4), e.g. 0.8 to fit a 1280 x 720 screen.", true,
     read_scale},
    {{std::begin(task::MARKS_OPTIONS), std::end(task::MARKS_OPTIONS)}, "", task::MARKS_HELP, true,
     read_flag<&Options::marks>},
    {{"count-pulls"}, "", "End the replay's summary with a line naming the objects pulled down (tracker).",
     task::READS_PULL, read_flag<&Options::count_pulls>},
};

}  // namespace

// Must not be called while another source file's globals are being initialised, as OPTION_ROWS may
// not be built yet.
const std::vector<OptionRow>& option_table()
{
    // Filtered once, on the first call, and kept until the program ends, so callers may hold
    // pointers to the rows, as read_given does.
    static const std::vector<OptionRow> offered = [] {
        std::vector<OptionRow> rows;
        std::copy_if(OPTION_ROWS.begin(), OPTION_ROWS.end(), std::back_inserter(rows),
                     [](const OptionRow& row) { return row.offered; });
        return rows;
    }();
    return offered;
}
