/*
 * Draws the exact-map page and the mix options, and carries out the clicks made on them. Each
 * drawn box carries a click id and two values, which HUDClickExactMap receives and turns into a
 * menu, a text or number editor, or a drag. Mix rows pass the mix as value 1; configuration and
 * element controls pass the configuration number and, where needed, the element slot as value 2.
 * Changes go into the records of exactmap.h, and the next drawing reads them again. Drags stay
 * inside the click call until the mouse button is released.
 */
#include "models/exactmap/exactmap_editor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "control/modifiers.h"
#include "core/util.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/gl_widgets.h"
#include "hud/kit/scroll_views.h"
#include "models/exactmap/exactmap.h"
#include "platform/toolbox/toolbox.h"
#include "shell/fonts.h"
#include "shell/prefsdialog.h"
#include "shell/window/DialogItems.h"

namespace orv {

namespace {

constexpr uint32_t X = kAttrKeyDisabled, C = kAttrKeyChecked;

// Not const, because the check marks are written into the flags before the menu opens.
// GetExactMapGlobalDisplayOptionsKeysAutoInit addresses rows 0, 2, 3 and 4 by index, so a row
// added or moved here must be matched there.
PREFS_ATTRIBUTE_KEY_VALUE gDisplayOptions[] = {
    {"show param mapping", "show param mapping", 50, 0},
    {"", "", 0, X},
    {"show preview outlines", "show preview outlines", 51, 0},
    {"show preview names", "show preview names", 52, 0},
    {"show preview corners", "show preview corners", 53, 0},
};
const PREFS_ATTRIBUTE_KEY_VALUE kGlobalOptions[] = {
    {"reload config", "reload config", 100, 0},
    {"", "", 0, X},
    {"edit xml in browser", "edit xml in browser", 101, 0},
};
// Menu of a whole configuration, carried out by ApplyExactMapLocalOption according to the values
// alone. 201..206 must stay in the order of the kinds 50..55, and the example values must count up
// from 300.
const PREFS_ATTRIBUTE_KEY_VALUE kLocalOptions[] = {
    {"delete", "delete all", 200, 0},
    {"", "", 0, X},
    {"insert line", "add line", 201, 0},
    {"insert triangle", "add triangle", 202, 0},
    {"insert 2d rect", "add 2d rect", 203, 0},
    {"insert 2d rect", "add 2d rect - rotatable", 204, 0},
    {"insert keystone rect", "add keystone rect", 205, 0},
    {"insert rect warp", "add rect warp", 206, 0},
    {"", "", 0, X},
    {"example maps", "example maps", 0, X},
    {"example 1", "example 1 - grid", 300, 0},
    {"example 2", "example 2 - multi-mix", 301, 0},
    {"example 3", "example 3 - arch", 302, 0},
    {"example 4", "example 4 - triangles", 303, 0},
    {"example 5", "example 5 - warp", 304, 0},
    {"example 6", "example 6 - shutters", 305, 0},
};
// Uses the same values 200..206 as the configuration menu, but ApplyExactMapElementOption applies
// them to one element: delete removes that slot and the inserts go directly behind it.
const PREFS_ATTRIBUTE_KEY_VALUE kCurrentMapOptions[] = {
    {"delete", "delete", 200, 0},
    {"", "", 0, X},
    {"insert line", "insert line", 201, 0},
    {"insert triangle", "insert triangle", 202, 0},
    {"insert 2d rect", "insert 2d rect", 203, 0},
    {"insert 2d rect rotatable", "insert 2d rect- rotatable ", 204, 0},
    {"insert keystone rect", "insert keystone rect", 205, 0},
    {"insert rect warp", "insert rect warp", 206, 0},
};

// First visible list row for each output, so every output scrolls on its own.
std::array<int32_t, kMultiHudOutputs> gFirstRow{};

// Changes the check mark only; the row's other flags survive.
void Check(PREFS_ATTRIBUTE_KEY_VALUE& row, bool on) { row.flags = on ? (row.flags | C) : (row.flags & ~C); }

// HUD positions count upwards from the bottom and toolbox points count downwards, so y is
// subtracted from the output height: a click at 1000 on a 1080 high output gives 80. The result is
// an empty rectangle 5 to the right of the click, enough to anchor a pop-up.
Rect MenuRectAtClick(int16_t output) {
    float x = 0, y = 0;
    GetMultiHUDLastClick(output, &x, &y);
    int32_t outputHeight = 0;
    GetMultiHUDOutputSize(output, nullptr, &outputHeight);
    Point p;
    p.h = static_cast<short>(x);
    p.v = static_cast<short>(static_cast<float>(outputHeight) - y);
    const Point g = MultiHUDOutputToGlobal(output, p);
    Rect r{};
    r.left = r.right = static_cast<short>(g.h + 5);
    r.top = r.bottom = g.v;
    return r;
}

// Callers put the current setting into *value first and store it back only when this answers true,
// so a cancelled menu changes nothing.
bool Menu(int16_t output, AttributeKeysAccessor table, int* value) {
    const Rect where = MenuRectAtClick(output);
    // Selector 4 sets the tables' check marks; the pop-up then reads the rows with selector 0.
    unsigned long count = 0;
    table(4, &count);
    return SimpleMenuFromAttributeAutoInit(table, 0, value, &where) != 0;
}

// Built anew for each click, since names can change between clicks. All texts are in place before
// the first pointer to one is taken, and both vectors last until the menu has closed. The text
// counts from 1, the value from 0.
bool ConfigMenu(int16_t output, int* value) {
    std::vector<std::string> texts;
    std::vector<PREFS_ATTRIBUTE_KEY_VALUE> rows;
    texts.reserve(kExactMapConfigs);
    for (int32_t n = 0; n < kExactMapConfigs; ++n) texts.push_back(ExactMapConfigMenuText(n));
    for (int32_t n = 0; n < kExactMapConfigs; ++n) {
        PREFS_ATTRIBUTE_KEY_VALUE row;
        row.keyText = row.menuText = texts[static_cast<size_t>(n)].c_str();
        row.value = n;
        rows.push_back(row);
    }
    const Rect where = MenuRectAtClick(output);
    return SimpleMenuFromAttributeKeys(rows.data(), rows.size(), 0, value, &where) != 0;
}

// The click box as a window rectangle for the number and name editors.
Rect BoxRect(int16_t output, const CGRect* box) {
    Rect r{};
    // Without a box the editors get a rectangle of zeros.
    if (!box) return r;
    int32_t outputHeight = 0;
    GetMultiHUDOutputSize(output, nullptr, &outputHeight);
    r.left = static_cast<short>(box->x);
    r.right = static_cast<short>(box->x + box->width);
    r.top = static_cast<short>(static_cast<float>(outputHeight) - box->y);
    r.bottom = static_cast<short>(r.top - box->height);
    return r;
}

// Whole numbers in -4000..4000; true when confirmed.
bool EditExactParameterFloat(int16_t output, const CGRect* box, float* value) {
    // The number is clamped before the conversion to long, and one that isn't finite opens as 0.
    // 12.7 is offered as 12 and 9000 as 4000. Cancelling leaves *value as it was, fraction
    // included.
    long v = static_cast<long>(std::isfinite(*value) ? std::trunc(std::clamp(*value, -4000.0f, 4000.0f)) : 0.0f);
    Rect r = BoxRect(output, box);
    if (!EditNumberWithLimits(0, &v, &r, -4000, 4000)) return false;
    *value = static_cast<float>(v);
    return true;
}

// The name editor over the box; true when the text changed.
bool EditName(int16_t output, const CGRect* box, std::string* name) {
    Rect r = BoxRect(output, box);
    // The editor gets the address of this pointer and may put another text there, so whatever it
    // holds afterwards is what must be freed.
    char* text = mystrdupNONULL(name->substr(0, 255).c_str());
    // Compares with the shortened copy, not with *name, so opening and closing the editor on a
    // name longer than 255 characters doesn't cut it.
    const std::string before = text ? text : "";
    EditNameWithUndo(&text, "Undo Name", 0, &r);
    const std::string after = text ? text : "";
    freeNULLCheck(&text);
    if (after == before) return false;
    *name = after.substr(0, 255);
    return true;
}

// Joins the configuration and element checks, so callers need to test only for null.
ONE_EXACTMAP_ELEMENT* Element(int32_t config, int32_t element) {
    ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(config);
    if (!c || element < 0 || element >= kExactMapElements) return nullptr;
    return &c->elements[static_cast<size_t>(element)];
}

// Follows the mouse until the button is released; `move` gets (dh, dv) and the arrow-key nudge.
template <typename F>
void TrackMouse(F move) {
    // Distances are measured from this starting point and not from the previous event. Callbacks
    // must therefore add them to positions remembered at the start; adding them to the current
    // value would make the drag run away.
    const platform::TbPoint start = platform::MouseGlobal();
    MOUSE_NUDGE nudge;
    // The limit ends the loop even if the release of the button is never reported.
    for (int guard = 0; guard < 1000000; ++guard) {
        GetMouseMoveFromEvent(&nudge);
        if (nudge.ended) break;
        if (!nudge.changed) continue;
        move(static_cast<float>(nudge.mouse.h - start.h), static_cast<float>(nudge.mouse.v - start.v), nudge.x1, nudge.y1);
        // The pause holds the callbacks to about a hundred a second at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Drags one point together with all points that share its join name. Saving the group's positions
// (mode 1) must come before the first move, because every move is an offset from them. Joined
// points keep their distances to each other even when they didn't start in the same place.
void JointDrag(int32_t config, int32_t element, int32_t point) {
    ONE_EXACTMAP_ELEMENT* e = Element(config, element);
    if (!e || point < 0 || point >= kExactMapPoints) return;
    ONE_EXACTMAP_POINT& p = e->points[static_cast<size_t>(point)];
    const std::string name = p.joinName;
    // An unnamed point passes null, which exactMapMovePoints ignores; then only this point moves.
    exactMapMovePoints(1, config, name.empty() ? nullptr : name.c_str(), 0, 0);
    const float sx = p.outputX, sy = p.outputY;
    TrackMouse([&](float dh, float dv, float nx, float ny) {
        // The arrow-key nudge is added to the mouse distance: 12 to the right with a nudge of 1
        // moves the point by 13. Vertically the nudge is subtracted.
        const float mx = nx + dh, my = dv - ny;
        p.outputX = sx + mx;
        p.outputY = sy + my;
        if (!name.empty()) exactMapMovePoints(2, config, name.c_str(), mx, my);
    });
}

void WholeElementDrag(int32_t config, int32_t element) {
    ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(config);
    ONE_EXACTMAP_ELEMENT* e = Element(config, element);
    if (!c || !e) return;
    // Positions are saved for all elements in use, not just this one, because any of them may hold
    // points joined to it.
    for (auto& other : c->elements)
        if (other.inUse)
            for (auto& q : other.points) {
                q.savedX = q.outputX;
                q.savedY = q.outputY;
            }
    TrackMouse([&](float dh, float dv, float, float) {
        // The shapes from MakeNewExactMapElement have at most four points, so moving the first
        // four covers them; for a line or a plain rectangle two spare points move along unseen by
        // pointCount.
        for (int k = 0; k < 4; ++k) {
            ONE_EXACTMAP_POINT& q = e->points[static_cast<size_t>(k)];
            q.outputX = q.savedX + dh;
            q.outputY = q.savedY + dv;
        }
        // Takes along the joined points of other elements. Named points of this element are
        // written a second time, but with the same saved position plus offset, so nothing moves
        // twice.
        for (auto& q : e->points)
            if (!q.joinName.empty()) exactMapMovePoints(2, config, q.joinName.c_str(), dh, dv);
    });
}

void LevelDrag(float* level) {
    // The level at the start is kept, since the drag distance is always the total so far.
    const float start = *level;
    TrackMouse([&](float, float dv, float, float) { *level = ExactMapLevelDragValue(start, dv); });
}

}  // namespace

// Selector 4 brings the check marks up to date with the current settings; any other selector
// returns the rows as they were last marked. Menu therefore calls with 4 before it opens the
// pop-up.
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapGlobalDisplayOptionsKeysAutoInit(unsigned long selector, unsigned long* count) {
    if (selector == 4) {
        Check(gDisplayOptions[0], GetExactMapMappingOn());
        Check(gDisplayOptions[2], GetExactMapPreviewOptions() & 1);
        Check(gDisplayOptions[3], GetExactMapPreviewOptions() & 2);
        Check(gDisplayOptions[4], GetExactMapPreviewOptions() & 4);
    }
    if (count) *count = std::size(gDisplayOptions);
    return gDisplayOptions;
}
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapGlobalOptionsKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(kGlobalOptions);
    return kGlobalOptions;
}
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapLocalOptionsKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(kLocalOptions);
    return kLocalOptions;
}
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapLocalCurrentMapOptionsKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(kCurrentMapOptions);
    return kCurrentMapOptions;
}

