/*
 * Draws the inputs window for an output and turns clicks on it into changes of the general
 * controllers, the note controllers and the motion settings. Drawing gives a button its click id
 * and two values; HUDClickInputs gets them back, handles tabs and paging itself and passes the
 * rest by id range to a page's handler, so the numbers used when drawing must match those
 * handlers. Which tab and row show is kept in atomics, because the render task draws while the
 * main thread handles clicks. Handlers that need a value open an editor or pop-up first and store
 * the result only when it was accepted.
 */
#include "control/inputs_hud.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/modifiers.h"
#include "control/motion_settings.h"
#include "core/prefs.h"
#include "core/util.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/multi_hud.h"
#include "platform/toolbox/toolbox.h"
#include "shell/prefsdialog.h"
#include "shell/window/DialogItems.h"

namespace orv {

namespace {

constexpr int16_t kFont = 96;
constexpr int16_t kRowHeight = 16;
constexpr int16_t kWidth = 640, kHeight = 420;
constexpr int16_t kTabWidth = 100, kTabHeight = 20;
constexpr int kGCRowsPerPage = 10;
constexpr int kNoteRowsPerPage = 16;

constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kFill = 0x33404DFF;
constexpr uint32_t kFillOn = 0x2E8B57FF;
constexpr uint32_t kFillTab = 0x4C6680FF;
constexpr uint32_t kOutline = 0x7F99B2FF;
constexpr uint32_t kLabel = 0xB2C8DCFF;

// View state of each output, indexed by output number, so two outputs can show different tabs and
// pages. Check the number with ValidOutput before indexing.
std::array<std::atomic<int32_t>, kMultiHudOutputs> gTab{};
std::array<std::atomic<int32_t>, kMultiHudOutputs> gFirstRow{};
// Set by a click on a control tab and cleared by a click on a live input's tab; gTab keeps its
// value meanwhile.
std::array<std::atomic<bool>, kMultiHudOutputs> gControlTabShown{};
// Holds the key of a registry row, not its position in the tab bar, so keys may have gaps.
std::atomic<int32_t> InputSelectedType{0};


// Callers run this before casting to size_t, where a negative output would turn into a huge index.
bool ValidOutput(int16_t o) { return o >= 0 && o < kMultiHudOutputs; }

void Button(const char* text, int16_t x, int16_t y, int16_t w, uint32_t fill, long id, long v1, long v2,
            uint32_t flags = 0) {
    // The box is two pixels lower than a row, which leaves a gap between buttons in neighbouring
    // rows. The long values are narrowed to 32 bits here.
    DrawColouredGLTextUsingTextureClickBox(kFont, kGLTextFill | kGLTextOutline | flags, kText, fill, kOutline, text, x, y,
                                           w, kRowHeight - 2, static_cast<int32_t>(id), static_cast<int32_t>(v1),
                                           static_cast<int32_t>(v2));
}

// Passes no fill, no outline and no click id, so a label is plain text that takes no clicks.
void Label(const char* text, int16_t x, int16_t y, int16_t w) {
    DrawColouredGLTextUsingTexture(kFont, 0, kLabel, 0, 0, text, x, y, w, kRowHeight - 2);
}

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

// The menu text of a table row by value ("off", "gc3", "Construct 4", "Y"), or the fallback.
const char* RowText(AttributeKeysAccessor table, long value, const char* fallback) {
    // A value without a row, or a row without menu text, shows the fallback, so an unexpected
    // stored value still draws something.
    const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromValueAutoInit(table, static_cast<int>(value));
    return row && row->menuText ? row->menuText : fallback;
}

// One tab of the bar: the selected one dark on green, the others green on dark.
void Tab(const char* title, bool selected, int16_t x, int16_t y, long id, long v1, long v2) {
    DrawColouredGLSelectTabUsingTextureClickBox(91, selected ? 131u : 3u, selected ? 0x000000FFu : 0x00FF00FFu,
                                                selected ? 0x00FF00FFu : 0x000000FFu, 0x00FF00FF, title, x, y, kTabWidth,
                                                kTabHeight, 0, 0, static_cast<int32_t>(id), static_cast<int32_t>(v1),
                                                static_cast<int32_t>(v2));
}

bool ShowsControlTab(int16_t output) {
    // With no live-input tab registered the control tabs show regardless of the flag, since there
    // would be nothing else to draw under the bar.
    return gControlTabShown[static_cast<size_t>(output)].load() || InputsHudTabs().Rows().empty();
}

// The live inputs' tabs from x 30, 100 pixels apart, then the control tabs after them.
void DrawTabs(int16_t output, int16_t y) {
    static const char* const kTabs[3] = {"Controllers", "Midi Notes", "Motion"};
    // Read once and used by both loops, so a live tab and a control tab are not lit together when
    // a click changes the flag during drawing.
    const bool control = ShowsControlTab(output);
    // With three live tabs, at x 30, 130 and 230, the control tabs start at 330 and end at 630,
    // just inside the opening width of 640.
    int16_t x = 30;
    for (const auto& e : InputsHudTabs().Rows()) {
        // A live tab sends its key as value 2, while a control tab below sends its number as value
        // 1; HUDClickInputs reads them from those places.
        Tab(e.row.title, !control && e.key == InputSelectedType.load(), x, y, kClickInputSelectedType, 0, e.key);
        x = static_cast<int16_t>(x + kTabWidth);
    }
    const int32_t tab = gTab[static_cast<size_t>(output)].load();
    for (int i = 0; i < 3; ++i) {
        Tab(kTabs[i], control && i == tab, x, y, kClickInputsTab, i, 0);
        x = static_cast<int16_t>(x + kTabWidth);
    }
}

// Finds the row by key and returns a pointer into the registry, or null when no tab has that key.
// Both callers must handle null: drawing resets the selection, a click is dropped.
const INPUTS_HUD_TAB* AddedTab(int32_t tab) {
    for (const auto& e : InputsHudTabs().Rows())
        if (e.key == tab) return &e.row;
    return nullptr;
}

void DrawControllersTab(int16_t output, int16_t y) {
    // Taken once per drawing, so the range label and the rows below it agree even if a page click
    // arrives in between.
    const int first = gFirstRow[static_cast<size_t>(output)].load();
    char text[64];
    Button(OnOff(GetGeneralControllersOn()), 5, y, 60, GetGeneralControllersOn() ? kFillOn : kFill, kClickGCSwitch, 0, 0);
    Button("<", 300, y, 20, kFill, kClickInputsPage, -1, 0);
    Button(">", 325, y, 20, kFill, kClickInputsPage, 1, 0);
    // Rows count from 0 but controllers are named from 1: a first row of 10 shows "gc11 - gc20".
    std::snprintf(text, sizeof text, "gc%d - gc%d", first + 1, first + kGCRowsPerPage);
    Label(text, 350, y, 65);
    // Vertical positions grow upwards, so each further line is reached by subtracting.
    y = static_cast<int16_t>(y - kRowHeight - 4);
    static const char* const kHeads[7] = {"name", "input", "in min", "in max", "out min", "out max", "value"};
    static const int16_t kX[7] = {5, 110, 160, 210, 260, 310, 360};
    static const int16_t kW[7] = {100, 48, 48, 48, 48, 48, 55};
    for (int i = 0; i < 7; ++i) Label(kHeads[i], kX[i], y, kW[i]);
    for (int r = 0; r < kGCRowsPerPage; ++r) {
        const int n = first + r;
        GEN_CONTROLLER_VIEW v{};
        // The first controller that can't be read ends the table, leaving the remaining rows
        // blank.
        if (!GetGeneralController(static_cast<uint32_t>(n), &v)) break;
        y = static_cast<int16_t>(y - kRowHeight);
        const long index = static_cast<long>(kGenControllerFirstIndex) + n;
        // The name is cut to 20 characters for the narrow column; a controller without a name
        // shows its number from 1.
        if (v.name[0]) std::snprintf(text, sizeof text, "%.20s", v.name);
        else std::snprintf(text, sizeof text, "gc%d", n + 1);
        Button(text, kX[0], y, kW[0], kFill, kClickGCName, n, index);
        const float fields[5] = {v.input, v.inputMin, v.inputMax, v.outputMin, v.outputMax};
        for (int f = 0; f < 5; ++f) {
            std::snprintf(text, sizeof text, "%.6g", static_cast<double>(fields[f]));
            // The ids are consecutive: field 0 is the dragged input, 17178, and fields 1 to 4 are
            // the bounds, 17179 to 17182. Reordering the array would make a click edit another
            // field than the one shown.
            Button(text, kX[f + 1], y, kW[f + 1], kFill, kClickGCDrag + f, n, index);
        }
        // The scaled value is a result of the other fields, so it is drawn as a label and can't be
        // clicked.
        std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v.scaled));
        Label(text, kX[6], y, kW[6]);
    }
}

