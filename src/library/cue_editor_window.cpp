// The cue editor's dialog.
#include "library/cue_editor_window.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/attrkeys.h"
#include "core/lists.h"
#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/param_text.h"
#include "engine/parameters.h"
#include "library/cue_edit_table.h"
#include "library/cue_editor.h"
#include "library/library_window_ui.h"
#include "library/preset_commands.h"
#include "library/presets.h"
#include "platform/toolbox/toolbox.h"
#include "shell/fonts.h"
#include "engine/layer_panel_editing.h"
#include "shell/eventloop.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/Faders.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/Menus.h"
#include "shell/window/PopUpPanes.h"

namespace orv {
namespace {

constexpr short kCueEditDialog = 293;
constexpr short kTargetMenuID = 2335;
constexpr short kRowHeight = 20;
constexpr int16_t kTargets = 64;  // 32 layers, then 32 mixes

struct TARGET_ROW {
    uint16_t flags = 0;
    int16_t kind = 0;  // 1000 layer, 1050 mix
    int16_t index = 0;
};

// Calls every pair equal, so the list gets no order of its own from here; the rows are added in
// the order they should show.
int16_t InOrder(const void*, const void*) { return 0; }
int16_t AnswerNothing(int16_t, char*, void*) { return 0; }

// Shares its name with the vector in cue_editor.cpp without a clash, since both are in unnamed
// namespaces. This one is the grid's list and is refilled from that vector.
LINKEDLIST TheCueEditParameterLinkedList{kListUnsorted, static_cast<int16_t>(sizeof(CUE_EDIT_LIST_ROW)), InOrder, nullptr,
                                         AnswerNothing};
LINKEDLIST TheLayerEditSelectorLinkedList{kListUnsorted, static_cast<int16_t>(sizeof(TARGET_ROW)), InOrder, nullptr,
                                          AnswerNothing};
// Set by the click and menu handlers, which run inside MovableModalDialog. The loop in
// RunCueEditWindow clears it and redraws once that call returns.
bool dialogEdited = false;
// The menu last built for the target pop-up, kept so that RunCueEditWindow can dispose of it after
// the window has closed.
MenuHandle gTargetMenu = nullptr;

// The group colours of the name column: the first while the entry is "Off", the second else.
uint32_t GroupColour(int16_t group, bool active) {
    switch (group) {
        case kCueEditGeometry: return active ? 0xff96c8f0u : 0xffc8dcf0u;
        case kCueEditColour: return active ? 0xfff0b496u : 0xfff0dcc8u;
        case kCueEditVisualFX: return active ? 0xffc896f0u : 0xffdcc8f0u;
        // Takes the playback group, and with it the mix rows, which are all in group 1.
        default: return active ? 0xff96dc96u : 0xffd2e6d2u;
    }
}

// The target is kept in cue_editor.cpp and asked for on each use, so the grids, the pop-up and the
// title cannot disagree about it.
int16_t CurrentMode() {
    int16_t mode = 0;
    GetCueEditTarget(nullptr, nullptr, &mode);
    return mode;
}
int16_t CurrentIndex() {
    int16_t index = 0;
    GetCueEditTarget(nullptr, &index, nullptr);
    return index;
}

// Takes the rows as CueEditSelectBlock or the opening last built them, so a change of target must
// come first. The old nodes are deleted beforehand, or the rows would appear twice.
void RebuildParameterRows() {
    DeleteAllListElements(&TheCueEditParameterLinkedList);
    for (const CUE_EDIT_LIST_ROW& row : GetCueEditParameterList()) AddNode(1, 0, &TheCueEditParameterLinkedList, &row);
    SetTopRowToListHead(&TheCueEditParameterLinkedList);
}

// The left offset and the width are measured from the cell's left edge. The rectangle takes just
// the lowest 4 units of the cell: with a bottom of 100 it runs from 96 to 100.
void TextAt(const std::string& text, short font, const Rect& cell, short left, short width, uint32_t colour) {
    if (text.empty()) return;
    Rect r;
    SetQuickRect(&r, static_cast<short>(cell.left + left), static_cast<short>(cell.bottom - 4),
                 static_cast<short>(cell.left + left + width), cell.bottom);
    SetDFont(font);
    DrawGenText(0, text.c_str(), &r, colour, colour, 0, 0);
}

// Asks the engine for the parameter's own wording first, and falls back to two decimals when it
// has none, so 0.5 would show as "0.50".
std::string ValueText(int16_t parameter, float value) {
    char text[300] = {};
    if (!GetOrvIIIStringForCueEdit(CurrentIndex(), parameter, value, text)) std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}
std::string Seconds(float seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%1.2fs", seconds);
    return text;
}

constexpr int16_t kMixSelectEnable = 17, kMixSelect = 18;

uint32_t Mask(float value) { return TruncToUInt32(value); }

// The enable mask (from the block's "Mix Select Enable" entry; 0 without one).
uint32_t MixEnableMask() {
    const ONEORVANEIIICUEPARAMETER* e = CueEditEntry(kMixSelectEnable);
    return e ? Mask(e->value) : 0u;
}

// Both masks into their entries, as snaps. Nothing without an enable entry.
bool StoreMixSelect(uint32_t enable, uint32_t select) {
    ONEORVANEIIICUEPARAMETER* e17 = CueEditEntry(kMixSelectEnable);
    ONEORVANEIIICUEPARAMETER* e18 = CueEditEntry(kMixSelect);
    if (!e17 || !e18) return false;
    // Both need a fade type other than 0, or CueEditEntryChanged would not pass them to the live
    // layer.
    e17->fadeType = e18->fadeType = 1;
    e17->value = static_cast<float>(enable);
    e18->value = static_cast<float>(select);
    // The enable mask goes out before the select bits, the same order in which a snapshot recalls
    // them.
    CueEditEntryChanged(kMixSelectEnable);
    CueEditEntryChanged(kMixSelect);
    return true;
}

// A small pop-up of texts at `cell` (the current port's coordinates); the 1-based item or 0.
short PopUpTexts(std::initializer_list<const char*> texts, short current, const Rect& cell) {
    MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "");
    for (const char* t : texts) AppendCMenuWithRefCon(kAppendLiteral, menu, t, 0, 0);
    platform::InsertMenuInList(menu);
    platform::Port* port = platform::CurrentPort();
    // The cell is in the port's own coordinates and the menu opens in global ones, so the corner
    // is converted when the port has an owner.
    Point at{cell.top, cell.left};
    if (port && port->Owner()) at = port->Owner()->ToGlobal(at);
    const long result = PopUpWithFont(menu, at.v, at.h, current, GetBrixSystemFont(), 9);
    platform::DisposeMenu(menu);
    // The low 16 bits hold the item number, and 0 means nothing was chosen.
    return static_cast<short>(result & 0xFFFF);
}

// Column 1 of "Mix Select": Snapshot, Set All Off, Set All On, Set All No Change.
bool MixSelectWholeMenu(const Rect& cell) {
    if (!CueEditEntry(kMixSelectEnable)) return false;
    const short choice = PopUpTexts({"Snapshot", "Set All Off", "Set All On", "Set All No Change"}, 0, cell);
    if (choice == 0) return false;
    // The select bits start from 0, so "Set All Off" and "Set All No Change" have no bit to clear.
    // With "Snapshot", live outputs on mixes 1 and 3 give select 5 with every enable bit set.
    uint32_t enable = MixEnableMask(), select = 0;
    for (int mix = 0; mix < 32; ++mix) {
        const uint32_t bit = 1u << mix;
        switch (choice) {
            case 1:
                enable |= bit;
                if (GetOrvIIILayerOutputEnableFromGUI(static_cast<int16_t>(mix), CurrentIndex())) select |= bit;
                break;
            case 2: enable |= bit; break;
            case 3:
                enable |= bit;
                select |= bit;
                break;
            default: enable &= ~bit; break;
        }
    }
    return StoreMixSelect(enable, select);
}

// Column 2 of "Mix Select": the field of mix `mix`: No change, On, Off.
bool MixSelectOneMenu(int mix, const Rect& field) {
    const ONEORVANEIIICUEPARAMETER* e18 = CueEditEntry(kMixSelect);
    if (!CueEditEntry(kMixSelectEnable) || !e18) return false;
    uint32_t enable = MixEnableMask(), select = Mask(e18->value);
    // The caller keeps mix within 0 to 31, which this shift needs.
    const uint32_t bit = 1u << mix;
    // Matches the order of the menu below: 1 is "No change", 2 is "On" and 3 is "Off". A clear
    // enable bit means "No change", whatever the select bit holds.
    const short current = (enable & bit) ? ((select & bit) ? 2 : 3) : 1;
    const short choice = PopUpTexts({"No change", "On", "Off"}, current, field);
    if (choice == 0) return false;
    if (choice == 1) {
        enable &= ~bit;
        select &= ~bit;
    } else if (choice == 2) {
        enable |= bit;
        select |= bit;
    } else {
        enable |= bit;
        select &= ~bit;
    }
    return StoreMixSelect(enable, select);
}

// The fade types that use both value and value2. Drawing and clicking share this test, so a type
// added here gets its "from", "to" and "Time" fields in both.
bool HasFromTo(int32_t fade) { return (fade >= 3 && fade <= 8) || fade == 20 || fade == 30 || fade == 100; }

// ---- the parameter grid ----

const char* ParamViewText(GRID_ITEM* item, short column, uint8_t*) {
    DRAWGRIDITEM* d = GetCurrentDrawItem() == item ? static_cast<DRAWGRIDITEM*>(item) : nullptr;
    if (!d || !item->element) return "";
    const CUE_EDIT_LIST_ROW& row = *static_cast<CUE_EDIT_LIST_ROW*>(item->element);
    const ONEORVANEIIICUEPARAMETER* entry = CueEditEntry(row.parameter);
    if (!entry) return "";
    Rect cell = d->cell;
    cell.left = static_cast<short>(cell.left - 4);
    if (column == 1) {
        Rect box = cell;
        box.right = static_cast<short>(cell.left + 198);
        EraseCRect(&box, 0, GroupColour(row.group, entry->fadeType != 0));
        TextAt(row.name ? row.name : "", 16, cell, 4, 194, 0xff000000u);
        if (row.flags & kCueEditLine) DrawStraightLine(cell.left, static_cast<short>(cell.bottom - 1), cell.Width(), 0, 0xff000000u);
        return "";
    }
    if (row.parameter == kMixSelect) {
        const uint32_t enable = MixEnableMask(), select = Mask(entry->value);
        // The 32 fields are 50 apart and 47 wide, which fills the column's width of 1600. With
        // enable 3 and select 1 they begin "Mx1-On", "Mx2-Off", "Mx3-n/c".
        for (int mix = 0; mix < 32; ++mix) {
            const uint32_t bit = 1u << mix;
            const char* state = (enable & bit) ? ((select & bit) ? "-On" : "-Off") : "-n/c";
            char text[24];
            std::snprintf(text, sizeof text, "Mx%d%s", mix + 1, state);
            TextAt(text, 31, cell, static_cast<short>(50 * mix), 47, (enable & bit) && (select & bit) ? 0xfff09696u : 0xffb4b4b4u);
        }
        return "";
    }
    const int32_t fade = entry->fadeType;
    // Names come from the whole fade-type table, also for rows whose menu offers only "Off" and
    // "Snap".
    const char* fadeName = GetAutoInitAtrributeValueStringFromValue(&GetCueFadeTypeKeysAutoInit, fade);
    TextAt(fadeName ? fadeName : "", 31, cell, 2, 56, fade != 0 ? 0xfff09696u : 0xffb4b4b4u);
    // Neighbouring fields alternate between these two colours, so that their texts can be told
    // apart.
    const uint32_t a = 0xff8fcc8cu, b = 0xff7bc2a0u;
    // The fields start at 0, 60, 210, 360 and 510, and which ones appear depends on the fade type.
    // ParamViewClick tests the same limits and types, so the two must be changed together.
    if (fade == 1) {
        TextAt(ValueText(row.parameter, entry->value), 31, cell, 60, 150, a);
    } else if (fade == 2 || fade == 21) {
        TextAt(ValueText(row.parameter, entry->value), 31, cell, 60, 150, a);
        TextAt("Time " + Seconds(entry->seconds), 31, cell, 210, 150, b);
    } else if (HasFromTo(fade)) {
        TextAt("from " + ValueText(row.parameter, entry->value), 31, cell, 60, 150, a);
        TextAt("to " + ValueText(row.parameter, entry->value2), 31, cell, 210, 150, b);
        TextAt("Time " + Seconds(entry->seconds), 31, cell, 360, 150, a);
        // The option field has two uses: damping time for type 30 here, and out time for type 52
        // below.
        if (fade == 30) TextAt("Damp " + Seconds(entry->option), 31, cell, 510, 100, b);
    } else if (fade == 52) {
        TextAt("in time " + Seconds(entry->seconds), 31, cell, 60, 150, a);
        TextAt("out time " + Seconds(entry->option), 31, cell, 210, 150, b);
    }
    return "";
}

// Selection is handled on the row's own flags word, which also carries the table's flags. The 1
// passed here overlaps none of 2, 4 and 0x800.
short CueEditViewSelectionFlags(short op, GRID_ITEM* item) {
    if (!item || !item->element) return 0;
    return ULMGeneralIsSelected(op, &static_cast<CUE_EDIT_LIST_ROW*>(item->element)->flags, item, 1);
}
// Message 13 is answered with the row height, and the others with 0.
short CueEditViewMessages(short message, const GRID_MESSAGE&) { return message == 13 ? kRowHeight : 0; }

// The fade-type menu of a row: the snap-only table or the whole one, the current type checked.
bool ChooseFadeTypeMenu(int16_t parameter, int32_t* fade, Rect* cell) {
    const int32_t kind = CurrentMode() == 0 ? kCueEditLayer : kCueEditMix;
    AttributeKeysAccessor keys = CueFadeTypeMenuFor(kind, parameter);
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = keys(0, &count);
    MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "");
    short current = 0;
    for (unsigned long i = 0; i < count; ++i) {
        // The fade type travels as the item's reference value, because the types have gaps (8, 20,
        // 21, 30) and cannot be worked out from the item number.
        AppendCMenuWithRefCon(kAppendLiteral, menu, rows[i].menuText ? rows[i].menuText : "", rows[i].value, 0);
        if (rows[i].value == *fade) current = static_cast<short>(i + 1);
    }
    platform::InsertMenuInList(menu);
    platform::Port* port = platform::CurrentPort();
    Point at{cell->top, cell->left};
    if (port && port->Owner()) at = port->Owner()->ToGlobal(at);
    const long result = PopUpWithFont(menu, at.v, at.h, current, GetBrixSystemFont(), 9);
    bool chosen = false;
    // With no choice *fade stays as it was. The reference value is read before the menu is
    // disposed of.
    if ((result & 0xFFFF) != 0) {
        *fade = static_cast<int32_t>(GetMenuItemRefConOf(menu, static_cast<short>(result & 0xFFFF)));
        chosen = true;
    }
    platform::DisposeMenu(menu);
    return chosen;
}

