#include "devices/midi/midi_panels.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <utility>

#include "core/prefs.h"
#include "devices/framework/cue.h"
#include "devices/framework/devices_window.h"
#include "sequencer/cue_searches.h"
#include "shell/keyboard.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/window/Menus.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

constexpr short kMaxPanels = 20;
constexpr short kPaneTypeCustom = 15;
constexpr short kStagger = 24;  // pixels between the windows of one kind
constexpr short kWindowIDStep = 1000;  // window ids of the instances: the template's, then +1000 each

struct OpenKind {
    const MidiPanelKind* kind = nullptr;
    short count = 0;
    std::array<WINDOWDEF, kMaxPanels> defs{};
    std::array<std::vector<WDLISTITEM>, kMaxPanels> panes{};
    std::array<std::string, kMaxPanels> titles{};
};

std::vector<std::unique_ptr<OpenKind>> gKinds;
bool gPanelsOpened = false;

// The panel a kind's rows in the devices window draw from: one definition per kind, made from the
// same template and pane functions as the instance windows, drawn and clicked for the unit the
// devices window selects. Kept for the whole run: device records point at it.
struct RowKind {
    const MidiPanelKind* kind = nullptr;
    WINDOWDEF def{};
    std::vector<WDLISTITEM> panes;
    short unit = 0;
};
constexpr size_t kMaxRowKinds = 16;
std::array<RowKind, kMaxRowKinds> gRowKinds{};

short RowInstance(size_t slot, short op, short unit) {
    RowKind& r = gRowKinds[slot];
    if (op == 2 || op == 3) r.unit = unit;
    return r.unit;
}
template <size_t... I>
constexpr std::array<short (*)(short, short), kMaxRowKinds> MakeRowInstanceTable(std::index_sequence<I...>) {
    return {{[](short op, short unit) { return RowInstance(I, op, unit); }...}};
}
constexpr auto kRowInstance = MakeRowInstanceTable(std::make_index_sequence<kMaxRowKinds>{});

RowKind* FindRow(const WINDOWDEF* wd) {
    for (RowKind& r : gRowKinds)
        if (r.kind != nullptr && &r.def == wd) return &r;
    return nullptr;
}

const MidiPanelPane* PaneOf(const MidiPanelKind* kind, short item) {
    for (const MidiPanelPane& p : kind->panes)
        if (p.item == item) return &p;
    return nullptr;
}

OpenKind* Find(const MidiPanelKind* kind) {
    for (auto& k : gKinds)
        if (k->kind == kind) return k.get();
    return nullptr;
}

// The devices window is open and the kind's instances are rows there.
bool RowsHostedInDevicesWindow(const MidiPanelKind* kind) {
    const WINDOWDEF* devices = GetDevicesWindowDef();
    if (devices->dialog == nullptr || !platform::WindowAlive(devices->dialog)) return false;
    for (const RowKind& row : gRowKinds)
        if (row.kind == kind) return true;
    return false;
}

// An instance window whose row the devices window shows leaves the screen and the Window menu;
// an open request leaves it hidden.
void HideForRow(WINDOWDEF& wd) {
    if (wd.dialog == nullptr || !platform::WindowAlive(wd.dialog) || (wd.flags & kWDNoWindowMenu) != 0) return;
    wd.dialog->Hide();
    WindowMenuItem(2, &wd);
    wd.flags |= kWDHidden | kWDNeverReshow | kWDNoWindowMenu;
}

bool Shown(const WINDOWDEF& wd) {
    return wd.dialog != nullptr && platform::WindowAlive(wd.dialog) && WDIsWindowVisible(wd.dialog);
}

// The kind, instance and pane function of a pane being drawn or clicked.
const MidiPanelPane* Locate(WDLISTITEM* pane, DialogPtr dialog, short* unit) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    if (wd == nullptr || pane == nullptr) return nullptr;
    if (RowKind* row = FindRow(wd)) {
        *unit = row->unit;
        return PaneOf(row->kind, pane->item);
    }
    for (auto& k : gKinds) {
        for (short u = 0; u < k->count; ++u) {
            if (&k->defs[static_cast<size_t>(u)] != wd) continue;
            *unit = u;
            for (const MidiPanelPane& p : k->kind->panes)
                if (p.item == pane->item) return &p;
            return nullptr;
        }
    }
    return nullptr;
}

