/*
 * Saves and loads the HUD windows' places, sizes and visibility, the shown layers and the page
 * settings of each output. Message 1 runs LoadAll and messages 2 and 5 run SaveAll; the statistics
 * and inputs hooks follow, after the multi-HUD lock has been released. A save writes each window
 * in three forms: under its row, under its id and as a 100-byte block. A load takes the first form
 * it finds, the id keys before the row keys and the block last, and ends by rebuilding the window
 * list.
 */
#include "hud/kit/hud_persistence.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "devices/framework/settings.h"
#include "hud/kit/multi_hud.h"

namespace orv {
namespace {

// The position of a key here is its index in HUD_OUTPUT_SETTINGS::pages and the answer of
// HudPageSettingIndex, and kPageWidths runs parallel to it, so a key put in the middle needs its
// width at the same place.
constexpr const char* kPageKeys[kHudPageSettingCount] = {
    "HUD/multiHUD_whichLibrariesHUD",        "HUD/multiHUD_whichLayersHUD",
    "HUD/multiHUD_universeMappingScroller",  "HUD/multiHUD_modelInfoScroller",
    "HUD/multiHUD_whichStatsHUD",            "HUD/multiHUD_StatsHWScroller",
    "HUD/multiHUD_playbackLayerScroller",    "HUD/multiHUDFilePreviewPage_SparseDMX",
    "HUD/multiHUDFilePreviewPage_ContinuousList", "HUD/multiHUDLibrary_presetsPage",
    "HUD/multiHUDPixelmix_fixturePage",      "HUD/multiHUD_StatsScroller",
    "HUD/multiHUDColourFXPage",              "HUD/multiHUDGeometryFXPage",
    "HUD/colourFXPreviewLayer",              "HUD/geometryFXPreviewLayer",
    "HUD/filePreviewLayer",                  "HUD/layersInRow"};
// Bytes of the target a loaded page setting fills ("HUD/colourFXPreviewLayer" is 16-bit).
constexpr int kPageWidths[kHudPageSettingCount] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 4, 4, 4};
constexpr const char* kShownLayersKey = "HUD/theNonBitmapDisplayedHUDLayers";

// Before any settings are loaded layers 1 to 8 are shown on outputs 1 and 2.
std::array<HUD_OUTPUT_SETTINGS, kMultiHudOutputs> InitialSettings() {
    std::array<HUD_OUTPUT_SETTINGS, kMultiHudOutputs> s{};
    for (size_t o = 0; o < 2; ++o)
        for (size_t layer = 0; layer < 8; ++layer) s[o].shownLayers[layer] = 1;
    return s;
}
std::array<HUD_OUTPUT_SETTINGS, kMultiHudOutputs> gSettings = InitialSettings();

// The last character is the output counted from 1: "hud" with output 0 gives 'hud1', 0x68756431.
long FourCC(const char* code, int16_t output) {
    return static_cast<long>((static_cast<uint32_t>(code[0]) << 24) | (static_cast<uint32_t>(code[1]) << 16) |
                             (static_cast<uint32_t>(code[2]) << 8) | static_cast<uint32_t>('1' + output));
}

// The cast brings the sign back: bytes FF F6 read as -10.
int16_t GetBE16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
void PutBE16(uint8_t* p, int16_t v) {
    p[0] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// A stored position or size. Values past 16 bits are clamped to them; a size below 1 is left
// unloaded (the row keeps its own) unless `anySize` (rows the 20-pixel minimum raises). Either is
// one log line.
bool Get16(const char* key, int32_t i, int32_t j, int16_t* out, bool size = false, bool anySize = true) {
    int32_t v = 0;
    // Read as four bytes so that a value past 16 bits arrives whole and can be clamped: 40000
    // becomes 32767. `out` is written only on success, so a caller can pass the live field and
    // keep its value when nothing is stored.
    if (!GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, key, i, j, 4, &v)) return false;
    if (size && !anySize && v < 1) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "HUD: stored %s/%d/%d of %d not loaded", key, i, j, v);
        return false;
    }
    if (v < INT16_MIN || v > INT16_MAX) {
        const int32_t clamped = std::clamp<int32_t>(v, INT16_MIN, INT16_MAX);
        printToLog(kLogWrite, kLogStartup, 0, 0, "HUD: stored %s/%d/%d of %d clamped to %d", key, i, j, v, clamped);
        v = clamped;
    }
    *out = static_cast<int16_t>(v);
    return true;
}

