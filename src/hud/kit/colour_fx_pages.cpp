/*
 * Draws two editor dialogs anew on each call and turns clicks in them into calls on the colour FX
 * editors. While drawing, each control registers a click box with an id and two values; the
 * matching click handler gets that id and those values back, so the two sides must agree on what
 * value1 and value2 carry. The edited data stays with the colour FX code: the draw functions read
 * it again each time, so a change made by a handler shows at the next draw. Both pages join the
 * HUD window table through one registration function.
 */
#include "hud/kit/colour_fx_pages.h"

#include <cstdio>
#include <string>

#include "colourfx/apply.h"
#include "colourfx/arb_programs.h"
#include "colourfx/catalogue.h"
#include "colourfx/editors.h"
#include "colourfx/gamma.h"
#include "engine/layer.h"
#include "engine/param_text.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/multi_hud.h"
#include "layers/planes.h"
#include "outputs/screen_gamma.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Faders.h"
#include "shell/window/Menus.h"

namespace orv {
namespace {

constexpr int32_t kClickColourKeyPicture = 0x6000;  // the picture frames: nothing acts on them
constexpr int32_t kClickScreenGammaPresetMenu = 0x3001;
// Also the high word expected back from the pop-up, which tells a real choice from none.
constexpr int16_t kShaderTypeMenu = 2400;

// Reads through the pointer unchecked, so both draw functions test it for null first.
int16_t OutputOf(const ONEGLOUTPUT* o) { return static_cast<int16_t>(o->outputIndex); }

// The title strip, heading and close box shared by both pages.
void DrawEditorFrame(int16_t output, const char* heading) {
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const auto W = static_cast<int16_t>(s.local.width), H = static_cast<int16_t>(s.local.height);
    // y runs upwards in the window, so the strip hangs from H: with a height of 370 it covers 356
    // to 370.
    const CGRect strip{0, static_cast<float>(H - 14), static_cast<float>(W), 14};
    AddCGRectGLClickBox(&strip, kClickIDWindowDrag, static_cast<int32_t>(s.windowID), 0);
    DrawColouredGLTextUsingTextureClickBox(98, 0, 0xFFFFFFFF, 0, 0, heading, 20, static_cast<int16_t>(H - 14), W, 12,
                                           kClickIDWindowDrag, static_cast<int32_t>(s.windowID), 0);
    DrawTexturedGLRectWithClickBox(0, 44, 2, static_cast<int16_t>(H - 16), 14, 14, 0xFFFFFFCC,
                                   kClickCloseColourFXEditor, static_cast<int32_t>(s.windowID), 0);
}

// A layer's picture into a rectangle of the window, white.
void DrawLayerPicture(const ONEGLMOVIE* m, float x, float y, float w, float h) {
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m->currentTexture);
    glColor4f(1, 1, 1, 1);
    // Rectangle textures are addressed in texels, not 0 to 1, so the source is the picture's full
    // size. A 720 by 576 picture puts texel row 576 at the rectangle's bottom edge and row 0 at
    // its top.
    DrawGLCGRectWithTexture(0, CGRect{x, y, w, h},
                            CGRect{0, 0, static_cast<float>(m->drawTextureWidth), static_cast<float>(m->drawTextureHeight)});
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
}

void DisableFragmentPrograms() {
    // A mode of 0 means there is nothing to turn off; glDisable(0) would raise a GL error.
    if (const GLenum mode = static_cast<GLenum>(GetglFragmentTextureMode())) glDisable(mode);
}

// The close box and "Close" button: the dialog leaves this output, which then edits nothing.
void CloseEditor(int16_t output, long windowID) {
    HUD_RemoveDialog(output, static_cast<int32_t>(windowID));
    CloseColourFXEditor(output);
}

// A mouse position in global pixels (y down).
platform::TbPoint Mouse() { return platform::MouseGlobal(); }

}  // namespace

