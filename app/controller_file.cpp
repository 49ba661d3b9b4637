#include "controller_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include "task.h"

namespace {
constexpr int FORMAT = 1;
}


void save_controller(const Individual& controller, const std::string& path)
{
    QJsonObject root;
    root["program"] = PROGRAM_NAME;
    root["kind"] = task::KIND;
    root["format"] = FORMAT;
    root["network"] = controller.write_network();

    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw ControllerError(path + ": cannot write: " + file.errorString().toStdString());
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit())
        throw ControllerError(path + ": cannot write: " + file.errorString().toStdString());
}

std::unique_ptr<Individual> load_controller(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ControllerError(path + ": cannot open: " + file.errorString().toStdString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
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
        return Individual::read_network(controller_json::array(root, "network", "the controller"));
    } catch (const ControllerError& e) {
        throw ControllerError(path + ": " + e.what());
    }
}
