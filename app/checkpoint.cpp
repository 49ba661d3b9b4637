#include "app/checkpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

#include "app/atomic_file.h"
#include "app/controller_json.h"
#include "engine/input_file.h"
#include "engine/run_rules.h"
#include "engine/settings.h"
#include "engine/task_contract.h"

namespace {

constexpr int CHECKPOINT_FORMAT = 2;
// Lines are short (one network, or the header with the settings); a longer
// one was not written by this program, and is not read whole.
constexpr size_t MAX_LINE_BYTES = size_t(64) << 20;
// A file that is not line by line a checkpoint is read whole only this far
// to tell what it is.
constexpr uint64_t MAX_FOREIGN_BYTES = uint64_t(64) << 20;
// Parents per line.
constexpr size_t PARENTS_PER_LINE = 1024;

// Floats by their bits: exact, and infinity (a child never evaluated) too.
QString bits(float value)
{
    uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return QString::number(b, 16).rightJustified(8, '0');
}

QJsonArray stats_json(const Stats& s)
{
    return {bits(s.max), bits(s.min), bits(s.average)};
}

std::string compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}
std::string compact(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

// FNV-1a: a damaged file does not pass for a checkpoint, nor a history
// file for the one its checkpoint was written with.
struct Fnv1a {
    uint64_t value = 1469598103934665603ull;
    void add(const char* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            value ^= uint8_t(data[i]);
            value *= 1099511628211ull;
        }
    }
    void add(const std::string& text) { add(text.data(), text.size()); }
    std::string text() const { return QString::number(value, 16).toStdString(); }
};

std::string checksum_line(const Fnv1a& hash)
{
    return "{\"checksum\":\"" + hash.text() + "\"}\n";
}

// One generation record as a line of the history file.
std::string history_line(const GenerationRecord& r, double elapsed)
{
    return compact(QJsonArray{double(r.generation), bits(r.stats.max), bits(r.stats.min), bits(r.stats.average),
                              bits(r.sigma), double(r.evaluations), elapsed}) +
           "\n";
}

// Checked reading of the fields; `where` names the place for the message.
class Reader {
public:
    explicit Reader(std::string path) : _path(std::move(path)) {}

    [[noreturn]] void damaged(const std::string& what) const
    {
        throw CheckpointError(_path + ": damaged checkpoint: " + what);
    }
    QJsonValue field(const QJsonObject& o, const char* key, const std::string& where) const
    {
        if (!o.contains(key))
            damaged(where + ": missing \"" + key + "\"");
        return o.value(key);
    }
    QJsonObject object(const QJsonValue& v, const std::string& where) const
    {
        if (!v.isObject())
            damaged(where + " is not an object");
        return v.toObject();
    }
    QJsonArray array(const QJsonValue& v, const std::string& where) const
    {
        if (!v.isArray())
            damaged(where + " is not an array");
        return v.toArray();
    }
    std::string text(const QJsonValue& v, const std::string& where) const
    {
        if (!v.isString())
            damaged(where + " is not a text");
        return v.toString().toStdString();
    }
    uint64_t whole(const QJsonValue& v, const std::string& where) const
    {
        const double d = v.toDouble(-1.0);
        if (!v.isDouble() || d < 0 || d > 9007199254740992.0 || d != std::floor(d))
            damaged(where + " is not a whole number");
        return uint64_t(d);
    }
    double real(const QJsonValue& v, const std::string& where) const
    {
        if (!v.isDouble())
            damaged(where + " is not a number");
        return v.toDouble();
    }
    float from_bits(const QJsonValue& v, const std::string& where) const
    {
        bool ok = false;
        const QString s = v.toString();
        const uint32_t b = s.toUInt(&ok, 16);
        if (!v.isString() || s.size() != 8 || !ok)
            damaged(where + " is not a float's bits");
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    }
    Stats stats(const QJsonValue& v, const std::string& where) const
    {
        const QJsonArray a = array(v, where);
        if (a.size() != 3)
            damaged(where + " does not hold three values");
        return {from_bits(a[0], where), from_bits(a[1], where), from_bits(a[2], where)};
    }
    // One line of the checkpoint that holds an adult or a child.
    std::unique_ptr<Individual> individual(const std::string& line, const std::string& at) const
    {
        const QJsonObject o = object(line_json(line, at), at);
        std::unique_ptr<Individual> individual;
        try {
            individual = Individual::read_network(controller_json::array(o, "network", at));
        } catch (const ControllerError& e) {
            damaged(at + ": " + e.what());
        }
        individual->restore_fitness(from_bits(field(o, "fitness", at), at + " fitness"));
        return individual;
    }
    // A line that must be one JSON object or array.
    QJsonValue line_json(const std::string& line, const std::string& at) const
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        if (error.error != QJsonParseError::NoError)
            damaged(at + " is not complete JSON (" + error.errorString().toStdString() + " at byte " +
                    std::to_string(error.offset) + " of its line)");
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }

