/*
 * Lays out and draws the pixel window in two stages. BuildPixelLinePage turns the shared
 * TheDarerIzuza and the current snapshot into a PixelHudPage of buttons, tiles and rectangles, and
 * stores the layout back for the click handling. HUDPixelLine then draws that page with OpenGL,
 * registering click boxes whose ids and values tell the click code what was hit. The build has to
 * come first in a frame, because it also clamps the list's scroll row that the drawing uses. The
 * units' pixels are kept in a display list between frames and recorded again after a lookup
 * rebuild.
 */
#include "pixelmap/hud_page.h"

#include <algorithm>
#include <cstdio>

#include "control/artnet.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/multi_hud.h"
#include "platform/gl/gl.h"
#include "pixelmap/unit_editing.h"

namespace orv {

namespace {

// The snapshot's lookup holds one entry per canvas pixel, column after column, so pixel (x, y) is
// at x * kH + y. With the indexes swapped a read would land on another pixel.
constexpr int kW = kDotmuraCanvasWidth, kH = kDotmuraCanvasHeight;

// The fixture list's scroll position in rows (its scroller's value; render task and clicks).
int32_t gListScrollRow = 0;

// The format must take exactly one int. Text beyond 63 characters is cut off, not overrun.
std::string Format(const char* format, int a) {
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

// The unit's counts are appended just for kinds whose mode asks for it, such as "name 10x4". An
// unknown kind gives an empty text.
std::string KindText(const ONE_EDIT_PIXELUNIT& u, const PIXELUNIT_KIND* k) {
    const char* menu = k && k->menuText ? k->menuText : "";
    char text[160];
    if (k && (k->mode & kKindModeSizeInExport)) std::snprintf(text, sizeof text, "%s %dx%d", menu, u.xCount, u.yCount);
    else std::snprintf(text, sizeof text, "%s", menu);
    return text;
}

// The cached kind counts only while its id still equals the unit's kind; after a change of kind
// the lookup by id answers instead. Callers test the result for null before using it.
const PIXELUNIT_KIND* KindOf(const ONE_EDIT_PIXELUNIT& u) {
    return (u.kindCache && u.kindCache->id == u.kind) ? u.kindCache : FindUnitType(u.kind);
}

// The order of the pushes is the layout: DrawGuiButtons places the elements one after the other as
// they come. An element with id 0 is a label that cannot be clicked.
void Buttons(PixelHudPage& page, const DOTMURA_SNAPSHOT* snapshot, uint32_t frame) {
    const THEPIXEL_LINES& d = TheDarerIzuza;
    const bool outputOn = d.outputOn.load() != 0;
    auto add = [&](int32_t id, int32_t value, std::string text, bool on) {
        page.buttons.push_back({id, value, std::move(text), on});
    };
    // currentUnit is range checked because it indexes the snapshot's units below. The texts come
    // from the snapshot, not from the live unit table.
    if (outputOn && !d.unitEditingLocked && snapshot && d.currentUnit >= 0 && d.currentUnit < kPixelUnitSlots) {
        const ONE_EDIT_PIXELUNIT& u = snapshot->units[static_cast<size_t>(d.currentUnit)];
        const PIXELUNIT_KIND* k = KindOf(u);
        char text[128];
        add(0, 0, "Current Fixture", false);
        // Slots count from 0 but are shown from 1, so slot 0 reads "1 - xy(...)". The start
        // channel below is shifted the same way.
        std::snprintf(text, sizeof text, "%d - xy(%d,%d) - %s", d.currentUnit + 1, u.xStart, u.yStart, u.name);
        add(4097, d.currentUnit, text, false);
        add(4098, d.currentUnit, KindText(u, k), false);
        add(4099, d.currentUnit, Format("Output %d", u.startUniverse), false);
        add(4100, d.currentUnit, Format("ch %d", u.startChannel + 1), false);
        if (k && k->directional) add(4101, d.currentUnit, GetPixelUnitOrientationString(u.orientation), false);
    }
    // With the output off this switch is the one element on the page, so the user can still turn
    // the output on.
    add(4107, 0, outputOn ? "DMX Pixels On" : "DMX Pixels Off", outputOn);
    if (!outputOn) return;
    add(0, 0, "Enable", false);
    for (int m = 0; m < kDotlineMixes; ++m) add(4106, m, Format("Mix %d", m + 1), d.mixes[m].enable.load() != 0);
    add(0, 0, "Display", false);
    add(4104, 0, "Fixtures", d.showFixturesOnly != 0);
    // Carries the lock state for the "Fixtures" button and has no text of its own. It must
    // directly follow 4104, since DrawGuiButtons takes the next element as the lock; 4112 stands
    // in the same relation to 4109.
    add(4111, 0, "", d.unitEditingLocked != 0);
    add(4109, 0, "Mixes", d.displayMixOn.load() != 0);
    add(4112, 0, "", d.mixEditingLocked != 0);
    add(4120, 0, "Fixtures List", d.showFixturesList != 0);
    add(4121, 0, "Edit Fixtures", false);
    // A label's text ignores the on flag; DrawGuiButtons uses it here for the small light beside
    // the word.
    add(0, 0, "Output", (GetGlobalArtnetActivity() & 16) != 0);
    add(4110, 0, "DMX", d.dmxOutputOn.load() != 0);
    // While blackout is set the button blinks: lit for frames 0 to 15, dark for 16 to 31, and so
    // on.
    add(4113, 0, "Blackout", d.blackout.load() != 0 && (frame / 16) % 2 == 0);
    add(0, 0, "Master Out", false);
    // Value 1 must come before value 0, because DrawGuiButtons moves to the next row after drawing
    // the element with value 0.
    add(4114, 1, "Primary", d.primaryOrBackup.load() == 1);
    add(4114, 0, "Backup", d.primaryOrBackup.load() == 0);
    const bool readOff = d.screenReadOff.load() != 0;
    // Lit steadily while reading is on; while it is off the light changes with each frame, a much
    // faster flicker than the blackout blink.
    add(4108, 0, readOff ? "ScreenRead Off" : "ScreenRead On", readOff ? frame % 2 == 0 : true);
}

// Makes tiles just for the slots in view, starting at the scrolled row. The column and row sums
// are repeated in DrawFixtureList and must stay equal there, or the tiles land in the wrong
// places.
void FixtureList(PixelHudPage& page, const DOTMURA_SNAPSHOT* snapshot) {
    if (!snapshot) return;
    const THEPIXEL_LINES& d = TheDarerIzuza;
    // Tiles are 200 wide, and adding 0.7 grants a further column once about 0.3 of a tile is left
    // over. A width of 250 gives 1.95 and so one column; 280 gives 2.1 and so two.
    const int columns = std::clamp(static_cast<int>(page.list.width / 200.0f + 0.7f), 1, 10);
    const int rows = std::clamp(static_cast<int>(page.list.height / 60.0f + 0.7f), 1, 1000);
    // Rounded up, so a last row that is partly filled still counts.
    const int totalRows = (kPixelUnitSlots + columns - 1) / columns;
    // A larger window or more columns can leave the old scroll position past the end; this pulls
    // it back. The inner max keeps the upper bound at 0 when the whole list fits.
    gListScrollRow = std::clamp(gListScrollRow, 0, std::max(0, totalRows - rows));
    // With two columns and a scroll of 3 rows the first tile is slot 6.
    const int first = gListScrollRow * columns;
    for (int slot = first; slot < std::min(first + columns * rows, kPixelUnitSlots); ++slot) {
        const ONE_EDIT_PIXELUNIT& u = snapshot->units[static_cast<size_t>(slot)];
        const PIXELUNIT_KIND* k = KindOf(u);
        PixelHudTile tile;
        tile.slot = slot;
        // The current unit's colour wins over the others; after it, slots with a kind are bright
        // and empty ones, with kind 0, are dim.
        tile.ground = slot == d.currentUnit ? 0xff7f4cccu : (u.kind != 0 ? 0xffffffccu : 0x7f7f99b2u);
        // DrawFixtureList lays these texts out in the order they are pushed and breaks the line
        // after the name and after the kind, so a new text has to be placed with that in mind.
        tile.texts.push_back({4102, slot, Format("%d", slot + 1), false});
        tile.texts.push_back({4122, slot, u.name[0] ? u.name : "no name", false});
        tile.texts.push_back({4098, slot, KindText(u, k), false});
        // A slot without a kind shows just its number, name and kind text, and so offers no boxes
        // for orientation, output or channel.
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
            // Areas are in canvas pixels, not window points. Disabled mixes are left out, so an
            // index into mixAreas is not a mix number.
            page.mixAreas.push_back({static_cast<float>(mix.xPosition.load()), static_cast<float>(mix.yPosition.load()),
                                     static_cast<float>(mix.readWidth.load()), static_cast<float>(mix.readHeight.load())});
        }
    if (!d.showFixturesOnly || !snapshot || snapshot->lookup.empty() || d.unitEditingLocked) return;
    // One click box per covered canvas pixel in view, leaving the rest of the interface room.
    const int x0 = std::clamp(d.hScroll, 0, kW), y0 = std::clamp(d.vScroll, 0, kH);
    const int x1 = std::min(kW, x0 + page.visibleColumns), y1 = std::min(kH, y0 + page.visibleRows);
    int boxes = 0;
    // Both loops test the limit: the inner test ends the column and the outer one stops the scan
    // from going on to the next.
    for (int x = x0; x < x1 && boxes < kMaxPixelUnitClickBoxes; ++x)
        for (int y = y0; y < y1 && boxes < kMaxPixelUnitClickBoxes; ++y)
            if (snapshot->lookup[static_cast<size_t>(x) * kH + static_cast<size_t>(y)].flags & 2) ++boxes;
    page.unitClickBoxes = boxes;
    // Runs in the same 16-frame phase as the blackout button, so the two blink together.
    page.currentUnitShown = (frame / 16) % 2 == 0;
}

}  // namespace

// Returns the page for drawing and also stores its layout in TheDarerIzuza, so calling it is not
// free of side effects. Until the pixel lines are allocated the page comes back with its defaults
// and nothing is stored.
PixelHudPage BuildPixelLinePage(int32_t w, int32_t h, uint32_t frame) {
    PixelHudPage page;
    if (!GetIsDarerIzuzaAllocated()) return page;
    THEPIXEL_LINES& d = TheDarerIzuza;
    // Holding the shared pointer keeps this snapshot alive for the whole build, even if a newer
    // one is published meanwhile.
    std::shared_ptr<const DOTMURA_SNAPSHOT> snapshot = GetDotmuraSnapshot();
    page.background = {0, 0, static_cast<float>(w), static_cast<float>(h - 16)};
    // Zoom levels 0 to 12 become 2 to 14 points per canvas pixel.
    page.pixelSize = std::clamp(d.zoomLevel, 0, 12) + 2;
    float listWidth = d.showFixturesList ? static_cast<float>(std::clamp<int>(d.dividerPosition, 64, 424)) : 0.0f;
    // Leaves 80 at the left for the buttons, 16 below for the horizontal scroller, and room above
    // for the title and top bar. A width of 800 with a list of 200 leaves a preview of 504.
    page.preview = {80, 16, static_cast<float>(w) - 16 - 80 - listWidth, static_cast<float>(h) - 57};
    // In a narrow window the list gives way to the preview. With w at 300 and a list of 200 the
    // preview would get 4; the list shrinks by the missing 76 to 124 and the preview gets its 80.
    if (page.preview.width < 80) {
        listWidth = std::max(0.0f, listWidth - (80 - page.preview.width));
        page.preview.width = 80;
    }
    const float right = page.preview.x + page.preview.width;
    // The divider has a gap of 2 on both sides: it covers right + 2 to right + 12, and the list
    // starts at right + 14.
    page.divider = {right + 2, page.preview.y, 10, page.preview.height};
    page.list = {right + 14, page.preview.y, listWidth, page.preview.height};
    // Whole canvas pixels only: a preview of 504 points at 10 per pixel shows 50 columns, and the
    // remaining 4 points are not counted.
    page.visibleColumns = static_cast<int32_t>(page.preview.width) / page.pixelSize;
    page.visibleRows = static_cast<int32_t>(page.preview.height) / page.pixelSize;
    Buttons(page, snapshot.get(), frame);
    if (d.outputOn.load()) {
        if (d.showFixturesList) FixtureList(page, snapshot.get());
        Preview(page, snapshot.get(), frame);
    }
    // The layout the clicks and the next frame use.
    const PixelHudRect* rects[3] = {&page.preview, &page.list, &page.divider};
    // Must name the rectangles in the same order as rects above, because the loop copies them by
    // index.
    float* stored[3] = {d.previewRect, d.listRect, d.dividerRect};
    for (int i = 0; i < 3; ++i) {
        stored[i][0] = rects[i]->x, stored[i][1] = rects[i]->y, stored[i][2] = rects[i]->width, stored[i][3] = rects[i]->height;
    }
    d.visibleColumns = page.visibleColumns;
    d.visibleRows = page.visibleRows;
    // A first count from this build; DrawPreview replaces it with the number of boxes it registers
    // when it gets that far.
    d.unitClickBoxes = page.unitClickBoxes;
    d.hudPixelSize = static_cast<int16_t>(page.pixelSize);
    return page;
}

// ---- Drawing -----------------------------------------------------------------------------------

namespace {

constexpr int16_t kFont = 91;
constexpr uint32_t kOnText = 0xFFFFFFFF, kOnGround = 0x4C66CCFF;
constexpr uint32_t kOffText = 0x99B2FFFF, kOffGround = 0x19193FFF;
constexpr uint32_t kLabelText = 0xB2B2B2FF;
constexpr int16_t kRowHeight = 15, kButtonHeight = 13;
// These ids repeat the plain numbers used by Buttons, FixtureList and ClickPixelLineBox, so a
// changed value has to be changed in those places too.
constexpr int32_t kClickTitle = 81, kClickResize = 4105, kClickPreview = 522, kClickMixDrag = 520,
                  kClickMixResize = 521, kClickUnit = 4102, kClickZoomIn = 4117, kClickZoomOut = 4118,
                  kClickVScroll = 4115, kClickHScroll = 4116, kClickListScroll = 4119, kClickDivider = 4123;
constexpr int16_t kLockImage = 59;

// The preview's unit drawing, recorded after every lookup rebuild (render task).
GLuint gUnitList = 0;

// Id 0 is drawn as plain text without a click box; other elements get their id and value
// registered along with the drawing.
void Button(const PixelHudElement& e, int16_t x, int16_t y, int16_t w) {
    if (e.clickId == 0) {
        DrawColouredGLTextUsingTexture(kFont, 0, kLabelText, 0, 0, e.text.c_str(), x, y, w, kButtonHeight);
        return;
    }
    DrawColouredGLTextUsingTextureClickBox(kFont, 3, e.on ? kOnText : kOffText, e.on ? kOnGround : kOffGround, 0x4C4C4CFF,
                                           e.text.c_str(), x, y, w, kButtonHeight, e.clickId, e.value, 0);
}

void LockIcon(const PixelHudElement& e, int16_t x, int16_t y) {
    // Locked: the key shows lit.
    DrawColouredGLRect(e.on ? 0xCC9933FF : 0x333333FF, x, y, 14, kButtonHeight);
    // Drawn over the coloured ground and under the letter, so the order of the three calls
    // matters. The click box lies on the image and carries the value 0.
    DrawTexturedGLRectWithClickBox(0, kLockImage, x, y, 14, kButtonHeight, e.on ? 0xFFFFFFFF : 0x7F7F7FFF, e.clickId, 0,
                                   0);
    DrawColouredGLTextUsingTexture(kFont, 0, 0x000000FF, 0, 0, e.on ? "L" : "U", x + 2, y, 12, kButtonHeight);
}

// The left column and the top bar (DrawGuiButtons).
void DrawGuiButtons(const PixelHudPage& page, int16_t w, int16_t h, uint32_t frame) {
    // y grows upwards, so the column starts just below the title bar and later rows subtract
    // kRowHeight. A window 400 high starts at 400 - 16 - 2 - 15 = 367.
    int16_t y = static_cast<int16_t>(h - 16 - 2 - kRowHeight);
    int16_t barX = 84;
    const int16_t barY = static_cast<int16_t>(h - 16 - 2 - kRowHeight);
    int mixColumn = 0;
    for (size_t i = 0; i < page.buttons.size(); ++i) {
        const PixelHudElement& e = page.buttons[i];
        // The "Current Fixture" label has id 0 like other labels and is told apart by its text, so
        // rewording it in Buttons alone would drop it into the left column.
        const bool topBar = (e.clickId >= 4097 && e.clickId <= 4101) || (e.clickId == 0 && e.text == "Current Fixture");
        if (topBar) {
            const int16_t width = e.clickId == 4097 ? 170 : e.clickId == 4098 ? 120 : e.clickId == 0 ? 86 : 60;
            // barX moves on even when an element is left out, so once one does not fit, those
            // after it are left out too instead of filling the gap.
            if (barX + width < w - 20) Button(e, barX, barY, width);
            barX = static_cast<int16_t>(barX + width + 4);
            continue;
        }
        if (e.clickId == 4106) {  // "Mix %d", two to a row
            Button(e, static_cast<int16_t>(2 + mixColumn * 39), y, 37);
            // y moves down after the second button of a pair, so the buttons that follow start on
            // a fresh row only when the number of mixes is even.
            if (++mixColumn == 2) {
                mixColumn = 0;
                y = static_cast<int16_t>(y - kRowHeight);
            }
            continue;
        }
        if (e.clickId == 4111 || e.clickId == 4112) continue;  // drawn beside their button
        if (e.clickId == 4114) {  // "Primary" and "Backup" side by side
            Button(e, e.value == 1 ? 2 : 41, y, 37);
            if (e.value == 0) y = static_cast<int16_t>(y - kRowHeight);
            continue;
        }
        if (e.clickId == 4104 || e.clickId == 4109) {
            Button(e, 2, y, 58);
            // The element after this one is its lock state, which the loop itself skips; the icon
            // goes on the same row, right of the 58 wide button.
            if (i + 1 < page.buttons.size()) LockIcon(page.buttons[i + 1], 62, y);
        } else if (e.clickId == 0 && e.text == "Output") {
            Button(e, 2, y, 50);
            // The activity light follows the Art-Net sends.
            DrawColouredGLRect(e.on ? 0x33FF33FF : 0x1A331AFF, 62, static_cast<float>(y + 3), 10, 9);
        } else {
            Button(e, 2, y, 78);
        }
        y = static_cast<int16_t>(y - kRowHeight);
    }
    (void)frame;
}

void DrawFixtureList(const PixelHudPage& page, int16_t output) {
    const PixelHudRect& l = page.list;
    const PixelHudRect& dv = page.divider;
    DrawColouredGLRect(0x4C4C66FF, dv.x, dv.y, dv.width, dv.height);
    const CGRect divider{dv.x, dv.y, dv.width, dv.height};
    // Registered before the early return below, so the divider can still be dragged when the list
    // is squeezed too narrow to draw.
    AddCGRectGLClickBox(&divider, kClickDivider, 0, 0);
    // 12 is the scroller's width; at or below it no room is left for tiles.
    if (l.width <= 12) return;
    const int columns = std::clamp(static_cast<int>(l.width / 200.0f + 0.7f), 1, 10);
    const int rows = std::clamp(static_cast<int>(l.height / 60.0f + 0.7f), 1, 1000);
    const int totalRows = (kPixelUnitSlots + columns - 1) / columns;
    DrawGLVerticalSlider(0, static_cast<int16_t>(l.x + l.width - 12), static_cast<int16_t>(l.y), 12,
                         static_cast<int16_t>(l.height), 0, totalRows, rows, &gListScrollRow,
                         static_cast<uint32_t>(output), kClickListScroll, 0, 0);
    // Leaves out the scroller's strip, so tiles can neither paint over it nor take its clicks.
    const CGRect clip{l.x, l.y, l.width - 12, l.height};
    SetGLClickBoxClip(&clip);
    glEnable(GL_SCISSOR_TEST);
    const HUD_DRAW_STATE& ds = GetHudDrawState(output);
    // The scissor works in framebuffer coordinates, so the viewport's origin is added; the click
    // box clip above stays in window coordinates.
    glScissor(static_cast<GLint>(ds.viewport.x + clip.x), static_cast<GLint>(ds.viewport.y + clip.y),
              static_cast<GLsizei>(clip.width), static_cast<GLsizei>(clip.height));
    const int first = gListScrollRow * columns;
    for (const PixelHudTile& t : page.tiles) {
        // Position within the view, filled left to right and from the top. With two columns, index
        // 3 is column 1 of row 1: x is l.x + 200 and the tile's lower edge is 120 below the list's
        // top.
        const int index = t.slot - first;
        const int16_t x = static_cast<int16_t>(l.x + (index % columns) * 200);
        const int16_t y = static_cast<int16_t>(l.y + l.height - (index / columns + 1) * 60);
        // The tile's ground is in the interface kit's colour format (alpha last).
        DrawColouredGLRect(t.ground, x + 1, y + 1, 198, 58);
        // Three text lines fit in the 60 high tile, at 42, 28 and 14 above its lower edge. The
        // last holds up to three fields at 4, 68 and 132 from the left.
        int16_t lineY = static_cast<int16_t>(y + 42);
        int16_t lineX = static_cast<int16_t>(x + 4);
        for (const PixelHudElement& e : t.texts) {
            const int16_t width = e.clickId == kClickUnit ? 30 : e.clickId == 4122 ? 160 : e.clickId == 4098 ? 190 : 60;
            DrawColouredGLTextUsingTextureClickBox(kFont, 0, 0x000000FF, 0, 0, e.text.c_str(), lineX, lineY, width, 14,
                                                   e.clickId, e.value, 0);
            if (e.clickId == kClickUnit) {
                lineX = static_cast<int16_t>(x + 34);
            } else if (e.clickId == 4122 || e.clickId == 4098) {
                lineX = static_cast<int16_t>(x + 4);
                lineY = static_cast<int16_t>(lineY - 14);
            } else {
                lineX = static_cast<int16_t>(lineX + 64);
            }
        }
    }
    // Both limits must be lifted again, or the drawing and click boxes that follow would be cut to
    // the list.
    glDisable(GL_SCISSOR_TEST);
    ResetGLClickBoxClip();
}

// The mixes' windows have consecutive ids, so mix m is found by adding it to the first.
bool MixWindowShown(int m) { return GetIsMultiHUDScreenOn(0, kHudIDFirstMix + m); }

// The units' pixels in canvas coordinates: the pixels inside enabled mixes from their textures,
// then an outline per covered pixel of a unit with a kind.
void RecordUnitPixels(const DOTMURA_SNAPSHOT& snapshot, int32_t size) {
    // What is read from here on is fixed in the display list: zoom, mix positions, texture names
    // and the lock colour show as they were recorded until the list is recorded again.
    const THEPIXEL_LINES& d = TheDarerIzuza;
    // Leaves a gap of one point between neighbouring pixels. At size 14 a square covers 13/14 of
    // its pixel, at size 2 one half.
    const float square = static_cast<float>(std::max(1, size - 1)) / static_cast<float>(size);
    for (int m = 0; m < kDotlineMixes; ++m) {
        const ONE_PIXEL_MIX& mix = d.mixes[m];
        if (!mix.enable.load()) continue;
        const int mx = mix.xPosition.load(), my = mix.yPosition.load();
        // A mix may reach past the canvas. Cutting the end here and starting the loops at 0 or
        // later keeps the lookup index within the table.
        const int x1 = std::min(kW, mx + mix.readWidth.load()), y1 = std::min(kH, my + mix.readHeight.load());
        // Without an open mix window or a texture the mix's pixels are filled with black.
        const bool textured = MixWindowShown(m) && mix.texture.load() != 0;
        if (textured) {
            glBindTexture(GL_TEXTURE_RECTANGLE, mix.texture.load());
            glEnable(GL_TEXTURE_RECTANGLE);
            glColor4f(1, 1, 1, 1);
        } else {
            glDisable(GL_TEXTURE_RECTANGLE);
            glColor4f(0, 0, 0, 1);
        }
        glBegin(GL_QUADS);
        for (int x = std::max(0, mx); x < x1; ++x)
            for (int y = std::max(0, my); y < y1; ++y) {
                if (!(snapshot.lookup[static_cast<size_t>(x) * kH + static_cast<size_t>(y)].flags & 2)) continue;
                // Rectangle textures are addressed in texels, not from 0 to 1, and 0.5 hits the
                // texel's centre. One coordinate serves the four corners, so a pixel shows a
                // single flat colour. Subtracting mx and my makes it relative to the mix, also
                // when the mix starts left of or below the canvas.
                glTexCoord2f(static_cast<float>(x - mx) + 0.5f, static_cast<float>(y - my) + 0.5f);
                glVertex2f(static_cast<float>(x), static_cast<float>(y));
                glVertex2f(x + square, static_cast<float>(y));
                glVertex2f(x + square, y + square);
                glVertex2f(static_cast<float>(x), y + square);
            }
        glEnd();
        glDisable(GL_TEXTURE_RECTANGLE);
    }
    if (d.unitEditingLocked) glColor4f(0.1f, 0.2f, 0.3f, 0.5f);
    else glColor4f(0.1f, 0.3f, 1.0f, 0.6f);
    glBegin(GL_LINES);
    for (int x = 0; x < kW; ++x)
        for (int y = 0; y < kH; ++y) {
            const DEVICE_TO_PIXEL_LOOKUP& e = snapshot.lookup[static_cast<size_t>(x) * kH + static_cast<size_t>(y)];
            // The size test protects the access to units after it, so the order of the conditions
            // must stay. Units of kind 0 get no outline.
            if (!(e.flags & 2) || e.unitIndex >= snapshot.units.size() || snapshot.units[e.unitIndex].kind == 0) continue;
            const float x0 = static_cast<float>(x), y0 = static_cast<float>(y), x1 = x0 + square, y1 = y0 + square;
            // GL_LINES takes vertices in pairs, so the four edges name their corners twice.
            glVertex2f(x0, y0), glVertex2f(x1, y0);
            glVertex2f(x1, y0), glVertex2f(x1, y1);
            glVertex2f(x1, y1), glVertex2f(x0, y1);
            glVertex2f(x0, y1), glVertex2f(x0, y0);
        }
    glEnd();
}

void DrawPreview(const PixelHudPage& page, int16_t output, uint32_t frame,
                 const std::shared_ptr<const DOTMURA_SNAPSHOT>& snapshot) {
    THEPIXEL_LINES& d = TheDarerIzuza;
    const PixelHudRect& p = page.preview;
    const CGRect previewBox{p.x, p.y, p.width, p.height};
    AddCGRectGLClickBox(&previewBox, kClickPreview, 0, 0);
    const int32_t size = page.pixelSize;
    const float sx = static_cast<float>(size);
    // Zooming out or enlarging the window can leave the scroll past the end. When the whole canvas
    // fits, the upper bound is 0. The corrected value is stored, so the sliders below start from
    // it.
    d.hScroll = std::clamp(d.hScroll, 0, std::max(0, kW - page.visibleColumns));
    d.vScroll = std::clamp(d.vScroll, 0, std::max(0, kH - page.visibleRows));
    // Window position of canvas pixel (0, 0). Scrolled by 10 at 4 points per pixel, it lies 40
    // left of the preview, and canvas pixel 10 falls exactly on p.x. Mixes, units and click boxes
    // are placed from this origin.
    const float ox = p.x - static_cast<float>(d.hScroll) * sx, oy = p.y - static_cast<float>(d.vScroll) * sx;
    const HUD_DRAW_STATE& ds = GetHudDrawState(output);
    const bool outputOn = d.outputOn.load() != 0;
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(ds.viewport.x + p.x), static_cast<GLint>(ds.viewport.y + p.y),
              static_cast<GLsizei>(p.width), static_cast<GLsizei>(p.height));
    SetGLClickBoxClip(&previewBox);
    if (outputOn) DrawColouredGLRect(0x001A00FF, ox, oy, kW * sx, kH * sx);
    // The pixel mixes' areas.
    if (d.displayMixOn.load()) {
        for (int m = 0; m < kDotlineMixes; ++m) {
            const ONE_PIXEL_MIX& mix = d.mixes[m];
            if (!mix.enable.load()) continue;
            const float x = ox + mix.xPosition.load() * sx, y = oy + mix.yPosition.load() * sx;
            const float mw = mix.readWidth.load() * sx, mh = mix.readHeight.load() * sx;
            const bool shown = MixWindowShown(m);
            if (shown && mix.texture.load() != 0) {
                glBindTexture(GL_TEXTURE_RECTANGLE, mix.texture.load());
                glEnable(GL_TEXTURE_RECTANGLE);
                glColor4f(1, 1, 1, d.showFixturesOnly ? 0.8f : 1.0f);
                const CGRect area{x, y, mw, mh};
                // The source rectangle is in texels and starts at 0, so the mix's own size is
                // stretched over its zoomed area.
                const CGRect source{0, 0, static_cast<float>(mix.readWidth.load()), static_cast<float>(mix.readHeight.load())};
                DrawGLCGRectWithTexture(0, area, source);
                glDisable(GL_TEXTURE_RECTANGLE);
            } else {
                DrawColouredGLRect(d.showFixturesOnly ? 0x1A4C7F66 : 0x1A4C7FB2, x, y, mw, mh);
            }
            const CGRect area{x, y, mw, mh};
            // Registered even while mixes are locked; ClickPixelLineBox then passes the click on
            // without starting a drag. The resize handle below is left out instead.
            AddCGRectGLClickBox(&area, kClickMixDrag, m, 0);
            DrawColouredGLRectOutline(0xB2B2FFFF, x, y, mw, mh);
            char label[96];
            std::snprintf(label, sizeof label, "Pixel mix %d %s", m + 1, shown ? "" : " - Mix Window Closed");
            // The width is held at 40 or more, so a very small mix keeps a readable label, even if
            // it reaches past the mix's edge.
            DrawColouredGLTextUsingTexture(kFont, 0, 0xFFFFFFFF, 0, 0, label, x + 2, y + mh - 14, std::max(40.0f, mw - 20), 12);
            if (!d.mixEditingLocked) {
                // The handle sits at the upper right corner, as y grows upwards.
                DrawColouredGLRect(0xFFFFFFB2, x + mw - 16, y + mh - 16, 16, 16);
                const CGRect handle{x + mw - 16, y + mh - 16, 16, 16};
                AddCGRectGLClickBox(&handle, kClickMixResize, m, 0);
            }
        }
    }
    // The canvas grid.
    if (size >= 4) {
        glColor4f(0.2f, 0.2f, 0.2f, 0.3f);
        glBegin(GL_LINES);
        for (int c = 0; c <= page.visibleColumns; ++c) {
            const float x = p.x + c * sx;
            glVertex2f(x, p.y), glVertex2f(x, p.y + p.height);
        }
        for (int r = 0; r <= page.visibleRows; ++r) {
            const float y = p.y + r * sx;
            glVertex2f(p.x, y), glVertex2f(p.x + p.width, y);
        }
        glEnd();
    }
    // The units' pixels.
    if (d.showFixturesOnly && outputOn && snapshot && !snapshot->lookup.empty()) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // From here to the matching glPopMatrix, coordinates are canvas pixels. The translation
        // must come before the scale, since ox and oy are already in window points.
        glTranslatef(ox, oy, 0);
        glScalef(sx, sx, 1);
        // The lookup call stands first so that it runs in each frame that gets here; with the list
        // test in front it would be skipped whenever no list exists.
        if (InitialiseDevicePixelLookup() || gUnitList == 0) {
            if (gUnitList != 0) glDeleteLists(gUnitList, 1);
            gUnitList = glGenLists(1);
            // glGenLists gives 0 on failure. Nothing is drawn from the list then, and the next
            // frame tries again.
            if (gUnitList != 0) {
                glNewList(gUnitList, GL_COMPILE);
                RecordUnitPixels(*snapshot, size);
                glEndList();
            }
        }
        if (gUnitList != 0) glCallList(gUnitList);
        // The current unit blinks while units may be edited.
        if (!d.unitEditingLocked && page.currentUnitShown) {
            glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
            glBegin(GL_QUADS);
            bool firstFound = false;
            float fx = 0, fy = 0;
            const int x0 = d.hScroll, y0 = d.vScroll;
            for (int x = x0; x < std::min(kW, x0 + page.visibleColumns); ++x)
                for (int y = y0; y < std::min(kH, y0 + page.visibleRows); ++y) {
                    const DEVICE_TO_PIXEL_LOOKUP& e = snapshot->lookup[static_cast<size_t>(x) * kH + static_cast<size_t>(y)];
                    // Other units' pixels are skipped, so the quads cover just the visible part of
                    // the current unit.
                    if (!(e.flags & 2) || e.unitIndex != d.currentUnit) continue;
                    glVertex2f(static_cast<float>(x), static_cast<float>(y)), glVertex2f(x + 0.9f, static_cast<float>(y));
                    glVertex2f(x + 0.9f, y + 0.9f), glVertex2f(static_cast<float>(x), y + 0.9f);
                    // Bit 1 marks the pixel the arrow belongs to. If that pixel is scrolled out of
                    // view, firstFound stays false and no arrow is drawn.
                    if ((e.flags & 1) && !firstFound) firstFound = true, fx = static_cast<float>(x), fy = static_cast<float>(y);
                }
            glEnd();
            if (firstFound && d.currentUnit < static_cast<int16_t>(snapshot->units.size())) {
                // The arrow one pixel right and up from the first pixel, turned by the orientation.
                const int32_t o = snapshot->units[static_cast<size_t>(d.currentUnit)].orientation;
                glPushMatrix();
                // The added 1.5 reaches the centre of the diagonal neighbour: from first pixel
                // (10, 20) to (11.5, 21.5), the middle of pixel (11, 21).
                glTranslatef(fx + 1.5f, fy + 1.5f, 0);
                // The triangle points up and positive angles turn counterclockwise, so 1 points
                // right, 2 down, 3 left and other values up.
                glRotatef(o == 1 ? -90.0f : o == 2 ? 180.0f : o == 3 ? 90.0f : 0.0f, 0, 0, 1);
                glBegin(GL_TRIANGLES);
                glVertex2f(-0.5f, -0.5f), glVertex2f(0.5f, -0.5f), glVertex2f(0.0f, 0.7f);
                glEnd();
                glPopMatrix();
            }
        }
        glPopMatrix();
        // One click box per covered canvas pixel in view, while units may be edited.
        if (!d.unitEditingLocked) {
            int32_t boxes = 0;
            const int x0 = d.hScroll, y0 = d.vScroll;
            for (int x = x0; x < std::min(kW, x0 + page.visibleColumns) && boxes < kMaxPixelUnitClickBoxes; ++x)
                for (int y = y0; y < std::min(kH, y0 + page.visibleRows) && boxes < kMaxPixelUnitClickBoxes; ++y) {
                    const DEVICE_TO_PIXEL_LOOKUP& e = snapshot->lookup[static_cast<size_t>(x) * kH + static_cast<size_t>(y)];
                    if (!(e.flags & 2)) continue;
                    // Click boxes are in window coordinates, so the zoom and scroll are applied by
                    // hand here; the GL matrix has no effect on them.
                    const CGRect box{ox + x * sx, oy + y * sx, sx, sx};
                    // The value is the unit's index, so a unit can be picked at whichever of its
                    // pixels has a box.
                    AddCGRectGLClickBox(&box, kClickUnit, e.unitIndex, 0);
                    ++boxes;
                }
            d.unitClickBoxes = boxes;
        }
    }
    // Lifted before the controls below, because the horizontal scroller lies under the preview's
    // lower edge and would be cut away.
    ResetGLClickBoxClip();
    glDisable(GL_SCISSOR_TEST);
    // Zoom buttons at the preview's top left, and its scrollers.
    DrawColouredGLTextUsingTextureClickBox(kFont, 3, kOffText, kOffGround, 0x4C4C4CFF, "-", static_cast<int16_t>(p.x + 2),
                                           static_cast<int16_t>(p.y + p.height - 16), 14, 14, kClickZoomOut, 0, 0);
    DrawColouredGLTextUsingTextureClickBox(kFont, 3, kOffText, kOffGround, 0x4C4C4CFF, "+", static_cast<int16_t>(p.x + 18),
                                           static_cast<int16_t>(p.y + p.height - 16), 14, 14, kClickZoomIn, 0, 0);
    // The slider gets the address of the stored scroll; whatever it leaves there is clamped at the
    // start of the next DrawPreview. The vertical one works alike.
    DrawGLHorizontalSlider(0, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y - 14), static_cast<int16_t>(p.width), 12,
                           0, kW, page.visibleColumns, &d.hScroll, static_cast<uint32_t>(output), kClickHScroll, 0, 0);
    DrawGLVerticalSlider(0, static_cast<int16_t>(p.x + p.width - 12), static_cast<int16_t>(p.y), 12, static_cast<int16_t>(p.height),
                         0, kH, page.visibleRows, &d.vScroll, static_cast<uint32_t>(output), kClickVScroll, 0, 0);
    (void)frame;
}

}  // namespace

