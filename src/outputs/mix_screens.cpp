/*
 * Keeps one screen record per mix and draws a mix's composite onto an output as a four-cornered
 * picture. Parameter sets, commands, resets and drags write the records; DrawOneScreenForMixWindow
 * turns a record into corners, fetches the composite and warps it onto them. A drag runs from
 * BeginKelmarDrag through moves and keys to EndKelmarDrag, with its state in gDrag. Corner drags
 * go through the parameter setter, while a drag of the whole screen writes the centre directly.
 * The option tables and the lock menu serve the panels around this.
 */
#include "outputs/mix_screens.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "colourfx/apply.h"
#include "colourfx/gamma.h"
#include "colourfx/textures.h"
#include "outputs/mix_buffers.h"
#include "outputs/mix_parameters.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"

namespace orv {

namespace {

// A fixed array, so the addresses GetKelmarScreen hands out stay valid for the whole run.
// Resetting overwrites the fields in place.
std::array<ONE_KELMAR_SCREEN, kMaxMixes> theScreens;
MixHudSeam gMixHud;
MixHudKitSeam gMixHudKit;

// One lock for all mixes, although its accessors take a mix number.
std::atomic<uint8_t> mixPositionLock{1};
// The mixes lock: no mix editing from the HUD while set. Every start begins locked; it is not saved.
std::atomic<uint8_t> mixLocked{1};
bool gShowWindowBar = true, gShowPresets = false;

// The drag in progress (main thread).
struct KELMAR_DRAG {
    // What is dragged: 20480 is the whole screen, 20482..20485 are corners 0..3.
    int32_t id = 0;
    // -1 means that no drag is running; moves and keys are then ignored.
    int16_t mix = -1;
    // The pointer where the drag began; it stays fixed until the drag ends.
    int h0 = 0, v0 = 0;
    // The dragged centre or corner offset at the start of the drag, moved by the arrow keys while
    // the drag runs.
    int startX = 0, startY = 0;
    // The latest pointer position, kept so that a key press can apply the drag again without a
    // mouse move.
    int h = 0, v = 0;
};
KELMAR_DRAG gDrag;
// Indexed by corner. These are the even numbers of 104..111, and theYMixParam holds the odd ones;
// they have to agree with the split in ApplyNow, where 108 is the x of corner 2.
constexpr unsigned theXMixParam[4] = {104, 106, 108, 110};
constexpr unsigned theYMixParam[4] = {105, 107, 109, 111};

void ApplyKelmarDrag() {
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(gDrag.mix);
    if (!s) return;
    // Works from the start plus the whole distance moved, not from step to step, so repeated or
    // skipped moves add no error. A start of 10 with the pointer going from 100 to 130 gives 40.
    const int x = gDrag.startX + (gDrag.h - gDrag.h0);
    // The sign is turned round because y grows upwards on the output: a pointer going from v 100
    // to v 80 adds 20.
    const int y = gDrag.startY + (gDrag.v0 - gDrag.v);
    if (gDrag.id == 20480) {
        s->mixCentre_x = static_cast<float>(static_cast<int16_t>(x));
        s->mixCentre_y = static_cast<float>(static_cast<int16_t>(y));
        return;
    }
    const int k = gDrag.id - 20482;
    // Going through the setter stops a running fade of the corner, which would otherwise pull it
    // away again on the next frame. Off the render task the set waits in the queue, so the corner
    // moves when that is next drained.
    SetOrvIIIMixParameterValues(static_cast<unsigned>(gDrag.mix), theXMixParam[k], static_cast<float>(x));
    SetOrvIIIMixParameterValues(static_cast<unsigned>(gDrag.mix), theYMixParam[k], static_cast<float>(y));
}

// Words with red in the top byte and opacity in the lowest. Entries 0 and 1 hold the same opaque
// black, but the screen drawing treats 0 as no background, so black has to be chosen as 1.
constexpr uint32_t theColours[9] = {0x000000FF, 0x000000FF, 0xFF0000FF, 0x00FF00FF, 0x0000FFFF,
                                    0xFFFFFFFF, 0x00FFFFFF, 0xFF00FFFF, 0xFFFF00FF};
// In corner order: top left, bottom left, bottom right, top right.
constexpr uint32_t cornerColours[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x00FFFFFF};

// Splits a word into bytes from the top down: 0x00FF00FF becomes red 0, green 255, blue 0, opacity
// 255.
void ColourWord(uint32_t c) {
    glColor4ub(static_cast<GLubyte>(c >> 24), static_cast<GLubyte>(c >> 16), static_cast<GLubyte>(c >> 8),
               static_cast<GLubyte>(c));
}

// The projective map of the unit square onto the quad q0 (u 0, v 0), q1 (1, 0), q2 (1, 1), q3 (0, 1),
// as a column-major matrix taking (u, v, 0, 1) to homogeneous output coordinates.
void SquareToQuad(const float qx[4], const float qy[4], GLfloat m[16]) {
    const double x0 = qx[0], x1 = qx[1], x2 = qx[2], x3 = qx[3];
    const double y0 = qy[0], y1 = qy[1], y2 = qy[2], y3 = qy[3];
    // Both sums are zero exactly when the quad is a parallelogram. A plain scale, shear and shift
    // is then enough, and g and h stay 0.
    const double dx3 = x0 - x1 + x2 - x3, dy3 = y0 - y1 + y2 - y3;
    double a, b, c = x0, d, e, f = y0, g = 0, h = 0;
    if (std::fabs(dx3) < 1e-9 && std::fabs(dy3) < 1e-9) {
        a = x1 - x0;
        b = x2 - x1;
        d = y1 - y0;
        e = y2 - y1;
    } else {
        // Solves for the perspective terms. For the quad (0,0), (4,0), (3,2), (1,2), dx3 is -2,
        // dy3 is 0 and det is -4, giving g = 0 and h = 1. Then b is 2 and e is 4, so (0, 1) maps
        // to (2, 4) divided by 1 + h = 2, which is (1, 2), the fourth corner.
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double det = dx1 * dy2 - dx2 * dy1;
        // When the two edges meeting at q2 lie on one line there is no solution; g and h stay 0
        // and the division by zero is avoided.
        if (std::fabs(det) > 1e-12) {
            g = (dx3 * dy2 - dx2 * dy3) / det;
            h = (dx1 * dy3 - dx3 * dy1) / det;
        }
        a = x1 - x0 + g * x1;
        b = x3 - x0 + h * x3;
        d = y1 - y0 + g * y1;
        e = y3 - y0 + h * y3;
    }
    // Column by column, as OpenGL expects. g and h land in the bottom row, so w becomes 1 + g*u +
    // h*v, and the division by w keeps straight lines in the picture straight across the whole
    // quad, with no crease along the diagonal between two triangles.
    const GLfloat out[16] = {static_cast<GLfloat>(a), static_cast<GLfloat>(d), 0, static_cast<GLfloat>(g),
                             static_cast<GLfloat>(b), static_cast<GLfloat>(e), 0, static_cast<GLfloat>(h),
                             0, 0, 1, 0,
                             static_cast<GLfloat>(c), static_cast<GLfloat>(f), 0, 1};
    for (int i = 0; i < 16; ++i) m[i] = out[i];
}

// The private layer record through which a mix screen's colour FX is applied.
ONEGLMOVIE& MixGLMovie() {
    // Made on the first call and shared by every screen, so it still holds the previous screen's
    // values. Every field the effect depends on has to be filled in before each use.
    static ONEGLMOVIE movie;
    return movie;
}

}  // namespace

namespace {

// The key and the menu show the same text. The three extra fields carry the sections value and the
// first and last DMX value that choose the row, so Keystone answers to 16..20.
constexpr PREFS_ATTRIBUTE_KEY_VALUE TypeRow(const char* text, int32_t value, uint32_t flags, int32_t sections,
                                            int32_t dmxFrom, int32_t dmxTo) {
    PREFS_ATTRIBUTE_KEY_VALUE r;
    r.keyText = text;
    r.menuText = text;
    r.value = value;
    r.flags = flags;
    r.extra[0] = sections;
    r.extra[1] = dmxFrom;
    r.extra[2] = dmxTo;
    return r;
}

// Order matters: several rows have the value 0, and a search by value stops at the first, so type
// 0 is named "Flat constant aspect ratio" and not "no change".
constexpr PREFS_ATTRIBUTE_KEY_VALUE kMixTypes[] = {
    TypeRow("Flat constant aspect ratio", 0, 0x01, 2, 5, 10),
    TypeRow("no change", 0, 0x0A, 2, 0, 4),
    TypeRow("Flat constant aspect ratio", 1, 0x13, 2, 0, 0),
    TypeRow("Flat - locked to corners", 3, 0, 7, 11, 15),
    TypeRow("Keystone", 2, 0, 7, 16, 20),
    TypeRow("Curved screen", 10, 0, 7, 21, 25),
    TypeRow("Model screen", 20, 0, 7, 26, 30),
    // The exact-map screen has a row so that a mix can be given the type and its options rows
    // (map configuration, screen space) show; no DMX value chooses it (0..0 lies in "no change").
    TypeRow("Exact map screen", 21, 0, 7, 0, 0),
    TypeRow("Spherical screen", 60, 0, 7, 31, 35),
    TypeRow("", 0, 0x14, 0, 0, 0),
    TypeRow("Layer Preview with FX", 30, 0x01, 0, 41, 45),
    TypeRow("Layer Preview Prefade", 31, 0x11, 0, 0, 0),
    TypeRow("Video Inputs", 40, 0x11, 0, 0, 0),
    TypeRow("Sub Mix Preview", 50, 0x11, 0, 0, 0),
};

}  // namespace

// Hands out the static table itself, which the caller must not free. The count covers every row,
// the empty one included, and may be left out with null.
const PREFS_ATTRIBUTE_KEY_VALUE* GetMixTypesKeysAutoInit(long, unsigned long* count) {
    if (count) *count = std::size(kMixTypes);
    return kMixTypes;
}

const char* GetMixModeString(long type) {
    // Only the low 16 bits count, so 65538 is looked up as 2 and named "Keystone".
    const auto value = static_cast<int16_t>(type);
    for (const PREFS_ATTRIBUTE_KEY_VALUE& row : kMixTypes)
        if (row.value == value) return row.keyText;
    return "n/a";
}

namespace {

// Unlike TypeRow, the key and the menu text differ here: the long name is the key and the short
// one is shown in the menu.
constexpr PREFS_ATTRIBUTE_KEY_VALUE GlitchRow(const char* key, const char* menu, int32_t value, uint32_t flags) {
    PREFS_ATTRIBUTE_KEY_VALUE r;
    r.keyText = key;
    r.menuText = menu;
    r.value = value;
    r.flags = flags;
    return r;
}

// The values are what the switch in DrawOneScreenForMixWindow tests. A weights the picture by its
// opacity; B weights it by its own colour, so black parts let what lies behind show through.
constexpr PREFS_ATTRIBUTE_KEY_VALUE kBlendingGlitches[] = {
    GlitchRow("Blending Glitch A", "A", 0, 1),
    GlitchRow("Blending Glitch B", "B", 1, 0),
    GlitchRow("Blending Glitch C", "C- should fix transparent fades", 2, 0),
};

}  // namespace

const PREFS_ATTRIBUTE_KEY_VALUE* GetBlendingGlitchKeysAutoInit(long, unsigned long* count) {
    if (count) *count = std::size(kBlendingGlitches);
    return kBlendingGlitches;
}

MixHudSeam& MixHud() { return gMixHud; }
MixHudKitSeam& MixHudKit() { return gMixHudKit; }

// Gives the address of the atomic, so one helper serves loads and stores. Null comes back for a
// null screen or a corner outside 0..3; callers that use the result directly rely on having
// checked both.
std::atomic<int32_t>* MixCornerX(ONE_KELMAR_SCREEN* s, int k) {
    if (!s) return nullptr;
    switch (k) {
        case 0: return &s->x0;
        case 1: return &s->x1;
        case 2: return &s->x2;
        case 3: return &s->x3;
        default: return nullptr;
    }
}

std::atomic<int32_t>* MixCornerY(ONE_KELMAR_SCREEN* s, int k) {
    if (!s) return nullptr;
    switch (k) {
        case 0: return &s->y0;
        case 1: return &s->y1;
        case 2: return &s->y2;
        case 3: return &s->y3;
        default: return nullptr;
    }
}

// n counts from 1 to 5, not from 0.
std::atomic<float>* MixColFXParam(ONE_KELMAR_SCREEN* s, int n) {
    if (!s) return nullptr;
    switch (n) {
        case 1: return &s->mixColFXParam1;
        case 2: return &s->mixColFXParam2;
        case 3: return &s->mixColFXParam3;
        case 4: return &s->mixColFXParam4;
        case 5: return &s->mixColFXParam5;
        default: return nullptr;
    }
}

// The range check for the whole file: callers with an unchecked mix number test for null, those
// looping over 0..31 do not need to.
ONE_KELMAR_SCREEN* GetKelmarScreen(int16_t mix) {
    if (mix < 0 || mix >= kMaxMixes) return nullptr;
    return &theScreens[static_cast<size_t>(mix)];
}

// Applies one command to every mix, and does nothing unless the selector is 1. Only 17 and 18 use
// the argument, as the preset number for edge 0 or edge 1. An unknown command leaves at the first
// mix, before anything has changed.
void KelmarScreenCommands(int16_t selector, int16_t command, int16_t argument) {
    if (selector != 1) return;
    for (int16_t m = 0; m < kMaxMixes; ++m) {
        ONE_KELMAR_SCREEN* s = GetKelmarScreen(m);
        switch (command) {
            case 13: s->flags.fetch_and(~kMixFlagEdgeBlendHUD); break;
            case 14: s->flags.fetch_or(kMixFlagEdgeBlendHUD); break;
            case 15: s->flags.fetch_and(~kMixFlagEdgeBlend); break;
            case 16: s->flags.fetch_or(kMixFlagEdgeBlend); break;
            case 17: SetPresetForEdge(m, 0, argument); break;
            case 18: SetPresetForEdge(m, 1, argument); break;
            default: return;
        }
    }
}

void SetPresetForEdge(int16_t mix, int16_t edge, int16_t preset) {
    const EDGE_BLEND_PRESET* row = GetEdgeBlendPreset(preset);
    ONE_GAMMA_SHADER* curve = GetCurrentEdgeBlendGammaShaderEdit(mix, edge);
    // Both lookups are checked before the first write, so a bad preset or edge leaves the curve as
    // it was and does not ask for a rebuild.
    if (!row || !curve) return;
    for (int p = 0; p < 4; ++p) SetGammaCurvePoint(curve, 0, p, row->points[p].x, row->points[p].y);
    // The render task rebuilds the edge textures before its next frame's drawing.
    SetUpdatedEdgeBlendedGammaTextures();
}

// Outside 0..8 the answer is 0, which is fully transparent, unlike the opaque black of entry 0.
uint32_t GetMixBackgroundColour(int16_t index) {
    if (index < 0 || index > 8) return 0;
    return theColours[index];
}

uint32_t GetMixCornerColour(int16_t corner) {
    if (corner < 0 || corner > 3) return 0;
    return cornerColours[corner];
}

// The argument is a set of bits: 1 clears the corner offsets, 2 restores the rectangle, centre,
// rotation and scale, and 3 does both. Corners are offsets from the rectangle, so all zeros means
// an undistorted picture and not one shrunk to a point.
void ResetScreenKeystonePoints(int16_t what, ONE_KELMAR_SCREEN* s) {
    if (!s) return;
    if (what & 1) {
        for (int k = 0; k < 4; ++k) {
            MixCornerX(s, k)->store(0);
            MixCornerY(s, k)->store(0);
        }
    }
    if (what & 2) {
        s->top = 200;
        s->left = 50;
        s->width = 200;
        s->height = 150;
        s->mixRotate = 0;
        s->mixCentre_x = 0;
        s->mixCentre_y = 0;
        s->keystoneScale = 1;
        s->keystoneAspectRatio = static_cast<float>(200 / 150);
    }
}

// Sets only the fields whose defaults are listed here. Corner offsets, centre, rotation and flags
// keep their values, so a full reset has to clear those itself, as ResetKelmarScreens does.
void SetKelmarScreenDefaults(ONE_KELMAR_SCREEN* s) {
    if (!s) return;
    s->top = 200;
    s->left = 50;
    // Width and height must be stored before the aspect below is worked out from them, because a
    // height of 0 there would be an integer division by zero.
    s->width = 200;
    s->height = 150;
    s->mixRawScale = 1;
    s->mixRawAspectRatio = 1;
    s->mixRawIntensity = 0;
    s->mixRawTransparency = 1;
    s->mixRawRotate = 0;
    // Integer division, as the rectangle's own aspect always was: 1 for 200 by 150.
    s->keystoneAspectRatio = static_cast<float>(s->width.load() / s->height.load());
    s->sphereInnerRadius = 10;
    s->sphereOuterRadius = 300;
    s->mixColFX = 0;
    for (int n = 1; n <= 5; ++n) MixColFXParam(s, n)->store(1);
    s->keystoneScale = 1;
}

uint8_t GetMixPositionLock(int16_t) { return mixPositionLock.load(); }
// The mix number is ignored; the lock is shared. The answer is the state after the change, as 1 or
// 0.
uint8_t SetMixPositionLock(int16_t, bool lock) {
    mixPositionLock.store(lock ? 1 : 0);
    return mixPositionLock.load();
}
uint8_t GetMixLocked() { return mixLocked.load(); }
// Any value other than 0 locks and is stored as 1, which the menu relies on when it compares with
// exactly 0 and 1 for its check marks.
void SetMixLocked(int16_t, uint8_t locked) {
    // Locked mix windows sit above the ordinary HUD windows, unlocked ones among them.
    MixHud().SetMixLayerVisibility(locked ? 1 : 0);
    mixLocked.store(locked ? 1 : 0);
}

bool BeginKelmarDrag(int32_t clickId, int16_t mix, int h, int v) {
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(mix);
    // Refuses unknown mixes and ids, 20481 among them, before touching gDrag, so a click on
    // something else leaves the drag state alone.
    if (!s || (clickId != 20480 && (clickId < 20482 || clickId > 20485))) return false;
    gDrag = KELMAR_DRAG{};
    gDrag.id = clickId;
    gDrag.mix = mix;
    gDrag.h0 = gDrag.h = h;
    gDrag.v0 = gDrag.v = v;
    if (clickId == 20480) {
        // The centre is held as a float, but a drag works in whole pixels, so any fraction is
        // dropped as soon as the drag moves it.
        gDrag.startX = static_cast<int16_t>(TruncToInt32(s->mixCentre_x.load()));
        gDrag.startY = static_cast<int16_t>(TruncToInt32(s->mixCentre_y.load()));
    } else {
        // Starts from the offset now in the record, so the corner does not jump to the pointer
        // when it is grabbed away from its middle.
        gDrag.startX = MixCornerX(s, clickId - 20482)->load();
        gDrag.startY = MixCornerY(s, clickId - 20482)->load();
    }
    return true;
}

void MoveKelmarDrag(int h, int v) {
    if (gDrag.mix < 0) return;
    gDrag.h = h, gDrag.v = v;
    ApplyKelmarDrag();
}

// Codes 28 to 31 move by one pixel left, right, up and down. The nudge goes into the start and not
// into the pointer position, so it is kept when the mouse moves again.
void KelmarDragKey(int key) {
    if (gDrag.mix < 0) return;
    switch (key) {
        case 28: --gDrag.startX; break;
        case 29: ++gDrag.startX; break;
        case 30: ++gDrag.startY; break;
        case 31: --gDrag.startY; break;
        default: return;
    }
    ApplyKelmarDrag();
}

// The default record has mix -1, which is what switches off later moves and keys. What was dragged
// stays where it is.
void EndKelmarDrag() { gDrag = KELMAR_DRAG{}; }

// The order fixes the item numbers, counted from 1 with the separator as 3, that
// DoKelmarMixLockMenuChoice switches on. A row added or moved here has to be matched there.
std::vector<MIX_LOCK_MENU_ITEM> BuildKelmarMixLockMenu() {
    return {{"Unlock Mixes", mixLocked.load() == 0},
            {"Lock Mixes", mixLocked.load() == 1},
            {"(-", false},
            {"Show Window Bar", gShowWindowBar},
            {"Show Presets", gShowPresets}};
}

// Works without a menu on the screen, as it takes only the item number. Numbers without a case,
// such as the separator's 3, change nothing.
void DoKelmarMixLockMenuChoice(int item) {
    switch (item) {
        case 1: mixLocked = 0; break;
        case 2:
            mixLocked = 1;
            MixHud().SetMixLayerVisibility(1);
            break;
        case 4: gShowWindowBar = !gShowWindowBar; break;
        case 5: gShowPresets = !gShowPresets; break;
        default: break;
    }
}

void DoKelmarMixLockMenu(int16_t, int32_t, short left, short top) {
    platform::Menu menu;
    menu.id = 2400;
    for (const MIX_LOCK_MENU_ITEM& item : BuildKelmarMixLockMenu()) {
        platform::MenuItemDef def;
        const bool separator = std::string(item.text) == "(-";
        def.text = separator ? "-" : item.text;  // the toolbox draws a lone "-" as a line
        def.enabled = !separator;
        def.mark = item.checked ? '\x12' : 0;
        menu.items.push_back(def);
    }
    platform::TbPoint at;
    at.h = left;
    at.v = top;
    const long chosen = platform::TrackPopUpMenu(menu, at, 0);
    // The high 16 bits of the result name the menu and the low 16 the item: 157286404 is menu
    // 2400, item 4, which toggles the window bar. A result for another menu id is ignored.
    if ((chosen >> 16) != 2400) return;
    DoKelmarMixLockMenuChoice(static_cast<int>(chosen & 0xFFFF));
}

// Works out the corners in output pixels with y upwards, in the order top left, bottom left,
// bottom right, top right. Only the locked and keystone types have corners here; for any other
// type the answer is false and *c is not written.
bool GetKelmarScreenCorners(const ONE_KELMAR_SCREEN* s, float W, float H, MIX_CORNERS* c) {
    if (!s || !c) return false;
    const int32_t type = s->drawMixCompositedLayersMode.load();
    if (type == kMixTypeLockedToCorners) {
        c->x[0] = 0, c->y[0] = H;
        c->x[1] = 0, c->y[1] = 0;
        c->x[2] = W, c->y[2] = 0;
        c->x[3] = W, c->y[3] = H;
        c->cx = W / 2, c->cy = H / 2;
        return true;
    }
    if (type != kMixTypeKeystone) return false;
    // The stored centre is a distance from the middle of the area, so 0, 0 keeps the screen
    // centred at any output size.
    const float cx = W / 2 + s->mixCentre_x.load(), cy = H / 2 + s->mixCentre_y.load();
    const float scale = s->keystoneScale.load();
    const float hw = s->width.load() * 0.5f * scale;
    const float hh = s->height.load() * s->keystoneAspectRatio.load() * 0.5f * scale;
    // Corner offsets are added after scaling, so one pixel of offset stays one pixel at any scale,
    // and before rotation, so they turn with the screen. In a 1920 by 1080 area a centred 200 by
    // 150 screen at scale and aspect 1 has its top left at (860, 615).
    const float px[4] = {cx - hw + s->x0.load(), cx - hw + s->x1.load(), cx + hw + s->x2.load(), cx + hw + s->x3.load()};
    const float py[4] = {cy + hh + s->y0.load(), cy - hh + s->y1.load(), cy - hh + s->y2.load(), cy + hh + s->y3.load()};
    // Clockwise about the centre.
    const double r = s->mixRotate.load(), cr = std::cos(r), sr = std::sin(r);
    for (int k = 0; k < 4; ++k) {
        // Turns each corner about the centre, with the angle in radians. At a quarter turn the top
        // left's distance (-100, 75) becomes (75, 100), where the top right was. The angle is
        // mixRotate; parameter 198 sets mixRawRotate, a different field.
        const double x = px[k] - cx, y = py[k] - cy;
        c->x[k] = static_cast<float>(cx + x * cr + y * sr);
        c->y[k] = static_cast<float>(cy - x * sr + y * cr);
    }
    c->cx = cx, c->cy = cy;
    return true;
}

void DrawOneScreenForMixWindow(ONEGLOUTPUT* area, ONE_KELMAR_SCREEN* s, int16_t mix) {
    if (!area || !s || mix < 0 || mix >= kMaxMixes) return;
    // Recorded before the corners are worked out, so it is set even for a mix whose type draws
    // nothing here.
    s->layerDisplayType = 2;
    s->layerDisplayIndex = mix;
    const float W = static_cast<float>(area->bufferRect.width), H = static_cast<float>(area->bufferRect.height);
    MIX_CORNERS c;
    if (!GetKelmarScreenCorners(s, W, H, &c)) return;
    int16_t tw = 0, th = 0;
    // Asked for before any state is set below, as it may first have to draw the composite into the
    // mix's buffer. The answer can be 0; the background and outline are then still drawn.
    const uint32_t texture = DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(mix, &tw, &th);
    const float opacity = s->mixRawTransparency.load();

    // Saves the attributes, but not the matrices, which is why each matrix stack is pushed
    // separately. Every push needs its pop at the end, so there must be no early return from here
    // on.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glViewport(area->bufferRect.x, area->bufferRect.y, area->bufferRect.width, area->bufferRect.height);
    // One unit is one pixel, with the origin at the bottom left, which matches the corners worked
    // out above.
    glOrtho(0, W, 0, H, 5, -5);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const int32_t bg = s->drawKeystoneBGColour.load();
    // 0 means no background. The upper bound keeps the index inside the colour table.
    if (bg > 0 && bg <= 8) {
        // Rectangle texturing stays on, so plain shapes bind this small texture at one fixed
        // coordinate and take their colour from the current colour.
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
        ColourWord(GetMixBackgroundColour(static_cast<int16_t>(bg)));
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; ++k) {
            glTexCoord2f(1, 1);
            glVertex2f(c.x[k], c.y[k]);
        }
        glEnd();
    }