// Shows the number counted from 1, so configuration 0 without a name reads "1 - no name". A number
// outside the range also gets "no name". The name is cut at 255 characters, which together with
// the number fits the buffer.
std::string ExactMapConfigMenuText(int32_t config) {
    const ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(config);
    char text[300];
    std::snprintf(text, sizeof text, "%d - %.255s", config + 1, c && !c->name.empty() ? c->name.c_str() : "no name");
    return text;
}

// Subtracting 151 turns a menu value into an element kind: 201 becomes 50 (line) and 206 becomes
// 55 (warp). New elements take the first unused slot. Example values 300..319 become examples
// 0..19 and replace all elements. Other values, such as the 0 of an empty row, do nothing.
void ApplyExactMapLocalOption(int32_t config, int32_t choice) {
    ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(config);
    if (!c) return;
    if (choice == 200) DeleteMapsFromExactMap(c, 10, 0);
    else if (choice >= 201 && choice <= 206) InsertOneMapFromExactMap(c, 2, 0, choice - 151);
    else if (choice >= 300 && choice <= 319) AddMapFromExampleExactMap(config, 0, choice - 300);
}

// Both actions shift the later elements, so element numbers held from before the call may
// afterwards name a different element.
void ApplyExactMapElementOption(int32_t config, int32_t element, int32_t choice) {
    ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(config);
    if (!c || element < 0 || element >= kExactMapElements) return;
    if (choice == 200) DeleteMapsFromExactMap(c, 1, element);
    else if (choice >= 201 && choice <= 206) InsertOneMapFromExactMap(c, 1, element, choice - 151);
}