void HUDEditColourKeyFX(ONEGLOUTPUT* o) {
    if (!o) return;
    const int16_t output = OutputOf(o);
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const auto W = static_cast<int16_t>(s.local.width), H = static_cast<int16_t>(s.local.height);
    DrawEditorFrame(output, "Colour Key Edit");
    DrawTexturedGLRect(0, 54, 0, static_cast<int16_t>(H - 40), W, 24, 0xFFFFFFB2);
    DrawTexturedGLRect(0, 17, 0, 0, 100, static_cast<int16_t>(H - 40), 0xB2B2FFFF);
    // Both frames are filled before the pictures, so they stay visible as plain panels when the
    // layer has no picture to show.
    DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill, 0, 0x7F3300FF, 0, "", 102, 240, 320, 240,
                                           kClickColourKeyPicture, 0, 0);
    DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill, 0, 0x7F3300FF, 0, "", 102, 0, 320, 238,
                                           kClickColourKeyPicture, 0, 0);
    DrawTexturedGLRect(0, 17, 424, 0, static_cast<int16_t>(W - 420), static_cast<int16_t>(H - 40), 0xB2B2FFFF);
    // Always the first layer's colour FX parameters, whichever layer opened the editor.
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t parameter = 8 + k;
        float value = 0;
        std::string label;
        GetOrvIIIParamForCueEdit(0, parameter, &value, &label);
        char valueText[256] = {};
        // A parameter without a text form of its own is shown as a number with two decimals, so
        // 0.5 reads "0.50".
        if (!GetOrvIIIStringForCueEdit(0, parameter, value, valueText))
            std::snprintf(valueText, sizeof valueText, "%.2f", static_cast<double>(value));
        // Holds 255 characters of value, a space and 263 of label; snprintf cuts anything longer
        // at the end instead of overrunning.
        char text[520];
        if (label.empty()) std::snprintf(text, sizeof text, "%s", valueText);
        else std::snprintf(text, sizeof text, "%s %s", label.c_str(), valueText);
        // The rows step down by 20: with a height of 530 they sit at 450, 430 and 410. The box
        // carries layer 0 as value1 and the parameter as value2, which the click handler reads
        // back in that order.
        DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill, 0xFFFFFFFF, 0x33334CFF, 0, text, 464,
                                               static_cast<int16_t>(H - 80 - 20 * k), 100, 14, kClickColourKeyParameter,
                                               0, parameter);
    }
    // Needs a layer, a texture and a picture width; without them the parameters can still be
    // edited.
    if (ONEGLMOVIE* m = GetGLMovie(0); m && m->currentTexture != 0 && m->drawTextureWidth > 0) {
        // A fragment program left on would replace plain texturing, and the upper picture has to
        // show the layer unkeyed.
        DisableFragmentPrograms();
        DrawLayerPicture(m, 102, 240, 320, 240);
        // Blending by source alpha lets the frame's colour show where the key gives alpha 0. It
        // must be set before the lower picture is drawn.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The keyed picture: colour FX 6 with the layer's own hue, gain and hardness.
        DoColourShader(output, m, 6);
        DrawLayerPicture(m, 102, 0, 320, 238);
        // Turned off again so that the resize corner and later HUD drawing don't run through the
        // key's program.
        DisableFragmentPrograms();
    }
    DrawTexturedGLRect(0, 34, static_cast<int16_t>(W - 18), 0, 16, 16, 0xFFFFFFFF);
    // The box is a little larger than the 16-unit image: at a width of 650 it spans 630 to 650,
    // the image 632 to 648.
    const CGRect corner{static_cast<float>(W - 20), 0, 20, 20};
    AddCGRectGLClickBox(&corner, kClickIDWindowResize, static_cast<int32_t>(s.windowID), 0);
}

