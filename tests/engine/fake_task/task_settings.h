#pragma once
// The task's own optional settings keys: none.

#include "engine/setting_keys.h"

class SettingsReader;

class Settings;

struct TaskSettings {
    void read(const SettingsReader&) {}
    void visit(const KeyVisitor&, const Settings&) const {}
};
