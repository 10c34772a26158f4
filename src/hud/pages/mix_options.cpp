/*
 * Draws the options window of the mix being edited and turns clicks in it into changes of that
 * mix's record. HUDEditMixOptions lays out the title, the mix strip, the scrolling panel and its
 * slider; the panel is given seven section functions, which start at the top left corner held in
 * their rectangle, work down by lowering y and write back the height they used. Drawing leaves
 * click boxes holding an id and two values; HUDClickMixOptions gets these back, finds the mix in
 * them and changes the record through a menu, dialog, number editor or mouse drag. The next draw
 * reads the record afresh, so the two sides share little beyond it and the scroll positions.
 */
#include "hud/pages/mix_options.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colourfx/catalogue.h"
#include "colourfx/gamma.h"
#include "core/attrkeys.h"
#include "core/logs.h"
#include "engine/layer_panel_editing.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/mix_lock.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/scroll_views.h"
#include "hud/pages/mix_windows.h"
#include "hud/pages/page_seams.h"
#include "models/exactmap/exactmap_editor.h"
#include "outputs/mix_bezier.h"
#include "outputs/mix_buffers.h"
#include "outputs/mix_parameters.h"
#include "outputs/mix_screens.h"
#include "outputs/model_sphere_screens.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/filedialogs.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"

namespace orv {
namespace {

// Bounds both the two rows of 16 buttons in DrawMixSelect and the mix numbers that
// HUDClickMixOptions accepts, which run from 0 to 31. The screen shows them counted from 1.
constexpr int32_t kMixes = 32;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int16_t kLabelFont = 102, kBoxFont = 91;
constexpr uint32_t kNumberFill = 0x193399FF;
// The mix select strip: 20 pixels per row of 16 mixes plus 20.
constexpr float kStripHeight = 60;
// The slider's page size. It is added to the scroll range to make the slider's maximum, so the two
// must stay the same number for the last rows to be reachable.
constexpr int32_t kScrollPage = 10;

// A menu entry stores its index into this table, not the offset itself, so the menu follows the
// order here. The entry in use is found by exact float comparison, which works because choosing an
// entry stores the table's own float.
constexpr std::array<float, 27> mixOffsets = {-3.0f, -2.9f, -2.8f, -2.7f, -2.0f, -1.8f, -1.6f, -1.5f, -1.0f,
                                              -0.9f, -0.8f, -0.75f, -0.5f, 0.0f, 0.5f, 0.75f, 0.8f, 0.9f,
                                              1.0f,  1.5f,  1.6f,  1.8f,  2.0f, 2.7f, 2.8f, 2.9f, 3.0f};
// The edge size menu's rows: a size and a kind (0 a size, 1 off, 2 custom).
struct BLEND_PERCENTAGE {
    // A fraction of 1, not a percentage: 0.125 is shown as 12.50%. The size of the custom row is
    // not stored, since ChooseEdgeSize opens the dialog for kind 2 instead.
    float size;
    int32_t kind;
};
// The index of a menu entry is the index of its row here. The custom row has to stay last, because
// EdgeBlendMenuItems marks it when no earlier row has matched.
constexpr std::array<BLEND_PERCENTAGE, 6> blendPercentages = {
    {{0.0f, 1}, {0.1f, 0}, {0.125f, 0}, {0.2f, 0}, {0.25f, 0}, {99999.0f, 2}}};
constexpr std::array<const char*, 4> kEdgeNames = {"Left", "Right", "Top", "Bottom"};
constexpr std::array<uint32_t, 4> cornerColours = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x00FFFFFF};
// The mix parameters of a mix window's top, left, width and height on each output.
constexpr std::array<std::array<int32_t, 4>, 4> mixParamScreenLookup = {
    {{100, 101, 102, 103}, {122, 123, 124, 125}, {214, 215, 216, 217}, {218, 219, 220, 221}}};

// The scroll offset of the panel in pixels, per output. The slider and MixOptionsScrollPosition
// are handed the address of an entry and change it in place, so an entry must stay a plain int32_t
// at a fixed address.
std::array<int32_t, kMultiHudOutputs> mixOptionsScroll{};
// Refreshed by HUDEditMixOptions each time it draws on an output; it reads 0 until the window has
// been drawn there once.
std::array<std::atomic<int32_t>, kMultiHudOutputs> mixOptionsRange{};
// One height for all outputs, because they share one panel definition and one edited mix; the
// latest draw sets it.
std::atomic<int32_t> mixOptionsContent{0};

// Guards the per-output arrays above, which are indexed by output straight after this test.
bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }
// Clamps before the cast, since converting a float outside the range of int16_t is undefined. The
// fraction is cut towards zero, so 12.9 becomes 12.
int16_t I16(float v) { return static_cast<int16_t>(std::clamp<float>(v, INT16_MIN, INT16_MAX)); }
// The mix the sections draw. Click handling does not ask for it again: the boxes carry the mix
// they were drawn for, so a click still reaches that mix if the selection has changed since.
int16_t EditedMix() { return static_cast<int16_t>(GetMixEditOptionsMix(0)); }
// A null output counts as output 0, which lets the sections that look up their output go on
// without a test of their own.
int16_t OutputOf(const ONEGLOUTPUT* o) { return o ? static_cast<int16_t>(o->outputIndex) : 0; }

// ---- Drawing helpers -----------------------------------------------------------------------------

void Label(const char* text, float x, float y, float w, float h, uint32_t colour = kWhite,
           int16_t font = kLabelFont) {
    DrawColouredGLTextUsingTexture(font, 0, colour, 0, 0, text, x, y, w, h);
}

// A filled number or text box that can be clicked. v1 and v2 come back as value1 and value2 of the
// click; for the fields of a mix v1 is the mix and v2 the parameter number that EditMixParameter
// opens.
void Box(const char* text, float x, float y, float w, float h, int32_t id, int32_t v1, int32_t v2,
         uint32_t fill = kNumberFill, int16_t font = kBoxFont) {
    DrawColouredGLTextUsingTextureClickBox(font, kGLTextFill, kWhite, fill, 0, text, I16(x), I16(y), I16(w), I16(h), id,
                                           v1, v2);
}

// A labelled pull-down: the label in the first labelWidth pixels, then the framed box with the
// value, its arrow and the click box.
void PullDown(const char* label, const char* value, float x, float y, float w, float h, float labelWidth, int32_t id,
              int32_t v1, int32_t v2, uint32_t colour = kWhite) {
    if (label && *label) Label(label, x, y, labelWidth, h, colour);
    // With no label the box takes the whole width. With x 10, w 240 and a label width of 100 the
    // box starts at 110 and is 140 wide, so its right edge stays at x + w either way.
    const float bx = x + (label && *label ? labelWidth : 0);
    // The width is kept to at least one pixel in case the label is wider than the whole control,
    // and the box is at most 18 pixels high even when the row is taller.
    DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill | kGLTextOutline | kGLTextArrow, colour, 0x000000B2,
                                           0x7F7F7FFF, value, I16(bx), I16(y), I16(std::max(1.0f, x + w - bx)),
                                           I16(std::min(h, 18.0f)), id, v1, v2);
}

void Band(float x, float y, float w) {
    const CGRect r{x, y, w, 32};
    DrawStretchedGLTexture(1, 0, &r, kWhite);
}

// Answers "n/a" for a value the table does not hold or a row without a text, so callers can pass
// the result on as a string without a null test.
const char* MenuTextOf(const PREFS_ATTRIBUTE_KEY_VALUE* rows, unsigned long count, int32_t value) {
    const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromValue(rows, count, value);
    return row && row->menuText ? row->menuText : "n/a";
}

// Bits that choose what DrawMixOptionsPanel shows for a mix type: 1 the preview picture, 2
// background, offsets, scale, rotation and aspect, 4 the colour FX, fade and transparency rows. An
// unknown type gives 0 and shows none of them.
int32_t SectionsOfType(int32_t type) {
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetMixTypesKeysAutoInit(0, &count);
    const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromValue(rows, count, type);
    return row ? row->extra[0] : 0;
}

// A curve graph of four points over 0..255 squared, 150 pixels a side: panel, grid, the table's
// dots and the points' boxes with their click id.
void DrawCurveGraph(const ONE_GAMMA_SHADER* g, float gx, float gy, int32_t id, int32_t v2) {
    // Maps 256 curve units onto 150 pixels, so a point at 128 is drawn 75 pixels from the left or
    // bottom edge.
    constexpr float s = 150.0f / 256.0f;
    DrawColouredGLTextUsingTexture(kBoxFont, 0x61, 0, 0x000019FF, 0x00FF00FF, "", gx - 2, gy - 2, 154, 154);
    for (int i = 0; i <= 11; ++i) {
        const float d = static_cast<float>(i) * 150.0f / 11.0f;
        DrawColouredGLLine(0x19004C99, gx + d, gy, 0, 150);
        DrawColouredGLLine(0x004C1999, gx, gy + d, 150, 0);
    }
    DrawColouredGLLine(0x707219CC, gx, gy, 150, 150);
    // Without a curve the empty grid still appears, and there are no points to click. The sphere
    // section relies on this when its mix has no sphere.
    if (!g) return;
    for (int p = 0; p < kGammaTableSize; ++p)
        DrawColouredGLRect(0xFF0000B2, std::trunc(gx + static_cast<float>(p) * s),
                           std::trunc(gy + g->tables[0][p] * s), 2, 2);
    // The 10 pixel boxes are moved back by 5 to centre them on their points. The point's index
    // goes into value 1, which leaves value 2 to name the owner: mix * 4 + edge for an edge curve,
    // the mix alone for the sphere curve.
    for (int i = 0; i < kGammaCurvePoints; ++i) {
        const SPLINE_POINT& pt = g->points[0][i];
        DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill, 0, 0x0000FFCC, 0, "",
                                               I16(gx + pt.x * s - 5), I16(gy + pt.y * s - 5), 10, 10, id, i, v2);
    }
}