void HUDClickEditColourKeyFX(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickId, long value1, long value2,
                             CGRect*) {
    if (clickId == kClickCloseColourFXEditor) {
        CloseEditor(output, kColourKeyEditorPage);
        return;
    }
    // Clicks on the picture frames arrive here too and end at this test.
    if (clickId != kClickColourKeyParameter) return;
    const auto layer = static_cast<int32_t>(value1), parameter = static_cast<int32_t>(value2);
    int32_t start = 0;
    // On false there is no starting value, so no fader is opened.
    if (!GetColourKeyParameterForEdit(layer, parameter, &start)) return;
    // The windowless fader: the value follows vertical drags, the wheel, digits and arrows while
    // the button is held, applied live.
    static int32_t editedLayer = 0, editedParameter = 0;
    // The fader's callback captures nothing, so it finds its target through these statics. They
    // must be set before the fader starts, and they describe one edit at a time.
    editedLayer = layer;
    editedParameter = parameter;
    int value = start;
    NewGLEditMovingFader(0, nullptr, &value, 0, 255,
                         [](ONE_MOVINGFADER* f, short message) -> intptr_t {
                             if (message == 1) SetColourKeyParameterFromEdit(editedLayer, editedParameter, f->value);
                             return 0;
                         },
                         nullptr);
    // Writes the fader's final value once more, so the result doesn't hang on the last callback; a
    // value equal to the start adds no write here.
    if (value != start) SetColourKeyParameterFromEdit(layer, parameter, value);
}

