// The run record: gathered as the program goes, written once at its end.
#include "app/run_record.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdlib>

#include <sys/resource.h>

#include "app/atomic_file.h"
#include "app/build_info.h"
#include "app/effective_settings.h"
#include "app/json_splice.h"
#include "app/options.h"
#include "engine/setting_keys.h"
#include "engine/settings.h"
#include "engine/strategies.h"

namespace {

// A float as the shortest decimal that reads back as the same float, so
// that the record shows the figures as the log does; null when it is not a
// number or infinite, which JSON cannot hold.
QJsonValue exact(float value)
{
    if (!std::isfinite(value))
        return QJsonValue(QJsonValue::Null);
    // Widening the float directly would show its binary error: 0.1f would become
    // 0.10000000149011612. Read back from its short text it is the double 0.1.
    return std::strtod(float_text(value).c_str(), nullptr);
}

QJsonValue exact(double value)
{
    // A double needs no detour through text; only NaN and the infinities are replaced, by null.
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QString now_utc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

double processor_seconds()
{
    rusage usage{};
    // Covers every thread of the process, in user and system mode, so with several threads at work
    // the sum can exceed the wall time. Child processes are not counted.
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

// Two clocks are read: the steady one measures the duration and ignores changes of the system
// time, the other only supplies the start as text.
RunRecord::RunRecord(int argc, char** argv)
    : _start(std::chrono::steady_clock::now()), _started(now_utc().toStdString())
{
    // Copied at once, since a Qt application that later gets argc and argv removes the options it
    // recognises from them.
    for (int i = 0; i < argc; ++i)
        _command_line.emplace_back(argv[i]);
}

// Call it once the settings are loaded: the text and the seed are taken from Settings::inst() as
// it stands now.
void RunRecord::settings_loaded(const Options& options)
{
    _settings_file = options.settings_path;
    _overrides = options.overrides;
    _settings = effective_settings_json();
    _seed = Settings::inst()->_seed;
}

void RunRecord::resumed_from(const std::string& checkpoint, uint64_t generation)
{
    _resumed = std::pair{checkpoint, generation};
}

void RunRecord::evolution_over(const Evolution& evolution)
{
    _evolved = true;
    _generations = evolution.history().size();
    // An evolution whose islands() is empty is recorded as 1 island.
    _islands = evolution.islands().size() + 1;
    _outcome = evolution.outcome();
    // Without a finished generation _last stays unset, and the record then has neither a final
    // generation nor a best so far.
    if (!evolution.history().empty()) {
        _last = evolution.history().back();
        _evaluations = _last->evaluations;
        _best_so_far = evolution.global_best().max;
    }
}

// The last call wins, for both values: a replay first sets "replay", and finish() replaces that
// with "signal" when one arrived.
void RunRecord::ended_by(const std::string& how, const std::string& signal)
{
    _ended_by = how;
    _signal = signal;
}

void RunRecord::assessed(uint64_t worlds, Figures figures)
{
    _assessment = std::pair{worlds, std::move(figures)};
}

// Builds the whole record from what the other methods gathered. The end time, the wall time and
// the processor time are taken during this call, so it belongs at the very end of the run.
std::string RunRecord::text(int exit_status) const
{
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    QJsonObject r;
    r["format"] = 1;
    r["program"] = PROGRAM_NAME;
    r["version"] = build_info::version();
    r["commit"] = build_info::commit();
    r["build_type"] = build_info::type();
    QJsonArray command_line;
    for (const std::string& word : _command_line)
        command_line.append(QString::fromStdString(word));
    r["command_line"] = command_line;
    r["settings_file"] = QString::fromStdString(_settings_file);
    QJsonArray overrides;
    for (const auto& [key, value] : _overrides)
        overrides.append(QJsonArray{QString::fromStdString(key), QString::fromStdString(value)});
    r["overrides"] = overrides;
    // The settings as --check printed them, every digit kept.
    r["settings"] = raw_placeholder("settings");
    // Hashes the same text that is spliced in below as the settings, so equal settings texts give
    // equal hashes.
    r["settings_sha256"] = QString(
        QCryptographicHash::hash(QByteArray::fromStdString(_settings), QCryptographicHash::Sha256).toHex());
    // The strategies by name, as the comparison labels configurations.
    QJsonObject strategies;
    // Looked up in the settings as they are now, not in the stored text. A number without a
    // strategy yields null, and its key is left out.
    const Settings& settings = *Settings::inst();
    if (const AdultStrategy* adult = adult_strategy(settings._adult_sel_strat))
        strategies["evolution.adult_sel_strat"] = adult->name;
    if (const ParentStrategy* parent = parent_strategy(settings._parent_sel_strat))
        strategies["evolution.parent_sel_strat"] = parent->name;
    r["strategies"] = strategies;
    r["seed"] = double(_seed);
    r["jobs"] = double(_jobs);
    r["started"] = QString::fromStdString(_started);
    r["ended"] = now_utc();
    // Rounded to milliseconds: 12.34567 becomes 12.346.
    r["wall_seconds"] = std::round(wall * 1000.0) / 1000.0;
    r["cpu_seconds"] = std::round(processor_seconds() * 1000.0) / 1000.0;
    // The status before the record is written; if that writing fails, program_main() may still
    // raise it, which the record cannot show.
    r["exit_status"] = exit_status;
    r["ended_by"] = QString::fromStdString(_ended_by);
    if (!_signal.empty())
        r["signal"] = QString::fromStdString(_signal);
    if (_resumed) {
        r["resumed_from"] = QString::fromStdString(_resumed->first);
        r["resumed_at_generation"] = double(_resumed->second);
    }
    // A replay never reports an evolution, so its record lacks all the keys added here.
    if (_evolved)
        add_evolution(r);
    if (_assessment) {
        QJsonObject assessment{{"worlds", double(_assessment->first)}};
        for (const auto& [name, value] : _assessment->second)
            assessment[QString::fromStdString(name)] = exact(value);
        r["assessment"] = assessment;
    }
    // The settings go in last and as raw text, because passing them through QJsonObject would
    // reformat their numbers. The name here must match the one given to raw_placeholder().
    return json_with_raw(r, {{"settings", _settings}});
}

// What the evolution did: its generations, the restarts with their
// leaders, the leader kept, the last generation.
void RunRecord::add_evolution(QJsonObject& r) const
{
    // Counts are stored as doubles, which hold whole numbers exactly up to 2^53.
    r["generations"] = double(_generations);
    r["evaluations"] = double(_evaluations);
    r["islands"] = double(_islands);
    QJsonArray restarts;
    for (const RestartOutcome& o : _outcome.restarts) {
        QJsonObject restart{{"restart", double(o.restart)},
                            {"first_generation", double(o.first_generation)},
                            {"last_generation", double(o.last_generation)},
                            {"leader_fitness", exact(o.leader_fitness)}};
        // The key is absent, not null, for a restart without a choice value; null means a value
        // that is not finite.
        if (o.choice_value)
            restart["choice_value"] = exact(*o.choice_value);
        restarts.append(restart);
    }
    r["restarts"] = restarts;
    if (!_outcome.choice_measure.empty())
        r["choice_measure"] = QString::fromStdString(_outcome.choice_measure);
    // A kept_restart of 0 means that none was kept, and the whole object is left out.
    if (_outcome.kept_restart != 0) {
        QJsonObject kept{{"restart", double(_outcome.kept_restart)}, {"fitness", exact(_outcome.kept_fitness)}};
        if (_outcome.kept_choice_value)
            kept["choice_value"] = exact(*_outcome.kept_choice_value);
        r["kept"] = kept;
    }
    // _best_so_far was set together with _last, so this one test covers both.
    if (_last) {
        r["final_generation"] = QJsonObject{{"generation", double(_last->generation)},
                                            {"min", exact(_last->stats.min)},
                                            {"max", exact(_last->stats.max)},
                                            {"mean", exact(_last->stats.average)}};
        r["best_so_far"] = exact(_best_so_far);
    }
}

std::string RunRecord::write(const std::string& path, int exit_status) const
{
    // The text is complete before the file is touched. The result is the reason for a failure,
    // empty on success.
    return write_whole_file(path, text(exit_status));
}