void SaveAll() {
    const auto lock = LockMultiHUD();
    for (int16_t o = 0; o < kMultiHudOutputs; ++o) {
        const HUD_OUTPUT_SETTINGS& s = gSettings[static_cast<size_t>(o)];
        for (int32_t layer = 0; layer < 32; ++layer)
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, kShownLayersKey, o, layer,
                                                 s.shownLayers[static_cast<size_t>(layer)]);
        for (int32_t k = 0; k < kHudPageSettingCount; ++k)
            SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kPageKeys[k], o, s.pages[static_cast<size_t>(k)]);
        for (int32_t row = 0; row < kMultiHudRows; ++row) {
            const MULTI_HUD_WINDOW* w = GetMultiHUDRow(row);
            const MULTI_HUD_OUTPUT_STATE& st = w->out[static_cast<size_t>(o)];
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUD/xpos", o, row, st.x);
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUD/ypos", o, row, st.y);
            // A window has one size for all outputs, so the row keys keep it under output 0 and
            // each output's pass writes the same value again. The id keys below hold a copy per
            // output.
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUD/width", 0, row, w->width);
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUD/height", 0, row, w->height);
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUD/visible", o, row, st.visible);
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/xpos", o, w->id, st.x);
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/ypos", o, w->id, st.y);
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/width", o, w->id, w->width);
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/height", o, w->id, w->height);
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/visible", o, w->id, st.visible);
            // The same values once more as a block, under resource id 2000 plus the window id.
            const auto block = MakeHudWindowBlock(st.visible, st.x, st.y, w->width, w->height);
            UpdateSettingsResourceEndian(std::make_unique<std::vector<uint8_t>>(block.begin(), block.end()),
                                         FourCC("hud", o), static_cast<short>(2000 + w->id), 0);
        }
    }
}

void LoadAll() {
    const auto lock = LockMultiHUD();
    for (int16_t o = 0; o < kMultiHudOutputs; ++o) {
        HUD_OUTPUT_SETTINGS& s = gSettings[static_cast<size_t>(o)];
        // Only the first 8 flags are reset, here on every output; the other 24 keep their present
        // values unless the mask or a key below sets them.
        for (size_t layer = 0; layer < 8; ++layer) s.shownLayers[layer] = 1;
        // The mask counts only when it is exactly 4 bytes long. Bit k stands for flag k: bytes 00
        // 00 00 05 set flags 0 and 2 and clear the rest.
        if (SettingsBlock mask = LoadSettingsResourceEndian(FourCC("huL", o), 2000, 0); mask && mask->size() == 4) {
            const uint8_t* p = mask->data();
            const uint32_t bits = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                                  (static_cast<uint32_t>(p[2]) << 8) | p[3];
            for (size_t k = 0; k < 32; ++k) s.shownLayers[k] = (bits >> k) & 1;
        }
        for (int32_t layer = 0; layer < 32; ++layer) {
            uint8_t v = 0;
            // The keys come after the mask, so a stored key overrides its bit, layer by layer.
            if (GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, kShownLayersKey, o, layer, 1, &v))
                s.shownLayers[static_cast<size_t>(layer)] = v;
        }
        for (int32_t k = 0; k < kHudPageSettingCount; ++k) {
            // The byte count handed to the getter has to match the variable it fills, so the
            // 16-bit setting is read through an int16_t and then widened.
            if (kPageWidths[k] == 2) {
                int16_t v = 0;
                if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, kPageKeys[k], o, 2, &v))
                    s.pages[static_cast<size_t>(k)] = v;
            } else {
                int32_t v = 0;
                if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, kPageKeys[k], o, 4, &v))
                    s.pages[static_cast<size_t>(k)] = v;
            }
        }
        for (int32_t row = 0; row < kMultiHudRows; ++row) {
            MULTI_HUD_WINDOW* w = GetMultiHUDRow(row);
            MULTI_HUD_OUTPUT_STATE& st = w->out[static_cast<size_t>(o)];
            const bool sizes = !(w->flags & kHudWinFixedSize);
            // Windows for which a size below 1 may be loaded, because the minimum of 20 at the end
            // of the pass raises it.
            const bool raised = (w->flags & kHudWinMinimumSize) && !(w->flags & kHudWinNoMinimum);
            int16_t x = 0;
            uint8_t visible = 0;
            // The x position decides the source for the whole window. Once HUDbyID/xpos is found,
            // the row keys are not asked even when the y, a size or the visibility is missing
            // under the id; that field keeps its present value.
            if (Get16("HUDbyID/xpos", o, w->id, &x)) {
                st.x = x;
                Get16("HUDbyID/ypos", o, w->id, &st.y);
                // The size belongs to the window and not to the output, so where the outputs' id
                // keys differ the last output read wins.
                if (sizes)
                    Get16("HUDbyID/width", o, w->id, &w->width, true, raised),
                        Get16("HUDbyID/height", o, w->id, &w->height, true, raised);
                if (GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/visible", o, w->id, 1, &visible))
                    st.visible = visible ? 1 : 0;
            } else if (Get16("HUD/xpos", o, row, &x)) {
                // Row keys name a place in the table, so they fit only while the windows stand in
                // the order they had when saved.
                st.x = x;
                Get16("HUD/ypos", o, row, &st.y);
                if (sizes)
                    Get16("HUD/width", 0, row, &w->width, true, raised), Get16("HUD/height", 0, row, &w->height, true, raised);
                if (GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUD/visible", o, row, 1, &visible))
                    st.visible = visible ? 1 : 0;
            } else if (SettingsBlock b = LoadSettingsResourceEndian(FourCC("hud", o), static_cast<short>(2000 + w->id), 0);
                       b && b->size() == 100) {
                // The block gives visibility and place only; the width and height at bytes 14 and
                // 16 are not taken.
                st.visible = (*b)[0] ? 1 : 0;
                st.x = GetBE16(b->data() + 10);
                st.y = GetBE16(b->data() + 12);
            }
            // Runs whichever source was used, and also when none was: a stored 0 or -5, which
            // Get16 lets through for these windows, becomes 20.
            if (raised) {
                w->width = std::max<int16_t>(w->width, 20);
                w->height = std::max<int16_t>(w->height, 20);
            }
        }
    }
    // Mixes 33 to 36 are never listed or added.
    for (int32_t row = 0; row < kMultiHudRows; ++row) {
        MULTI_HUD_WINDOW* w = GetMultiHUDRow(row);
        if (w->id >= kHudIDFirstMix + 32 && w->id <= kHudIDLastMix) w->flags &= ~kHudWinListed;
    }
    // Comes after the loop above so that the rebuilt list sees the cleared flags; the lock is
    // still held.
    RebuildMultiHUDWindowList();
}

}  // namespace

