/*
 * Draws the model editor's page and carries out its clicks. The page draws boxes that carry a
 * click id, the configuration number and, for group rows, the group number; HUDClickModelEditor
 * takes the same three values, opens a menu or follows a drag, and writes the result into the
 * configuration. The next draw of the page, with its live preview, then shows the change. Two
 * shared numbers, the edited configuration and the edited group, tell the menu tables whose
 * settings to check-mark, so they have to be set before a menu opens.
 */
#include "models/model_editor_controls.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "control/modifiers.h"
#include "core/logs.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/gl_widgets.h"
#include "hud/kit/scroll_views.h"
#include "models/model_convert.h"
#include "models/model_editor.h"
#include "models/model_settings.h"
#include "models/model_slots.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/fonts.h"
#include "shell/message_window.h"
#include "shell/prefsdialog.h"

namespace orv {

namespace {

// Which configuration the page shows and edits. Atomic, since clicks write it while drawing reads
// it.
std::atomic<uint32_t> gCurrentEditModel{0};
// Read by the texture mapping table to find whose winding to check-mark; it isn't held to the
// valid range here, so readers must test it.
std::atomic<uint32_t> gCurrentEditingGroup{0};

constexpr uint32_t D = kAttrKeyDefault, X = kAttrKeyDisabled, C = kAttrKeyChecked;

// The values are choice codes for ApplyModelGroupSetting, not display modes: 30 sets mode 20 and 5
// sets mode 1. Check marks are set by row position, so moving a row means changing
// GetModelGroupSettingsKeysAutoInit as well.
PREFS_ATTRIBUTE_KEY_VALUE gGroupSettings[] = {
    {"overide off", "overide off", 1, 0},
    {"overide to mix 1", "overide to mix 1", 30, 0},
    {"overide to grey line", "overide to grey line", 5, 0},
    {"", "", 999999, X},
    {"green outline on", "show green outline", 50, 0},
    {"", "", 999999, X},
    {"axis", "show xyz axis", 100, 0},
};
// Except for 150, which toggles the winding, these values are stored as the group's mapping and
// read back by the drawing code. Since a group holds a single mapping, choosing one flip replaces
// the other, or a projection.
PREFS_ATTRIBUTE_KEY_VALUE gTextureMapping[] = {
    {"use file", "usefile texture coords", 0, D},
    {"grouplinearX", "Group fit Linear X", 10, 0},
    {"grouplinearY", "Group fit Linear Y", 11, 0},
    {"grouplinearZ", "Group fit Linear Z", 12, 0},
    {"", "", 999999, X},
    {"flipU", "flip U coords", 50, 0},
    {"flipV", "flip V coords", 51, 0},
    {"", "", 999999, X},
    {"flipWind", "flip winding", 150, 0},
};
// The values are stored straight into the camera mode, so they have to equal kModelCameraNormal
// and kModelCameraLookAt.
const PREFS_ATTRIBUTE_KEY_VALUE kCameraModes[] = {{"normal", "normal", 0, D}, {"lookat", "lookat", 20, 0}};

// The group-name table, made anew on each call.
std::vector<std::string> gGroupNameTexts;
// The rows point into the strings above, so the two vectors have to be cleared and rebuilt
// together.
std::vector<PREFS_ATTRIBUTE_KEY_VALUE> gGroupNameRows;

// Changes the check bit only, so a row's default or disabled mark survives.
void Check(PREFS_ATTRIBUTE_KEY_VALUE& row, bool on) {
    row.flags = on ? (row.flags | C) : (row.flags & ~C);
}

// The drags: camera rotation z, x, y (1 per pixel; z and y held to ±1440), field of view (0.1),
// translation x, y, z (0.01).
struct DragDef {
    uint32_t id;
    // Minimum and maximum both 0 mean that the drag has no limits.
    float step, minimum, maximum;
};
constexpr DragDef kDrags[] = {
    {22277, 1.0f, -1440.0f, 1440.0f}, {22278, 1.0f, 0.0f, 0.0f},  {22279, 1.0f, -1440.0f, 1440.0f},
    {22281, 0.1f, 0.0f, 0.0f},        {22282, 0.01f, 0.0f, 0.0f}, {22283, 0.01f, 0.0f, 0.0f},
    {22284, 0.01f, 0.0f, 0.0f},
};

// The pointer leads into the configuration itself, so a drag changes the live value and the
// preview follows while the mouse is still down.
float* DragTarget(ONE_MODEL_EDITOR_CONFIG* c, uint32_t id) {
    switch (id) {
    case 22277: return &c->cameraRotateZ;
    case 22278: return &c->cameraRotateX;
    case 22279: return &c->cameraRotateY;
    case 22281: return &c->fieldOfView;
    case 22282: return &c->cameraTranslate[0];
    case 22283: return &c->cameraTranslate[1];
    case 22284: return &c->cameraTranslate[2];
    default: return nullptr;
    }
}

// Gives an empty rectangle five pixels to the right of the click, in global coordinates, for a
// pop-up to open at.
Rect MenuRectAtClick(int16_t output) {
    float x = 0, y = 0;
    GetMultiHUDLastClick(output, &x, &y);
    int32_t outputHeight = 0;
    GetMultiHUDOutputSize(output, nullptr, &outputHeight);
    Point p;
    p.h = static_cast<short>(x);
    // Clicks are measured from the bottom of the output, the toolbox counts from the top: in an
    // output 800 high, a click at y = 700 becomes v = 100.
    p.v = static_cast<short>(static_cast<float>(outputHeight) - y);
    const Point g = MultiHUDOutputToGlobal(output, p);
    Rect r{};
    r.left = r.right = static_cast<short>(g.h + 5);
    r.top = r.bottom = g.v;
    return r;
}

// `value` carries the current setting in and the choice out. Callers use it only when the result
// is true, so a dismissed menu leaves the configuration unchanged.
bool Menu(int16_t output, AttributeKeysAccessor table, int* value) {
    const Rect where = MenuRectAtClick(output);
    // Selector 4 sets the tables' check marks from the edited configuration; the pop-up then
    // reads the rows with selector 0.
    unsigned long count = 0;
    table(4, &count);
    return SimpleMenuFromAttributeAutoInit(table, 0, value, &where) != 0;
}

// For rows built on the spot. The caller has to keep the rows and their texts alive until the menu
// closes.
bool MenuRows(int16_t output, const PREFS_ATTRIBUTE_KEY_VALUE* rows, unsigned long count, int* value) {
    const Rect where = MenuRectAtClick(output);
    return SimpleMenuFromAttributeKeys(rows, count, 0, value, &where) != 0;
}

// The model menu: "%d - %s" per slot.
bool ModelMenu(int16_t output, int* value) {
    // Declared before the rows because they will point into it. The lock is held just while the
    // names are copied.
    std::vector<std::string> texts;
    auto lock = LockOBJModelSwap();
    std::vector<PREFS_ATTRIBUTE_KEY_VALUE> rows;
    texts.reserve(kNumOBJModels);
    for (int32_t n = 0; n < kNumOBJModels; ++n) {
        char text[128];
        std::snprintf(text, sizeof text, "%d - %.100s", n + 1, GetOBJModelName(static_cast<short>(n)));
        texts.emplace_back(text);
    }
    // A menu can stay open for a long time; holding the lock across it would block any swap of the
    // models until the user chose.
    lock.unlock();
    // Runs only once all texts are in place, so no later growth of the vector can move a string
    // that a row points to. Labels count from 1, values from 0.
    for (int32_t n = 0; n < kNumOBJModels; ++n) {
        PREFS_ATTRIBUTE_KEY_VALUE row;
        row.keyText = row.menuText = texts[static_cast<size_t>(n)].c_str();
        row.value = n;
        rows.push_back(row);
    }
    return MenuRows(output, rows.data(), rows.size(), value);
}

// Follows the mouse until it is released and doesn't return before that. Each new value is worked
// out from the value at the start, not from the previous one, so rounding errors don't add up and
// going back to the origin restores the start.
void Drag(int16_t, ONE_MODEL_EDITOR_CONFIG* c, uint32_t id) {
    const PARAM_LOOKUP* row = ModelEditorDragRow(static_cast<unsigned long>(GetModelEditorConfigNumber(c)), id);
    if (!row || !row->value) return;
    const float start = *row->value;
    const platform::TbPoint origin = platform::MouseGlobal();
    MOUSE_NUDGE nudge;
    // The bound ends the loop even if the release of the button is never reported.
    for (int guard = 0; guard < 1000000; ++guard) {
        GetMouseMoveFromEvent(&nudge);
        if (nudge.ended) break;
        if (!nudge.changed) continue;
        // Left and down arrows raise the value a step, right and up lower it.
        const float down = static_cast<float>(nudge.mouse.v - origin.v) - nudge.x1 - nudge.y1;
        *row->value = ModelEditorDragValue(*row, start, down);
        // Pauses after each change, which holds the updates to about a hundred per second and
        // leaves time for the drawing.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

uint32_t GetCurrentEditModel() { return gCurrentEditModel.load(); }
// A number out of range is ignored rather than clamped; the returned value tells the caller which
// configuration is really being edited.
uint32_t SetCurrentEditModel(unsigned long n) {
    if (n < static_cast<unsigned long>(kModelEditorConfigs)) gCurrentEditModel.store(static_cast<uint32_t>(n));
    return gCurrentEditModel.load();
}
// Operations 1 and 4 read, 2 and 3 write and return the new value; any other gives 0, which can't
// be told apart from group 0.
uint32_t CurrentModelEditingGroup(unsigned long op, unsigned long value) {
    if (op == 1 || op == 4) return gCurrentEditingGroup.load();
    if (op == 2 || op == 3) {
        gCurrentEditingGroup.store(static_cast<uint32_t>(value));
        return static_cast<uint32_t>(value);
    }
    return 0;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetModelGroupSettingsKeysAutoInit(unsigned long selector, unsigned long* count) {
    // Marks are refreshed only on selector 4, which Menu sends before opening the pop-up. Other
    // selectors return the rows with the marks of the last refresh.
    if (selector == 4) {
        const ONE_MODEL_EDITOR_CONFIG* c = GetModelEditorConfig(GetCurrentEditModel());
        Check(gGroupSettings[0], c && c->displayOverride == 0);
        // 20 is the mode value of "mix 1" in the display-mode table; the row's own value, 30, is
        // never stored.
        Check(gGroupSettings[1], c && c->displayOverride == 20);
        Check(gGroupSettings[2], c && c->displayOverride == 1);
        Check(gGroupSettings[4], c && (c->displayFlags & 1));
        Check(gGroupSettings[6], c && c->axisGrid);
    }
    if (count) *count = std::size(gGroupSettings);
    return gGroupSettings;
}

// Only the winding row gets a check mark, because it is a switch separate from the mapping; the
// mapping reaches the menu as the current value.
const PREFS_ATTRIBUTE_KEY_VALUE* GetModelTextureMappingKeysAutoInit(unsigned long selector, unsigned long* count) {
    if (selector == 4) {
        const ONE_MODEL_EDITOR_CONFIG* c = GetModelEditorConfig(GetCurrentEditModel());
        const uint32_t g = CurrentModelEditingGroup(1, 0);
        // The group number is tested before it is used as an index, since CurrentModelEditingGroup
        // accepts whatever it is given.
        Check(gTextureMapping[8], c && g < static_cast<uint32_t>(kModelEditorGroups) && c->groupWinding[g] != 0);
    }
    if (count) *count = std::size(gTextureMapping);
    return gTextureMapping;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetModelCameraModeKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(kCameraModes);
    return kCameraModes;
}

// Reads the model's group list, so a caller must hold the model swap lock during the call. The
// result stays valid until the next call, which clears both vectors; with no model the count is 0
// and the rows must not be read.
const PREFS_ATTRIBUTE_KEY_VALUE* GetCurrentModelGroupNameKeysAutoInit(unsigned long, unsigned long* count) {
    gGroupNameTexts.clear();
    gGroupNameRows.clear();
    const ONE_OBJ_MODEL* slot = GetOBJModel(GetCurrentEditModel());
    if (slot && slot->model) {
        uint32_t n = 0;
        // Names are cut to 50 characters. All are stored before the first row is built, because
        // growing the vector can move short strings and leave rows pointing at old memory.
        for (const _GLMgroup* g = slot->model->groups; g; g = g->next) gGroupNameTexts.push_back(g->name.substr(0, 50));
        for (const std::string& t : gGroupNameTexts) {
            PREFS_ATTRIBUTE_KEY_VALUE row;
            row.keyText = row.menuText = t.c_str();
            row.value = static_cast<int32_t>(n++);
            gGroupNameRows.push_back(row);
        }
    }
    if (count) *count = gGroupNameRows.size();
    return gGroupNameRows.data();
}

// Works on the whole configuration. The first three choices exclude one another, while the outline
// and the axis grid switch independently of them and of each other.
void ApplyModelGroupSetting(unsigned long config, int32_t choice) {
    ONE_MODEL_EDITOR_CONFIG* c = GetModelEditorConfig(config);
    if (!c) return;
    switch (choice) {
    case 1: c->displayOverride = 0; break;
    case 30: c->displayOverride = 20; break;
    case 5: c->displayOverride = 1; break;  // the "line" mode
    case 50: c->displayFlags ^= 1; break;
    case 100: c->axisGrid = !c->axisGrid; break;
    default: break;
    }
}

void ApplyModelTextureMapping(unsigned long config, unsigned long group, int32_t choice) {
    ONE_MODEL_EDITOR_CONFIG* c = GetModelEditorConfig(config);
    if (!c || group >= static_cast<unsigned long>(kModelEditorGroups)) return;
    // Noted here as well as in the click handler, so a direct call also leaves the group as the
    // edited one.
    CurrentModelEditingGroup(2, group);
    // The winding is switched without touching the mapping, so a group can have a linear
    // projection and reversed winding together.
    if (choice == 150) c->groupWinding[group] = !c->groupWinding[group];
    else c->groupTextureMapping[group] = choice;
}

// Combines a drag's limits with the address of the value it changes. An unknown id or
// configuration gives null.
const PARAM_LOOKUP* ModelEditorDragRow(unsigned long config, uint32_t id) {
    // One row per thread, overwritten by each call: the returned pointer describes the requested
    // drag only until the same thread asks again.
    static thread_local PARAM_LOOKUP row;
    ONE_MODEL_EDITOR_CONFIG* c = GetModelEditorConfig(config);
    if (!c) return nullptr;
    for (const DragDef& d : kDrags)
        if (d.id == id) {
            row = PARAM_LOOKUP{};
            row.id = id;
            row.value = DragTarget(c, id);
            row.step = d.step;
            row.minimum = d.minimum;
            row.maximum = d.maximum;
            return &row;
        }
    return nullptr;
}

// A rotation at 1430 dragged 20 pixels down would reach 1450 and is held at 1440. The field of
// view at 45 dragged 50 pixels down gains 50 × 0.1 and becomes 50, with no limit applied.
float ModelEditorDragValue(const PARAM_LOOKUP& row, float start, float pixelsDown) {
    float v = start + row.step * pixelsDown;
    if (row.minimum != 0.0f || row.maximum != 0.0f) v = std::clamp(v, row.minimum, row.maximum);
    // Falls back to the value at the start of the drag, so an unusable number never reaches the
    // configuration.
    return std::isfinite(v) ? v : start;
}

// The single entry for all clicks of the page. Ids and numbers have to agree with the boxes drawn
// by DrawModelEditorPage, so a change in one needs the same change in the other.
void HUDClickModelEditor(MULTI_HUD_SCREENS* window, short output, EventRecord* event, long clickId, long value1,
                         long value2, CGRect* rect) {
    if (clickId < kFirstModelEditorClick || clickId > kLastModelEditorClick) return;
    // Values from click boxes are checked: a configuration is 0..19, a group 0..1023.
    if (value1 < 0 || value1 >= kModelEditorConfigs) return;
    ONE_MODEL_EDITOR_CONFIG* c = GetModelEditorConfig(static_cast<unsigned long>(value1));
    // Only the group rows need a valid group, so its test is left to those cases; the others go on
    // with index 0 and never use it.
    const bool groupOk = value2 >= 0 && value2 < kModelEditorGroups;
    const auto g = static_cast<size_t>(groupOk ? value2 : 0);
    const auto id = static_cast<uint32_t>(clickId);
    int value = 0;
    switch (id) {
    case 22273:
        // The menu lists the names of the model slots, but the choice selects the configuration of
        // the same number. It doesn't change which slot a configuration shows.
        value = static_cast<int>(GetCurrentEditModel());
        if (ModelMenu(output, &value)) SetCurrentEditModel(static_cast<unsigned long>(value));
        return;
    case 22274:
        InitialiseAndLoadOBJModels();
        WaitMessage(6, "");
        return;
    case 22275:
        ConvertModelToExactMap(c);
        return;
    case 22277:
    case 22278:
    case 22279:
    case 22281:
    case 22282:
    case 22283:
    case 22284: Drag(output, c, id); return;
    case 22291:
        if (!groupOk) return;
        value = c->groupDisplayMode[g];
        if (Menu(output, &GetModelShaderPixelKeysAutoInit, &value)) c->groupDisplayMode[g] = value;
        return;
    case 22292:
        if (!groupOk) return;
        // Has to come before the menu opens: the winding check mark is taken from the group noted
        // here.
        CurrentModelEditingGroup(2, g);
        value = c->groupTextureMapping[g];
        if (Menu(output, &GetModelTextureMappingKeysAutoInit, &value))
            ApplyModelTextureMapping(static_cast<unsigned long>(value1), g, value);
        return;
    case 22294:
    case 22295:
    case 22296:
    case 22297:
    case 22298:
    case 22299:
    case 22300:
        if (!groupOk) return;
        // Ids 22294 to 22300 map to sources 0 to 6 in the order of the drawing code, so 22297 is
        // index 3, the rotation about x.
        value = c->groupSources[id - 22294][g];
        if (Menu(output, &GetGCControllerParamKeysAutoInit, &value)) c->groupSources[id - 22294][g] = value;
        return;
    case 22301:
        // No row has the value 0, so the menu starts without a current entry; the states show as
        // check marks instead.
        value = 0;
        if (Menu(output, &GetModelGroupSettingsKeysAutoInit, &value))
            ApplyModelGroupSetting(static_cast<unsigned long>(value1), value);
        return;
    // Field of view has the lowest id but the last place in the array, hence the special case:
    // 22303 goes to index 6, 22304 to 22309 go to 0 to 5.
    case 22303:
    case 22304:
    case 22305:
    case 22306:
    case 22307:
    case 22308:
    case 22309: {
        // Field of view, rotation x, y, z, translation x, y, z.
        int32_t& source = id == 22303 ? c->cameraSources[6] : c->cameraSources[id - 22304];
        value = source;
        if (Menu(output, &GetGCControllerParamKeysAutoInit, &value)) source = value;
        return;
    }
    case 22310:
    case 22311: {
        unsigned long count = 0;
        const PREFS_ATTRIBUTE_KEY_VALUE* rows = nullptr;
        {
            // The table copies the names: the menu then runs without holding the models.
            const auto lock = LockOBJModelSwap();
            rows = GetCurrentModelGroupNameKeysAutoInit(0, &count);
        }
        // Starting from -1 matches no group, and the range is checked again before the row is
        // read.
        value = -1;
        // The name is stored, not the position. The camera looks the group up by name on each
        // draw, so the choice still holds after a reload that reorders the groups.
        if (count && MenuRows(output, rows, count, &value) && value >= 0 && static_cast<unsigned long>(value) < count)
            (id == 22310 ? c->lookAtFrom : c->lookAtTo) = rows[value].keyText;
        return;
    }
    case 22312:
        value = c->cameraMode;
        if (Menu(output, &GetModelCameraModeKeysAutoInit, &value)) c->cameraMode = value;
        return;
    case 22317: HUDClickScrollView(window, output, event, clickId, value1, value2, rect); return;
    default: return;
    }
}

namespace {

constexpr int16_t kFont = 91;
constexpr uint32_t kText = 0xFFFFFFFF, kFill = 0x262633FF, kOutline = 0x7F7F7FFF, kLabel = 0xB2B2B2FF;

// The id and the two numbers come back to HUDClickModelEditor as the click id, the configuration
// and the group.
void Button(const char* text, float x, float y, float w, int32_t id, int32_t v1, int32_t v2) {
    DrawColouredGLTextUsingTextureClickBox(kFont, kGLTextFill | kGLTextOutline | kGLTextRaised, kText, kFill, kOutline,
                                           text, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                           static_cast<int16_t>(w), 16, id, v1, v2);
}

// Takes the output as well, for its mouse test; otherwise its id and numbers are used as in
// Button.
void Pulldown(int16_t output, const char* text, float x, float y, float w, int32_t id, int32_t v1, int32_t v2) {
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, text, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                                            static_cast<int16_t>(w), 16, kFont, kFont, id, v1, v2);
}

void Label(const char* text, float x, float y, float w) {
    DrawColouredGLTextUsingTexture(kFont, 0, kLabel, 0, 0, text, x, y, w, 16);
}

// Finds the menu text for a stored value, such as "layer 3" for mode 102, and gives `none` when no
// row fits. It asks with selector 0, so drawing never disturbs check marks, and skips disabled
// rows because headings share the value 0 with a real mode.
const char* KeyOf(AttributeKeysAccessor table, int32_t value, const char* none) {
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = table(0, &n);
    for (unsigned long i = 0; i < n; ++i)
        if (rows[i].value == value && !(rows[i].flags & X)) return rows[i].menuText ? rows[i].menuText : none;
    return none;
}

}  // namespace

// Each output has its own scroll position. The result is a reference because the slider changes it
// in place; an invalid output gets a shared dummy, so writing to it is still allowed.
int32_t& ModelEditorPageFirstGroup(int16_t output) {
    static std::array<int32_t, kMultiHudOutputs> first{};
    static int32_t none = 0;
    if (output < 0 || output >= kMultiHudOutputs) return none;
    return first[static_cast<size_t>(output)];
}

// Coordinates grow upwards, so the layout starts near the top and goes down by subtracting from y.
// Everything is built again from the configuration on each call; only the scroll position is kept.
void DrawModelEditorPage(ONEGLOUTPUT* o, float W, float H) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    const uint32_t m = GetCurrentEditModel();
    ONE_MODEL_EDITOR_CONFIG* c = GetModelEditorConfig(m);
    if (!c) return;
    const auto v1 = static_cast<int32_t>(m);
    char text[160];
    float y = H - 92;
    std::snprintf(text, sizeof text, "%u - %.60s", m + 1, GetOBJModelName(static_cast<short>(m)));
    Pulldown(output, text, 10, y, 200, 22273, v1, 0);
    Button("reload", 216, y, 60, 22274, v1, 0);
    Button("convert", 282, y, 70, 22275, v1, 0);
    Pulldown(output, "options", 358, y, 90, 22301, v1, 0);
    Pulldown(output, KeyOf(&GetModelCameraModeKeysAutoInit, c->cameraMode, "normal"), 454, y, 80, 22312, v1, 0);

    // The camera values, dragged up and down, each with its controller source beneath it.
    y -= 20;
    struct DragBox {
        const char* format;
        float value;
        int32_t id;
        int32_t sourceId;
        int32_t source;
    };
    // Boxes follow the order of the drag ids, z, x, y, while the sources are stored as x, y, z.
    // That is why the first box pairs source id 22306 with index 2.
    const DragBox drags[] = {{"rz %.0f", c->cameraRotateZ, 22277, 22306, c->cameraSources[2]},
                             {"rx %.0f", c->cameraRotateX, 22278, 22304, c->cameraSources[0]},
                             {"ry %.0f", c->cameraRotateY, 22279, 22305, c->cameraSources[1]},
                             {"fov %.1f", c->fieldOfView, 22281, 22303, c->cameraSources[6]},
                             {"x %.2f", c->cameraTranslate[0], 22282, 22307, c->cameraSources[3]},
                             {"y %.2f", c->cameraTranslate[1], 22283, 22308, c->cameraSources[4]},
                             {"z %.2f", c->cameraTranslate[2], 22284, 22309, c->cameraSources[5]}};
    float x = 10;
    // Boxes are 72 wide and 76 apart, so the seven start at 10, 86 and so on up to 466.
    for (const DragBox& d : drags) {
        std::snprintf(text, sizeof text, d.format, static_cast<double>(d.value));
        Button(text, x, y, 72, d.id, v1, 0);
        std::snprintf(text, sizeof text, "src %s", KeyOf(&GetGCControllerParamKeysAutoInit, d.source, "off"));
        Pulldown(output, text, x, y - 18, 72, d.sourceId, v1, 0);
        x += 76;
    }
    y -= 38;
    std::snprintf(text, sizeof text, "from %.40s", c->lookAtFrom.empty() ? "-" : c->lookAtFrom.c_str());
    Pulldown(output, text, 10, y, 180, 22310, v1, 0);
    std::snprintf(text, sizeof text, "to %.40s", c->lookAtTo.empty() ? "-" : c->lookAtTo.c_str());
    Pulldown(output, text, 196, y, 180, 22311, v1, 0);

    // Two rows per group: its name, display mode and texture mapping; then its controller sources
    // for translation x, y, z, rotation x, y, z and brightness. The list scrolls by its slider.
    const float previewW = std::max(120.0f, W * 0.38f);
    const float listRight = W - previewW - 20;
    y -= 24;
    Label("groups", 10, y, 100);
    const ONE_OBJ_MODEL* slot = GetOBJModel(m);
    const GLMmodel* model = slot ? slot->model : nullptr;
    const float listTop = y - 2, listBottom = 24;
    constexpr float kGroupHeight = 38;
    if (!model) {
        Label("no model", 10, y - 20, 200);
    } else {
        // Groups beyond the configuration's tables have no settings to edit, so the list stops at
        // 1024.
        const auto groups = static_cast<int32_t>(std::min<uint32_t>(model->numgroups, kModelEditorGroups));
        // With H = 800 the list runs from 24 to 624, and 600 / 38 gives 15 groups. At least 1 is
        // kept for the slider even when the window is too low.
        const int32_t shown = std::max(1, static_cast<int32_t>((listTop - listBottom) / kGroupHeight));
        int32_t& first = ModelEditorPageFirstGroup(output);
        // Clamped on every draw, since a newly loaded model may have fewer groups than the scroll
        // position assumes; the inner maximum keeps the upper limit from going below 0.
        first = std::clamp(first, 0, std::max(0, groups - shown));
        const float rowRight = listRight - 20;
        const float col = std::max(80.0f, (rowRight - 130) / 2);
        const float sourceW = std::max(40.0f, (rowRight - 14) / 7);
        static const char* const kSourceNames[7] = {"tx", "ty", "tz", "rx", "ry", "rz", "br"};
        int32_t n = 0;
        y = listTop;
        for (const _GLMgroup* g = model->groups; g && n < groups; g = g->next, ++n) {
            // Groups above the scroll position still count, because n is the index into the
            // configuration's tables and the number sent with each click.
            if (n < first) continue;
            // Ends the list before a group that would cross the bottom edge. The steps of 18, 18
            // and 2 below add up to kGroupHeight and must go on doing so, or the count given to
            // the slider would be wrong.
            if (y - kGroupHeight < listBottom) break;
            y -= 18;
            std::snprintf(text, sizeof text, "%.24s", g->name.c_str());
            Label(text, 10, y, 120);
            Pulldown(output, KeyOf(&GetModelShaderPixelKeysAutoInit, c->groupDisplayMode[static_cast<size_t>(n)], "white"),
                     130, y, col - 4, 22291, v1, n);
            Pulldown(output,
                     KeyOf(&GetModelTextureMappingKeysAutoInit, c->groupTextureMapping[static_cast<size_t>(n)],
                           "usefile texture coords"),
                     130 + col, y, col - 4, 22292, v1, n);
            y -= 18;
            for (int k = 0; k < 7; ++k) {
                std::snprintf(text, sizeof text, "%s %s", kSourceNames[k],
                              KeyOf(&GetGCControllerParamKeysAutoInit,
                                    c->groupSources[static_cast<size_t>(k)][static_cast<size_t>(n)], "off"));
                // The ids run on from 22294 in the order of the labels; the click handler
                // subtracts the same base to find the source.
                Pulldown(output, text, 14 + static_cast<float>(k) * sourceW, y, sourceW - 2, 22294 + k, v1, n);
            }
            y -= 2;
        }
        // Receives the address of the scroll position, so dragging the slider changes the first
        // group shown for this output.
        DrawGLVerticalSlider(0, static_cast<int16_t>(listRight - 16), static_cast<int16_t>(listBottom), 16,
                             static_cast<int16_t>(listTop - listBottom), 0, groups, shown, &first,
                             static_cast<uint32_t>(output), 22317, v1, 0);
    }

    // The live preview of the edited configuration.
    const HUD_DRAW_STATE& ds = GetHudDrawState(output);
    const float px = W - previewW - 10, py = 24, ph = std::max(40.0f, H - 154 - py);
    DrawColouredGLTextUsingTexture(kFont, kGLTextFill | kGLTextOutline, kText, 0x000000FF, kOutline, "", px - 1,
                                   py - 1, previewW + 2, ph + 2);
    // A scale of zero or less is taken as 1, so the preview can't shrink to nothing.
    const float s = ds.scale > 0 ? ds.scale : 1.0f;
    // The page is laid out in unscaled units, but GL viewports are in window pixels. With scale 2
    // and the output at x = 0, a preview at 610 starts at pixel 1220.
    const ORV_VIEWPORT vp{ds.viewport.x + px * s, ds.viewport.y + py * s, previewW * s, ph * s};
    // Clearing ignores the viewport and obeys only the scissor box. Without it the depth of the
    // whole window would be wiped, not just the preview's.
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawOneModelForEditorPanel(c, vp);
    // The rest of the page is flat and drawn in order with blending, so depth test and culling go
    // off and the usual alpha blending is set again after the model.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ResetSubClipRect(output);
}

void LoadModelEditorSettings() { LoadModelEditorConfigs(); }
void SaveModelEditorSettings() { SaveModelEditorConfigs(); }

// Goes back to the first configuration and group. The configurations themselves and the scroll
// positions stay as they are; ResetModelEditorConfigs clears the former.
void ResetModelEditorControls() {
    gCurrentEditModel.store(0);
    gCurrentEditingGroup.store(0);
}

}  // namespace orv
