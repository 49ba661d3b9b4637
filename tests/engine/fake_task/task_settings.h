#pragma once
// The task's own optional settings keys: none.

#include "engine/settings_reader.h"

class Settings;

struct TaskSettings {
    void read(const SettingsReader&) {}
    void visit(const KeyVisitor&, const Settings&) const {}
};
