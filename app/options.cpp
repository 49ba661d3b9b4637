#include "app/options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

#include "app/build_info.h"
#include "app/plot_file.h"
#include "engine/settings.h"
#include "engine/task_contract.h"
#include "engine/nearest_key.h"

namespace {

// Qt's own arguments, with and without a value; they pass through to the
// Qt application unchanged.
const char* const QT_VALUE_OPTIONS[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                        "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                        "style", "stylesheet", "display", "geometry", "qmljsdebugger"};
const char* const QT_FLAG_OPTIONS[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

const char* const SETTINGS_HELP = "The settings file (JSON).";

// QCommandLineParser::helpText() takes the program name from the Qt
// application, which does not exist while the command line is parsed (it
// would crash), so the listing is laid out here.
std::string help_text(const char* program, const QString& description,
                      const QList<QCommandLineOption>& options)
{
    std::vector<std::pair<QString, QString>> rows;
    for (const QCommandLineOption& option : options) {
        QStringList names;
        for (const QString& name : option.names())
            names << (name.size() == 1 ? "-" : "--") + name;
        QString left = names.join(", ");
        if (!option.valueName().isEmpty())
            left += " <" + option.valueName() + ">";
        rows.emplace_back(left, option.description());
    }
    int width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());

    QString text = QString("Usage: %1 [options] [SETTINGS]\n%2\n\nOptions:\n").arg(program, description);
    for (const auto& [left, right] : rows)
        text += "  " + left.leftJustified(width) + "  " + right + "\n";
    text += "\nArguments:\n  " + QString("SETTINGS").leftJustified(width) + "  " + SETTINGS_HELP + "\n";
    return text.toStdString();
}

}  // namespace

Options parse_options(int argc, char** argv, const char* program, const char* default_settings)
{
    // Latin-1 maps every byte to one character and back: file names that
    // are not valid in the locale's encoding survive the parser unchanged.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLatin1(argv[i]);
    const auto bytes = [](const QString& text) { return text.toLatin1().toStdString(); };

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString("Evolves a controller with the settings file SETTINGS, then replays the best one "
                "in a window.\nWithout SETTINGS, %1 relative to the working directory is read.")
            .arg(default_settings));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version("version", "Show the version and exit.");
    const QCommandLineOption headless("headless",
                                      "Replay without a window: print the best controller's summary after "
                                      "the replay's steps.");
    const QCommandLineOption log("log", "Write the log file to PATH (default ../log.txt).", "PATH");
    const QCommandLineOption quiet("quiet", "Show no progress line while evolving.");
    const QCommandLineOption save_best("save-best", "After the run, save the best controller to FILE (JSON).",
                                       "FILE");
    const QCommandLineOption replay("replay", "Skip the evolution: load the controller in FILE and replay it.",
                                    "FILE");
    const QCommandLineOption assess("assess",
                                    "Measure the controller on N worlds it has never met and report it.", "N");
    const QCommandLineOption reference("reference",
                                       "With --assess, assess the hand-written reference rule on the same worlds "
                                       "and print its figures beside the controller's (agent only).");
    const QCommandLineOption own_rules("own-rules",
                                       "With --replay, judge the controller by the settings it was evolved with, "
                                       "which its file keeps, instead of SETTINGS (--set still applies).");
    const QCommandLineOption plot("plot", "Write a chart of fitness per generation to FILE (.png or .svg).",
                                  "FILE");
    const QCommandLineOption stats("stats",
                                   "Write the statistics of every generation to FILE as CSV, as the run goes.", "FILE");
    const QCommandLineOption record("record",
                                    "Write the run's record to FILE (JSON) when the program ends: build, settings, "
                                    "times, how the run ended, its restarts and the controller it kept.",
                                    "FILE");
    const QCommandLineOption checkpoint(
        "checkpoint",
        "Keep the whole state of the run in FILE, replaced at most once a minute, after the last generation and "
        "when a signal stops the run.",
        "FILE");
    const QCommandLineOption checkpoint_every(
        "checkpoint-every",
        "Write the checkpoint every N generations instead, or every N seconds, minutes or hours of wall time "
        "with 10s, 5m, 1h (and always at the end).",
        "N");
    const QCommandLineOption resume("resume",
                                    "Continue the run kept in FILE by --checkpoint, with the same settings.", "FILE");
    const QCommandLineOption world_seed(
        "world-seed", "Replay on the world of seed N instead of the replay's own world.", "N");
    const QCommandLineOption set("set",
                                 "Use VALUE for the settings key KEY (dotted, as in \"population.size\"), as if the "
                                 "file said so; may be repeated.",
                                 "KEY=VALUE");
    const QCommandLineOption check("check",
                                   "Read and check the settings (with every --set), print them as JSON with every "
                                   "value the run would use, and exit without running.");
    const QCommandLineOption jobs("jobs",
                                  "Evaluate each generation on N threads (default: every core this process may use); "
                                  "the results are the same for every N.",
                                  "N");
    const QCommandLineOption speed("speed",
                                   "Start the replay at N moves per second (0 to 25 in steps of 0.5; default 1); "
                                   "+ and - change it in the window.",
                                   "N");
    const QCommandLineOption scale("scale",
                                   "Multiply the window, its drawing and its text by F (0.25 to 4), e.g. 0.8 to fit a "
                                   "1280 x 720 screen.",
                                   "F");
    QStringList marks_names;
    for (const char* name : task::MARKS_OPTIONS)
        marks_names << name;
    const QCommandLineOption marks(marks_names, task::MARKS_HELP);
    const QCommandLineOption count_pulls("count-pulls",
                                         "End the replay's summary with a line naming the objects pulled down "
                                         "(tracker).");
    const QCommandLineOption watch("watch",
                                   "Open the window during the evolution: generation, best fitness so far and "
                                   "the chart as the run goes, then the replay; closing it stops the run as "
                                   "Ctrl-C does.");
    QList<QCommandLineOption> listed{help,   version,   headless,   log,   quiet,
                                     jobs,   save_best, replay,     own_rules, assess, reference,
                                     plot,   stats,     record,     checkpoint, checkpoint_every,
                                     resume, world_seed, set,       check,
                                     watch,  speed,     scale,      marks};
    if (task::READS_PULL)
        listed << count_pulls;
    parser.addOptions(listed);
    for (const char* name : QT_VALUE_OPTIONS) {
        QCommandLineOption o(name, "", "value");
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char* name : QT_FLAG_OPTIONS) {
        QCommandLineOption o(name);
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    parser.addPositionalArgument("SETTINGS", SETTINGS_HELP, "[SETTINGS]");

    if (!parser.parse(arguments))
        throw UsageError(bytes(parser.errorText()) + " (try --help)");

    Options options;
    if (parser.isSet(help)) {
        std::cout << help_text(program, parser.applicationDescription(), listed);
        options.answered = true;
        return options;
    }
    if (parser.isSet(version)) {
        std::cout << program << " " << build_info::text() << std::endl;
        options.answered = true;
        return options;
    }

    const QStringList positional = parser.positionalArguments();
    // A second file would be silently left unread.
    if (positional.size() > 1)
        throw UsageError("only one settings file can be given, got " + bytes(positional[0]) + " and " +
                         bytes(positional[1]) + " (--set KEY=VALUE changes a key)");
    options.settings_path = positional.isEmpty() ? default_settings : bytes(positional.first());
    if (parser.isSet(log)) {
        options.log_path = bytes(parser.value(log));
        options.log_given = true;
    }
    options.headless = parser.isSet(headless);
    options.quiet = parser.isSet(quiet);
    options.save_best = bytes(parser.value(save_best));
    options.replay = bytes(parser.value(replay));
    options.plot = bytes(parser.value(plot));
    options.check = parser.isSet(check);
    options.stats = bytes(parser.value(stats));
    options.record = bytes(parser.value(record));
    options.checkpoint = bytes(parser.value(checkpoint));
    options.resume = bytes(parser.value(resume));
    const auto whole = [&](const QCommandLineOption& option, const char* what) {
        bool ok = false;
        const qulonglong n = parser.value(option).toULongLong(&ok);
        if (!ok || n == 0)
            throw UsageError("--" + option.names().first().toStdString() + " needs a whole number of " + what +
                             " above 0, got '" + bytes(parser.value(option)) + "'");
        return uint64_t(n);
    };
    if (parser.isSet(checkpoint_every)) {
        // "10s", "5m", "1h": wall time; a plain number: generations.
        const std::string text = bytes(parser.value(checkpoint_every));
        const std::string units = "smh";
        const size_t unit = text.empty() ? std::string::npos : units.find(text.back());
        bool ok = false;
        const qulonglong n = QString::fromStdString(unit == std::string::npos ? text : text.substr(0, text.size() - 1))
                                 .toULongLong(&ok);
        const double scale[] = {1.0, 60.0, 3600.0};
        if (!ok || n == 0 || (unit != std::string::npos && n > 1000000))
            throw UsageError("--checkpoint-every needs a whole number of generations above 0, or of seconds, "
                             "minutes or hours (10s, 5m, 1h), got '" + text + "'");
        if (unit == std::string::npos)
            options.checkpoint_every = n;
        else
            options.checkpoint_seconds = double(n) * scale[unit];
    }
    if (parser.isSet(world_seed)) {
        bool ok = false;
        const qulonglong n = parser.value(world_seed).toULongLong(&ok);
        if (!ok)
            throw UsageError("--world-seed needs a whole number, got '" + bytes(parser.value(world_seed)) + "'");
        options.world_seed = n;
    }
    const std::vector<std::string> known = Settings::known_keys();
    for (const QString& value : parser.values(set)) {
        const std::string text = bytes(value);
        const size_t equals = text.find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError("--set needs KEY=VALUE, got '" + text + "'");
        const std::string key = text.substr(0, equals);
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            const std::string meant = nearest_key(key, known);
            throw UsageError("--set: unknown settings key \"" + key + "\"" +
                             (meant.empty() ? "" : " (did you mean \"" + meant + "\"?)"));
        }
        options.overrides.emplace_back(key, text.substr(equals + 1));
    }
    options.platform_chosen = parser.isSet("platform");
    if (parser.isSet(assess))
        options.assess = whole(assess, "worlds");
    if (parser.isSet(jobs))
        options.jobs = whole(jobs, "threads");
    if (parser.isSet(speed)) {
        bool ok = false;
        const double n = parser.value(speed).toDouble(&ok);
        if (!ok || !(n >= 0.0 && n <= 25.0) || n * 2.0 != std::floor(n * 2.0))
            throw UsageError("--speed needs moves per second from 0 to 25 in steps of 0.5, got '" +
                             bytes(parser.value(speed)) + "'");
        options.speed = static_cast<float>(n);
    }
    if (parser.isSet(scale)) {
        bool ok = false;
        const double f = parser.value(scale).toDouble(&ok);
        if (!ok || !(f >= 0.25 && f <= 4.0))
            throw UsageError("--scale needs a factor from 0.25 to 4, got '" + bytes(parser.value(scale)) + "'");
        options.scale = f;
    }
    options.marks = parser.isSet(marks);
    options.count_pulls = task::READS_PULL && parser.isSet(count_pulls);
    options.watch = parser.isSet(watch);
    if (options.watch && options.headless)
        throw UsageError("--watch needs a window, which --headless leaves out");
    if (options.watch && !options.replay.empty())
        throw UsageError("--watch needs an evolution, which --replay skips");
    options.own_rules = parser.isSet(own_rules);
    if (options.own_rules && options.replay.empty())
        throw UsageError("--own-rules needs --replay FILE, whose settings it uses");
    options.reference = parser.isSet(reference);
    if (options.reference && !options.assess)
        throw UsageError("--reference needs --assess N");
    if (options.reference && !task::HAS_REFERENCE_RULE)
        throw UsageError(std::string("--reference: ") + program + " has no reference rule");
    for (const auto& [name, value] :
         {std::pair{"log", &options.log_path}, std::pair{"save-best", &options.save_best},
          std::pair{"replay", &options.replay}, std::pair{"plot", &options.plot}, std::pair{"stats", &options.stats},
          std::pair{"record", &options.record},
          std::pair{"checkpoint", &options.checkpoint}, std::pair{"resume", &options.resume}})
        if (parser.isSet(name) && value->empty())
            throw UsageError(std::string("--") + name + " needs a file name");
    if (!options.plot.empty() && !plot_format_known(options.plot))
        throw UsageError("cannot write plot file " + options.plot +
                         ": unknown chart format, the name must end in .png or .svg");
    if (!options.replay.empty())
        for (const auto& [name, given] : {std::pair{"--plot", !options.plot.empty()},
                                          std::pair{"--stats", !options.stats.empty()},
                                          std::pair{"--checkpoint", !options.checkpoint.empty()},
                                          std::pair{"--resume", !options.resume.empty()}})
            if (given)
                throw UsageError(std::string(name) + " needs an evolution, which --replay skips");
    if (parser.isSet(checkpoint_every) && options.checkpoint.empty())
        throw UsageError("--checkpoint-every needs --checkpoint");
    return options;
}
