/*
 * Writes one network to a JSON file together with the rules it was judged by, and reads such files
 * back. Saving takes either rules handed in or a snapshot of the current settings; loading checks
 * the text in controller_from_text and then compares the network with the settings in force. The
 * rules read back can be set against the current ones in rules_differ, which words the differences
 * for the user. Settings kept in a file can also be drawn out alone, before any settings are
 * loaded. Files that cannot be used raise ControllerError.
 */
#include "app/controller_file.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <algorithm>
#include <boost/property_tree/ptree.hpp>
#include <iostream>

#include "app/atomic_file.h"
#include "app/effective_settings.h"
#include "engine/input_file.h"
#include "engine/json_text.h"
#include "engine/settings.h"
#include "engine/task_contract.h"

namespace {

// Written by save_controller and the single value controller_from_text accepts, so changing it
// makes existing files unreadable.
constexpr int FORMAT = 1;
// The largest network a settings file allows takes a few megabytes.
constexpr uint64_t MAX_CONTROLLER_BYTES = 64 << 20;

// A JSON value as a message shows it.
std::string json_shown(const QJsonValue& value)
{
    // Expects a value that is not a number: the caller has ruled numbers out, and one would fall
    // through to the last line and be called an object.
    if (value.isString())
        return "\"" + value.toString().toStdString() + "\"";
    if (value.isBool())
        return value.toBool() ? "true" : "false";
    if (value.isNull())
        return "null";
    return value.isArray() ? "an array" : "an object";
}

}  // namespace

// Tells keys that guide the search from those that judge a controller; current_rules leaves the
// former out, so two runs differing only in them count as having the same rules. The first four
// are prefixes, so "score.restart_enough" matches "score.restart_", while "rep_per_gen" and "seed"
// must match whole. A new search key outside these groups has to be added here, or rules_differ
// will report it.
bool steers_search(const std::string& key)
{
    for (const char* prefix : {"population.", "evolution.", "score.early.", "score.restart_"})
        if (key.compare(0, std::char_traits<char>::length(prefix), prefix) == 0)
            return true;
    return key == "rep_per_gen" || key == "seed";
}

JudgingRules current_rules()
{
    // The settings object and the hash come from this one text, so they describe the same
    // settings. The hash is over the text as given, not over the parsed object written out again.
    const std::string text = effective_settings_json();
    JudgingRules rules{PROGRAM_NAME, {}, QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(),
                       QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
                           .toHex()
                           .toStdString()};
    Settings::inst()->visit_keys([&](const char* key, const std::string& json) {
        // An empty text stands for a key that is not set; leaving it out lets rules_differ show it
        // as "absent".
        if (!steers_search(key) && !json.empty())
            rules.keys.emplace_back(key, json);
    });
    return rules;
}

// Compares the program and the judging keys, and returns an empty text when they agree. The full
// settings and their hash take no part, so a change to a search key alone is not reported.
std::string rules_differ(const JudgingRules& made, const JudgingRules& now, bool own_rules)
{
    std::vector<std::string> differences;
    if (made.program != now.program)
        differences.push_back("made by " + made.program + ", judged by " + now.program);
    // Must be read before the keys are compared: at this point the list can hold nothing but the
    // difference in program.
    const bool other_build = !differences.empty();
    const auto value_in = [](const JudgingRules& rules, const std::string& key) {
        for (const auto& [k, v] : rules.keys)
            if (k == key)
                return v;
        return std::string("absent");
    };
    // The union of both key lists, without repeats, so a key that one side lacks is still
    // compared. One that was 3 and is now unset reads as 3 then, absent now.
    std::vector<std::string> keys;
    for (const JudgingRules* rules : {&made, &now})
        for (const auto& entry : rules->keys)
            if (std::find(keys.begin(), keys.end(), entry.first) == keys.end())
                keys.push_back(entry.first);
    for (const std::string& key : keys) {
        const std::string then = value_in(made, key), here = value_in(now, key);
        if (then != here)
            differences.push_back("\"" + key + "\" " + then + " then, " + here + " now");
    }
    if (differences.empty())
        return {};
    std::string line = "judged by other rules than it was evolved with: ";
    for (size_t i = 0; i < differences.size(); ++i)
        line += (i == 0 ? "" : "; ") + differences[i];
    // What would judge it by its own rules: its settings, its build.
    std::vector<std::string> remedies;
    // A different build takes one entry of the list, so only what exceeds it comes from settings.
    // Another build and two changed keys make 3 > 1, and both remedies may apply; another build
    // alone makes 1 > 1, which is false, and only the build is suggested. With own_rules set, the
    // controller's settings are already in use and are not offered again.
    if (differences.size() > (other_build ? 1u : 0u) && !own_rules)
        remedies.push_back("--own-rules judges it by its own settings");
    if (other_build)
        remedies.push_back(made.program + " judges it by its own build");
    line += " (";
    for (size_t i = 0; i < remedies.size(); ++i)
        line += (i == 0 ? "" : "; ") + remedies[i];
    return line + ")";
}

