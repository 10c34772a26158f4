/*
 * Keeps the pixel-mapping state TheDarerIzuza in step with the preferences, the panel window,
 * remote commands and the network check. InitPixelLineDevice registers a record of function
 * pointers, and from then on the load, save and height messages arrive through
 * DotlineDeviceMessages. Loading fills the global settings, the mixes and the units, limits most
 * numbers to a range and only then rebuilds the pixel lookup; saving writes the same fields back.
 * The panel button and DoEditPixelUnits edit the units in place, so the lookup is rebuilt after
 * each edit. CheckNetworkConnection writes a status text and raises a changed flag, which stays up
 * until GetNetworkConnectionHasChanged takes it.
 */
#include "pixelmap/pixel_line_device.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "control/artnet.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/identity.h"
#include "devices/framework/settings.h"
#include "platform/toolbox/toolbox.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap/pixelmap_seams.h"
#include "outputs/stages.h"
#include "pixelmap/unit_editing.h"
#include "shell/menus.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

// The same number as kPixelMixesHudWindowId in hud_page.h, which is not included here, so the two
// have to change together.
constexpr int16_t kPixelMixesHudWindow = 13;
constexpr short kPanelHeight = 40;  // the height of the panel's picture (708)
constexpr short kPixelLineDialog = 5456;
constexpr short kPanelPicture = 708;
constexpr short kPanelButtonFont = 16;
constexpr uint32_t kButtonTextPressed = 0xff38dcdc, kButtonText = 0xffe4d933;

// The result of the last interface read. Both stay 0 until the first check, and keep their old
// values while a send error is being reported, because the interface is not read then.
std::atomic<uint32_t> ArtnetTCPIPAddress{0}, ArtnetTCPIPNetmask{0};

// Success is judged by the address alone: info starts as zeros, so a call that fills in nothing
// comes out as a failed read. A netmask of 0 beside a real address still counts as success.
bool ReadPrimaryInterface(uint32_t* address, uint32_t* netmask) {
    unsigned long info[2] = {0, 0};
    MyGetOTInetGetInterfaceInfo(info);
    *address = static_cast<uint32_t>(info[0]);
    *netmask = static_cast<uint32_t>(info[1]);
    return info[0] != 0;
}
// CheckNetworkConnection calls through this pointer without testing it, so it must not become
// null; SetNetworkInterfaceReader puts the default in place of a null.
std::atomic<InterfaceInfoReader> gInterfaceReader{&ReadPrimaryInterface};

// Settings out of range are brought back into range, and said so once per load.
bool gClampLogged = false;
// Returns the value untouched when it lies within lo and hi, both included, otherwise the nearer
// bound. With the zoom range of 0 to 12, a stored 20 becomes 12 and a stored -3 becomes 0.
template <typename T>
T Clamped(T value, long lo, long hi, const char* what) {
    const long v = static_cast<long>(value);
    if (v >= lo && v <= hi) return value;
    if (!gClampLogged) {
        gClampLogged = true;
        InitPrintfDEBUG_INIT("Pixel mapping: the stored %s %ld is out of range and was limited\n", what, v);
    }
    return static_cast<T>(std::clamp(v, lo, hi));
}

// For atomic fields: the preference is read into a plain local and stored only when the key was
// found, so a missing key leaves the field as it was. The size is the field's width in bytes and
// has to fit T.
template <typename T>
void GetInt(const char* key, int32_t index, int size, std::atomic<T>& field) {
    T v = field.load();
    if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, key, index, size, &v)) field.store(v);
}
// For plain fields. Overload resolution prefers the version above for atomics, so callers write
// both kinds the same way. The found or not found answer is dropped here.
template <typename T>
void GetInt(const char* key, int32_t index, int size, T& field) {
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, key, index, size, &field);
}
// Integers of all widths go out as int32_t. Callers cast unsigned flags and colours, which keeps
// their 32 bits though the stored number may be negative.
void Save(const char* key, int32_t index, int32_t value) { SaveIntegerWithKeyIndexPreferences(kPrefsSettings, key, index, value); }
// Tests only whether a key exists; the value read is thrown away. The loaders ask it about the
// first key of a group to choose between the keyed settings and an older record.
bool Has(const char* key, int32_t index) {
    int32_t v = 0;
    return GetIntegerWithKeyIndexPreferences(kPrefsSettings, key, index, 4, &v);
}

