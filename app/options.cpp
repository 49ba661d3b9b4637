#include "app/options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "app/build_info.h"
#include "app/option_table.h"

namespace {

// Qt's own arguments, with and without a value; they pass through to the
// Qt application unchanged.
const char* const QT_VALUE_OPTIONS[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                        "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                        "style", "stylesheet", "display", "geometry", "qmljsdebugger"};
const char* const QT_FLAG_OPTIONS[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

const char* const SETTINGS_HELP = "The settings file (JSON).";

// The row's names as the parser knows them, without dashes.
QStringList option_names(const OptionRow& row)
{
    QStringList names;
    for (const std::string& name : row.names)
        names << QString::fromStdString(name);
    return names;
}

// QCommandLineParser::helpText() takes the program name from the Qt
// application, which does not exist while the command line is parsed (it
// would crash), so the listing is laid out here.
std::string help_text(const char* program, const QString& description)
{
    std::vector<std::pair<QString, QString>> rows;
    for (const OptionRow& row : option_table()) {
        QStringList names;
        for (const QString& name : option_names(row))
            names << (name.size() == 1 ? "-" : "--") + name;
        QString left = names.join(", ");
        if (*row.value_name != '\0')
            left += QString(" <") + row.value_name + ">";
        rows.emplace_back(left, row.help);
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

// The options of the table this program offers, then Qt's own, which are
// accepted and left for the Qt application.
void add_options(QCommandLineParser& parser)
{
    for (const OptionRow& row : option_table())
        parser.addOption(QCommandLineOption(option_names(row), row.help, row.value_name));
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
}

// The bytes of an argument read as Latin-1 (see parse_options).
std::string as_bytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

// Reads every given option of the table into `options`, then checks each
// against the others, both in the table's order: of several faults, the
// first found is named.
void read_given(const QCommandLineParser& parser, const char* program, Options& options)
{
    std::vector<std::pair<const OptionRow*, GivenOption>> given;
    for (const OptionRow& row : option_table()) {
        const QString name = QString::fromStdString(row.names.front());
        if (!row.read || !parser.isSet(name))
            continue;
        GivenOption option{"--" + row.names.front(), {}, program};
        for (const QString& value : parser.values(name))
            option.values.push_back(as_bytes(value));
        row.read(option, options);
        given.emplace_back(&row, std::move(option));
    }
    for (const auto& [row, option] : given)
        if (row->check)
            row->check(option, options);
}

}  // namespace

Options parse_options(int argc, char** argv, const char* program, const char* default_settings)
{
    // Latin-1 maps every byte to one character and back: file names that
    // are not valid in the locale's encoding survive the parser unchanged.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLatin1(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString("Evolves a controller with the settings file SETTINGS, then replays the best one "
                "in a window.\nWithout SETTINGS, %1 relative to the working directory is read.")
            .arg(default_settings));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    add_options(parser);
    if (!parser.parse(arguments))
        throw UsageError(as_bytes(parser.errorText()) + " (try --help)");

    Options options;
    if (parser.isSet("help")) {
        std::cout << help_text(program, parser.applicationDescription());
        options.answered = true;
        return options;
    }
    if (parser.isSet("version")) {
        std::cout << program << " " << build_info::text() << std::endl;
        options.answered = true;
        return options;
    }

    const QStringList positional = parser.positionalArguments();
    // A second file would be silently left unread.
    if (positional.size() > 1)
        throw UsageError("only one settings file can be given, got " + as_bytes(positional[0]) + " and " +
                         as_bytes(positional[1]) + " (--set KEY=VALUE changes a key)");
    options.settings_path = positional.isEmpty() ? default_settings : as_bytes(positional.first());
    options.platform_chosen = parser.isSet("platform");
    read_given(parser, program, options);
    return options;
}