private:
    std::string _path;
};

// The keys of the stop rule may differ: a run kept after 100 generations
// may go on to 200, or until a fitness is reached.
bool stop_rule_key(const std::string& key)
{
    return key == "evolution.stop_by_gen" || key == "evolution.stop.generations" || key == "evolution.stop.fitness";
}

// Every settings key with its effective value as JSON text.
QJsonObject settings_json()
{
    QJsonObject out;
    Settings::inst()->visit_keys([&](const char* key, const std::string& json) {
        out[key] = QString::fromStdString(json);
    });
    return out;
}

// Whether text that is not JSON was meant to be a checkpoint: one cut short
// or damaged on its way still shows the start or the keys this program
// writes.
bool looks_like_checkpoint(const std::string& bytes)
{
    return bytes.compare(0, 13, "{\"checksum\":\"") == 0 || bytes.find("\"completed_generations\":") != std::string::npos ||
           bytes.find("\"generator\":\"") != std::string::npos;
}

bool same_bits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same_bits(const Stats& a, const Stats& b)
{
    return same_bits(a.max, b.max) && same_bits(a.min, b.min) && same_bits(a.average, b.average);
}

// The counts every generation leaves, checked before the population is read.
// `where` names an island other than the first ("island 2: ").
void check_counts(const Reader& r, const std::string& where, uint64_t adults, uint64_t children, uint64_t parents)
{
    const Settings& s = *Settings::inst();
    const auto count = [](uint64_t n) { return std::to_string(n); };
    if (adults != s._individual_count)
        r.damaged(where + count(adults) + " adults, the settings give " + count(s._individual_count) +
                  " (\"population.size\")");
    if (children != s._children_count)
        r.damaged(where + count(children) + " children, the settings give " + count(s._children_count) +
                  " (\"evolution.adult_sel_strat_settings.children_count\")");
    if (parents != s._parent_count)
        r.damaged(where + count(parents) + " parents, the settings give " + count(s._parent_count) +
                  " (\"population.parent_count\")");
}

void check_networks(const Reader& r, const std::string& where, const std::vector<std::unique_ptr<Individual>>& list,
                    const char* what)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string why = list[i]->settings_mismatch();
        if (!why.empty())
            r.damaged(where + what + std::to_string(i) + ": " + why);
    }
}

void check_population(const Reader& r, const std::string& where, const PopulationState& p, uint64_t completed,
                      uint64_t evaluations)
{
    const auto count = [](uint64_t n) { return std::to_string(n); };
    if (p.generation != completed)
        r.damaged(where + "it counts " + count(completed) +
                  " completed generations but holds a population at generation " + count(p.generation));
    for (uint64_t parent : p.parents)
        if (parent >= p.adults.size())
            r.damaged(where + "parent " + count(parent) + " is not among the " + count(p.adults.size()) + " adults");
    check_networks(r, where, p.adults, "adult ");
    check_networks(r, where, p.children, "child ");
    if (p.evaluations != evaluations)
        r.damaged(where + "the population counts " + count(p.evaluations) + " evaluations, its generation records " +
                  count(evaluations));
}