// Stored records of older versions: exact sizes only, fields in this machine's byte order.
template <typename T>
T At(const std::vector<uint8_t>& b, size_t offset) {
    // Copying the bytes avoids a misaligned or wrongly typed read through a cast pointer. Nothing
    // here checks the offset, so callers rely on LegacyRecord having matched the exact record
    // size.
    T v{};
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}
// The array reference admits only a literal of four characters plus its terminator. A missing
// record and one of another size both give null, and the caller then leaves its fields at their
// present values.
SettingsBlock LegacyRecord(const char (&type)[5], int16_t id, size_t size) {
    SettingsBlock b = LoadSettingsResource(SettingsType(type), id);
    if (b && b->size() == size) return b;
    return nullptr;
}

// The output settings and the display settings are two groups, each choosing its own source. Once
// a group's first key exists, its old record is not consulted, even if other keys of that group
// are missing.
void LoadGlobal() {
    THEPIXEL_LINES& d = TheDarerIzuza;
    if (Has("tzGlobal/outputOnOff", 0)) {
        GetInt("tzGlobal/outputOnOff", 0, 1, d.outputOn);
        GetInt("tzGlobal/dotlineOutputDMXOnOff", 0, 1, d.dmxOutputOn);
        GetInt("tzGlobal/primaryOrBackupOutput", 0, 1, d.primaryOrBackup);
        GetInt("tzGlobal/globalFlags", 0, 4, d.globalFlags);
    } else if (SettingsBlock b = LegacyRecord("pxPT", 2000, 88)) {
        // The record's byte order differs from the order of the keys above: byte 1 is
        // primaryOrBackup and byte 2 is dmxOutputOn.
        d.outputOn.store((*b)[0]);
        d.primaryOrBackup.store((*b)[1]);
        d.dmxOutputOn.store((*b)[2]);
        d.globalFlags = At<uint32_t>(*b, 4);
    }
    if (Has("tzGlobal/dotlineDisplayMixOnOff", 0)) {
        GetInt("tzGlobal/dotlineDisplayMixOnOff", 0, 1, d.displayMixOn);
        GetInt("tzGlobal/showAllUnits", 0, 1, d.showAllUnits);
        GetInt("tzGlobal/showFixturesOnly", 0, 1, d.showFixturesOnly);
        GetInt("tzGlobal/showFixturesList", 0, 1, d.showFixturesList);
        GetInt("tzGlobal/displayFlags", 0, 4, d.displayFlags);
        GetInt("tzGlobal/pixelfixtureDividerBarPosition", 0, 2, d.dividerPosition);
        GetInt("tzGlobal/zoomLevel", 0, 4, d.zoomLevel);
        GetInt("tzGlobal/dotline_hscrollerPos", 0, 4, d.hScroll);
        GetInt("tzGlobal/dotline_vscrollerPos", 0, 4, d.vScroll);
    } else if (SettingsBlock b = LegacyRecord("pxPG", 2000, 92)) {
        d.displayMixOn.store((*b)[0]);
        d.showAllUnits = (*b)[1];
        d.showFixturesOnly = (*b)[2];
        d.showFixturesList = (*b)[3];
        d.displayFlags = At<uint32_t>(*b, 4);
        // A two-byte field at offset 8, followed by a four-byte one at 12; bytes 10 and 11 are
        // skipped.
        d.dividerPosition = At<int16_t>(*b, 8);
        d.zoomLevel = At<int32_t>(*b, 12);
        d.hScroll = At<int32_t>(*b, 16);
        d.vScroll = At<int32_t>(*b, 20);
    }
    // Runs whichever source was used, and also when neither was found, so the pixel size below is
    // derived from a zoom level within range.
    d.zoomLevel = Clamped(d.zoomLevel, 0, 12, "zoom level");
    // Derived and not saved, so it has to be set again whenever the zoom level is loaded: level 0
    // gives 2 and level 12 gives 14.
    d.hudPixelSize = static_cast<int16_t>(d.zoomLevel + 2);
}