// ---- Menus, dialogs and drags (main thread) ------------------------------------------------------

Point MenuPoint(int16_t output) { return MultiHUDLastClickToGlobal(output, 5); }

// The chosen item's index, or -1.
int32_t PopUp(const std::vector<MIX_MENU_ITEM>& items, Point at) {
    // Separators stay in the list as disabled entries, so the index that comes back can be used on
    // `items` directly.
    std::vector<platform::PopUpListItem> list;
    for (const MIX_MENU_ITEM& i : items) list.push_back({i.separator ? "-" : i.text, !i.separator, i.checked});
    return platform::TrackPopUpList(2402, list, at.h, at.v);
}

// The rows of a key table as menu entries, the current value checked.
std::vector<MIX_MENU_ITEM> KeyMenuItems(const PREFS_ATTRIBUTE_KEY_VALUE* rows, unsigned long count, int32_t current) {
    // Makes one entry per row and skips none, so entry i is row i. MixTypeMenuItems differs in
    // this: it leaves rows out.
    std::vector<MIX_MENU_ITEM> items;
    for (unsigned long i = 0; i < count; ++i)
        items.push_back({rows[i].menuText ? rows[i].menuText : "", false, rows[i].value == current, rows[i].value});
    return items;
}

// True means that an entry was picked, not that the value is a new one: picking the checked entry
// also answers true. False means the menu was left without a choice, and the field is untouched.
bool ChooseFromKeys(int16_t output, const PREFS_ATTRIBUTE_KEY_VALUE* rows, unsigned long count,
                    std::atomic<int32_t>& field) {
    const std::vector<MIX_MENU_ITEM> items = KeyMenuItems(rows, count, field.load());
    const int32_t chosen = PopUp(items, MenuPoint(output));
    if (chosen < 0 || chosen >= static_cast<int32_t>(items.size())) return false;
    field = items[static_cast<size_t>(chosen)].value;
    return true;
}

// Follows the mouse from the press until the button is released; `step` gets the motion so far
// (right and down positive).
template <typename Step>
void TrackMouse(Step step) {
    // Motion is measured from where the mouse is when tracking begins, not from the click event.
    // The call holds the main thread until the button is up, and `step` runs again and again even
    // while the mouse rests.
    const platform::TbPoint start = platform::MouseGlobal();
    while (platform::MouseButtonIsDown()) {
        const platform::TbPoint m = platform::MouseGlobal();
        step(m.h - start.h, m.v - start.v);
        platform::TbEvent e;
        // A queued release ends the drag with the position stored in the event, which may differ
        // from the last one polled. A queued press also ends it, without a further step, because
        // it belongs to the next click.
        if (platform::TakePendingEvent((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp), e)) {
            if (e.what == platform::kEvMouseUp) step(e.where.h - start.h, e.where.v - start.v);
            return;
        }
    }
    // The poll can see the button up before the release has been taken from the queue. Taking it
    // here applies the exact end position and keeps the event from reaching other code later.
    platform::TbEvent e;
    if (platform::TakePendingEvent(1u << platform::kEvMouseUp, e)) step(e.where.h - start.h, e.where.v - start.v);
}

// Maps the click id of a draggable number to its field. The ids here must match the drag case of
// HUDClickMixOptions, which uses the pointer without a null test, and MixFieldDragValue, which
// holds the speed of each.
std::atomic<float>* DragField(ONE_KELMAR_SCREEN* s, int32_t id) {
    switch (id) {
        case kClickKeystoneRotate: return &s->mixRotate;
        case kClickMixCentreX: return &s->mixCentre_x;
        case kClickMixCentreY: return &s->mixCentre_y;
        case kClickKeystoneAspect: return &s->keystoneAspectRatio;
        case kClickKeystoneScale: return &s->keystoneScale;
        case kClickSphereInner: return &s->sphereInnerRadius;
        case kClickSphereOuter: return &s->sphereOuterRadius;
        default: return nullptr;
    }
}

// Edges count 0 left, 1 right, 2 top, 3 bottom, the order of kEdgeNames. DrawBlendEdgeOptions
// loops over exactly these four and uses the result without a null test.
std::atomic<float>* EdgeSize(ONE_KELMAR_SCREEN* s, int32_t edge) {
    switch (edge) {
        case 0: return &s->edgeBlendLeftSize;
        case 1: return &s->edgeBlendRightSize;
        case 2: return &s->edgeBlendTopSize;
        case 3: return &s->edgeBlendBottomSize;
        default: return nullptr;
    }
}

// Drags point p of a curve. `edge` tells which texture has to follow the change: the edge blend
// textures, or the bias curve of the sphere that belongs to `mix`.
void DragCurvePoint(ONE_GAMMA_SHADER* g, int32_t p, bool edge, int16_t mix) {
    if (!g || p < 0 || p >= kGammaCurvePoints) return;
    // The position at the press is kept, and each step adds the whole motion so far to it. Steps
    // therefore do not pile up rounding errors, and a point held at a limit stays there until the
    // mouse has come back.
    const auto px = static_cast<int32_t>(g->points[0][p].x), py = static_cast<int32_t>(g->points[0][p].y);
    TrackMouse([&](int32_t dh, int32_t dv) {
        // CurvePointDragStep works on a plain copy of the live points, taken at each step, so its
        // limits come from where the neighbours are now.
        SPLINE_POINT now[4];
        std::copy(std::begin(g->points[0]), std::end(g->points[0]), now);
        int32_t nx = 0, ny = 0;
        CurvePointDragStep(now, p, px, py, dh, dv, &nx, &ny);
        // Steps arrive continuously while the button is held. Leaving early when the point has not
        // moved avoids asking for a rebuilt texture each time round.
        if (static_cast<float>(nx) == now[p].x && static_cast<float>(ny) == now[p].y) return;
        SetGammaCurvePoint(g, 0, p, static_cast<float>(nx), static_cast<float>(ny));
        // The edge textures are rebuilt by the render task in its own context.
        if (edge) SetUpdatedEdgeBlendedGammaTextures();
        else UpdateSphericalBiasCurve(mix);
    });
}

// The box a click came from, in global coordinates, for the editors that open over it.
Rect GlobalBox(int16_t output, const CGRect* box) {
    Rect r{};
    int32_t outputHeight = 0;
    GetMultiHUDOutputSize(output, nullptr, &outputHeight);
    Point tl;
    tl.h = static_cast<short>(box ? box->x : 0);
    // HUD boxes count up from the bottom of the output, while the rectangle wanted here counts
    // down from the top. On an output 1080 high, a box at y 500 with height 14 has its top at 1080
    // - 514 = 566.
    tl.v = static_cast<short>(static_cast<float>(outputHeight) - (box ? box->y + box->height : 0));
    tl = MultiHUDOutputToGlobal(output, tl);
    r.left = tl.h, r.top = tl.v;
    r.right = static_cast<short>(tl.h + (box ? box->width : 60));
    r.bottom = static_cast<short>(tl.v + (box ? box->height : 14));
    return r;
}

// Opens the number editor over the clicked box and writes the result back through the controller
// functions, not into the record directly. The parameter number comes from the click's value 2,
// hence the range test before it is used.
void EditMixParameter(int16_t output, int16_t mix, int32_t parameter, const EventRecord* event, const CGRect* box) {
    if (parameter < 100 || parameter > 231) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Mix options: %d is no mix parameter\n", static_cast<int>(parameter));
        return;
    }
    int32_t now = 0;
    // A parameter that cannot be read is left alone, and no editor opens.
    if (!GetOrvIIIParamForController(mix, parameter, &now, nullptr)) return;
    long value = now;
    Rect r = GlobalBox(output, box);
    // Holding Control opens the editor in mode 4 instead of mode 3.
    const bool control = event && (event->modifiers & platform::kModControl);
    if (EditOrvaneIIIParameterWithMenuOrScroll(control ? 4 : 3, mix, static_cast<short>(parameter), &value, &r) == 0)
        return;
    // An unchanged value is not written, so opening the editor and confirming it has no effect on
    // the mix.
    if (value != now) SetOrvIIIParamFromController(mix, parameter, static_cast<int32_t>(value));
}

// Sets the X or Y offset from the menu. "Custom ..." is entry 0 and shifts the others by one, so
// the table index is taken from the entry's value: entry 14 holds index 13, which is offset 0.
void ChooseOffset(int16_t output, ONE_KELMAR_SCREEN* s, bool y) {
    std::atomic<float>& field = y ? s->mixYOffsetPosition : s->mixXOffsetPosition;
    const std::vector<MIX_MENU_ITEM> items = MixOffsetMenuItems(field.load());
    const int32_t chosen = PopUp(items, MenuPoint(output));
    if (chosen < 0 || chosen >= static_cast<int32_t>(items.size())) return;
    const int32_t index = items[static_cast<size_t>(chosen)].value;
    if (index >= 0) {
        field = mixOffsets[static_cast<size_t>(index)];
        return;
    }
    // Reached for the custom entry, whose value is -1. The dialog starts from the offset in use,
    // and the field is written only when the dialog was accepted.
    float value = field.load();
    if (RunMixOffsetDialog(&value) == 1) field = value;
}

