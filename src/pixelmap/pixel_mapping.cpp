// The pixel-mapping records, the unit lookup, the DMX input personalities and the frame step.
#include "pixelmap/pixel_mapping.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "control/artnet.h"
#include "control/control_seams.h"
#include "control/dmx_input_device.h"
#include "control/dmx_registry.h"
#include "core/logs.h"
#include "engine/render.h"
#include "outputs/stages.h"
#include "pixelmap/pixelmap_seams.h"
#include "platform/gl/gl.h"

namespace orv {

// Its units and mixes arrays are null until SetUpDarerIzuza, so code that indexes them tests
// gAllocated or the pointer first.
THEPIXEL_LINES TheDarerIzuza;

namespace {

constexpr int kW = kDotmuraCanvasWidth, kH = kDotmuraCanvasHeight;
// Numbers passed to glPerformance. The sampling and sending spans both lie inside the whole step's
// span, so the three times must not be added up.
constexpr int16_t kTimerWholeStep = 24, kTimerSending = 131, kTimerSampling = 132;

std::atomic<bool> gAllocated{false};
std::atomic<bool> gGLReady{false};
// 0 before set-up and 1 after. The DMX registrations are given its address, and
// PixelLineDMXInputCommand refuses units at or above it.
int16_t gNumDarerIzuza = 0;
std::atomic<uint16_t> PixelLineMINT{255};

// The canvas: mix 0's read-back buffer, W x H pixels at a 32-byte boundary.
std::unique_ptr<uint8_t[]> gCanvasAllocation;
// Points into gCanvasAllocation and owns nothing, so the two must be replaced or cleared together.
ONE_BGRA_EXT_PIXEL* gCanvas = nullptr;

// Output buffers (render task).
std::unique_ptr<uint8_t[]> pOutputDMXBuffer;
// One byte per universe. Outside a blackout, a universe is sent only if its byte is nonzero.
std::unique_ptr<uint8_t[]> pOutputUniverseInUse;
const uint8_t blackoutUniverse[kPixelUniverseSize] = {};

// What the output buffer was last filled from. Which channels a frame writes depends only on the
// units, their kinds and the canvas's size, never on the pixels: while those stay the same, every
// frame writes over the same channels and the others are still zero, so the buffer is cleared
// only when they change (or something else wrote into it).
struct BufferFill {
    bool valid = false;
    uint32_t generation = 0, kindsVersion = 0;
    int width = 0, height = 0;
};
BufferFill gLastFill;
// Set by putValueInDMXBuffer. The next sampling pass then clears the whole buffer first, so a
// value written between frames does not linger on a channel that no unit writes.
std::atomic<bool> gBufferWrittenOutside{false};

// The published units and lookup.
std::mutex gSnapshotLock;
std::shared_ptr<const DOTMURA_SNAPSHOT> gSnapshot;
uint32_t gGeneration = 0;
std::atomic<bool> gLookupRebuilt{false};
std::mutex gRebuildLock;
// Starts true, so the first TakeDotmuraFXRebuild succeeds even when no rebuild has run yet.
std::atomic<bool> gFXRebuild{true};

// Copies the live units into a new snapshot and swaps it in under the lock. Readers that hold the
// old one keep it alive and unchanged. With a lookup given, its contents are moved out of the
// caller's vector; with null, the previous snapshot's lookup is copied.
void Publish(std::vector<DEVICE_TO_PIXEL_LOOKUP>* newLookup) {
    auto next = std::make_shared<DOTMURA_SNAPSHOT>();
    if (TheDarerIzuza.units) next->units.assign(TheDarerIzuza.units.get(), TheDarerIzuza.units.get() + kPixelUnitSlots);
    for (size_t i = 0; i < next->units.size(); ++i)
        if (next->units[i].kind != 0) next->placed.push_back(static_cast<uint16_t>(i));
    std::lock_guard<std::mutex> lock(gSnapshotLock);
    if (newLookup) next->lookup = std::move(*newLookup);
    else if (gSnapshot) next->lookup = gSnapshot->lookup;
    // Counted under the lock, so two publishers cannot share a number.
    // SampleAndSendDotmuraUniverses compares it to decide whether its buffer must be cleared.
    next->generation = ++gGeneration;
    gSnapshot = std::move(next);
}

// DMX input: key 100 the master intensity, key 90 the screen-read switch.
ONEDMXINPUT_CHANNEL_DEF gMintDefs[] = {{0, 0, 255, 0, "MINT", 0, 0, nullptr, 0, 0}};
ONEDMXINPUT_CHANNEL_DEF gScreenReadDefs[] = {{3, 0, 255, 0, "screen read", 0, 0, nullptr, 0, 0}};
const DMXINPUT_DEFS kMintPersonality{100, "Dotmura Master Intensity ", gMintDefs, 1, nullptr};
const DMXINPUT_DEFS kScreenReadPersonality{90, "Dotmura screen read enable ", gScreenReadDefs, 1, nullptr};

// Walks the personality's channels from offset, advancing one or two bytes for each. It returns 0
// when the request is refused and 1 otherwise, even if the walk stopped early at the end of the
// universe.
uint8_t PixelLineDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t unit, int16_t offset, const uint8_t* data) {
    if (!defs || !data || unit < 0 || unit >= gNumDarerIzuza) return 0;
    int at = offset;
    for (uint32_t i = 0; i < defs->count; ++i) {
        const ONEDMXINPUT_CHANNEL_DEF& d = defs->defs[i];
        const bool wide = (d.flags & kDMXChannel16Bit) != 0;
        // A 16-bit channel needs both of its bytes inside the universe: at 510 it is read, at 511
        // it ends the walk.
        if (at < 0 || at + (wide ? 1 : 0) >= kPixelUniverseSize) break;
        // The first byte of a wide channel is the high one: 1 then 44 gives 256 + 44 = 300.
        const int value = wide ? (data[at] << 8) | data[at + 1] : data[at];
        at += wide ? 2 : 1;
        // Parameter 3 works as an off switch: 201 and above stops the screen reads, 200 and below
        // lets them run.
        if (d.parameter == 0) PixelLineMINT.store(static_cast<uint16_t>(value));
        else if (d.parameter == 3) TheDarerIzuza.screenReadOff.store(value > 200 ? 1 : 0);
    }
    return 1;
}

// Where the mix is read: its composited centre plus its pixel offsets, and its read size.
void GetDotmuraCompositedCentrePosition(short m, int32_t* cx, int32_t* cy, int32_t* w, int32_t* h) {
    const ONE_PIXEL_MIX& mix = TheDarerIzuza.mixes[m];
    int32_t x = 0, y = 0;
    PixelMapServices().GetPixelMixCompositedCentre(m, &x, &y);
    *cx = x + mix.xPixOffset.load();
    *cy = y + mix.yPixOffset.load();
    *w = mix.readWidth.load();
    *h = mix.readHeight.load();
}

// The mix's HUD texture, made the first time the mix is read (a texture of every mix at start
// would hold 16 canvases of memory for mixes that are never enabled).
void EnsureMixTexture(ONE_PIXEL_MIX& mix) {
    // Needs a current GL context, so it is called from the frame step and not from set-up. The
    // mix's texture stays 0 until gGLReady is set.
    if (mix.texture.load() != 0 || !gGLReady.load()) return;
    GLuint t = 0;
    glGenTextures(1, &t);
    if (t == 0) return;
    glBindTexture(GL_TEXTURE_RECTANGLE, t);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A null pointer reserves storage with undefined contents, which is why the rows are zeroed
    // below.
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, kW, kH, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, nullptr);
    // Zeroed row by row from one zero row rather than from a whole zero canvas.
    std::vector<uint8_t> zeros(static_cast<size_t>(kW) * 4, 0);
    for (int y = 0; y < kH; ++y)
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, y, kW, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, zeros.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    // Stored last, so a nonzero name means that the storage, the filters and the zeroed contents
    // are in place.
    mix.texture.store(t);
}

