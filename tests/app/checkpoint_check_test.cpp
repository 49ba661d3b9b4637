// Checkpoints edited by hand, with their checksum made to match again: the
// real programs trust a checkpoint only once its content fits its settings,
// and refuse anything else as damaged, naming what is wrong.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <functional>
#include <optional>

#include "tests/app/child.h"
#include "tests/app/program_run.h"

namespace progress_test {
namespace checked_checkpoint {
namespace {

// FNV-1a, as the programs hash a checkpoint's content and its history.
QString fnv1a(const std::string& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (const char c : bytes) {
        // The byte goes in before the multiplication, which is what sets FNV-1a apart from FNV-1.
        // The cast keeps bytes from 0x80 up from being sign-extended over the whole hash, and the
        // product wraps modulo 2^64.
        hash ^= uint8_t(c);
        hash *= 1099511628211ull;
    }
    // Lower-case hex without leading zeros, so the text can be shorter than 16 digits.
    return QString::number(hash, 16);
}

using cli::lines_of;

// Takes a line holding either an object or an array. A line that does not parse comes back as an
// empty array, not as an error.
QJsonValue json_line(const std::string& line)
{
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line));
    return d.isObject() ? QJsonValue(d.object()) : QJsonValue(d.array());
}

// The inverse of json_line for one line. Qt keeps object keys sorted, so equal content gives equal
// bytes, which the hashes depend on.
std::string compact(const QJsonValue& v)
{
    const QJsonDocument d = v.isObject() ? QJsonDocument(v.toObject()) : QJsonDocument(v.toArray());
    return d.toJson(QJsonDocument::Compact).toStdString() + "\n";
}

// A kept run: the checkpoint and its history file.
struct Kept {
    std::string checkpoint, history;
};

// The kept run as one object, easy to edit: the checkpoint's first line,
// with the population's "parents", "adults" and "children" as arrays of the
// lines that follow it, and "history" as the array of the history file's
// records.
QJsonObject unpack(const Kept& kept)
{
    // The lines are taken with at(), so a checkpoint with fewer lines than its counts promise
    // throws here instead of reading past the end.
    const std::vector<std::string> lines = lines_of(kept.checkpoint);
    QJsonObject content = json_line(lines.at(0)).toObject();
    QJsonObject population = content["population"].toObject();
    size_t next = 1;
    QJsonArray parents;
    // The parents may be spread over several lines, each an array of some of them, so lines are
    // read until the count in the first line is reached. With a count of 0 no line is consumed.
    while (parents.size() < population["parents"].toInt())
        for (const QJsonValue& v : json_line(lines.at(next++)).toArray())
            parents.append(v);
    population["parents"] = parents;
    for (const char* key : {"adults", "children"}) {
        QJsonArray list;
        // Adults and children take one line each, adults first; `next` runs on from the parents,
        // so the order of the keys is the order in the file.
        for (int i = population[key].toInt(); i > 0; --i)
            list.append(json_line(lines.at(next++)));
        population[key] = list;
    }
    // Qt's JSON values are copies: a changed inner object has no effect until it is stored back in
    // its parent. The edits below follow the same pattern.
    content["population"] = population;
    QJsonArray history;
    for (const std::string& line : lines_of(kept.history))
        history.append(json_line(line));
    // Takes the place of the record count and hash that stand here in the file; pack() works both
    // out again.
    content["history"] = history;
    return content;
}

// The files of an unpacked run, with their hashes made to match.
Kept pack(QJsonObject content)
{
    Kept kept;
    for (const QJsonValue& record : content["history"].toArray())
        kept.history += compact(record);
    // Needs the complete history text, so it comes after the loop. The checkpoint holds only the
    // count and the hash, which tie it to its history file.
    content["history"] = QJsonObject{{"records", content["history"].toArray().size()}, {"hash", fnv1a(kept.history)}};
    QJsonObject population = content["population"].toObject();
    const QJsonArray parents = population["parents"].toArray();
    // Without parents there is no line at all, not an empty array, matching unpack(), which reads
    // none for a count of 0.
    std::string body = parents.isEmpty() ? "" : compact(parents);
    for (const char* key : {"adults", "children"}) {
        const QJsonArray list = population[key].toArray();
        for (const QJsonValue& v : list)
            body += compact(v);
        // The count is taken from the edited list, so it agrees with the lines written. Emptied
        // children give a count of 0 and no lines, which leaves the settings as the only thing
        // they contradict.
        population[key] = list.size();
    }
    population["parents"] = parents.size();
    content["population"] = population;
    kept.checkpoint = compact(content) + body;
    // The checksum covers all the text before its own line, so it has to be computed last, once
    // the header and body are joined.
    kept.checkpoint += "{\"checksum\":\"" + fnv1a(kept.checkpoint).toStdString() + "\"}\n";
    return kept;
}

using Edit = std::function<void(QJsonObject& content)>;

// The kept run with `edit` applied and its hashes made to match.
Kept edited(const Kept& kept, const Edit& edit)
{
    QJsonObject content = unpack(kept);
    edit(content);
    return pack(content);
}

// Changes the population object's `key` array.
Edit population_list(const char* key, const std::function<void(QJsonArray&)>& change)
{
    // `change` is captured by value because the returned edit runs after this function has ended.
    // `key` is kept as a bare pointer, so it must be a string literal or live as long as the edit.
    return [key, change](QJsonObject& content) {
        QJsonObject population = content["population"].toObject();
        QJsonArray list = population[key].toArray();
        change(list);
        population[key] = list;
        content["population"] = population;
    };
}

// Changes the network of adult 0.
Edit first_network(const std::function<void(QJsonArray& layers)>& change)
{
    // Builds on population_list and adds two more levels of copying out and storing back: the
    // layers into the adult, the adult into the list. It needs at least one adult.
    return population_list("adults", [change](QJsonArray& adults) {
        QJsonObject adult = adults[0].toObject();
        QJsonArray layers = adult["network"].toArray();
        change(layers);
        adult["network"] = layers;
        adults[0] = adult;
    });
}

// The name is also the file name of the edited checkpoint in the temporary folder, so it must be
// unique within a test and hold no slash.
struct Case {
    std::string name;
    Edit edit;
    std::string message;  // after "PATH: damaged checkpoint: "
};

// A test calls keep() first, which runs the real program once and fills the fields below; the
// resumes then start from edited copies of that one run.
class CheckedCheckpoint : public testing::Test {
protected:
    // A finished run of three generations kept by `program` with `sets`.
    void keep(const Program& p, const std::vector<std::string>& sets = {})
    {
        program = p;
        write_settings(program, dir / "run.json", 3);
        // The resumes reuse these arguments, so they see the settings the run was kept with and a
        // refusal comes from the edit, not from a difference in settings.
        common = {dir / "run.json", "--headless"};
        for (const std::string& set : sets)
            common.insert(common.end(), {"--set", set});
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--log", dir / "kept.log", "--checkpoint", dir / "kept"});
        Child run(program.path, args, dir / "kept.out", dir / "kept.err");
        ASSERT_EQ(run.wait(), 0) << read_text(dir / "kept.err");
        kept = {read_text(dir / "kept"), read_text(dir / "kept.history")};
    }