// Rules passed in take precedence over the current ones, so a controller that is read and saved
// again can keep the rules of its making. Without them Settings must be loaded, as current_rules
// takes its snapshot from there.
void save_controller(const Individual& controller, const std::string& path, std::optional<uint64_t> world_seed,
                     const std::optional<JudgingRules>& kept_rules)
{
    QJsonObject root;
    root["program"] = PROGRAM_NAME;
    root["kind"] = task::KIND;
    root["format"] = FORMAT;
    root["network"] = controller.write_network();
    // A text: seeds use all 64 bits, more than a JSON number keeps exactly.
    if (world_seed)
        root["world_seed"] = QString::number(qulonglong(*world_seed));
    // What it was judged by: a controller read back knows the rules of its
    // making, whatever the settings it is replayed under.
    const JudgingRules rules = kept_rules ? *kept_rules : current_rules();
    // Each value is kept as the text visit_keys gave, so 3 is stored as the string "3". Read back,
    // it compares character by character with the current text in rules_differ.
    QJsonObject keys;
    for (const auto& [key, json] : rules.keys)
        keys[QString::fromStdString(key)] = QString::fromStdString(json);
    root["made_with"] = QJsonObject{{"program", QString::fromStdString(rules.program)},
                                    {"settings_sha256", QString::fromStdString(rules.settings_sha256)},
                                    {"rules", keys},
                                    {"settings", rules.settings}};

    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // The result is a reason for failure, and an empty one means success; ignoring it would lose
    // the controller silently.
    const std::string why = write_whole_file(path, json.toStdString());
    if (!why.empty())
        throw ControllerError(path + ": cannot write: " + why);
}

// Needs the settings loaded, since the network is measured against their ranges after it has been
// read. Values outside them produce a warning on the error stream, not a failure.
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
    // A checkpoint has more text after its first line, so a single line, with or without its
    // newline, is not one. An indented controller file fails below instead: its first line is a
    // lone brace, which does not parse.
    if (end == std::string::npos || end + 1 == text.size())
        return false;
    const QJsonDocument first = QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(0, end)));
    const QJsonObject header = first.object();
    return first.isObject() && header.contains("format") && header.value("program").isString() &&
           !header.contains("network");
}

}  // namespace

// Checks from the general to the particular: checkpoint, repeated keys, JSON syntax, kind, format,
// and only then the network and the optional parts. Each step relies on the ones before it, so
// that a file of another sort is named as such and not reported for some missing field.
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
    // Errors thrown inside this block leave out the path; the handler at its end adds it once,
    // also for those raised while the network is read. The checks above the block name the path
    // themselves.
    try {
        // A missing key yields an undefined value, which is not a string, so absent and wrongly
        // typed fields are refused alike.
        if (!root.value("kind").isString() || !root.value("program").isString())
            throw ControllerError("not a controller file (no \"program\" and \"kind\")");
        const std::string kind = root.value("kind").toString().toStdString();
        if (kind != task::KIND)
            throw ControllerError("a controller of " + root.value("program").toString().toStdString() + " (" +
                                  kind + "), not of " + PROGRAM_NAME);
        if (!root.contains("format"))
            throw ControllerError("missing field \"format\"");
        if (!root.value("format").isDouble())
            throw ControllerError("\"format\" is " + json_shown(root.value("format")) + ": not a number");
        // The message quotes the number from the property tree, as it stands in the file, instead
        // of a double printed anew.
        if (root.value("format").toDouble() != FORMAT)
            throw ControllerError("format " + as_written.get<std::string>("format") +
                                  " is not supported (this program reads format " + std::to_string(FORMAT) + ")");
        LoadedController loaded{Individual::read_network(controller_json::array(root, "network", "the controller")),
                                std::nullopt, std::nullopt};
        if (root.contains("world_seed")) {
            bool ok = false;
            // The largest seed accepted is 18446744073709551615; one more overflows and clears ok.
            // A seed written as a bare JSON number is refused too, as toString() gives an empty
            // text for it.
            const qulonglong seed = root.value("world_seed").toString().toULongLong(&ok);
            if (!root.value("world_seed").isString() || !ok)
                throw ControllerError("\"world_seed\" is not a whole number written as text");
            loaded.world_seed = seed;
        }
        // Files made before controllers kept their rules have none.
        if (root.contains("made_with")) {
            const QJsonObject made = controller_json::object(root.value("made_with"), "\"made_with\"");
            const QJsonObject keys = controller_json::object(made.value("rules"), "\"made_with\": \"rules\"");
            if (!made.value("program").isString() || !made.value("settings_sha256").isString())
                throw ControllerError("\"made_with\": \"program\" and \"settings_sha256\" must be texts");
            JudgingRules rules{made.value("program").toString().toStdString(), {},
                               controller_json::object(made.value("settings"), "\"made_with\": \"settings\""),
                               made.value("settings_sha256").toString().toStdString()};
            // QJsonObject goes through its keys in sorted order, which need not be the order of
            // visit_keys. That does no harm, because rules_differ looks keys up by name.
            for (auto it = keys.begin(); it != keys.end(); ++it) {
                if (!it.value().isString())
                    throw ControllerError("\"made_with\": \"rules\": \"" + it.key().toStdString() +
                                          "\" is not a text");
                rules.keys.emplace_back(it.key().toStdString(), it.value().toString().toStdString());
            }
            loaded.rules = std::move(rules);
        }
        return loaded;
    } catch (const ControllerError& e) {
        throw ControllerError(path + ": " + e.what());
    }
}

std::string settings_of_controller(const std::string& path)
{
    std::string text;
    try {
        text = read_input_file(path, MAX_CONTROLLER_BYTES, "a controller file");
    } catch (const InputFileError& e) {
        throw ControllerError(e.what());
    }
    // Only the settings are read here, before any settings are loaded; the
    // controller itself is read and checked under them afterwards.
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    // Each missing step gives an empty object or an undefined value, so a file without
    // "made_with", or text that is not JSON at all, ends in the refusal below without separate
    // checks.
    const QJsonValue settings = root.value("made_with").toObject().value("settings");
    if (!settings.isObject())
        throw ControllerError(path + ": keeps no settings of its own (made before controllers kept them); "
                                     "give a settings file instead of --own-rules");
    return QJsonDocument(settings.toObject()).toJson().toStdString();
}