void DrawNotesTab(int16_t output, int16_t y) {
    const int first = gFirstRow[static_cast<size_t>(output)].load();
    char text[64];
    Button(OnOff(GetMidiNoteControllersOn()), 5, y, 60, GetMidiNoteControllersOn() ? kFillOn : kFill,
           kClickNoteControllersSwitch, 0, 0);
    Button("<", 300, y, 20, kFill, kClickInputsPage, -1, 0);
    Button(">", 325, y, 20, kFill, kClickInputsPage, 1, 0);
    // Notes are numbered from 0, unlike the controllers, so a first row of 16 shows "notes 16 -
    // 31".
    std::snprintf(text, sizeof text, "notes %d - %d", first, first + kNoteRowsPerPage - 1);
    Label(text, 350, y, 65);
    y = static_cast<int16_t>(y - kRowHeight - 4);
    Label("note", 5, y, 60);
    Label("controller", 70, y, 90);
    Label("held", 170, y, 40);
    Label("value", 215, y, 60);
    for (int r = 0; r < kNoteRowsPerPage; ++r) {
        const int note = first + r;
        int32_t parameter = 0;
        bool held = false;
        float value = 0;
        if (!GetMidiNoteController(note, &parameter, &held, &value)) break;
        y = static_cast<int16_t>(y - kRowHeight);
        std::snprintf(text, sizeof text, "note %d", note);
        Label(text, 5, y, 60);
        // The note number travels as value 1, and the arrow marks a button that opens a pop-up.
        Button(RowText(&GetGCControllerParamKeysAutoInit, parameter, "off"), 70, y, 90, kFill,
               kClickNoteControllerParameter, note, 0, kGLTextArrow);
        // An empty box without a click id serves as a lamp: green while the note is held.
        DrawColouredGLTextUsingTexture(kFont, kGLTextFill | kGLTextOutline, kText, held ? kFillOn : kFill, kOutline, "",
                                       175, y, 14, kRowHeight - 2);
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
        Label(text, 215, y, 60);
    }
}