    // Resumes every case's edited checkpoint: each is refused with its
    // message and exit status 2, and nothing runs.
    void expect_refused(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string file = dir / c.name;
            // Starts from the untouched run each time, so the edits of earlier cases do not add
            // up.
            const Kept changed = edited(kept, c.edit);
            // The stream is a temporary, closed and flushed at the end of the statement, so the
            // file is complete before the child starts.
            std::ofstream(file) << changed.checkpoint;
            std::ofstream(file + ".history") << changed.history;
            std::vector<std::string> args = common;
            args.insert(args.end(), {"--log", dir / "resumed.log", "--resume", file});
            Child child(program.path, args, dir / "resumed.out", dir / "resumed.err");
            EXPECT_EQ(child.wait(), 2);
            // The whole error output is compared, so a second line or a different first complaint
            // fails too. An edit must therefore break just the rule it is meant for, or one
            // checked before the others.
            EXPECT_EQ(read_text(dir / "resumed.err"),
                      program.command + ": " + file + ": damaged checkpoint: " + c.message + "\n");
            EXPECT_EQ(read_text(dir / "resumed.out"), "");
        }
    }

    cli::TempDir dir;
    Program program;
    std::vector<std::string> common;
    Kept kept;
};

TEST_F(CheckedCheckpoint, EditedTrackerCheckpointsAreRefused)
{
    keep(programs()[0]);
    // An edit that changes nothing must give back the same bytes. Otherwise the cases below could
    // be refused for how the test writes files rather than for what it changed.
    const Kept same = edited(kept, [](QJsonObject&) {});
    ASSERT_EQ(same.checkpoint, kept.checkpoint) << "the test does not write checkpoints as the program does";
    ASSERT_EQ(same.history, kept.history);
    expect_refused({
        {"no_children", population_list("children", [](QJsonArray& c) { c = QJsonArray(); }),
         "0 children, the settings give 60 (\"evolution.adult_sel_strat_settings.children_count\")"},
        {"one_adult", population_list("adults", [](QJsonArray& a) { a = QJsonArray{a[0]}; }),
         "1 adults, the settings give 40 (\"population.size\")"},
        {"1200_children",
         population_list("children",
                         [](QJsonArray& c) {
                             // A copy, since the loop appends to the list it would otherwise be
                             // walking. 60 children and 19 more rounds of 60 make 1200.
                             const QJsonArray sixty = c;
                             for (int i = 1; i < 20; ++i)
                                 for (const QJsonValue& v : sixty)
                                     c.append(v);
                         }),
         "1200 children, the settings give 60 (\"evolution.adult_sel_strat_settings.children_count\")"},
        {"huge_generation",
         [](QJsonObject& content) {
             // The run has three generations, so index 2 is the last record, and its first element
             // is the generation number.
             QJsonArray history = content["history"].toArray();
             QJsonArray last = history[2].toArray();
             last[0] = 99999999999999.0;
             history[2] = last;
             content["history"] = history;
         },
         "generation record 3 is numbered 99999999999999"},
        {"restart_begun",
         [](QJsonObject& content) { content["restarts"] = QJsonObject{{"done", 0}, {"start", 2}, {"leaders", 0}}; },
         "it counts 0 restarts begun after generation 2 with 0 leaders kept, its generation records 0 after "
         "generation 0"},
        {"second_island",
         [](QJsonObject& content) { content["islands"] = QJsonArray{content["population"]}; },
         "2 islands, the settings give 1 (\"evolution.islands.count\")"},
        {"parent_out_of_range", population_list("parents", [](QJsonArray& p) { p[0] = 40; }),
         "parent 40 is not among the 40 adults"},
        {"bias_out_of_range",
         first_network([](QJsonArray& layers) {
             QJsonArray layer = layers[0].toArray();
             QJsonObject neuron = layer[1].toObject();
             neuron["bias"] = -11;
             layer[1] = neuron;
             layers[0] = layer;
         }),
         "adult 0: layer 0 neuron 1: bias -11 is outside [-10, 10]"},  // the shipped range
        // Far below where the state of the shipped ranges can fall: stepped,
        // its self weight would make the sums overflow.
        {"state_below_its_floor",
         first_network([](QJsonArray& layers) {
             QJsonArray layer = layers[0].toArray();
             QJsonObject neuron = layer[1].toObject();
             neuron["state"] = -1e30;
             layer[1] = neuron;
             layers[0] = layer;
         }),
         "adult 0: layer 0 neuron 1: state -1e+30 is outside [-1.86898e+07, 5]"},
        {"best_of_run_changed",
         [](QJsonObject& content) {
             // The strings are the bits of a float in hex: 0x42280000 is 42. They are well-formed
             // and the checksum matches, so the change shows only when the statistics are compared
             // with the records.
             QJsonObject statistics = content["statistics"].toObject();
             statistics["best"] = QJsonArray{"42280000", "42280000", "42280000"};  // 42 each
             content["statistics"] = statistics;
         },
         "the run-wide statistics do not follow from the generation records"},
    });
}

