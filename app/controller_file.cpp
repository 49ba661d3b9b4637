#include "controller_file.h"

#include <QJsonDocument>
#include <boost/property_tree/ptree.hpp>
#include <iostream>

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
    LoadedController loaded = controller_from_text(path, text);
    // Evolved with other settings, or edited by hand: it still runs, but
    // not as these settings would have made it.
    const std::string outside = loaded.individual->values_outside_settings();
    if (!outside.empty())
        std::cerr << PROGRAM_NAME << ": " << path << ": " << outside
                  << ", the range of these settings; used as it is" << std::endl;
    return loaded;
}

namespace {

// A checkpoint (--checkpoint) starts with a line of its own: a JSON object
// naming its program and format, with no network; the population follows.
bool is_checkpoint(const std::string& text)
{
    const size_t end = text.find('\n');
    if (end == std::string::npos || end + 1 == text.size())
        return false;
    const QJsonDocument first = QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(0, end)));
    const QJsonObject header = first.object();
    return first.isObject() && header.contains("format") && header.value("program").isString() &&
           !header.contains("network");
}

}  // namespace

LoadedController controller_from_text(const std::string& path, const std::string& text)
{
    if (is_checkpoint(text))
        throw ControllerError(path + " is a checkpoint, not a controller file; use --resume");
    // A key given twice would be ambiguous (and Qt's reader mishandles a
    // repeated key whose value is an array or object): such files are
    // refused before Qt reads them. The tree keeps every value as written.
    boost::property_tree::ptree as_written;
    try {
        as_written = parse_json_tree(path, text);
        const std::vector<std::string> repeated = repeated_keys(as_written);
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
            throw ControllerError("format " + as_written.get<std::string>("format") +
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