// The output is not needed because there is no paging. At the opening height of 420 the switches
// are at y 358, the heads at 338 and the fifteenth axis at 98, so the whole list fits.
void DrawMotionTab(int16_t, int16_t y) {
    char text[64];
    Label("motion", 5, y, 40);
    Button(OnOff(GetMotionControlOnOff()), 48, y, 36, GetMotionControlOnOff() ? kFillOn : kFill, 131329, 0, 0);
    Label("kinesys", 92, y, 45);
    Button(OnOff(GetKinesysOnOff()), 140, y, 36, GetKinesysOnOff() ? kFillOn : kFill, 131335, 0, 0);
    Label("test", 184, y, 30);
    Button(OnOff(GetSendKinesysTestPackets()), 216, y, 36, GetSendKinesysTestPackets() ? kFillOn : kFill, 131334, 0, 0);
    std::snprintf(text, sizeof text, "%.40s", GetKinesysIPAddress());
    Button(text, 260, y, 155, kFill, kClickMotionAddress, 0, 0);
    y = static_cast<int16_t>(y - kRowHeight - 4);
    static const char* const kHeads[9] = {"on", "construct", "axis", "gc", "s1", "s2", "s3", "s4", "id"};
    static const int16_t kX[9] = {5, 26, 101, 136, 181, 226, 271, 316, 361};
    static const int16_t kW[9] = {18, 72, 32, 42, 42, 42, 42, 42, 52};
    for (int i = 0; i < 9; ++i) Label(kHeads[i], kX[i], y, kW[i]);
    for (int a = 0; a < kKinesysAxes; ++a) {
        const ONE_KINESYS_AXIS* axis = GetKinesysInputAxis(static_cast<unsigned long>(a));
        if (axis == nullptr) break;
        y = static_cast<int16_t>(y - kRowHeight);
        // The axis number goes out as value 1, and the click handler looks the axis up again from
        // it rather than keeping a pointer.
        Button(axis->enabled ? "x" : "", kX[0], y, kW[0], axis->enabled ? kFillOn : kFill, 131330, a, 0);
        Button(RowText(&GetKinesysConstructIDKeysAutoInit, axis->constructID, "-"), kX[1], y, kW[1], kFill, 131331, a, 0,
               kGLTextArrow);
        Button(RowText(&GetKinesysAxisIDKeysAutoInit, axis->axisID, "-"), kX[2], y, kW[2], kFill, 131332, a, 0,
               kGLTextArrow);
        Button(RowText(&GetGCControllerParamKeysAutoInit, axis->generalController, "off"), kX[3], y, kW[3], kFill, 131333,
               a, 0, kGLTextArrow);
        // Scaling 0 to 3 gets ids 131337 to 131340; the handler subtracts 131337 to find the same
        // element.
        for (int s = 0; s < 4; ++s) {
            std::snprintf(text, sizeof text, "%.5g", static_cast<double>(axis->scaling[s]));
            Button(text, kX[4 + s], y, kW[4 + s], kFill, 131337 + s, a, 0);
        }
        // The construct id appears twice: by name in the pop-up column and here as a number that
        // can be typed.
        std::snprintf(text, sizeof text, "%d", axis->constructID);
        Button(text, kX[8], y, kW[8], kFill, 131341, a, 0);
    }
}