TEST_F(CheckedCheckpoint, AgentNetworksOfAnotherShapeAreRefused)
{
    const std::vector<Program> all = programs();
    // The agent is third in the list and present only when it was built, so the size is checked
    // before index 2 is used.
    if (all.size() < 3)
        GTEST_SKIP() << "agent is not built";
    keep(all[2], {"network.internal_layers_count=1", "network.0=4"});
    // A hidden layer of `size` neurons in place of the four, the output
    // layer reading as many: a network read_network takes, which the
    // settings do not build.
    const auto hidden_of = [](int size) {
        // The size is captured by value because the edit runs later, inside expect_refused, after
        // hidden_of has returned.
        return first_network([size](QJsonArray& layers) {
            QJsonArray hidden = layers[1].toArray();
            while (hidden.size() > size)
                hidden.removeLast();
            // Grows by copying neuron 0, whose values the program itself wrote, so no value is out
            // of range and only the size is wrong.
            while (hidden.size() < size)
                hidden.append(hidden[0]);
            layers[1] = hidden;
            QJsonArray output = layers[2].toArray();
            for (int i = 0; i < output.size(); ++i) {
                QJsonObject neuron = output[i].toObject();
                QJsonArray weights = neuron["weights"].toArray();
                // An output neuron has one weight per hidden neuron, so its weights must shrink or
                // grow along with that layer. The added 0.5 lies inside the weight range [-1, 1].
                while (weights.size() > size)
                    weights.removeLast();
                while (weights.size() < size)
                    weights.append(0.5);
                neuron["weights"] = weights;
                output[i] = neuron;
            }
            layers[2] = output;
        });
    };
    // Taking out the hidden layer moves the output layer to index 1. Its neurons still carry 4
    // weights while the layer before them now has 3 neurons, hence the third message.
    expect_refused({
        {"hidden_3", hidden_of(3), "adult 0: the hidden layer has 3 neurons, the settings give 4"},
        {"hidden_5", hidden_of(5), "adult 0: the hidden layer has 5 neurons, the settings give 4"},
        {"no_hidden_layer", first_network([](QJsonArray& layers) { layers.removeAt(1); }),
         "adult 0: layer 1 neuron 0 has 4 weights, expected 3"},
        {"weight_out_of_range",
         first_network([](QJsonArray& layers) {
             QJsonArray output = layers[2].toArray();
             QJsonObject neuron = output[2].toObject();
             QJsonArray weights = neuron["weights"].toArray();
             // The message gives the index and then the value, so "weight 1 1.5" is weight 1 with
             // the value 1.5.
             weights[1] = 1.5;
             neuron["weights"] = weights;
             output[2] = neuron;
             layers[2] = output;
         }),
         "adult 0: layer 2 neuron 2 weight 1 1.5 is outside [-1, 1]"},
    });
}

