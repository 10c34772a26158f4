#include "hud/kit/register.h"

#include <algorithm>

#include "core/seam.h"
#include "colourfx/editors.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "hud/kit/colour_fx_pages.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/vector_buttons.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/interface_images.h"
#include "layers/info_fx.h"
#include "layers/text_drawing.h"
#include "layers/volume_fx.h"
#include "outputs/mix_screens.h"
#include "outputs/output_device.h"
#include "outputs/output_panel_buttons.h"
#include "outputs/output_window.h"
#include "shell/eventloop.h"

namespace orv {

namespace {

// A loaded character grid as the layers' text drawing reads it.
bool GetFontGlyphGrid(int32_t fontImage, FONT_GLYPH_GRID* font) {
    if (!font || fontImage < 0 || fontImage >= kInterfaceImageCount) return false;
    const ONEGL_IMAGE_TEXTURE& row = GetGLImageTexture(static_cast<int16_t>(fontImage));
    if (row.kind != kImageKindGrid || row.texture == 0) return false;
    font->texture = row.texture;
    font->firstChar = row.firstChar;
    font->glyphCount = row.endChar - row.firstChar;
    font->columns = row.columns;
    font->cellWidth = row.cellWidth;
    font->cellHeight = row.cellHeight;
    font->verticalOffset = row.baselineOffset;
    font->advance.fill(0);
    std::copy_n(row.advances.begin(), std::min<size_t>(font->advance.size(), row.advances.size()),
                font->advance.begin());
    return true;
}

void DrawImageIntoLayer(int32_t image, float x, float y, float width, uint32_t colour) {
    DrawTexturedGLRectIntoLayer(nullptr, static_cast<int16_t>(image), x, y, width, colour);
}

// An output's HUD: its windows, drawn after the output's picture.
void OrvaneIIIHUD(ONEGLOUTPUT* output) { OrvaneIIIMultiHUD(output); }

short HudGLWindowClick(int16_t output, EventRecord* event) { return MultiHudGLWindowClick(output, event); }

uint8_t GetHudOn(int16_t output) { return GetOrvaneHUDScreen(output, nullptr); }

// The output device's settings messages: 1 loads the HUD windows, 2 and 5 save them.
void HudSettingsMessages(int16_t message) { MultiHUDPersistentPrefs(message); }

void InsertDialog(int16_t output, int16_t id) { HUD_InsertDialog(output, id); }

uint8_t MixesLocked(int16_t) { return GetMixLocked(); }

// The seams of the render engine that the kit fills.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::HudKit);
    fill(EngineHud().OrvaneIIIHUD, &OrvaneIIIHUD);
    // At the engine's start, with a context current: every interface image and font.
    fill(EngineStartup().LoadGraphicsImages, &LoadGraphicsImages);
}

// The seams of the layers that the kit fills.
void FillLayersSeams() {
    SeamFiller fill(Subsystem::HudKit);
    fill(LayersText().GetFontGlyphGrid, &GetFontGlyphGrid);
    fill(LayersInfo().DrawTexturedGLRectIntoLayer, &DrawImageIntoLayer);
    // The volume FX sample the movie volumes of the interface images.
    fill(LayersImages().GetInterfaceImage3DTexture, &GetInterfaceImage3DTexture);
}

// The mix windows' places and visibility as the mix parameters set and read them: selector 1 y,
// 2 x, 4 width, 8 height.
void MixWindowPosition(int16_t output, int32_t window, int32_t selector, float value) {
    CGRect r;
    r.y = r.x = r.width = r.height = value;
    SetHUDPresetPosition(output, window, static_cast<uint32_t>(selector) & 0xF, &r);
}
float MixWindowPositionOf(int16_t output, int32_t window, int32_t selector) {
    CGRect r;
    GetHUDPosition(output, window, &r);
    switch (selector) {
        case 1: return r.y;
        case 2: return r.x;
        case 4: return r.width;
        case 8: return r.height;
        default: return 0;
    }
}
void MixWindowOn(int16_t output, int32_t window, uint8_t on) { SetMultiHUDScreenOn(output, window, on != 0); }
uint8_t MixWindowIsOn(int16_t output, int32_t window) { return GetIsMultiHUDScreenOn(output, window) ? 1 : 0; }
void MixLayerVisibility(int32_t on) { SetMixLayerVisibility(on != 0); }

void FillMixHudSeams() {
    SeamFiller fill(Subsystem::HudKit);
    fill(MixHud().SetHUDPresetPosition, &MixWindowPosition);
    fill(MixHud().GetHUDPosition, &MixWindowPositionOf);
    fill(MixHud().SetMultiHUDScreenOn, &MixWindowOn);
    fill(MixHud().GetIsMultiHUDScreenOn, &MixWindowIsOn);
    fill(MixHud().SetMixLayerVisibility, &MixLayerVisibility);
}

// The seams of the outputs that the kit fills: the HUD switch and pages of the output device,
// and the clicks and pointer moves of the output windows.
void FillOutputsSeams() {
    SeamFiller fill(Subsystem::HudKit);
    fill(OutputDeviceServices().SetHUDOnOff, &SetHUDOnOff);
    fill(OutputDeviceServices().GetOrvaneHUDScreen, &GetHudOn);
    fill(OutputDeviceServices().ScrollHUDPage, &ScrollHUDPage);
    fill(OutputDeviceServices().ScrollHUDSubPage, &ScrollHUDSubPage);
    fill(OutputDeviceServices().MultiHUDPersistentPrefs, &HudSettingsMessages);
    fill(OutputsHud().HudGLWindowClick, &HudGLWindowClick);
    fill(OutputsHud().MultHUDGLWindowMouseMoved, &MultHUDGLWindowMouseMoved);
    // The output panel's full-screen menu shows the HUD's mixes lock.
    fill(OutputPanelActions().GetIsMixLocked, &MixesLocked);
}

// The mix windows (HUD window 512 + mix) as the mix parameters move, size, show and read them.
// An id that no window row has is left alone.
bool HasMultiHUDRow(int32_t id) {
    const MULTI_HUD_WINDOW* row = GetMultiHUDRow(MultiHUDScreenFindPageForID(id));
    return row && row->id == id;
}

void SetMixWindowPosition(int16_t output, int32_t window, int32_t selector, float value) {
    if (!HasMultiHUDRow(window)) return;
    CGRect rect{-1, -1, -1, -1};
    if (selector & 0x1) rect.y = value;
    if (selector & 0x2) rect.x = value;
    if (selector & 0x4) rect.width = value;
    if (selector & 0x8) rect.height = value;
    SetHUDPresetPosition(output, window, static_cast<uint32_t>(selector), &rect);
}

float GetMixWindowPosition(int16_t output, int32_t window, int32_t selector) {
    CGRect rect{};
    if (!HasMultiHUDRow(window)) return 0.0f;
    GetHUDPosition(output, window, &rect);
    switch (selector) {
        case 1: return rect.y;
        case 2: return rect.x;
        case 4: return rect.width;
        case 8: return rect.height;
        default: return 0.0f;
    }
}

void SetMixWindowOn(int16_t output, int32_t window, uint8_t on) {
    if (HasMultiHUDRow(window)) SetMultiHUDScreenOn(output, window, on != 0);
}

uint8_t GetMixWindowOn(int16_t output, int32_t window) {
    return HasMultiHUDRow(window) && GetIsMultiHUDScreenOn(output, window) ? 1 : 0;
}

// The mix screens' labels, handles and lines, and their mix windows.
void FillMixSeams() {
    SeamFiller fill(Subsystem::HudKit);
    fill(MixHudKit().DrawColouredGLTextUsingTextureClickBox, &DrawColouredGLTextUsingTextureClickBox);
    fill(MixHudKit().DrawTexturedGLRectWithClickBox, &DrawTexturedGLRectWithClickBox);
    fill(MixHudKit().DrawColouredGLLine, &DrawColouredGLLine);
    fill(MixHud().SetHUDPresetPosition, &SetMixWindowPosition);
    fill(MixHud().GetHUDPosition, &GetMixWindowPosition);
    fill(MixHud().SetMultiHUDScreenOn, &SetMixWindowOn);
    fill(MixHud().GetIsMultiHUDScreenOn, &GetMixWindowOn);
}

void DrawVectorButton(cairo_t* cr, long id, uint32_t, double width, double height) {
    drawOpacityButton(id, cr, width, height);
}

// The toolkit's custom-drawn panes draw the kit's vector buttons.
void FillShellSeams() {
    SeamFiller fill(Subsystem::HudKit);
    fill(InterfaceKitButtons().DrawVectorButton, &DrawVectorButton);
    // Full-screen outputs have no window of the toolkit: a click on the desktop over one is a
    // click on its HUD.
    fill(EventLoopWork().ClickOnDesktop, &MultiHUDDesktopClick);
}

// The colour FX editors open their dialogs as HUD windows.
void FillColourFXSeams() {
    SeamFiller fill(Subsystem::HudKit);
    fill(ColourFXHud().HUD_InsertDialog, &InsertDialog);
}

}  // namespace

void RegisterHudKit() {
    FillEngineSeams();
    FillLayersSeams();
    FillOutputsSeams();
    FillMixHudSeams();
    FillColourFXSeams();
    FillMixSeams();
    FillShellSeams();
    // The colour FX editors' dialog pages.
    AddColourFXEditorPages();
}

}  // namespace orv
