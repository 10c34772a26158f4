/*
 * Shows MIDI notes as a block of fading cells and runs crossfades between two layers. For the
 * notes, SendMidiNotesToVisualFXNonPlugin leaves the latest event in an atomic word per channel
 * and note, and the draw takes it and works out the brightness. For the crossfade,
 * DoLayerAutoFadeFX finds the controlling layers once per frame, and DoAutoXFadeOnLayers turns
 * each one's frame counter into intensities and frames for its two layers. The two halves share no
 * state.
 */
#include "layers/midi_autofade_fx.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/autofade.h"
#include "engine/media_server_device.h"
#include "engine/play_modes.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "layers/fx_support.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

// One note: the MIDI thread publishes (pending, state, stamp) in one atomic word; the render task
// takes it by clearing `pending` with a compare-and-swap, so a note that arrives meanwhile stays
// pending for the next draw and none is lost.
constexpr uint64_t kPending = 1ull << 63;
// The word has room for one event, so a second one before the next draw replaces the first. A note
// on and off between two draws still shows, because the decay after an off starts from 1.
struct NOTE_DRAWING {
    std::atomic<uint64_t> event{0};  // pending bit | state << 32 | stamp
    std::atomic<float> level{0};
    std::atomic<float> previousLevel{0};
    // 1 means just switched on, 2 decaying, 0 nothing left to do.
    uint32_t heldState = 0, heldStamp = 0;  // the event being decayed (render task only)
};
// Indexed by channel, then note.
std::array<std::array<NOTE_DRAWING, 128>, 16> noteDrawing;

// Takes a pending event into the render task's copy and updates the level.
void UpdateNote(NOTE_DRAWING& n, float decay, uint32_t now) {
    uint64_t e = n.event.load(std::memory_order_acquire);
    if (e & kPending) {
        // The swap fails if a newer event has replaced the word since the load; that event keeps
        // its pending bit, and this draw goes on with the held one.
        if (n.event.compare_exchange_strong(e, e & ~kPending, std::memory_order_acq_rel)) {
            // The mask drops the pending bit, which sits above the state in the upper half of the
            // word.
            n.heldState = static_cast<uint32_t>((e >> 32) & 0x7FFFFFFF);
            n.heldStamp = static_cast<uint32_t>(e);
        }
    }
    if (n.heldState == 1) {
        n.level.store(1.0f, std::memory_order_relaxed);
        n.heldState = 0;  // stays lit until a note off
    } else if (n.heldState == 2) {
        // Unsigned subtraction keeps the age right when the frame counter wraps round between the
        // note off and now.
        const uint32_t age = now - n.heldStamp;
        // With decay = 1 the level is about 0.37 after 60 frames and falls below the 0.005 cut-off
        // after 318. With decay = 0 it stays at 1.
        float level = std::exp(-(decay / 60.0f) * static_cast<float>(age));
        if (level < 0.005f) {
            level = 0;
            n.heldState = 0;
        }
        n.level.store(level, std::memory_order_relaxed);
    }
}

std::once_flag gKeysOnce;
std::vector<PREFS_ATTRIBUTE_KEY_VALUE> gAutoFadeKeys;
std::vector<std::string> gAutoFadeKeyTexts;

float P(const ONEGLMOVIE* m, int n) { return FxValue(m, n); }

// Sets a driven layer's intensity for this frame: any fade the layer had running is cancelled,
// or its next step would put its own value back.
void SetDrivenIntensity(ONEGLMOVIE* layer, float value) {
    ONE_PARAMETER& slot = layer->parameters[7];
    SetUpAutoFadingMove(&slot, nullptr, value);
    slot.value = value;
}

}  // namespace

bool SendMidiNotesToVisualFXNonPlugin(int16_t channel, int16_t type, int16_t note, int16_t) {
    // An event out of range is dropped, yet the answer is true as for an accepted one.
    if (channel < 0 || channel > 15 || note < 0 || note > 127 || (type != 1 && type != 2)) return true;
    NOTE_DRAWING& n = noteDrawing[static_cast<size_t>(channel)][static_cast<size_t>(note)];
    n.previousLevel.store(n.level.load(std::memory_order_relaxed), std::memory_order_relaxed);
    const uint64_t e = kPending | (static_cast<uint64_t>(type) << 32) | GetOrvaneOutputFrameCount();
    // The release store pairs with the acquire load in UpdateNote.
    n.event.store(e, std::memory_order_release);
    return true;
}

float GetMidiNoteLevel(int32_t channel, int32_t note) {
    if (channel < 0 || channel > 15 || note < 0 || note > 127) return 0;
    return noteDrawing[static_cast<size_t>(channel)][static_cast<size_t>(note)].level.load();
}

