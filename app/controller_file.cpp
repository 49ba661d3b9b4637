#include "controller_file.h"

#include <QJsonDocument>

#include "atomic_file.h"
#include "input_file.h"
#include "json_text.h"
#include "task.h"

namespace {
constexpr int FORMAT = 1;
// The largest network a settings file allows takes a few megabytes.
constexpr uint64_t MAX_CONTROLLER_BYTES = 64 << 20;
}


void save_controller(const Individual& controller, const std::string& path, std::optional<uint64_t> world_seed)
{
    QJsonObject root;
    root["program"] = PROGRAM_NAME;
    root["kind"] = task::KIND;
    root["format"] = FORMAT;
    root["network"] = controller.write_network();
    // A text: seeds use all 64 bits, more than a JSON number keeps exactly.
    if (world_seed)
        root["world_seed"] = QString::number(qulonglong(*world_seed));

    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Indented);
    const std::string why = write_whole_file(path, json.toStdString());
    if (!why.empty())
        throw ControllerError(path + ": cannot write: " + why);
}

LoadedController load_controller(const std::string& path)
{
    std::string text;
    try {
        text = read_input_file(path, MAX_CONTROLLER_BYTES, "a controller file");
    } catch (const InputFileError& e) {
        throw ControllerError(e.what());
    }
    return controller_from_text(path, text);
}

LoadedController controller_from_text(const std::string& path, const std::string& text)
{
    // A key given twice would be ambiguous (and Qt's reader mishandles a
    // repeated key whose value is an array or object): such files are
    // refused before Qt reads them.
    try {
        const std::vector<std::string> repeated = repeated_keys(parse_json_tree(path, text));
        if (!repeated.empty())
            throw ControllerError(path + ": key \"" + repeated.front() + "\" is given more than once");
    } catch (const JsonTextError& e) {
        throw ControllerError(path + ": not JSON: " + e.what());
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError)
        throw ControllerError(path + ": not JSON: " + error.errorString().toStdString() + " at offset " +
                              std::to_string(error.offset));
    if (!doc.isObject())
        throw ControllerError(path + ": not a controller file (no JSON object)");
    const QJsonObject root = doc.object();
    try {
        if (!root.value("kind").isString() || !root.value("program").isString())
            throw ControllerError("not a controller file (no \"program\" and \"kind\")");
        const std::string kind = root.value("kind").toString().toStdString();
        if (kind != task::KIND)
            throw ControllerError("a controller of " + root.value("program").toString().toStdString() + " (" +
                                  kind + "), not of " + PROGRAM_NAME);
        if (!root.value("format").isDouble())
            throw ControllerError("missing field \"format\"");
        if (root.value("format").toDouble() != FORMAT)
            throw ControllerError("format " + QString::number(root.value("format").toDouble()).toStdString() +
                                  " is not supported (this program reads format " + std::to_string(FORMAT) + ")");
        LoadedController loaded{Individual::read_network(controller_json::array(root, "network", "the controller")),
                                std::nullopt};
        if (root.contains("world_seed")) {
            bool ok = false;
            const qulonglong seed = root.value("world_seed").toString().toULongLong(&ok);
            if (!root.value("world_seed").isString() || !ok)
                throw ControllerError("\"world_seed\" is not a whole number written as text");
            loaded.world_seed = seed;
        }
        return loaded;
    } catch (const ControllerError& e) {
        throw ControllerError(path + ": " + e.what());
    }
}