// The field being edited (2 the value, 3 the end value) and the parameter the fader drives.
int16_t currentParamEditSelectedItem = 0;
// Together with currentCueEditingParam this tells the fader callback what to set, as the callback
// is given just the fader and a message.
int16_t currentCueEditingLayer = 0;
int16_t currentCueEditingParam = 0;
// The row of the last click in the value column; the fader callback redraws that row while the
// number moves.
short whichRow = 0;

// A value in the parameter's controller units, edited over `where` by the parameter's own editor
// (menus for FX, play mode, library and file; the scrolling number otherwise). The live layer
// follows; bit 0 of the answer: a new value, bit 1: a selector changed the rows shown.
short EditValue(int16_t parameter, float* internal, Rect* where, int16_t field) {
    // Set before the editor runs, because the fader callback reads these while the editor is still
    // open.
    currentParamEditSelectedItem = field;
    currentCueEditingLayer = CurrentIndex();
    currentCueEditingParam = parameter;
    // The editor works in controller units and the entry stores internal ones, so the value is
    // converted on the way in and again on the way out.
    long controller = RescaleOrvIIIParamInCueInternalToController(parameter, *internal);
    const short result =
        EditOrvaneIIIParameterWithMenuOrScroll(2, CurrentIndex(), parameter, &controller, where);
    if (result != 0) {
        SetOrvIIIParamFromController(CurrentIndex(), parameter, static_cast<int32_t>(controller));
        *internal = RescaleOrvIIIParamInCueControllerToInternal(parameter, static_cast<int32_t>(controller));
    }
    // Back to 0, so that a later fader callback does not write into the entry's value or value2.
    currentParamEditSelectedItem = 0;
    return result;
}