struct MixCopy {
    GLuint texture;
    int x, y, width, height;
};

// The frame's texture copies: at most one per mix, kept without allocating on the render task.
struct MixCopies {
    std::array<MixCopy, kDotlineMixes> copies{};
    int count = 0;
};

// Reads each enabled mix's screen area into its place on the canvas and notes the area for
// CopyMixTextures. Mixes go in index order, so where two overlap on the canvas the higher index
// wins.
void ReadBackMixes(ONEGLOUTPUT* o, MixCopies& copies) {
    const GLuint fbo = o->context ? o->context->drawFramebuffer() : 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // The default framebuffer (0) has no colour attachments, so its back buffer has to be named
    // instead.
    glReadBuffer(fbo ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    for (short m = 0; m < kDotlineMixes; ++m) {
        ONE_PIXEL_MIX& mix = TheDarerIzuza.mixes[m];
        // Cleared before any of the skips below, so a mix that is disabled or not read does not
        // keep the previous frame's mark.
        mix.readDone.store(0);
        int32_t cx = 0, cy = 0, w = 0, h = 0;
        GetDotmuraCompositedCentrePosition(m, &cx, &cy, &w, &h);
        if (!mix.enable.load()) continue;
        w = std::clamp(w, 1, kW);
        h = std::clamp(h, 1, kH);
        // Turns the centre into the lower left corner: centre 960 and width 200 give 860. Near the
        // edge the area is shifted, not cropped: centre 50 would give -50, so it starts at 0 and
        // is still 200 wide.
        const int x0 = std::max(0, cx - w / 2), y0 = std::max(0, cy - h / 2);
        EnsureMixTexture(mix);
        // With the reads switched off the canvas keeps its last pixels, and the units go on
        // sampling those.
        if (TheDarerIzuza.screenReadOff.load() || mix.texture.load() == 0) continue;
        const int px = std::max<int>(0, mix.xPosition.load()), py = std::max<int>(0, mix.yPosition.load());
        // The part of the area beyond the canvas's right or top edge is not stored.
        const int cw = std::min(w, kW - px), ch = std::min(h, kH - py);
        // A mix placed at x 1800 with width 200 stores 120 columns. One placed wholly beyond the
        // canvas stores nothing, yet it still counts as read and gets its HUD copy.
        if (cw > 0 && ch > 0) {
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            // Makes each row land one canvas row after the last. Without it the rows would be
            // packed cw pixels apart and the image would shear. It is set back to 0 below because
            // it is context state that later reads would inherit.
            glPixelStorei(GL_PACK_ROW_LENGTH, kW);
            // This format and type put blue in the highest byte of a 32-bit word, which on a
            // little-endian machine gives the byte order alpha, red, green, blue of
            // ONE_BGRA_EXT_PIXEL.
            glReadPixels(x0, y0, cw, ch, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8,
                         gCanvas + static_cast<size_t>(py) * kW + static_cast<size_t>(px));
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        }
        mix.readDone.store(1);
        // Each mix adds at most one entry per call, so the count cannot pass the array's
        // kDotlineMixes places.
        copies.copies[static_cast<size_t>(copies.count++)] = {mix.texture.load(), x0, y0, w, h};
    }
}

// The read areas copied into the mixes' HUD textures, once the frame's universes are out: the
// copies run in the driver's own threads, which would otherwise compete with the sampling.
void CopyMixTextures(const MixCopies& copies) {
    for (int i = 0; i < copies.count; ++i) {
        const MixCopy& c = copies.copies[static_cast<size_t>(i)];
        glBindTexture(GL_TEXTURE_RECTANGLE, c.texture);
        // Copies from the read framebuffer that ReadBackMixes bound, so nothing in between may
        // bind another. The whole area is copied, including a part that did not fit on the canvas.
        glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, c.x, c.y, c.width, c.height);
    }
    if (copies.count > 0) glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

}  // namespace