// A checksum only says that the file is as it was written; what it holds
// must also be a state this program with these settings can have reached:
// the counts every generation leaves, the generations in order, statistics
// that follow from the history, networks the settings build, and the
// restarts and islands the settings ask for.
void check_against_settings(const Reader& r, uint64_t completed, EvolutionState& state, const RunClock& clock,
                            const std::string& path, const std::string& stop_rule_change)
{
    const Settings& s = *Settings::inst();
    const auto count = [](uint64_t n) { return std::to_string(n); };
    // A checkpoint is written after a generation, never before the first.
    if (completed == 0)
        r.damaged("no generation has been completed");
    if (state.history.size() != completed)
        r.damaged("it counts " + count(completed) + " completed generations but holds " +
                  count(state.history.size()) + " generation records");
    const uint64_t islands = state.islands.size() + 1;  // as many as the settings give, read so

    // Every generation tests the adults, and but for the first of a restart
    // the children, on every island; a restart begins once the one before
    // met the stop rule.
    for (size_t i = 0; i < state.history.size(); ++i)
        if (state.history[i].generation != i + 1)
            r.damaged("generation record " + count(i + 1) + " is numbered " + count(state.history[i].generation));
    const RestartCount restarts = number_restarts(state.history, s._search.restarts);
    const bool same_restarts =
        state.restarts_done == restarts.begun_after_first && state.restart_start == restarts.start;
    if (!same_restarts && !stop_rule_change.empty())
        throw CheckpointError(path + ": made with other settings: " + stop_rule_change +
                              ", under which its restarts would have ended elsewhere; with restarts it goes on "
                              "under the stop rule it was made with, with more restarts (\"evolution.restarts\") "
                              "or a higher \"score.restart_enough\"");
    if (!same_restarts || state.champions.size() != restarts.begun_after_first)
        r.damaged("it counts " + count(state.restarts_done) + " restarts begun after generation " +
                  count(state.restart_start) + " with " + count(state.champions.size()) +
                  " leaders kept, its generation records " + count(restarts.begun_after_first) + " after generation " +
                  count(restarts.start));
    using wide = unsigned __int128;
    Stats best{-INFINITY, -INFINITY, -INFINITY}, worst{INFINITY, INFINITY, INFINITY}, sum{0.0f, 0.0f, 0.0f};
    double earlier = 0.0;
    wide per_population = 0;
    for (size_t i = 0; i < state.history.size(); ++i) {
        const GenerationRecord& record = state.history[i];
        const std::string at = "generation record " + count(i + 1);
        const bool first_of_restart = i == 0 || state.history[i - 1].restart != record.restart;
        per_population += evaluations_of_generation(first_of_restart);
        const wide evaluations = per_population * islands;
        if (record.evaluations != evaluations)
            r.damaged(at + " counts " + count(record.evaluations) + " evaluations, the settings give " +
                      count(uint64_t(evaluations)));
        const double elapsed = clock.elapsed[i];
        if (!std::isfinite(elapsed) || elapsed < earlier)
            r.damaged(at + " has an elapsed time out of order");
        earlier = elapsed;
        fold_run_stats(best, worst, sum, record.stats);
    }
    check_networks(r, "", state.champions, "leader of restart ");

    check_population(r, "", state.population, completed, uint64_t(per_population));
    for (size_t i = 0; i < state.islands.size(); ++i)
        check_population(r, "island " + count(i + 2) + ": ", state.islands[i], completed, uint64_t(per_population));
    // The last record's statistics: the population's own, or those of every
    // island's adults together.
    Stats last = state.population.current;
    if (!state.islands.empty()) {
        std::vector<const PopulationState*> all{&state.population};
        for (const PopulationState& island : state.islands)
            all.push_back(&island);
        last = {-INFINITY, INFINITY, 0.0f};
        for (const PopulationState* p : all) {
            last.max = std::max(last.max, p->current.max);
            last.min = std::min(last.min, p->current.min);
            last.average += p->current.average;
        }
        last.average /= static_cast<float>(all.size());
    }
    if (!same_bits(last, state.history.back().stats))
        r.damaged("the population's statistics are not those of its last generation record");
    if (!same_bits(best, state.best) || !same_bits(worst, state.worst) || !same_bits(sum, state.sum))
        r.damaged("the run-wide statistics do not follow from the generation records");
}

// How many parents, adults and children a population's lines hold.
struct PopulationCounts {
    uint64_t parents, adults, children;
};

