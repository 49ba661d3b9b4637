#include "options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "plot_file.h"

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
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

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
    const QCommandLineOption plot("plot", "Write a chart of fitness per generation to FILE (.png or .svg).",
                                  "FILE");
    const QCommandLineOption jobs("jobs",
                                  "Evaluate each generation on N threads (default: every core this process may use); "
                                  "the results are the same for every N.",
                                  "N");
    const QList<QCommandLineOption> listed{help, version, headless, log, quiet, save_best, replay, assess, plot, jobs};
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
        throw UsageError(parser.errorText().toStdString() + " (try --help)");

    Options options;
    if (parser.isSet(help)) {
        std::cout << help_text(program, parser.applicationDescription(), listed);
        options.answered = true;
        return options;
    }
    if (parser.isSet(version)) {
        std::cout << program << " " << PROJECT_VERSION << std::endl;
        options.answered = true;
        return options;
    }

    const QStringList positional = parser.positionalArguments();
    options.settings_path = positional.isEmpty() ? default_settings : positional.first().toStdString();
    if (parser.isSet(log))
        options.log_path = parser.value(log).toStdString();
    options.headless = parser.isSet(headless);
    options.quiet = parser.isSet(quiet);
    options.save_best = parser.value(save_best).toStdString();
    options.replay = parser.value(replay).toStdString();
    options.plot = parser.value(plot).toStdString();
    options.platform_chosen = parser.isSet("platform");
    if (parser.isSet(assess)) {
        bool ok = false;
        const qulonglong n = parser.value(assess).toULongLong(&ok);
        if (!ok || n == 0)
            throw UsageError("--assess needs a whole number of worlds above 0, got '" +
                             parser.value(assess).toStdString() + "'");
        options.assess = n;
    }
    if (parser.isSet(jobs)) {
        bool ok = false;
        const qulonglong n = parser.value(jobs).toULongLong(&ok);
        if (!ok || n == 0)
            throw UsageError("--jobs needs a whole number of threads above 0, got '" +
                             parser.value(jobs).toStdString() + "'");
        options.jobs = n;
    }
    for (const auto& [name, value] : {std::pair{"log", &options.log_path}, std::pair{"save-best", &options.save_best},
                                      std::pair{"replay", &options.replay}, std::pair{"plot", &options.plot}})
        if (parser.isSet(name) && value->empty())
            throw UsageError(std::string("--") + name + " needs a file name");
    if (!options.plot.empty() && !plot_format_known(options.plot))
        throw UsageError("cannot write plot file " + options.plot +
                         ": unknown chart format, the name must end in .png or .svg");
    if (!options.replay.empty() && !options.plot.empty())
        throw UsageError("--plot charts an evolution, which --replay skips");
    return options;
}
