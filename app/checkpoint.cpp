/*
 * Saves a run of evolution as a checkpoint and reads it back so that the run can go on. A
 * checkpoint is a file of lines: a JSON header, the main population, the islands, the leaders of
 * finished restarts and a closing checksum; the generation records go to a history file beside it.
 * Saving brings the history file up to date first, then writes the header with its record count
 * and hash. Loading goes through the checkpoint twice, first to check header and checksum, then to
 * fill the state by the header's counts. No line names the population it belongs to, so writer and
 * reader must keep the same order. The random generator and the generation count live in the
 * shared Settings, which loading changes only after its checks.
 */
#include "app/checkpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

#include "app/atomic_file.h"
#include "app/checkpoint_checks.h"
#include "app/checkpoint_format.h"
#include "engine/input_file.h"
#include "engine/settings.h"
#include "engine/task_contract.h"

// The file's own parts, in a namespace of their own so that the names of
// the format stay here whatever a unity build puts after this file.
namespace checkpoint_io {
using namespace checkpoint_format;
namespace {

// Every settings key with its effective value as JSON text.
QJsonObject settings_json()
{
    // Each value is stored as a JSON string that holds JSON text, not as a nested value: a setting
    // of 5 is kept as "5".
    QJsonObject out;
    Settings::inst()->visit_keys([&](const char* key, const std::string& json) {
        out[key] = QString::fromStdString(json);
    });
    return out;
}

// How many parents, adults and children a population's lines hold.
struct PopulationCounts {
    // The order of these fields matters: read_population_header fills them by position, and all
    // three have the same type, so a swap would compile unnoticed.
    uint64_t parents, adults, children;
};

// A population's figures in the header; its counts checked against the
// settings before its lines are read.
PopulationCounts read_population_header(const Reader& r, const QJsonValue& v, const std::string& where,
                                        PopulationState& p)
{
    // `where` is the prefix for messages, either empty or ending in ": ". Cutting its last two
    // characters gives the bare name: "island 2: " becomes "island 2".
    const std::string name = where.empty() ? "population" : where.substr(0, where.size() - 2);
    const QJsonObject o = r.object(v, name);
    p.generation = r.whole(r.field(o, "generation", name), name + " generation");
    p.evaluations = r.whole(r.field(o, "evaluations", name), name + " evaluations");
    p.current = r.stats(r.field(o, "current", name), name + " current");
    const PopulationCounts counts{r.whole(r.field(o, "parents", name), name + " parents"),
                                  r.whole(r.field(o, "adults", name), name + " adults"),
                                  r.whole(r.field(o, "children", name), name + " children")};
    // The counts steer the loops of read_body, so they are checked here, before a line is read by
    // them. The arguments go adults, children, parents, unlike the order in PopulationCounts.
    checkpoint_checks::check_counts(r, where, counts.adults, counts.children, counts.parents);
    return counts;
}

// Counterpart of read_population_header, which needs each of these keys. JSON numbers are doubles
// here, so whole numbers stay exact up to 2^53.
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

// One individual per line, as read_body takes them. Everything goes through the HashingSink, so
// that the checksum covers it. The pointers in the list must not be null.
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
    // The parents are split over several lines. With 10 parents and 4 to a line, the lines would
    // hold 4, 4 and 2; with none, no line is written, and read_body expects none for a count of 0.
    for (size_t i = 0; i < parents.size(); i += PARENTS_PER_LINE) {
        QJsonArray line;
        for (size_t j = i; j < std::min(parents.size(), i + PARENTS_PER_LINE); ++j)
            line.append(double(parents[j]));
        out.write(compact(line) + "\n");
    }
    // Adults before children: read_body tells them apart only by this order and the counts in the
    // header.
    write_individuals(out, p.adults());
    write_individuals(out, p.children());
}

// A controller file (--save-best) given as a checkpoint is named as one.
void refuse_controller(const std::string& path, const QJsonObject& content)
{
    // A checkpoint's header has "population", and its "checksum" stands on the last line, so a
    // "network" without either of them marks a controller. An empty object passes.
    if (!content.contains("checksum") && !content.contains("population") && content.contains("network"))
        throw CheckpointError(path + ": not a checkpoint but a controller file (--replay reads those)");
}

// What the first line of a file that is not line by line a checkpoint says
// about it: another program's or an earlier format's checkpoint, a controller,
// a damaged checkpoint, or something else.
[[noreturn]] void refuse_foreign(const Reader& r, const std::string& path, std::istream& in,
                                 const QJsonParseError& header_error)
{
    // The stream may have reached its end while the first line was read. Its state is cleared
    // first, because seeking fails on a stream in a failed state.
    in.clear();
    in.seekg(0);
    std::string bytes;
    char buffer[1 << 16];
    // The last, partly filled read puts the stream in a failed state but still counts its bytes,
    // so the loop tests gcount() and not the stream. The limit is tested before each read, so the
    // text can exceed it by less than one buffer.
    while (bytes.size() < MAX_FOREIGN_BYTES && in.read(buffer, sizeof buffer).gcount() > 0)
        bytes.append(buffer, size_t(in.gcount()));
    // The whole text is parsed this time, since a JSON file of another kind may spread over many
    // lines. For text that is no object, object() is empty and refuse_controller lets it pass.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes));
    refuse_controller(path, document.object());
    // The error comes from parsing the first line alone. That line starts the file, so its offset
    // is also the offset in the file.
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
    // With 0 records nothing is read and `kept` stays a fresh hash, which is also what
    // sync_history stores for an empty history.
    while (resumed.state.history.size() < records) {
        // A line without its line end counts as missing, as an append that was cut short may have
        // left only part of a record.
        if (!lines.next(line) || !lines.terminated())
            r.damaged("its history file " + name + " holds " + std::to_string(resumed.state.history.size()) +
                      " of its " + std::to_string(records) + " generation records");
        // Taken after each counted record, so that lines beyond `records` do not enter the
        // comparison with the header's hash.
        kept = lines.hash();
        const std::string at = "its history file " + name + " line " + std::to_string(lines.lines());
        const QJsonArray e = r.array(r.line_json(line, at), at);
        // The values by position: generation, max, min, average, sigma, evaluations and elapsed
        // seconds. history_line must write them in this order.
        if (e.size() != 7)
            r.damaged(at + " does not hold seven values");
        GenerationRecord record;
        record.generation = r.whole(e[0], at + " generation");
        record.stats = {r.from_bits(e[1], at + " max"), r.from_bits(e[2], at + " min"),
                        r.from_bits(e[3], at + " average")};
        record.sigma = r.from_bits(e[4], at + " sigma");
        record.evaluations = r.whole(e[5], at + " evaluations");
        resumed.state.history.push_back(record);
        // Grows in step with the history, so that one index finds both a record and its time.
        resumed.clock.elapsed.push_back(r.real(e[6], at + " elapsed"));
    }
    // Finds a history file that reads well line by line but belongs to another run or was changed.
    if (kept.text() != hash)
        r.damaged("its history file " + name + " is not the one it was written with");
}

// The first line of a checkpoint of this program, build and format whose
// checksum matches its content; `lines` has read the whole file.
QJsonObject read_header(const Reader& r, const std::string& path, std::istream& in, LineReader& lines)
{
    // The result is not tested: for an empty file `line` stays empty, fails to parse as JSON and
    // ends in refuse_foreign.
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
    // toInt gives -1 for a format that is missing or not a whole number, so both are refused. The
    // message shows the number as it stands, for example 2.5, or 0 when there is none.
    if (header.value("format").toInt(-1) != CHECKPOINT_FORMAT)
        throw CheckpointError(path + ": checkpoint format " +
                              QString::number(header.value("format").toDouble()).toStdString() +
                              " is not supported (this program reads format " +
                              std::to_string(CHECKPOINT_FORMAT) + ")");

    // The checksum of everything before the last line, which holds it.
    Fnv1a content;
    // Reads on to the end of the file. After the loop `last` is the final line and `content` the
    // hash of all lines before it; `terminated` is noted for each line as it is read, since it
    // must describe that last one.
    std::string last = line;
    bool terminated = lines.terminated();
    while (lines.next(line)) {
        content = lines.hash_before_line();
        last.swap(line);
        terminated = lines.terminated();
    }
    // 13 is the length of the text compared. A file of one line is refused too, because its header
    // cannot be its checksum line as well.
    if (lines.lines() < 2 || !terminated || last.compare(0, 13, "{\"checksum\":\"") != 0)
        r.damaged("it ends before its checksum (cut short?)");
    // The line reader leaves out the line end, which checksum_line includes, so it is put back
    // before comparing.
    if (last + "\n" != checksum_line(content))
        r.damaged("its checksum does not match its content");

    return header;
}

// What the header says of the lines after it, with its figures in `state`.
struct Layout {
    // Points into the EvolutionState given to read_layout: the main population first, then the
    // islands, with `counts` in parallel. The state must outlive the layout, and its islands must
    // not be resized while these pointers are in use.
    std::vector<PopulationState*> populations;
    std::vector<PopulationCounts> counts;
    uint64_t leaders = 0;
    uint64_t completed = 0;
    uint64_t records = 0;
    std::string history_hash;
};

Layout read_layout(const Reader& r, const std::string& path, const QJsonObject& header,
                   const QJsonObject& kept_settings, EvolutionState& state)
{
    Layout layout;
    std::vector<PopulationState*>& populations = layout.populations;
    std::vector<PopulationCounts>& counts = layout.counts;
    populations.push_back(&state.population);
    counts.push_back(read_population_header(r, r.field(header, "population", "the file"), "", state.population));
    const QJsonArray islands = r.array(r.field(header, "islands", "the file"), "\"islands\"");
    // The list in the header leaves out the main population, hence the one added.
    checkpoint_checks::check_islands(r, uint64_t(islands.size()) + 1);
    // Resized once, before any pointer to an island is taken; growing the vector in the loop could
    // move the islands and leave earlier pointers dangling.
    state.islands.resize(size_t(islands.size()));
    for (int i = 0; i < islands.size(); ++i) {
        populations.push_back(&state.islands[size_t(i)]);
        // The main population counts as island 1, so the first entry of the list is called "island
        // 2", the same name read_body gives it.
        counts.push_back(read_population_header(r, islands[i], "island " + std::to_string(i + 2) + ": ",
                                                state.islands[size_t(i)]));
    }
    const QJsonObject restarts = r.object(r.field(header, "restarts", "the file"), "\"restarts\"");
    state.restarts_done = r.whole(r.field(restarts, "done", "restarts"), "restarts done");
    state.restart_start = r.whole(r.field(restarts, "start", "restarts"), "restarts start");
    const uint64_t leaders = layout.leaders = r.whole(r.field(restarts, "leaders", "restarts"), "restarts leaders");
    checkpoint_checks::check_restarts_begun(path, kept_settings, state.restarts_done);
    // Each finished restart leaves one leader, and read_body reads that many lines at the end.
    if (leaders != state.restarts_done)
        r.damaged("it keeps " + std::to_string(leaders) + " leaders of " + std::to_string(state.restarts_done) +
                  " finished restarts");
    // The offset is not stored for each population; all of them take the generation at which the
    // current restart began.
    for (PopulationState* p : populations)
        p->generation_offset = state.restart_start;

    const QJsonObject statistics = r.object(r.field(header, "statistics", "the file"), "\"statistics\"");
    state.best = r.stats(r.field(statistics, "best", "statistics"), "statistics best");
    state.worst = r.stats(r.field(statistics, "worst", "statistics"), "statistics worst");
    state.sum = r.stats(r.field(statistics, "sum", "statistics"), "statistics sum");
    const uint64_t completed = layout.completed =
        r.whole(r.field(header, "completed_generations", "the file"), "completed generations");
    const QJsonObject kept_history = r.object(r.field(header, "history", "the file"), "\"history\"");
    const uint64_t records = layout.records = r.whole(r.field(kept_history, "records", "history"), "history records");
    layout.history_hash = r.text(r.field(kept_history, "hash", "history"), "history hash");
    // Each completed generation has one record, so after 40 generations the history must count 40.
    if (records != completed)
        r.damaged("it counts " + std::to_string(completed) + " completed generations and " +
                  std::to_string(records) + " generation records");

    return layout;
}

// The populations line by line after the header, then the leaders of the
// finished restarts; the checksum line, the last of `total_lines`, follows.
void read_body(const Reader& r, std::istream& in, uint64_t total_lines, const Layout& layout, EvolutionState& state)
{
    const std::vector<PopulationState*>& populations = layout.populations;
    const std::vector<PopulationCounts>& counts = layout.counts;
    std::string line;
    // read_header has read the stream to its end, so it is cleared and rewound. The new LineReader
    // counts from 1 again, which makes its numbers comparable with `total_lines`.
    in.clear();
    in.seekg(0);
    LineReader body(in, r, "its");
    const auto next_line = [&](const std::string& what) -> const std::string& {
        if (!body.next(line) || body.lines() == total_lines)
            r.damaged("it ends before " + what);
        return line;
    };
    // Skips the header, which read_header has already parsed and checked.
    body.next(line);
    for (size_t i = 0; i < populations.size(); ++i) {
        PopulationState& p = *populations[i];
        const std::string where = i == 0 ? "" : "island " + std::to_string(i + 1) + ": ";
        while (p.parents.size() < counts[i].parents) {
            const std::string at = "line " + std::to_string(body.lines() + 1);
            const QJsonArray list = r.array(r.line_json(next_line(where + "its parents"), at), at);
            // The loop condition keeps the subtraction from wrapping below zero. With 10 parents
            // announced and 8 read, a line of 3 is refused because only 2 are left.
            if (list.isEmpty() || uint64_t(list.size()) > counts[i].parents - p.parents.size())
                r.damaged(at + " does not hold the parents that are left");
            for (const QJsonValue& v : list)
                p.parents.push_back(r.whole(v, "a parent"));
        }
        // Adults, then children, in the order of write_population. Both are numbered from 0 in
        // messages, as in "island 2: adult 0", while restarts count from 1.
        for (const auto& [list, count, what] :
             {std::tuple{&p.adults, counts[i].adults, "adult "}, std::tuple{&p.children, counts[i].children, "child "}})
            while (list->size() < count) {
                const std::string at = where + what + std::to_string(list->size());
                list->push_back(r.individual(next_line(at), at));
            }
    }
    while (state.champions.size() < layout.leaders) {
        const std::string at = "leader of restart " + std::to_string(state.champions.size() + 1);
        state.champions.push_back(r.individual(next_line(at), at));
    }
    // Only the checksum line may follow the leaders; any other line means that the file holds more
    // than its header announces.
    if (body.next(line) && body.lines() != total_lines)
        r.damaged("it holds more lines than its population");
}

// `history` is null when the history file cannot be opened, for `why`;
// whose checkpoint it is and whether it is whole are said first.
Resumed read_checkpoint(const std::string& path, std::istream& in, const std::string& history_name,
                        std::istream* history, const std::string& why = "")
{
    const Reader r(path);
    LineReader lines(in, r, "its");
    const QJsonObject header = read_header(r, path, in, lines);
    const QJsonObject kept_settings = r.object(r.field(header, "settings", "the file"), "\"settings\"");
    // The text is kept until the end, where check_against_settings needs it together with the
    // restored state.
    const std::string stop_rule_change = checkpoint_checks::settings_change(kept_settings, path);

    Resumed resumed;
    EvolutionState& state = resumed.state;
    const Layout layout = read_layout(r, path, header, kept_settings, state);
    read_body(r, in, lines.lines(), layout, state);

    if (!history)
        throw CheckpointError(path + ": its history file " + history_name + " cannot be read (" + why + ")");
    read_history(r, history_name, *history, layout.records, layout.history_hash, resumed);
    checkpoint_checks::check_against_settings(r, layout.completed, state, resumed.clock, path, stop_rule_change);

    std::istringstream generator(r.text(r.field(header, "generator", "the file"), "\"generator\""));
    draws::Generator restored;
    if (!(generator >> restored))
        r.damaged("the generator's state cannot be read");
    // The shared settings are changed last, when nothing after this can refuse the file, so a
    // refused checkpoint leaves the generator and the generation count as they were.
    Settings& settings = *Settings::inst();
    settings._randomness_source = restored;
    settings._current_gen = layout.completed;
    return resumed;
}

}  // namespace
}  // namespace checkpoint_io