// The editors' rectangle at the click point (global, 100 by 20), `below` pixels under it.
bool EditorRect(const EventRecord* event, int below, Rect* r) {
    // Returning false here makes EditNumber, EditText and PopUp report that nothing was chosen, so
    // their callers change no setting.
    if (event == nullptr || !platform::ToolboxStarted()) return false;
    const short h = event->where.h, v = static_cast<short>(event->where.v + below);
    *r = platform::MakeRect(h, v, static_cast<short>(h + 100), static_cast<short>(v + 20));
    return true;
}

// The current port's origin must not move the editors: they open at global coordinates.
struct GlobalPort {
    // As a member it is built before the constructor's body runs, so it sees the caller's port and
    // not the null one set there.
    platform::PortSaver keep;
    GlobalPort() { platform::SetCurrentPort(nullptr); }
};

// The value is both the starting number and the result. Callers apply it only on true, which needs
// the editor to return 1.
bool EditNumber(const EventRecord* event, float* value, float minimum, float maximum) {
    Rect r;
    if (!EditorRect(event, 0, &r)) return false;
    GlobalPort port;
    SetDialogEditFonts(4, 23, 0, 0);
    return EditFloatWithLimits(0, value, &r, minimum, maximum) == 1;
}

// Writes to out only when the text really changed. On false the buffer is untouched, and callers
// pass uninitialised arrays, so they must not read it then.
bool EditText(const EventRecord* event, const char* current, char* out, size_t size) {
    Rect r;
    if (!EditorRect(event, 0, &r)) return false;
    GlobalPort port;
    SetDialogEditFonts(4, 23, 0, 0);
    // The editor takes the address of the pointer, so it is given a heap copy and not the caller's
    // text.
    char* editedName = mystrdupNONULL(current ? current : "");
    EditNameWithUndo(&editedName, "Name", 0, &r);
    // A cancelled edit leaves the text as it was; an accepted one that changes nothing needs nothing.
    const std::string edited = editedName ? editedName : "";
    // The result was copied into a string first, because the heap text is gone after this.
    freeNULLCheck(&editedName);
    if (edited == (current ? current : "")) return false;
    // Longer text is cut to size - 1 characters and stays terminated.
    std::snprintf(out, size, "%s", edited.c_str());
    return true;
}

// On entry the value is the current choice; on true it is the new one.
bool PopUp(const EventRecord* event, AttributeKeysAccessor table, int* value) {
    Rect r;
    if (!EditorRect(event, 5, &r)) return false;
    GlobalPort port;
    return SimpleMenuFromAttributeAutoInit(table, 0, value, &r) == 1;
}

}  // namespace

// ---- The window --------------------------------------------------------------------------------

void SizeInputsHUD(int16_t, int16_t* width, int16_t* height) {
    if (width) *width = kWidth;
    if (height) *height = kHeight;
}