    if (texture) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        switch (s->blendingGlitches.load()) {
            case 0: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
            case 1: glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR); break;
            default: break;
        }
        // The whole part chooses the effect, so a value such as 0.6 counts as 0 and draws the
        // picture without one.
        const int32_t fx = TruncToInt32(s->mixColFX.load());
        if (fx != 0) {
            ONEGLMOVIE& m = MixGLMovie();
            // The effect code reads its settings from a layer's parameters, so the mix's values
            // are copied into the slots a layer keeps them in: 11 for the effect, 8, 9, 10, 62 and
            // 63 for its five settings.
            m.parameters[11].value = s->mixColFX.load();
            m.parameters[8].value = s->mixColFXParam1.load();
            m.parameters[9].value = s->mixColFXParam2.load();
            m.parameters[10].value = s->mixColFXParam3.load();
            m.parameters[62].value = s->mixColFXParam4.load();
            m.parameters[63].value = s->mixColFXParam5.load();
            m.currentTexture = texture;
            m.drawTextureWidth = tw;
            m.drawTextureHeight = th;
            m.fragmentTarget = GL_FRAGMENT_PROGRAM_ARB;
            DoColourShader(static_cast<short>(area->outputIndex), &m, fx);
            // Setting up the effect can bind other textures, so the mix is bound again before it
            // is drawn.
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        }
        // The source rectangle's bottom left lands on corner 2, its top right on corner 4.
        const float qx[4] = {c.x[1], c.x[2], c.x[3], c.x[0]};
        // Starts at the bottom left corner and goes round by the bottom right, to match the order
        // q0 to q3 that SquareToQuad expects. Another order would mirror or twist the picture.
        const float qy[4] = {c.y[1], c.y[2], c.y[3], c.y[0]};
        GLfloat warp[16];
        SquareToQuad(qx, qy, warp);
        glPushMatrix();
        glMultMatrixf(warp);
        // White leaves the picture's colours as they are; only the opacity acts on it.
        glColor4f(1, 1, 1, opacity);
        glBegin(GL_QUADS);
        // Rectangle textures are addressed in texels, so the coordinates run to tw and th, while
        // the vertices are the unit square that the warp matrix spreads over the corners.
        glTexCoord2f(0, 0), glVertex2f(0, 0);
        glTexCoord2f(tw, 0), glVertex2f(1, 0);
        glTexCoord2f(tw, th), glVertex2f(1, 1);
        glTexCoord2f(0, th), glVertex2f(0, 1);
        glEnd();
        glPopMatrix();
        // Turns off whatever the effect left enabled on the further units, which would otherwise
        // colour the outline and the labels. The unit constants are consecutive, so the loop can
        // count through them.
        for (GLenum unit = GL_TEXTURE1; unit <= GL_TEXTURE3; ++unit) {
            glActiveTexture(unit);
            glDisable(GL_TEXTURE_RECTANGLE_ARB);
            glDisable(GL_TEXTURE_1D);
            glDisable(GL_TEXTURE_2D);
        }
        // Unit 0 has to be active again before the next lines, since enabling and binding act on
        // the active unit only.
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    if (s->flags.load() & kMixFlagShowOutline) {
        // Outline and both diagonals, then the four corner handles.
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
        glColor4f(1, 1, 1, 1);
        glLineWidth(1);
        glBegin(GL_LINE_LOOP);
        // The loop closes itself from 1 back to 0. The path 0, 1, 2, 3, 0 is the outline, 0 to 2
        // and 3 to 1 are the diagonals, and the step from 2 to 3 between them runs over an edge
        // already drawn.
        for (int k : {0, 1, 2, 3, 0, 2, 3, 1}) {
            glTexCoord2f(1, 1);
            glVertex2f(c.x[k], c.y[k]);
        }
        glEnd();
        // The label (drags the whole screen) and the corner handles, through the interface kit.
        char label[32];
        // Mixes count from 0 inside and from 1 for the user, so mix 0 reads "Mix 1".
        std::snprintf(label, sizeof label, "Mix %d", mix + 1);
        MixHudKit().DrawColouredGLTextUsingTextureClickBox(
            103, 3, 0xFFFFFFFF, 0x191919CC, 0x19FF19FF, label, static_cast<int16_t>(c.cx - 60),
            static_cast<int16_t>(c.cy - 10), 120, 20, kClickMixLabel, mix, 0);
        // Each handle is 20 pixels square with its middle on the corner, hence the 10 taken off
        // both ways. Its click id rises with k, so the id alone tells which corner was hit.
        for (int k = 0; k < 4; ++k)
            MixHudKit().DrawTexturedGLRectWithClickBox(0, kMixHandleImage, static_cast<int16_t>(c.x[k] - 10),
                                                       static_cast<int16_t>(c.y[k] - 10), 20, 20, cornerColours[k],
                                                       kClickMixCorner1 + k, mix, 0);
    }
    // Each stack is popped under its own matrix mode. The attributes come last, as they also bring
    // back the caller's matrix mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// Writes the fields one at a time because a record of atomics cannot be assigned as a whole. It
