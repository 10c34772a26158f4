// The 32 mixes: each an offscreen composite of layers, placed on an output as a screen. One
// record per mix holds how the mix is composed (scale, rotation, offset, intensity, edge blends),
// how it is placed (mix type, keystone rectangle and corner offsets, centre, rotation, colour FX,
// background, blend mode), its offscreen buffer settings and one fade slot per mix parameter.
//
// Threads: the render task draws screens and applies mix parameters; the main thread and the web,
// DMX and remote threads read fields and set them through the parameter setters (which hand fades
// to the render task). Every field is a single atomic value, so a reader never sees one torn.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/attrkeys.h"
#include "core/seam.h"
#include "engine/layer.h"
#include "engine/render.h"

namespace orv {

constexpr int kFirstMixParameter = 100;
constexpr int kMixParameterSlots = 132;  // parameters 100..231

// Flag bits of a mix.
constexpr uint32_t kMixFlagShowOutline = 2;   // outline, label and corner handles
constexpr uint32_t kMixFlagEdgeBlend = 4;     // edge blend on
constexpr uint32_t kMixFlagEdgeBlendHUD = 8;  // striped guides over the blend zones

// Mix types.
constexpr int32_t kMixTypeFlat = 0, kMixTypeFlatToo = 1, kMixTypeKeystone = 2, kMixTypeLockedToCorners = 3,
                  kMixTypeCurved = 10, kMixTypeModel = 20, kMixTypeExactMap = 21, kMixTypeSphere = 60;

// Offscreen rendering modes.
constexpr int32_t kMixRenderVisibleOnly = 0, kMixRenderActiveMixes = 10;

// The fields start at the defaults a settings load writes, so a mix is drawable before any load.
struct ONE_KELMAR_SCREEN {
    std::atomic<uint32_t> flags{0};
    std::atomic<int32_t> drawMixCompositedLayersMode{0};
    std::atomic<int32_t> drawMixCompositedEdgeBlendMode{0};
    std::atomic<int32_t> drawMixBGColour{0};
    std::atomic<int32_t> drawKeystoneBGColour{0};
    std::atomic<int32_t> blendingGlitches{0};
    std::atomic<int32_t> mixRenderBufferSize{0};
    std::atomic<int32_t> mixRenderPBufferWidth{0}, mixRenderPBufferHeight{0};
    std::atomic<int32_t> mixOffscreenRendering{0};
    std::atomic<float> mixXOffsetPosition{0}, mixYOffsetPosition{0};
    std::atomic<float> edgeBlendLeftSize{0}, edgeBlendRightSize{0}, edgeBlendTopSize{0}, edgeBlendBottomSize{0};
    std::atomic<float> mixRawRotate{0};
    std::atomic<float> mixRawScale{1};
    std::atomic<float> mixRawAspectRatio{1};
    std::atomic<float> mixRawIntensity{0};
    std::atomic<float> mixRawTransparency{1};
    std::atomic<float> mixCentre_x{0}, mixCentre_y{0};
    std::atomic<float> keystoneAspectRatio{1};
    std::atomic<float> mixRotate{0};
    std::atomic<float> keystoneScale{1};
    std::atomic<float> mixColFX{0};
    std::atomic<float> mixColFXParam1{1}, mixColFXParam2{1}, mixColFXParam3{1}, mixColFXParam4{1}, mixColFXParam5{1};
    std::atomic<int16_t> top{200}, left{50};
    std::atomic<int16_t> width{200}, height{150};
    std::atomic<int16_t> layerDisplayType{0};
    std::atomic<int16_t> layerDisplayIndex{0};
    std::atomic<int32_t> dmxControlScreen{0};
    std::atomic<int32_t> x0{0}, x1{0}, x2{0}, x3{0};
    std::atomic<int32_t> y0{0}, y1{0}, y2{0}, y3{0};
    std::atomic<float> sphereInnerRadius{10}, sphereOuterRadius{300};
    std::array<ONE_PARAMETER, kMixParameterSlots> parameterSlots;
};

// The x or y offset of keystone corner k (0..3); null for another k.
std::atomic<int32_t>* MixCornerX(ONE_KELMAR_SCREEN* screen, int k);
std::atomic<int32_t>* MixCornerY(ONE_KELMAR_SCREEN* screen, int k);
// Colour FX parameter n (1..5) of the screen; null for another n.
std::atomic<float>* MixColFXParam(ONE_KELMAR_SCREEN* screen, int n);

// The record of mix 0..31; null for any other number.
ONE_KELMAR_SCREEN* GetKelmarScreen(int16_t mix);

// Acts on all 32 mixes when selector is 1: 13/14 clear/set the edge-blend guides, 15/16 clear/set
// the edge blend, 17/18 copy edge-blend curve preset `argument` into the left/right edge.
void KelmarScreenCommands(int16_t selector, int16_t command, int16_t argument);
// Copies the points of edge-blend curve preset `preset` into edge 0..3 of the mix and rebuilds
// the edge textures. Out-of-range numbers do nothing.
void SetPresetForEdge(int16_t mix, int16_t edge, int16_t preset);

// The background colour word (0xRRGGBBAA) of index 0..8; 0 for any other index.
uint32_t GetMixBackgroundColour(int16_t index);
// Corner handle colours (0xRRGGBBAA) of corners 0..3.
uint32_t GetMixCornerColour(int16_t corner);

// Bit 0 of `what` clears the corner offsets; bit 1 restores the keystone rectangle, centre,
// rotation and scale.
void ResetScreenKeystonePoints(int16_t what, ONE_KELMAR_SCREEN* screen);

// Writes the defaults every settings load starts from (the fields a load sets before reading keys).
void SetKelmarScreenDefaults(ONE_KELMAR_SCREEN* screen);

uint8_t GetMixPositionLock(int16_t output);
uint8_t SetMixPositionLock(int16_t output, bool lock);
uint8_t GetMixLocked();
void SetMixLocked(int16_t mix, uint8_t locked);

// The four corners (in output pixels) of a flat or keystoned screen of a drawing area W x H:
// corner 1 top left, 2 bottom left, 3 bottom right, 4 top right; false for a type without them.
// Click ids of the screens' HUD controls and the interface images of their handles.
constexpr int32_t kClickMixLabel = 20480, kClickMixCorner1 = 20482;
constexpr int32_t kClickBezierPoint = 21504, kClickBezierLabel = 21505, kClickBezierRecall = 21506,
                  kClickBezierStore = 21507, kClickBezierScale = 21508, kClickModelLabel = 21510,
                  kClickModelMenu = 21511;
constexpr int16_t kMixHandleImage = 43, kBezierCornerImage = 21, kBezierPointImage = 35;

struct MIX_CORNERS {
    float x[4] = {}, y[4] = {};
    float cx = 0, cy = 0;
};
bool GetKelmarScreenCorners(const ONE_KELMAR_SCREEN* screen, float W, float H, MIX_CORNERS* corners);

// Draws the screen of a mix of type 2 or 3 on the current output, its composite drawn first when
// it was not drawn in this output frame. Render task.
void DrawOneScreenForMixWindow(ONEGLOUTPUT* area, ONE_KELMAR_SCREEN* screen, int16_t mix);

// Mouse editing of a mix screen in its HUD window, driven by the window's events (main thread):
// the label (click id 20480) moves the screen centre, the corner handles (20482..20485) move
// their corner through the corner parameters (stopping their fades). Points are global, y down;
// moving the mouse up raises the value. Arrow keys (28 left, 29 right, 30 up, 31 down) nudge by 1.
bool BeginKelmarDrag(int32_t clickId, int16_t mix, int h, int v);
void MoveKelmarDrag(int h, int v);
void KelmarDragKey(int key);
void EndKelmarDrag();

// The lock pop-up of the mix windows: items "Unlock Mixes", "Lock Mixes", a separator, "Show
// Window Bar", "Show Presets" with their check marks; a choice by its position (1-based).
struct MIX_LOCK_MENU_ITEM {
    const char* text;
    bool checked;
};
std::vector<MIX_LOCK_MENU_ITEM> BuildKelmarMixLockMenu();
void DoKelmarMixLockMenuChoice(int item);
void DoKelmarMixLockMenu(int16_t output, int32_t window, short left, short top);

// What the mixes ask of the HUD above them: the mix windows (HUD window 512 + mix) on an output.
// Until the HUD pages fill these, the window parameters do nothing and read as 0.
struct MixHudSeam : SeamTable {
    MixHudSeam() : SeamTable("MixHud", Subsystem::Outputs) {}
    // Field selector 1 y, 2 x, 4 width, 8 height; the value in that field of the rectangle.
    SeamFn<void(int16_t output, int32_t window, int32_t selector, float value)> SetHUDPresetPosition{
        this, "SetHUDPresetPosition"};
    SeamFn<void(int16_t output, int32_t window, uint8_t on)> SetMultiHUDScreenOn{this, "SetMultiHUDScreenOn"};
    SeamFn<float(int16_t output, int32_t window, int32_t selector)> GetHUDPosition{this, "GetHUDPosition"};
    SeamFn<uint8_t(int16_t output, int32_t window)> GetIsMultiHUDScreenOn{this, "GetIsMultiHUDScreenOn"};
    // Locking the mixes shows the mix layer of the HUD.
    SeamFn<void(int32_t on)> SetMixLayerVisibility{this, "SetMixLayerVisibility"};
};
MixHudSeam& MixHud();

// The interface kit's drawing of labels, handles and lines, with the click boxes the HUD acts on
// (window pixels, y upwards; colours 0xRRGGBBAA). Until the kit fills these the screens draw no
// label and no handle images and register no click boxes.
struct MixHudKitSeam : SeamTable {
    MixHudKitSeam() : SeamTable("MixHudKit", Subsystem::Outputs) {}
    SeamFn<void(int16_t font, uint32_t flags, uint32_t textColour, uint32_t fillColour, uint32_t outlineColour,
                const char* text, int16_t x, int16_t y, int16_t w, int16_t h, int32_t clickID, int32_t value1,
                int32_t value2)>
        DrawColouredGLTextUsingTextureClickBox{this, "DrawColouredGLTextUsingTextureClickBox"};
    SeamFn<void(uint32_t flags, int16_t image, int16_t x, int16_t y, int16_t w, int16_t h, uint32_t colour,
                int32_t clickID, int32_t value1, int32_t value2)>
        DrawTexturedGLRectWithClickBox{this, "DrawTexturedGLRectWithClickBox"};
    SeamFn<void(uint32_t colour, float x, float y, float dx, float dy)> DrawColouredGLLine{this,
                                                                                           "DrawColouredGLLine"};
};
MixHudKitSeam& MixHudKit();

// Back to the start-up state: every record zeroed, no fades, locks as at start (tests).
void ResetKelmarScreens();

// The mix types (14 rows: key and menu text, value, flags 1 default, 2 left out of the type
// menu, 4 a separator line, 8 no change for DMX; extra[0] the sub-mix sections shown, bit 0
// preview, 1 geometry, 2 colour FX) and the name of a type: the first row with that value, "n/a"
// when there is none.
const PREFS_ATTRIBUTE_KEY_VALUE* GetMixTypesKeysAutoInit(long flags, unsigned long* count);
const char* GetMixModeString(long type);
// The blend modes of a mix (its `blendingGlitches`): 3 rows, key texts "Blending Glitch A" .. "C",
// menu texts "A", "B", "C- should fix transparent fades", values 0..2, the first the default.
const PREFS_ATTRIBUTE_KEY_VALUE* GetBlendingGlitchKeysAutoInit(long flags, unsigned long* count);

// Runs a mix screen's own colour FX (when it has one) over its composited picture `texture`
// (`width` x `height`) on `output`, through the drawing record `m`; leaves `texture` bound.
void RunMixScreenColourFX(ONEGLMOVIE& m, const ONE_KELMAR_SCREEN* screen, uint32_t texture, int16_t width,
                          int16_t height, int16_t output, uint32_t fragmentTarget);

}  // namespace orv
