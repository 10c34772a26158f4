/*
 * Advances a layer's rotation, strobe and video input state by one step per call, and applies or
 * names the results. The update functions read the layer's parameters and leave their results in
 * the layer; DoLayerRotations and GetStrobeValue only read these, so they can run for several
 * draws in a frame. Calling an update twice in a frame would double the spin and strobe speed.
 */
#include "layers/layer_updates.h"

#include <GL/gl.h>

#include <array>
#include <atomic>
#include <cstdio>

#include "core/util.h"
#include "engine/texture_load.h"

namespace orv {
namespace {

constexpr std::array<const char*, 12> kStrobeNames = {"OnOff", "Pulse1", "Pulse2", "PulseT", "Rand1", "Rand2",
                                                      "*1",    "*2",     "*3",     "*4",     "*5",    "*6"};

}  // namespace

void RotateOneParameter(ONE_PARAMETER* slot) {
    const float x = slot->value.load();
    // Up to 720 either way the value is the angle itself. Beyond that the excess is a speed: 750
    // gives (750 - 720) / 30 = 1 degree per call, added to the last angle. Coming back into the
    // range stops the spin and jumps to the value.
    if (x >= -720.0f && x <= 720.0f) {
        slot->angle.store(x);
        slot->spin.store(0.0f);
    }
    if (x >= 720.0f) slot->spin.store((x - 720.0f) / 30.0f);
    if (x <= -720.0f) slot->spin.store((x + 720.0f) / 30.0f);
    slot->angle.store(slot->angle.load() + slot->spin.load());
}

void UpdateRotations(ONEGLMOVIE* layer) {
    for (int p : {2, 3, 4}) RotateOneParameter(&layer->parameters[static_cast<size_t>(p)]);
}

void DoLayerRotations(ONEGLMOVIE* layer) {
    // OpenGL applies the last rotation to the vertices first: y, then x, then z. Changing the
    // order of the calls changes the picture.
    glRotatef(-layer->parameters[2].angle.load(), 0, 0, 1);
    glRotatef(-layer->parameters[3].angle.load(), 1, 0, 0);
    glRotatef(-layer->parameters[4].angle.load(), 0, 1, 0);
}

void UpdateLayerStrobe(ONEGLMOVIE* m) {
    const int32_t v = TruncToInt32(m->parameters[34].value.load());
    if (v <= 0) {
        m->strobeOn = 1;
        return;
    }
    // The value packs a pattern k and a rate: 30 gives k = 1 and n = 20, one lit frame in every
    // 20. n stays within 1..25.
    const int32_t k = v / 25, n = 25 - v % 25;
    int32_t& c = m->strobeCounter;
    switch (k) {
        case 0:
            // Toggles after every v frames: a value of 10 gives 10 frames on, then 10 off.
            if (++c >= v) {
                c = 0;
                m->strobeOn = m->strobeOn ? 0 : 1;
            }
            break;
        case 1:
            m->strobeOn = c == 0;
            if (++c >= n) c = 0;
            break;
        case 2:
            m->strobeOn = c < 2;
            if (++c >= n) c = 0;
            break;
        case 3:
            // A burst in a cycle of 25 frames: odd counts up to n are lit. For a value of 95, n is
            // 5, so frames 1, 3 and 5 light up and the rest stay dark.
            m->strobeOn = c > n ? 0 : (c & 1);
            if (++c >= 25) c = 0;
            break;
        case 4:
            ++c;
            // The limit is drawn anew on each call, so the on and off times vary.
            if (c >= Rand1(0) % 25) {
                c = 0;
                m->strobeOn = m->strobeOn ? 0 : 1;
            }
            break;
        case 5:
            m->strobeOn = c == 0;
            ++c;
            if (c >= Rand1(0) % 25) c = 0;
            break;
        // From 150 up the layer is steadily on.
        default: m->strobeOn = 1; break;
    }
}

float GetStrobeValue(ONEGLMOVIE* m) { return m->strobeOn ? m->parameters[7].value.load() : 0.0f; }

void UpdateVideoInputMPFlag(ONEGLMOVIE* m) {
    // The flag is read by the movie thread: written and read as an atomic byte.
    std::atomic_ref<uint8_t> flag(m->isVideoInput);
    // Truncation makes any value from 255 to just below 256 count as live input.
    const uint8_t now = TruncToInt32(m->parameters[28].value.load()) == 255 ? 1 : 0;
    flag.store(now);
    // The movie thread owns the layer's textures and movie image: it makes the placeholder.
    if (now != m->videoInputActive) RequestDummyTinyMovieTexture(m);
    // Kept for the next call, so that the placeholder is requested only when the state changes.
    m->videoInputActive = now;
}

void GetFlickerName(char* buffer, size_t size, int32_t value) {
    if (!buffer || size == 0) return;
    if (value < 0) value = 0;
    // 60 gives "Pulse2 10"; from 300 up there is no name and only the number follows the space.
    const size_t k = static_cast<size_t>(value / 25);
    std::snprintf(buffer, size, "%s %d", k < kStrobeNames.size() ? kStrobeNames[k] : "", value % 25);
}

}  // namespace orv