void DrawInputsHUD(ONEGLOUTPUT* o) {
    if (o == nullptr) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE& state = GetHudDrawState(output);
    // The whole layout hangs from the top edge, so it follows a resize. At the height of 420 the
    // title is at 406, the tab bar at 381, the panel's top strip at 360 and a control page starts
    // at 358.
    const auto W = static_cast<int16_t>(state.local.width), H = static_cast<int16_t>(state.local.height);
    // The title doubles as the drag handle and carries the window id for the drag handler.
    DrawColouredGLTextUsingTextureClickBox(98, 0, kText, 0, 0, "Inputs", 20, static_cast<int16_t>(H - 14), W, 12,
                                           kClickIDWindowDrag, static_cast<int32_t>(state.windowID), 0);
    DrawDefaultWindowCloseBox(output);
    DrawTexturedGLRect(8, 54, 2, static_cast<int16_t>(H - 39), W, 20, 0xFFFFFFB2);
    DrawTabs(output, static_cast<int16_t>(H - 39));
    DrawTexturedGLRect(8, 54, 2, static_cast<int16_t>(H - 60), W, 20, 0xFFFFFFB2);
    if (!ShowsControlTab(output)) {
        const INPUTS_HUD_TAB* added = AddedTab(InputSelectedType.load());
        if (added == nullptr) {  // a stored value of no tab: the first tab from the next frame
            InputSelectedType.store(0);
            return;
        }
        // The drawing function may be null; such a tab shows an empty panel.
        if (added->draw) added->draw(o, static_cast<int16_t>(H - 60));
        return;
    }
    const int16_t y = static_cast<int16_t>(H - 62);
    switch (gTab[static_cast<size_t>(output)].load()) {
        case kInputsTabNotes: DrawNotesTab(output, y); break;
        case kInputsTabMotion: DrawMotionTab(output, y); break;
        default: DrawControllersTab(output, y); break;
    }
}

namespace {
// These ids belong to the control pages. They are kept from a live input's handler even while its
// tab is showing, so live tabs must not use them for their own buttons.
bool IsControlClick(long id) {
    return (id >= 17175 && id <= 17187) || id == kClickInputsPage || (id >= 131328 && id <= 131343);
}
}  // namespace

void HUDClickInputs(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                    long value2, CGRect* box) {
    if (!ValidOutput(output)) return;
    const auto o = static_cast<size_t>(output);
    // The tab bars come before everything else because they work whichever page is showing.
    if (clickId == kClickInputSelectedType) {
        SetInputSelectedType(static_cast<int32_t>(value2));
        gControlTabShown[o].store(false);
        return;
    }
    if (clickId == kClickInputsTab) {
        // Other numbers are ignored, which keeps gTab within 0 to 2.
        if (value1 >= 0 && value1 <= 2) {
            // The pages have different row counts and steps, so a new tab starts at its top.
            // Clicking the current tab again keeps its page.
            if (value1 != gTab[o].load()) gFirstRow[o].store(0);
            gTab[o].store(static_cast<int32_t>(value1));
            gControlTabShown[o].store(true);
        }
        return;
    }
    // Ends here even if the live tab has no click function, so its clicks don't reach the control
    // pages.
    if (!ShowsControlTab(output) && !IsControlClick(clickId)) {
        if (const INPUTS_HUD_TAB* added = AddedTab(InputSelectedType.load()); added && added->click)
            added->click(window, output, event, clickId, value1, value2, box);
        return;
    }
    if (clickId == kClickInputsPage) {
        const bool notes = gTab[o].load() == kInputsTabNotes;
        const int step = notes ? kNoteRowsPerPage : kGCRowsPerPage;
        const int rows = notes ? 128 : kNumGenControllers;
        int first = gFirstRow[o].load() + (value1 < 0 ? -step : step);
        if (first < 0) first = 0;
        // Stops at the last full page. For notes that is 128 - 16 = 112: stepping on from 112
        // gives 128, which is brought back to 112.
        if (first > rows - step) first = rows - step;
        gFirstRow[o].store(first);
        return;
    }
    if (clickId >= kClickGCSwitch && clickId <= kClickGCOutputMax)
        HUDClickControllersInput(window, output, event, clickId, value1, value2, box);
    else if (clickId >= 17184 && clickId <= 17187)
        HUDClickMidiControllersInput(window, output, event, clickId, value1, value2, box);
    else if (clickId >= kClickMotionFirst && clickId <= kClickMotionLast)
        HUDClickMotionHUD(window, output, event, static_cast<unsigned long>(clickId), value1, value2, box);
}

