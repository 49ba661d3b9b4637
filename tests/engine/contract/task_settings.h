#pragma once
// The broken tasks' settings: none.

#include "engine/settings_reader.h"

class Settings;

struct TaskSettings {
    void read(const SettingsReader&) {}
    void visit(const KeyVisitor&, const Settings&) const {}
};