// Draws the window for one output and frame. It returns without drawing when the pixel lines are
// not allocated, the output index is out of range or the window has no area.
void HUDPixelLine(ONEGLOUTPUT* output) {
    if (!output || !GetIsDarerIzuzaAllocated()) return;
    const int16_t o = static_cast<int16_t>(output->outputIndex);
    if (o < 0 || o >= kMultiHudOutputs) return;
    const HUD_DRAW_STATE& ds = GetHudDrawState(o);
    const int16_t w = static_cast<int16_t>(ds.local.width), h = static_cast<int16_t>(ds.local.height);
    if (w <= 0 || h <= 0) return;
    const uint32_t frame = output->frameCounter.load();
    // Kept for the whole drawing, so the lookup and units that DrawPreview walks through cannot be
    // freed under it.
    std::shared_ptr<const DOTMURA_SNAPSHOT> snapshot = GetDotmuraSnapshot();
    const PixelHudPage page = BuildPixelLinePage(w, h, frame);
    DrawColouredGLRect(0x191933F2, 0, 0, w, h - 16);
    // The title starts right of the close box, as every HUD window's does (at 4 the box hid its "P").
    DrawColouredGLTextUsingTextureClickBox(kFont, 0, 0xFFFFFFFF, 0, 0, "Pixel Mixes", 20, static_cast<int16_t>(h - 16),
                                           static_cast<int16_t>(w - 40), 16, kClickTitle, kHudIDPixelMixes, 0);
    DrawDefaultWindowCloseBox(o);
    DrawGuiButtons(page, w, h, frame);
    // With the output off the window ends here: ground, title, close box and the single switch
    // from Buttons.
    if (!TheDarerIzuza.outputOn.load()) return;
    if (TheDarerIzuza.showFixturesList) DrawFixtureList(page, o);
    // The lower right corner, whose id starts the resizing loop in ClickPixelLineBox.
    DrawColouredGLTextUsingTextureClickBox(kFont, 3, kOffText, kOffGround, 0x4C4C4CFF, "", static_cast<int16_t>(w - 16), 0,
                                           16, 16, kClickResize, 0, 0);
    DrawPreview(page, o, frame, snapshot);
    // Back to the window's whole view.
    glViewport(static_cast<GLint>(ds.viewport.x), static_cast<GLint>(ds.viewport.y), static_cast<GLsizei>(ds.viewport.width),
               static_cast<GLsizei>(ds.viewport.height));
}

}  // namespace orv