// Loads one mix from its keys, or from the old record numbered 2000 plus the mix index, so mix 3
// comes from record 2003. With neither present, the current values only pass through the limits at
// the end.
void LoadMix(int m) {
    ONE_PIXEL_MIX& mix = TheDarerIzuza.mixes[m];
    if (Has("tzMix/enableMix", m)) {
        GetInt("tzMix/enableMix", m, 1, mix.enable);
        GetInt("tzMix/mixFlags", m, 4, mix.mixFlags);
        GetInt("tzMix/x_pixOffset", m, 2, mix.xPixOffset);
        GetInt("tzMix/y_pixOffset", m, 2, mix.yPixOffset);
        GetInt("tzMix/pixelReadWidth", m, 2, mix.readWidth);
        GetInt("tzMix/pixelReadHeight", m, 2, mix.readHeight);
        GetInt("tzMix/x_positionInDMXPreview", m, 2, mix.xPosition);
        GetInt("tzMix/y_positionInDMXPreview", m, 2, mix.yPosition);
        GetFloatWithKeyIndexPreferences(kPrefsSettings, "tzMix/pixelMixScale", m, &mix.scale);
        GetFloatWithKeyIndexPreferences(kPrefsSettings, "tzMix/pixelMixXOffset", m, &mix.xOffset);
        GetFloatWithKeyIndexPreferences(kPrefsSettings, "tzMix/pixelMixYOffset", m, &mix.yOffset);
    } else if (SettingsBlock b = LegacyRecord("pxPm", static_cast<int16_t>(2000 + m), 32)) {
        mix.enable.store((*b)[0]);
        mix.mixFlags = At<uint32_t>(*b, 4);
        mix.xPixOffset.store(At<int16_t>(*b, 8));
        mix.yPixOffset.store(At<int16_t>(*b, 10));
        mix.readWidth.store(At<int16_t>(*b, 12));
        mix.readHeight.store(At<int16_t>(*b, 14));
        mix.xPosition.store(At<int16_t>(*b, 16));
        mix.yPosition.store(At<int16_t>(*b, 18));
        // Three four-byte floats at 20, 24 and 28 fill the 32-byte record exactly to its end.
        mix.scale = At<float>(*b, 20);
        mix.xOffset = At<float>(*b, 24);
        mix.yOffset = At<float>(*b, 28);
    }
    // The lower limit of 10 keeps the read area from being empty or negative: a stored width of 0
    // becomes 10.
    mix.readWidth.store(Clamped<int16_t>(mix.readWidth.load(), 10, kDotmuraCanvasWidth, "pixel mix read width"));
    mix.readHeight.store(Clamped<int16_t>(mix.readHeight.load(), 10, kDotmuraCanvasHeight, "pixel mix read height"));
    // The upper limit is the largest int16_t, so in practice only a negative position changes, and
    // it becomes 0.
    mix.xPosition.store(Clamped<int16_t>(mix.xPosition.load(), 0, 32767, "pixel mix position"));
    mix.yPosition.store(Clamped<int16_t>(mix.yPosition.load(), 0, 32767, "pixel mix position"));
    // Offsets may be negative, unlike positions: -600 becomes -500, while -20 is kept.
    mix.xPixOffset.store(Clamped<int16_t>(mix.xPixOffset.load(), -500, 500, "pixel mix offset"));
    mix.yPixOffset.store(Clamped<int16_t>(mix.yPixOffset.load(), -500, 500, "pixel mix offset"));
}

