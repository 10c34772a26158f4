// Windows and panes: the pane tables, the window life cycle, saved positions and redrawing.
#include "shell/window/WindowContents.h"

#include <algorithm>
#include <set>
#include <vector>

#include "core/colour.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "platform/toolbox/window_places.h"
#include "shell/eventloop.h"
#include "shell/window/Alerts.h"
#include "shell/window/GenDrawing.h"

namespace orv {

using platform::ItemKind;

// Keeps a table of drawing and event functions for each pane type and runs windows described by
// WINDOWDEF records, from opening and layout to redrawing and closing. WDOpenWindow fills the
// tables, loads the dialog and stores the record's address in the window's reference; calls that
// start from a DialogPtr find the record again through WDGetWindowDef. Work on a pane goes through
// Methods, and news about the window goes to the record's own messages function. Resizing and
// splitting compute new item rectangles from the pane flags and then tell the panes. On closing,
// panes must let go before the window is forgotten and disposed.
std::array<MPANE_METHODS, kPaneTypeCount> PaneMethods{};

namespace {

// Until this is true Methods answers the empty table and RegisterPaneTypeInitialiser only stores
// the initialiser for later.
bool gPaneTablesMade = false;
std::array<PaneInitialiser, kPaneTypeCount> gInitialisers{};
// WDGetWindowDef looks an address up here before it reads through it. Closing a window leaves its
// record in the set; only WDForgetAllWindows empties it.
std::set<const WINDOWDEF*> gRecords;  // every record that was opened (their magic is set)

// Message 2 asks whether the window may close, so the default must answer 1: a zero would make
// WDCloseWDWindow give up.
short DefaultMessages(short message, WINDOWDEF*, const WDMessageArg&) { return message == 2 ? 1 : 0; }

// A record without a messages function gets the same answers as from DefaultMessages, so it can
// still be closed.
short SendMessage(WINDOWDEF* wd, short message, const WDMessageArg& arg = {}) {
    if (!wd || !wd->messages) return message == 2 ? 1 : 0;
    return wd->messages(message, wd, arg);
}

// The default Window menu list: the windows added with op 1, in order.
struct ListedWindow {
    WINDOWDEF* wd;
    bool shown;
};
std::vector<ListedWindow> gListed;

WindowMenuSeam gWindowMenu;
WindowSettingsRecordsSeam gWindowSettingsRecords;

// Four characters packed with the first in the highest byte, giving 0x77696E64.
constexpr long kWindType = ('w' << 24) | ('i' << 16) | ('n' << 8) | 'd';

bool IsControlItem(const platform::DialogItem* it) { return it && it->control != nullptr; }

// The rectangle layout code reads for an item: a control's bounds, else the item's rectangle.
Rect LayoutRect(DialogPtr d, short item) {
    // A null dialog or an unknown item gives an empty rectangle, not an error.
    platform::DialogItem* it = d ? d->Item(item) : nullptr;
    if (!it) return Rect{};
    if (IsControlItem(it)) return it->control->bounds;
    return it->rect;
}

void SetItemRect(DialogPtr d, short item, const Rect& r) {
    if (platform::DialogItem* it = d ? d->Item(item) : nullptr) it->rect = r;
}

}  // namespace

// Op 1 adds a window once and leaves an existing entry as it is; 0 and 3 mark it shown or hidden,
// 2 removes it and 4 calls fn for each entry. Ops 0, 2 and 3 answer 1 even for a window that is
// not listed; an unknown op answers 0.
short DefaultWindowMenuItem(short op, WINDOWDEF* wd, short (*fn)(WINDOWDEF*)) {
    auto it = std::find_if(gListed.begin(), gListed.end(), [wd](const ListedWindow& l) { return l.wd == wd; });
    switch (op) {
        case 1:
            if (it == gListed.end()) gListed.push_back({wd, true});
            return 1;
        case 0:
            if (it != gListed.end()) it->shown = true;
            return 1;
        case 3:
            if (it != gListed.end()) it->shown = false;
            return 1;
        case 2:
            if (it != gListed.end()) gListed.erase(it);
            return 1;
        case 4: {
            auto copy = gListed;  // the function may add or remove windows
            // The walk follows the copy, so a window removed by an earlier call is still visited
            // and one added meanwhile is not. The functions passed in must therefore check the
            // record's dialog themselves. Their results are ignored.
            for (auto& l : copy)
                if (fn) fn(l.wd);
            return 1;
        }
        default: return 0;
    }
}

WindowMenuSeam& WindowMenu() { return gWindowMenu; }
WindowSettingsRecordsSeam& WindowSettingsRecords() { return gWindowSettingsRecords; }
// The answer -1 is not the 12 bytes RestoreSavedPosition insists on, so a loader like this one
// means that nothing was saved.
long NoSettingsRecord(long, short, uint8_t*, long) { return -1; }

// Sends no messages and disposes no window here. Once the records are cleared, WDGetWindowDef
// answers null for every window until WDOpenWindow enters its record again.
void WDForgetAllWindows() {
    gListed.clear();
    gRecords.clear();
    EventFocus(1, FocusArgs{});
    WDForgetWindow(nullptr);
}

// Goes through the seam, so whatever function is installed there sees all the list changes and
// walks made in this code.
short WindowMenuItem(short op, WINDOWDEF* wd, short (*fn)(WINDOWDEF*)) { return WindowMenu().WindowMenuItem(op, wd, fn); }

// ---------------------------------------------------------------------------------------------
// Pane tables.

void GenDraw(WDLISTITEM*, DialogPtr) {}
// These empty methods fill each slot before a type's initialiser runs, so an initialiser need set
// only the methods its type has.
short GenMouseClick(WDLISTITEM*, DialogPtr, EventRecord*) { return 0; }
void GenOpen(WDLISTITEM*, DialogPtr) {}
void GenSize(WDLISTITEM*, Rect*) {}
short GenEventFocus(short, WDLISTITEM*, const FocusArgs&) { return 0; }
short GenMouseMoved(WDLISTITEM*, EventRecord*) { return 0; }
void GenActivate(WDLISTITEM*, short, DialogPtr) {}
short GenClose(WDLISTITEM*) { return 0; }
short GenReceiveDrag(WDLISTITEM*, EventRecord*, DRAGRECORD*) { return 0; }

// Works before or after the tables exist. Registered earlier, an initialiser takes precedence over
// the built-in one for its type. Registered later, it runs at once over the existing entry, and
// the methods it does not set keep their earlier values. Types out of range are ignored.
void RegisterPaneTypeInitialiser(short type, PaneInitialiser init) {
    if (type < 0 || type >= kPaneTypeCount) return;
    gInitialisers[type] = init;
    if (gPaneTablesMade && init) init(&PaneMethods[type]);
}

short GIInitMethods(MPANE_METHODS*);
short UCInitMethods(MPANE_METHODS*);
short USWInitMethods(MPANE_METHODS*);
short UCustomInit(MPANE_METHODS*);
short UWBInitMethods(MPANE_METHODS*);

void CreatePaneMethods() {
    if (gPaneTablesMade) return;
    // Set before the initialisers run, so a nested call returns at once instead of resetting the
    // tables halfway.
    gPaneTablesMade = true;
    for (auto& m : PaneMethods)
        m = MPANE_METHODS{GenDraw, GenMouseClick, GenOpen, GenSize, GenEventFocus, GenMouseMoved, GenActivate, GenClose,
                          GenReceiveDrag};
    // The built-in initialisers step in only where nothing was registered for the type.
    if (!gInitialisers[3]) gInitialisers[3] = UCInitMethods;
    if (!gInitialisers[4]) gInitialisers[4] = GIInitMethods;
    if (!gInitialisers[11]) gInitialisers[11] = USWInitMethods;
    if (!gInitialisers[15]) gInitialisers[15] = UCustomInit;
    if (!gInitialisers[17]) gInitialisers[17] = UWBInitMethods;
    for (int t = 0; t < kPaneTypeCount; ++t)
        if (gInitialisers[t]) gInitialisers[t](&PaneMethods[t]);
}

static const MPANE_METHODS& Methods(const WDLISTITEM* p) {
    static const MPANE_METHODS kNone{GenDraw, GenMouseClick, GenOpen, GenSize, GenEventFocus, GenMouseMoved, GenActivate,
                                     GenClose, GenReceiveDrag};
    // A null pane, a type out of range or tables not yet made all lead to the empty methods.
    // CheckPanes only logs an unknown type and leaves the pane in the list, so the loops over
    // panes depend on this test.
    if (!p || p->type < 0 || p->type >= kPaneTypeCount || !gPaneTablesMade) return kNone;
    return PaneMethods[p->type];
}

// ---------------------------------------------------------------------------------------------
// Records and items.

WINDOWDEF* WDGetWindowDef(DialogPtr dialog) {
    // The order matters: the window must be alive before its reference is read, and the reference
    // must be a known record before its magic is read. A window whose reference holds some other
    // value thus gives null without that value being followed.
    if (!dialog || !platform::WindowAlive(dialog)) return nullptr;
    auto* wd = reinterpret_cast<WINDOWDEF*>(dialog->Reference());
    if (!wd || !gRecords.count(wd) || wd->magic != kWindowDefMagic) return nullptr;
    return wd;
}

Rect WDPaneRect(DialogPtr itemDialog, const WDLISTITEM* p) {
    if (!p) return Rect{};
    // A pane with both a width and a height carries its own place, and otherwise the dialog item's
    // rectangle is used. With x 10, y 20, width 100 and height 50 the result is left 10, top 20,
    // right 110, bottom 70.
    if (p->width != 0 && p->height != 0) {
        int top = static_cast<int>(p->y), left = static_cast<int>(p->x);
        return platform::MakeRect(left, top, static_cast<int>(p->x + p->width), static_cast<int>(p->y + p->height));
    }
    platform::DialogItem* it = itemDialog ? itemDialog->Item(p->item) : nullptr;
    return it ? it->rect : Rect{};
}

void WDGetDialogItem(DialogPtr dialog, short item, short* kind, void** handle, Rect* r) {
    // Kind and handle are cleared first, but the rectangle is written only when something is
    // found, so a caller that needs a known value must set it beforehand.
    if (kind) *kind = 0;
    if (handle) *handle = nullptr;
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    if (!wd) return;
    bool own = false;
    for (short i = 0; i < wd->paneCount; ++i) {
        const WDLISTITEM& p = wd->panes[i];
        // The loop does not stop at a match: when several panes with their own place share an item
        // number, the last one's rectangle is the answer. Kind stays 0 and the handle null for
        // such a pane.
        if (p.item == item && p.width != 0 && p.height != 0) {
            if (r) *r = WDPaneRect(wd->itemDialog, &p);
            own = true;
        }
    }
    if (own) return;
    platform::DialogItem* it = wd->itemDialog ? wd->itemDialog->Item(item) : nullptr;
    if (!it) return;
    if (kind) *kind = static_cast<short>(it->kind);
    // The untyped pointer is the control when the item has one and the dialog item itself
    // otherwise, so the caller must know which to cast to.
    if (handle) *handle = it->control ? static_cast<void*>(it->control) : static_cast<void*>(it);
    if (r) *r = it->control ? it->control->bounds : it->rect;
}

// Unlike WDGetDialogItem this also serves dialogs without a record, and it reads the item's own
// rectangle even when the item is a control. The result is left untouched when the item is not
// found.
void WDGetDialogItemRect(DialogPtr dialog, short item, Rect* r) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    DialogPtr d = wd && wd->itemDialog ? wd->itemDialog : dialog;
    platform::DialogItem* it = d && platform::WindowAlive(d) ? d->Item(item) : nullptr;
    if (it && r) *r = it->rect;
}

