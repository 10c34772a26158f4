/*
 * Draws the HUD's window list and its load overlay, and handles clicks on the preset keys. Drawing
 * registers click boxes that carry a click number and values, and the click handler receives such
 * a number and value back to choose what to do. The lit preset key is shared state: a running
 * preset or a held key sets presetActive together with a countdown in presetMono, and repeated
 * calls of DoActiveHUDPresetMono put the light out again. These values are atomics, so they can be
 * read and set from different threads.
 */
#include "hud/pages/screen_select.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "engine/render.h"
#include "engine/seams.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/interface_images.h"
#include "outputs/mix_screens.h"
#include "hud/kit/multi_hud.h"
#include "library/library_window_ui.h"
#include "library/preset_commands.h"
#include "library/presets.h"
#include "outputs/stages.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Menus.h"

namespace orv {
namespace {

constexpr int32_t kClickToggleWindow = 82, kClickNothing = 85, kClickMixLockMenu = 257, kClickKelmarLockMenu = 20491;
constexpr int32_t kClickRunPreset = 12292, kClickRenamePreset = 12295, kClickEditLock = 29708;

// The preset whose key is lit, or -1 for none.
std::atomic<int16_t> presetActive{-1};
// How many calls of DoActiveHUDPresetMono the light still has left.
std::atomic<int16_t> presetMono{0};
std::atomic<uint8_t> presetEditLock{1};

}  // namespace

uint32_t ScreenSelectButtonTint(uint32_t flags) {
    // Only bits 7 to 11 count, and they must match a case exactly: 0x81 is tinted as 0x80, but
    // 0x180, with two of the bits set, falls through to white.
    switch (flags & 0xF80) {
        case 0x80: return 0xFF9966FF;
        case 0x100: return 0x99FF66FF;
        case 0x200: return 0x994CFFFF;
        default: return 0xFFFFFFFF;
    }
}

void HUDMultiHUDScreenSelect(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    // Rows run downwards from 35 below the top, 25 apart: a height of 600 puts them at 565, 540
    // and so on. Rows that are not listed do not move y, so they leave no gap.
    auto y = static_cast<int16_t>(s.local.height - 35);
    for (int32_t j = 0; j < kMultiHudRows; ++j) {
        const MULTI_HUD_WINDOW* row = GetMultiHUDRow(j);
        if (!row || !(row->flags & kHudWinListed)) continue;
        const bool visible = row->out[static_cast<size_t>(output & 3)].visible;
        // The box carries the row index j, while the lock boxes below carry the window's id.
        DrawTexturedGLRectWithClickBox(8, visible ? 6 : 5, 5, y, 110, 25, ScreenSelectButtonTint(row->flags),
                                       kClickToggleWindow, j, output);
        DrawColouredGLTextUsingTexture(96, 0, visible ? 0x1919FFFF : 0xFFFFFFFF, visible ? 0x4C4CFFFF : 0x193333FF,
                                       0x4C4C4C33, row->title, 15, y + 6, 100, 16);
        if (row->id == 97) {
            DrawTexturedGLRectWithClickBox(0, 59, 90, static_cast<int16_t>(y + 2), 16, 16, 0xFFFFFFCC,
                                           kClickKelmarLockMenu, 97, 0);
        } else if (row->id >= kHudIDFirstMix && row->id <= kHudIDLastMix) {
            DrawTexturedGLRectWithClickBox(0, GetMixLocked() ? 58 : 59, 90, static_cast<int16_t>(y + 2), 16, 16, 0xFFFFFFCC,
                                           kClickMixLockMenu, row->id, 0);
        }
        y = static_cast<int16_t>(y - 25);
    }
}

void HUDMultiHUDDotmuraID(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const auto w = static_cast<int16_t>(s.local.width), h = static_cast<int16_t>(s.local.height);
    DrawTexturedGLRectWithClickBox(1, 20, 0, 0, w, GetGLImageTexture(20).height, 0xFFFFFFFF, kClickNothing, 0, 0);
    if (!GetIsOrvaneIIIFullScreen(output)) DrawTexturedGLRect(2, output == 0 ? 56 : 57, 0, 0, w, h, 0xFFFFFFFF);
    // The render load of the frame head and of the movies task, in per cent of the frame period
    // (smoothed; the timers publish their times, so the movie timer's thread is read safely).
    const auto loadOf = [](int16_t type) {
        const float v = EngineStats().glPerformanceGetOverall(type, true);
        // The comparison is also false for NaN, which becomes 0. The cap keeps the value within
        // the 16-bit bar width it is cast to.
        return v > 0.0f ? std::min(v, 10000.0f) : 0.0f;  // no frame period yet, or a bad reading
    };
    const float load[2] = {loadOf(0), loadOf(1)};
    const uint32_t tint[2] = {0xFFFFFFFF, 0xFF00FFFF};
    const int16_t rowY[2] = {19, 5};
    // The labels go with the bars: without the bar image (no artwork installed) the overlay leaves
    // the output's picture alone.
    if (GetTextureIDAndTextureSizeForImage(9, nullptr, nullptr) == 0) return;
    for (int i = 0; i < 2; ++i) {
        // The load is used directly as the bar's width: 42.7 draws 42 units, the fraction being
        // cut, while the text rounds it to 43%.
        DrawTexturedGLRectWithClickBox(0, 9, 60, rowY[i], static_cast<int16_t>(load[i]), 13, tint[i], kClickNothing, 0,
                                       0);
        char text[256];
        std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(load[i]));
        DrawColouredGLTextUsingTexture(95, 1, 0x4C4CFFFF, 0x19334CFF, 0, text, 30, rowY[i], 35, 12);
    }
}