// Files cut short or changed on their way are damaged, not foreign; a
// controller file is named as what it is.
TEST_F(CheckedCheckpoint, CutAndForeignFilesAreNamed)
{
    keep(programs()[0]);
    std::ofstream(dir / "cut") << kept.checkpoint.substr(0, kept.checkpoint.size() / 2);
    // The history is left whole, so the cut checkpoint is the only thing to complain about.
    std::ofstream(dir / "cut.history") << kept.history;
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--log", dir / "resumed.log", "--resume", dir / "cut"});
    Child cut(program.path, args, dir / "cut.out", dir / "cut.err");
    EXPECT_EQ(cut.wait(), 2);
    EXPECT_EQ(read_text(dir / "cut.err"), "tarvok: " + dir / "cut" + ": damaged checkpoint: it ends before its checksum (cut short?)\n");

    args = common;
    args.insert(args.end(), {"--log", dir / "best.log", "--save-best", dir / "best.json"});
    Child saved(program.path, args, dir / "best.out", dir / "best.err");
    ASSERT_EQ(saved.wait(), 0) << read_text(dir / "best.err");
    args = common;
    args.insert(args.end(), {"--log", dir / "resumed.log", "--resume", dir / "best.json"});
    Child best(program.path, args, dir / "resumed.out", dir / "resumed.err");
    EXPECT_EQ(best.wait(), 2);
    EXPECT_EQ(read_text(dir / "resumed.err"),
              "tarvok: " + dir / "best.json" + ": not a checkpoint but a controller file (--replay reads those)\n");
}

