// Windows and panes. Every window of the program is a static window definition (WINDOWDEF)
// naming a dialog template and the panes laid over the template's items. A pane (WDLISTITEM)
// binds one dialog item to a pane type and that type's definition record; each pane type has a
// table of nine operations (MPANE_METHODS). Window-wide behaviour lives in the window's
// numbered-message callback.
//
// Also here: routing of clicks, mouse moves and drags to panes, the application's single
// keyboard focus and the hover highlight, and the pane layout on resize, split and item moves.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "core/seam.h"
#include "shell/window/WindowTypes.h"

namespace orv {

struct WINDOWDEF;
struct WDLISTITEM;
struct DRAGRECORD;
struct GRID_VIEW;
struct GRID_ITEM;

constexpr uint32_t kWindowDefMagic = 0x31415926;

// Window flags.
enum : uint32_t {
    kWDGrowIcon = 0x2,
    kWDPaneWindow = 0x4,
    kWDFromTemplate = 0x8,
    kWDHideOnClose = 0x20,
    kWDOpen = 0x40,
    kWDHidden = 0x80,
    kWDMinMaxValid = 0x100,
    kWDShowAtEnd = 0x200,
    kWDVisibleByDefault = 0x400,
    kWDMenuDisabled = 0x800,
    kWDPlainDialog = 0x1000,
    kWDPositionOnly = 0x2000,
    kWDNoWindowMenu = 0x10000,
    kWDNeverReshow = 0x20000,
    kWDEventHandler = 0x40000,
    kWDAppModal = 0x80000,
    kWDCloseAfterOpen = 0x100000,
    kWDReshowBehind = 0x200000
};
constexpr uint32_t kWDSavedFlagsMask = 0x102C0;

// The argument a window message carries (the event for 9 and 12, a value for 11).
struct WDMessageArg {
    EventRecord* event = nullptr;
    long value = 0;
};
using WDMessagesProc = short (*)(short message, WINDOWDEF* wd, const WDMessageArg& arg);
using WDCurrentInstanceProc = short (*)(short op, short instance);
using WDUpdateProc = short (*)(WINDOWDEF*, GRID_VIEW*, GRID_ITEM*, short instance, short);

struct WINDOWDEF {
    short dialogID = 0;
    uint32_t flags = 0;
    short paneCount = 0;
    WDLISTITEM* panes = nullptr;
    const char* title = nullptr;  // UTF-8; null keeps the template's title
    WDMessagesProc messages = nullptr;
    short minSize[2] = {0, 0};    // height, width
    short maxSize[2] = {0, 0};    // height, width
    short windowID = 0;
    short menuGroup = 0;
    uint32_t panelExtra = 0;
    WDCurrentInstanceProc currentInstance = nullptr;
    WDUpdateProc updateCallback = nullptr;
    // Run-time state.
    DialogPtr dialog = nullptr;
    DialogPtr itemDialog = nullptr;
    void* textRules = nullptr;
    Rect savedRect;
    uint32_t magic = 0;
    uint8_t modal = 0;
    int eventHandler = 0;
};

// Pane flags besides the layout bits.
enum : uint16_t { kPaneRedrawWithTitles = 0x2000, kPaneNotDrawn = 0x8000 };

struct WDLISTITEM {
    short item = 0;  // dialog item number, from 1
    short type = 0;  // pane type 0 to 18
    uint16_t flags = 0;
    void* data = nullptr;
    float x = 0, y = 0, width = 0, height = 0;  // own rectangle; empty: the dialog item's
};

// Focus messages and their arguments.
struct FocusArgs {
    DialogPtr dialog = nullptr;
    WDLISTITEM* pane = nullptr;
    EventRecord* event = nullptr;
    long value = 0;
};

struct MPANE_METHODS {
    void (*Draw)(WDLISTITEM*, DialogPtr) = nullptr;
    short (*MouseClick)(WDLISTITEM*, DialogPtr, EventRecord*) = nullptr;
    void (*Open)(WDLISTITEM*, DialogPtr) = nullptr;
    void (*Size)(WDLISTITEM*, Rect* newRect) = nullptr;
    short (*EventFocus)(short message, WDLISTITEM*, const FocusArgs&) = nullptr;
    short (*MouseMoved)(WDLISTITEM*, EventRecord*) = nullptr;
    void (*Activate)(WDLISTITEM*, short, DialogPtr) = nullptr;
    short (*Close)(WDLISTITEM*) = nullptr;
    short (*ReceiveDrag)(WDLISTITEM*, EventRecord*, DRAGRECORD*) = nullptr;
};

constexpr int kPaneTypeCount = 19;
extern std::array<MPANE_METHODS, kPaneTypeCount> PaneMethods;

// Default methods: do nothing, answer 0.
void GenDraw(WDLISTITEM*, DialogPtr);
short GenMouseClick(WDLISTITEM*, DialogPtr, EventRecord*);
void GenOpen(WDLISTITEM*, DialogPtr);
void GenSize(WDLISTITEM*, Rect*);
short GenEventFocus(short, WDLISTITEM*, const FocusArgs&);
short GenMouseMoved(WDLISTITEM*, EventRecord*);
void GenActivate(WDLISTITEM*, short, DialogPtr);
short GenClose(WDLISTITEM*);
short GenReceiveDrag(WDLISTITEM*, EventRecord*, DRAGRECORD*);

// Pane types whose parts live elsewhere register their initialiser before the first window
// opens; CreatePaneMethods runs them over the defaults.
using PaneInitialiser = short (*)(MPANE_METHODS*);
void RegisterPaneTypeInitialiser(short type, PaneInitialiser init);
void CreatePaneMethods();

// Life cycle.
short WDOpenWindow(WINDOWDEF* wd);
void WDCloseWDWindow(WINDOWDEF* wd);
void WDCloseWindow(DialogPtr dialog);
short WDDisposeWindow(WINDOWDEF* wd);
short WDShutDownWindow(WINDOWDEF* wd);
short WDSendShutDownMessages();
short WDSaveWindowPosition(WINDOWDEF* wd, short unused);
short WDIsWindowVisible(DialogPtr dialog);
WINDOWDEF* WDGetWindowDef(DialogPtr dialog);  // the record with the magic, or null
void WDGetDialogItem(DialogPtr dialog, short item, short* kind, void** handle, Rect* r);
void WDGetDialogItemRect(DialogPtr dialog, short item, Rect* r);
void WDGetWindowMinMaxSize(DialogPtr dialog, short out[4]);
void* WDCustomTextHandler(short op, DialogPtr dialog, void* handler);
void LocalToGlobalRect(Rect* r);
Rect WDPaneRect(DialogPtr itemDialog, const WDLISTITEM* pane);

// Redrawing.
void WDRedrawWindowItem(WINDOWDEF* wd, short item, short how);
void WDRedrawWindowItemList(WINDOWDEF* wd, short how, std::initializer_list<short> items);
void WDDrawContents(DialogPtr dialog);
void WDDrawContentsFromMax(WINDOWDEF* wd, DialogPtr dialog);
void WDRedrawListButtons(DialogPtr dialog);
short WDWindowRedraw(WINDOWDEF* wd);
short WDWindowRedrawDialogPtr(DialogPtr dialog);
void WDRedrawAllWindows();
void WDRedrawWindow(short id);

// The Window menu's list of windows: op 1 add, 0 shown, 3 hidden, 2 remove, 4 apply `fn` to
// every added window. The menus fill in their own; the default keeps a plain list.
short DefaultWindowMenuItem(short op, WINDOWDEF* wd, short (*fn)(WINDOWDEF*));
struct WindowMenuSeam : SeamTable {
    WindowMenuSeam() : SeamTable("WindowMenu", Subsystem::Shell) {}
    SeamFn<short(short op, WINDOWDEF* wd, short (*fn)(WINDOWDEF*))> WindowMenuItem{this, "WindowMenuItem",
                                                                                  &DefaultWindowMenuItem};
};
WindowMenuSeam& WindowMenu();
short WindowMenuItem(short op, WINDOWDEF* wd, short (*fn)(WINDOWDEF*) = nullptr);

// Events, focus and hover.
short WDMouseMoved(WindowPtr window, EventRecord* e);
short WDMouseClick(WindowPtr window, EventRecord* e);
short WDFindMouse(short mode, WindowPtr window, EventRecord* e, DRAGRECORD* drag);
short WDMaxListEditClick(DialogPtr dialog, WINDOWDEF* wd, EventRecord* e);
short WDMaxListDrag(DialogPtr dialog, WINDOWDEF* wd, EventRecord* e, DRAGRECORD* drag);
short EventFocus(short message, const FocusArgs& args = {});
extern DialogPtr TheFocusWindow;
extern WDLISTITEM* TheFocusItem;
using ButtonHiliteProc = short (*)(short message, short code, Rect* r);
short WDSetButtonHilite(DialogPtr dialog, ButtonHiliteProc callback, short message, short code, Rect* r);
void WDTrackButtonHilite(DialogPtr dialog, EventRecord* e);
short WDAdjustHiliteForScrollingDevices(short dh, short dv);
short WDHoverState();  // 0 none, 1 set, 2 shifted once
Rect WDHoverRect();
short WDDragObject(DRAGRECORD* drag, Rect* r);
void WDForgetWindow(DialogPtr dialog);  // drops focus, hover and drag tracking that name it
// Forgets every window record, the focus, the hover and the Window-menu list (toolkit restart).
void WDForgetAllWindows();

// Layout.
void WDGrowContents(DialogPtr dialog, short dh, short dv);
short WDSizeWindow(WINDOWDEF* wd, short width, short height);
short WDSizeWindowPtr(DialogPtr dialog, short width, short height);
short WDMoveWindow(WINDOWDEF* wd, short h, short v);
short WDAlignWindow(DialogPtr dialog);
void SplitGrowSize(short flags, Rect* r, short sh, short sv);
void WDSplitGrow(DialogPtr dialog, short sh, short* sv, short splitItem, short mode);
void WDUserItemMoved(DialogPtr dialog, short item, Rect* newRect);
short WDItemMove(DialogPtr dialog, short op, std::initializer_list<short> items);

// Settings records of the device framework (window positions of older releases, split
// offsets). Filled in by the framework at start-up; until then nothing is found or kept.
long NoSettingsRecord(long type, short id, uint8_t* out, long capacity);  // -1
struct WindowSettingsRecordsSeam : SeamTable {
    WindowSettingsRecordsSeam() : SeamTable("WindowSettingsRecords", Subsystem::Shell) {}
    // Copies at most `capacity` bytes of record (type, id) into `out`; answers its full size, or
    // -1 when there is none.
    SeamFn<long(long type, short id, uint8_t* out, long capacity)> Load{this, "Load", &NoSettingsRecord};
    SeamFn<short(const uint8_t* bytes, long size, long type, short id)> Update{this, "Update"};
};
WindowSettingsRecordsSeam& WindowSettingsRecords();

}  // namespace orv