// Sets how wide the blend of one edge is. The edge number comes from the click's value 2, so an
// unknown one is logged and ignored.
void ChooseEdgeSize(int16_t output, ONE_KELMAR_SCREEN* s, int32_t edge) {
    std::atomic<float>* size = EdgeSize(s, edge);
    if (!size) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Mix options: no edge %d\n", static_cast<int>(edge));
        return;
    }
    int32_t marked = -1;
    const std::vector<std::string> texts = EdgeBlendMenuItems(size->load(), &marked);
    std::vector<MIX_MENU_ITEM> items;
    for (size_t i = 0; i < texts.size(); ++i) items.push_back({texts[i], false, static_cast<int32_t>(i) == marked, 0});
    const int32_t chosen = PopUp(items, MenuPoint(output));
    if (chosen < 0 || chosen >= static_cast<int32_t>(blendPercentages.size())) return;
    const BLEND_PERCENTAGE row = blendPercentages[static_cast<size_t>(chosen)];
    // The OFF row needs no case of its own: its size is 0, and a stored size of 0 is what the
    // drawing shows as OFF.
    if (row.kind != 2) {
        *size = row.size;
        return;
    }
    // The record holds a fraction and the dialog a percentage, so 0.125 is offered as 12.5, and a
    // typed 30 is stored as 0.3.
    float percent = size->load() * 100.0f;
    if (RunBlendPercentDialog(&percent) == 1) *size = percent / 100.0f;
}

// Lists the presets numbered from 1, while the index passed on counts from 0: "Curve 3" applies
// preset 2 to the edge.
void ChooseEdgePreset(int16_t output, int16_t mix, int32_t edge) {
    if (edge < 0 || edge > 3) return;
    std::vector<MIX_MENU_ITEM> items;
    for (int i = 0; i < GetEdgeBlendPresetCount(); ++i) {
        const EDGE_BLEND_PRESET* p = GetEdgeBlendPreset(static_cast<int16_t>(i));
        char text[96];
        std::snprintf(text, sizeof text, "Curve %d %s", i + 1, p && p->name ? p->name : "");
        items.push_back({text, false, false, i});
    }
    const int32_t chosen = PopUp(items, MenuPoint(output));
    if (chosen >= 0 && chosen < static_cast<int32_t>(items.size()))
        SetPresetForEdge(mix, static_cast<int16_t>(edge), static_cast<int16_t>(chosen));
}

// Changes one side of a mix's render buffer. The limits of 1 and 4304 pixels are given to the
// editor and tested again on its result, so a value outside them is not stored even if the editor
// hands one back.
void EditBufferSize(int16_t output, std::atomic<int32_t>& field, const CGRect* box) {
    long value = field.load();
    Rect r = GlobalBox(output, box);
    if (EditNumberWithLimits(0, &value, &r, 1, 4304) != 0 && value >= 1 && value <= 4304)
        field = static_cast<int32_t>(value);
}

// ---- The number dialogs --------------------------------------------------------------------------

constexpr short kMixOffsetDialog = 2410, kBlendPercentDialog = 2411;
constexpr short kDialogOK = 1, kDialogCancel = 2;
// A four-character control id with its first character in the highest byte. RunNumberDialog finds
// the edit field of either dialog by this id, so both templates need a field that carries it.
constexpr uint32_t kValueField = (static_cast<uint32_t>('b') << 24) | (static_cast<uint32_t>('l') << 16) |
                                 (static_cast<uint32_t>('P') << 8) | static_cast<uint32_t>('C');

// One number dialog: its template, the name used in log lines and the limits, both inclusive.
// `value` and `accepted` are set afresh at the start of each run.
struct NIB_NUMBER_DIALOG {
    short id;
    const char* name;
    float minimum, maximum;
    float value = 0;
    bool accepted = false;
};
NIB_NUMBER_DIALOG theMixOffsetDialog{kMixOffsetDialog, "mix offset", -20.0f, 20.0f};
NIB_NUMBER_DIALOG theBlendSizeDialog{kBlendPercentDialog, "edit blend percent", 0.0f, 99.99f};

// Answers 1 and writes `value` only when a number within the limits was confirmed. Cancel,
// quitting, a closed window or a missing template answer 0 and leave the caller's number as it
// was.
short RunNumberDialog(NIB_NUMBER_DIALOG& d, float* value) {
    d.value = *value;
    d.accepted = false;
    // Tested before loading, so a missing dialog gives a log line and an unchanged value.
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(d.id) == nullptr) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Mix options: the \"%s\" dialog is missing\n", d.name);
        return 0;
    }
    DialogPtr dialog = LOADDIALOG(d.id, nullptr, -1);
    if (!dialog) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    dialog->appModal = true;
    const short field = platform::FindItemByControlID(dialog, kValueField, 0);
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(d.value));
    if (field) {
        platform::SetItemText(dialog, field, text);
        platform::SelectEditItem(dialog, field);
    }
    dialog->Show();
    dialog->Select();
    for (;;) {
        const short item = RunDialogModal(dialog, nullptr);
        // These tests come before the dialog is used again, because the window may be gone by the
        // time the modal call returns.
        if (platform::QuitRequested() || !platform::WindowAlive(dialog) || item == kDialogCancel) break;
        if (item != kDialogOK) continue;
        const std::string typed = field ? platform::GetItemText(dialog, field) : std::string();
        if (typed.empty()) continue;
        char* end = nullptr;
        const float v = std::strtof(typed.c_str(), &end);
        // `end` equal to the start means that no number was read. Text after the number is
        // ignored, so "12.5%" counts as 12.5, while "inf" and "nan", which strtof does read, are
        // turned down by isfinite.
        if (end != typed.c_str() && std::isfinite(v) && v >= d.minimum && v <= d.maximum) {
            d.value = v;
            d.accepted = true;
            break;
        }
        printToLog(kLogWrite, kLogStartup, 0, 0, "Mix options: \"%.40s\" is no %s between %g and %g\n", typed.c_str(),
                   d.name, static_cast<double>(d.minimum), static_cast<double>(d.maximum));
        // After a refused entry the dialog stays open with the text selected, so typing replaces
        // it.
        if (field) platform::SelectEditItem(dialog, field);
    }
    // A window closed while the dialog ran must not be disposed of a second time.
    if (platform::WindowAlive(dialog)) platform::DisposeToolboxWindow(dialog);
    if (!d.accepted) return 0;
    *value = d.value;
    return 1;
}

// ---- The window's scrolling panel ----------------------------------------------------------------

int32_t DrawGetCurrentScrollerPosition(ONEGLOUTPUT* o, SCROLLING_PANEL_DEF*, int32_t, int32_t) {
    // The panel asks here for its offset, which is how one shared definition can be scrolled
    // differently on each output.
    const int16_t output = OutputOf(o);
    return ValidOutput(output) ? mixOptionsScroll[static_cast<size_t>(output)] : 0;
}

SCROLLING_PANEL_SECTION Section(ScrollingSectionFn fn) {
    SCROLLING_PANEL_SECTION s;
    s.draw = fn;
    return s;
}

// The sections of the window in their order. MixOptionsPanel keeps a pointer to this array, so it
// has to live as long as the panel does.
std::array<SCROLLING_PANEL_SECTION, 7> mixOptionsSubPanels = {
    Section(&DrawMixOptionsPanel),  Section(&DrawLayerSelect),      Section(&DrawMixTypeOptions),
    Section(&DrawBlendingOptions),  Section(&DrawBlendEdgeOptions), Section(&DrawMixDotlineOptions),
    Section(&DrawRenderOptions)};

// One definition serves all outputs. What differs between them comes from the scroll callback and
// from the rectangle passed to HUDScrollingPanel.
SCROLLING_PANEL_DEF MixOptionsPanel = [] {
    SCROLLING_PANEL_DEF p;
    p.sections = mixOptionsSubPanels.data();
    p.sectionCount = static_cast<uint32_t>(mixOptionsSubPanels.size());
    p.scroller = &DrawGetCurrentScrollerPosition;
    return p;
}();

}  // namespace

// ---- Pure parts ----------------------------------------------------------------------------------

std::vector<MIX_MENU_ITEM> MixTypeMenuItems(int32_t currentType) {
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetMixTypesKeysAutoInit(0, &count);
    std::vector<MIX_MENU_ITEM> items;
    for (unsigned long i = 0; i < count; ++i) {
        const PREFS_ATTRIBUTE_KEY_VALUE& r = rows[i];
        // Rows with flag 2 are left out and rows with flag 4 become separators; a row with both is
        // left out. Since skipped rows shift the entries, the type must be read from the chosen
        // entry's value and not from its index.
        if (r.flags & 2) continue;
        if (r.flags & 4) {
            items.push_back({"", true, false, 0});
            continue;
        }
        items.push_back({r.menuText ? r.menuText : "", false, r.value == currentType, r.value});
    }
    return items;
}

// "Custom ..." starts out checked and loses its mark when a table offset equals the current one
// exactly. With 0.75 the entry "Offset 0.750" is checked; with 0.7 the mark stays on "Custom ...".
std::vector<MIX_MENU_ITEM> MixOffsetMenuItems(float current) {
    std::vector<MIX_MENU_ITEM> items = {{"Custom ...", false, true, -1}};
    for (size_t i = 0; i < mixOffsets.size(); ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "Offset %.3f", static_cast<double>(mixOffsets[i]));
        const bool same = mixOffsets[i] == current;
        items.push_back({text, false, same, static_cast<int32_t>(i)});
        if (same) items[0].checked = false;
    }
    return items;
}

// These two limits repeat those of theMixOffsetDialog and theBlendSizeDialog, which
// RunNumberDialog tests itself. A change to one has to be made to the other.
bool MixOffsetCustomAccepted(float value) { return std::isfinite(value) && value >= -20.0f && value <= 20.0f; }
bool BlendPercentCustomAccepted(float value) { return std::isfinite(value) && value >= 0.0f && value <= 99.99f; }