// The records live in the history file beside the checkpoint: it must hold
// those the checkpoint counts, as they were written; records after them
// (from a checkpoint whose writing was cut off) are left alone.
TEST_F(CheckedCheckpoint, TheHistoryFileMustBeTheOneItWasWrittenWith)
{
    keep(programs()[0]);
    const std::vector<std::string> records = lines_of(kept.history);
    ASSERT_EQ(records.size(), 3u);
    std::string other = kept.history;
    // Flipping the lowest bit turns a '4' into a '5', for example. The length and the number of
    // lines stay the same, so only the hash can tell the files apart.
    other[other.find(",\"") + 3] ^= 1;  // one hex digit of the first maximum
    // No history means that no such file is written, and an empty message means that the resume
    // must succeed. FILE stands for the checkpoint's path, known only inside the loop.
    const struct {
        std::string name;
        std::optional<std::string> history;
        std::string message;  // after "PATH: "
    } cases[] = {
        {"missing", std::nullopt, "its history file FILE.history cannot be read (No such file or directory)"},
        {"missing (1)", std::nullopt, "its history file FILE.history cannot be read (No such file or directory)"},
        {"short", records[0] + "\n" + records[1] + "\n",
         "damaged checkpoint: its history file FILE.history holds 2 of its 3 generation records"},
        {"other", other, "damaged checkpoint: its history file FILE.history is not the one it was written with"},
        {"longer", kept.history + records[2] + "\n" + records[2].substr(0, 9), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir / c.name;
        std::ofstream(file) << kept.checkpoint;
        if (c.history)
            std::ofstream(file + ".history") << *c.history;
        std::vector<std::string> args = common;
        // The kept run ended at generation 3; a limit of 4 leaves the accepted resume one
        // generation to run.
        args.insert(args.end(), {"--log", dir / "resumed.log", "--resume", file, "--set", "evolution.stop.generations=4"});
        Child child(program.path, args, dir / "resumed.out", dir / "resumed.err");
        std::string message = c.message;
        // The search starts over after each replacement, so the loop ends only if the path does
        // not itself contain FILE.
        for (size_t at; (at = message.find("FILE")) != std::string::npos;)
            message.replace(at, 4, file);
        if (message.empty()) {
            EXPECT_EQ(child.wait(), 0) << read_text(dir / "resumed.err");
            // One line more than the kept run's log: the surplus records in the longer history
            // file were not taken for generations already run.
            EXPECT_EQ(lines_of(read_text(dir / "resumed.log")).size(), lines_of(read_text(dir / "kept.log")).size() + 1);
        } else {
            EXPECT_EQ(child.wait(), 2);
            EXPECT_EQ(read_text(dir / "resumed.err"), program.command + ": " + file + ": " + message + "\n");
        }
    }
}

}  // namespace
}  // namespace checked_checkpoint
}  // namespace progress_test