// also ends any drag and puts both locks back on.
void ResetKelmarScreens() {
    for (auto& s : theScreens) {
        s.flags = 0;
        s.drawMixCompositedLayersMode = 0;
        s.drawMixCompositedEdgeBlendMode = 0;
        s.drawMixBGColour = 0;
        s.drawKeystoneBGColour = 0;
        s.blendingGlitches = 0;
        s.mixRenderBufferSize = 0;
        s.mixRenderPBufferWidth = 0;
        s.mixRenderPBufferHeight = 0;
        s.mixOffscreenRendering = 0;
        s.mixXOffsetPosition = 0;
        s.mixYOffsetPosition = 0;
        s.edgeBlendLeftSize = 0;
        s.edgeBlendRightSize = 0;
        s.edgeBlendTopSize = 0;
        s.edgeBlendBottomSize = 0;
        s.mixCentre_x = 0;
        s.mixCentre_y = 0;
        s.mixRotate = 0;
        s.dmxControlScreen = 0;
        for (int k = 0; k < 4; ++k) {
            MixCornerX(&s, k)->store(0);
            MixCornerY(&s, k)->store(0);
        }
        s.layerDisplayType = 0;
        s.layerDisplayIndex = 0;
        // Comes after the zeros because it puts in the defaults that are not zero, such as scale,
        // opacity and rectangle size.
        SetKelmarScreenDefaults(&s);
        for (auto& slot : s.parameterSlots) {
            slot.value = 0;
            slot.fadeType = 0;
            slot.fadeEntry = ONEORVANEIIICUEPARAMETER{};
            // Equal to the slot's value, so the next fade step sees no change. A different number
            // here would make it apply the slot's 0 over the defaults just set, a scale of 0 for
            // instance.
            slot.previousValue = 0;
            slot.changeCounter = 0;
        }
    }
    mixPositionLock = 1;
    mixLocked = 1;
    gShowWindowBar = true;
    gShowPresets = false;
    gDrag = KELMAR_DRAG{};
}