void HUDEditColourFXGammaCurve(ONEGLOUTPUT* o) {
    if (!o) return;
    const int16_t output = OutputOf(o);
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const auto W = static_cast<int16_t>(s.local.width), H = static_cast<int16_t>(s.local.height);
    // Starts at 0 because the heading prints it even when no record is found.
    long id = 0;
    ONE_GAMMA_SHADER* record = GetCurrentGammaShaderEdit(output, &id);
    char text[256];
    std::snprintf(text, sizeof text, "Edit Colour FX  %ld", id);
    DrawEditorFrame(output, text);
    DrawTexturedGLRect(0, 54, 2, static_cast<int16_t>(H - 78), W, 60, 0xFFFFFFB2);
    // Comes after the frame is drawn, so a dialog with no record can still be dragged and closed.
    if (!record) return;
    const auto y1 = static_cast<int16_t>(H - 40);
    std::snprintf(text, sizeof text, "%ld", id);
    DrawColouredGLTextUsingTexture(91, kGLTextFill | kGLTextOutline, 0xFFFFFFFF, 0x19193FFF, 0x7F7F7FFF, text, 10, y1, 22, 14);
    const char* name = GetColourShaderPluginName(id);
    DrawColouredGLTextUsingTexture(91, 0, 0xFFFFFFFF, 0, 0, name ? name : "", 34, y1, 150, 14);
    // "FX Type": the definition of the record's shader type, else the first.
    const auto& defs = customColourDefinitions();
    // Read before the search, so the table of definitions must hold at least one entry.
    const char* type = defs[0].menuText;
    for (const CUSTOM_COLOUR_DEFINITION& d : defs)
        if (d.shaderType == record->shaderType) {
            type = d.menuText;
            break;
        }
    DrawColouredGLTextUsingTexture(91, 0, 0xFFFFFFFF, 0, 0, "FX Type", 10, static_cast<int16_t>(y1 - 24), 60, 14);
    DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill | kGLTextArrow, 0xFFFFFFFF, 0x33334CFF, 0, type, 70,
                                           static_cast<int16_t>(y1 - 24), 160, 14, kClickGammaShaderType, 0,
                                           static_cast<int32_t>(id));
    const char* tabs[4] = {"Master", "Red", "Green", "Blue"};
    // Used below as an unchecked index into both the dot layers and the record's points, so it
    // must be 0 to 3. The tab boxes send just those values.
    const int16_t current = GetCurrentCurveEditType();
    for (int16_t i = 0; i < 4; ++i) {
        const bool on = i == current;
        DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill | kGLTextOutline, on ? 0x000000FF : 0xFFFFFFFF,
                                               on ? 0xFFFFFFFF : 0x333333FF, 0x7F7F7FFF, tabs[i],
                                               static_cast<int16_t>(15 + 42 * i), 4, 45, 16, kClickGammaCurveTab, 0, i);
    }
    DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill | kGLTextOutline, 0xFFFFFFFF, 0x333333FF, 0x7F7F7FFF,
                                           (record->cFlags & kGammaSeparateRGB) ? "Use RGB" : "Use Master",
                                           static_cast<int16_t>(W - 115), 4, 55, 16, kClickGammaUseRGB, 0, 0);
    DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill | kGLTextOutline, 0xFFFFFFFF, 0x333333FF, 0x7F7F7FFF, "Close",
                                           static_cast<int16_t>(W - 55), 4, 45, 16, kClickCloseColourFXEditor,
                                           kGammaCurveEditorPage, 0);
    // The graph: grid, diagonal, the curves as dots and the current curve's four handles.
    DrawColouredGLRect(0x191919E5, 33, 28, 260, 260);
    for (int i = 0; i < 12; ++i) {
        // Twelve lines make eleven gaps of about 23.27 units; dividing by 11 puts the last line
        // exactly on the far edge, at 256.
        const float d = 256.0f * static_cast<float>(i) / 11.0f;
        DrawColouredGLLine(0x19004C99, 35 + d, 30, 0, 256);
        DrawColouredGLLine(0x004C1999, 35, 30 + d, 256, 0);
    }
    // The line where output equals input, for judging how far a curve departs from no change.
    DrawColouredGLLine(0x7F7F7F7F, 35, 30, 256, 256);
    struct DOTS {
        int curve;
        uint32_t colour;
    };
    // One row per tab, -1 marking an empty slot. The selected curve comes last so that it lands on
    // top, and its alpha is high (D8) while the others are faint (26): the Red tab draws tables 2
    // and 3 first, then table 1.
    const DOTS layers[4][3] = {{{0, 0xFFFFFFB2}, {-1, 0}, {-1, 0}},
                               {{2, 0x00FF0026}, {3, 0x0000FF26}, {1, 0xFF0000D8}},
                               {{1, 0xFF000026}, {3, 0x0000FF26}, {2, 0x00FF00D8}},
                               {{1, 0xFF000026}, {2, 0x00FF0026}, {3, 0x0000FFD8}}};
    for (const DOTS& d : layers[current]) {
        if (d.curve < 0) continue;
        // The table index runs along x and its value up y: entry 128 holding 200 gives a dot at
        // (163, 230).
        for (int m = 0; m < kGammaTableSize; ++m)
            DrawColouredGLRect(d.colour, 35.0f + static_cast<float>(m), 30.0f + record->tables[d.curve][m], 2, 2);
    }
    for (int p = 0; p < kGammaCurvePoints; ++p) {
        const SPLINE_POINT& pt = record->points[current][p];
        // A 10-unit square centred on the point: one at (0, 0) gets a handle from (30, 25) to (40,
        // 35), partly outside the graph but still clickable.
        const CGRect handle{35 + pt.x - 5, 30 + pt.y - 5, 10, 10};
        DrawColouredGLCGRect(0x0000FFCC, handle);
        // value1 is the point's index, which the click handler hands to BeginGammaPointDrag.
        AddCGRectGLClickBox(&handle, kClickGammaCurvePoint, p, 0);
    }
}

