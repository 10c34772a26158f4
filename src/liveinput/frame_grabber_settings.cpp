/*
 * Holds the four frame-grabber settings as atomics, because the frame event handler reads the
 * blue-cut mode on the library's thread while a dialog may be storing it. Dialogs go through the
 * setters with an operation number, the rest of the program through the typed getters.
 */
#include "liveinput/frame_grabber_settings.h"

#include <atomic>

namespace orv {

namespace {

std::atomic<int32_t> setLFGInputSize{0};
std::atomic<int32_t> lfgInputChannelCount{20};
std::atomic<int32_t> lfgDirectMode{0};
std::atomic<int32_t> lfgBlueMode{0};

// The plain settings: read, store, supported. The stored value reads back as 16 bits.
long PlainSetting(std::atomic<int32_t>& setting, short operation, long value) {
    switch (operation) {
    // Only this read is cut to 16 bits: after storing 70000 it gives 4464, while the typed getter
    // still gives 70000.
    case 1: return static_cast<int16_t>(setting.load());
    case 2:
        setting.store(static_cast<int32_t>(value));
        return value;
    case 5: return 1;
    default: return 0;
    }
}

}  // namespace

long SetLFGInputSize(short operation, long value) { return PlainSetting(setLFGInputSize, operation, value); }

long SetLFGDirectMode(short operation, long value) { return PlainSetting(lfgDirectMode, operation, value); }

long SetLFGBlueCutMode(short operation, long value) { return PlainSetting(lfgBlueMode, operation, value); }

long SetLFGMaxActiveVideoInputs(short operation, long value) {
    switch (operation) {
    case 1:
    case 4: return static_cast<int16_t>(lfgInputChannelCount.load());
    case 2:
    case 3: {
        // 1 to 20 inputs: the tables hold twenty.
        const long count = value < 1 ? 1 : value > 20 ? 20 : value;
        // Storing 0 keeps 1 and storing 25 keeps 20; the kept count is returned, so the caller
        // sees the correction.
        lfgInputChannelCount.store(static_cast<int32_t>(count));
        return count;
    }
    case 5: return 1;
    case 7:
    case 8: return 20;
    default: return 0;
    }
}

int32_t GetLFGInputChannelCount() { return lfgInputChannelCount.load(); }
bool GetLFGDirectMode() { return lfgDirectMode.load() != 0; }
bool GetLFGBlueCutMode() { return lfgBlueMode.load() != 0; }
int32_t GetLFGDefaultInputSize() { return setLFGInputSize.load(); }

void ResetFrameGrabberSettingsForTest() {
    setLFGInputSize.store(0);
    lfgInputChannelCount.store(20);
    lfgDirectMode.store(0);
    lfgBlueMode.store(0);
}

}  // namespace orv