void DrawPane(WDLISTITEM* pane, DialogPtr dialog) {
    short unit = 0;
    const MidiPanelPane* p = Locate(pane, dialog, &unit);
    if (p != nullptr && p->draw != nullptr) p->draw(unit, WDPaneRect(dialog, pane));
}

void ClickPane(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e) {
    short unit = 0;
    const MidiPanelPane* p = Locate(pane, dialog, &unit);
    if (p == nullptr || p->click == nullptr) return;
    const Rect r = WDPaneRect(dialog, pane);
    p->click(unit, r, e);
    if (platform::WindowAlive(dialog) && p->draw != nullptr) {
        platform::PortSaver keep;
        platform::SetCurrentPort(&dialog->GetPort());
        p->draw(unit, r);
    }
}

// A cue dragged over or dropped on a pane that takes cues.
short ReceivePane(WDLISTITEM* pane, EventRecord*, DRAGRECORD* drag) {
    if (pane == nullptr || drag == nullptr || drag->sourceKind != 1 || drag->element == nullptr) return 0;
    for (RowKind& row : gRowKinds) {
        if (row.kind == nullptr || row.panes.empty() || pane < row.panes.data() ||
            pane >= row.panes.data() + row.panes.size())
            continue;
        const MidiPanelPane* p = PaneOf(row.kind, pane->item);
        if (p == nullptr || p->drop == nullptr) return 0;
        if (drag->stage == kDragDropped) p->drop(row.unit, *static_cast<const THE_SEQ_CUE*>(drag->element));
        return 1;  // the devices window draws the row again after the drop
    }
    for (auto& k : gKinds) {
        for (short u = 0; u < k->count; ++u) {
            const std::vector<WDLISTITEM>& panes = k->panes[static_cast<size_t>(u)];
            if (panes.empty() || pane < panes.data() || pane >= panes.data() + panes.size()) continue;
            const MidiPanelPane* p = nullptr;
            for (const MidiPanelPane& candidate : k->kind->panes)
                if (candidate.item == pane->item) p = &candidate;
            if (p == nullptr || p->drop == nullptr) return 0;
            if (drag->stage == kDragDropped) {
                p->drop(u, *static_cast<const THE_SEQ_CUE*>(drag->element));
                RedrawMidiPanelItem(k->kind, u, pane->item);
            }
            return 1;
        }
    }
    return 0;
}

USERCUSTOM_DEF gPaneFunctions{DrawPane, ClickPane, nullptr, nullptr, ReceivePane};

// The interface timer's pass over every open panel.
void PanelsIdle() {
    if (!gPanelsOpened) return;  // no panel opened yet
    for (auto& k : gKinds) {
        // A kind whose rows the devices window draws shows no windows of its own: they leave the
        // screen and the Window menu, and an open request leaves them hidden.
        for (const RowKind& row : gRowKinds) {
            if (row.kind != k->kind || row.def.dialog == nullptr || !platform::WindowAlive(row.def.dialog)) continue;
            for (short u = 0; u < k->count; ++u) HideForRow(k->defs[static_cast<size_t>(u)]);
        }
        if (k->kind->update == nullptr) continue;
        for (short u = 0; u < k->count; ++u)
            if (Shown(k->defs[static_cast<size_t>(u)])) k->kind->update(u);
    }
}

// The pop-up's items, current item and answer, for the one pop-up that runs at a time.
struct Choice {
    const std::vector<std::string>* items;
    short current;
    short chosen;
};

