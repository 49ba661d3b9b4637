// Fuzz target: any bytes as a settings file. The loader must refuse or
// accept them with a ConfigError at most: no crash, no undefined behaviour,
// no endless work.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/settings.h"
#include "engine/settings_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Settings::recreate();
    try {
        const SettingsDocument document("fuzz.json", std::string(reinterpret_cast<const char*>(data), size));
        Settings::inst()->load(document);
        // What --check prints must be there for whatever loaded.
        Settings::inst()->visit_keys([](const char*, const std::string&) {});
    } catch (const ConfigError&) {
    }
    return 0;
}
