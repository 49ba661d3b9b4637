// Checkpoints edited by hand, with their checksum made to match again: the
// real programs trust a checkpoint only once its content fits its settings,
// and refuse anything else as damaged, naming what is wrong.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <functional>

#include "child.h"
#include "program_run.h"

namespace progress_test {
namespace checked_checkpoint {
namespace {

// The checksum the programs keep: FNV-1a over the compact JSON of the
// content without it.
QString checksum_of(const QJsonObject& content)
{
    uint64_t hash = 1469598103934665603ull;
    for (const char c : QJsonDocument(content).toJson(QJsonDocument::Compact)) {
        hash ^= uint8_t(c);
        hash *= 1099511628211ull;
    }
    return QString::number(hash, 16);
}

using Edit = std::function<void(QJsonObject& content)>;

// The checkpoint text with `edit` applied and its checksum recomputed.
std::string edited(const std::string& text, const Edit& edit)
{
    QJsonObject content = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    content.remove("checksum");
    edit(content);
    content["checksum"] = checksum_of(content);
    return QJsonDocument(content).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

// Changes the population object's `key` array.
Edit population_list(const char* key, const std::function<void(QJsonArray&)>& change)
{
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
    return population_list("adults", [change](QJsonArray& adults) {
        QJsonObject adult = adults[0].toObject();
        QJsonArray layers = adult["network"].toArray();
        change(layers);
        adult["network"] = layers;
        adults[0] = adult;
    });
}

struct Case {
    std::string name;
    Edit edit;
    std::string message;  // after "PATH: damaged checkpoint: "
};

class CheckedCheckpoint : public testing::Test {
protected:
    // A finished run of three generations kept by `program` with `sets`.
    void keep(const Program& p, const std::vector<std::string>& sets = {})
    {
        program = p;
        write_settings(program, dir / "run.json", 3);
        common = {dir / "run.json", "--headless"};
        for (const std::string& set : sets)
            common.insert(common.end(), {"--set", set});
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--log", dir / "kept.log", "--checkpoint", dir / "kept"});
        Child kept(program.path, args, dir / "kept.out", dir / "kept.err");
        ASSERT_EQ(kept.wait(), 0) << read_text(dir / "kept.err");
        text = read_text(dir / "kept");
    }

    // Resumes every case's edited checkpoint: each is refused with its
    // message and exit status 2, and nothing runs.
    void expect_refused(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string file = dir / c.name;
            std::ofstream(file) << edited(text, c.edit);
            std::vector<std::string> args = common;
            args.insert(args.end(), {"--log", dir / "resumed.log", "--resume", file});
            Child child(program.path, args, dir / "resumed.out", dir / "resumed.err");
            EXPECT_EQ(child.wait(), 2);
            EXPECT_EQ(read_text(dir / "resumed.err"),
                      program.command + ": " + file + ": damaged checkpoint: " + c.message + "\n");
            EXPECT_EQ(read_text(dir / "resumed.out"), "");
        }
    }

    cli::TempDir dir;
    Program program;
    std::vector<std::string> common;
    std::string text;
};

TEST_F(CheckedCheckpoint, EditedTrackerCheckpointsAreRefused)
{
    keep(programs()[0]);
    ASSERT_EQ(edited(text, [](QJsonObject&) {}), text) << "the test's checksum is not the program's";
    expect_refused({
        {"no_children", population_list("children", [](QJsonArray& c) { c = QJsonArray(); }),
         "0 children, the settings give 60 (\"evolution.adult_sel_strat_settings.children_count\")"},
        {"one_adult", population_list("adults", [](QJsonArray& a) { a = QJsonArray{a[0]}; }),
         "1 adults, the settings give 40 (\"population.size\")"},
        {"1200_children",
         population_list("children",
                         [](QJsonArray& c) {
                             const QJsonArray sixty = c;
                             for (int i = 1; i < 20; ++i)
                                 for (const QJsonValue& v : sixty)
                                     c.append(v);
                         }),
         "1200 children, the settings give 60 (\"evolution.adult_sel_strat_settings.children_count\")"},
        {"huge_generation",
         [](QJsonObject& content) {
             QJsonArray history = content["history"].toArray();
             QJsonArray last = history[2].toArray();
             last[0] = 99999999999999.0;
             history[2] = last;
             content["history"] = history;
         },
         "generation record 3 is numbered 99999999999999"},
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
        {"best_of_run_changed",
         [](QJsonObject& content) {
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
    if (all.size() < 3)
        GTEST_SKIP() << "agent is not built";
    keep(all[2], {"network.internal_layers_count=1", "network.0=4"});
    // A hidden layer of `size` neurons in place of the four, the output
    // layer reading as many: a network read_network takes, which the
    // settings do not build.
    const auto hidden_of = [](int size) {
        return first_network([size](QJsonArray& layers) {
            QJsonArray hidden = layers[1].toArray();
            while (hidden.size() > size)
                hidden.removeLast();
            while (hidden.size() < size)
                hidden.append(hidden[0]);
            layers[1] = hidden;
            QJsonArray output = layers[2].toArray();
            for (int i = 0; i < output.size(); ++i) {
                QJsonObject neuron = output[i].toObject();
                QJsonArray weights = neuron["weights"].toArray();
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
    std::ofstream(dir / "cut") << text.substr(0, text.size() / 2);
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--log", dir / "resumed.log", "--resume", dir / "cut"});
    Child cut(program.path, args, dir / "cut.out", dir / "cut.err");
    EXPECT_EQ(cut.wait(), 2);
    EXPECT_EQ(read_text(dir / "cut.err").rfind("tarvok: " + dir / "cut" + ": damaged checkpoint: not complete JSON (", 0),
              0u)
        << read_text(dir / "cut.err");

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

}  // namespace
}  // namespace checked_checkpoint
}  // namespace progress_test
