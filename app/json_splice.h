#pragma once
// Qt's JSON writer with members whose values are JSON texts kept exactly as
// given: numbers Qt would hold as doubles (a 64-bit seed) keep their digits,
// and floats the digits they were written with.

#include <QJsonObject>
#include <string>
#include <vector>

// The value a member gets in `object` (at any depth) where raw text is to
// stand; `name` tells the places apart.
QString raw_placeholder(const std::string& name);

// The object as Qt writes it, indented, with each placeholder replaced by
// its text (JSON, as --check prints settings: a trailing line break is
// dropped), indented to its place.
std::string json_with_raw(const QJsonObject& object,
                          const std::vector<std::pair<std::string, std::string>>& raw_by_name);