// A population's figures in the header; its counts checked against the
// settings before its lines are read.
PopulationCounts read_population_header(const Reader& r, const QJsonValue& v, const std::string& where,
                                        PopulationState& p)
{
    const std::string name = where.empty() ? "population" : where.substr(0, where.size() - 2);
    const QJsonObject o = r.object(v, name);
    p.generation = r.whole(r.field(o, "generation", name), name + " generation");
    p.evaluations = r.whole(r.field(o, "evaluations", name), name + " evaluations");
    p.current = r.stats(r.field(o, "current", name), name + " current");
    const PopulationCounts counts{r.whole(r.field(o, "parents", name), name + " parents"),
                                  r.whole(r.field(o, "adults", name), name + " adults"),
                                  r.whole(r.field(o, "children", name), name + " children")};
    check_counts(r, where, counts.adults, counts.children, counts.parents);
    return counts;
}

QJsonObject population_header(const Population& p)
{
    return QJsonObject{
        {"generation", double(p.getCurrent_gen())},
        {"evaluations", double(p.evaluations())},
        {"current", stats_json(p.current())},
        {"parents", double(p.parents().size())},
        {"adults", double(p.adults().size())},
        {"children", double(p.children().size())},
    };
}

// Reads a file line by line, each at most MAX_LINE_BYTES, hashing every byte.
class LineReader {
public:
    LineReader(std::istream& in, const Reader& r, std::string what) : _in(in), _r(r), _what(std::move(what)) {}

    // The next line without its newline; false at the end of the file. A
    // last line without a newline is read too (`terminated` says so).
    bool next(std::string& line)
    {
        line.clear();
        _before = _hash;
        for (;;) {
            if (_at == _filled && !refill()) {
                _terminated = false;
                if (line.empty())
                    return false;
                ++_lines;
                return true;
            }
            const char* start = _buffer + _at;
            const char* newline = static_cast<const char*>(std::memchr(start, '\n', _filled - _at));
            const size_t n = newline ? size_t(newline - start) : _filled - _at;
            if (line.size() + n > MAX_LINE_BYTES)
                _r.damaged(_what + " line " + std::to_string(_lines + 1) + " is longer than " +
                           std::to_string(MAX_LINE_BYTES) + " bytes");
            line.append(start, n);
            _hash.add(start, newline ? n + 1 : n);
            _at += newline ? n + 1 : n;
            if (newline) {
                _terminated = true;
                ++_lines;
                return true;
            }
        }
    }
    // Every byte read so far, and the bytes before the last line read.
    const Fnv1a& hash() const { return _hash; }
    const Fnv1a& hash_before_line() const { return _before; }
    bool terminated() const { return _terminated; }
    uint64_t lines() const { return _lines; }

private:
    bool refill()
    {
        _in.read(_buffer, sizeof _buffer);
        _filled = size_t(_in.gcount());
        _at = 0;
        return _filled > 0;
    }

    std::istream& _in;
    const Reader& _r;
    std::string _what;
    char _buffer[1 << 16];
    size_t _at = 0, _filled = 0;
    Fnv1a _hash, _before;
    bool _terminated = true;
    uint64_t _lines = 0;
};

// Hashes what goes to the file.
class HashingSink {
public:
    explicit HashingSink(FileSink& sink) : _sink(sink) {}
    void write(const std::string& piece)
    {
        _hash.add(piece);
        _sink.write(piece);
    }
    const Fnv1a& hash() const { return _hash; }

private:
    FileSink& _sink;
    Fnv1a _hash;
};

void write_individuals(HashingSink& out, const std::vector<std::unique_ptr<Individual>>& list)
{
    for (const auto& individual : list) {
        QJsonObject o;
        o["fitness"] = bits(individual->stored_fitness());
        o["network"] = individual->write_network();
        out.write(compact(o) + "\n");
    }
}

// A population's lines: its parents, adults and children.
void write_population(HashingSink& out, const Population& p)
{
    const std::vector<uint64_t>& parents = p.parents();
    for (size_t i = 0; i < parents.size(); i += PARENTS_PER_LINE) {
        QJsonArray line;
        for (size_t j = i; j < std::min(parents.size(), i + PARENTS_PER_LINE); ++j)
            line.append(double(parents[j]));
        out.write(compact(line) + "\n");
    }
    write_individuals(out, p.adults());
    write_individuals(out, p.children());
}