// ---- Allocation --------------------------------------------------------------------------------

void SetUpDarerIzuza() {
    // A second call changes nothing, so the live units and mixes survive it.
    if (gAllocated.load()) return;
    TheDarerIzuza.units = std::make_unique<ONE_EDIT_PIXELUNIT[]>(kPixelUnitSlots);
    TheDarerIzuza.mixes = std::make_unique<ONE_PIXEL_MIX[]>(kDotlineMixes);
    // Only mix 0's read-back buffer is used (it is the canvas); the other mixes get none.
    gCanvasAllocation = std::make_unique<uint8_t[]>(static_cast<size_t>(kW) * kH * 4 + 32);
    const auto raw = reinterpret_cast<uintptr_t>(gCanvasAllocation.get());
    // Moves up to the next multiple of 32: a remainder of 16 adds 16 bytes, and a remainder of 0
    // adds none thanks to the outer modulo. The 32 spare bytes in the allocation cover the shift.
    gCanvas = reinterpret_cast<ONE_BGRA_EXT_PIXEL*>(gCanvasAllocation.get() + ((32 - raw % 32) % 32));
    std::memset(gCanvas, 0, static_cast<size_t>(kW) * kH * 4);
    if (!pOutputDMXBuffer) pOutputDMXBuffer = std::make_unique<uint8_t[]>(kPixelOutputUniverses * kPixelUniverseSize);
    if (!pOutputUniverseInUse) pOutputUniverseInUse = std::make_unique<uint8_t[]>(kPixelOutputUniverses);
    gNumDarerIzuza = 1;
    // An all-zero lookup of full size, so that a later Publish without a new one has something to
    // carry over.
    std::vector<DEVICE_TO_PIXEL_LOOKUP> lookup(static_cast<size_t>(kW) * kH);
    Publish(&lookup);
    RegisterDMXInput(100, kPixelLineDevice, &gNumDarerIzuza, PixelLineDMXInputCommand, &kMintPersonality, 1, 0);
    RegisterDMXInput(90, kPixelLineDevice, &gNumDarerIzuza, PixelLineDMXInputCommand, &kScreenReadPersonality, 1, 0);
    // Set last: other functions take this flag as leave to index the units and the mixes.
    gAllocated.store(true);
}