// Flips one setting. 51..53 select bits 0..2: choice 52 flips bit 2, so options of 7 become 5 and
// the names disappear.
void ApplyExactMapDisplayOption(int32_t choice) {
    if (choice == 50) SetExactMapMappingOn(!GetExactMapMappingOn());
    else if (choice >= 51 && choice <= 53) SetExactMapPreviewOptions(GetExactMapPreviewOptions() ^ (1u << (choice - 51)));
}

// Each of the first four outputs has its own counter, kept within 0..10. Only the sign of `step`
// matters; every call changes the counter by one at most.
void StepExactMapOutputCounter(int32_t config, int16_t output, int32_t step) {
    ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(config);
    if (!c || output < 0 || output >= 4) return;
    uint32_t& counter = c->outputSteps[output];
    // The counter is unsigned, so going below 0 would wrap to a huge number; hence the test before
    // the decrement.
    if (step < 0 && counter > 0) --counter;
    if (step > 0 && counter < 10) ++counter;
}

// A hundred pixels span the full range, and dragging down lowers the level: from 0.5, 30 pixels
// down gives 0.2. Not-a-number passes through the clamp because its comparisons are all false; the
// second line then keeps the start value.
float ExactMapLevelDragValue(float start, float pixelsDown) {
    const float v = std::clamp(start - pixelsDown * 0.01f, 0.0f, 1.0f);
    return std::isfinite(v) ? v : start;
}