// Loads one unit slot from its keys, or from the old record numbered 2000 plus the slot index.
// Both sources go through the same limits, so the lookup rebuild that follows sees start addresses
// and counts within range.
void LoadUnit(int i) {
    ONE_EDIT_PIXELUNIT& u = TheDarerIzuza.units[i];
    if (Has("tzUnit/flags", i)) {
        GetInt("tzUnit/flags", i, 4, u.flags);
        GetInt("tzUnit/unitID", i, 2, u.unitID);
        GetInt("tzUnit/thePixelUnitType", i, 4, u.kind);
        GetInt("tzUnit/theStartUniverse", i, 2, u.startUniverse);
        GetInt("tzUnit/theStartChannel", i, 2, u.startChannel);
        GetInt("tzUnit/theXPixelStart", i, 2, u.xStart);
        GetInt("tzUnit/theYPixelStart", i, 2, u.yStart);
        GetInt("tzUnit/Orientation", i, 4, u.orientation);
        GetInt("tzUnit/theUnitColour", i, 4, u.colour);
        GetInt("tzUnit/theUnitGroupID", i, 4, u.groupID);
        GetInt("tzUnit/x_Count", i, 2, u.xCount);
        GetInt("tzUnit/y_Count", i, 2, u.yCount);
        GetCStringWithKeyIndexPreferences(kPrefsSettings, "tzUnit/pixelUnitName", i, u.name, sizeof u.name);
        GetCStringWithKeyIndexPreferences(kPrefsSettings, "tzUnit/pixelUnitTypeString", i, u.kindText, sizeof u.kindText);
    } else if (SettingsBlock b = LegacyRecord("pxPU", static_cast<int16_t>(2000 + i), 120)) {
        u.flags = At<uint32_t>(*b, 0);
        u.unitID = At<uint16_t>(*b, 4);
        u.kind = At<int32_t>(*b, 8);
        u.startUniverse = At<int16_t>(*b, 12);
        u.startChannel = At<int16_t>(*b, 14);
        u.xStart = At<int16_t>(*b, 16);
        u.yStart = At<int16_t>(*b, 18);
        u.orientation = At<int32_t>(*b, 20);
        u.colour = At<uint32_t>(*b, 24);
        u.groupID = At<uint32_t>(*b, 28);
        u.xCount = At<int16_t>(*b, 32);
        u.yCount = At<int16_t>(*b, 34);
        // The name takes bytes 36 to 65. Byte 66 is skipped and the terminator is written by hand,
        // so a name that fills all 30 bytes still ends properly; u.name needs room for 31.
        std::memcpy(u.name, b->data() + 36, 30);
        u.name[30] = 0;
        // The kind text follows at byte 67 with 50 characters and gets its own terminator, so
        // u.kindText needs room for 51.
        std::memcpy(u.kindText, b->data() + 67, 50);
        u.kindText[50] = 0;
    }
    // The universe may equal kPixelOutputUniverses, while the start channel stops one short of
    // kPixelUniverseSize. With a universe size of 512, channel 512 would become 511.
    u.startUniverse = Clamped<int16_t>(u.startUniverse, 0, kPixelOutputUniverses, "unit universe");
    u.startChannel = Clamped<int16_t>(u.startChannel, 0, kPixelUniverseSize - 1, "unit start channel");
    u.xCount = Clamped<int16_t>(u.xCount, 0, kDotmuraCanvasWidth, "unit pixel count");
    u.yCount = Clamped<int16_t>(u.yCount, 0, kDotmuraCanvasWidth, "unit pixel count");
    // The slot may now hold another kind, so a pointer remembered from before the load is dropped.
    u.kindCache = nullptr;
}

const char* YesNo(bool on) { return on ? "YES" : "NO"; }

// ---- The panel window ----
short gCurrentEdit = 0;
// Read by the drawing branch to pick the label colour, so a redraw that comes through the pane
// while the editor is open also shows the button pressed.
bool gButtonPressed = false;

// The "Edit Units" button: message 1 a click, 4 a draw.
void EditUnitsButtonPress(short message, Rect r) {
    // The function calls itself with message 4 to redraw at once. The flag has to change before
    // each of those draws: set before the first to show the press, cleared before the second to
    // show the release.
    if (message == 1) {
        gButtonPressed = true;
        EditUnitsButtonPress(4, r);
        // A confirmed edit saves the device's settings; the lookup is rebuilt either way.
        DoEditPixelUnits();
        gButtonPressed = false;
        EditUnitsButtonPress(4, r);
    } else if (message == 4) {
        // The picture goes down before the label; drawn afterwards it would cover the text.
        GenDrawPicture(kPanelPicture, 2, &r, nullptr);
        DrawGenCGTextBox(0x40, "", kPanelButtonFont, &r, 0, 0, 0);
        // Only the top and left edges move inward, so the label starts 15 down and 10 across
        // within the button while its right and bottom limits stay.
        Rect text = r;
        text.top = static_cast<short>(r.top + 15);
        text.left = static_cast<short>(r.left + 10);
        DrawGenText(0, "Edit Units", &text, gButtonPressed ? kButtonTextPressed : kButtonText, 0, 0, 0);
    }
}