// A controller file (--save-best) given as a checkpoint is named as one.
void refuse_controller(const std::string& path, const QJsonObject& content)
{
    if (!content.contains("checksum") && !content.contains("population") && content.contains("network"))
        throw CheckpointError(path + ": not a checkpoint but a controller file (--replay reads those)");
}

// What the first line of a file that is not line by line a checkpoint says
// about it: another program's or an earlier format's checkpoint, a controller,
// a damaged checkpoint, or something else.
[[noreturn]] void refuse_foreign(const Reader& r, const std::string& path, std::istream& in,
                                 const QJsonParseError& header_error)
{
    in.clear();
    in.seekg(0);
    std::string bytes;
    char buffer[1 << 16];
    while (bytes.size() < MAX_FOREIGN_BYTES && in.read(buffer, sizeof buffer).gcount() > 0)
        bytes.append(buffer, size_t(in.gcount()));
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes));
    refuse_controller(path, document.object());
    if (looks_like_checkpoint(bytes) && !document.isObject())
        r.damaged("not complete JSON (" + header_error.errorString().toStdString() + " at byte " +
                  std::to_string(header_error.offset) + ")");
    if (!document.isObject())
        throw CheckpointError(path + ": not a checkpoint (no JSON object)");
    throw CheckpointError(path + ": not a checkpoint (no \"program\")");
}

// Reads the first `records` lines of the history file: the run's
// generation records and the seconds at the end of each. Lines after them
// are records of a checkpoint that was never completed.
void read_history(const Reader& r, const std::string& name, std::istream& in, uint64_t records,
                  const std::string& hash, Resumed& resumed)
{
    LineReader lines(in, r, "its history file " + name);
    std::string line;
    Fnv1a kept;
    while (resumed.state.history.size() < records) {
        if (!lines.next(line) || !lines.terminated())
            r.damaged("its history file " + name + " holds " + std::to_string(resumed.state.history.size()) +
                      " of its " + std::to_string(records) + " generation records");
        kept = lines.hash();
        const std::string at = "its history file " + name + " line " + std::to_string(lines.lines());
        const QJsonArray e = r.array(r.line_json(line, at), at);
        if (e.size() != 7)
            r.damaged(at + " does not hold seven values");
        GenerationRecord record;
        record.generation = r.whole(e[0], at + " generation");
        record.stats = {r.from_bits(e[1], at + " max"), r.from_bits(e[2], at + " min"),
                        r.from_bits(e[3], at + " average")};
        record.sigma = r.from_bits(e[4], at + " sigma");
        record.evaluations = r.whole(e[5], at + " evaluations");
        resumed.state.history.push_back(record);
        resumed.clock.elapsed.push_back(r.real(e[6], at + " elapsed"));
    }
    if (kept.text() != hash)
        r.damaged("its history file " + name + " is not the one it was written with");
}