// Gives one text per row of blendPercentages and marks a single row. A size of 0 marks row 0,
// 0.125 marks row 2, and 0.3, which is not in the table, falls through to the custom row 5.
std::vector<std::string> EdgeBlendMenuItems(float current, int32_t* marked) {
    std::vector<std::string> items;
    int32_t mark = -1;
    for (size_t i = 0; i < blendPercentages.size(); ++i) {
        const BLEND_PERCENTAGE& row = blendPercentages[i];
        if (row.kind == 1) {
            items.emplace_back("OFF");
            if (current == 0 && mark < 0) mark = static_cast<int32_t>(i);
        } else if (row.kind == 0) {
            char text[32];
            std::snprintf(text, sizeof text, "BLEND %2.2f%%", static_cast<double>(row.size * 100.0f));
            items.emplace_back(text);
            if (row.size == current && mark < 0) mark = static_cast<int32_t>(i);
        } else {
            items.emplace_back("Custom ...");
            if (mark < 0) mark = static_cast<int32_t>(i);
        }
    }
    if (marked) *marked = mark;
    return items;
}

// For the left edge, 0.125 gives "Blend Left 12.50%", and a size of 0 or below gives "Blend Left
// OFF". An edge outside 0 to 3 leaves the name empty.
std::string EdgeBlendButtonText(int32_t edge, float size) {
    const char* name = edge >= 0 && edge < 4 ? kEdgeNames[static_cast<size_t>(edge)] : "";
    char text[64];
    if (size > 0) std::snprintf(text, sizeof text, "Blend %s %2.2f%%", name, static_cast<double>(size * 100.0f));
    else std::snprintf(text, sizeof text, "Blend %s OFF", name);
    return text;
}

// The nine colours are numbered 0 to 8, and a colour's number is also its place in the menu.
std::vector<MIX_MENU_ITEM> MixBGColourMenuItems(int32_t current) {
    std::vector<MIX_MENU_ITEM> items;
    for (int32_t i = 0; i < 9; ++i) items.push_back({GetMixBGColourString(i), false, i == current, i});
    return items;
}

// The value of a dragged number field after dv pixels of vertical motion. Down is positive, so
// dragging up raises the value. No limits are applied here.
float MixFieldDragValue(int32_t clickID, float start, int32_t dv) {
    float k = 0;
    switch (clickID) {
        // Radians, at one degree per pixel: dragging up by 90 pixels adds about 1.571, which the
        // window shows as 90.
        case kClickKeystoneRotate: k = 0.0174533f; break;
        case kClickMixCentreX:
        case kClickMixCentreY:
        case kClickSphereInner:
        case kClickSphereOuter: k = 1; break;
        case kClickKeystoneAspect:
        // Fifty pixels change the scale or the aspect ratio by 1.
        case kClickKeystoneScale: k = 0.02f; break;
        default: return start;
    }
    return start - static_cast<float>(dv) * k;
}

// Works out where a dragged curve point may go. x stays at least one unit away from the
// neighbouring points, so the points keep their order. With neighbours at 0 and 170, a point
// pressed at 85 and dragged 100 to the right stops at 169, not 185.
void CurvePointDragStep(const SPLINE_POINT points[4], int32_t p, int32_t px, int32_t py, int32_t dh, int32_t dv,
                        int32_t* nx, int32_t* ny) {
    // One pixel of motion counts as one curve unit. Mouse motion counts downward and curve values
    // upward, hence the minus for y.
    int32_t x = px + dh, y = py - dv;
    int32_t low = 0, high = 255;
    if (p == 0) high = static_cast<int32_t>(points[1].x - 1);
    else if (p == 3) low = static_cast<int32_t>(points[2].x + 1);
    else if (p > 0 && p < 3) {
        low = static_cast<int32_t>(points[p - 1].x + 1);
        high = static_cast<int32_t>(points[p + 1].x - 1);
    }
    // std::clamp needs its lower limit not to exceed the upper one, but neighbours at 10 and 11
    // give 11 and 10. Raising the upper limit to the lower then settles x at 11.
    x = std::clamp(x, low, std::max(low, high));
    // The neighbour's limit can lie outside the curve: with point 2 at 255 the last point gets a
    // lower limit of 256, which is brought back to 255 here.
    x = std::clamp(x, 0, 255);
    y = std::clamp(y, 0, 255);
    if (nx) *nx = x;
    if (ny) *ny = y;
}

short RunMixOffsetDialog(float* value) { return value ? RunNumberDialog(theMixOffsetDialog, value) : 0; }
short RunBlendPercentDialog(float* value) { return value ? RunNumberDialog(theBlendSizeDialog, value) : 0; }

// Answers the resolution line and, through the optional pointers, the size and whether it can be
// edited. `editable` is true only for a mix that has a record, which DrawRenderOptions relies on;
// otherwise width and height are 0.
std::string MixRenderResolutionText(int16_t mix, bool* editable, int* width, int* height) {
    int w = 0, h = 0;
    const bool ok = GetKelmarScreen(mix) && GetEditablepBufferMixSize(static_cast<unsigned>(mix), &w, &h);
    if (!ok) w = h = 0;
    if (editable) *editable = ok;
    if (width) *width = w;
    if (height) *height = h;
    char text[64];
    std::snprintf(text, sizeof text, ok ? "Current Resolution %dx%d" : "Fixed Resolution %dx%d", w, h);
    return text;
}

// Lets other code scroll the panel in place. A value out of range is put right at the next draw,
// which clamps it to the current scroll range.
int32_t* MixOptionsScrollPosition(int16_t output) {
    return ValidOutput(output) ? &mixOptionsScroll[static_cast<size_t>(output)] : nullptr;
}
int32_t GetMixOptionsContentHeight() { return mixOptionsContent.load(); }
int32_t GetMixOptionsScrollRange(int16_t output) {
    return ValidOutput(output) ? mixOptionsRange[static_cast<size_t>(output)].load() : 0;
}

// ---- The window ----------------------------------------------------------------------------------

void DrawMixSelect(ONEGLOUTPUT*, CGRect* rect) {
    if (!rect) return;
    const int16_t edited = EditedMix();
    for (int32_t n = 0; n < kMixes; ++n) {
        // Sixteen buttons to a row, the second row below the first. Mix 18 has n 17, so it lands
        // in column 1 of row 1, at 24 pixels from the left and 38 down.
        const float c = static_cast<float>(n % 16), r = static_cast<float>(n / 16);
        const float x = rect->x + 4 + 20 * c, y = rect->y - 20 - 18 * r;
        const bool current = n == edited;
        DrawTexturedGLRect(0, current ? 22 : 21, I16(x), I16(y), 16, 16, kWhite);
        char text[8];
        std::snprintf(text, sizeof text, "%d", n + 1);
        // Numbers from 10 up are wider and start two pixels further left. The box carries n
        // counted from 0, which the click handler passes on as the mix to edit.
        DrawColouredGLTextUsingTextureClickBox(92, 0, current ? 0x0000FFFF : 0x4C4C00FF, 0, 0, text,
                                               I16(n >= 9 ? x - 2 : x), I16(y + 1), 16, 16, kClickMixSelect, n, 0);
    }
    rect->height = 20 + 18 * 2;
}

// Lays out the window from its bottom left corner: the title bar in the top 14 pixels, the mix
// strip under it, then the panel with the slider on its right. In the default height of 400 the
// panel gets 400 - 60 - 26 = 314 pixels.
void HUDEditMixOptions(ONEGLOUTPUT* o) {
    if (!o) return;
    const int16_t output = OutputOf(o);
    if (!ValidOutput(output)) return;
    // Supplies the window's current size and its id. The id goes into the drag and resize boxes,
    // so that they act on this window.
    const HUD_DRAW_STATE ds = GetHudDrawState(output);
    const float W = ds.local.width, H = ds.local.height, S = kStripHeight;
    const auto windowID = static_cast<int32_t>(ds.windowID);
    const CGRect bar{0, H - 14, W, 14};
    AddCGRectGLClickBox(&bar, kClickIDWindowDrag, windowID, 0);
    char text[32];
    std::snprintf(text, sizeof text, "Mix %d Options", EditedMix() + 1);
    DrawColouredGLTextUsingTextureClickBox(98, 0, kWhite, 0, 0, text, 20, I16(H - 14), I16(W), 12, kClickIDWindowDrag,
                                           windowID, 0);
    DrawDefaultWindowCloseBox(output);
    CGRect strip{5, H - 16, W, S};
    DrawMixSelect(o, &strip);
    DrawTexturedGLRect(0, 17, 2, 0, I16(W), I16(H - S - 16), kWhite);
    CGRect area{2, 10, W - 20, H - S - 26};
    HUDScrollingPanel(o, &MixOptionsPanel, &area);
    // Read after the panel call, when the sections have reported their heights for the mix and
    // type now shown.
    mixOptionsContent = MixOptionsPanel.totalHeight;
    // The scroll range is the content that does not fit the area's height, so the last rows can
    // be brought into view.
    const int32_t range = std::max(0, MixOptionsPanel.totalHeight - static_cast<int32_t>(area.height));
    // Content 900 pixels high in a panel of 314 gives a range of 586, and the slider then gets a
    // maximum of 596.
    mixOptionsRange[static_cast<size_t>(output)] = range;
    // The content can shrink between draws, for example when a type with fewer options is chosen.
    // Clamping the stored offset before the slider uses it keeps the view from staying past the
    // end.
    int32_t* scroll = &mixOptionsScroll[static_cast<size_t>(output)];
    *scroll = std::clamp(*scroll, 0, range);
    // The slider keeps its value within 0 .. maximum - page: the maximum is the range plus a page.
    DrawGLVerticalSlider(0, I16(W - 18), 16, 16, I16(H - S - 34), 0, range + kScrollPage, kScrollPage, scroll,
                         static_cast<uint32_t>(output), kClickMixOptionsScroll, 0, 0);
    DrawTexturedGLRect(0, 34, I16(W - 18), 0, 16, 16, kWhite);
    const CGRect corner{W - 20, 0, 20, 20};
    AddCGRectGLClickBox(&corner, kClickIDWindowResize, windowID, 0);
}