// Joined points all receive both coordinates and so end up in one place, unlike a drag, which
// keeps their distances. Setting x to 150 on a point at (100,100) named "1_2" puts every "1_2"
// point on (150,100).
void SetExactMapPointOutput(int32_t config, int32_t element, int32_t point, bool yCoordinate, float value) {
    ONE_EXACTMAP_ELEMENT* e = Element(config, element);
    if (!e || point < 0 || point >= kExactMapPoints) return;
    ONE_EXACTMAP_POINT& p = e->points[static_cast<size_t>(point)];
    (yCoordinate ? p.outputY : p.outputX) = value;
    if (!p.joinName.empty()) exactMapMovePoints(3, config, p.joinName.c_str(), p.outputX, p.outputY);
}

// Sorts the clicks by how much they need: first the mix rows, then the page-wide controls, then
// those of a configuration, last those of an element. Each stage checks its number before using
// it, so a new id belongs behind the checks it relies on.
void HUDClickExactMap(MULTI_HUD_SCREENS* window, short output, EventRecord* event, long clickId, long value1,
                      long value2, CGRect* rect) {
    (void)window;
    // Checked while still a long, so the conversion below can't turn a foreign id into one of
    // ours.
    if (clickId < kFirstExactMapClick || clickId > kLastExactMapClick) return;
    const auto id = static_cast<int32_t>(clickId);
    // Without an event, the click counts as made with no modifier key.
    const bool control = event && (event->modifiers & platform::kModControl);
    const bool anyModifier =
        event && (event->modifiers & (platform::kModControl | platform::kModCommand | platform::kModShift | platform::kModOption));
    int value = 0;
    // The mix rows carry the mix in value 1.
    if (id == 21760 || id == 21764) {
        // Clamping to -1..32 makes the conversion from long harmless while keeping wrong numbers
        // wrong: both ends lie outside 0..31 and give null.
        ONE_EXACTMAP_MIX* mix = GetExactMapConfigForMix(static_cast<int32_t>(std::clamp<long>(value1, -1, kExactMapMixes)));
        if (!mix) return;
        if (id == 21760) {
            value = mix->config;
            if (ConfigMenu(output, &value) && value >= 0 && value < kExactMapConfigs) mix->config = value;
        } else {
            value = mix->screenSpace;
            if (Menu(output, &GetMixScreenSpaceKeysAutoInit, &value)) mix->screenSpace = value;
        }
        return;
    }
    switch (id) {
    case 21762:
        value = 0;
        if (Menu(output, &GetExactMapGlobalDisplayOptionsKeysAutoInit, &value)) ApplyExactMapDisplayOption(value);
        return;
    case 21763:
        value = 0;
        if (Menu(output, &GetExactMapGlobalOptionsKeysAutoInit, &value)) {
            if (value == 100) ReloadExactMapPrefs();
            if (value == 101) EditXMLInBrowser();
        }
        return;
    case 21773:
        // The flag stays set while the button is held and during the reload, which begins only on
        // release.
        SetReloadButtonDown(true);
        WaitMouseButtonUp();
        ReloadExactMapPrefs();
        SetReloadButtonDown(false);
        return;
    case 21891:
    case 21892: SetExactMapGetUsingPreviewScreenSpace(id == 21892 ? 1 : 0); return;
    // 21772 is the slider that DrawExactMapPage puts beside the element list; scrolling is left to
    // the scroll view code.
    case 21772:
    case 21886:
    case 21887: HUDClickScrollView(window, output, event, clickId, value1, value2, rect); return;
    case 21769:
        value = GetExactMapGetUsingPreviewImage();
        if (Menu(output, &GetSourceImageKeysAutoInit, &value)) SetExactMapGetUsingPreviewImage(value);
        return;
    default: break;
    }
    // Everything else addresses configuration value 1 (0..19), element value 2 (0..999).
    if (value1 < 0 || value1 >= kExactMapConfigs) return;
    const auto config = static_cast<int32_t>(value1);
    // Can't be null here, since the number has just been checked against the same limits.
    ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(config);
    if (id == 21768) {
        // With the control key the click renames the configuration shown; without it, the menu
        // picks which configuration the page edits.
        if (control) {
            EditName(output, rect, &c->name);
        } else {
            value = GetCurrentEditExactMap();
            if (ConfigMenu(output, &value) && value >= 0 && value < kExactMapConfigs) SetCurrentEditExactMap(value);
        }
        return;
    }
    if (id == 21770) {
        value = 0;
        if (Menu(output, &GetExactMapLocalOptionsKeysAutoInit, &value)) ApplyExactMapLocalOption(config, value);
        return;
    }
    if (id == 21884 || id == 21885) {
        StepExactMapOutputCounter(config, output, id == 21884 ? -1 : 1);
        return;
    }
    if (id == 21889) {
        EditName(output, rect, &c->name);
        return;
    }
    // Past this point the slot exists, but it need not be in use.
    if (value2 < 0 || value2 >= kExactMapElements) return;
    const auto element = static_cast<int32_t>(value2);
    ONE_EXACTMAP_ELEMENT& e = c->elements[static_cast<size_t>(element)];
    // Lets a menu edit one field: the menu starts from the field's value, and the field changes
    // only if something was chosen.
    auto menuInto = [&](AttributeKeysAccessor table, int32_t* field) {
        value = *field;
        if (Menu(output, table, &value)) *field = value;
    };
    if (id == 21771) {
        value = 0;
        if (Menu(output, &GetExactMapLocalCurrentMapOptionsKeysAutoInit, &value)) ApplyExactMapElementOption(config, element, value);
    } else if (id >= 21774 && id <= 21777) {
        EditExactParameterFloat(output, rect, &e.settings[id - 21774]);
    } else if (id >= 21778 && id <= 21781) {
        JointDrag(config, element, id - 21778);
    } else if (id >= 21782 && id <= 21801) {
        // The ids run in pairs of x and y for the ten points: 21782 is x of point 0, 21783 its y,
        // and 21795 gives 13 / 2 = 6 with remainder 1, the y of point 6.
        const int32_t point = (id - 21782) / 2;
        const bool y = (id - 21782) % 2 == 1;
        if (control) {
            // The edit runs on a copy so that the new value goes through SetExactMapPointOutput,
            // which also places the joined points.
            float v = y ? e.points[static_cast<size_t>(point)].outputY : e.points[static_cast<size_t>(point)].outputX;
            if (EditExactParameterFloat(output, rect, &v)) SetExactMapPointOutput(config, element, point, y, v);
        } else {
            JointDrag(config, element, point);
        }
    } else if (id >= 21803 && id <= 21822) {
        // Here the ids come as ten for x followed by ten for y, not in pairs: 21816 gives 13 % 10
        // = 3, and since it is not below 21813 it means y of point 3.
        const int32_t point = (id - 21803) % 10;
        ONE_EXACTMAP_POINT& p = e.points[static_cast<size_t>(point)];
        if (anyModifier) {
            // A number typed here goes straight into this one point; points joined to it stay
            // where they are.
            EditExactParameterFloat(output, rect, id < 21813 ? &p.outputX : &p.outputY);
        } else {
            JointDrag(config, element, point);
        }
    } else if (id >= 21823 && id <= 21830) {
        // Pairs of x and y again, but for the source positions and only for the first four points.
        ONE_EXACTMAP_POINT& p = e.points[static_cast<size_t>((id - 21823) / 2)];
        EditExactParameterFloat(output, rect, (id - 21823) % 2 ? &p.sourceY : &p.sourceX);
    } else if (id >= 21831 && id <= 21840) {
        EditName(output, rect, &e.points[static_cast<size_t>(id - 21831)].joinName);
    } else if (id >= 21841 && id <= 21850) {
        // Stores a value of ExactMixControllerTable: 0 for none, a grid entry from 130 or a gc
        // entry from 2000.
        menuInto(&GetExactMixControllerKeysAutoInit, &e.points[static_cast<size_t>(id - 21841)].xBinding);
    } else if (id >= 21851 && id <= 21860) {
        menuInto(&GetExactMixControllerKeysAutoInit, &e.points[static_cast<size_t>(id - 21851)].yBinding);
    } else if (id >= 21861 && id <= 21864) {
        menuInto(&GetExactMixControllerKeysAutoInit, &e.bindings[id - 21861]);
    } else {
        switch (id) {
        case 21866: WholeElementDrag(config, element); break;
        case 21867: {
            // The starting offsets are kept because each move reports the whole distance since the
            // start. This shifts the element's offset and leaves its points alone.
            const float sx = e.offsetX, sy = e.offsetY;
            TrackMouse([&](float dh, float dv, float nx, float ny) {
                e.offsetX = sx + dh + nx;
                e.offsetY = sy + dv + ny;
            });
            break;
        }
        case 21869: menuInto(&GetSourceImageKeysAutoInit, &e.sourceImage); break;
        // The three ids don't follow the order of the fields: 21870 is generalC, 21872 generalA
        // and 21874 generalB.
        case 21870: menuInto(&GetGCControllerParamKeysAutoInit, &e.generalC); break;
        case 21872: menuInto(&GetGCControllerParamKeysAutoInit, &e.generalA); break;
        case 21874: menuInto(&GetGCControllerParamKeysAutoInit, &e.generalB); break;
        case 21871: LevelDrag(&e.level1); break;
        case 21873: LevelDrag(&e.level2); break;
        case 21876: menuInto(&GetExactMapOnOffKeysAutoInit, &e.onOff); break;
        case 21877: menuInto(&GetExactMapPerspectiveKeysAutoInit, &e.perspective); break;
        case 21878: menuInto(&GetExactMapAspectRatioCropKeysAutoInit, &e.aspect); break;
        case 21880: menuInto(&GetExactMapMixFXKeysAutoInit, &e.mixFX); break;
        case 21881: menuInto(&GetExactMapIntensityModeKeysAutoInit, &e.intensityMode); break;
        case 21882: menuInto(&GetExactMapRectOrientationKeysAutoInit, &e.orientation); break;
        case 21883: {
            // Passes through a float to share the number editor; whole numbers within -4000..4000
            // survive that exactly.
            float v = static_cast<float>(e.integerSetting);
            if (EditExactParameterFloat(output, rect, &v)) e.integerSetting = static_cast<int32_t>(v);
            break;
        }
        case 21890: EditName(output, rect, &e.name); break;
        default: break;
        }
    }
}