// Prepares the mix's colour effect for a caller that brings its own layer record, output and
// shader target. It draws nothing itself: the caller draws afterwards, with the texture already
// bound.
void RunMixScreenColourFX(ONEGLMOVIE& m, const ONE_KELMAR_SCREEN* screen, uint32_t texture, int16_t width,
                          int16_t height, int16_t output, uint32_t fragmentTarget) {
    const int32_t fx = TruncToInt32(screen->mixColFX.load());
    // Without an effect nothing is touched, not even the texture binding, so the caller must have
    // bound the texture itself.
    if (fx == 0) return;
    // These slots must stay the same as those filled in DrawOneScreenForMixWindow, or an effect
    // would look different in the two places.
    m.parameters[11].value = screen->mixColFX.load();
    m.parameters[8].value = screen->mixColFXParam1.load();
    m.parameters[9].value = screen->mixColFXParam2.load();
    m.parameters[10].value = screen->mixColFXParam3.load();
    m.parameters[62].value = screen->mixColFXParam4.load();
    m.parameters[63].value = screen->mixColFXParam5.load();
    m.currentTexture = texture;
    m.drawTextureWidth = width;
    m.drawTextureHeight = height;
    m.fragmentTarget = fragmentTarget;
    DoColourShader(output, &m, fx);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
}

}  // namespace orv
