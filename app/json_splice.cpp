// Raw JSON texts spliced into Qt's output.
#include "app/json_splice.h"

#include <QJsonDocument>

QString raw_placeholder(const std::string& name)
{
    // The name should hold no character that JSON escapes, or the search in json_with_raw() will
    // not find the text again.
    return QString::fromStdString("@raw:" + name + "@");
}

std::string json_with_raw(const QJsonObject& object,
                          const std::vector<std::pair<std::string, std::string>>& raw_by_name)
{
    std::string json = QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
    for (const auto& [name, raw] : raw_by_name) {
        const std::string placeholder = "\"" + raw_placeholder(name).toStdString() + "\"";
        const size_t at = json.find(placeholder);
        // A name without a placeholder in the object is passed over; otherwise its first
        // occurrence is replaced.
        if (at == std::string::npos)
            continue;
        // The member's line begins with its indentation.
        const size_t line = json.rfind('\n', at) + 1;
        const std::string indent(json.find_first_not_of(' ', line) - line, ' ');
        std::string text = !raw.empty() && raw.back() == '\n' ? raw.substr(0, raw.size() - 1) : raw;
        if (text.empty())
            text = "{}";
        // The first line already stands behind its key, so only the lines after a break are
        // shifted: for a member indented by 4, a closing brace at column 0 moves to column 4.
        for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', nl + 1))
            text.insert(nl + 1, indent);
        json.replace(at, placeholder.size(), text);
    }
    return json;
}