void WDGetWindowMinMaxSize(DialogPtr dialog, short out[4]) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    if (!wd || !(wd->flags & kWDMinMaxValid)) {
        out[0] = 64, out[1] = 64, out[2] = 1000, out[3] = 1000;
        return;
    }
    // The height comes before the width: WDOpenWindow reads minSize[0] as a height and minSize[1]
    // as a width.
    out[0] = wd->minSize[0], out[1] = wd->minSize[1], out[2] = wd->maxSize[0], out[3] = wd->maxSize[1];
}

// Op 0 stores the handler, with null clearing it, and answers null even on success; op 1 reads it
// back. A null from op 1 can mean either no handler or no record.
void* WDCustomTextHandler(short op, DialogPtr dialog, void* handler) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    if (!wd) return nullptr;
    if (op == 0) {
        wd->textRules = handler;
        return nullptr;
    }
    if (op == 1) return wd->textRules;
    return nullptr;
}

void LocalToGlobalRect(Rect* r) {
    // The conversion uses the current port, so the caller must have selected the window's port
    // first. With no owning window the rectangle stays in local coordinates.
    platform::Port* p = platform::CurrentPort();
    if (!r || !p || !p->Owner()) return;
    Point a = p->Owner()->ToGlobal(Point{r->top, r->left});
    Point b = p->Owner()->ToGlobal(Point{r->bottom, r->right});
    *r = platform::MakeRect(a.h, a.v, b.h, b.v);
}