bool GetIsDarerIzuzaAllocated() { return gAllocated.load(); }

// Makes no GL call itself. It only lets EnsureMixTexture start creating textures on the render
// task.
void SetUpDarerIzuzaOpenGL() { gGLReady.store(true); }

void ResetDarerIzuzaForTest() {
    gAllocated.store(false);
    gGLReady.store(false);
    TheDarerIzuza.outputOn.store(0);
    TheDarerIzuza.dmxOutputOn.store(0);
    TheDarerIzuza.blackout.store(0);
    TheDarerIzuza.screenReadOff.store(0);
    TheDarerIzuza.displayMixOn.store(0);
    TheDarerIzuza.primaryOrBackup.store(1);
    TheDarerIzuza.artnetSendError.store(0);
    TheDarerIzuza.networkStatus[0] = 0;
    TheDarerIzuza.lastNetworkAddress = 0;
    TheDarerIzuza.lastReportedSendError = 0;
    TheDarerIzuza.networkChanged = 0;
    TheDarerIzuza.currentUnit = 0;
    TheDarerIzuza.zoomLevel = 0;
    TheDarerIzuza.hudPixelSize = 2;
    TheDarerIzuza.unitEditingLocked = 1;
    TheDarerIzuza.mixEditingLocked = 1;
    TheDarerIzuza.units.reset();
    TheDarerIzuza.mixes.reset();
    gCanvas = nullptr;
    gCanvasAllocation.reset();
    pOutputDMXBuffer.reset();
    pOutputUniverseInUse.reset();
    // The next buffers are new allocations, so the record of what filled the old ones must go too.
    // gGeneration is left to count on.
    gLastFill = BufferFill{};
    gNumDarerIzuza = 0;
    PixelLineMINT.store(255);
    std::lock_guard<std::mutex> lock(gSnapshotLock);
    gSnapshot.reset();
}