// Limits times to 0 to 50000 seconds and reports whether the edit gave a result.
bool EditTime(float* seconds, Rect* where) { return EditFloatWithLimits(0, seconds, where, 0.0f, 50000.0f) != 0; }

// Finds the field from the click's distance to the cell's left edge, then lets the entry's fade
// type decide what that field edits. A field the type does not use does nothing.
short ParamViewClick(GRID_ITEM* item, Rect* cell) {
    if (!item || !item->element || !cell) return 0;
    const CUE_EDIT_LIST_ROW& row = *static_cast<CUE_EDIT_LIST_ROW*>(item->element);
    ONEORVANEIIICUEPARAMETER* entry = CueEditEntry(row.parameter);
    if (!entry) return 0;
    const int32_t x = item->clickH - cell->left;
    if (row.parameter == kMixSelect) {
        if (item->columnNumber == 1) {
            // The gaps between fields are ignored: x = 120 falls in field 2, which is mix 3, while
            // x = 148 is 48 into that field and opens nothing.
            MixSelectWholeMenu(*cell);
        } else if (x >= 0 && x % 50 < 47 && x / 50 < 32) {
            Rect field = *cell;
            field.left = static_cast<short>(cell->left + (x / 50) * 50);
            field.right = static_cast<short>(field.left + 47);
            MixSelectOneMenu(x / 50, field);
        }
        dialogEdited = true;
        return 4;
    }
    if (item->columnNumber != 2) return 0;
    const int32_t fade = entry->fadeType;
    Rect field = *cell;
    bool changed = false;
    short edited = 0;
    whichRow = item->listRow;
    auto fieldAt = [&](int32_t left, int32_t width) {
        field.left = static_cast<short>(cell->left + left);
        field.right = static_cast<short>(field.left + width);
    };
    // The fade-type field reacts up to x = 59, although its rectangle is 58 wide. The choice goes
    // through a local copy, so a cancelled menu leaves the entry alone.
    if (x < 60) {
        fieldAt(0, 58);
        int32_t chosen = fade;
        if (ChooseFadeTypeMenu(row.parameter, &chosen, &field)) {
            entry->fadeType = chosen;
            changed = true;
        }
    } else if (x < 210) {
        fieldAt(60, 150);
        // This field holds the in time for type 52 and the start or single value for the other
        // types listed; type 0 has nothing to edit here.
        if (fade == 52) changed = EditTime(&entry->seconds, &field);
        else if ((fade >= 1 && fade <= 8) || fade == 20 || fade == 21 || fade == 30 || fade == 100)
            edited = EditValue(row.parameter, &entry->value, &field, 2);
    } else if (x < 360) {
        fieldAt(210, 150);
        // The same place holds three different things: the out time for type 52, the time for
        // types 2 and 21, and the end value for types with a "from" and a "to".
        if (fade == 52) changed = EditTime(&entry->option, &field);
        else if (fade == 2 || fade == 21) changed = EditTime(&entry->seconds, &field);
        else if (HasFromTo(fade)) edited = EditValue(row.parameter, &entry->value2, &field, 3);
    } else if (x < 510) {
        fieldAt(360, 150);
        if (HasFromTo(fade)) changed = EditTime(&entry->seconds, &field);
    } else if (x < 610) {
        fieldAt(510, 100);
        if (fade == 30) changed = EditTime(&entry->option, &field);
    }
    // Covers fade types and times. Value edits are not reported here, because EditValue has
    // already set the live layer.
    if (changed) CueEditEntryChanged(row.parameter);
    dialogEdited = true;
    if (edited & 2) {
        // A new effect or file: the rows the target shows may differ.
        CueEditSelectBlock(CurrentMode(), CurrentIndex());
        // Deletes the list nodes, among them the one that row refers to, so nothing after this may
        // use row.
        RebuildParameterRows();
        return 1;
    }
    return 4;
}