// Created on first use, so another library can add its tab during start-up without depending on
// the order in which static objects are built.
Registry<INPUTS_HUD_TAB>& InputsHudTabs() {
    static Registry<INPUTS_HUD_TAB> tabs("inputs HUD tabs", Subsystem::Control);
    return tabs;
}

int32_t GetInputSelectedType() { return InputSelectedType.load(); }
void SetInputSelectedType(int32_t value) { InputSelectedType.store(value); }

void SaveInputsPrefs() {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "inputs/InputSelectedType", 0, InputSelectedType.load());
}

int16_t LoadInputsPrefs() {
    int32_t v = 0;
    // When nothing is stored the current selection stays. A stored value isn't checked here;
    // DrawInputsHUD sets it to 0 if no tab has that key.
    if (!GetIntegerWithKeyIndexPreferences(kPrefsSettings, "inputs/InputSelectedType", 0, 4, &v)) return 0;
    InputSelectedType.store(v);
    return 1;
}

bool GetInputsHudShowsControlTab(int16_t output) { return ValidOutput(output) && ShowsControlTab(output); }

int32_t GetInputsHudTab(int16_t output) { return ValidOutput(output) ? gTab[static_cast<size_t>(output)].load() : 0; }
int32_t GetInputsHudFirstRow(int16_t output) {
    return ValidOutput(output) ? gFirstRow[static_cast<size_t>(output)].load() : 0;
}

void ResetInputsHudForTests() {
    for (auto& t : gTab) t.store(0);
    for (auto& r : gFirstRow) r.store(0);
    for (auto& c : gControlTabShown) c.store(false);
    InputSelectedType.store(0);
}

// ---- Controllers -------------------------------------------------------------------------------

void HUDClickControllersInput(MULTI_HUD_SCREENS*, int16_t, EventRecord* event, long clickId, long controller, long,
                              CGRect*) {
    // Handled before the lookup because the switch concerns all controllers and names none.
    if (clickId == kClickGCSwitch) {
        HUDToggleGeneralControllers();
        return;
    }
    GEN_CONTROLLER_VIEW v{};
    // The negative test must come before the cast to an unsigned number. The view is a copy, so
    // editing it changes nothing until a setter is called.
    if (controller < 0 || !GetGeneralController(static_cast<uint32_t>(controller), &v)) return;
    const auto n = static_cast<uint32_t>(controller);
    switch (clickId) {
        case kClickGCName: {
            char name[256];
            if (EditText(event, v.name, name, sizeof name)) SetGeneralControllerName(n, name);
            return;
        }
        case kClickGCDrag: {
            // The drag polls the mouse through the toolkit, so it can't run without it.
            if (event == nullptr || !platform::ToolboxStarted()) return;
            // Up and down from the click, one unit a pixel; arrow keys step the start value.
            float start = v.input;
            // The loop keeps the main thread until the button is released. Each pass passes the
            // start value and the original click position, so the result depends on the total
            // distance and rounding can't build up.
            const int clickY = event->where.v;
            for (;;) {
                platform::TbEvent e;
                if (platform::NextEvent(e, 1)) {
                    // A new press ends the drag too, so a release that was missed can't leave the
                    // loop running into the next click.
                    if (e.what == platform::kEvMouseDown || e.what == platform::kEvMouseUp) break;
                    if (e.what == platform::kEvKeyDown || e.what == platform::kEvAutoKey) {
                        const char c = static_cast<char>(e.message & 0xFF);
                        // Codes 28 and 31 are the left and down arrows, 29 and 30 right and up.
                        // They move the start value, so the step stays in effect as the mouse
                        // moves on.
                        if (c == 28 || c == 31) start -= 1;
                        else if (c == 29 || c == 30) start += 1;
                    }
                }
                const int mouseY = platform::MouseGlobal().v;
                // Applied before the button is tested, so even a click released at once is applied
                // a single time and the final position counts.
                HUDDragGeneralControllerInput(n, start, clickY, mouseY);
                if (!platform::MouseButtonIsDown()) break;
            }
            return;
        }
        default: {
            const float fields[4] = {v.inputMin, v.inputMax, v.outputMin, v.outputMax};
            // Guards the index below: 17179 picks element 0 and 17182 element 3, for instance
            // 17180 the input maximum.
            if (clickId < kClickGCInputMin || clickId > kClickGCOutputMax) return;
            float value = fields[clickId - kClickGCInputMin];
            if (EditNumber(event, &value, -400000.0f, 400000.0f)) HUDEditGeneralControllerRange(n, clickId, value);
            return;
        }
    }
}