ONE_BGRA_EXT_PIXEL* GetDotmuraCanvas() { return gCanvas; }
const uint8_t* GetDotmuraOutputBuffer() { return pOutputDMXBuffer.get(); }
const uint8_t* GetDotmuraUniverseInUse() { return pOutputUniverseInUse.get(); }

// The lock covers only the pointer copy. The caller's reference keeps the snapshot valid for as
// long as it is held; the result is null before set-up.
std::shared_ptr<const DOTMURA_SNAPSHOT> GetDotmuraSnapshot() {
    std::lock_guard<std::mutex> lock(gSnapshotLock);
    return gSnapshot;
}

// ---- Output buffer -----------------------------------------------------------------------------

void putValueInDMXBuffer(short universe, short channel, short value) {
    if (!pOutputDMXBuffer || !pOutputUniverseInUse) return;
    if (universe < 0 || universe >= kPixelOutputUniverses || channel < 0 || channel >= kPixelUniverseSize) return;
    pOutputDMXBuffer[static_cast<size_t>(universe) * kPixelUniverseSize + static_cast<size_t>(channel)] =
        static_cast<uint8_t>(value & 0xFF);
    pOutputUniverseInUse[static_cast<size_t>(universe)] = 1;
    gBufferWrittenOutside.store(true);
}

// Unlike putValueInDMXBuffer this marks nothing: the writer must set the in-use byte itself. No
// clear is forced either, so a writer has to cover the same channels each frame while the units
// and kinds stay the same.
uint8_t* GetDotmuraUniverseChannels(short universe, uint8_t** inUse) {
    if (!pOutputDMXBuffer || !pOutputUniverseInUse || universe < 0 || universe >= kPixelOutputUniverses) return nullptr;
    if (inUse) *inUse = &pOutputUniverseInUse[static_cast<size_t>(universe)];
    return pOutputDMXBuffer.get() + static_cast<size_t>(universe) * kPixelUniverseSize;
}

// ---- Lookup ------------------------------------------------------------------------------------

