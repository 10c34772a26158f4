/*
 * Keeps one store of numbered frames that control layers record into and playback layers draw
 * from. InitializeVideoInputRecordPBuffers fixes its size once, and until then nothing is recorded
 * or found. A control layer names its source in FX1 (0 to 19 a video input, from 20 a layer, from
 * 80 a mix); RecordingPass picks the layers that are due, and RecordInto moves the layer's head
 * and draws the source into the entry under it. The head lives in the layer's Frame parameter,
 * where playback looks it up to follow a running recording.
 */
#include "liveinput/framestore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "engine/engine.h"
#include "engine/play_modes.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "layers/seams.h"
#include "liveinput/video_input.h"
#include "outputs/display_info.h"
#include "platform/gl/gl.h"

namespace orv {

namespace {

// Positions in a layer's parameter array. In, Out and Frame hold entry numbers of the store, kept
// as floats.
constexpr int kParamPlaybackSpeed = 1, kParamColourFX = 11, kParamGeometryFX = 13, kParamPlayMode = 16, kParamIn = 30,
              kParamOut = 31, kParamFX1 = 35, kParamFX2 = 36, kParamFrame = 37, kParamTrails = 38;
constexpr int kMixCount = 32;

// The extra numbers are width, height, frame count and the graphics memory needed in MB; the
// memory test uses that number, not the one in the menu text. The value is not the row position
// (10 is the third row), so rows are found with SizeRow. The key text is what the preferences
// hold.
PREFS_ATTRIBUTE_KEY_VALUE gSizeKeys[] = {
    {"320x240_120", "320x240 120 frames", 0, 0x21, {320, 240, 120, 250}},
    {"320x240_240", "320x240 240 frames - needs 1024MB VRAM", 1, 0x20, {320, 240, 240, 1000}},
    {"768x576_120", "768x576 120 frames - needs 1200MB VRAM", 10, 0x20, {768, 576, 120, 1200}},
    {"768x576_240", "768x576 240 frames - needs 1200MB VRAM", 11, 0x20, {768, 576, 240, 1200}},
    {"720x288_400", "720x288 400 frames - UNTESTED- needs 2048MB VRAM", 12, 0x20, {720, 288, 400, 2000}},
    {"1280x720_60", "1280x720 60 frames - UNTESTED - needs 1200MB VRAM", 20, 0x20, {1280, 720, 60, 1200}},
    {"1920x1080_30", "1920x1080 30 frames - UNTESTED - needs 1200MB VRAM", 30, 0x20, {1920, 1080, 30, 1200}},
};
constexpr uint32_t kDisabled = 4;
bool gMemoryTested = false;

std::mutex gLock;  // creation and the source table
std::array<FRAMESTORE_ENTRY, kFrameStoreMaxEntries> VideoInputRecordBuffers;
std::atomic<uint32_t> currentRecordFrameCount{0};
std::atomic<bool> initRecord{false};
int32_t frameStoreWidth = 320, frameStoreHeight = 240, frameStoreFrameCount = 120;
std::atomic<int16_t> framestoreActive{0};
std::atomic<int32_t> framestoreSizeMode{0};
// Set once a setter was used; from then on the stored preference no longer replaces the value.
std::atomic<bool> gModeApplied{false}, gSizeApplied{false};
// The last output frame each source was recorded at: layers in slots 0..31, mixes in 32..63.
uint32_t lastRecordTimeForLayer[64];
// Tells a recording made at output frame 0 from no recording at all, which the time alone can't
// do.
bool lastRecordValid[64];
// Each layer's running play clock; a frame is due whenever its whole part grows.
float gRecordClock[32];
// The serial of the last picture recorded from each video input, so that no picture is recorded
// twice.
uint64_t gVideoSerialRecorded[kMaxVideoChannels];
std::atomic<uint64_t> gRecordings{0};

std::vector<PREFS_ATTRIBUTE_KEY_VALUE> gSourceRows;
std::vector<std::string> gSourceTexts;

// Relaxed order is enough for a single value, but two parameters read one after the other may come
// from different moments.
float P(const ONEGLMOVIE* m, int n) { return m->parameters[static_cast<size_t>(n)].value.load(std::memory_order_relaxed); }
void SetP(ONEGLMOVIE* m, int n, float v) { m->parameters[static_cast<size_t>(n)].value.store(v, std::memory_order_relaxed); }

const PREFS_ATTRIBUTE_KEY_VALUE* SizeRow(int32_t value) {
    for (const auto& r : gSizeKeys)
        if (r.value == value) return &r;
    return nullptr;
}

// The settings of the preference dialog, read here when nothing applied them.
void ApplyStoredSettings() {
    char text[64] = {};
    // "ON" and "1" switch the store on and any other stored text switches it off; without an entry
    // the present value stays.
    if (!gModeApplied.load() && GetCStringPreferences(kPrefsSettings, "Framestore/Enable", text, sizeof text))
        framestoreActive.store(std::strcmp(text, "ON") == 0 || std::strcmp(text, "1") == 0 ? 1 : 0);
    if (!gSizeApplied.load() && GetCStringPreferences(kPrefsSettings, "Framestore/sizes", text, sizeof text))
        for (const auto& r : gSizeKeys)
            if (std::strcmp(r.keyText, text) == 0) framestoreSizeMode.store(r.value);
}

// Gives -1 for a movie that is in none of the 32 layer slots; callers must test this before using
// it as an index.
int32_t LayerNumber(const ONEGLMOVIE* m) {
    for (int32_t j = 0; j < 32; ++j)
        if (GetGLMovieStorage(j) == m) return j;
    return -1;
}

// GL: the entry's texture and framebuffer, made at the first recording (render task).
bool EnsureEntryImage(FRAMESTORE_ENTRY& e) {
    // A framebuffer number other than 0 marks the entry as ready. Making it this late spends
    // graphics memory only on entries that are really recorded, and GL is needed only from here
    // on.
    if (e.framebuffer) return true;
    glGenTextures(1, &e.texture);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, e.texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, e.width, e.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glGenFramebuffers(1, &e.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, e.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE_ARB, e.texture, 0);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        glDeleteFramebuffers(1, &e.framebuffer);
        e.framebuffer = 0;
    }
    return ok;
}

// Draws a source texture into one entry with the control layer's colour FX, intensity and trails.
void DrawSourceIntoEntry(ONEGLMOVIE* control, FRAMESTORE_ENTRY& e, uint32_t texture, int32_t w, int32_t h, bool flipped) {
    if (!EnsureEntryImage(e)) return;
    // Recording happens in the middle of other drawing, so the framebuffer and viewport in use are
    // noted here and put back at the end.
    GLint previousFramebuffer = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, e.framebuffer);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glViewport(0, 0, e.width, e.height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel of the entry. Vertices run over the entry's size and texture
    // coordinates over the source's, so a 640x480 source is scaled down to fill a 320x240 entry.
    glOrtho(0, e.width, 0, e.height, -1, 1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The entry isn't cleared before drawing. With trails the new picture is blended over what the
    // entry held before; without them it replaces it.
    const bool trails = P(control, kParamTrails) != 0.0f;
    if (trails) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquation(GL_FUNC_ADD);
    }
    LayersComposite().DoColourShader(2, control, TruncToInt32(P(control, kParamColourFX)));
    glColor4f(1, 1, 1, control->drawStrobeAlpha);
    if (!trails) glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    const float W = e.width, H = e.height, fw = static_cast<float>(w), fh = static_cast<float>(h);
    glBegin(GL_QUADS);
    // Mix pictures come flipped. Turning them over here gives all entries the same row order, so
    // playback needs only one way of drawing.
    if (!flipped) {
        glTexCoord2f(0, 0); glVertex2f(0, 0);
        glTexCoord2f(0, fh); glVertex2f(0, H);
        glTexCoord2f(fw, fh); glVertex2f(W, H);
        glTexCoord2f(fw, 0); glVertex2f(W, 0);
    } else {
        glTexCoord2f(0, fh); glVertex2f(0, 0);
        glTexCoord2f(fw, fh); glVertex2f(W, 0);
        glTexCoord2f(fw, 0); glVertex2f(W, H);
        glTexCoord2f(0, 0); glVertex2f(0, H);
    }
    glEnd();
    glFlush();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// One recording: the head moves, and the source goes into the entry under it (with GL).
void RecordInto(ONEGLMOVIE* control, uint32_t texture, int32_t w, int32_t h, bool flipped, bool withGL) {
    // The head moves first, and -1 means that the layer isn't recording or its head is outside the
    // store. The entry's marks and the recording count change even when there is no GL or texture
    // to draw with.
    const int32_t entry = AdvanceRecordHead(control);
    if (entry < 0) return;
    FRAMESTORE_ENTRY& e = VideoInputRecordBuffers[static_cast<size_t>(entry)];
    e.recordedBy = LayerNumber(control) + 1;
    e.recordedAt = GetOrvaneOutputFrameCount();
    gRecordings.fetch_add(1);
    if (withGL && texture) DrawSourceIntoEntry(control, e, texture, w, h, flipped);
}

// Looks at all control layers, not just the one being drawn. The first argument is the video input
// that has a new picture, or -1 when only layer and mix sources are wanted.
void RecordingPass(int32_t videoBuffer, bool withGL) {
    const int32_t layers = GetNumOrv3Layers();
    const uint32_t now = GetOrvaneOutputFrameCount();
    for (int32_t j = 0; j < layers && j < 32; ++j) {
        ONEGLMOVIE* m = GetGLMovie(j);
        if (!m || TruncToInt32(P(m, kParamGeometryFX)) != kFramestoreControlFx) continue;
        const int32_t s = TruncToInt32(P(m, kParamFX1));
        // A layer whose play speed makes no frame due in this pass records nothing.
        if (!GetRecordPlaybackNewFrameIncrement(m)) continue;
        if (s >= 0 && s < 20) {
            if (videoBuffer != s) continue;
            int32_t w = 0, h = 0;
            const uint32_t t = withGL ? GetVideoInputpBufferIDSize(s, &w, &h) : 0;
            RecordInto(m, t, w, h, false, withGL);
        } else if (s >= 20 && s < 80) {
            const int32_t k = s - 20;
            // Each source layer is recorded once per output frame, however many control layers
            // start a pass. Of two control layers on the same source, the first in layer order
            // gets the picture. FX1 25 is layer index 5.
            if (k >= layers || (lastRecordValid[k] && lastRecordTimeForLayer[k] == now)) continue;
            lastRecordTimeForLayer[k] = now;
            lastRecordValid[k] = true;
            int32_t w = 0, h = 0;
            // Without GL the 1 only lets the test below pass; RecordInto then gets texture 0 and
            // just marks the entry.
            const uint32_t t = withGL ? GetTextureIDAndTextureSizeForLayerMovie(GetGLMovie(k), k, &w, &h) : 1;
            if (t) RecordInto(m, withGL ? t : 0, w, h, false, withGL);
        } else if (s >= 80 && s < 130) {
            const int32_t k = s - 80;
            // Mixes use the upper half of the time table: FX1 83 is mix index 3 and slot 35.
            // Numbers from 112 on are beyond the 32 mixes and are skipped.
            if (k >= kMixCount || (lastRecordValid[32 + k] && lastRecordTimeForLayer[32 + k] == now)) continue;
            lastRecordTimeForLayer[32 + k] = now;
            lastRecordValid[32 + k] = true;
            int32_t w = 0, h = 0;
            const uint32_t t = EngineTextureSources().GetKelmarCompositeMixPBufferImage(k, &w, &h);
            if (t) RecordInto(m, t, w, h, true, withGL);
        }
    }
}

}  // namespace

int16_t FrameStoreMode(int16_t op, int32_t value) {
    switch (op) {
    case 1: return framestoreActive.load();
    case 2:
        framestoreActive.store(static_cast<int16_t>(value ? 1 : 0));
        // From now on ApplyStoredSettings leaves the mode as it was set here. Switching it off
        // doesn't take down a store that is already set up.
        gModeApplied.store(true);
        return framestoreActive.load();
    case 5: return 1;
    default: return 0;
    }
}

int32_t FrameStoreSizeMode(int16_t op, int32_t value) {
    switch (op) {
    case 1: return static_cast<int16_t>(framestoreSizeMode.load());
    case 2:
        // Stored unchecked; an unknown or too large size is replaced when the store is set up.
        // After that a new value no longer changes the store.
        framestoreSizeMode.store(value);
        gSizeApplied.store(true);
        return value;
    case 5: return 1;
    default: return 0;
    }
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetVideoInputRecordKeysAutoInit(unsigned long selector, unsigned long* count) {
    std::lock_guard lock(gLock);
    // Selector 1 makes the memory test run again; otherwise it runs only at the first call.
    if (selector == 1) gMemoryTested = false;
    if (!gMemoryTested) {
        gMemoryTested = true;
        const int32_t mb = GetTotalGraphicsMemoryMB();
        // A total of 0 disables nothing. With 1100 MB the rows that need 1200 or 2000 are disabled
        // and the two 320x240 rows stay usable.
        if (mb > 0)
            for (auto& r : gSizeKeys)
                if (r.extra[3] > mb) r.flags |= kDisabled;
    }
    if (count) *count = std::size(gSizeKeys);
    return gSizeKeys;
}

int32_t InitializeVideoInputRecordPBuffers() {
    ApplyStoredSettings();
    // The store is set up only once; later calls return here.
    if (FrameStoreMode(1, 0) == 0 || initRecord.load()) return 0;
    // Has to come before the lock below: it takes gLock itself, and a std::mutex must not be
    // locked twice by one thread.
    GetVideoInputRecordKeysAutoInit(0, nullptr);
    const int32_t mb = GetTotalGraphicsMemoryMB();
    std::lock_guard lock(gLock);
    const PREFS_ATTRIBUTE_KEY_VALUE* row = SizeRow(framestoreSizeMode.load());
    // Falls back to 320x240 with 120 frames for an unknown, disabled or too large size. If the
    // graphics memory reads as 0, every row fails here and the same fallback applies.
    if (!row || (row->flags & kDisabled) || row->extra[3] > mb) {
        framestoreSizeMode.store(0);
        row = SizeRow(0);
    }
    frameStoreWidth = row->extra[0];
    frameStoreHeight = row->extra[1];
    frameStoreFrameCount = row->extra[2];
    const uint32_t count = static_cast<uint32_t>(std::clamp(frameStoreFrameCount, 1, kFrameStoreMaxEntries));
    for (uint32_t i = 0; i < count; ++i) {
        FRAMESTORE_ENTRY& e = VideoInputRecordBuffers[i];
        // Only the size is noted; texture and framebuffer follow when the entry is first recorded
        // with GL.
        e.width = static_cast<int16_t>(frameStoreWidth);
        e.height = static_cast<int16_t>(frameStoreHeight);
    }
    // The count is stored before the ready flag, because readers test the flag first and then rely
    // on the count.
    currentRecordFrameCount.store(count);
    initRecord.store(true);
    InitPrintfDEBUG_INIT("Framestore %dx%d %u frames\n", frameStoreWidth, frameStoreHeight, count);
    return 0;
}

uint32_t GetInputRecordFrameCount() { return currentRecordFrameCount.load(); }

FRAMESTORE_ENTRY* GetVideoInputRecordFrame(uint32_t n) {
    // Callers pass unchecked frame numbers and count on null for anything past the store or before
    // it is set up.
    return (initRecord.load() && n < currentRecordFrameCount.load()) ? &VideoInputRecordBuffers[n] : nullptr;
}

bool GetFrameStoreInfo(int32_t* width, int32_t* height, int32_t* frames) {
    // The sizes are filled in even before the store exists; the result tells whether it does.
    if (width) *width = frameStoreWidth;
    if (height) *height = frameStoreHeight;
    if (frames) *frames = frameStoreFrameCount;
    return initRecord.load();
}

void GetVideoPlaybackFrameStoreInframeOutFrame(const ONEGLMOVIE* m, uint32_t* in, uint32_t* out) {
    uint32_t i = static_cast<uint32_t>(TruncToInt32(P(m, kParamIn)));
    uint32_t o = static_cast<uint32_t>(TruncToInt32(P(m, kParamOut)));
    // In and Out both at 0 mean the whole store: with 120 entries the range is 0 to 119.
    if (i == 0 && o == 0) {
        const uint32_t n = currentRecordFrameCount.load();
        o = n ? n - 1 : 0;
    }
    if (in) *in = i;
    if (out) *out = o;
}

// Each call moves the layer's clock on, so ask once per step and keep the answer.
int16_t GetRecordPlaybackNewFrameIncrement(ONEGLMOVIE* m) {
    const int32_t j = LayerNumber(m);
    if (j < 0) return 0;
    const float delta = GetMoviePlayspeedTimingIncrement(TruncToInt32(P(m, kParamPlaybackSpeed)));
    float& acc = gRecordClock[j];
    // From 0.75 with a step of 0.5 the clock passes 1 and a frame is due; the next step, from 1.25
    // to 1.75, stays within 1 and gives none.
    const int16_t due = static_cast<int16_t>(TruncToInt32(acc + delta) - TruncToInt32(acc));
    acc += delta;
    // Going back to 0 keeps the fraction precise, as a large float loses small steps, and also
    // gets rid of an infinite or invalid value.
    if (acc > 65535.0f || !std::isfinite(acc)) acc = 0;
    return due;
}

int32_t AdvanceRecordHead(ONEGLMOVIE* m) {
    uint32_t in = 0, out = 0;
    GetVideoPlaybackFrameStoreInframeOutFrame(m, &in, &out);
    uint32_t head = static_cast<uint32_t>(TruncToInt32(P(m, kParamFrame)));
    switch (TruncToInt32(P(m, kParamPlayMode))) {
    // Forward recording loops: with a range of 0 to 119 the entry after 119 is 0 again.
    case 2: head = head < out ? head + 1 : in; break;
    case 3: head = head > in ? head - 1 : out - 1; break;
    // In every other play mode the layer doesn't record, and its head stays where it is.
    default: return -1;
    }
    // Out may lie beyond the store. The Frame parameter is written only after this test, so a head
    // that would leave the store isn't kept.
    if (head >= currentRecordFrameCount.load()) return -1;
    SetP(m, kParamFrame, static_cast<float>(head));
    return static_cast<int32_t>(head);
}

void RecordVideoInputFrame(ONEGLMOVIE*, int32_t videoBuffer) {
    if (!initRecord.load()) return;
    // Moves the heads and marks the entries without any GL call, so no graphics context is needed
    // here.
    RecordingPass(videoBuffer, false);
}

bool FindCurrentRecordFrameOnControlChannel(const ONEGLMOVIE* playback, uint32_t* frame) {
    uint32_t in = 0, out = 0;
    GetVideoPlaybackFrameStoreInframeOutFrame(playback, &in, &out);
    for (int32_t j = 0; j < GetNumOrv3Layers() && j < 32; ++j) {
        const ONEGLMOVIE* m = GetGLMovie(j);
        if (!m || TruncToInt32(P(m, kParamGeometryFX)) != kFramestoreControlFx) continue;
        const int32_t mode = TruncToInt32(P(m, kParamPlayMode));
        const uint32_t f = static_cast<uint32_t>(TruncToInt32(P(m, kParamFrame)));
        // The first recording layer whose head lies within the playback layer's own In to Out
        // range wins; heads outside it are ignored. Without a match the caller's frame is left
        // unchanged.
        if ((mode == 2 || mode == 3) && in <= f && f <= out) {
            if (frame) *frame = f;
            return true;
        }
    }
    return false;
}

void DrawVideoInputRecordControl(ONEGLMOVIE* m) {
    if (!m || !initRecord.load()) return;
    const int32_t j = LayerNumber(m);
    const int32_t s = TruncToInt32(P(m, kParamFX1));
    if (j < 0) return;
    // Layer and mix sources are recorded here; video inputs whenever a new picture came.
    if (s >= 20 && s < 130) {
        RecordingPass(-1, true);
    } else if (s >= 0 && s < 20) {
        uint64_t serial = 0;
        // Only the serial is asked for. The pass serves every control layer on this input, so when
        // the next of them is drawn the serial is already known and the picture isn't recorded
        // again.
        if (CopyVideoInputPicture(static_cast<int16_t>(s), nullptr, nullptr, nullptr, &serial) &&
            serial != gVideoSerialRecorded[s]) {
            gVideoSerialRecorded[s] = serial;
            RecordingPass(s, true);
        }
    }
}

void DrawVideoInputRecordPlayback(ONEGLMOVIE* m) {
    if (!m) return;
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, 1.0f);
    // FX1 and FX2 give 1 to 32 tiles each way: 16 gives 16 / 8 + 1 = 3. The halves below centre
    // the grid, so three tiles start at -1.5.
    const int32_t across = std::clamp(TruncToInt32(P(m, kParamFX1)), 0, 255) / 8 + 1;
    const int32_t down = std::clamp(TruncToInt32(P(m, kParamFX2)), 0, 255) / 8 + 1;
    const float hx = across / 2.0f, hy = down / 2.0f;
    uint32_t in = 0, out = 0;
    GetVideoPlaybackFrameStoreInframeOutFrame(m, &in, &out);
    const int32_t mode = TruncToInt32(P(m, kParamPlayMode));
    uint32_t f = 0;
    switch (mode) {
    case 0: f = in; break;
    case 1: f = out; break;
    case 2:
    case 3:
        // Playback follows a running recording where it finds one; otherwise it goes on from the
        // frame this layer showed last.
        if (!FindCurrentRecordFrameOnControlChannel(m, &f)) f = static_cast<uint32_t>(TruncToInt32(P(m, kParamFrame)));
        break;
    default: f = 0; break;
    }
    const int32_t j = LayerNumber(m);
    const uint32_t now = GetOrvaneOutputFrameCount();
    for (int32_t i = 0; i < across; ++i)
        for (int32_t k = 0; k < down; ++k) {
            if (mode == 0) f = in;
            else if (mode == 1) f = out;
            else if (mode == 2) {
                // The clock is asked once per tile, so the tiles of a grid step on through the
                // store instead of all showing one frame.
                const bool due = GetRecordPlaybackNewFrameIncrement(m) != 0;
                if (f >= out) f = in;
                else if (due) f = f + 1;
            } else if (mode == 3) {
                const bool due = GetRecordPlaybackNewFrameIncrement(m) != 0;
                if (f <= in) f = out - 1;
                else if (due) f = f - 1;
            }
            // Kept for the next draw, which goes on from here when no recording head is followed.
            SetP(m, kParamFrame, static_cast<float>(f));
            FRAMESTORE_ENTRY* e = GetVideoInputRecordFrame(f);
            if (!e) continue;
            if (j >= 0) e->shownAt[j] = now;
            // An entry that was marked without GL has no texture yet, so its tile stays empty.
            if (!e->texture) continue;
            const float W = e->width, H = e->height, x0 = i - hx, y0 = k - hy;
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, e->texture);
            glBegin(GL_QUADS);
            // Entry row 0 goes to the top edge of the tile. Rectangle textures take coordinates in
            // pixels, hence W and H instead of 1.
            glTexCoord2f(0, H); glVertex3f(x0, y0, 0);
            glTexCoord2f(W, H); glVertex3f(x0 + 1, y0, 0);
            glTexCoord2f(W, 0); glVertex3f(x0 + 1, y0 + 1, 0);
            glTexCoord2f(0, 0); glVertex3f(x0, y0 + 1, 0);
            glEnd();
        }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // Leaves the identity matrix, not the one found on entry, so the caller has to set its own
    // again before drawing more.
    glLoadIdentity();
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetFrameStoreSourceKeysAutoInit(unsigned long, unsigned long* count) {
    std::lock_guard lock(gLock);
    // Built at the first call and then kept, so a later change in the number of inputs or layers
    // doesn't show in the list.
    if (gSourceRows.empty()) {
        const int32_t inputs = std::clamp(SetMaxActiveVideoInputs(1, 0), 0, 20);
        const int32_t layers = std::clamp<int32_t>(GetNumOrv3Layers(), 0, 32);
        gSourceTexts.reserve(static_cast<size_t>(inputs + layers + kMixCount));
        auto add = [](const std::string& text, int32_t value, bool first) {
            gSourceTexts.push_back(text);
            PREFS_ATTRIBUTE_KEY_VALUE r;
            r.value = value;
            r.flags = first ? 1 : 0;
            gSourceRows.push_back(r);
        };
        // The values 0, 20 and 80 must match the ranges that RecordingPass reads from FX1. The
        // first row of each group is flagged.
        for (int32_t n = 0; n < inputs; ++n) add("Video Input " + std::to_string(n + 1), n, n == 0);
        for (int32_t n = 0; n < layers; ++n) add("Layer " + std::to_string(n + 1), 20 + n, n == 0);
        for (int32_t n = 0; n < kMixCount; ++n) add("Mix " + std::to_string(n + 1), 80 + n, n == 0);
        // The text pointers are taken only when all strings are in place, because a growing vector
        // would move them and leave the pointers stale.
        for (size_t i = 0; i < gSourceRows.size(); ++i) gSourceRows[i].keyText = gSourceRows[i].menuText = gSourceTexts[i].c_str();
    }
    if (count) *count = gSourceRows.size();
    return gSourceRows.data();
}

int32_t GetFramestoreControlExtendedInformation(int16_t message, ONEGLMOVIE* m, char* text, char*) {
    if (!text) return 0;
    if (message == 5) {
        unsigned long n = 0;
        const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetFrameStoreSourceKeysAutoInit(0, &n);
        text[0] = 0;
        // Without a movie the source is -1, which no row has, so the text stays empty.
        const int32_t s = m ? TruncToInt32(P(m, kParamFX1)) : -1;
        for (unsigned long i = 0; i < n; ++i)
            if (rows[i].value == s) std::strcpy(text, rows[i].menuText);
    } else if (message == 6) {
        text[0] = 0;
    }
    return 0;
}

int32_t WriteVisFXFramestoreControlHTML(unsigned long, std::FILE* file, unsigned long) {
    if (!file) return 0;
    std::fputs("<p>FX1 - source</p>", file);
    unsigned long n = 0;
    // Uses the menu's own rows, so the printed numbers are the FX1 values the recording
    // understands.
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetFrameStoreSourceKeysAutoInit(0, &n);
    std::fputs("<ul>\n", file);
    for (unsigned long i = 0; i < n; ++i) std::fprintf(file, "<li>%s - %d</li>\n", rows[i].keyText, rows[i].value);
    std::fputs("</ul>\n", file);
    return 0;
}

int32_t InitializeLayerDrawingRecordPBuffers() { return 0; }

uint64_t FrameStoreRecordings() { return gRecordings.load(); }

void ResetFrameStoreForTest() {
    std::lock_guard lock(gLock);
    for (auto& e : VideoInputRecordBuffers) e = FRAMESTORE_ENTRY{};
    currentRecordFrameCount.store(0);
    initRecord.store(false);
    frameStoreWidth = 320;
    frameStoreHeight = 240;
    frameStoreFrameCount = 120;
    framestoreActive.store(0);
    framestoreSizeMode.store(0);
    gModeApplied.store(false);
    gSizeApplied.store(false);
    std::fill(std::begin(lastRecordTimeForLayer), std::end(lastRecordTimeForLayer), 0u);
    std::fill(std::begin(lastRecordValid), std::end(lastRecordValid), false);
    std::fill(std::begin(gRecordClock), std::end(gRecordClock), 0.0f);
    std::fill(std::begin(gVideoSerialRecorded), std::end(gVideoSerialRecorded), 0u);
    gRecordings.store(0);
    gSourceRows.clear();
    gSourceTexts.clear();
    gMemoryTested = false;
    // The memory test only ever sets this bit, so it is cleared here for the next test to start
    // with all sizes.
    for (auto& r : gSizeKeys) r.flags &= ~kDisabled;
}

}  // namespace orv