void DrawPanelPicture(WDLISTITEM* pane, DialogPtr dialog) {
    Rect r = WDPaneRect(dialog, pane);
    GenDrawPicture(kPanelPicture, 2, &r, nullptr);
}

// The pane's rectangle is worked out at each draw and click rather than stored, so both use the
// dialog's current layout.
void DrawEditUnitsButton(WDLISTITEM* pane, DialogPtr dialog) { EditUnitsButtonPress(4, WDPaneRect(dialog, pane)); }
void ClickEditUnitsButton(WDLISTITEM* pane, DialogPtr dialog, EventRecord*) {
    EditUnitsButtonPress(1, WDPaneRect(dialog, pane));
}

// The picture pane has no click handler; only the button pane reacts to the mouse.
USERCUSTOM_DEF gPicturePane{DrawPanelPicture, nullptr, nullptr, nullptr};
USERCUSTOM_DEF gEditUnitsPane{DrawEditUnitsButton, ClickEditUnitsButton, nullptr, nullptr};
// The window definition keeps a raw pointer to this array, and each pane keeps one to its
// handlers, so all of them need static lifetime.
std::array<WDLISTITEM, 2> gPanelPanes = {{
    {1, 15, 0, &gPicturePane, 0, 0, 0, 0},
    {2, 15, 0, &gEditUnitsPane, 0, 0, 0, 0},
}};

// Messages 1 and 4 answer the stored edit number; 2 and 3 store a new one.
short SetCurrentEdit(short message, short instance) {
    if (message == 2 || message == 3) gCurrentEdit = instance;
    return gCurrentEdit;
}
short UpdateDisplayed(WINDOWDEF*, GRID_VIEW*, GRID_ITEM*, short, short) { return 0; }

// The pane count is taken from the array, so adding a pane there needs no change here.
WINDOWDEF MakePixelWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kPixelLineDialog;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault | kWDHideOnClose;
    wd.paneCount = static_cast<short>(gPanelPanes.size());
    wd.panes = gPanelPanes.data();
    wd.windowID = kPixelLineDialog;
    wd.currentInstance = SetCurrentEdit;
    wd.updateCallback = UpdateDisplayed;
    return wd;
}
// One shared object: the device record, GetPixelWindowDef and WDOpenWindow are all given its
// address, so it must not be replaced by a copy or a local.
WINDOWDEF PixelWindowDef = MakePixelWindowDef();

// The braces zero the record first, so fields not set here are zero or null. The window pointer
// refers to the static definition above.
CONTROL_DEVICE MakeRecord() {
    CONTROL_DEVICE d{};
    d.ControlOut = DotmuraControlOut;
    d.DeviceString = PixelDeviceString;
    d.DeviceMessages = DotlineDeviceMessages;
    d.commandCount = 0;
    d.flags = 4;
    d.window = &PixelWindowDef;
    return d;
}

}  // namespace

// ---- Start-up ----------------------------------------------------------------------------------

short MakePixelLineControlWindow() {
    // Hands over InitPixelLineDevice without calling it, so nothing of the device is set up at
    // this point.
    return RegisterControlPanel(kPixelLinePanelCode, 1, "DarerIzuza#DMX Interface#dmx#Send DMX To Dotlines",
                                InitPixelLineDevice);
}