// Describes the window to the HUD: 380 by 400 pixels to begin with, drawn by HUDEditMixOptions,
// its clicks going to HUDClickMixes.
MULTI_HUD_SCREENS MixesOptionsWindowKind() {
    MULTI_HUD_SCREENS row;
    row.draw = &HUDEditMixOptions;
    row.click = &HUDClickMixes;
    row.kind = 6;
    row.width = 380;
    row.height = 400;
    row.title = "Mixes";
    row.priority = 2;
    return row;
}

// ---- Sub-mix section -----------------------------------------------------------------------------

void DrawMixOptionsPanel(ONEGLOUTPUT* o, CGRect* rect, int32_t, int32_t) {
    if (!rect) return;
    const int16_t output = OutputOf(o);
    const int16_t mix = EditedMix();
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(mix);
    const float X = rect->x, Y = rect->y, x = X + 10;
    char text[96];
    Band(X + 3, Y - 20, rect->width - X);
    std::snprintf(text, sizeof text, "Sub-Mix %d", mix + 1);
    Label(text, X + 30, Y - 13, 120, 20);
    // A mix without a record gets the title only, and a fixed height so that the next section
    // still starts below it.
    if (!s) {
        rect->height = 50;
        return;
    }
    // The locks.
    float y = Y - 13;
    // Draws a lock as a text button plus a picture over its right part. Both carry the same id and
    // values, so a click on either does the same.
    const auto lockButton = [&](const char* name, bool locked, float bx, int32_t id, int32_t v1, int32_t v2) {
        DrawColouredGLTextUsingTextureClickBox(kBoxFont, (locked ? 0x20u : 0x40u) | kGLTextFill | kGLTextOutline,
                                               locked ? 0x4C7FFFFF : 0xCCCCCCFF, locked ? 0x193333FF : 0x4C4CFFFF,
                                               0x337F00FF, name, I16(bx), I16(y), 50, 16, id, v1, v2);
        DrawTexturedGLRectWithClickBox(0, locked ? 58 : 59, I16(bx + 34), I16(y), 16, 16, 0xFFFFFFCC, id, v1, v2);
    };
    lockButton("GUI", GetMixLocked() != 0, x + 110, kClickMixLock, 0, 0);
    // The GUI lock is one for all mixes, while this one belongs to the mix. Its present state
    // travels in value 2 of the click.
    const uint8_t dragLock = GetMixPositionLock(mix);
    lockButton("Drag", dragLock != 0, x + 170, 570, mix, dragLock);
    // The mix's window on each output.
    y = Y - 43;
    const int32_t window = kHudIDFirstMix + mix;
    for (int16_t out = 0; out < 4; ++out) {
        CGRect place{};
        // `place` is zeroed for each output, so a window with no stored position shows zeros and
        // not the numbers of the output before it.
        GetHUDPosition(out, window, &place);
        const bool shown = GetIsMultiHUDScreenOn(out, window);
        std::snprintf(text, sizeof text, "Screen %d", out + 1);
        DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill | kGLTextOutline, shown ? 0x0019FFFF : kWhite,
                                               shown ? 0xE5CC33FF : 0x4C33E5FF, 0x7F7F7FFF, text, I16(X + 20), I16(y),
                                               48, 14, 83, window, out);
        DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill | kGLTextArrow, kWhite, 0x3333CCFF, 0, "Options",
                                               I16(X + 75), I16(y), 42, 14, 258, window, out);
        // Parameter numbers of this output in the order top, left, width, height; for the second
        // output the top is 122. The number goes into value 2 and decides what EditMixParameter
        // changes.
        const auto& params = mixParamScreenLookup[static_cast<size_t>(out)];
        std::snprintf(text, sizeof text, "top %ld", static_cast<long>(place.y));
        Box(text, X + 122, y, 42, 14, kClickMixWindowTop, mix, params[0]);
        std::snprintf(text, sizeof text, "left %ld ", static_cast<long>(place.x));
        Box(text, X + 166, y, 42, 14, kClickMixWindowTop + 1, mix, params[1]);
        // Width and height are offered in the first output's row only; the other rows show just
        // top and left.
        if (out == 0) {
            std::snprintf(text, sizeof text, "w %ld", static_cast<long>(place.width));
            Box(text, X + 210, y, 42, 14, kClickMixWindowTop + 2, mix, params[2]);
            std::snprintf(text, sizeof text, "h %ld", static_cast<long>(place.height));
            Box(text, X + 254, y, 42, 14, kClickMixWindowTop + 3, mix, params[3]);
        }
        y -= 25;
    }
    if (mix < 4) {
        y -= 5;
        std::snprintf(text, sizeof text, "Full Screen Mix %d", mix + 1);
        PullDown(text, GetFullScreenOutputTypeText(mix), x, y, 240, 16, 100, 569, mix, 0);
        y -= 20;
    }
    // The type.
    y -= 20;
    Band(X + 3, y, rect->width - X);
    const int32_t type = s->drawMixCompositedLayersMode.load();
    // Only colours the control while the mouse is over it. The output is tested first because this
    // function, unlike HUDEditMixOptions, has not checked it.
    const bool over = ValidOutput(output) && MultiHUDTestMouseInRect(output, I16(x), I16(y + 7), 220, 16);
    PullDown("Type", GetMixModeString(type), x, y + 7, 220, 16, 60, kClickMixType, mix, 0, over ? 0xFF7F7FFF : kWhite);
    y -= 20;
    const int32_t sections = SectionsOfType(type);
    if (sections & 1) {
        int16_t w = 0, h = 0;
        const uint32_t texture = GetMixInfoFromPBuffer(mix, &w, &h);
        // The preview is 160 pixels wide and keeps the shape of the picture: 1600 by 800 gives a
        // height of 80. Without a size, 120 is used, which also avoids dividing by zero.
        const float ph = w > 0 && h > 0 ? std::trunc(160.0f / (static_cast<float>(w) / static_cast<float>(h))) : 120;
        const CGRect frame{x, y - ph, 166, ph + 6};
        DrawStretchedGLTexture(0, 0, &frame, kWhite);
        if (texture && w > 0 && h > 0) {
            glEnable(GL_TEXTURE_RECTANGLE_ARB);
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
            glColor4f(1, 1, 1, 1);
            // The frame is 6 pixels larger than the preview in both directions, so an inset of 3
            // on each side leaves 160 by ph. Rectangle textures are addressed in pixels, so the
            // source rectangle runs to w and h and not to 1.
            const CGRect inset{frame.x + 3, frame.y + 3, frame.width - 6, frame.height - 6};
            DrawFlippedGLCGRectWithTexture(0, inset, CGRect{0, 0, static_cast<float>(w), static_cast<float>(h)});
            glDisable(GL_TEXTURE_RECTANGLE_ARB);
        }
        y -= ph + 20;
    }
    if (sections & 2) {
        PullDown("Background Colour", GetMixBGColourString(s->drawMixBGColour.load()), x, y, 220, 16, 120,
                 kClickMixBGColour, mix, 0);
        y -= 25;
        // One number field of the mix: the click id and parameter number for its box, and the id
        // of its "Options" menu, where 0 means it has none.
        struct Row {
            const char* label;
            const std::atomic<float>* field;
            const char* format;
            int32_t id, parameter, options;
        };
        const Row rows[] = {{"X Offset", &s->mixXOffsetPosition, "%.3f", 536, 113, kClickMixOffsetX},
                            {"Y Offset", &s->mixYOffsetPosition, "%.3f", 537, 114, kClickMixOffsetY},
                            {"Scale", &s->mixRawScale, "%.3f", 540, 196, 0},
                            {"Rotate", &s->mixRawRotate, "%.2f", 541, 198, 0},
                            {"Aspect", &s->mixRawAspectRatio, "%.3f", 542, 197, 0}};
        for (const Row& r : rows) {
            Label(r.label, x, y, 50, 20);
            std::snprintf(text, sizeof text, r.format, static_cast<double>(r.field->load()));
            Box(text, x + 60, y, 62, 14, r.id, mix, r.parameter);
            if (r.options) PullDown(nullptr, "Options", x + 130, y, 60, 16, 0, r.options, mix, 0);
            y -= 25;
        }
        // Tested inside the block for bit 2, so a type needs both bits to show these rows.
        if (sections & 4) {
            Label("colfx - on screen only", x, y, 130, 20);
            const char* name = GetColourShaderPluginName(static_cast<long>(s->mixColFX.load()));
            Box(name ? name : "", X + 135, y, 150, 14, 543, mix, 200);
            y -= 20;
            for (int i = 0; i < 5; ++i) {
                // MixColFXParam counts the five colour FX parameters from 1, while click ids and
                // parameter numbers run from 544 and 201. The third box is therefore id 546 and
                // parameter 203.
                std::snprintf(text, sizeof text, "%.2f", static_cast<double>(MixColFXParam(s, i + 1)->load()));
                Box(text, X + 55 + 47 * static_cast<float>(i), y, 42, 14, 544 + i, mix, 201 + i);
            }
            y -= 25;
            Label("Fade out", X + 10, y, 70, 20);
            std::snprintf(text, sizeof text, "%.2f", static_cast<double>(s->mixRawIntensity.load()));
            Box(text, X + 90, y, 62, 14, 549, mix, 199);
            y -= 25;
            Label("Transparency", X + 10, y, 70, 20);
            std::snprintf(text, sizeof text, "%.2f", static_cast<double>(s->mixRawTransparency.load()));
            Box(text, X + 90, y, 62, 14, kClickMixTransparency, mix, 211);
            y -= 25;
        }
        unsigned long count = 0;
        const PREFS_ATTRIBUTE_KEY_VALUE* glitches = GetBlendingGlitchKeysAutoInit(0, &count);
        PullDown("Blend Glitch", MenuTextOf(glitches, count, s->blendingGlitches.load()), x, y, 280, 16, 80,
                 kClickMixBlendMode, mix, 0);
        y -= 10;
    }
    y -= 15;
    rect->height = Y - y + 30;
}