namespace {

constexpr int16_t kFont = 91;
constexpr uint32_t kText = 0xFFFFFFFF, kFill = 0x262633FF, kOutline = 0x7F7F7FFF, kLabel = 0xB2B2B2FF;

// v1 and v2 come back as value1 and value2 of HUDClickExactMap, so they must be the numbers that
// id expects there. Positions lose their fractions in the conversion to int16_t.
void Box(const char* text, float x, float y, float w, int32_t id, int32_t v1, int32_t v2) {
    DrawColouredGLTextUsingTextureClickBox(kFont, kGLTextFill | kGLTextOutline, kText, kFill, kOutline, text,
                                           static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w), 16,
                                           id, v1, v2);
}
void Pulldown(int16_t output, const char* text, float x, float y, float w, int32_t id, int32_t v1, int32_t v2) {
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, text, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                                            static_cast<int16_t>(w), 16, kFont, kFont, id, v1, v2);
}
void Label(const char* text, float x, float y, float w) {
    DrawColouredGLTextUsingTexture(kFont, 0, kLabel, 0, 0, text, x, y, w, 16);
}
// The "?" also covers kind 0, which a slot has before a shape is put into it.
const char* KindName(uint32_t kind) {
    switch (kind) {
    case kExactMapLine: return "line";
    case kExactMapTriangle: return "triangle";
    case kExactMap2dRect: return "2d rect";
    case kExactMap2dRectRotatable: return "2d rect rot";
    case kExactMapKeystone: return "keystone";
    case kExactMapWarp: return "warp";
    default: return "?";
    }
}

}  // namespace