std::string history_path(const std::string& checkpoint)
{
    // The history file stands beside the file a symbolic link leads to, not beside the link, so
    // the same history is found through either name. A checkpoint that does not exist yet gets a
    // path as well.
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
    using namespace checkpoint_io;
    // A record without a time in the clock is written with 0 seconds.
    const auto elapsed = [&](size_t i) { return i < clock.elapsed.size() ? clock.elapsed[i] : 0.0; };
    // A checkpoint that is not a regular file (/dev/null) gets no history
    // file beside it; its records are still hashed.
    const std::string path = history_path(_path);
    const bool beside = !path.empty();
    // The file is written whole when nothing is known of it, when the path has changed, or when
    // the run has fewer records than were written. Otherwise what it holds is taken as the start
    // of this history.
    if (!_history_known || path != _history_path || _history_records > history.size()) {
        Fnv1a hash;
        // Hashes the records while writing them, or only hashes them when there is no sink. It
        // must run once for each hash, as a second run would add the records again.
        const auto lines = [&](FileSink* sink) {
            for (size_t i = 0; i < history.size(); ++i) {
                const std::string text = history_line(history[i], elapsed(i));
                hash.add(text);
                if (sink)
                    sink->write(text);
            }
        };
        // Cleared before writing, so that after a failure the next call starts afresh instead of
        // appending to a file in an unknown state.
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
    // Only the new records: with 40 written and 42 in the history, those at index 40 and 41. When
    // none are new the text is empty and the hash stays the same.
    for (size_t i = _history_records; i < history.size(); ++i)
        text += history_line(history[i], elapsed(i));
    if (beside) {
        const std::string why = append_to_file(path, text);
        // A failed append may have left part of a record in the file, so appending again after it
        // would spoil the history.
        if (!why.empty()) {
            _history_known = false;  // written whole next time
            return "its history file " + path + ": " + why;
        }
    }
    // The hash goes on from its stored value, which gives the same result as hashing the whole
    // file without reading it again.
    Fnv1a hash;
    hash.value = _history_hash;
    hash.add(text);
    _history_hash = hash.value;
    _history_records = history.size();
    return "";
}

std::string CheckpointWriter::save(const Evolution& evolution, const RunClock& clock)
{
    using namespace checkpoint_io;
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
    // Loading refuses a checkpoint whose completed generations differ from its history records, so
    // save must be called when the history has one record for each generation counted here.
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
    // Set by sync_history just above, so the count and the hash describe the history file as it
    // now stands.
    header["history"] = QJsonObject{{"records", double(_history_records)},
                                    {"hash", QString::fromStdString(history_hash.text())}};

    // Written in pieces, so the whole text is never held in memory. The order, main population,
    // islands, leaders, is the one read_body follows.
    return write_whole_file(_path, [&](FileSink& sink) {
        HashingSink out(sink);
        out.write(compact(header) + "\n");
        write_population(out, p);
        for (const auto& island : evolution.islands())
            write_population(out, *island);
        write_individuals(out, evolution.champions());
        // Goes straight to the sink and not through `out`, because the checksum covers only the
        // lines before it.
        sink.write(checksum_line(out.hash()));
    });
}

Resumed load_checkpoint(const std::string& path)
{
    using namespace checkpoint_io;
    // Turned into a CheckpointError, so that callers meet one kind of error for a checkpoint that
    // cannot be used.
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
    // A history file that cannot be used is not refused here; the reason is kept, so that
    // read_checkpoint can first say whether the checkpoint itself is at fault.
    try {
        check_input_file(history);
    } catch (const InputFileError& e) {
        why = e.reason();
    }
    std::ifstream kept;
    if (why.empty()) {
        kept.open(history, std::ios::binary);
        if (!kept)
            why = std::strerror(errno);
    }
    // A null stream goes with a reason that is not empty, and read_checkpoint puts that reason in
    // its message.
    return read_checkpoint(path, in, history, why.empty() ? &kept : nullptr, why);
}

Resumed checkpoint_from_text(const std::string& path, const std::string& bytes, const std::string& history)
{
    using namespace checkpoint_io;
    // Both texts are read from memory through the same checks as files; `path` gives the names
    // used in messages. As with load_checkpoint, success replaces the generator and the generation
    // count in the shared settings.
    std::istringstream in(bytes), kept(history);
    return read_checkpoint(path, in, path + HISTORY_SUFFIX, &kept);
}