// ---- MIDI note controllers ---------------------------------------------------------------------

void HUDClickMidiControllersInput(MULTI_HUD_SCREENS*, int16_t, EventRecord* event, long clickId, long value, long,
                                  CGRect*) {
    if (clickId == kClickNoteControllersSwitch) {
        SetMidiNoteControllersOn(!GetMidiNoteControllersOn());
        return;
    }
    if (clickId != kClickNoteControllerParameter) return;
    int32_t parameter = 0;
    // Checks the note number and fetches the current choice for the pop-up; whether it is held and
    // its value aren't needed.
    if (!GetMidiNoteController(static_cast<int>(value), &parameter, nullptr, nullptr)) return;
    int chosen = parameter;
    if (PopUp(event, &GetGCControllerParamKeysAutoInit, &chosen)) SetMidiNoteControllerParameter(static_cast<int>(value), chosen);
}

// ---- Motion ------------------------------------------------------------------------------------

namespace {
// The motion settings are plain values the render task draws: they change under the HUD's lock.
void ApplyMotion(unsigned long clickId, long axis, double value) {
    // Taken only after an editor or pop-up has closed, so drawing isn't held up while the user
    // decides. The call below is the overload with three arguments, which makes the change.
    const auto lock = LockMultiHUD();
    HUDClickMotionHUD(clickId, axis, value);
}
}  // namespace

void HUDClickMotionHUD(MULTI_HUD_SCREENS*, int16_t, EventRecord* event, unsigned long clickId, long axis, long,
                       CGRect*) {
    // Null when the axis is negative or doesn't exist. The motion switches and the address don't
    // need it; the axis editors return before using it.
    const ONE_KINESYS_AXIS* a = axis >= 0 ? GetKinesysInputAxis(static_cast<unsigned long>(axis)) : nullptr;
    switch (clickId) {
        case 131329:
        case 131334:
        case 131335:
        case 131330: ApplyMotion(clickId, axis, 0); return;
        case kClickMotionAddress: {
            char address[256];
            if (EditText(event, GetKinesysIPAddress(), address, sizeof address)) {
                // The lock covers just the store, not the time the address editor is open.
                const auto lock = LockMultiHUD();
                SetKinesysIPAddress(address);
            }
            return;
        }
        default: break;
    }
    if (a == nullptr) return;
    int chosen = 0;
    switch (clickId) {
        case 131331:
            chosen = a->constructID;
            if (PopUp(event, &GetKinesysConstructIDKeysAutoInit, &chosen)) ApplyMotion(clickId, axis, chosen);
            return;
        case 131332:
            chosen = a->axisID;
            if (PopUp(event, &GetKinesysAxisIDKeysAutoInit, &chosen)) ApplyMotion(clickId, axis, chosen);
            return;
        case 131333:
            chosen = a->generalController;
            if (PopUp(event, &GetGCControllerParamKeysAutoInit, &chosen)) ApplyMotion(clickId, axis, chosen);
            return;
        case 131337:
        case 131338:
        case 131339:
        case 131340: {
            // A copy of the factor, so a cancelled edit leaves the axis alone. Id 131339 picks
            // element 2, the column "s3".
            float value = a->scaling[clickId - 131337];
            if (EditNumber(event, &value, -400000.0f, 400000.0f)) ApplyMotion(clickId, axis, value);
            return;
        }
        case 131341:
        case 131342: {
            // Both open on the construct id.
            float value = static_cast<float>(a->constructID);
            // The editor works on a float but the id is whole, so a fraction is dropped: 12.7 is
            // stored as 12.
            if (EditNumber(event, &value, 0.0f, 40000.0f)) ApplyMotion(clickId, axis, static_cast<int>(value));
            return;
        }
        default: return;
    }
}

}  // namespace orv