void HUDClickScreenGamma2(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickId, long value1, long value2,
                          CGRect*) {
    switch (clickId) {
        case kClickCloseColourFXEditor: CloseEditor(output, kGammaCurveEditorPage); break;
        case kClickGammaCurveTab: SetCurrentCurveEditType(static_cast<int16_t>(value2)); break;
        case kClickGammaUseRGB: ToggleGammaUseRGB(output); break;
        case kClickGammaCurvePoint: {
            const platform::TbPoint from = Mouse();
            // When the drag is refused, neither the move nor the end call may follow, so the case
            // is left here.
            if (!BeginGammaPointDrag(output, static_cast<int>(value1), from.h, from.v)) break;
            // Follows the pointer until the button is released (or another click arrives).
            while (platform::MouseButtonIsDown()) {
                platform::TbEvent e;
                // Leaves the loop, not the case, so the drag is still finished below. Watching
                // events as well as the button catches a release and new press that fall between
                // two polls, when the button would seem never to have been let go.
                if (platform::TakePendingEvent((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp), e)) break;
                const platform::TbPoint now = Mouse();
                MoveGammaPointDrag(now.h, now.v);
            }
            // The pointer may have moved since the last pass, or the loop may not have run at all,
            // so the final position is applied before the drag ends.
            const platform::TbPoint last = Mouse();
            MoveGammaPointDrag(last.h, last.v);
            EndGammaPointDrag();
            break;
        }
        case kClickGammaShaderType: {
            // Fetched again at the click, since it may be null by now; its shader type decides
            // which item gets the check mark.
            ONE_GAMMA_SHADER* record = GetCurrentGammaShaderEdit(output, nullptr);
            if (!record || !platform::ToolboxStarted()) break;
            platform::Menu* menu = platform::NewMenu(kShaderTypeMenu, "");
            if (!menu) break;
            // Each item carries its shader type as its reference value, so the choice doesn't
            // depend on the item's position in the menu.
            for (const CUSTOM_COLOUR_DEFINITION& d : customColourDefinitions())
                AppendCMenuWithRefCon(0, menu, d.menuText, d.shaderType, d.shaderType == record->shaderType ? 1 : 0);
            const long chosen = platform::TrackPopUpMenuAt(*menu, Mouse(), 0);
            // The result packs the menu's id in the high word and the item, counted from 1, in the
            // low word: 157286403 is menu 2400, item 3. Both parts are tested, so dismissing the
            // menu changes nothing.
            const auto item = static_cast<short>(chosen & 0xFFFF);
            if ((chosen >> 16) == kShaderTypeMenu && item > 0)
                ChooseGammaShaderType(output, static_cast<int32_t>(GetMenuItemRefConOf(menu, item)));
            // Must follow the reference value lookup, which still needs the menu; a cancelled
            // choice comes through here as well.
            platform::DisposeMenu(menu);
            break;
        }
        case kClickScreenGammaPresetMenu: {
            // The output's gamma presets, the menu's top-left at the click.
            const Point at = MultiHUDLastClickToGlobal(output);
            DoGammaPresetMenu(output, at.h, at.v);
            break;
        }
        default: break;
    }
    (void)value2;
}

void AddColourFXEditorPages() {
    MULTI_HUD_SCREENS gamma;
    gamma.draw = &HUDEditColourFXGammaCurve;
    gamma.click = &HUDClickScreenGamma2;
    gamma.kind = 6;
    gamma.width = 320;
    // The graph is placed from the bottom and the text rows from the top, so the height keeps them
    // apart: at 370 the upper band starts at 292, just above the graph's top at 288.
    gamma.height = 370;
    gamma.flags = 0x8080;
    gamma.title = "Gamma Edit";
    gamma.priority = 6;
    HudWindowKinds().Add(kGammaCurveEditorPage, gamma, Subsystem::HudKit);
    // Copied so that kind, flags and priority stay the same for both pages; whatever is not set
    // again below is inherited.
    MULTI_HUD_SCREENS key = gamma;
    key.draw = &HUDEditColourKeyFX;
    key.click = &HUDClickEditColourKeyFX;
    key.width = 650;
    // The two stacked pictures reach up to 480, and at this height the band under the title starts
    // at 490.
    key.height = 530;
    key.title = "Colour Key Edit";
    HudWindowKinds().Add(kColourKeyEditorPage, key, Subsystem::HudKit);
}

}  // namespace orv
