// Fuzz target: any bytes as a saved controller. The reader must refuse or
// accept them with a ControllerError at most, and what it accepts must step
// and write back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/controller_file.h"
#include "app/headless_replay.h"
#include "engine/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        LoadedController loaded =
            controller_from_text("fuzz.json", std::string(reinterpret_cast<const char*>(data), size));
        loaded.individual->write_network();
        loaded.individual->choose_replay_world(loaded.world_seed);
        loaded.individual->get_copy();
    } catch (const ControllerError&) {
    }
    return 0;
}
