#pragma once
// Checked reading and exact writing of the JSON of a controller file.

#include <QJsonArray>
#include <QJsonObject>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A controller file that cannot be used; the text says what is wrong.
class ControllerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Checked access to the fields of a controller file; `where` names the place
// in the file for the message.
namespace controller_json {
QJsonObject object(const QJsonValue& v, const std::string& where);
QJsonArray array(const QJsonObject& o, const char* key, const std::string& where);
float number(const QJsonObject& o, const char* key, const std::string& where);
QJsonArray floats(const std::vector<float>& values);
std::vector<float> float_array(const QJsonObject& o, const char* key, const std::string& where);
// The neuron's "weights", which must be `count` many.
std::vector<float> weights(const QJsonObject& o, uint64_t count, const std::string& where);

// A network as an array of layers, each an array of its neurons' JSON.
template <typename Layer>
QJsonArray write_layers(const std::vector<Layer>& ann)
{
    QJsonArray layers;
    for (const Layer& layer : ann) {
        QJsonArray neurons;
        for (const auto& n : layer._v)
            neurons.append(n.write());
        layers.append(neurons);
    }
    return layers;
}
}  // namespace controller_json