// ---- Layers, blending and edge-blend sections ----------------------------------------------------

void DrawLayerSelect(ONEGLOUTPUT*, CGRect* rect, int32_t, int32_t) {
    if (!rect) return;
    const int16_t mix = EditedMix();
    const float X = rect->x, Y = rect->y;
    Band(X + 3, Y, rect->width - X);
    Label("Layers", X + 20, Y + 7, 120, 20);
    const int32_t n = std::clamp<int32_t>(GetNumOrv3Layers(), 0, 32);
    for (int32_t l = 0; l < n; ++l) {
        // Layers run down in columns of four and then on to the right: layer 6 has l 5 and stands
        // in column 1, row 1.
        const float c = static_cast<float>(l / 4), r = static_cast<float>(l % 4);
        const float lx = X + 20 + 28 * c, ly = Y - 40 - 21 * r;
        const bool on = GetOrvIIILayerOutputEnableFromGUI(mix, static_cast<int16_t>(l));
        DrawTexturedGLRect(0, on ? 33 : 32, I16(lx), I16(ly), 20, 20, kWhite);
        char text[16];
        std::snprintf(text, sizeof text, "%d", l + 1);
        DrawColouredGLTextUsingTextureClickBox(kLabelFont, 0, on ? 0xFF994CFF : 0x4C4C00FF, 0, 0, text, I16(lx),
                                               I16(ly + 1), 20, 20, kClickIDLayerOutputEnable, mix, l);
    }
    // This is the last layer's row, not the deepest one. With five layers it is 0 and the height
    // 130, which still holds the full first column, whose lowest button is 103 pixels down.
    const int32_t lastRow = n > 0 ? (n - 1) % 4 : 0;
    rect->height = static_cast<float>(40 + 21 * lastRow + 90);
}

void DrawBlendingOptions(ONEGLOUTPUT*, CGRect* rect, int32_t, int32_t) {
    if (!rect) return;
    const int16_t mix = EditedMix();
    const ONE_KELMAR_SCREEN* s = GetKelmarScreen(mix);
    const float X = rect->x, Y = rect->y;
    Band(X + 3, Y, rect->width - X);
    Label("Blending Options", X + 20, Y + 7, 120, 20);
    const uint32_t flags = s ? s->flags.load() : 0;
    const bool fade = (flags & kMixFlagEdgeBlend) != 0, guides = (flags & kMixFlagEdgeBlendHUD) != 0;
    char text[32];
    std::snprintf(text, sizeof text, "Edge Fade %s", fade ? "On" : "Off");
    DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill | kGLTextOutline, kWhite,
                                           fade ? 0xFF7F33FF : 0x333333FF, 0x33FFD8FF, text, I16(X + 20), I16(Y - 25),
                                           88, 14, kClickMixEdgeFade, mix, 0);
    std::snprintf(text, sizeof text, "Blend HUD %s", guides ? "On" : "Off");
    DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill | kGLTextOutline, kWhite,
                                           guides ? 0xFF7F33FF : 0x333333FF, 0x33FFD8FF, text, I16(X + 20),
                                           I16(Y - 50), 88, 14, kClickMixBlendHUD, mix, 0);
    rect->height = 50;
}

void DrawGammaEdit(ONEGLOUTPUT*, CGRect* rect, uint32_t edge) {
    if (!rect || edge > 3) return;
    const int16_t mix = EditedMix();
    ONE_GAMMA_SHADER* g = GetCurrentEdgeBlendGammaShaderEdit(mix, static_cast<int16_t>(edge));
    const float gx = rect->x + 20, gy = rect->y - 160;
    // Value 1 is taken by the point's index, so mix and edge share value 2. Mix 5 with edge 2
    // gives 22, which the click handler splits again with / 4 and % 4.
    DrawCurveGraph(g, gx, gy, kClickEdgeCurvePoint, mix * 4 + static_cast<int32_t>(edge));
    // The edge's opacity curve as it is drawn: its texture across a white strip.
    DrawColouredGLRect(kWhite, rect->x, gy - 15, 150, 12);
    if (const uint32_t texture = GetEdgeBlendGammaTextureID(mix, static_cast<int16_t>(edge))) {
        // An enabled rectangle texture takes precedence over a 1D one, so it has to be off while
        // this strip is drawn.
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glEnable(GL_TEXTURE_1D);
        glBindTexture(GL_TEXTURE_1D, texture);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord1f(0);
        glVertex2f(rect->x, gy - 15);
        glTexCoord1f(1);
        glVertex2f(rect->x + 150, gy - 15);
        glTexCoord1f(1);
        glVertex2f(rect->x + 150, gy - 3);
        glTexCoord1f(0);
        glVertex2f(rect->x, gy - 3);
        glEnd();
        glDisable(GL_TEXTURE_1D);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
    }
    if (g) {
        const float at[4][2] = {{-5, -29}, {45, -29}, {-5, -43}, {45, -43}};
        for (int i = 0; i < 4; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "%3.0f, %3.0f", static_cast<double>(g->points[0][i].x),
                          static_cast<double>(g->points[0][i].y));
            DrawColouredGLTextUsingTexture(kBoxFont, kGLTextFill, kWhite, 0x3333E5B2, 0, text, rect->x + at[i][0],
                                           gy + at[i][1], 40, 12);
        }
    }
    DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill | kGLTextOutline, kWhite, 0xFF7F33FF, 0x33FFD8FF,
                                           "Preset", I16(rect->x + 95), I16(gy - 43), 50, 14, kClickEdgeCurvePreset,
                                           mix, static_cast<int32_t>(edge));
    // Reaches from the top of the graph's rectangle to 30 pixels below the preset button, 233 in
    // all. DrawBlendEdgeOptions passes a copy and goes down by a step of its own.
    rect->height = rect->y - (gy - 43) + 30;
}

void DrawBlendEdgeOptions(ONEGLOUTPUT* o, CGRect* rect, int32_t, int32_t) {
    if (!rect) return;
    const int16_t mix = EditedMix();
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(mix);
    const float X = rect->x, Y = rect->y, x = X + 40;
    float y = Y;
    for (int32_t e = 0; e < 4; ++e) {
        const float size = s ? EdgeSize(s, e)->load() : 0;
        y -= 25;
        Label(kEdgeNames[static_cast<size_t>(e)], x - 10, y, 120, 20);
        y -= 25;
        const std::string text = EdgeBlendButtonText(e, size);
        DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill | kGLTextOutline, kWhite,
                                               size > 0 ? 0xFF7F33FF : 0x333333FF, 0x33FFD8FF, text.c_str(), I16(x),
                                               I16(y), 90, 14, kClickMixEdgeSize, mix, e);
        // Only an edge that is switched on gets its curve, so the section grows and shrinks with
        // the sizes.
        if (size > 0) {
            CGRect curve{x, y, 150, 150};
            DrawGammaEdit(o, &curve, static_cast<uint32_t>(e));
            y -= 150;
            // The lowest row of the curve editor ends 203 pixels below y, so the two steps of 150
            // and 60 clear it by 7.
            y -= 60;
        }
    }
    y -= 30;
    // Four edges take 50 pixels each, a curve 210 more, and 30 are left at the end: 440 with one
    // edge on.
    rect->height = Y - y;
}

// ---- Mix type section ----------------------------------------------------------------------------