void InitPixelLineDevice() {
    // Switched off first, so the early return below leaves the page disabled when the setup has no
    // device of this panel kind. It is switched on again only once the steps in between have run.
    PixelMapServices().EnableDisableMultiHUDScreen(kPixelMixesHudWindow, 0);
    if (GetNumberControlPanelDevices(kPixelLinePanelCode) <= 0) return;
    LoadCustomDotmuraFixtures();
    // Comes before RegisterDevice because the registered functions work on TheDarerIzuza.
    SetUpDarerIzuza();
    SetUpDotmuraPluginMenus();  // "Edit Fixtures ..." opens the unit editor
    InitialiseArtNet();
    PixelMapServices().EnableDisableMultiHUDScreen(kPixelMixesHudWindow, 1);
    CONTROL_DEVICE record = MakeRecord();
    RegisterDevice(kPixelLineDevice, &record, 1);
    // Set after registration, so these values win over anything loaded by then. A later load can
    // replace primaryOrBackup from the preferences, but the two locks are not among the stored
    // settings and start at 1 in each session.
    TheDarerIzuza.unitEditingLocked = 1;
    TheDarerIzuza.mixEditingLocked = 1;
    TheDarerIzuza.primaryOrBackup.store(1);
    // The panel opens where the window toolkit runs and its dialog exists; pixel mapping runs
    // either way.
    if (platform::ToolboxStarted() && platform::FindDialogTemplate(kPixelLineDialog)) WDOpenWindow(&PixelWindowDef);
}

WINDOWDEF* GetPixelWindowDef() { return &PixelWindowDef; }

// The record declares no commands, so the cue is ignored and the answer is the same for any cue.
short DotmuraControlOut(THE_SEQ_CUE*) { return 1; }

char* PixelDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer) std::snprintf(buffer, 64, "Pixel Line %d", cue ? cue->DeviceID + 1 : 1);
    return buffer;
}

short DotlineDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    short result = 0;
    switch (message) {
    case kDeviceMsgLoadSettings: LoadPixelLineSettings(); break;
    // Shutting down shares the save branch, so changes made by remote command, which save nothing
    // themselves, are written at the latest here.
    case kDeviceMsgShutDown:
    case kDeviceMsgSaveSettings: SavePixelLineSettings(); break;
    case kDeviceMsgRowHeight: result = kPanelHeight; break;
    default: break;
    }
    // Comes after the switch, so the pixel settings are already loaded or saved when the Art-Net
    // side handles the same message.
    ArtnetDeviceMessages(message);
    return result;
}

void LoadPixelLineSettings() {
    if (!GetIsDarerIzuzaAllocated()) return;
    // Cleared once for the whole load, so the first value out of range is logged and later ones,
    // whether in a mix or a unit, are limited silently.
    gClampLogged = false;
    LoadGlobal();
    StartupLogDetail("PREFS tzGlobal/outputOnOff=%s\n", YesNo(GetIsDotmuraOn()));
    StartupLogDetail("PREFS tzGlobal/dotlineOutputDMXOnOff=%s\n", YesNo(GetIsDotmuraDMXOutputOn()));
    for (int m = 0; m < kDotlineMixes; ++m) {
        LoadMix(m);
        StartupLogDetail("PREFS tzMix/%d/enableMix=%s\n", m, YesNo(TheDarerIzuza.mixes[m].enable.load() != 0));
    }
    for (int i = 0; i < kPixelUnitSlots; ++i) LoadUnit(i);
    // Has to follow the unit loop, or the lookup would describe the units as they were before the
    // load.
    ReInitialiseDevicePixelBufferLookup();
    PixelMapServices().SetHUDScreenAndSubPage(0, kPixelMixesHudWindow, 0, 1);
    // The second screen is given the page only when more than one stage exists.
    if (GetOrvaneIIIStageCount() > 1) PixelMapServices().SetHUDScreenAndSubPage(1, kPixelMixesHudWindow, 0, 1);
}

