/*
 * Shows whether the DMX interface box is open in a small panel, and feeds DMX channel values to
 * the SMPTE readers as hour and frame offsets. Enabling the panel loads the box's driver,
 * registers a device and, where the dialog exists, opens a window that the idle pass keeps
 * current. The window draws from a cached open state, not from the box, so the text and the
 * indicator agree and a redraw happens just when that cache changes. The timecode half registers
 * four one-channel personalities that share one callback, which picks the reader and the kind of
 * offset from the personality's type.
 */
#include "control/oib_panel.h"

#include <array>
#include <atomic>
#include <cstring>

#include "control/control_seams.h"
#include "control/dmx_registry.h"
#include "control/usb_dmx.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

constexpr short kOIBPanelHeight = 40;  // the panel's height when its picture is missing
constexpr short kOIBDialog = 292;
constexpr short kOIBPicture = 668;
constexpr uint32_t kOIBTextColour = 0xFF3A6D8C;
enum : short { kItemStatus = 1, kItemIndicator = 2 };

// Either 0 or 1: the start-up turns any positive panel count into 1.
std::atomic<int16_t> numOrvOIBOnly{0};
// The panel record: the open state as last shown, and the box's last request result.
std::atomic<int16_t> gShownOpen{0};
std::atomic<int16_t> gLastError{0};

// The four timecode personalities: one 8-bit channel each.
ONEDMXINPUT_CHANNEL_DEF gHourL[1], gFrameL[1], gHourR[1], gFrameR[1];
// The leading number is the type that SMPTEDMXInputCommand switches on: 200 and 204 go to reader
// 0, 201 and 205 to reader 1. The callback receives a pointer to one of these records, so they
// must live as long as the registration.
DMXINPUT_DEFS kSMPTEHourL{200, "SMPTE L hour offset", gHourL, 1, nullptr};
DMXINPUT_DEFS kSMPTEFrameL{204, "SMPTE L frame offset", gFrameL, 1, nullptr};
DMXINPUT_DEFS kSMPTEHourR{201, "SMPTE R hour offset", gHourR, 1, nullptr};
DMXINPUT_DEFS kSMPTEFrameR{205, "SMPTE R frame offset", gFrameR, 1, nullptr};

// Zero flags make the channel one byte wide, unscaled and forwarded to the reader. Hour and frame
// channels share the same key table.
void Define(ONEDMXINPUT_CHANNEL_DEF& d, int16_t parameter, const char* label) {
    d.parameter = parameter;
    d.minimum = 0;
    d.maximum = 255;
    d.label = label;
    d.flags = 0;
    d.keys = &GetSMPTEHourKeysAutoInit;
}

// ---- The panel window: the status text over the picture, and the indicator.

void DrawStatusPane(WDLISTITEM* pane, DialogPtr dialog) {
    // The text box starts 15 to the right of the picture's left edge and 25 below its top, while
    // its right and bottom edges stay those of the pane.
    Rect r = WDPaneRect(dialog, pane);
    GenDrawPicture(kOIBPicture, 2, &r, nullptr);
    Rect t = r;
    t.left = static_cast<short>(t.left + 15);
    t.top = static_cast<short>(t.top + 1 + 24);
    SetDFont(69);
    DrawGenText(0, OIBOnlyStatusText(), &t, kOIBTextColour, kOIBTextColour, 0, 0);
}

void DrawIndicatorPane(WDLISTITEM* pane, DialogPtr dialog) {
    Rect r = WDPaneRect(dialog, pane);
    EraseCRect(&r, 0, OIBOnlyIndicatorLit() ? 0xFF38DC50 : 0xFF2A3A2A);
    FrameColourRect(&r, 1, 0xFF000000);
}

USERCUSTOM_DEF gStatusPane{DrawStatusPane, nullptr, nullptr, nullptr};
USERCUSTOM_DEF gIndicatorPane{DrawIndicatorPane, nullptr, nullptr, nullptr};
// The window definition keeps a bare pointer to this array, so it has to stay at namespace scope
// and outlive the window.
std::array<WDLISTITEM, 2> gOIBPanes = {{
    {kItemStatus, 15, 0, &gStatusPane, 0, 0, 0, 0},
    {kItemIndicator, 15, 0, &gIndicatorPane, 0, 0, 0, 0},
}};

// Serves both as the window's own update callback and as the idle pass. The open-state change is
// consumed by the first call that sees it, so a second call straight after returns 0 and draws
// nothing. The cache is brought up to date even when no dialog exists.
short OIBUpdate(WINDOWDEF* wd, GRID_VIEW*, GRID_ITEM*, short, short) {
    if (!UpdateOIBOnlyDisplayed()) return 0;
    if (wd && wd->dialog) WDRedrawWindowItemList(wd, 1, {kItemIndicator, kItemStatus});
    return 1;
}