void InitialiseAllDeviceLookupByUnit() {
    if (!TheDarerIzuza.units) return;
    // Rebuilds come from the main thread and from the web server's do-commands: one at a time.
    std::lock_guard<std::mutex> rebuilding(gRebuildLock);
    std::vector<DEVICE_TO_PIXEL_LOOKUP> grid;
    try {
        grid.assign(static_cast<size_t>(kW) * kH, DEVICE_TO_PIXEL_LOOKUP{});
    } catch (const std::bad_alloc&) {
        return;  // the previous lookup stays
    }
    auto on = [](int x, int y) { return x >= 0 && y >= 0 && x < kW && y < kH; };
    auto entry = [&](int x, int y) -> DEVICE_TO_PIXEL_LOOKUP& {
        // Column by column, unlike the canvas, which is stored by rows: (2, 5) is entry 2 * 1080 +
        // 5 = 2165.
        return grid[static_cast<size_t>(x) * kH + static_cast<size_t>(y)];
    };
    for (int j = 0; j < kPixelUnitSlots; ++j) {
        ONE_EDIT_PIXELUNIT& u = TheDarerIzuza.units[j];
        const PIXELUNIT_KIND* k = FindDotlineUnitType(&u);
        if (!k) continue;
        // Kinds from XML mark their own pixels in the grid; the box fields are not updated here
        // for them.
        if (k->flags & 1) {
            if (u.kind != 0) XMLPixelUnitMessages_CreateDeviceLookup(&u, k, static_cast<short>(j), grid.data());
            continue;
        }
        if (u.kind == 0) continue;
        const int x = u.xStart, y = u.yStart;
        // Both counts are limited by W, since orientations 0 and 2 lay yCount along x. What passes
        // the top edge is cut off when the cells are marked.
        const int xc = std::clamp<int>(u.xCount, 0, kW), yc = std::clamp<int>(u.yCount, 0, kW);
        // (x1, y1) to (x2, y2) is the covered box and (fx, fy) the first pixel. A kind that is not
        // directional, or an unknown orientation, keeps this single pixel.
        int x1 = x, x2 = x, y1 = y, y2 = y, fx = x, fy = y;
        if (k->directional) {
            const bool order = k->orderFlag == 1;
            switch (u.orientation) {
            // With start (10, 20), xCount 4 and yCount 2 the box is x 10 to 11, y 20 to 23. The
            // first pixel is (11, 20) with order set, otherwise (10, 20).
            case 0:
                x2 = x + yc - 1, y2 = y + xc - 1;
                if (order) fx = x + yc - 1;
                break;
            // The same unit now covers x 10 to 13, y 20 to 21, and starts at (10, 20) with order
            // set, otherwise at (10, 21).
            case 1:
                x2 = x + xc - 1, y2 = y + yc - 1;
                if (!order) fy = y + yc - 1;
                break;
            // With order set the box grows up from the start as in case 0, but begins at (10, 23).
            // Without it the box grows left and down, x 9 to 10, y 17 to 20, and begins at the
            // start point.
            case 2:
                if (order) {
                    x2 = x + yc - 1, y2 = y + xc - 1, fy = y + xc - 1;
                } else {
                    x1 = x - yc + 1, y1 = y - xc + 1;
                }
                break;
            // With order set the box is that of case 1, begun at its far corner (13, 21). Without
            // it the box is x 7 to 10, y 19 to 20, begun at (10, 19).
            case 3:
                if (order) {
                    x2 = x + xc - 1, y2 = y + yc - 1, fx = x + xc - 1, fy = y + yc - 1;
                } else {
                    x1 = x - xc + 1, y1 = y - yc + 1, fy = y - yc + 1;
                }
                break;
            default: break;
            }
        }
        // A start near the 16-bit limit plus a count can pass 32767, so the corners are held in
        // range instead of wrapping round.
        u.boxMinX = static_cast<int16_t>(std::clamp(x1, -32768, 32767));
        u.boxMinY = static_cast<int16_t>(std::clamp(y1, -32768, 32767));
        u.boxMaxX = static_cast<int16_t>(std::clamp(x2, -32768, 32767));
        u.boxMaxY = static_cast<int16_t>(std::clamp(y2, -32768, 32767));
        // Assigned, not or-ed, so it wipes an earlier unit's marks here; the loop below then adds
        // the covered bit, giving 3. Units of a single pixel get no first-pixel mark.
        if ((xc > 1 || yc > 1) && on(x1, y1) && on(fx, fy)) entry(fx, fy).flags = 1;
        // Clipped to the canvas, so a unit partly outside marks just its visible cells. A count of
        // 0 leaves an empty range. Where units overlap, the later slot takes over unitIndex.
        for (int px = std::max(x1, 0); px <= std::min(x2, kW - 1); ++px)
            for (int py = std::max(y1, 0); py <= std::min(y2, kH - 1); ++py) {
                DEVICE_TO_PIXEL_LOOKUP& e = entry(px, py);
                e.flags |= 2;
                e.unitIndex = static_cast<uint16_t>(j);
            }
    }
    Publish(&grid);
}

// The flags are raised after the publish, so a reader that takes one finds the rebuilt snapshot
// already there.
void ReInitialiseDevicePixelBufferLookup() {
    InitialiseAllDeviceLookupByUnit();
    gFXRebuild.store(true);
    gLookupRebuilt.store(true);
}