// The first column's width of 200 leaves room for its box of 198, and the second's 1600 for the 32
// mix fields.
std::array<GRID_COLUMN, 2> ParamView_Columns = {{
    {1, kColShown | kColWidthFromField | kColFixedWidth | kColClick, 200, 0, "Parameter", ParamViewText, nullptr,
     ParamViewClick},
    {2, kColShown | kColWidthFromField | kColFixedWidth | kColClick, 1600, 0, "Value", ParamViewText, nullptr,
     ParamViewClick},
}};

// ---- the targets ----

void SelectTarget(int16_t n) {
    if (n < 0 || n >= kTargets) return;
    if (CueEditSelectBlock(n < 32 ? 0 : 1, static_cast<int16_t>(n % 32))) dialogEdited = true;
}

const char* LayerSelectorViewText(GRID_ITEM* item, short, uint8_t* scratch) {
    // Static because the text is returned by pointer; the next call overwrites it.
    static char text[32];
    (void)scratch;
    if (!item || !item->element) return "";
    const TARGET_ROW& t = *static_cast<TARGET_ROW*>(item->element);
    std::snprintf(text, sizeof text, t.kind == 1000 ? "Layer %d" : "Mix %d", t.index + 1);
    return text;
}
short LayerSelectorViewSelectionFlags(short op, GRID_ITEM* item) {
    if (!item || !item->element) return 0;
    const TARGET_ROW& t = *static_cast<TARGET_ROW*>(item->element);
    // Answered from the editor's target instead of a stored flag, so the highlight also follows a
    // choice made in the pop-up.
    if (op == 4) return CurrentMode() == (t.kind == 1000 ? 0 : 1) && CurrentIndex() == t.index;
    return 0;
}
short LayerSelectorViewClick(GRID_ITEM* item, Rect*) {
    if (!item || !item->element) return 0;
    const TARGET_ROW& t = *static_cast<TARGET_ROW*>(item->element);
    SelectTarget(static_cast<int16_t>(t.index + (t.kind == 1000 ? 0 : 32)));
    return 4;
}
short LayerEditSelectMessages(short message, const GRID_MESSAGE&) { return message == 13 ? kRowHeight : 0; }