namespace {
// The preset command menu of a key (layers 1, mixes 2) at a global point; runs the choice.
void PresetCommandMenu(int16_t context, int16_t preset, Point at) {
    const std::vector<PRESET_MENU_ITEM> items = BuildPresetCommandMenu(context, preset);
    if (items.empty()) return;
    MenuHandle menu = platform::NewMenu(5001, "Preset");
    if (!menu) return;
    for (const PRESET_MENU_ITEM& item : items)
        AppendCMenuWithRefCon(0, menu, item.separator ? "(-" : item.text.c_str(), item.reference, 0);
    Rect where{};
    where.left = where.right = at.h;
    where.top = where.bottom = at.v;
    short chosen = 0;
    // The chosen index counts from 0 and menu items from 1, hence the + 1. A menu closed without a
    // choice gives reference 0, which is passed on as well.
    const long reference =
        EditSimpleMenuFromHandle(menu, &chosen, &where) ? GetMenuItemRefConOf(menu, static_cast<short>(chosen + 1)) : 0;
    platform::DisposeMenu(menu);
    DoPresetCommandFromMenu(context, preset, static_cast<int32_t>(reference));
}
}  // namespace

// Here a is the preset number of the key, checked before each cast to 16 bits. Whatever the click
// was, the function ends by putting out the lit key.
void HUDClickKeyboardPresets(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickID, long a, long, CGRect*) {
    if ((clickID == 12293 || clickID == 12294) && a >= 0 && a < 800) {
        PresetCommandMenu(clickID == 12293 ? kPresetMenuLayers : kPresetMenuMixes, static_cast<int16_t>(a),
                          MultiHUDLastClickToGlobal(output));
    }
    if (clickID == kClickRenamePreset && a >= 0 && a < 800) {
        float x = 0, y = 0;
        GetMultiHUDLastClick(output, &x, &y);
        int32_t height = 0;
        GetMultiHUDOutputSize(output, nullptr, &height);
        Rect where{};
        where.left = static_cast<short>(x);
        where.top = static_cast<short>(static_cast<float>(height) - y);
        where.right = static_cast<short>(where.left + 100);
        where.bottom = static_cast<short>(where.top + 20);
        EditPresetNameAt(static_cast<int16_t>(a), &where);
    }
    if (clickID == kClickEditLock) ToggleEditPresetLock();
    // A key's value is a preset number: anything else would wrap into range as a 16-bit number.
    if (clickID == kClickRunPreset && a >= 0 && a < kNumPresets) {
        PutPresetInCommandBuffer(2, static_cast<int16_t>(a));
        // Lit while the button is held.
        while (platform::MouseButtonIsDown()) {
            presetActive = static_cast<int16_t>(a);
            // Set again on every pass, so the countdown cannot run out while the key is held. The
            // loop ends when the button is up or a mouse event has been taken.
            presetMono = 30;
            platform::TbEvent e;
            if (platform::TakePendingEvent((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp), e)) break;
        }
    }
    presetActive = -1;
}

void HUDPresetSetCurrentActivePreset(int16_t preset) {
    // Set before the key, so a countdown call that falls between the two stores finds time left
    // and does not clear the new key.
    presetMono = 15;
    presetActive = preset;
}

// One tick of the light. After a start at 15, fifteen calls return 14 down to 0 with the key still
// lit, and the sixteenth puts it out.
int16_t DoActiveHUDPresetMono() {
    if (presetMono <= 0) presetActive = -1;
    else --presetMono;
    return presetMono;
}

int16_t GetHUDPresetActive() { return presetActive; }

void ToggleEditPresetLock() { presetEditLock = presetEditLock ? 0 : 1; }

bool GetEditPresetLock() { return presetEditLock != 0; }

void ResetPresetKeyboard() {
    presetEditLock = 1;
    presetActive = -1;
    presetMono = 0;
}

}  // namespace orv