// `history` is null when the history file cannot be opened, for `why`;
// whose checkpoint it is and whether it is whole are said first.
Resumed read_checkpoint(const std::string& path, std::istream& in, const std::string& history_name,
                        std::istream* history, const std::string& why = "")
{
    const Reader r(path);
    LineReader lines(in, r, "its");
    std::string line;
    lines.next(line);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse_foreign(r, path, in, error);
    const QJsonObject header = document.object();

    // Whose checkpoint it is comes first: a foreign file is not "damaged".
    refuse_controller(path, header);
    if (!header.value("program").isString() || !header.value("kind").isString())
        throw CheckpointError(path + ": not a checkpoint (no \"program\")");
    const std::string program = header.value("program").toString().toStdString();
    const std::string version = header.value("version").toString().toStdString();
    if (program != PROGRAM_NAME || version != PROJECT_VERSION)
        throw CheckpointError(path + ": a checkpoint of " + program + " " + version + ", not of " + PROGRAM_NAME +
                              " " + PROJECT_VERSION);
    if (header.value("format").toInt(-1) != CHECKPOINT_FORMAT)
        throw CheckpointError(path + ": checkpoint format " +
                              QString::number(header.value("format").toDouble()).toStdString() +
                              " is not supported (this program reads format " +
                              std::to_string(CHECKPOINT_FORMAT) + ")");

    // The checksum of everything before the last line, which holds it.
    Fnv1a content;
    std::string last = line;
    bool terminated = lines.terminated();
    while (lines.next(line)) {
        content = lines.hash_before_line();
        last.swap(line);
        terminated = lines.terminated();
    }
    if (lines.lines() < 2 || !terminated || last.compare(0, 13, "{\"checksum\":\"") != 0)
        r.damaged("it ends before its checksum (cut short?)");
    if (last + "\n" != checksum_line(content))
        r.damaged("its checksum does not match its content");

    const QJsonObject kept_settings = r.object(r.field(header, "settings", "the file"), "\"settings\"");
    // What a key was and is, as a message says it.
    const auto change = [&](const std::string& key, const std::string& now) {
        const std::string was = kept_settings.value(QString::fromStdString(key)).toString().toStdString();
        return "\"" + key + "\" is " + (was.empty() ? "absent" : was) + " in the checkpoint and " +
               (now.empty() ? "absent" : now) + " now";
    };
    // A run may go on with settings under which it would have come to the
    // same point: more restarts; another stop rule, as long as it ends its
    // restarts where they ended (checked with the records); a share that is
    // enough which no earlier leader reached (a higher one, or none).
    std::string stop_rule_change;
    Settings::inst()->visit_keys([&](const char* key, const std::string& json) {
        const std::string kept = kept_settings.value(key).toString().toStdString();
        if (kept == json || std::string(key) == "evolution.restarts")
            return;
        if (stop_rule_key(key)) {
            stop_rule_change = change(key, json);
            return;
        }
        if (std::string(key) == "score.restart_enough" && !kept.empty() &&
            (json.empty() || std::stod(json) >= std::stod(kept)))
            return;
        std::string why;
        if (std::string(key) == "seed")
            why = "; the run of a seed goes on with that seed (--set seed=" + kept + ")";
        else if (std::string(key) == "score.restart_enough")
            why = "; it may be raised or left out, so that no leader that came before is enough";
        throw CheckpointError(path + ": made with other settings: " + change(key, json) + why);
    });

    Resumed resumed;
    EvolutionState& state = resumed.state;
    std::vector<PopulationState*> populations{&state.population};
    std::vector<PopulationCounts> counts{
        read_population_header(r, r.field(header, "population", "the file"), "", state.population)};
    const QJsonArray islands = r.array(r.field(header, "islands", "the file"), "\"islands\"");
    if (uint64_t(islands.size()) + 1 != Settings::inst()->_search.islands)
        r.damaged(std::to_string(islands.size() + 1) + " islands, the settings give " +
                  std::to_string(Settings::inst()->_search.islands) + " (\"evolution.islands.count\")");
    state.islands.resize(size_t(islands.size()));
    for (int i = 0; i < islands.size(); ++i) {
        populations.push_back(&state.islands[size_t(i)]);
        counts.push_back(read_population_header(r, islands[i], "island " + std::to_string(i + 2) + ": ",
                                                state.islands[size_t(i)]));
    }
    const QJsonObject restarts = r.object(r.field(header, "restarts", "the file"), "\"restarts\"");
    state.restarts_done = r.whole(r.field(restarts, "done", "restarts"), "restarts done");
    state.restart_start = r.whole(r.field(restarts, "start", "restarts"), "restarts start");
    const uint64_t leaders = r.whole(r.field(restarts, "leaders", "restarts"), "restarts leaders");
    const uint64_t restarts_now = Settings::inst()->_search.restarts;
    if (state.restarts_done >= restarts_now)
        throw CheckpointError(path + ": made with other settings: \"evolution.restarts\" is " +
                              kept_settings.value("evolution.restarts").toString().toStdString() +
                              " in the checkpoint and " + std::to_string(restarts_now) + " now, and it has begun " +
                              std::to_string(state.restarts_done + 1) + " runs");
    if (leaders != state.restarts_done)
        r.damaged("it keeps " + std::to_string(leaders) + " leaders of " + std::to_string(state.restarts_done) +
                  " finished restarts");
    for (PopulationState* p : populations)
        p->generation_offset = state.restart_start;

    const QJsonObject statistics = r.object(r.field(header, "statistics", "the file"), "\"statistics\"");
    state.best = r.stats(r.field(statistics, "best", "statistics"), "statistics best");
    state.worst = r.stats(r.field(statistics, "worst", "statistics"), "statistics worst");
    state.sum = r.stats(r.field(statistics, "sum", "statistics"), "statistics sum");
    const uint64_t completed = r.whole(r.field(header, "completed_generations", "the file"), "completed generations");
    const QJsonObject kept_history = r.object(r.field(header, "history", "the file"), "\"history\"");
    const uint64_t records = r.whole(r.field(kept_history, "records", "history"), "history records");
    const std::string history_hash = r.text(r.field(kept_history, "hash", "history"), "history hash");
    if (records != completed)
        r.damaged("it counts " + std::to_string(completed) + " completed generations and " +
                  std::to_string(records) + " generation records");

    // The populations line by line after the header, then the leaders of
    // the finished restarts; the checksum line follows.
    in.clear();
    in.seekg(0);
    LineReader body(in, r, "its");
    const auto next_line = [&](const std::string& what) -> const std::string& {
        if (!body.next(line) || body.lines() == lines.lines())
            r.damaged("it ends before " + what);
        return line;
    };
    body.next(line);
    for (size_t i = 0; i < populations.size(); ++i) {
        PopulationState& p = *populations[i];
        const std::string where = i == 0 ? "" : "island " + std::to_string(i + 1) + ": ";
        while (p.parents.size() < counts[i].parents) {
            const std::string at = "line " + std::to_string(body.lines() + 1);
            const QJsonArray list = r.array(r.line_json(next_line(where + "its parents"), at), at);
            if (list.isEmpty() || uint64_t(list.size()) > counts[i].parents - p.parents.size())
                r.damaged(at + " does not hold the parents that are left");
            for (const QJsonValue& v : list)
                p.parents.push_back(r.whole(v, "a parent"));
        }
        for (const auto& [list, count, what] :
             {std::tuple{&p.adults, counts[i].adults, "adult "}, std::tuple{&p.children, counts[i].children, "child "}})
            while (list->size() < count) {
                const std::string at = where + what + std::to_string(list->size());
                list->push_back(r.individual(next_line(at), at));
            }
    }
    while (state.champions.size() < leaders) {
        const std::string at = "leader of restart " + std::to_string(state.champions.size() + 1);
        state.champions.push_back(r.individual(next_line(at), at));
    }
    if (body.next(line) && body.lines() != lines.lines())
        r.damaged("it holds more lines than its population");

    if (!history)
        throw CheckpointError(path + ": its history file " + history_name + " cannot be read (" + why + ")");
    read_history(r, history_name, *history, records, history_hash, resumed);
    check_against_settings(r, completed, state, resumed.clock, path, stop_rule_change);

    std::istringstream generator(r.text(r.field(header, "generator", "the file"), "\"generator\""));
    draws::Generator restored;
    if (!(generator >> restored))
        r.damaged("the generator's state cannot be read");
    Settings& settings = *Settings::inst();
    settings._randomness_source = restored;
    settings._current_gen = completed;
    return resumed;
}

}  // namespace