// The held fields are plain members belonging to the render task, so this must not run during a
// draw.
void ResetMidiNotes() {
    for (auto& channel : noteDrawing)
        for (auto& n : channel) {
            n.event = 0;
            n.level = 0;
            n.previousLevel = 0;
            n.heldState = n.heldStamp = 0;
        }
}

void DrawSomethingWithMidiInput3(ONEGLMOVIE* m) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    glRotatef(-m->parameters[3].angle.load(), 1, 0, 0);
    glRotatef(-m->parameters[4].angle.load(), 0, 1, 0);
    glRotatef(-m->parameters[2].angle.load(), 0, 0, 1);
    const float alpha = m->drawStrobeAlpha;
    glColor4f(1, 1, 1, alpha);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureForMovieLayerID());
    const int32_t c = TruncToInt32(P(m, 35));
    const float d = P(m, 36) / 255.0f;
    float vpW = 1, vpH = 1;
    LayerViewportSize(m, &vpW, &vpH);
    // A viewport 1000 wide gives cells of 0.002, so the block keeps its size in pixels as long as
    // the view spans -1 to 1.
    const float cell = 2.0f / vpW;
    const uint32_t now = GetOrvaneOutputFrameCount();
    float x = -0.5f, y = 0;
    glBegin(GL_QUADS);
    // One texture coordinate serves all the cells: it stays current, and the texture is plain
    // white, so the colour alone decides what shows.
    glTexCoord2f(0, 0);
    for (int note = 21; note <= 126; ++note) {
        float highest = 0;
        // Each channel is updated even when only one is shown; otherwise its events would stay
        // pending and its levels would not decay.
        for (int ch = 0; ch < 16; ++ch) {
            NOTE_DRAWING& n = noteDrawing[static_cast<size_t>(ch)][static_cast<size_t>(note)];
            UpdateNote(n, d, now);
            highest = std::fmax(highest, n.level.load(std::memory_order_relaxed));
        }
        // 0 shows the brightest of the 16 channels, 1 to 16 a single channel, and any other value
        // nothing.
        const float L = c == 0 ? highest : (c >= 1 && c <= 16) ? noteDrawing[static_cast<size_t>(c - 1)][static_cast<size_t>(note)].level.load() : 0.0f;
        if (L > 1.0f / 256.0f) {
            glColor4f(L, L, L, alpha);
            glVertex2f(x, y + cell);
            glVertex2f(x + cell, y + cell);
            glVertex2f(x + cell, y);
            glVertex2f(x, y);
        }
        // Dark cells advance x too, so a note keeps its place.
        x += cell;
        // Rows end at multiples of 18: the first holds notes 21 to 36, the next 37 to 54, and the
        // sixth ends at 126.
        if (note % 18 == 0) {
            x = -0.5f;
            y += cell;
        }
    }
    glEnd();
}