// ---------------------------------------------------------------------------------------------
// Saved positions.

namespace {

// Takes the first screen that contains the point. The main screen's bounds are written only when
// that screen is the main one, and neither output is touched when no screen matches.
bool OnSomeScreen(Point p, bool* onMain, Rect* mainBounds) {
    for (const auto& s : platform::Screens()) {
        if (s.bounds.Contains(p)) {
            *onMain = s.main;
            if (s.main) *mainBounds = s.bounds;
            return true;
        }
    }
    return false;
}

// Step 6 of opening: reads the saved flags and rectangle; true when found.
bool RestoreSavedPosition(WINDOWDEF* wd) {
    // An ID of zero marks a window whose place is not kept; WDSaveWindowPosition applies the same
    // test.
    if (wd->windowID == 0) return false;
    int32_t flags = 0;
    // The flags entry alone decides whether the preferences are used. If it exists, an edge that
    // is missing counts as 0 and the older record is not consulted.
    bool found = GetIntegerWithKeyIndexPreferences(20, "AppWindows/WDFlags", wd->windowID, 4, &flags);
    Rect r;
    if (found) {
        int16_t v[4] = {0, 0, 0, 0};
        const char* keys[4] = {"AppWindows/top", "AppWindows/bottom", "AppWindows/left", "AppWindows/right"};
        for (int k = 0; k < 4; ++k)
            if (!GetIntegerWithKeyIndexPreferences(20, keys[k], wd->windowID, 2, &v[k])) v[k] = 0;
        // The keys are read as top, bottom, left, right, but Rect takes top, left, bottom, right.
        // Values 50, 450, 100, 700 become Rect{50, 100, 450, 700}, which is 600 wide and 400 high.
        r = Rect{v[0], v[2], v[1], v[3]};
    } else {
        uint8_t b[12];
        long size = WindowSettingsRecords().Load(kWindType, wd->windowID, b, sizeof b);
        // Four bytes of flags and four 16-bit edges make exactly 12; any other size is taken as no
        // saved place.
        if (size != 12) return false;
        // An image of the record as the older releases kept it: little-endian flags, then
        // top, left, bottom, right.
        flags = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
        // The cast to short restores the sign: bytes F6 FF make 65526 and then -10, so a window on
        // a screen left of or above the main one keeps its place.
        auto s16 = [&](int at) { return static_cast<short>(b[at] | (b[at + 1] << 8)); };
        r = Rect{s16(4), s16(6), s16(8), s16(10)};
        found = true;
    }
    uint32_t f = static_cast<uint32_t>(flags);
    // A plain dialog takes only the saved rectangle; its flags stay as its definition gave them.
    if (!(wd->flags & kWDPlainDialog)) {
        if (f & kWDOpen) {
            if (!(f & kWDHidden)) f |= kWDShowAtEnd;
            else f &= ~kWDShowAtEnd;
        }
        // Saved flags are only added. A bit already set in the record stays set even when the
        // saved value lacks it.
        wd->flags |= f & kWDSavedFlagsMask;
    }
    wd->savedRect = r;
    return true;
}

// A definition whose panes name no pane type, no dialog item or lie outside the window still
// opens; each such pane is named in the log (it draws nothing or is never reached).
void CheckPanes(WINDOWDEF* wd, DialogPtr d) {
    if (wd->paneCount > 0 && !wd->panes) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "WINDOW - window %d names %d panes but has none", wd->dialogID,
                   wd->paneCount);
        // With the count at zero the later loops over the panes never index the null array.
        wd->paneCount = 0;
        return;
    }
    Rect bounds = d->LocalBounds();
    for (short i = 0; i < wd->paneCount; ++i) {
        const WDLISTITEM& p = wd->panes[i];
        if (p.type < 0 || p.type >= kPaneTypeCount) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "WINDOW - window %d pane %d: unknown pane type %d", wd->dialogID,
                       i + 1, p.type);
            continue;
        }
        // A pane with its own place needs no dialog item, so a missing item is reported only for
        // the others.
        bool own = p.width != 0 && p.height != 0;
        if (!own && !d->Item(p.item)) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "WINDOW - window %d pane %d: no dialog item %d", wd->dialogID,
                       i + 1, p.item);
            continue;
        }
        Rect r = WDPaneRect(d, &p);
        // Items that start far above the window are left out of the log: WDItemMove hides an item
        // by moving it up 2000, so such a place can be intended.
        if (platform::SectRects(r, bounds).Empty() && r.top > -1000)
            printToLog(kLogWrite, kLogStartup, 0, 0, "WINDOW - window %d pane %d lies outside the window", wd->dialogID,
                       i + 1);
    }
}

}  // namespace

