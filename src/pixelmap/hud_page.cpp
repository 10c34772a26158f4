#include "pixelmap/hud_page.h"

#include <algorithm>
#include <cstdio>

#include "control/artnet.h"
#include "engine/render.h"
#include "pixelmap/unit_editing.h"

namespace orv {

namespace {

constexpr int kW = kDotmuraCanvasWidth, kH = kDotmuraCanvasHeight;

std::string Format(const char* format, int a) {
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

std::string KindText(const ONE_EDIT_PIXELUNIT& u, const PIXELUNIT_KIND* k) {
    const char* menu = k && k->menuText ? k->menuText : "";
    char text[160];
    if (k && (k->mode & kKindModeSizeInExport)) std::snprintf(text, sizeof text, "%s %dx%d", menu, u.xCount, u.yCount);
    else std::snprintf(text, sizeof text, "%s", menu);
    return text;
}

const PIXELUNIT_KIND* KindOf(const ONE_EDIT_PIXELUNIT& u) {
    return (u.kindCache && u.kindCache->id == u.kind) ? u.kindCache : FindUnitType(u.kind);
}

void Buttons(PixelHudPage& page, const DOTMURA_SNAPSHOT* snapshot, uint32_t frame) {
    const THEPIXEL_LINES& d = TheDarerIzuza;
    const bool outputOn = d.outputOn.load() != 0;
    auto add = [&](int32_t id, int32_t value, std::string text, bool on) {
        page.buttons.push_back({id, value, std::move(text), on});
    };
    if (outputOn && !d.unitEditingLocked && snapshot && d.currentUnit >= 0 && d.currentUnit < kPixelUnitSlots) {
        const ONE_EDIT_PIXELUNIT& u = snapshot->units[static_cast<size_t>(d.currentUnit)];
        const PIXELUNIT_KIND* k = KindOf(u);
        char text[128];
        add(0, 0, "Current Fixture", false);
        std::snprintf(text, sizeof text, "%d - xy(%d,%d) - %s", d.currentUnit + 1, u.xStart, u.yStart, u.name);
        add(4097, d.currentUnit, text, false);
        add(4098, d.currentUnit, KindText(u, k), false);
        add(4099, d.currentUnit, Format("Output %d", u.startUniverse), false);
        add(4100, d.currentUnit, Format("ch %d", u.startChannel + 1), false);
        if (k && k->directional) add(4101, d.currentUnit, GetPixelUnitOrientationString(u.orientation), false);
    }
    add(4107, 0, outputOn ? "DMX Pixels On" : "DMX Pixels Off", outputOn);
    if (!outputOn) return;
    add(0, 0, "Enable", false);
    for (int m = 0; m < kDotlineMixes; ++m) add(4106, m, Format("Mix %d", m + 1), d.mixes[m].enable.load() != 0);
    add(0, 0, "Display", false);
    add(4104, 0, "Fixtures", d.showFixturesOnly != 0);
    add(4111, 0, "", d.unitEditingLocked != 0);
    add(4109, 0, "Mixes", d.displayMixOn.load() != 0);
    add(4112, 0, "", d.mixEditingLocked != 0);
    add(4120, 0, "Fixtures List", d.showFixturesList != 0);
    add(4121, 0, "Edit Fixtures", false);
    add(0, 0, "Output", (GetGlobalArtnetActivity() & 16) != 0);
    add(4110, 0, "DMX", d.dmxOutputOn.load() != 0);
    add(4113, 0, "Blackout", d.blackout.load() != 0 && (frame / 16) % 2 == 0);
    add(0, 0, "Master Out", false);
    add(4114, 1, "Primary", d.primaryOrBackup.load() == 1);
    add(4114, 0, "Backup", d.primaryOrBackup.load() == 0);
    const bool readOff = d.screenReadOff.load() != 0;
    add(4108, 0, readOff ? "ScreenRead Off" : "ScreenRead On", readOff ? frame % 2 == 0 : true);
}

void FixtureList(PixelHudPage& page, const DOTMURA_SNAPSHOT* snapshot) {
    if (!snapshot) return;
    const THEPIXEL_LINES& d = TheDarerIzuza;
    const int columns = std::clamp(static_cast<int>(page.list.width / 200.0f + 0.7f), 1, 10);
    const int rows = std::clamp(static_cast<int>(page.list.height / 60.0f + 0.7f), 1, 1000);
    for (int slot = 0; slot < std::min(columns * rows, kPixelUnitSlots); ++slot) {
        const ONE_EDIT_PIXELUNIT& u = snapshot->units[static_cast<size_t>(slot)];
        const PIXELUNIT_KIND* k = KindOf(u);
        PixelHudTile tile;
        tile.slot = slot;
        tile.ground = slot == d.currentUnit ? 0xff7f4cccu : (u.kind != 0 ? 0xffffffccu : 0x7f7f99b2u);
        tile.texts.push_back({4102, slot, Format("%d", slot + 1), false});
        tile.texts.push_back({4122, slot, u.name[0] ? u.name : "no name", false});
        tile.texts.push_back({4098, slot, KindText(u, k), false});
        if (u.kind != 0) {
            if (k && k->directional) tile.texts.push_back({4101, slot, GetPixelUnitOrientationString(u.orientation), false});
            tile.texts.push_back({4099, slot, Format("Output %d", u.startUniverse), false});
            tile.texts.push_back({4100, slot, Format("ch %d", u.startChannel + 1), false});
        }
        page.tiles.push_back(std::move(tile));
    }
}

void Preview(PixelHudPage& page, const DOTMURA_SNAPSHOT* snapshot, uint32_t frame) {
    const THEPIXEL_LINES& d = TheDarerIzuza;
    if (d.displayMixOn.load())
        for (int m = 0; m < kDotlineMixes; ++m) {
            const ONE_PIXEL_MIX& mix = d.mixes[m];
            if (!mix.enable.load()) continue;
            page.mixAreas.push_back({static_cast<float>(mix.xPosition.load()), static_cast<float>(mix.yPosition.load()),
                                     static_cast<float>(mix.readWidth.load()), static_cast<float>(mix.readHeight.load())});
        }
    if (!d.showFixturesOnly || !snapshot || snapshot->lookup.empty() || d.unitEditingLocked) return;
    // One click box per covered canvas pixel in view, leaving the rest of the interface room.
    const int x0 = std::clamp(d.hScroll, 0, kW), y0 = std::clamp(d.vScroll, 0, kH);
    const int x1 = std::min(kW, x0 + page.visibleColumns), y1 = std::min(kH, y0 + page.visibleRows);
    int boxes = 0;
    for (int x = x0; x < x1 && boxes < kMaxPixelUnitClickBoxes; ++x)
        for (int y = y0; y < y1 && boxes < kMaxPixelUnitClickBoxes; ++y)
            if (snapshot->lookup[static_cast<size_t>(x) * kH + static_cast<size_t>(y)].flags & 2) ++boxes;
    page.unitClickBoxes = boxes;
    page.currentUnitShown = (frame / 16) % 2 == 0;
}

}  // namespace

PixelHudPage BuildPixelLinePage(int32_t w, int32_t h, uint32_t frame) {
    PixelHudPage page;
    if (!GetIsDarerIzuzaAllocated()) return page;
    THEPIXEL_LINES& d = TheDarerIzuza;
    std::shared_ptr<const DOTMURA_SNAPSHOT> snapshot = GetDotmuraSnapshot();
    page.background = {0, 0, static_cast<float>(w), static_cast<float>(h - 16)};
    page.pixelSize = std::clamp(d.zoomLevel, 0, 12) + 2;
    float listWidth = d.showFixturesList ? static_cast<float>(std::clamp<int>(d.dividerPosition, 64, 424)) : 0.0f;
    page.preview = {80, 16, static_cast<float>(w) - 16 - 80 - listWidth, static_cast<float>(h) - 57};
    if (page.preview.width < 80) {
        listWidth = std::max(0.0f, listWidth - (80 - page.preview.width));
        page.preview.width = 80;
    }
    const float right = page.preview.x + page.preview.width;
    page.divider = {right + 2, page.preview.y, 10, page.preview.height};
    page.list = {right + 14, page.preview.y, listWidth, page.preview.height};
    page.visibleColumns = static_cast<int32_t>(page.preview.width) / page.pixelSize;
    page.visibleRows = static_cast<int32_t>(page.preview.height) / page.pixelSize;
    Buttons(page, snapshot.get(), frame);
    if (d.outputOn.load()) {
        if (d.showFixturesList) FixtureList(page, snapshot.get());
        Preview(page, snapshot.get(), frame);
    }
    // The layout the clicks and the next frame use.
    const PixelHudRect* rects[3] = {&page.preview, &page.list, &page.divider};
    float* stored[3] = {d.previewRect, d.listRect, d.dividerRect};
    for (int i = 0; i < 3; ++i) {
        stored[i][0] = rects[i]->x, stored[i][1] = rects[i]->y, stored[i][2] = rects[i]->width, stored[i][3] = rects[i]->height;
    }
    d.visibleColumns = page.visibleColumns;
    d.visibleRows = page.visibleRows;
    d.unitClickBoxes = page.unitClickBoxes;
    d.hudPixelSize = static_cast<int16_t>(page.pixelSize);
    return page;
}

void HUDPixelLine(ONEGLOUTPUT* output) {
    if (!output) return;
    int32_t w = 0, h = 0;
    GetPixelLineHUDWindowSize(&w, &h);
    if (w <= 0 || h <= 0) w = 600, h = 400;
    // The drawing of the page's elements belongs to the GL interface kit; here the page is laid
    // out and its click boxes counted for the frame.
    BuildPixelLinePage(w, h, output->frameCounter.load());
}

}  // namespace orv
