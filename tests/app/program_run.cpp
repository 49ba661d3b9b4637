/*
 * Lists the programs to launch, writes the settings a run starts from, and turns what the run
 * leaves behind into values to compare. Settings are edited from a program's shipped JSON, so keys
 * not touched here keep their shipped values. The log and report parsers work on text already
 * loaded, usually by read_text.
 */
#include "tests/app/program_run.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace progress_test {

std::vector<Program> programs()
{
    std::vector<Program> list{{"tarvok", "tarvok", TARVOK_PROGRAM, SOURCE_DIR "/tarvok/settings.json"},
                              {"tarvok_blind", "tarvok-blind", TARVOK_BLIND_PROGRAM, SOURCE_DIR "/tarvok/settings.json"}};
#ifdef AGENT_PROGRAM
    list.push_back({"agent", "agent", AGENT_PROGRAM, SOURCE_DIR "/agent/settings.json"});
#endif
    return list;
}

void write_settings(const Program& program, const std::string& path, uint64_t generations, double fitness)
{
    QFile shipped(QString::fromStdString(program.settings));
    if (!shipped.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + program.settings);
    QJsonObject root = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonObject evolution = root["evolution"].toObject();
    QJsonObject stop = evolution["stop"].toObject();
    evolution["stop_by_gen"] = generations != 0;
    // Generations 0 switches stop_by_gen off and stores 1 as the count; 6 switches it on and
    // stores 6.
    stop["generations"] = qint64(generations == 0 ? 1 : generations);
    stop["fitness"] = fitness;
    evolution["stop"] = stop;
    // One run to the stop rule given: a restart would start it over. The
    // keys of a choice among restarts, and an early phase longer than the
    // run, would have no effect and be warned about.
    evolution.remove("restarts");
    evolution.remove("restart_choice_runs");
    // toObject returns copies, so each edited object must be put back into its parent or the
    // changes are lost.
    root["evolution"] = evolution;
    QJsonObject score = root.value("score").toObject();
    for (const char* key : {"restart_choice_balanced", "restart_enough", "early"})
        score.remove(key);
    if (root.contains("score"))
        root["score"] = score;
    std::ofstream(path) << QJsonDocument(root).toJson().toStdString();
}

std::vector<LogRecord> log_records(const std::string& log_text)
{
    // Five fields with a whole number first: "3;1.5;2;1.7;0.2" is a record, while a heading
    // starting with a word is skipped.
    static const std::regex record("^(\\d+);([^;]*);([^;]*);([^;]*);([^;]*)$");
    std::vector<LogRecord> records;
    std::istringstream lines(log_text);
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, m, record))
            records.push_back({m[1], m[2], m[3], m[4], m[5]});
    return records;
}

std::string report_value(const std::string& report, const std::string& heading, const std::string& field)
{
    const std::size_t block = report.find(heading + "\n");
    if (block == std::string::npos)
        return {};
    const std::string label = "Fitness " + field + ":";
    const std::size_t at = report.find(label, block);
    if (at == std::string::npos)
        return {};
    // The value starts right after the colon, so a space there is kept. On a last line without a
    // newline, the value runs to the end of the report.
    const std::size_t start = at + label.size();
    return report.substr(start, report.find('\n', start) - start);
}

// A file that cannot be opened reads as empty, which lets tests compare a log that was never
// written with "".
std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace progress_test