short WDSaveWindowPosition(WINDOWDEF* wd, short) {
    if (!wd || wd->windowID == 0 || !wd->dialog || !platform::WindowAlive(wd->dialog)) return 0;
    Rect g = wd->dialog->GlobalBounds();
    // The key names must stay the ones RestoreSavedPosition reads. Only bits within the mask are
    // written, and the result is 0 whether or not anything was saved.
    SaveIntegerWithKeyIndexPreferences(20, "AppWindows/WDFlags", wd->windowID, static_cast<int32_t>(wd->flags & kWDSavedFlagsMask));
    SaveIntegerWithKeyIndexPreferences(20, "AppWindows/top", wd->windowID, g.top);
    SaveIntegerWithKeyIndexPreferences(20, "AppWindows/bottom", wd->windowID, g.bottom);
    SaveIntegerWithKeyIndexPreferences(20, "AppWindows/left", wd->windowID, g.left);
    SaveIntegerWithKeyIndexPreferences(20, "AppWindows/right", wd->windowID, g.right);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing.

short WDOpenWindow(WINDOWDEF* wd) {
    // Answers 1 only when a new window was made. Showing an existing one again, or failing to load
    // the dialog, answers 0.
    if (!wd) return 0;
    CreatePaneMethods();
    wd->magic = kWindowDefMagic;
    gRecords.insert(wd);
    platform::PortSaver keepPort;
    // A live window is shown again, not loaded twice. If the flags say open but the dialog is
    // gone, this is skipped and the stale flags are cleared below before a fresh load.
    if ((wd->flags & (kWDOpen | kWDHidden)) && wd->dialog && platform::WindowAlive(wd->dialog)) {
        if (wd->flags & kWDNeverReshow) return 0;
        if (wd->flags & kWDHidden) wd->dialog->Show();
        if (!(wd->flags & kWDReshowBehind)) wd->dialog->Select();
        wd->flags |= kWDOpen;
        wd->flags &= ~kWDHidden;
        if (!(wd->flags & kWDPlainDialog)) WindowMenuItem(0, wd);
        SendMessage(wd, 7);
        return 0;
    }
    wd->flags &= ~(kWDOpen | kWDHidden | kWDShowAtEnd);
    if (!(wd->flags & (kWDFromTemplate | kWDPlainDialog))) return 0;
    DialogPtr d = LOADDIALOG(wd->dialogID, nullptr, (wd->flags & kWDPlainDialog) ? -1 : 0);
    if (!d) return 0;
    if (!(wd->flags & kWDPlainDialog)) {
        d->SetKind(8);
        if (wd->flags & kWDEventHandler) wd->eventHandler = InstallCarbonEventWindowHandler(d, 0);
    }
    platform::SetCurrentPort(&d->GetPort());
    wd->flags |= kWDOpen;
    wd->dialog = d;
    wd->itemDialog = d;
    if (!wd->messages) wd->messages = DefaultMessages;
    if (wd->title) d->SetTitle(wd->title);
    // From here on WDGetWindowDef can find the record. WDGrowContents further down returns without
    // doing anything if this link is missing.
    d->SetReference(reinterpret_cast<std::uintptr_t>(wd));
    if (!(wd->flags & (kWDPlainDialog | kWDNoWindowMenu))) WindowMenuItem(1, wd);
    CheckPanes(wd, d);
    // The panes open on the template's rectangles, before the saved place is read; a restored size
    // reaches them afterwards through WDGrowContents.
    for (short i = 0; i < wd->paneCount; ++i) Methods(&wd->panes[i]).Open(&wd->panes[i], d);
    bool saved = RestoreSavedPosition(wd);
    if (!saved && (wd->flags & kWDVisibleByDefault)) wd->flags |= kWDShowAtEnd;
    // A window with no saved place opens, when first shown, at a free place near its template's:
    // the first windows of a first start no longer open over one another.
    if (!saved && !(wd->flags & kWDPlainDialog)) platform::PlaceWhenFirstShown(d);
    if (saved) {
        Rect& s = wd->savedRect;
        bool onMain = false;
        Rect mainBounds;
        // Only the top left corner is tested. When it lies on no screen the window is not moved,
        // but the saved size is still applied.
        if (OnSomeScreen(Point{s.top, s.left}, &onMain, &mainBounds)) {
            if (onMain) {
                short bar = platform::MenuBarHeight();
                if (bar <= 0) bar = 22;
                short minTop = static_cast<short>(mainBounds.top + bar);
                // With the main screen's top at 0 and a bar of 22, a saved top of 5 and bottom of
                // 405 become 22 and 405, so the height goes from 400 to 383.
                if (s.top < minTop) s.top = minTop;  // the bottom stays, so the height shrinks
            }
            d->MoveTo(s.left, s.top);
        }
        if (!(wd->flags & kWDPositionOnly)) {
            int w = s.Width(), h = s.Height();
            // Only the minimum is enforced here; the maximum is not looked at.
            if (wd->flags & kWDMinMaxValid) {
                h = std::max<int>(h, wd->minSize[0]);
                w = std::max<int>(w, wd->minSize[1]);
            }
            if (w > 0 && h > 0) {
                Rect old = d->LocalBounds();
                d->Resize(w, h);
                // The panes are given the change, not the new size: a template 400 by 300 restored
                // to 500 by 350 passes 100 and 50.
                WDGrowContents(d, static_cast<short>(w - old.Width()), static_cast<short>(h - old.Height()));
            }
        }
    }
    // Both messages go out once the size and layout are settled and before the window is shown.
    SendMessage(wd, 5);
    SendMessage(wd, 1);
    // A message handler may have closed the window, and the steps below would then use a dialog
    // that no longer exists.
    if (!platform::WindowAlive(d)) return 1;
    if (wd->flags & kWDShowAtEnd) {
        wd->flags &= ~kWDHidden;
        d->Show();
        if (!(wd->flags & kWDPlainDialog)) d->Select();
    } else {
        if (!(wd->flags & kWDPlainDialog)) WindowMenuItem(3, wd);
        // The window exists but stays unseen. A later WDOpenWindow finds this flag and shows it
        // without loading it again.
        wd->flags |= kWDHidden;
    }
    if (wd->flags & kWDAppModal) {
        d->appModal = true;
        wd->modal = 1;
    }
    if (wd->flags & kWDCloseAfterOpen) WDCloseWDWindow(wd);
    return 1;
}

// A pane window's panes let go of what they hold in the window (a list's scroll bars) and keep
// their settings when it closes: a window opened again later may be given the closed one's
// address, and a list still holding the old scroll bars would take them for its own.
static void ClosePanes(WINDOWDEF* wd) {
    if (!(wd->flags & kWDPaneWindow)) return;
    for (short i = 0; i < wd->paneCount; ++i) {
        const MPANE_METHODS& m = Methods(&wd->panes[i]);
        // An initialiser may have left this slot null, hence the test.
        if (m.Close) m.Close(&wd->panes[i]);
    }
}

// There are three outcomes. A window that hides on close stays alive with its panes and gets
// message 6; an answer of 0 to message 2 keeps it open; otherwise it is disposed and the record is
// left ready to be opened again.
void WDCloseWDWindow(WINDOWDEF* wd) {
    if (!wd || !wd->dialog || !platform::WindowAlive(wd->dialog)) return;
    DialogPtr d = wd->dialog;
    if (wd->flags & kWDHideOnClose) {
        d->Hide();
        if (!(wd->flags & kWDPlainDialog)) WindowMenuItem(3, wd);
        wd->flags |= kWDHidden;
        SendMessage(wd, 6);
        return;
    }
    if (SendMessage(wd, 2) == 0) return;
    // The handler may have disposed of the window while answering.
    if (!platform::WindowAlive(d)) return;
    if (!(wd->flags & kWDPlainDialog)) {
        WindowMenuItem(2, wd);
    } else {
        // Plain dialogs are not added to the Window menu list, so the shutdown walk does not reach
        // them; their place is saved here instead.
        WDSaveWindowPosition(wd, 0);
    }
    // The panes come first, while the window and its controls still exist, and the dialog pointer
    // must be forgotten before it is disposed.
    ClosePanes(wd);
    WDForgetWindow(d);
    platform::DisposeToolboxWindow(d);
    wd->flags &= ~(kWDOpen | kWDHidden);
    wd->dialog = nullptr;
    wd->itemDialog = nullptr;
}

void WDCloseWindow(DialogPtr dialog) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    if (!wd) return;
    // Both modal marks are dropped before closing, because the dialog may be gone when
    // WDCloseWDWindow returns.
    if (wd->modal) {
        wd->modal = 0;
        dialog->appModal = false;
    }
    WDCloseWDWindow(wd);
}