std::string history_path(const std::string& checkpoint)
{
    const std::string resolved = resolved_path(checkpoint);
    struct stat target {};
    if (stat(resolved.c_str(), &target) == 0 && !S_ISREG(target.st_mode))
        return "";
    return resolved + HISTORY_SUFFIX;
}

// Brings the history file up to the run's records: the first write of a run
// writes it whole, later ones append the records that are new.
std::string CheckpointWriter::sync_history(const std::vector<GenerationRecord>& history, const RunClock& clock)
{
    const auto elapsed = [&](size_t i) { return i < clock.elapsed.size() ? clock.elapsed[i] : 0.0; };
    // A checkpoint that is not a regular file (/dev/null) gets no history
    // file beside it; its records are still hashed.
    const std::string path = history_path(_path);
    const bool beside = !path.empty();
    if (!_history_known || path != _history_path || _history_records > history.size()) {
        Fnv1a hash;
        const auto lines = [&](FileSink* sink) {
            for (size_t i = 0; i < history.size(); ++i) {
                const std::string text = history_line(history[i], elapsed(i));
                hash.add(text);
                if (sink)
                    sink->write(text);
            }
        };
        _history_known = false;
        if (beside) {
            const std::string why = write_whole_file(path, [&](FileSink& sink) { lines(&sink); });
            if (!why.empty())
                return "its history file " + path + ": " + why;
        } else {
            lines(nullptr);
        }
        _history_known = true;
        _history_path = path;
        _history_records = history.size();
        _history_hash = hash.value;
        return "";
    }
    std::string text;
    for (size_t i = _history_records; i < history.size(); ++i)
        text += history_line(history[i], elapsed(i));
    if (beside) {
        const std::string why = append_to_file(path, text);
        if (!why.empty()) {
            _history_known = false;  // written whole next time
            return "its history file " + path + ": " + why;
        }
    }
    Fnv1a hash;
    hash.value = _history_hash;
    hash.add(text);
    _history_hash = hash.value;
    _history_records = history.size();
    return "";
}

