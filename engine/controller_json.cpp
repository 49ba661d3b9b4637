/*
 * Checks each field before converting it and throws ControllerError, its text beginning with the
 * caller's `where`, because Qt's own conversions quietly return defaults for a wrong type. Number
 * lists pass through array() and then to_float() for every element; weights() adds a check of the
 * length.
 */
#include "engine/controller_json.h"

#include <cmath>
#include <limits>

namespace controller_json {

QJsonObject object(const QJsonValue& v, const std::string& where)
{
    if (!v.isObject())
        throw ControllerError(where + " is not an object");
    return v.toObject();
}

QJsonArray array(const QJsonObject& o, const char* key, const std::string& where)
{
    if (!o.contains(key))
        throw ControllerError(where + ": missing field \"" + key + "\"");
    if (!o.value(key).isArray())
        throw ControllerError(where + ": \"" + key + "\" is not an array");
    return o.value(key).toArray();
}

namespace {
float to_float(const QJsonValue& v, const std::string& what)
{
    if (!v.isDouble())
        throw ControllerError(what + " is not a number");
    const double d = v.toDouble();
    // Must come before the cast, which is undefined for a double beyond float's range. 1e39 is
    // refused, while 1e-50 passes and becomes 0.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        throw ControllerError(what + " is out of range for a float");
    return static_cast<float>(d);
}
}  // namespace

float number(const QJsonObject& o, const char* key, const std::string& where)
{
    if (!o.contains(key))
        throw ControllerError(where + ": missing field \"" + key + "\"");
    return to_float(o.value(key), where + ": \"" + key + "\"");
}

QJsonArray floats(const std::vector<float>& values)
{
    // A double holds every finite float exactly, so to_float() gets the same value back.
    QJsonArray out;
    for (float v : values)
        out.append(static_cast<double>(v));
    return out;
}

std::vector<float> float_array(const QJsonObject& o, const char* key, const std::string& where)
{
    const QJsonArray a = array(o, key, where);
    std::vector<float> out;
    for (int i = 0; i < a.size(); ++i)
        out.push_back(to_float(a[i], where + ": \"" + key + "\"[" + std::to_string(i) + "]"));
    return out;
}

std::vector<float> weights(const QJsonObject& o, uint64_t count, const std::string& where)
{
    std::vector<float> w = float_array(o, "weights", where);
    // Too many weights are refused just as too few are.
    if (w.size() != count)
        throw ControllerError(where + " has " + std::to_string(w.size()) + " weights, expected " +
                              std::to_string(count));
    return w;
}

}  // namespace controller_json