void PublishDotmuraUnits() {
    if (gAllocated.load()) Publish(nullptr);
}

// The exchange reads and clears in one step, so a rebuild is reported to a single caller and one
// that lands in between is not lost.
bool InitialiseDevicePixelLookup() { return gLookupRebuilt.exchange(false); }
bool TakeDotmuraFXRebuild() { return gFXRebuild.exchange(false); }

// ---- Queries -----------------------------------------------------------------------------------

bool GetIsDotmuraOn() { return TheDarerIzuza.outputOn.load() != 0; }
bool GetIsDotmuraDMXOutputOn() { return TheDarerIzuza.dmxOutputOn.load() != 0; }
bool GetInBlackout() { return TheDarerIzuza.blackout.load() != 0; }
int16_t GetNumDotlineMixes() { return kDotlineMixes; }

bool GetIsDotlineMixActive(short mix) {
    // The order of the tests matters: the mixes array is indexed only after the allocation and
    // range checks pass.
    return gAllocated.load() && mix >= 0 && mix < kDotlineMixes && GetIsDotmuraOn() &&
           TheDarerIzuza.mixes[mix].enable.load() != 0;
}

// For a bad mix, or before allocation, the outputs are left untouched, so callers should give them
// values beforehand. Null outputs are skipped.
void GetOffsetsFromImageCentre(short m, short* xOffset, short* yOffset, short* readWidth, short* readHeight) {
    if (!gAllocated.load() || m < 0 || m >= kDotlineMixes) return;
    const ONE_PIXEL_MIX& mix = TheDarerIzuza.mixes[m];
    if (xOffset) *xOffset = mix.xPixOffset.load();
    if (yOffset) *yOffset = mix.yPixOffset.load();
    if (readWidth) *readWidth = mix.readWidth.load();
    if (readHeight) *readHeight = mix.readHeight.load();
}

void SetOffsetsFromImageCentre(short m, short xOffset, short yOffset, short readWidth, short readHeight) {
    if (!gAllocated.load() || m < 0 || m >= kDotlineMixes) return;
    ONE_PIXEL_MIX& mix = TheDarerIzuza.mixes[m];
    mix.xPixOffset.store(static_cast<int16_t>(std::clamp<int>(xOffset, -500, 500)));
    mix.yPixOffset.store(static_cast<int16_t>(std::clamp<int>(yOffset, -500, 500)));
    // A size of 0 keeps the current one. Other values are brought into range: 5 becomes 10 and
    // 3000 becomes 1920.
    if (readWidth != 0) mix.readWidth.store(static_cast<int16_t>(std::clamp<int>(readWidth, 10, kW)));
    if (readHeight != 0) mix.readHeight.store(static_cast<int16_t>(std::clamp<int>(readHeight, 10, kH)));
}

int16_t GetNumDarerIzuza() { return gNumDarerIzuza; }
const int16_t* GetpNumDarerIzuza() { return &gNumDarerIzuza; }

int32_t SetArtnetSendError(int32_t error) {
    // Held to the field's 16 bits, so a large code such as 40000 is stored as 32767 and does not
    // turn into a negative number.
    TheDarerIzuza.artnetSendError.store(static_cast<int16_t>(std::clamp(error, -32768, 32767)));
    return 0;
}

uint16_t GetPixelLineMINT() { return PixelLineMINT.load(); }
void SetPixelLineMINT(uint16_t value) { PixelLineMINT.store(value); }

// ---- Frame step --------------------------------------------------------------------------------