std::string CheckpointWriter::save(const Evolution& evolution, const RunClock& clock)
{
    // The records go first: a checkpoint never names records its history
    // file does not hold, while an earlier checkpoint reads only the
    // records it counts.
    const std::string history_failed = sync_history(evolution.history(), clock);
    if (!history_failed.empty())
        return history_failed;

    const Settings& settings = *Settings::inst();
    const Population& p = evolution.population();
    std::ostringstream generator;
    generator << settings._randomness_source;
    Fnv1a history_hash;
    history_hash.value = _history_hash;

    QJsonObject header;
    header["program"] = PROGRAM_NAME;
    header["kind"] = task::KIND;
    header["version"] = PROJECT_VERSION;
    header["format"] = CHECKPOINT_FORMAT;
    header["settings"] = settings_json();
    header["generator"] = QString::fromStdString(generator.str());
    header["completed_generations"] = double(settings._current_gen);
    header["population"] = population_header(p);
    QJsonArray islands;
    for (const auto& island : evolution.islands())
        islands.append(population_header(*island));
    header["islands"] = islands;
    header["restarts"] = QJsonObject{{"done", double(evolution.restarts_done())},
                                     {"start", double(evolution.restart_start())},
                                     {"leaders", double(evolution.champions().size())}};
    header["statistics"] = QJsonObject{
        {"best", stats_json(evolution.global_best())},
        {"worst", stats_json(evolution.global_worst())},
        {"sum", stats_json(evolution.global_sum())},
    };
    header["history"] = QJsonObject{{"records", double(_history_records)},
                                    {"hash", QString::fromStdString(history_hash.text())}};

    return write_whole_file(_path, [&](FileSink& sink) {
        HashingSink out(sink);
        out.write(compact(header) + "\n");
        write_population(out, p);
        for (const auto& island : evolution.islands())
            write_population(out, *island);
        write_individuals(out, evolution.champions());
        sink.write(checksum_line(out.hash()));
    });
}

Resumed load_checkpoint(const std::string& path)
{
    try {
        check_input_file(path);
    } catch (const InputFileError& e) {
        throw CheckpointError(e.what());
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CheckpointError(path + ": cannot open file (" + std::strerror(errno) + ")");
    const std::string history = history_path(path);
    // Anything but a regular file is refused before it is opened for
    // reading: a FIFO without a writer would block for ever.
    std::string why;
    try {
        check_input_file(history);
    } catch (const InputFileError& e) {
        why = e.what();
        why = why.substr(why.find("(") + 1);
        why.pop_back();
    }
    std::ifstream kept;
    if (why.empty()) {
        kept.open(history, std::ios::binary);
        if (!kept)
            why = std::strerror(errno);
    }
    return read_checkpoint(path, in, history, why.empty() ? &kept : nullptr, why);
}

Resumed checkpoint_from_text(const std::string& path, const std::string& bytes, const std::string& history)
{
    std::istringstream in(bytes), kept(history);
    return read_checkpoint(path, in, path + HISTORY_SUFFIX, &kept);
}