short ChoiceCallback(short message, PULLDOWNMENU* b) {
    Choice* c = static_cast<Choice*>(b->value);
    switch (message) {
        case 0:
            b->count = static_cast<short>(c->items->size()) - 1;
            return c->items->empty() ? 0 : 1;
        case 1:
            std::snprintf(b->text, kPullDownTextSize, "%s", (*c->items)[static_cast<size_t>(b->index)].c_str());
            return 1;
        case 2: return c->current;
        case 3: c->chosen = static_cast<short>(b->result & 0xFFFF); return 0;
        default: return 0;
    }
}

}  // namespace

short MidiPanelRowHeight(short dialogID, short fallback) {
    const platform::DialogTemplate* t = platform::FindDialogTemplate(dialogID);
    if (t == nullptr || t->items.empty()) return fallback;
    short bottom = 0;
    for (const platform::DialogItem& item : t->items) bottom = std::max(bottom, static_cast<short>(item.rect.bottom));
    return bottom > 0 ? bottom : fallback;
}

WINDOWDEF* MidiPanelRowDef(const MidiPanelKind* kind) {
    if (kind == nullptr) return nullptr;
    for (size_t i = 0; i < kMaxRowKinds; ++i) {
        RowKind& r = gRowKinds[i];
        if (r.kind == kind) return &r.def;
        if (r.kind != nullptr) continue;
        r.kind = kind;
        r.panes.clear();
        for (const MidiPanelPane& p : kind->panes) r.panes.push_back({p.item, kPaneTypeCustom, 0, &gPaneFunctions, 0, 0, 0, 0});
        r.def = WINDOWDEF{};
        r.def.dialogID = kind->dialogID;
        // Never a window of its own: the devices window opens it hidden and copies it into rows.
        r.def.flags = kWDFromTemplate | kWDPaneWindow | kWDNoWindowMenu | kWDNeverReshow | kWDHideOnClose;
        r.def.paneCount = static_cast<short>(r.panes.size());
        r.def.panes = r.panes.data();
        r.def.windowID = static_cast<short>(kind->dialogID + kMaxPanels * kWindowIDStep);
        r.def.menuGroup = 3;
        r.def.currentInstance = kRowInstance[i];
        return &r.def;
    }
    return nullptr;
}

short OpenMidiPanels(const MidiPanelKind* kind, short count) {
    if (kind == nullptr || count <= 0 || !platform::ToolboxStarted()) return 0;
    const platform::DialogTemplate* tmpl = platform::FindDialogTemplate(kind->dialogID);
    if (tmpl == nullptr) return 0;
    if (count > kMaxPanels) count = kMaxPanels;
    OpenKind* k = Find(kind);
    if (k == nullptr) {
        gKinds.push_back(std::make_unique<OpenKind>());
        k = gKinds.back().get();
        k->kind = kind;
    }
    for (short u = 0; u < count; ++u) {
        WINDOWDEF& wd = k->defs[static_cast<size_t>(u)];
        if (wd.dialog != nullptr && platform::WindowAlive(wd.dialog)) continue;
        std::vector<WDLISTITEM>& panes = k->panes[static_cast<size_t>(u)];
        panes.clear();
        for (const MidiPanelPane& p : kind->panes) panes.push_back({p.item, kPaneTypeCustom, 0, &gPaneFunctions, 0, 0, 0, 0});
        char title[128];
        std::snprintf(title, sizeof title, kind->titleFormat, u + 1);
        k->titles[static_cast<size_t>(u)] = title;
        wd = WINDOWDEF{};
        wd.dialogID = kind->dialogID;
        wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault | kWDHideOnClose;
        wd.paneCount = static_cast<short>(panes.size());
        wd.panes = panes.data();
        wd.title = k->titles[static_cast<size_t>(u)].c_str();
        // Each instance's window keeps its own place.
        wd.windowID = static_cast<short>(kind->dialogID + u * kWindowIDStep);
        int16_t savedTop = 0;
        const bool placed = GetIntegerWithKeyIndexPreferences(kPrefsSettings, "AppWindows/top", wd.windowID, 2, &savedTop);
        // The kind's count grows only here, before the window exists, so a pane being drawn
        // while it opens finds its instance.
        if (k->count < u + 1) k->count = static_cast<short>(u + 1);
        // With the devices window open the instance is a row there: its window opens hidden (a
        // window left on the screen would cover others: the timecode readers lay over output 1's
        // window at a first start, their rows out of the devices window's view) and the Window
        // menu still brings it up.
        if (RowsHostedInDevicesWindow(kind)) wd.flags &= ~kWDVisibleByDefault;
        WDOpenWindow(&wd);
        if (u > 0 && !placed)
            WDMoveWindow(&wd, static_cast<short>(tmpl->bounds.left + u * kStagger),
                         static_cast<short>(tmpl->bounds.top + u * kStagger));
    }
    gPanelsOpened = true;
    short open = 0;
    for (short u = 0; u < k->count; ++u)
        if (k->defs[static_cast<size_t>(u)].dialog != nullptr) ++open;
    return open;
}