// Returns a reference so that the slider can write the scroll position directly. An output out of
// range gets a shared spare variable, which keeps the reference valid without touching a real
// output.
int32_t& ExactMapPageFirstRow(int16_t output) {
    static int32_t none = 0;
    if (output < 0 || output >= kMultiHudOutputs) return none;
    return gFirstRow[static_cast<size_t>(output)];
}

// Draws two rows downwards from the top of *rect and writes the used height back for the caller:
// the second row lies 40 below the top, so the height is 40 + 10 = 50. The mix goes out as value
// 1, as ids 21760 and 21764 require.
void DoMixExactMapSimpleOptionsGUI(ONEGLOUTPUT* o, int16_t mix, CGRect* rect, long, long) {
    if (!o || !rect) return;
    const ONE_EXACTMAP_MIX* m = GetExactMapConfigForMix(mix);
    if (!m) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    const float x = rect->x + 10;
    float y = rect->y - 20;
    const ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(m->config);
    char text[80];
    std::snprintf(text, sizeof text, "%d  %.30s", m->config + 1, c && !c->name.empty() ? c->name.c_str() : "no name");
    Label("config", x, y, 80);
    Pulldown(output, text, x + 80, y, 140, 21760, mix, 0);
    y -= 20;
    Label("show", x, y, 80);
    Pulldown(output, m->screenSpace ? "texture" : "Screen", x + 80, y, 140, 21764, mix, 0);
    rect->height = rect->y - y + 10;
}