std::array<GRID_COLUMN, 1> LayerEditSelect_Columns = {{
    {1, kColShown | kColWidthFromField | kColFixedWidth | kColClick, 100, 0, "Edit", LayerSelectorViewText, nullptr,
     LayerSelectorViewClick},
}};

// Returns a grid with fresh run-time state. It is used for the definitions below and again at each
// opening of the window.
GRID_VIEW MakeGrid(GRID_COLUMN* columns, short count, LINKEDLIST* list, GridRowStateProc state, GridMessagesProc messages) {
    GRID_VIEW v;
    v.flags = kGridFromList | kGridVScroll | kGridHScroll | kGridVariableRows | kGridTitles | kGridCompactTitles |
              kGridNoFocusRing;
    v.textSize = 12;
    v.columns = columns;
    v.columnCount = count;
    v.list = list;
    v.rowState = state;
    v.messages = messages;
    v.titleHeight = 12;
    return v;
}
// Must stay below the columns and the list it points to, since objects in one source file are
// initialised in the order they are defined.
GRID_VIEW ParamView = MakeGrid(ParamView_Columns.data(), 2, &TheCueEditParameterLinkedList, CueEditViewSelectionFlags,
                               CueEditViewMessages);
GRID_VIEW LayerEditSelectView = MakeGrid(LayerEditSelect_Columns.data(), 1, &TheLayerEditSelectorLinkedList,
                                         LayerSelectorViewSelectionFlags, LayerEditSelectMessages);