void DrawMixTypeOptions(ONEGLOUTPUT* o, CGRect* rect, int32_t a, int32_t b) {
    if (!rect) return;
    const int16_t output = OutputOf(o);
    const int16_t mix = EditedMix();
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(mix);
    const float X = rect->x, Y = rect->y, x = X + 10;
    float y = Y;
    const int32_t type = s ? s->drawMixCompositedLayersMode.load() : -1;
    Band(X + 3, Y, rect->width - X);
    char text[96];
    std::snprintf(text, sizeof text, "%s Options", GetMixModeString(type));
    Label(text, x, Y + 7, 190, 20);
    // This helper and the three after it take y by reference, so y must be set to the row before
    // each call. The positions below are mostly fixed distances from Y, and the last y set also
    // decides the section's height.
    const auto heading = [&](const char* t) {
        DrawColouredGLTextUsingTexture(kBoxFont, 0, kWhite, 0, 0, t, x, y, 88, 14);
        DrawShadowedGLLine(0, x, y, 90, 0);
    };
    // With an id, the label can be dragged like its number, as for Scale and Aspect ratio; with 0
    // the text is given no id of its own.
    const auto label = [&](const char* t, int32_t id = 0) {
        DrawColouredGLTextUsingTextureClickBox(kBoxFont, 0, kWhite, 0, 0, t, I16(x + 20), I16(y), 88, 14, id, mix, 0);
    };
    const auto button = [&](const char* t, float bx, int32_t id, int32_t v2) {
        DrawColouredGLTextUsingTextureClickBox(kBoxFont, 99, kWhite, 0x337FCCFF, 0x33FFD8FF, t, I16(bx), I16(y), 88, 14,
                                               id, mix, v2);
    };
    const auto value = [&](float v, float bx, int32_t id) {
        char t[32];
        std::snprintf(t, sizeof t, "%.2f ", static_cast<double>(v));
        DrawColouredGLTextUsingTextureClickBox(99, kGLTextFill, kWhite, 0x191933FF, 0, t, I16(bx), I16(y), 40, 14, id,
                                               mix, 0);
    };
    if (!s) {
        rect->height = 30;
        return;
    }
    switch (type) {
        case kMixTypeKeystone: {
            y = Y - 35;
            PullDown("Background Colour", GetMixBGColourString(s->drawKeystoneBGColour.load()), x, y, 220, 16, 120,
                     kClickKeystoneBGColour, mix, 0);
            y = Y - 60;
            heading("Keystone Geometry");
            y = Y - 85;
            button("Reset Geometry", x + 50, kClickKeystoneResetGeometry, 2);
            y = Y - 105;
            label("Rotate Points");
            // The field is in radians and shown in degrees. Dragging changes the radians, so the
            // conversion is for display only.
            value(s->mixRotate.load() * 360.0f / 6.28319f, x + 90, kClickKeystoneRotate);
            y = Y - 125;
            label("Scale", kClickKeystoneScale);
            value(s->keystoneScale.load(), x + 90, kClickKeystoneScale);
            y = Y - 145;
            label("Aspect ratio", kClickKeystoneAspect);
            value(s->keystoneAspectRatio.load(), x + 90, kClickKeystoneAspect);
            y = Y - 165;
            label("Centre");
            value(s->mixCentre_x.load(), x + 90, kClickMixCentreX);
            value(s->mixCentre_y.load(), x + 135, kClickMixCentreY);
            y = Y - 190;
            heading("Keystone Points");
            y = Y - 215;
            // Both reset buttons end in ResetScreenKeystonePoints, and value 2 tells them apart: 1
            // for the points, 2 for the geometry.
            button("Reset Points", x + 50, kClickKeystoneResetPoints, 1);
            y = Y - 240;
            // Goes round the corners in the order of MixCornerX, MixCornerY and cornerColours, so
            // index i must mean the same corner in all of them. The x and y boxes of a corner
            // share one click id.
            static constexpr float kOffsets[4][2] = {{-5, 0}, {-5, -25}, {90, -25}, {90, 0}};
            for (int i = 0; i < 4; ++i) {
                const float dx = kOffsets[i][0], dy = kOffsets[i][1];
                DrawColouredGLTextUsingTexture(kBoxFont, kGLTextFill, kWhite, cornerColours[static_cast<size_t>(i)], 0,
                                               "xy", x + 20 + dx, y + dy, 20, 14);
                std::snprintf(text, sizeof text, "%d", static_cast<int>(MixCornerX(s, i)->load()));
                DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill, kWhite, 0x191933FF, 0, text,
                                                       I16(x + 51 + dx), I16(y + dy), 30, 14, kClickMixCorner1 + i,
                                                       mix, 0);
                std::snprintf(text, sizeof text, "%d", static_cast<int>(MixCornerY(s, i)->load()));
                DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill, kWhite, 0x191933FF, 0, text,
                                                       I16(x + 82 + dx), I16(y + dy), 30, 14, kClickMixCorner1 + i,
                                                       mix, 0);
            }
            break;
        }
        case kMixTypeCurved: {
            y = Y - 25;
            PullDown("Recall Shape", "Preset", x, y, 220, 16, 120, kClickBezierRecall, mix, 0);
            y = Y - 50;
            PullDown("Store Shape", "User Preset", x, y, 220, 16, 120, kClickBezierStore, mix, 0);
            y = Y - 75;
            heading("Curve Geometry");
            y = Y - 100;
            label("Centre");
            value(s->mixCentre_x.load(), x + 90, kClickMixCentreX);
            value(s->mixCentre_y.load(), x + 135, kClickMixCentreY);
            y = Y - 125;
            DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill | kGLTextOutline, kWhite, 0x191919CC,
                                                   0x19FF19FF, "Zoom", I16(x + 90), I16(y), 88, 14, kClickBezierScale,
                                                   mix, 0);
            y = Y - 150;
            heading("Curve Points");
            const ONE_BEZIER_SCREEN* bz = GetCurrentBezierScreen(mix);
            // Held to 4 by 4 because value 2 below leaves room for four columns in a row. Without
            // a curve both counts are 0 and no points are drawn.
            const int32_t R = bz ? std::clamp<int32_t>(bz->iPointCount, 0, 4) : 0;
            const int32_t C = bz ? std::clamp<int32_t>(bz->jPointCount, 0, 4) : 0;
            for (int32_t r = 0; r < R; ++r)
                for (int32_t c = 0; c < C; ++c) {
                    const BEZIER_POINT& pt = bz->points[r][c];
                    const float px = x + 50 + 30 * static_cast<float>(c);
                    // Row 0 is the lowest. With four rows it lies 120 pixels below y, and row 3
                    // lies 30 below.
                    const float py = y - 30 * static_cast<float>(R) + 30 * static_cast<float>(r);
                    int16_t image = 21;
                    uint32_t colour = 0x00FFFFFF;
                    // Flag 4 wins over flag 2 when a point has both.
                    if (pt.pointFlags & 4) image = 35, colour = 0x334CFFFF;
                    else if (pt.pointFlags & 2) image = 35, colour = 0xFF4C33FF;
                    // Value 2 packs the point as 4 * row + column, so row 2, column 3 gives 11.
                    // Value 1 holds the record's layerDisplayIndex here, not `mix` as in most
                    // other boxes.
                    const int32_t v1 = s->layerDisplayIndex.load(), v2 = 4 * r + c;
                    DrawTexturedGLRectWithClickBox(0, image, I16(px - 8), I16(py - 8), 16, 16, colour,
                                                   kClickBezierPoint, v1, v2);
                    std::snprintf(text, sizeof text, "%d,%d", static_cast<int>(pt.x), static_cast<int>(pt.y));
                    DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill, 0x190000FF, colour, 0, text,
                                                           I16(x + 200 + 50 * static_cast<float>(c)), I16(py - 8), 50,
                                                           14, kClickBezierPoint, v1, v2);
                }
            y -= 30 * static_cast<float>(R) + 20;
            break;
        }
        case kMixTypeModel:
            y = Y - 25;
            PullDown("Model", GetCurrentModelNameForScreen(mix), x, y, 220, 16, 80, kClickModelMenu, mix, 0);
            y -= 4;
            break;
        case kMixTypeExactMap: {
            // The exact map section gets its own rectangle, moved 10 pixels to the right. It
            // reports its height in that copy, and the shared rectangle keeps its place.
            CGRect copy = *rect;
            copy.x += 10;
            DoMixExactMapSimpleOptionsGUI(o, mix, &copy, a, b);
            y -= copy.height;
            break;
        }
        case kMixTypeSphere: {
            y = Y - 35;
            label("Centre");
            value(s->mixCentre_x.load(), x + 90, kClickMixCentreX);
            value(s->mixCentre_y.load(), x + 135, kClickMixCentreY);
            y = Y - 60;
            label("inner outer radius");
            value(s->sphereInnerRadius.load(), x + 90, kClickSphereInner);
            value(s->sphereOuterRadius.load(), x + 135, kClickSphereOuter);
            y = Y - 75;
            ONE_SPHERE_SCREEN* sphere = GetSphereScreenForMix(mix);
            // Value 1 carries the point, so the mix goes into value 2. HUDClickMixOptions has a
            // special case for this id when it looks for the mix.
            DrawCurveGraph(sphere ? GetSphereBiasCurve(sphere) : nullptr, x + 20, y - 160, kClickSphereBiasPoint, mix);
            DrawColouredGLRect(kWhite, x + 10, y - 175, 150, 12);
            y = Y - 250;
            break;
        }
        default: break;
    }
    (void)output;
    // y now stands at the last row of the chosen type, and 30 pixels are added below it. A type
    // without options leaves y at the top and takes just those 30.
    rect->height = Y - y + 30;
}

// ---- Pixel mix and render sections ---------------------------------------------------------------

void DrawMixDotlineOptions(ONEGLOUTPUT* o, CGRect* rect, int32_t, int32_t) {
    if (!rect) return;
    const int16_t mix = EditedMix();
    const float X = rect->x, Y = rect->y;
    Band(X + 3, Y - 20, rect->width - X);
    Label("Pixelmix", X + 30, Y - 13, 120, 20);
    float y = Y - 13;
    // The area button and the pixel size are shown only for a mix with an active pixel mix.
    // Otherwise the title stands alone and the section is 68 pixels high, not 126.
    if (HudPagesPixelMap().GetIsDotlineMixActive(mix)) {
        int16_t ox = 0, oy = 0, w = 0, h = 0;
        HudPagesPixelMap().GetOffsetsFromImageCentre(mix, &ox, &oy, &w, &h);
        y -= 15;
        y -= 25;
        const bool shown = GetShowPixelmixArea();
        DrawColouredGLTextUsingTextureClickBox(kBoxFont, kGLTextFill | kGLTextOutline, shown ? 0x000000FF : 0x00FF00FF,
                                               shown ? 0xFF0000FF : 0x000000FF, 0x00FF00FF, "Pixel Mix Area",
                                               I16(X + 60), I16(y), 110, 14, kClickPixelMixArea, mix, 0);
        y -= 18;
        char text[48];
        std::snprintf(text, sizeof text, "pix size (%ld,%ld)", static_cast<long>(w), static_cast<long>(h));
        // The size box also works as a handle for moving the window, so it needs the window's id,
        // with a fixed id as fallback when there is no output.
        const int32_t window = o ? static_cast<int32_t>(GetHudDrawState(OutputOf(o)).windowID) : kHudIDMixes;
        Box(text, X + 10, y, 110, 14, kClickIDWindowDrag, window, 0, 0x33CC19FF);
    }
    y -= 25;
    rect->height = Y - y + 30;
}