short WDDisposeWindow(WINDOWDEF* wd) {
    if (!wd || (wd->flags & kWDPlainDialog)) return 0;
    // Closes without asking: message 2 is not sent, hiding on close is ignored and the place is
    // not saved.
    WindowMenuItem(2, wd);
    if (wd->dialog && platform::WindowAlive(wd->dialog)) {
        ClosePanes(wd);
        WDForgetWindow(wd->dialog);
        platform::DisposeToolboxWindow(wd->dialog);
    }
    wd->dialog = wd->itemDialog = nullptr;
    wd->flags &= ~(kWDOpen | kWDHidden);
    return 0;
}

short WDShutDownWindow(WINDOWDEF* wd) {
    if (!wd) return 0;
    WDSaveWindowPosition(wd, 0);
    SendMessage(wd, 3);
    // The handler of message 3 may have closed the window, which clears the dialog pointer; the
    // test keeps its panes from being closed twice.
    if (wd->dialog) ClosePanes(wd);
    return 0;
}

short WDSendShutDownMessages() {
    // Reaches only windows in the Window menu list, so plain dialogs and those flagged to stay out
    // of the menu are not visited.
    WindowMenuItem(4, nullptr, WDShutDownWindow);
    return 0;
}

short WDIsWindowVisible(DialogPtr dialog) {
    if (!dialog) return 0;
    // A live window with a zero reference has no record to ask and counts as visible.
    if (!platform::WindowAlive(dialog) || dialog->Reference() == 0) return 1;
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    if (!wd) return 0;
    return ((wd->flags & kWDOpen) && !(wd->flags & kWDHidden)) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Redrawing.

void WDRedrawWindowItem(WINDOWDEF* wd, short item, short how) {
    if (!wd || item <= 0 || !wd->dialog || !platform::WindowAlive(wd->dialog)) return;
    if (!WDIsWindowVisible(wd->dialog)) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&wd->dialog->GetPort());
    // The value of how is a pair of bits: 1 draws the first pane with this item at once, 2 marks
    // the item's rectangle for a later update, and 3 does both.
    if (how & 1) {
        for (short i = 0; i < wd->paneCount; ++i) {
            if (wd->panes[i].item == item) {
                Methods(&wd->panes[i]).Draw(&wd->panes[i], wd->dialog);
                break;
            }
        }
    }
    if (how & 2) {
        if (platform::DialogItem* it = wd->itemDialog ? wd->itemDialog->Item(item) : nullptr) wd->dialog->Invalidate(it->rect);
    }
}