void SavePixelLineSettings() {
    // Without this check, a save before set-up would read mixes and units that do not exist yet.
    if (!GetIsDarerIzuzaAllocated()) return;
    const THEPIXEL_LINES& d = TheDarerIzuza;
    // Only the keyed form is written. After the first save the loaders find these keys and no
    // longer turn to the old records. A new setting needs its line both here and in the matching
    // loader.
    Save("tzGlobal/outputOnOff", 0, d.outputOn.load());
    Save("tzGlobal/dotlineOutputDMXOnOff", 0, d.dmxOutputOn.load());
    Save("tzGlobal/primaryOrBackupOutput", 0, d.primaryOrBackup.load());
    Save("tzGlobal/globalFlags", 0, static_cast<int32_t>(d.globalFlags));
    Save("tzGlobal/dotlineDisplayMixOnOff", 0, d.displayMixOn.load());
    Save("tzGlobal/showAllUnits", 0, d.showAllUnits);
    Save("tzGlobal/showFixturesOnly", 0, d.showFixturesOnly);
    Save("tzGlobal/showFixturesList", 0, d.showFixturesList);
    Save("tzGlobal/displayFlags", 0, static_cast<int32_t>(d.displayFlags));
    Save("tzGlobal/pixelfixtureDividerBarPosition", 0, d.dividerPosition);
    Save("tzGlobal/zoomLevel", 0, d.zoomLevel);
    Save("tzGlobal/dotline_hscrollerPos", 0, d.hScroll);
    Save("tzGlobal/dotline_vscrollerPos", 0, d.vScroll);
    for (int m = 0; m < kDotlineMixes; ++m) {
        const ONE_PIXEL_MIX& mix = d.mixes[m];
        Save("tzMix/enableMix", m, mix.enable.load());
        Save("tzMix/mixFlags", m, static_cast<int32_t>(mix.mixFlags));
        Save("tzMix/x_pixOffset", m, mix.xPixOffset.load());
        Save("tzMix/y_pixOffset", m, mix.yPixOffset.load());
        Save("tzMix/pixelReadWidth", m, mix.readWidth.load());
        Save("tzMix/pixelReadHeight", m, mix.readHeight.load());
        Save("tzMix/x_positionInDMXPreview", m, mix.xPosition.load());
        Save("tzMix/y_positionInDMXPreview", m, mix.yPosition.load());
        SaveFloatWithKeyIndexPreferences(kPrefsSettings, "tzMix/pixelMixScale", m, mix.scale);
        SaveFloatWithKeyIndexPreferences(kPrefsSettings, "tzMix/pixelMixXOffset", m, mix.xOffset);
        SaveFloatWithKeyIndexPreferences(kPrefsSettings, "tzMix/pixelMixYOffset", m, mix.yOffset);
    }
    for (int i = 0; i < kPixelUnitSlots; ++i) {
        const ONE_EDIT_PIXELUNIT& u = d.units[i];
        Save("tzUnit/flags", i, static_cast<int32_t>(u.flags));
        Save("tzUnit/unitID", i, u.unitID);
        Save("tzUnit/thePixelUnitType", i, u.kind);
        Save("tzUnit/theStartUniverse", i, u.startUniverse);
        Save("tzUnit/theStartChannel", i, u.startChannel);
        Save("tzUnit/theXPixelStart", i, u.xStart);
        Save("tzUnit/theYPixelStart", i, u.yStart);
        Save("tzUnit/Orientation", i, u.orientation);
        // The cast keeps the bits: a colour of 0xffffffff is stored as -1 and reads back as the
        // same colour.
        Save("tzUnit/theUnitColour", i, static_cast<int32_t>(u.colour));
        Save("tzUnit/theUnitGroupID", i, static_cast<int32_t>(u.groupID));
        Save("tzUnit/x_Count", i, u.xCount);
        Save("tzUnit/y_Count", i, u.yCount);
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "tzUnit/pixelUnitName", i, u.name);
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "tzUnit/pixelUnitTypeString", i, u.kindText);
    }
    // Comes last, after all the keys above have been given their new values.
    PixelMapServices().SaveKelmarSettings();
}

// ---- Editing and remote commands ---------------------------------------------------------------

bool DoEditPixelUnits() {
    // The editor is handed the raw unit array, so it must not open before that array exists; the
    // caller gets the same false as for a cancelled edit.
    if (!GetIsDarerIzuzaAllocated()) return false;
    const bool confirmed = EditPixelUnits(TheDarerIzuza.units.get(), kPixelUnitSlots);
    ReInitialiseDevicePixelBufferLookup();
    // A cancelled edit leaves the stored settings alone; only the lookup has been refreshed by
    // then.
    if (confirmed) SaveDevicePreferencesNow(kPixelLineDevice);
    return confirmed;
}