WINDOWDEF MakeOIBWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kOIBDialog;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault | kWDHideOnClose;
    wd.paneCount = static_cast<short>(gOIBPanes.size());
    wd.panes = gOIBPanes.data();
    wd.windowID = kOIBDialog;
    wd.updateCallback = OIBUpdate;
    return wd;
}
WINDOWDEF OIBOnlyWindowDef = MakeOIBWindowDef();
bool idleHooked = false;  // the window has been opened

void OIBPanelIdle() {
    if (idleHooked) OIBUpdate(&OIBOnlyWindowDef, nullptr, nullptr, 0, 0);
}

}  // namespace

WINDOWDEF* GetOIBOnlyWindowDef() { return &OIBOnlyWindowDef; }

// ---- Interface-box panel -----------------------------------------------------------------------

short MakeOrvaneOIBOnlyControlWindow() {
    return RegisterControlPanel(kOIBOnlyPanelKind, 1, "Orvane OIB#DMX Interface#dmx#Read dmx from usb interface",
                                InitOrvaneOIBOnlyDevice);
}

// Reads the panel count once: with the panel disabled, no driver is loaded and no device or window
// is set up. The device record points at the one static window definition, so a window opened here
// and one reached through the device are the same.
void InitOrvaneOIBOnlyDevice() {
    const short n = GetNumberControlPanelDevices(kOIBOnlyPanelKind) > 0 ? 1 : 0;
    numOrvOIBOnly.store(n);
    if (n == 0) return;
    // Only the driver: the read task belongs to the DMX input device.
    loadOIBBootDriver();
    CONTROL_DEVICE d{};
    d.DeviceString = OrvaneOIBOnlyDeviceString;
    d.DeviceMessages = OIBOnlyDeviceMessages;
    d.commandCount = 1001;
    d.window = &OIBOnlyWindowDef;
    RegisterDevice(kOIBOnlyDevice, &d, 0);
    AddDeviceControlPanel(kOIBOnlyDevice, 0);
    // The window opens where the toolkit runs and its dialog exists; the idle pass keeps it
    // following the box.
    if (platform::ToolboxStarted() && platform::FindDialogTemplate(kOIBDialog)) {
        // A window that already has its dialog is left alone, so running the start-up again does
        // not open a second one.
        if (OIBOnlyWindowDef.dialog == nullptr) WDOpenWindow(&OIBOnlyWindowDef);
        idleHooked = true;
    }
}

short GetNumOrvOIBOnly() { return numOrvOIBOnly.load(); }

void OIBOnlyPanelIdle(short) { OIBPanelIdle(); }

// Returns a string literal and ignores the buffer; callers must not write through the result.
char* OrvaneOIBOnlyDeviceString(THE_SEQ_CUE*, char*) { return const_cast<char*>("Orvane OIB"); }

// Answers just the row-height question. A picture 62 high gives 62, and a missing picture or one
// without a positive height gives 40.
short OIBOnlyDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    if (message != kDeviceMsgRowHeight) return 0;
    const platform::PictureResource* picture = platform::FindPicture(kOIBPicture);
    return picture && picture->height > 0 ? static_cast<short>(picture->height) : kOIBPanelHeight;
}

void SetOIBError(int16_t error) { gLastError.store(error); }
int16_t GetOIBOnlyLastError() { return gLastError.load(); }

// Compares the box with the cached state and stores the new state before reporting it, so the
// drawing code that follows reads the new value. The cache starts at 0: a box that is closed at
// start-up reports no change, and one that is open reports a change on the first call.
bool UpdateOIBOnlyDisplayed() {
    const int16_t open = IsOIBVornInterfaceOpen() ? 1 : 0;
    if (open == gShownOpen.load()) return false;
    gShownOpen.store(open);
    return true;
}

const char* OIBOnlyStatusText() { return gShownOpen.load() ? "OIB OK" : "No OIB"; }
bool OIBOnlyIndicatorLit() { return gShownOpen.load() != 0; }

// The idle hook is cleared first, and the window is disposed of while the definition still holds
// its dialog; overwriting the definition earlier would lose that pointer. The definition is
// refilled in place, so its address stays valid for a device that was registered with it.
void ResetOIBOnlyForTests() {
    idleHooked = false;
    if (OIBOnlyWindowDef.dialog) WDDisposeWindow(&OIBOnlyWindowDef);
    OIBOnlyWindowDef = MakeOIBWindowDef();
    numOrvOIBOnly.store(0);
    gShownOpen.store(0);
    gLastError.store(0);
}

// ---- ESP universes -----------------------------------------------------------------------------

int16_t GetEntecUniverseInfo(int16_t, void*, void*, int32_t*) { return 0; }
int16_t GetHaveEntecOutputUniverse(int16_t) { return 0; }
// The data pointer is left untouched, so a caller has to go by the 0 result and not by the
// pointer.
int16_t GetEntecUniverseInputData(int16_t, uint8_t**) { return 0; }
bool GetHasEntecDMXChannelChanged(int16_t, int16_t) { return false; }