void DrawExactMapPage(ONEGLOUTPUT* o, float W, float H) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    // SetCurrentEditExactMap stores any number, so it is clamped here; that also guarantees the
    // configuration pointer used below.
    const int32_t n = std::clamp(GetCurrentEditExactMap(), 0, kExactMapConfigs - 1);
    ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(n);
    char text[300];
    float y = H - 92;
    Pulldown(output, ExactMapConfigMenuText(n).c_str(), 10, y, 200, 21768, n, 0);
    Box("rename", 216, y, 60, 21889, n, 0);
    Pulldown(output, "add", 282, y, 70, 21770, n, 0);
    Pulldown(output, "display", 358, y, 80, 21762, n, 0);
    Pulldown(output, "options", 444, y, 80, 21763, n, 0);
    y -= 20;
    std::snprintf(text, sizeof text, "%d elements", CountExactMapElementsInUse(c));
    Label(text, 10, y, 120);
    // Outputs beyond the first four show the counter of output 0.
    std::snprintf(text, sizeof text, "steps %u", c->outputSteps[output >= 0 && output < 4 ? output : 0]);
    Label(text, 140, y, 70);
    Box("-", 214, y, 20, 21884, n, 0);
    Box("+", 238, y, 20, 21885, n, 0);

    // One row per element in use: name, kind, options menu, on/off, levels, then its points. The
    // list scrolls over the elements in use by its slider.
    std::vector<int32_t> inUse;
    inUse.reserve(kExactMapElements);
    // Rows are counted in this list, but clicks must carry the slot number, which is why the slots
    // are collected and not just counted.
    for (int32_t i = 0; i < kExactMapElements; ++i)
        if (c->elements[static_cast<size_t>(i)].inUse) inUse.push_back(i);
    const float listTop = y - 4, listBottom = 20;
    constexpr float kRowHeight = 18;
    const auto count = static_cast<int32_t>(inUse.size());
    // With H = 800 the list runs from 684 down to 20, and 664 / 18 gives 36 whole rows. At least
    // one row is kept, however low the window.
    const int32_t shown = std::max(1, static_cast<int32_t>((listTop - listBottom) / kRowHeight));
    int32_t& first = ExactMapPageFirstRow(output);
    // Deleting elements or changing the configuration can leave the scroll position past the end.
    // With 40 elements and 36 rows it is limited to 4. Since `first` is a reference, the stored
    // position is corrected as well.
    first = std::clamp(first, 0, std::max(0, count - shown));
    // Leaves room for the slider, which begins at W - 20.
    const float pointsRight = W - 24;
    y = listTop;
    for (int32_t r = first; r < count && r < first + shown; ++r) {
        const int32_t i = inUse[static_cast<size_t>(r)];
        ONE_EXACTMAP_ELEMENT& e = c->elements[static_cast<size_t>(i)];
        // Lowered before drawing, so the first row lies below the top of the list and not above
        // it.
        y -= kRowHeight;
        std::snprintf(text, sizeof text, "%d %.20s", i + 1, e.name.empty() ? "-" : e.name.c_str());
        Box(text, 10, y, 90, 21890, n, i);
        Pulldown(output, KindName(e.kind), 104, y, 76, 21771, n, i);
        Pulldown(output, e.onOff ? "ON" : "OFF", 184, y, 36, 21876, n, i);
        std::snprintf(text, sizeof text, "L1 %.2f", static_cast<double>(e.level1));
        Box(text, 224, y, 52, 21871, n, i);
        Box("move", 280, y, 36, 21866, n, i);
        float x = 320;
        const int32_t points = std::clamp(e.pointCount, 0, kExactMapPoints);
        // Stops at the last box that fits whole: at W = 800 the limit is 776, which leaves room
        // for seven points.
        for (int32_t k = 0; k < points && x + 60 <= pointsRight; ++k) {
            std::snprintf(text, sizeof text, "%.0f,%.0f", static_cast<double>(e.points[static_cast<size_t>(k)].outputX),
                          static_cast<double>(e.points[static_cast<size_t>(k)].outputY));
            // The point number is part of the id, as value 1 and value 2 are already taken by
            // configuration and element.
            Box(text, x, y, 60, 21803 + k, n, i);
            x += 62;
        }
    }
    // The slider receives the address of the stored position, which outlives this call, so it can
    // still be written when the slider is dragged later.
    DrawGLVerticalSlider(0, static_cast<int16_t>(W - 20), static_cast<int16_t>(listBottom), 16,
                         static_cast<int16_t>(listTop - listBottom), 0, count, shown, &first,
                         static_cast<uint32_t>(output), 21772, n, 0);
}

}  // namespace orv