// The target selector: a pop-up of "Layer 1" .. "Mix 32".
short LayerSelectorMessages(short message, const UPUMessage& m) {
    switch (message) {
        // Menu items count from 1 and targets from 0. No choice gives -1, which SelectTarget turns
        // away.
        case 1: SelectTarget(static_cast<int16_t>((m.result & 0xFFFF) - 1)); return 1;
        case 2: {
            MenuHandle menu = platform::NewMenu(kTargetMenuID, "");
            char text[32];
            for (int16_t n = 0; n < kTargets; ++n) {
                // Item 33 has n = 32 and reads "Mix 1".
                std::snprintf(text, sizeof text, n < 32 ? "Layer %d" : "Mix %d", n < 32 ? n + 1 : n - 31);
                AppendCMenuWithRefCon(kAppendLiteral, menu, text, n, 0);
            }
            platform::InsertMenuInList(menu);
            gTargetMenu = menu;
            if (m.menuOut) *m.menuOut = menu;
            return 1;
        }
        // The current target as an item number: the mix with index 0 gives 0 + 32 + 1 = 33.
        case 3: return static_cast<short>(CurrentIndex() + (CurrentMode() == 0 ? 0 : 32) + 1);
        default: return 0;
    }
}
USERPOPUP_DEF MakeTargetPopUp() {
    USERPOPUP_DEF p;
    p.code = 15;
    p.menuID = kTargetMenuID;
    p.flags = kUPUBuildMenu | kUPUAskCurrent | kUPUShowLabel;
    p.label = "Edit";
    p.labelWidth = 40;
    p.callback = LayerSelectorMessages;
    return p;
}
USERPOPUP_DEF theLayerSelector = MakeTargetPopUp();

// ---- the "Commands" button ----