// ---- Timecode offsets --------------------------------------------------------------------------

const PREFS_ATTRIBUTE_KEY_VALUE* GetSMPTEHourKeysAutoInit(unsigned long, unsigned long* count) {
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid. Entry 0 keeps the value 0 from the empty initialiser.
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 2> table = [] {
        std::array<PREFS_ATTRIBUTE_KEY_VALUE, 2> r{};
        r[0].keyText = r[0].menuText = "no offset";
        r[1].keyText = r[1].menuText = "1 - 31 hour";
        r[1].value = 1;
        r[1].extra[0] = 1;
        r[1].extra[1] = 255;
        return r;
    }();
    if (count) *count = 2;
    return table.data();
}

void RegisterSMPTEDMXInputWhenReadersEnabled() {
    // The SMPTE readers' panel kind; its enabled count is the readers' unit count.
    constexpr short kSMPTEReaderPanel = 280;
    // Static because its address is handed on as the reader count and must stay valid after this
    // function returns.
    static int16_t readers = 0;
    const short n = GetNumberControlPanelDevices(kSMPTEReaderPanel);
    if (n <= 0) return;
    readers = static_cast<int16_t>(n > 1 ? 1 : n);
    RegisterSMPTEDMXInput(&readers);
}

void RegisterSMPTEDMXInput(const int16_t* readerCount) {
    // Key 200 stands for all four, since they are registered together and it goes in first. The
    // callback is compared too, so an entry of another origin with the same key does not block the
    // registration.
    for (const auto& e : GetDMXInputRegistry())
        if (e.key == 200 && e.callback == SMPTEDMXInputCommand) return;
    // The channels are filled in before the personalities are registered, because the registered
    // records point straight at them.
    Define(gHourL[0], 1, "hour");
    Define(gFrameL[0], 2, "frame");
    Define(gHourR[0], 1, "hour");
    Define(gFrameR[0], 2, "frame");
    RegisterDMXInput(200, 48, readerCount, SMPTEDMXInputCommand, &kSMPTEHourL, 1, 0);
    RegisterDMXInput(204, 48, readerCount, SMPTEDMXInputCommand, &kSMPTEFrameL, 1, 0);
    RegisterDMXInput(201, 48, readerCount, SMPTEDMXInputCommand, &kSMPTEHourR, 1, 0);
    RegisterDMXInput(205, 48, readerCount, SMPTEDMXInputCommand, &kSMPTEFrameR, 1, 0);
}

// Walks the personality's channels through one universe of 512 slots, starting at the zero-based
// offset. Each value is stored for display and then, unless the channel is flagged otherwise,
// passed to a timecode reader. The result is 0 in every case.
uint8_t SMPTEDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t, int16_t offset, const uint8_t* data) {
    if (defs == nullptr || data == nullptr || offset < 0) return 0;
    int position = offset;
    for (uint32_t i = 0; i < defs->count; ++i) {
        ONEDMXINPUT_CHANNEL_DEF& d = defs->defs[i];
        const bool wide = d.flags & kDMXChannel16Bit;
        const int width = wide ? 2 : 1;
        // A channel must fit completely. At offset 511 an 8-bit channel still reads the last slot,
        // while a 16-bit one would need slot 512 and ends the walk.
        if (position + width > 512) break;
        int32_t value = wide ? data[position] * 256 + data[position + 1] : data[position];
        // The position moves on before any skip, so a channel without a parameter still takes up
        // its slots and the following ones stay aligned.
        position += width;
        if (d.parameter == 0) continue;
        if (d.flags & kDMXChannelRescale) value = iRescale(value, 0, 255, d.minimum, d.maximum);
        d.currentValue.store(value, std::memory_order_relaxed);
        if (d.flags & kDMXChannelNoSlot) continue;
        // The personality alone chooses the reader: the slot's unit is not used.
        switch (defs->type) {
            case 200: ControlTimecode().SetSMPTEParamFromDMXInput(0, d.parameter, wide, value); break;
            case 201: ControlTimecode().SetSMPTEParamFromDMXInput(1, d.parameter, wide, value); break;
            case 204:
                // Frame offsets are signed around 128: 128 gives 0, 1 gives -127 and 255 gives
                // 127. A 0 sends nothing, so an idle desk channel leaves the reader's frame offset
                // as it was instead of setting -128. The hour cases pass 0 on, which clears the
                // offset.
                if (value > 0) ControlTimecode().SetSMPTEParamFromDMXInput(0, d.parameter, wide, value - 128);
                break;
            case 205:
                if (value > 0) ControlTimecode().SetSMPTEParamFromDMXInput(1, d.parameter, wide, value - 128);
                break;
            default: break;
        }
    }
    return 0;
}

}  // namespace orv