// A -1 ends the list early; zero and other negative numbers are skipped.
void WDRedrawWindowItemList(WINDOWDEF* wd, short how, std::initializer_list<short> items) {
    for (short item : items) {
        if (item == -1) break;
        if (item > 0) WDRedrawWindowItem(wd, item, how);
    }
}

void WDDrawContents(DialogPtr dialog) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    if (!wd || !WDIsWindowVisible(dialog)) return;
    platform::PortSaver keep;
    platform::Port& port = dialog->GetPort();
    platform::SetCurrentPort(&port);
    // Drawing may start with a clip left narrow by earlier work, so it is opened to the whole port
    // here and again at the end.
    port.SetClipRect(port.Bounds());
    if (wd->flags & kWDPaneWindow) {
        for (short i = 0; i < wd->paneCount; ++i) {
            if (wd->panes[i].flags & kPaneNotDrawn) continue;
            Methods(&wd->panes[i]).Draw(&wd->panes[i], dialog);
            // A pane's Draw may close the window, and its record and port must not be used after
            // that.
            if (!platform::WindowAlive(dialog)) return;
        }
        EventFocus(3, FocusArgs{dialog});
    }
    if (wd->flags & kWDPlainDialog) platform::DrawDialogItems(dialog);
    platform::DrawAllControls(dialog);
    SendMessage(wd, 10);
    if (!platform::WindowAlive(dialog)) return;
    // Drawn last so that panes, controls and whatever the message 10 handler draws do not cover
    // it.
    if (wd->flags & kWDGrowIcon) platform::DrawGrowBox(dialog);
    port.SetClipRect(port.Bounds());
}

// Draws at once without checking visibility or selecting a port, so the caller must have set the
// port up.
void WDDrawContentsFromMax(WINDOWDEF* wd, DialogPtr dialog) {
    if (!wd || !dialog) return;
    for (short i = 0; i < wd->paneCount; ++i) {
        if (wd->panes[i].flags & kPaneNotDrawn) continue;
        Methods(&wd->panes[i]).Draw(&wd->panes[i], dialog);
    }
}

void WDRedrawListButtons(DialogPtr dialog) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    if (!wd || !(wd->flags & kWDPaneWindow)) return;
    for (short i = 0; i < wd->paneCount; ++i)
        if (wd->panes[i].flags & kPaneRedrawWithTitles) WDRedrawWindowItem(wd, wd->panes[i].item, 1);
}

short WDWindowRedraw(WINDOWDEF* wd) {
    if (!wd || !wd->dialog || !platform::WindowAlive(wd->dialog)) return 0;
    platform::PortSaver keep;
    platform::Port& port = wd->dialog->GetPort();
    platform::SetCurrentPort(&port);
    Rect r = port.Bounds();
    // The erase takes effect at once, and the invalidation then brings the contents back with the
    // next update.
    EraseCRect(&r, 1, 0);
    wd->dialog->Invalidate(r);
    return 0;
}

short WDWindowRedrawDialogPtr(DialogPtr dialog) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    return wd ? WDWindowRedraw(wd) : 0;
}

void WDRedrawAllWindows() { WindowMenuItem(4, nullptr, WDWindowRedraw); }

namespace {
// A function called by op 4 receives only the record, so the wanted ID travels to it through this
// variable.
short gRedrawId = 0;
short RedrawIfId(WINDOWDEF* wd) {
    if (!wd || wd->windowID != gRedrawId || !wd->dialog || !platform::WindowAlive(wd->dialog)) return 0;
    platform::Port& port = wd->dialog->GetPort();
    port.EraseRect(port.Bounds());
    wd->dialog->Invalidate(port.Bounds());
    return 0;
}
}  // namespace

void WDRedrawWindow(short id) {
    gRedrawId = id;
    WindowMenuItem(4, nullptr, RedrawIfId);
}