void SampleAndSendDotmuraUniverses(const DOTMURA_SNAPSHOT& snapshot, const PixelCanvas& canvas, int master) {
    if (!pOutputDMXBuffer || !pOutputUniverseInUse) return;
    const ControlStatsSeam& stats = ControlStats();
    stats.glPerformance(kPerfStart, kTimerSampling);
    const BufferFill fill{true, snapshot.generation, GetPixelUnitKindsVersion(), canvas.width, canvas.height};
    // The exchange comes first so that the flag is consumed on each pass, even when another
    // condition would already force the clear.
    if (gBufferWrittenOutside.exchange(false) || !gLastFill.valid || fill.generation != gLastFill.generation ||
        fill.kindsVersion != gLastFill.kindsVersion || fill.width != gLastFill.width || fill.height != gLastFill.height) {
        std::memset(pOutputDMXBuffer.get(), 0, kPixelOutputUniverses * kPixelUniverseSize);
        std::memset(pOutputUniverseInUse.get(), 0, kPixelOutputUniverses);
        gLastFill = fill;
    }
    // Only the placed units: most of the slots are empty, and reading them all would cost a frame
    // as much as sampling a few hundred units.
    for (const uint16_t slot : snapshot.placed) {
        const ONE_EDIT_PIXELUNIT& u = snapshot.units[slot];
        // The cached kind is used only while its id still matches. The snapshot is const, so a
        // stale cache is looked up again here and not repaired.
        const PIXELUNIT_KIND* k = (u.kindCache && u.kindCache->id == u.kind) ? u.kindCache : FindUnitType(u.kind);
        SampleOnePixelUnit(&u, k, canvas, master);
    }
    stats.glPerformance(kPerfStop, kTimerSampling);
    // Tested after the sampling, so the output buffer stays current for its readers even while
    // nothing is sent.
    if (!GetIsDotmuraDMXOutputOn()) return;
    stats.glPerformance(kPerfStart, kTimerSending);
    const bool blackout = GetInBlackout();
    for (int16_t u = 0; u < kPixelOutputUniverses; ++u) {
        // A blackout sends zeros to all 300 universes, used or not, and leaves the sampled buffer
        // as it is. When it ends, the next frame sends real values again.
        if (blackout) SendOneRoutedOutputUniverse(u, blackoutUniverse, kPixelUniverseSize);
        else if (pOutputUniverseInUse[static_cast<size_t>(u)])
            SendOneRoutedOutputUniverse(u, pOutputDMXBuffer.get() + static_cast<size_t>(u) * kPixelUniverseSize,
                                        kPixelUniverseSize);
    }
    stats.glPerformance(kPerfStop, kTimerSending);
}

void DoDarerIzuzaNewEditableUnits(ONEGLOUTPUT* o) {
    if (!gAllocated.load() || !GetIsDotmuraOn() || !o) return;
    const ControlStatsSeam& stats = ControlStats();
    stats.glPerformance(kPerfStart, kTimerWholeStep);
    // The DMX-driven master counts only while input for key 100 is on; otherwise the units are
    // sampled at the full 255.
    const int master = IsDMXInputOnForThisDMXDeviceType(100, 0) ? PixelLineMINT.load() : 255;
    MixCopies copies;
    ReadBackMixes(o, copies);
    // Taken once and held until the step ends, so a publish in the middle of it has no effect
    // before the next frame.
    std::shared_ptr<const DOTMURA_SNAPSHOT> snapshot = GetDotmuraSnapshot();
    if (snapshot) {
        PixelCanvas canvas;
        // PixelCanvas defaults to W x H, which is the size gCanvas was allocated with.
        canvas.pixels = gCanvas;
        SampleAndSendDotmuraUniverses(*snapshot, canvas, master);
    }
    CopyMixTextures(copies);
    stats.glPerformance(kPerfStop, kTimerWholeStep);
}

void DoDarerIzuza(ONEGLOUTPUT* o) {
    // Output 0 only, and only while it is full screen.
    if (!o || o->outputIndex != 0 || !GetIsOrvaneIIIFullScreen(0)) return;
    DoDarerIzuzaNewEditableUnits(o);
}

}  // namespace orv