// Changes the live state only and saves nothing. The second argument is ignored, and so are
// commands outside 0 to 7.
void DotmuraRemoteCommand(int16_t command, uint8_t) {
    THEPIXEL_LINES& d = TheDarerIzuza;
    switch (command) {
    // Commands 0 and 1 move the primary setting and the DMX output together, while 4 and 5 change
    // the DMX output alone.
    case 0:
        d.primaryOrBackup.store(1);
        d.dmxOutputOn.store(1);
        break;
    case 1:
        d.primaryOrBackup.store(0);
        d.dmxOutputOn.store(0);
        break;
    case 2:
        // The lookup is rebuilt before the output is switched on, so the first output does not use
        // an outdated one.
        ReInitialiseDevicePixelBufferLookup();
        d.outputOn.store(1);
        break;
    case 3:
        ReInitialiseDevicePixelBufferLookup();
        d.outputOn.store(0);
        break;
    case 4: d.dmxOutputOn.store(1); break;
    case 5: d.dmxOutputOn.store(0); break;
    // Blackout is separate from outputOn, so lifting it returns to whatever output state was set.
    // It is not among the saved settings.
    case 6: d.blackout.store(1); break;
    case 7: d.blackout.store(0); break;
    default: break;
    }
}

// ---- Network status ----------------------------------------------------------------------------

void SetNetworkInterfaceReader(InterfaceInfoReader reader) {
    // Passing null restores the primary interface.
    gInterfaceReader.store(reader ? reader : &ReadPrimaryInterface);
}

// A send error takes precedence: the text then shows only the error number, and the address is
// neither read nor compared until the error is gone.
void CheckNetworkConnection() {
    THEPIXEL_LINES& d = TheDarerIzuza;
    const int16_t error = d.artnetSendError.load();
    if (error != 0) {
        std::snprintf(d.networkStatus, sizeof d.networkStatus, " Network Output Error %ld", static_cast<long>(error));
    } else {
        uint32_t address = 0, netmask = 0;
        const bool read = gInterfaceReader.load()(&address, &netmask);
        ArtnetTCPIPAddress.store(address);
        ArtnetTCPIPNetmask.store(netmask);
        // Only a new address counts as a change; a new netmask alters the text without raising the
        // flag. With the default reader a lost interface gives address 0, which counts as a change
        // too.
        if (address != d.lastNetworkAddress) {
            d.networkChanged = 1;
            d.lastNetworkAddress = address;
        }
        const uint32_t first = address >> 24;
        const char* verdict = !read ? "N/A" : (first == 2 || first == 10) ? "TCPIP OK" : " *NON Artnet IP Address *";
        auto b = [](uint32_t v, int shift) { return static_cast<int>((v >> shift) & 255); };
        std::snprintf(d.networkStatus, sizeof d.networkStatus, "en0 %d.%d.%d.%d (%d.%d.%d.%d) %s", b(address, 24),
                      b(address, 16), b(address, 8), b(address, 0), b(netmask, 24), b(netmask, 16), b(netmask, 8),
                      b(netmask, 0), verdict);
    }
    // Compares with the last error reported, so the flag goes up when an error appears, changes or
    // clears, but not on each check while it persists: 0, 5, 5, 0 raises it twice.
    if (error != d.lastReportedSendError) {
        d.lastReportedSendError = error;
        d.networkChanged = 1;
    }
}

// Leaves the flag up, so repeated calls keep answering true until GetNetworkConnectionHasChanged
// is called. With a null buffer it only answers the flag.
bool GetNetworkConnectionInfo(char* out) {
    if (out) std::snprintf(out, 256, "%s", TheDarerIzuza.networkStatus);
    return TheDarerIzuza.networkChanged != 0;
}

// The first caller after a change takes the flag and a second one gets false, so only one place
// should act on it.
bool GetNetworkConnectionHasChanged() {
    const bool changed = TheDarerIzuza.networkChanged != 0;
    TheDarerIzuza.networkChanged = 0;
    return changed;
}

// Returns the address stored by the last check that read the interface, without reading it again.
uint32_t GetMachineArtnetTCPIPfAddress() { return ArtnetTCPIPAddress.load(); }

}  // namespace orv