// An output out of range gets the settings of output 0, so writing through the reference then
// changes that output. No lock is taken here.
HUD_OUTPUT_SETTINGS& GetHudOutputSettings(int16_t output) {
    return gSettings[static_cast<size_t>(output >= 0 && output < kMultiHudOutputs ? output : 0)];
}

int32_t HudPageSettingIndex(const char* key) {
    for (int32_t k = 0; k < kHudPageSettingCount; ++k)
        if (key && std::strcmp(kPageKeys[k], key) == 0) return k;
    return -1;
}

// Bytes that are not set stay 0. An x of 300 is stored as 01 2C at bytes 10 and 11.
std::array<uint8_t, 100> MakeHudWindowBlock(uint8_t visible, int16_t x, int16_t y, int16_t w, int16_t h) {
    std::array<uint8_t, 100> b{};
    b[0] = visible;
    PutBE16(&b[10], x);
    PutBE16(&b[12], y);
    PutBE16(&b[14], w);
    PutBE16(&b[16], h);
    return b;
}

// The table is a local static, so it is constructed on first use, even by a static initialiser in
// another file that runs earlier.
HudStatsPrefsSeam& HudStatsPrefs() {
    static HudStatsPrefsSeam table;
    return table;
}
namespace {
// Made before main, so the seam map lists the table.
[[maybe_unused]] const HudStatsPrefsSeam& gHudStatsPrefsAtStart = HudStatsPrefs();
}  // namespace

int16_t MultiHUDPersistentPrefs(int16_t message) {
    switch (message) {
        case 1:
            LoadAll();
            HudStatsPrefs().LoadPerformanceGraphs();
            HudStatsPrefs().LoadInputsPrefs();
            break;
        case 2:
        case 5:
            SaveAll();
            HudStatsPrefs().SavePerformanceGraphs();
            HudStatsPrefs().SaveInputsPrefs();
            break;
        default: break;
    }
    return 0;
}

}  // namespace orv