void DrawRenderOptions(ONEGLOUTPUT*, CGRect* rect, int32_t, int32_t) {
    if (!rect) return;
    const int16_t mix = EditedMix();
    const ONE_KELMAR_SCREEN* s = GetKelmarScreen(mix);
    const float X = rect->x, Y = rect->y;
    Band(X + 3, Y - 20, rect->width - X);
    Label("Render Options", X + 30, Y - 13, 120, 20);
    float y = Y - 43;
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* modes = GetMixRenderOffscreenKeysAutoInit(0, &count);
    PullDown("Offscreen", MenuTextOf(modes, count, s ? s->mixOffscreenRendering.load() : 0), X + 10, y, 280, 16, 80,
             kClickMixOffscreen, mix, 0);
    y -= 30;
    int w = 0, h = 0;
    bool editable = false;
    const std::string line = MixRenderResolutionText(mix, &editable, &w, &h);
    char text[64];
    if (editable) {
        const PREFS_ATTRIBUTE_KEY_VALUE* sizes = GetMixBufferSizeKeysAutoInit(0, &count);
        // `editable` implies that the mix has a record, so `s` is used without a test here, unlike
        // in the row above.
        PullDown("Resolution", MenuTextOf(sizes, count, s->mixRenderBufferSize.load()), X + 10, y, 280, 16, 80,
                 kClickMixBufferSize, mix, 0);
        y -= 20;
        std::snprintf(text, sizeof text, "%d", w);
        Box(text, X + 10, y, 42, 14, kClickMixBufferWidth, mix, 0);
        std::snprintf(text, sizeof text, "%d", h);
        Box(text, X + 72, y, 42, 14, kClickMixBufferHeight, mix, 0);
        y -= 20;
        DrawColouredGLTextUsingTexture(kBoxFont, 0, kWhite, 0, 0, line.c_str(), X + 10, y, 280, 16);
    } else {
        DrawColouredGLTextUsingTexture(kBoxFont, kGLTextFill, kWhite, 0x3399B2FF, 0, line.c_str(), X + 10, y, 280, 16);
    }
    y -= 10;
    y -= 25;
    rect->height = Y - y + 30;
}

// ---- Clicks --------------------------------------------------------------------------------------

void HUDClickMixOptions(MULTI_HUD_SCREENS*, int16_t output, EventRecord* event, long clickID, long value1,
                        long value2, CGRect* box) {
    if (!ValidOutput(output)) return;
    const auto id = static_cast<int32_t>(clickID);
    // Handled before the record is looked up, since choosing a mix changes which one is edited and
    // needs no record.
    if (id == kClickMixSelect) {
        SetCurrentEditMixOptions(nullptr, value1);
        RequestMultiHUDClear(output);
        return;
    }
    // The point drags name their mix in value 2.
    const long mixValue = id == kClickEdgeCurvePoint ? value2 / 4 : id == kClickSphereBiasPoint ? value2 : value1;
    // The number is tested as a long before it is narrowed, because a large value cut to 16 bits
    // could come out as a valid mix.
    ONE_KELMAR_SCREEN* s = mixValue >= 0 && mixValue < kMixes ? GetKelmarScreen(static_cast<int16_t>(mixValue)) : nullptr;
    if (!s) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Mix options: click %d names no mix (%ld)\n", static_cast<int>(id),
                   mixValue);
        return;
    }
    const auto mix = static_cast<int16_t>(mixValue);
    // Handled ids leave the switch by break and reach the clear request at the end, also when a
    // menu was cancelled. An id that is not listed returns without asking for it.
    switch (id) {
        case kClickMixType: {
            const std::vector<MIX_MENU_ITEM> items = MixTypeMenuItems(s->drawMixCompositedLayersMode.load());
            const int32_t chosen = PopUp(items, MenuPoint(output));
            // Written to the record directly: a fade of the type parameter runs on.
            if (chosen >= 0 && chosen < static_cast<int32_t>(items.size()) && !items[static_cast<size_t>(chosen)].separator)
                s->drawMixCompositedLayersMode = items[static_cast<size_t>(chosen)].value;
            break;
        }
        // One atomic operation that flips a single bit, so the other flags are kept even if they
        // are changed at the same time.
        case kClickMixEdgeFade: s->flags ^= kMixFlagEdgeBlend; break;
        case kClickMixBlendHUD: s->flags ^= kMixFlagEdgeBlendHUD; break;
        case kClickMixBGColour:
        case kClickKeystoneBGColour: {
            // The mix background and the keystone background use the same nine colours, so one
            // menu serves both and only the field differs.
            std::atomic<int32_t>& field = id == kClickMixBGColour ? s->drawMixBGColour : s->drawKeystoneBGColour;
            const std::vector<MIX_MENU_ITEM> items = MixBGColourMenuItems(field.load());
            const int32_t chosen = PopUp(items, MenuPoint(output));
            if (chosen >= 0 && chosen < static_cast<int32_t>(items.size())) field = items[static_cast<size_t>(chosen)].value;
            break;
        }
        case 532: case 533: case 534: case 535: case 536: case 537:
        case 540: case 541: case 542: case 543: case 544: case 545: case 546: case 547: case 548: case 549:
        case kClickMixTransparency:
            // For these number boxes value 2 is the parameter number given when the box was drawn,
            // so the click id itself does not matter any more.
            EditMixParameter(output, mix, static_cast<int32_t>(value2), event, box);
            break;
        case kClickMixOffsetX:
        case kClickMixOffsetY: ChooseOffset(output, s, id == kClickMixOffsetY); break;
        case kClickMixEdgeSize: ChooseEdgeSize(output, s, static_cast<int32_t>(value2)); break;
        case kClickMixBlendMode: {
            unsigned long count = 0;
            const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetBlendingGlitchKeysAutoInit(0, &count);
            ChooseFromKeys(output, rows, count, s->blendingGlitches);
            break;
        }
        case kClickMixBufferSize: {
            unsigned long count = 0;
            const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetMixBufferSizeKeysAutoInit(0, &count);
            // The buffers are made once, when rendering starts.
            if (ChooseFromKeys(output, rows, count, s->mixRenderBufferSize))
                DoStandardErrorAlert(0, "You need to restart application after\nChanging this Preference");
            break;
        }
        case kClickMixOffscreen: {
            unsigned long count = 0;
            const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetMixRenderOffscreenKeysAutoInit(0, &count);
            ChooseFromKeys(output, rows, count, s->mixOffscreenRendering);
            break;
        }
        case kClickMixBufferWidth: EditBufferSize(output, s->mixRenderPBufferWidth, box); break;
        case kClickMixBufferHeight: EditBufferSize(output, s->mixRenderPBufferHeight, box); break;
        case kClickKeystoneResetPoints:
        case kClickKeystoneResetGeometry: ResetScreenKeystonePoints(static_cast<int16_t>(value2), s); break;
        case kClickKeystoneRotate: case kClickMixCentreX: case kClickMixCentreY: case kClickKeystoneAspect:
        case kClickKeystoneScale: case kClickSphereInner: case kClickSphereOuter: {
            std::atomic<float>* field = DragField(s, id);
            // Read once at the press. Each step works from this start and the whole motion so far,
            // so the mouse going back to where it began restores the old value.
            const float start = field->load();
            TrackMouse([&](int32_t, int32_t dv) { *field = MixFieldDragValue(id, start, dv); });
            break;
        }
        case kClickEdgeCurvePoint: {
            // Undoes mix * 4 + edge from DrawGammaEdit; the mix was already split off above.
            const auto edge = static_cast<int16_t>(value2 % 4);
            DragCurvePoint(GetCurrentEdgeBlendGammaShaderEdit(mix, edge), static_cast<int32_t>(value1), true, mix);
            break;
        }
        case kClickEdgeCurvePreset: ChooseEdgePreset(output, mix, static_cast<int32_t>(value2)); break;
        case kClickMixDMXControl: {
            const std::vector<MIX_MENU_ITEM> items = {
                {"DMX Disable", false, s->dmxControlScreen.load() == 0, 0},
                {"DMX Controls Mix On Screen 1", false, s->dmxControlScreen.load() == 1, 1},
                {"DMX Controls Mix On Screen 2", false, s->dmxControlScreen.load() == 2, 2}};
            const int32_t chosen = PopUp(items, MenuPoint(output));
            // The menu's entries stand in the order of their values, so the chosen index 0, 1 or 2
            // is stored as it is.
            if (chosen >= 0 && chosen < 3) s->dmxControlScreen = chosen;
            break;
        }
        case kClickSphereBiasPoint: {
            ONE_SPHERE_SCREEN* sphere = GetSphereScreenForMix(mix);
            if (sphere) DragCurvePoint(GetSphereBiasCurve(sphere), static_cast<int32_t>(value1), false, mix);
            break;
        }
        default: return;
    }
    // Reached after the menu, dialog or drag has ended, so the clear is asked for once per click
    // and not at each step of a drag.
    RequestMultiHUDClear(output);
}

}  // namespace orv
