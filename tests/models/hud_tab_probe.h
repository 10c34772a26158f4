// HUD windows on output 0 as a person uses them, for the model and exact-map tests: the click boxes
// a window drew in its last frame, clicks through the HUD, the pop-up menus a click opens on the
// offscreen toolkit (a scripted press and release chooses an item), and the output saved as a
// picture for a look by eye (ORV_MODELS_TABS_PICTURE=folder).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hud/kit/click_boxes.h"
#include "hud/kit/multi_hud.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "support/toolkit_fixture.h"

namespace orvtest {

// The box of click id `id` (with value 1 `v1` and value 2 `v2` where they are not -1) that HUD
// window `window` drew on output 0 in its last frame, window-local; `w` is where the window lies.
inline bool FindHudBox(int32_t window, const orv::CGRect& w, int32_t id, int32_t v1, int32_t v2, orv::CGRect* box,
                       int32_t* foundV1 = nullptr, int32_t* foundV2 = nullptr) {
    const uint32_t owner = orv::GetMultiHUDRow(orv::MultiHUDScreenFindPageForID(window))->id;
    for (float y = 2; y < w.height - 2; y += 2)
        for (float x = 2; x < w.width - 2; x += 3) {
            int32_t c = 0, a = 0, b = 0;
            orv::Point p;
            p.h = static_cast<short>(x);
            p.v = static_cast<short>(y);
            if (orv::SearchCurrentClickBoxes(0, owner, p, &c, &a, &b, box) && c == id && (v1 < 0 || a == v1) &&
                (v2 < 0 || b == v2)) {
                if (foundV1) *foundV1 = a;
                if (foundV2) *foundV2 = b;
                return true;
            }
        }
    return false;
}

// A click through the HUD at a point of a window-local box (fx, fy: 0..1 across it).
inline bool ClickHudBox(const orv::CGRect& w, const orv::CGRect& box, float fx = 0.5f, float fy = 0.5f) {
    return orv::MultiHUDClickAt(0, w.x + box.x + box.width * fx, w.y + box.y + box.height * fy, 0);
}

// Clicks the box and lets the pop-up menu it opens go outside, choosing nothing: the menu shown is
// then platform::LastPopUpMenu().
inline void OpenHudMenu(const orv::CGRect& w, const orv::CGRect& box) {
    const orv::Point away{5, 5};
    ScriptPressDragRelease(away, away);
    ASSERT_TRUE(ClickHudBox(w, box));
}

// Chooses item `index` (from 0) of the pop-up menu the box opens: a first opening tells where the
// menu lies.
inline void ChooseHudMenuItem(const orv::CGRect& w, const orv::CGRect& box, int index) {
    OpenHudMenu(w, box);
    ASSERT_LT(index, static_cast<int>(orv::platform::LastPopUpMenu().items.size()));
    const int first = orv::platform::LastPopUpFirstShown();
    ASSERT_LE(first, index);
    const orv::platform::TbRect shown = orv::platform::LastPopUpBounds();
    const int h = orv::platform::LastPopUpRowHeight();
    const orv::Point at{static_cast<short>(shown.top + (index - first) * h + h / 2), static_cast<short>(shown.left + 20)};
    ScriptPressDragRelease(at, at);
    ASSERT_TRUE(ClickHudBox(w, box));
}

// The same for the item with that text.
inline void ChooseHudMenuText(const orv::CGRect& w, const orv::CGRect& box, const std::string& text) {
    OpenHudMenu(w, box);
    const auto& items = orv::platform::LastPopUpMenu().items;
    int index = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == text) index = static_cast<int>(i);
    ASSERT_GE(index, 0) << text << " is not in the menu";
    ChooseHudMenuItem(w, box, index);
}

// Saves what the current context's framebuffer shows as `name`.ppm in ORV_MODELS_TABS_PICTURE.
inline void SaveHudPicture(orv::platform::GlContext& ctx, int width, int height, const char* name) {
    const char* folder = std::getenv("ORV_MODELS_TABS_PICTURE");
    if (!folder) return;
    const auto px = ctx.ReadPixels(0, 0, width, height);
    std::FILE* f = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) std::fwrite(&px[static_cast<size_t>(4 * (y * width + x))], 1, 3, f);
    std::fclose(f);
}

}  // namespace orvtest