void MidiPanelsIdle(short) { PanelsIdle(); }

void RedrawMidiPanelItem(const MidiPanelKind* kind, short unit, short item) {
    OpenKind* k = Find(kind);
    if (k == nullptr || unit < 0 || unit >= k->count) return;
    WINDOWDEF& wd = k->defs[static_cast<size_t>(unit)];
    if (Shown(wd)) WDRedrawWindowItem(&wd, item, 1);
}

bool IsMidiPanelOpen(const MidiPanelKind* kind, short unit) {
    OpenKind* k = Find(kind);
    return k != nullptr && unit >= 0 && unit < k->count && k->defs[static_cast<size_t>(unit)].dialog != nullptr &&
           platform::WindowAlive(k->defs[static_cast<size_t>(unit)].dialog);
}

DialogPtr GetMidiPanelWindow(short dialogID, short unit) {
    for (auto& k : gKinds) {
        if (k->kind->dialogID != dialogID || unit < 0 || unit >= k->count) continue;
        DialogPtr d = k->defs[static_cast<size_t>(unit)].dialog;
        return d != nullptr && platform::WindowAlive(d) ? d : nullptr;
    }
    return nullptr;
}

void CloseAllMidiPanels() {
    gPanelsOpened = false;
    for (auto& k : gKinds)
        for (short u = 0; u < k->count; ++u)
            if (k->defs[static_cast<size_t>(u)].dialog != nullptr) WDDisposeWindow(&k->defs[static_cast<size_t>(u)]);
    gKinds.clear();
    // The rows' definitions stay (device records point at them); their hidden dialogs go.
    for (RowKind& r : gRowKinds) {
        if (r.def.dialog != nullptr) WDDisposeWindow(&r.def);
        r.unit = 0;
    }
}

PanePress FollowPanePress(Rect r, bool faderPane) {
    platform::Port* port = platform::CurrentPort();
    platform::Window* window = port != nullptr ? port->Owner() : nullptr;
    if (window == nullptr) return PanePress::Released;
    const Point start = window->ToLocal(platform::MouseGlobal());
    while (platform::MouseButtonIsDown()) {
        const Point at = window->ToLocal(platform::MouseGlobal());
        const bool inColumn = at.h >= r.left && at.h < r.right;
        if (faderPane && inColumn && (at.v - start.v > 2 || start.v - at.v > 2)) return PanePress::Moved;
        if (!r.Contains(at)) return PanePress::DraggedOut;
    }
    return PanePress::Released;
}

void DragCueOutOfPanel(const THE_SEQ_CUE& cue, Rect r) {
    DRAGRECORD drag{};
    SetUpDraggingTheSeqCue(&drag, &cue);
    platform::SetCursorShape(280);
    WDDragObject(&drag, &r);
    platform::SetCursorShape(1);
}

short PopUpMidiChoice(const std::vector<std::string>& items, short current, Rect r) {
    Choice c{&items, current, 0};
    PULLDOWNMENU b;
    b.flags = kPDKeepMetaCharacters;
    FixedPullDownMenu(&b, &c, &r, ChoiceCallback);
    return c.chosen;
}

}  // namespace orv