// ---------------------------------------------------------------------------------------------
// Layout.

void WDGrowContents(DialogPtr dialog, short dh, short dv) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    if (!wd) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    DialogPtr items = wd->itemDialog ? wd->itemDialog : dialog;
    for (short i = 0; i < wd->paneCount; ++i) {
        WDLISTITEM& p = wd->panes[i];
        // A pane without flags keeps its place and size when the window changes.
        if (p.flags == 0) continue;
        Rect r = LayoutRect(items, p.item);
        auto step = [&](int mh, int mv) {
            // Both the old and the new place are marked, so the spot the item leaves is redrawn
            // too.
            dialog->Invalidate(r);
            r.Offset(mh, mv);
            dialog->Invalidate(r);
        };
        // Bits 1 and 2 move an item by the full change, 4 and 8 by half of it. Halves are cut
        // toward zero, so a change of 7 moves by 3 and a change of 1 not at all.
        if (p.flags & 0x1) step(dh, 0);
        if (p.flags & 0x2) step(0, dv);
        if (p.flags & 0x4) step(dh / 2, 0);
        if (p.flags & 0x8) step(0, dv / 2);
        bool rev = p.flags & 0x40;
        // With dh 100, an item from 10 to 60 becomes 10 to 160. Bit 0x40 turns the change round,
        // so the same item shrinks as the window grows.
        if (p.flags & 0x10) r.right = static_cast<short>(rev ? r.right - dh : r.right + dh);
        if (p.flags & 0x20) r.bottom = static_cast<short>(rev ? r.bottom - dv : r.bottom + dv);
        platform::DialogItem* it = items->Item(p.item);
        if (IsControlItem(it)) {
            platform::MoveSizeControl(it->control, r);
            // The item's own rectangle is kept in step with the control, since WDGetDialogItemRect
            // reads it and not the control's bounds.
            it->rect = r;
        } else {
            SetItemRect(items, p.item, r);
            Methods(&p).Size(&p, &r);
        }
    }
}

short WDSizeWindow(WINDOWDEF* wd, short width, short height) {
    if (!wd || !wd->dialog || !platform::WindowAlive(wd->dialog)) return 0;
    DialogPtr d = wd->dialog;
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    Rect old = d->LocalBounds();
    d->Resize(width, height);
    Rect now = d->LocalBounds();
    d->GetPort().SetClipRect(now);
    // The change is measured from the bounds before and after, not from the requested size, so the
    // panes follow what the window really became.
    short dh = static_cast<short>(now.Width() - old.Width()), dv = static_cast<short>(now.Height() - old.Height());
    WDGrowContents(d, dh, dv);
    // Where the grow icon was and will be.
    const Rect& rp = dh > 0 ? old : now;
    // The strip lies at the right edge of the narrower size. Going from 400 to 500 or back, it is
    // 380 to 400 both times.
    d->Invalidate(platform::MakeRect(rp.right - 20, rp.top, rp.right, rp.bottom));
    const Rect& bp = dv > 0 ? old : now;
    d->Invalidate(platform::MakeRect(bp.left, bp.bottom - 20, bp.right, bp.bottom));
    SendMessage(wd, 11, WDMessageArg{nullptr, 0});
    return 0;
}

short WDSizeWindowPtr(DialogPtr dialog, short width, short height) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    return wd ? WDSizeWindow(wd, width, height) : 0;
}

short WDMoveWindow(WINDOWDEF* wd, short h, short v) {
    if (wd && wd->dialog && platform::WindowAlive(wd->dialog)) wd->dialog->MoveTo(h, v);
    return 0;
}

short WDAlignWindow(DialogPtr dialog) {
    if (WINDOWDEF* wd = WDGetWindowDef(dialog)) SendMessage(wd, 8);
    return 0;
}

// Bit 0x200 moves the bottom edge and 0x400 the top edge; adding 0x1000 moves the opposite edge as
// well, so the item shifts without changing height. With 0x200 and sv 20, 0 to 100 becomes 0 to
// 120, and with 0x1000 added, 20 to 120.
void SplitGrowSize(short flags, Rect* r, short sh, short sv) {
    if (!r) return;
    if (flags & 0x80) r->right = static_cast<short>(r->right + sh);
    if (flags & 0x100) r->left = static_cast<short>(r->left + sh);
    if (flags & 0x200) {
        r->bottom = static_cast<short>(r->bottom + sv);
        if (flags & 0x1000) r->top = static_cast<short>(r->top + sv);
    }
    if (flags & 0x400) {
        r->top = static_cast<short>(r->top + sv);
        if (flags & 0x1000) r->bottom = static_cast<short>(r->bottom + sv);
    }
}