// The menu pops up on the press, while the button is held, and the release picks the item; the
// answer ends the button's own tracking (0x1) without a click of its own (0x2).
short CommandButtonPress(short message, short code, const UBMessage& m) {
    if (code != 8 || message != 0) return 0;
    int16_t preset = 0;
    GetCueEditTarget(&preset, nullptr, nullptr);
    Rect r = m.rect ? *m.rect : Rect{};
    DoPresetCommandMenuAt(kPresetMenuCueEditor, preset, &r);
    // The command may have changed the edit preset, so the loop is asked to redraw even when
    // nothing was picked.
    dialogEdited = true;
    return 0x3;
}
BUTTON_DEF MakeCommandsButton() {
    BUTTON_DEF b;
    b.code = 8;
    b.font = 16;
    b.text = "Commands";
    b.callback = CommandButtonPress;
    b.flags = kUBCentred;
    b.style = 1;
    return b;
}
BUTTON_DEF theCommandsButton = MakeCommandsButton();

// Holds the addresses of the grids, the pop-up and the button. RunCueEditWindow can therefore give
// those objects new contents, but they must stay the same objects.
std::array<WDLISTITEM, 4> gCueEditPanes = {{
    {3, 2, 0, &ParamView, 0, 0, 0, 0},
    {16, 2, 0, &LayerEditSelectView, 0, 0, 0, 0},
    {15, 10, 0, &theLayerSelector, 0, 0, 0, 0},
    {8, 1, 0, &theCommandsButton, 0, 0, 0, 0},
}};

WINDOWDEF MakeCueEditWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kCueEditDialog;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault | kWDAppModal | kWDNoWindowMenu;
    wd.paneCount = static_cast<short>(gCueEditPanes.size());
    wd.panes = gCueEditPanes.data();
    return wd;
}
WINDOWDEF OrvaneCueEditWindowDef = MakeCueEditWindowDef();

// The rows are rebuilt before anything is drawn, so the grid shows the current target. Without a
// window the work ends there.
void Redraw() {
    RebuildParameterRows();
    if (!OrvaneCueEditWindowDef.dialog) return;
    OrvaneCueEditWindowDef.dialog->SetTitle(GetCueEditWindowTitle());
    WDWindowRedraw(&OrvaneCueEditWindowDef);
}

}  // namespace

// Returns false when no window could be shown, which the caller reports once in the log. A shown
// window returns true, with *ok set to 1 for OK and 0 for Cancel.
bool RunCueEditWindow(int16_t* ok) {
    if (ok) *ok = 0;
    if (!platform::ToolboxStarted() || !platform::FindDialogTemplate(kCueEditDialog)) return false;
    OrvaneCueEditWindowDef = MakeCueEditWindowDef();
    theLayerSelector = MakeTargetPopUp();
    theCommandsButton = MakeCommandsButton();
    // Fresh grids: the run-time state of the last opening (its scroll bars) went with its window.
    ParamView = MakeGrid(ParamView_Columns.data(), 2, &TheCueEditParameterLinkedList, CueEditViewSelectionFlags,
                         CueEditViewMessages);
    LayerEditSelectView = MakeGrid(LayerEditSelect_Columns.data(), 1, &TheLayerEditSelectorLinkedList,
                                   LayerSelectorViewSelectionFlags, LayerEditSelectMessages);
    // Both lists are filled before the window opens, because its grids draw from them.
    RebuildParameterRows();
    DeleteAllListElements(&TheLayerEditSelectorLinkedList);
    for (int16_t n = 0; n < kTargets; ++n) {
        const TARGET_ROW t{0, static_cast<int16_t>(n < 32 ? 1000 : 1050), static_cast<int16_t>(n % 32)};
        AddNode(1, 0, &TheLayerEditSelectorLinkedList, &t);
    }
    WDOpenWindow(&OrvaneCueEditWindowDef);
    DialogPtr d = OrvaneCueEditWindowDef.dialog;
    if (!d || !platform::WindowAlive(d)) return false;
    d->SetTitle(GetCueEditWindowTitle());
    WDDrawContents(d);
    // The contents have just been drawn, so a mark left from before is dropped.
    dialogEdited = false;
    int16_t result = 0;
    // Runs one dialog item per turn until OK (1), Cancel (2) or the loss of the window. The
    // handlers of the panes do their work inside MovableModalDialog and leave just dialogEdited
    // behind.
    for (;;) {
        short item = 0;
        MovableModalDialog(d, nullptr, &item);
        // The window can be gone when the call returns. The result is then still 0, so this counts
        // as Cancel.
        if (!platform::WindowAlive(d)) break;
        if (item == 1 || item == 2) {
            result = item == 1 ? 1 : 0;
            break;
        }
        if (item == 5 || item == 6 || item == 12 || item == 13 || item == 14)
            if (CueEditorButton(item)) dialogEdited = true;
        if (dialogEdited) {
            dialogEdited = false;
            Redraw();
        }
    }
    if (platform::WindowAlive(d)) WDCloseWDWindow(&OrvaneCueEditWindowDef);
    // Cleared so that Redraw does not use the closed window.
    OrvaneCueEditWindowDef.dialog = nullptr;
    // Done after the window has closed, as the pop-up pane was handed this menu while the window
    // was open.
    if (gTargetMenu) {
        platform::DisposeMenu(gTargetMenu);
        gTargetMenu = nullptr;
    }
    DeleteAllListElements(&TheCueEditParameterLinkedList);
    DeleteAllListElements(&TheLayerEditSelectorLinkedList);
    if (ok) *ok = result;
    return true;
}

