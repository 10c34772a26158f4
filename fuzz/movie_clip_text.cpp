// LIBS: orv_devices_media orv_sequencer orv_devices_framework orv_shell
// The movie clip's show-file text and a player's stored settings record: any bytes are read
// without a crash, and a clip that reads writes a text that reads back to the same clip.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "devices/media/movie_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    orv::MOVIE_CLIP clip;
    if (orv::MovieClipFromText(text.c_str(), &clip)) {
        const std::string written = orv::MovieClipToText(clip);
        orv::MOVIE_CLIP again;
        if (!orv::MovieClipFromText(written.c_str(), &again)) __builtin_trap();
        if (again.flags != clip.flags || again.memoryMode != clip.memoryMode) __builtin_trap();
    }
    orv::ONEMOVIE player;
    orv::MovieSettingsFromRecord(data, size, &player);
    return 0;
}