void WDSplitGrow(DialogPtr dialog, short sh, short* svp, short splitItem, short mode) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    if (!wd || !svp) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    DialogPtr items = wd->itemDialog ? wd->itemDialog : dialog;
    short sv = *svp;
    // The first pass changes nothing on screen. It only tightens sv against each limited item, so
    // that the second pass can move all of them by one common amount.
    for (short i = 0; i < wd->paneCount; ++i) {
        const WDLISTITEM& p = wd->panes[i];
        if (p.flags == 0) continue;
        Rect r = LayoutRect(items, p.item);
        Rect r2 = r;
        SplitGrowSize(static_cast<short>(p.flags), &r2, sh, sv);
        // Controls are always limited. Bit 1 of mode lifts the limit for the other panes.
        bool limited = IsControlItem(items->Item(p.item)) || (!(mode & 1) && (p.flags & (0x200 | 0x400)));
        if (limited && r2.Height() < r.Height()) {
            // A shrinking item is kept at least 40 high: for one 100 high, an sv of -80 becomes
            // -60, and in the other direction 80 becomes 60.
            if (sv < 0) sv = static_cast<short>(std::max<int>(sv, 40 - r.Height()));
            else sv = static_cast<short>(std::min<int>(sv, r.Height() - 40));
        }
    }
    for (short i = 0; i < wd->paneCount; ++i) {
        WDLISTITEM& p = wd->panes[i];
        platform::DialogItem* it = items->Item(p.item);
        // The dividing item moves as a whole by both amounts, whatever its flags say.
        if (p.item == splitItem) {
            Rect r = LayoutRect(items, p.item);
            r.Offset(sh, sv);
            if (IsControlItem(it)) platform::MoveSizeControl(it->control, r);
            SetItemRect(items, p.item, r);
            continue;
        }
        if (p.flags == 0) continue;
        Rect r = LayoutRect(items, p.item);
        SplitGrowSize(static_cast<short>(p.flags), &r, sh, sv);
        if (IsControlItem(it)) {
            platform::MoveSizeControl(it->control, r);
        } else {
            SetItemRect(items, p.item, r);
            Methods(&p).Size(&p, &r);
        }
    }
    dialog->Invalidate(dialog->LocalBounds());
    *svp = sv;
}

void WDUserItemMoved(DialogPtr dialog, short item, Rect* newRect) {
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    if (!wd || !newRect) return;
    DialogPtr items = wd->itemDialog ? wd->itemDialog : dialog;
    for (short i = 0; i < wd->paneCount; ++i) {
        WDLISTITEM& p = wd->panes[i];
        // Only the first pane with this item is told, and an item that no pane names is left
        // unchanged.
        if (p.item != item) continue;
        SetItemRect(items, item, *newRect);
        Methods(&p).Size(&p, newRect);
        return;
    }
}

short WDItemMove(DialogPtr dialog, short op, std::initializer_list<short> list) {
    // Ops 1 and 3 move items out of sight and 2 brings them back, 4 only marks them for redrawing,
    // and 5 and 6 shift items between two reference places.
    if (op < 1 || op > 6 || !WDGetWindowDef(dialog)) return 0;
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    DialogPtr items = wd->itemDialog ? wd->itemDialog : dialog;
    platform::PortSaver keep;
    platform::Port& port = dialog->GetPort();
    platform::SetCurrentPort(&port);
    platform::Region savedClip = port.Clip();
    std::vector<short> ids;
    for (short x : list) {
        if (x == -1) break;
        ids.push_back(x);
    }
    auto read = [&](short item) {
        // Starts empty because WDGetDialogItem writes nothing for an item it cannot find.
        Rect r;
        WDGetDialogItem(dialog, item, nullptr, nullptr, &r);
        return r;
    };
    auto moveTo = [&](short item, Rect r) {
        platform::DialogItem* it = items->Item(item);
        if (!it) return;
        if (IsControlItem(it)) {
            Rect b = it->control->bounds;
            // A control takes only the new position and keeps its present size.
            platform::MoveSizeControl(it->control, platform::MakeRect(r.left, r.top, r.left + b.Width(), r.top + b.Height()));
        } else if (it->kind == ItemKind::kPicture) {
            it->rect = r;
        } else {
            WDUserItemMoved(dialog, item, &r);
        }
    };
    Rect a, b;
    // For ops 5 and 6 the first two items are references and are not moved themselves; the
    // distance between them is the shift for the rest.
    if ((op == 5 || op == 6) && ids.size() >= 2) {
        a = read(ids[0]);
        b = read(ids[1]);
    }
    for (std::size_t n = 0; n < ids.size(); ++n) {
        short item = ids[n];
        Rect r = read(item);
        // Keeps the erasing within the item; the caller's clip is put back after the loop.
        port.SetClipRect(r);
        switch (op) {
            case 1:
            case 3:
                // An item already above the window is left alone, so hiding twice does not move it
                // twice. A top of 100 becomes -1900, and op 2 adds the 2000 back.
                if (r.top >= 0) {
                    port.EraseRect(r);
                    dialog->Invalidate(r);
                    r.Offset(0, -2000);
                    moveTo(item, r);
                }
                break;
            case 2:
                if (r.top < 0) {
                    r.Offset(0, 2000);
                    moveTo(item, r);
                    dialog->Invalidate(r);
                }
                break;
            case 4: dialog->Invalidate(r); break;
            case 5:
                if (n < 2 || ids.size() < 2) break;
                // With a.left 20 and b.left 3020, an item at 3050 comes back to 50. The test keeps
                // an item that is already back from being shifted again.
                if (r.left > b.left) {
                    Rect to = r;
                    to.Offset(a.left - b.left, a.top - b.top);
                    moveTo(item, to);
                }
                dialog->Invalidate(r);
                break;
            case 6:
                if (n < 2 || ids.size() < 2) break;
                port.EraseRect(r);
                dialog->Invalidate(r);
                // The reverse of op 5: with the same references an item at 50 goes to 3050, and
                // one already at or past b.left stays.
                if (r.left < b.left) {
                    Rect to = r;
                    to.Offset(b.left - a.left, b.top - a.top);
                    moveTo(item, to);
                }
                break;
        }
    }
    port.SetClip(savedClip);
    return 0;
}

}  // namespace orv
