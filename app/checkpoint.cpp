#include "checkpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "atomic_file.h"
#include "controller_json.h"
#include "input_file.h"
#include "settings.h"
#include "task.h"

namespace {

constexpr int CHECKPOINT_FORMAT = 1;
// A population of millions takes gigabytes in memory, less on disk.
constexpr uint64_t MAX_CHECKPOINT_BYTES = uint64_t(4) << 30;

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

QJsonArray individuals_json(const std::vector<std::unique_ptr<Individual>>& list)
{
    QJsonArray out;
    for (const auto& individual : list) {
        QJsonObject o;
        o["fitness"] = bits(individual->stored_fitness());
        o["network"] = individual->write_network();
        out.append(o);
    }
    return out;
}

// FNV-1a over the file's content without its checksum: a damaged file does
// not pass for a checkpoint.
QString checksum(const QJsonObject& content)
{
    uint64_t hash = 1469598103934665603ull;
    for (const char c : QJsonDocument(content).toJson(QJsonDocument::Compact)) {
        hash ^= uint8_t(c);
        hash *= 1099511628211ull;
    }
    return QString::number(hash, 16);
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
    std::vector<std::unique_ptr<Individual>> individuals(const QJsonValue& v, const std::string& where) const
    {
        std::vector<std::unique_ptr<Individual>> out;
        const QJsonArray a = array(v, where);
        for (int i = 0; i < a.size(); ++i) {
            const std::string at = where + " " + std::to_string(i);
            const QJsonObject o = object(a[i], at);
            try {
                const QJsonArray network = controller_json::array(o, "network", at);
                out.push_back(Individual::read_network(network));
            } catch (const ControllerError& e) {
                damaged(at + ": " + e.what());
            }
            out.back()->restore_fitness(from_bits(field(o, "fitness", at), at + " fitness"));
        }
        return out;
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

// A checksum only says that the file is as it was written; what it holds
// must also be a state this program with these settings can have reached:
// the counts every generation leaves, the generations in order, statistics
// that follow from the history, and networks the settings build.
void check_against_settings(const Reader& r, uint64_t completed, const EvolutionState& state, const RunClock& clock)
{
    const Settings& s = *Settings::inst();
    const PopulationState& p = state.population;
    const auto count = [](uint64_t n) { return std::to_string(n); };
    // A checkpoint is written after a generation, never before the first.
    if (completed == 0)
        r.damaged("no generation has been completed");
    if (state.history.size() != completed || p.generation != completed)
        r.damaged("it counts " + count(completed) + " completed generations but holds " +
                  count(state.history.size()) + " generation records and a population at generation " +
                  count(p.generation));
    if (p.adults.size() != s._individual_count)
        r.damaged(count(p.adults.size()) + " adults, the settings give " + count(s._individual_count) +
                  " (\"population.size\")");
    if (p.children.size() != s._children_count)
        r.damaged(count(p.children.size()) + " children, the settings give " + count(s._children_count) +
                  " (\"evolution.adult_sel_strat_settings.children_count\")");
    if (p.parents.size() != s._parent_count)
        r.damaged(count(p.parents.size()) + " parents, the settings give " + count(s._parent_count) +
                  " (\"population.parent_count\")");
    for (uint64_t parent : p.parents)
        if (parent >= p.adults.size())
            r.damaged("parent " + count(parent) + " is not among the " + count(p.adults.size()) + " adults");
    for (const auto& [list, what] : {std::pair{&p.adults, "adult "}, std::pair{&p.children, "child "}})
        for (size_t i = 0; i < list->size(); ++i) {
            const std::string why = (*list)[i]->settings_mismatch();
            if (!why.empty())
                r.damaged(what + count(i) + ": " + why);
        }

    // Every generation tests the adults, and from the second on the children.
    using wide = unsigned __int128;
    Stats best{-INFINITY, -INFINITY, -INFINITY}, worst{INFINITY, INFINITY, INFINITY}, sum{0.0f, 0.0f, 0.0f};
    double earlier = 0.0;
    for (size_t i = 0; i < state.history.size(); ++i) {
        const GenerationRecord& record = state.history[i];
        const std::string at = "generation record " + count(i + 1);
        if (record.generation != i + 1)
            r.damaged(at + " is numbered " + count(record.generation));
        const wide evaluations = wide(s._individual_count) + wide(i) * (wide(s._individual_count) + s._children_count);
        if (record.evaluations != evaluations)
            r.damaged(at + " counts " + count(record.evaluations) + " evaluations, the settings give " +
                      count(uint64_t(evaluations)));
        const double elapsed = clock.elapsed[i];
        if (!std::isfinite(elapsed) || elapsed < earlier)
            r.damaged(at + " has an elapsed time out of order");
        earlier = elapsed;
        const auto fold = [](float& high, float& low, float& total, float value) {
            high = std::max(high, value);
            low = std::min(low, value);
            total += value;
        };
        fold(best.max, worst.max, sum.max, record.stats.max);
        fold(best.min, worst.min, sum.min, record.stats.min);
        fold(best.average, worst.average, sum.average, record.stats.average);
    }
    if (p.evaluations != state.history.back().evaluations)
        r.damaged("the population counts " + count(p.evaluations) + " evaluations, its last record " +
                  count(state.history.back().evaluations));
    if (!same_bits(p.current, state.history.back().stats))
        r.damaged("the population's statistics are not those of its last generation record");
    if (!same_bits(best, state.best) || !same_bits(worst, state.worst) || !same_bits(sum, state.sum))
        r.damaged("the run-wide statistics do not follow from the generation records");
}

}  // namespace

std::string save_checkpoint(const std::string& path, const Evolution& evolution, const RunClock& clock)
{
    const Settings& settings = *Settings::inst();
    const Population& p = evolution.population();

    QJsonObject population;
    population["generation"] = double(evolution.history().size());
    population["evaluations"] = double(p.evaluations());
    population["current"] = stats_json(p.current());
    QJsonArray parents;
    for (uint64_t i : p.parents())
        parents.append(double(i));
    population["parents"] = parents;
    population["adults"] = individuals_json(p.adults());
    population["children"] = individuals_json(p.children());

    QJsonArray history;
    for (size_t i = 0; i < evolution.history().size(); ++i) {
        const GenerationRecord& r = evolution.history()[i];
        history.append(QJsonArray{double(r.generation), bits(r.stats.max), bits(r.stats.min),
                                  bits(r.stats.average), bits(r.sigma), double(r.evaluations),
                                  i < clock.elapsed.size() ? clock.elapsed[i] : 0.0});
    }

    std::ostringstream generator;
    generator << settings._randomness_source;

    QJsonObject content;
    content["program"] = PROGRAM_NAME;
    content["kind"] = task::KIND;
    content["version"] = PROJECT_VERSION;
    content["format"] = CHECKPOINT_FORMAT;
    content["settings"] = settings_json();
    content["generator"] = QString::fromStdString(generator.str());
    content["completed_generations"] = double(settings._current_gen);
    content["population"] = population;
    content["statistics"] = QJsonObject{
        {"best", stats_json(evolution.global_best())},
        {"worst", stats_json(evolution.global_worst())},
        {"sum", stats_json(evolution.global_sum())},
    };
    content["history"] = history;
    content["checksum"] = checksum(content);
    return write_whole_file(path, QJsonDocument(content).toJson(QJsonDocument::Compact).toStdString() + "\n");
}

Resumed load_checkpoint(const std::string& path)
{
    std::string bytes;
    try {
        bytes = read_input_file(path, MAX_CHECKPOINT_BYTES, "a checkpoint");
    } catch (const InputFileError& e) {
        throw CheckpointError(e.what());
    }
    return checkpoint_from_text(path, bytes);
}

Resumed checkpoint_from_text(const std::string& path, const std::string& bytes)
{
    const Reader r(path);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        if (looks_like_checkpoint(bytes))
            r.damaged("not complete JSON (" + error.errorString().toStdString() + " at byte " +
                      std::to_string(error.offset) + ")");
        throw CheckpointError(path + ": not a checkpoint (no JSON object)");
    }
    QJsonObject content = document.object();

    // Whose checkpoint it is comes first: a foreign file is not "damaged".
    if (!content.contains("checksum") && !content.contains("population") && content.contains("network"))
        throw CheckpointError(path + ": not a checkpoint but a controller file (--replay reads those)");
    if (!content.value("program").isString() || !content.value("kind").isString() || !content.contains("checksum"))
        throw CheckpointError(path + ": not a checkpoint (no \"program\")");
    const QJsonValue kept_sum = content.take("checksum");
    if (!kept_sum.isString() || kept_sum.toString() != checksum(content))
        r.damaged("its checksum does not match its content");
    const std::string program = content.value("program").toString().toStdString();
    const std::string version = content.value("version").toString().toStdString();
    if (program != PROGRAM_NAME || version != PROJECT_VERSION)
        throw CheckpointError(path + ": a checkpoint of " + program + " " + version + ", not of " + PROGRAM_NAME +
                              " " + PROJECT_VERSION);
    if (content.value("format").toInt(-1) != CHECKPOINT_FORMAT)
        throw CheckpointError(path + ": checkpoint format " +
                              QString::number(content.value("format").toDouble()).toStdString() +
                              " is not supported (this program reads format " + std::to_string(CHECKPOINT_FORMAT) + ")");

    const QJsonObject kept_settings = r.object(r.field(content, "settings", "the file"), "\"settings\"");
    Settings::inst()->visit_keys([&](const char* key, const std::string& json) {
        const QString kept = kept_settings.value(key).toString();
        if (!stop_rule_key(key) && kept.toStdString() != json)
            throw CheckpointError(path + ": made with other settings: \"" + key + "\" is " +
                                  (kept_settings.contains(key) ? kept.toStdString() : "absent") +
                                  " in the checkpoint and " + (json.empty() ? "absent" : json) + " now");
    });

    Resumed resumed;
    EvolutionState& state = resumed.state;
    const QJsonObject population = r.object(r.field(content, "population", "the file"), "\"population\"");
    state.population.generation = r.whole(r.field(population, "generation", "population"), "population generation");
    state.population.evaluations =
        r.whole(r.field(population, "evaluations", "population"), "population evaluations");
    state.population.current = r.stats(r.field(population, "current", "population"), "population current");
    for (const QJsonValue& v : r.array(r.field(population, "parents", "population"), "parents"))
        state.population.parents.push_back(r.whole(v, "a parent"));
    state.population.adults = r.individuals(r.field(population, "adults", "population"), "adult");
    state.population.children = r.individuals(r.field(population, "children", "population"), "child");

    const QJsonObject statistics = r.object(r.field(content, "statistics", "the file"), "\"statistics\"");
    state.best = r.stats(r.field(statistics, "best", "statistics"), "statistics best");
    state.worst = r.stats(r.field(statistics, "worst", "statistics"), "statistics worst");
    state.sum = r.stats(r.field(statistics, "sum", "statistics"), "statistics sum");

    for (const QJsonValue& v : r.array(r.field(content, "history", "the file"), "\"history\"")) {
        const QJsonArray e = r.array(v, "a history entry");
        if (e.size() != 7)
            r.damaged("a history entry does not hold seven values");
        GenerationRecord record;
        record.generation = r.whole(e[0], "a generation");
        record.stats = {r.from_bits(e[1], "max"), r.from_bits(e[2], "min"), r.from_bits(e[3], "average")};
        record.sigma = r.from_bits(e[4], "sigma");
        record.evaluations = r.whole(e[5], "evaluations");
        state.history.push_back(record);
        resumed.clock.elapsed.push_back(r.real(e[6], "elapsed"));
    }

    const uint64_t completed = r.whole(r.field(content, "completed_generations", "the file"), "completed generations");
    check_against_settings(r, completed, state, resumed.clock);

    std::istringstream generator(r.text(r.field(content, "generator", "the file"), "\"generator\""));
    draws::Generator restored;
    if (!(generator >> restored))
        r.damaged("the generator's state cannot be read");
    Settings& settings = *Settings::inst();
    settings._randomness_source = restored;
    settings._current_gen = completed;
    return resumed;
}