void DoAutoXFadeOnLayers(ONEGLMOVIE* m, uint32_t a, uint32_t b) {
    if (!m) return;
    const auto count = static_cast<uint32_t>(GetNumOrv3Layers());
    // Layer numbers count from 1; 0 ("Off") or a number beyond the layer count gives null, and
    // that side is skipped.
    ONEGLMOVIE* A = (a >= 1 && a <= count) ? GetGLMovie(static_cast<int32_t>(a - 1)) : nullptr;
    ONEGLMOVIE* B = (b >= 1 && b <= count) ? GetGLMovie(static_cast<int32_t>(b - 1)) : nullptr;
    // Frame arithmetic in 64 bits, held at 0 below, so that fades longer than a loop or empty
    // loops never wrap round to huge frame numbers.
    auto frame = [](float v) -> int64_t { return std::isfinite(v) && v > 0 ? static_cast<int64_t>(v) : 0; };
    int64_t t = m->layerFrameCounter.load();
    if (t < 0) t = 0;
    int64_t inA = 0, outA = 0, lenA = 0, outB = 0, lenB = 0;
    const int64_t inB = 0;
    const int64_t fadeIn = frame(P(m, 30)), fadeOut = frame(P(m, 31));
    if (A) {
        inA = frame(A->loopStart.load());
        outA = std::max<int64_t>(frame(A->loopEnd.load()) - 1, 0);
        lenA = std::max<int64_t>(outA - inA, 0);
    }
    if (B) {
        outB = std::max<int64_t>(frame(B->loopEnd.load()) - 1, 0);
        lenB = outB;
    }
    int64_t total = lenA;
    // The two fades are overlaps, so they shorten the cycle. With A looping from 0 to 101, B
    // ending at 81, a fade-in of 10 and a fade-out of 20, outA is 100, outB is 80 and the total is
    // 100 + 80 - 30 = 150.
    if (A && B) total = std::max<int64_t>(lenA + lenB - fadeIn - fadeOut, 0);
    // A total of 0 must not reach the modulo here or below. With B alone the total is 0, w becomes
    // 0, and B stands at frame 0 with the full master intensity.
    if (total > 0) t %= total;
    // `w` is A's share and 1 - w is B's. In the example w rises over frames 0 to 10, holds 1,
    // falls from 80 to 100 and is 0.5 at 90.
    float w = 1;
    if (t >= outA) w = 0;
    else if (t >= inA && t < inA + fadeIn) w = fadeIn ? static_cast<float>(t - inA) / static_cast<float>(fadeIn) : 1.0f;
    else if (t >= outA - fadeOut && t < outA) w = fadeOut ? static_cast<float>(outA - t) / static_cast<float>(fadeOut) : 0.0f;
    if (t < inA) w = 0;
    const float master = P(m, 7);
    if (A) {
        SetDrivenIntensity(A, w * master);
        const int64_t f = (t >= inA && t < outA && total != 0) ? (inA + t) % total : inA;
        SetCurrentFrameForMovie(A->layerIndex, static_cast<int32_t>(f), "autofade");
    }
    if (B) {
        SetDrivenIntensity(B, (1.0f - w) * master);
        // B starts as A begins to fade out: frame 80 in the example, so at 90 B is at its frame
        // 10.
        const int64_t bStart = outA - fadeOut;
        int64_t f = inB;
        // During the fade-in B plays its last frames: in the example t = 0 gives 0 + 80 - 10 = 70,
        // which follows on from frame 69 at t = 149.
        if (t <= fadeIn && total != 0) f = (inB + t + lenB - fadeIn) % total;
        else if (total != 0 && t >= inB + bStart && t < outB + bStart) f = (inB + t - bStart) % total;
        // A fade-in longer than B makes the remainder negative; adding the total brings it back
        // into the cycle.
        if (f < 0) f += total;
        SetCurrentFrameForMovie(B->layerIndex, static_cast<int32_t>(f), "autofade");
    }
    if (A || B) {
        // The controlling layer reports its place in the cycle in parameter 37, and its own loop
        // is set to the length of the cycle.
        m->parameters[37].value = static_cast<float>(t);
        SetMoviePlayLoopStartStop(m->layerIndex, 0, static_cast<float>(total));
    }
}

// Layers are visited in ascending order, so if two controllers drive the same layer, the later
// one's intensity stands.
void DoLayerAutoFadeFX() {
    const int32_t count = GetNumOrv3Layers();
    for (int32_t i = 0; i < count; ++i) {
        ONEGLMOVIE* m = GetGLMovie(i);
        if (!m || TruncToInt32(m->parameters[13].value.load()) != 91) continue;
        DoAutoXFadeOnLayers(m, TruncToUInt32(m->parameters[35].value.load()), TruncToUInt32(m->parameters[36].value.load()));
    }
}

void DrawAutoFadeFX(ONEGLMOVIE*) {}

int32_t GetAutoFadeFXExtendedInformation(int16_t, ONEGLMOVIE*, char*, char*) { return 0; }

const PREFS_ATTRIBUTE_KEY_VALUE* GetAutoFadeLayerKeysAutoInit(unsigned long, unsigned long* count) {
    std::call_once(gKeysOnce, [] {
        const int32_t layers = std::max<int32_t>(GetNumOrv3Layers(), 0);
        // The keys point into these strings, so the vector must not reallocate while it fills; the
        // space is reserved first.
        gAutoFadeKeyTexts.reserve(static_cast<size_t>(layers) + 1);
        gAutoFadeKeys.resize(static_cast<size_t>(layers) + 1);
        gAutoFadeKeys[0].keyText = gAutoFadeKeys[0].menuText = "Off";
        gAutoFadeKeys[0].flags = kAttrKeyDefault;
        for (int32_t n = 1; n <= layers; ++n) {
            char text[256];
            std::snprintf(text, sizeof text, "Layer - %d", n);
            gAutoFadeKeyTexts.emplace_back(text);
            gAutoFadeKeys[static_cast<size_t>(n)].keyText = gAutoFadeKeys[static_cast<size_t>(n)].menuText =
                gAutoFadeKeyTexts.back().c_str();
            // The value is the 1-based layer number that DoAutoXFadeOnLayers expects.
            gAutoFadeKeys[static_cast<size_t>(n)].value = n;
        }
    });
    // Built for the layer count of the first call; a larger count later still reports only the
    // rows there are.
    if (count) *count = std::min<unsigned long>(gAutoFadeKeys.size(), static_cast<unsigned long>(std::max<int32_t>(GetNumOrv3Layers(), 0)) + 1);
    return gAutoFadeKeys.data();
}

}  // namespace orv