// The address stays the same from one opening to the next, although each opening replaces the
// contents.
WINDOWDEF* GetCueEditWindowDef() { return &OrvaneCueEditWindowDef; }
GRID_VIEW* GetCueEditParameterGrid() { return &ParamView; }

// The answer is 0 whatever happens: the new number comes back through *value, and the callback
// updates the live layer and the entry during the edit.
short EditOrvaneIIIParameterScrollingNumberCueEditWindow(short index, Rect* where, short parameter, long* value) {
    if (value == nullptr) return 0;
    int32_t low = -100, high = 100;
    GetOrvIIIParamControllerMinMax(0, static_cast<uint32_t>(parameter), &low, &high);
    // An empty or reversed range goes back to -100 to 100, because std::clamp needs a low limit
    // that is not above the high one.
    if (low >= high) {
        low = -100;
        high = 100;
    }
    currentCueEditingLayer = index;
    currentCueEditingParam = parameter;
    // With limits 0 and 100 a stored 150 starts the fader at 100. The fader works on this local,
    // which is copied to *value at the end.
    int target = static_cast<int>(std::clamp<long>(*value, low, high));
    NewGLEditMovingFader(2, where, &target, low, high, EditParameterCallBackInCueEditWindow, nullptr);
    *value = target;
    return 0;
}

// Message 1 applies the fader's value and message 2 also returns its text. Other messages, or a
// null fader, just run the interface timer.
intptr_t EditParameterCallBackInCueEditWindow(ONE_MOVINGFADER* fader, short message) {
    static char text[32];
    if (fader == nullptr || (message != 1 && message != 2)) {
        ApplUpdate(1);
        return 0;
    }
    const int value = fader->target != nullptr ? *fader->target : fader->value;
    // The live layer and the edited entry follow the fader.
    SetOrvIIIParamFromController(currentCueEditingLayer, currentCueEditingParam, value);
    // The entry is looked up afresh at each step, and is null when the editor is closed or the
    // shown block lacks the parameter.
    if (ONEORVANEIIICUEPARAMETER* entry = CueEditEntry(currentCueEditingParam)) {
        const float internal = RescaleOrvIIIParamInCueControllerToInternal(currentCueEditingParam, value);
        // Item 2 is the start or single value and 3 the end value. With 0 neither is written, and
        // just the live layer moves.
        if (currentParamEditSelectedItem == 2) entry->value = internal;
        else if (currentParamEditSelectedItem == 3) entry->value2 = internal;
    }
    // Redraws the value cell of the clicked row alone, and only while the grid's window is alive.
    // The port saver puts the previous port back when this block ends.
    if (ParamView.window != nullptr && platform::WindowAlive(ParamView.window) && whichRow > 0) {
        platform::PortSaver keep;
        platform::SetCurrentPort(&ParamView.window->GetPort());
        if (GRID_COLUMN* column = ULMSearchForColumnID(&ParamView, 2)) ULMDrawInColumn(1, &ParamView, column, whichRow);
    }
    // The interface timer runs once per step, after the layer and the entry have the value.
    ApplUpdate(1);
    if (message != 2) return 0;
    // The text is static because its address goes back to the fader as a number and must outlive
    // this call.
    std::snprintf(text, sizeof text, "%d   ", value);
    return reinterpret_cast<intptr_t>(text);
}
GRID_VIEW* GetCueEditTargetGrid() { return &LayerEditSelectView; }

}  // namespace orv
