// The custom serial device's windows in the offscreen window toolkit: its rows in the devices
// window (one per unit, each drawn and clicked for its own unit), the preset editor dialog, and
// the cue-list cells' value editors. Presses and keys are scripted input on the real windows; the
// unit that sends is bound to one end of a socat pseudo-terminal pair whose far end the test reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "control/dmx_registry.h"
#include "core/seam.h"
#include "core/util.h"
#include "core/xmldoc.h"
#include "core/prefs.h"
#include "devices/av/custom_serial.h"
#include "devices/av/gen_serial_panel.h"
#include "devices/av/register.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "devices/framework/devices_window.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "devices/framework/services.h"
#include "sequencer/cue_searches.h"
#include "sequencer/queues.h"
#include "shell/register.h"
#include "shell/startup.h"
#include "shell/window/GridList.h"
#include "shell/window/GridListSimple.h"
#include "support/serial_device_fixture.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", c);
        out += b;
    }
    return out;
}

class GenSerialWindows : public orvtest::ToolkitTest {
protected:
    GenSerialWindows() {
        screenWidth = 1280;
        screenHeight = 1024;
    }
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        orvtest::ResetFramework();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        ResetDMXInputRegistryForTest();
        ASSERT_TRUE(port_.Open(dir.path(), "ttyPanel", "farPanel"));

        InitDeviceList();
        PanelKinds().Clear();
        RegisterAVDevices();
        const PanelKindRow* row = PanelKinds().Find(kPanelGenSerial);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kGenSerialPanelKind, 3), 1);
        InitGenSerialDevice();
        ASSERT_EQ(GetNumGenSerial(), 3);
        // Unit 2 sends on the pair.
        ASSERT_TRUE(port_.Bind(GetGenSerialOutputPort(1), GetGenSerialInputPort(1)));
    }
    void TearDown() override {
        ResetDevicesWindowForTests();
        ResetGenSerialPanelForTests();
        port_.Close();
        ResetGenSerialForTests();
        ResetDMXInputRegistryForTest();
        PanelKinds().Clear();
        ClearDraggedCueForTests();
        orvtest::StopTheSequencer();
        orvtest::ToolkitTest::TearDown();
    }
    // The devices window, tall enough for every row, drawn.
    DialogPtr OpenDevicesWindow() {
        RegisterShell();
        CreatePaneMethods();
        SetDeviceControlWindowName("Orvane Control");
        EXPECT_EQ(OpenBrixCommandsWindow(), 1);
        DialogPtr w = GetDevicesWindowDef()->dialog;
        if (w == nullptr) return nullptr;
        WDSizeWindow(GetDevicesWindowDef(), 700, 900);
        Pump();
        UpdateDisplayedBrixCommands();
        return w;
    }

    // The rect of a unit's row in the devices window (empty when it has none in view).
    static Rect UnitRow(short unit) {
        GRID_VIEW* view = GetDevicesView();
        for (LISTNODE* n = GetFirstNode(view->list); n != nullptr; n = GetNextNode(n)) {
            const auto* e = static_cast<const BRIX_DEVICE*>(n->element());
            if (e->deviceIndex != kGenSerialDevice || e->unit != unit) continue;
            GRID_ITEM item;
            item.node = n;
            item.element = n->element();
            Rect r;
            if (ULMGetSimpleItemRect(view, &item, &r)) return r;
        }
        return Rect{};
    }
    // The middle of a panel item inside a row, in the row's window.
    static Point ItemIn(DialogPtr w, const Rect& row, short item) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(kGenSerialPanelDialog);
        const Rect r = t->items[static_cast<size_t>(item - 1)].rect;
        return G(w, row.left + (r.left + r.right) / 2, row.top + (r.top + r.bottom) / 2);
    }
    static std::vector<uint32_t> Pixels(DialogPtr w, const Rect& r) {
        std::vector<uint32_t> out;
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h) out.push_back(w->GetPort().PixelAt(h, v));
        return out;
    }
    // A global point inside the preset editor, from its template.
    static Point InEditor(short item, short dx = -1) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(kGenSerialPresetDialog);
        const Rect r = t->items[static_cast<size_t>(item - 1)].rect;
        const short h = dx < 0 ? static_cast<short>((r.left + r.right) / 2) : static_cast<short>(r.left + dx);
        return Point{static_cast<short>(t->bounds.top + (r.top + r.bottom) / 2), static_cast<short>(t->bounds.left + h)};
    }
    std::string Received(size_t want, int ms = 3000) { return want == 0 ? port_.Quiet() : port_.Read(want, ms); }
    // Picks example `index` (0-based) in the examples pop-up that a click on its button left open,
    // as a person does: the wheel scrolls the tall menu until the example shows, then a click on
    // its row. Answers the script time of the click.
    static double PickExample(double t, int index) {
        const int top = platform::MenuBarHeight();
        const int rows = (platform::MainScreenBounds().bottom - top) / kMenuRow;
        const int count = static_cast<int>(InbuiltPresetStrings().size());
        int first = 0, steps = 0;
        while (index - first > rows - 2 && first < count - rows) {
            ++steps;
            first = std::min(first + 3, count - rows);
        }
        if (steps > 0) platform::ScriptWheel(t += 200, static_cast<int16_t>(-steps));
        const Point row{static_cast<short>(top + (index - first) * kMenuRow + kMenuRow / 2), InEditor(8).h};
        platform::ScriptClick(t += 200, row);
        return t;
    }
    static constexpr int kMenuRow = 18;  // the height of a pop-up menu's row on the offscreen toolkit

    orvtest::SerialPortPair port_;
};


int ExampleRow(const char* name) {
    const auto& rows = InbuiltPresetStrings();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name && rows[i].string) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Every unit is a row of the devices window drawn for that unit; a preset button clicked with a
// modifier key sends its preset through the next tick, and dragged out it is a cue of that preset.
TEST_F(GenSerialWindows, RowsShowEachUnitAndTheirPresetButtonsSendAndDrag) {
    ASSERT_TRUE(SetGenSerialDeviceName(1, "Projector"));
    ASSERT_TRUE(SetGenSerialPreset(1, 2, "three", "\"3\""));
    DialogPtr w = OpenDevicesWindow();
    ASSERT_NE(w, nullptr);
    const Rect rows[3] = {UnitRow(0), UnitRow(1), UnitRow(2)};
    for (const Rect& r : rows) ASSERT_EQ(r.Height(), GenSerialPanelHeight());
    EXPECT_EQ(GenSerialPanelHeight(), 86);
    EXPECT_NE(Pixels(w, rows[0]), Pixels(w, rows[1])) << "each row shows its own unit";

    // A plain press that is let go outside the button does nothing; with the option key held a
    // click sends preset 3 of the second unit on the next tick, and the list may record it.
    platform::ScriptClick(platform::ScriptNowMs() + 20, ItemIn(w, rows[1], kGenSerialItemFirstPreset + 2),
                          platform::kModOption);
    Pump();
    EXPECT_EQ(Received(0), "") << "nothing before the tick";
    ReadMidiInputConvertToCues();
    EXPECT_EQ(Received(1), "3");
    // The same button of the first unit sends nothing here: that unit has no port.
    platform::ScriptClick(platform::ScriptNowMs() + 20, ItemIn(w, rows[0], kGenSerialItemFirstPreset + 2),
                          platform::kModCommand);
    Pump();
    ReadMidiInputConvertToCues();
    EXPECT_EQ(Received(0), "");

    // The second unit's light is lit after its send.
    UpdateDisplayedBrixCommands();
    const Point light = ItemIn(w, rows[1], kGenSerialItemLight);
    const Point local = w->ToLocal(light);
    EXPECT_EQ(w->GetPort().PixelAt(local.h, local.v) & 0xFFFFFFu, 0x4CFF4Cu);

    // Dragged out of the row, preset 3 of unit 2 is a cue for a cue list.
    ClearDraggedCueForTests();
    const Point press = ItemIn(w, rows[1], kGenSerialItemFirstPreset + 2);
    orvtest::ScriptPressDragRelease(press, Point{press.v, static_cast<short>(press.h + 400)}, 5);
    Pump();
    const THE_SEQ_CUE* cue = DraggedCue();
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->DeviceType, kGenSerialDevice);
    EXPECT_EQ(cue->DeviceID, 1);
    EXPECT_EQ(cue->Command, 4);
    ReadMidiInputConvertToCues();
    EXPECT_EQ(Received(0), "") << "a drag sends nothing";
}

// A plain click opens the preset editor on that preset: an example replaces name and string at
// once, Send sends the string field as typed, OK keeps both fields, Cancel keeps what was done.
TEST_F(GenSerialWindows, APlainClickOpensTheEditorOnThatPreset) {
    DialogPtr w = OpenDevicesWindow();
    ASSERT_NE(w, nullptr);
    const Rect row = UnitRow(1);
    ASSERT_GT(row.Height(), 0);
    const int powerOn = ExampleRow("Power On");
    ASSERT_GE(powerOn, 0);

    // Preset 5: the example "Power On", a "!" typed at the end of the string, Send, OK.
    double t = platform::ScriptNowMs() + 20;
    platform::ScriptClick(t, ItemIn(w, row, kGenSerialItemFirstPreset + 4));
    platform::ScriptClick(t += 400, InEditor(8));                 // the examples: a pop-up taller than the screen
    t = PickExample(t, powerOn);
    platform::ScriptClick(t += 400, InEditor(6, 428));            // the string field
    platform::ScriptKey(t += 60, 29);                             // right arrow: to the end
    for (char c : std::string("\"!\"")) platform::ScriptKey(t += 60, static_cast<uint8_t>(c));
    platform::ScriptClick(t += 300, InEditor(9));                 // Send
    platform::ScriptClick(t += 300, InEditor(1));                 // OK
    Pump();
    const platform::Menu& shown = platform::LastPopUpMenu();
    ASSERT_GE(shown.items.size(), 106u) << "the examples pop-up lists the table";
    EXPECT_EQ(shown.items[static_cast<size_t>(powerOn)].text.rfind("Power On  ---   '", 0), 0u);
    EXPECT_LE(platform::LastPopUpBounds().bottom, platform::MainScreenBounds().bottom) << "it lies on the screen";
    std::optional<GEN_DEVICE> d = FindThisDeviceFromIndex(1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->presets[4].name.value_or(""), "Power On");
    EXPECT_EQ(d->presets[4].string.value_or(""), "[020000000002]\"!\"");
    ReadMidiInputConvertToCues();
    EXPECT_EQ(Hex(Received(7)), "02 00 00 00 00 02 21") << "Send took the field as typed";

    // Preset 6: "Close shutter" chosen, the name field typed over, then Cancel: the example
    // stays, the typed name goes.
    t = platform::ScriptNowMs() + 20;
    platform::ScriptClick(t, ItemIn(w, row, kGenSerialItemFirstPreset + 5));
    platform::ScriptClick(t += 400, InEditor(8));
    t = PickExample(t, ExampleRow("Close shutter"));
    platform::ScriptClick(t += 400, InEditor(4, 428));
    platform::ScriptKey(t += 60, 'Z');
    platform::ScriptClick(t += 300, InEditor(2));                 // Cancel
    Pump();
    d = FindThisDeviceFromIndex(1);
    EXPECT_EQ(d->presets[5].name.value_or(""), "Close shutter");
    EXPECT_EQ(d->presets[5].string.value_or(""), "[021600000018]");
    ReadMidiInputConvertToCues();
    EXPECT_EQ(Received(0), "") << "nothing was sent";

    // Preset 7: the table's last example, far below the screen's bottom edge: the pop-up is
    // scrolled to it and it is chosen, then OK.
    const auto& table = InbuiltPresetStrings();
    ASSERT_TRUE(table.back().string);
    t = platform::ScriptNowMs() + 20;
    platform::ScriptClick(t, ItemIn(w, row, kGenSerialItemFirstPreset + 6));
    platform::ScriptClick(t += 400, InEditor(8));
    t = PickExample(t, static_cast<int>(table.size()) - 1);
    platform::ScriptClick(t += 400, InEditor(1));                 // OK
    Pump();
    EXPECT_GT(platform::LastPopUpFirstShown(), 0) << "it was scrolled to the example";
    EXPECT_LT(platform::LastPopUpBounds().Height(), static_cast<int>(table.size()) * kMenuRow);
    d = FindThisDeviceFromIndex(1);
    EXPECT_EQ(d->presets[6].name.value_or(""), table.back().name);
    EXPECT_EQ(d->presets[6].string.value_or(""), *table.back().string);
    // The row shows the new names.
    UpdateDisplayedBrixCommands();
    EXPECT_FALSE(FindThisDeviceFromIndex(0)->presets[4].name) << "the other units are untouched";
}

// The command cell: four fields, and a click right of the preset part edits the value under it
// with the editor its preset asks for, in the range the preset shows.
TEST_F(GenSerialWindows, TheCommandCellEditsTheValueUnderTheClick) {
    ASSERT_TRUE(SetGenSerialPreset(1, 0, "Level", "[X]"));
    THE_SEQ_CUE cue{};
    cue.DeviceType = kGenSerialDevice;
    cue.DeviceID = 1;
    cue.Command = 2;
    cue.Data1 = 3;
    // x: a menu of 10 to 20 shown as the real values; y unused; no text.
    const uint8_t menuShown = 1 | (3 << 1) | (1 << 5);
    ASSERT_TRUE(SetGenSerialPresetOptions(1, 0, 0, GEN_PRESET_VAR{menuShown, 10, 20}, GEN_PRESET_VAR{}));
    EXPECT_EQ(GenSerialCommandFieldTexts(&cue), (std::vector<std::string>{"1. Level", "x 13", "y ---", "s ---"}));

    DialogPtr w = OpenDevicesWindow();
    ASSERT_NE(w, nullptr);
    platform::SetCurrentPort(&w->GetPort());
    Rect cell = platform::MakeRect(10, 40, 600, 58);
    auto pointAt = [&](short dx) {
        platform::ScriptStep s;
        s.kind = platform::ScriptStep::kMove;
        s.atMs = platform::ScriptNowMs() + 5;
        s.where = G(w, cell.left + dx, 49);
        platform::ScriptInput(s);
        Pump(20);
    };
    // A person's press at `dx` in cell `c` (where the click picks the part), a drag to item
    // `pick` of the menu that the device framework pops up at the part's top-left with item
    // `under` (the current value) there, and the release.
    auto pickAt = [&](const Rect& c, short dx, int part, short under, short pick) {
        const GEN_SERIAL_CELL_PARTS parts = GenSerialCommandParts(&cue, c.Width());
        const Point press = G(w, c.left + dx, 49);
        // The menu opens with item `under` level with the part, moved down below the menu bar
        // where that would put its top above the screen.
        const Point corner = G(w, c.left + parts.left[part], c.top);
        const int top = std::max<int>(platform::MainScreenBounds().top + platform::MenuBarHeight(),
                                      corner.v - (under - 1) * kMenuRow);
        const Point release{static_cast<short>(top + (pick - 1) * kMenuRow + kMenuRow / 2),
                            static_cast<short>(corner.h + 5)};
        orvtest::ScriptPressDragRelease(press, release);
        while (!platform::MouseButtonIsDown()) {
        }
    };
    auto shown = [] {
        std::vector<std::string> items;
        for (const auto& item : platform::LastPopUpMenu().items) items.push_back(item.text);
        return items;
    };

    // The x part, display mode 1: items "10" .. "20" with the real value marked; item 6 is 15,
    // which the cue stores as 5.
    pickAt(cell, 120, 1, 4, 6);
    EXPECT_EQ(EditGenSerialCueCell(2, &cue, &cell), 4);
    ASSERT_EQ(shown().size(), 11u);
    EXPECT_EQ(shown().front(), "10");
    EXPECT_EQ(shown().back(), "20");
    EXPECT_EQ(cue.Data1, 5);
    // Display mode 0: "0" .. "10", the stored value itself.
    const uint8_t menuStored = 1 | (3 << 1);
    ASSERT_TRUE(SetGenSerialPresetOptions(1, 0, 0, GEN_PRESET_VAR{menuStored, 10, 20}, GEN_PRESET_VAR{}));
    pickAt(cell, 120, 1, 6, 3);  // 5 is marked
    EXPECT_EQ(EditGenSerialCueCell(2, &cue, &cell), 4);
    ASSERT_EQ(shown().size(), 11u);
    EXPECT_EQ(shown().front(), "0");
    EXPECT_EQ(shown().back(), "10");
    EXPECT_EQ(cue.Data1, 2);
    EXPECT_EQ(GenSerialCommandFieldTexts(&cue)[1], "x 2");

    // The cue list's command column as it opens (113 points) shows the preset and the x it
    // uses; a click on that x edits it there.
    const GEN_SERIAL_CELL_PARTS narrow = GenSerialCommandParts(&cue, 113);
    EXPECT_EQ(narrow.width[0], 69);
    EXPECT_EQ(narrow.left[1], 69);
    EXPECT_EQ(narrow.width[1], 44);
    EXPECT_EQ(narrow.width[2], 0);
    EXPECT_EQ(narrow.width[3], 0);
    Rect column = platform::MakeRect(10, 40, 123, 58);
    pickAt(column, 90, 1, 3, 4);  // 2 is marked
    EXPECT_EQ(EditGenSerialCueCell(2, &cue, &column), 4);
    EXPECT_EQ(cue.Data1, 3);
    EXPECT_EQ(cue.Command, 2) << "the value was edited, not the preset";

    // The y part of a preset that does not use y edits nothing; the s part of a preset without
    // the text flag neither.
    const platform::TbRect lastBounds = platform::LastPopUpBounds();
    pointAt(200);
    EXPECT_EQ(EditPresetValue(&cue, &cell, 2), 0);
    EXPECT_EQ(EditPresetValue(&cue, &cell, 3), 0);
    EXPECT_EQ(platform::LastPopUpBounds(), lastBounds) << "no menu popped up";
    EXPECT_EQ(shown().back(), "10");

    // A number-dialog x shown as the real value: typing 17 stores 7; the text of a preset with
    // the text flag is edited in place.
    const uint8_t numberShown = 1 | (0 << 1) | (1 << 5);
    ASSERT_TRUE(SetGenSerialPresetOptions(1, 0, 2, GEN_PRESET_VAR{numberShown, 10, 20}, GEN_PRESET_VAR{}));
    pointAt(120);
    double t = platform::ScriptNowMs() + 300;
    platform::ScriptKey(t, 'a', platform::kModCommand);
    for (char c : std::string("17")) platform::ScriptKey(t += 60, static_cast<uint8_t>(c));
    platform::ScriptKey(t + 60, 13);
    EXPECT_EQ(EditGenSerialCueCell(2, &cue, &cell), 4);
    EXPECT_EQ(cue.Data1, 7);
    pointAt(300);
    t = platform::ScriptNowMs() + 300;
    for (char c : std::string("lamp")) platform::ScriptKey(t += 60, static_cast<uint8_t>(c));
    platform::ScriptKey(t + 60, 13);
    EXPECT_EQ(EditGenSerialCueCell(2, &cue, &cell), 4);
    ASSERT_NE(cue.Macro2_s, nullptr);
    EXPECT_STREQ(cue.Macro2_s, "lamp");
    EXPECT_EQ(GenSerialCommandFieldTexts(&cue), (std::vector<std::string>{"1. Level", "x 17", "y ---", "s lamp"}));
    FreeString(cue.Macro2_s);
    cue.Macro2_s = nullptr;
    EXPECT_EQ(GenSerialCommandFieldTexts(&cue)[3], "s no String");

    // The preset part pops the preset menu.
    pickAt(cell, 40, 0, 1, 4);  // preset 1 is marked
    EXPECT_EQ(EditGenSerialCueCell(2, &cue, &cell), 4);
    EXPECT_EQ(cue.Command, 5);
    // A unit out of range: no fields, nothing edited.
    cue.DeviceID = 7;
    EXPECT_TRUE(GenSerialCommandFieldTexts(&cue).empty());
    EXPECT_EQ(EditPresetValue(&cue, &cell, 1), 0);
}

// A fader-kind x: while the fader is held still the cue goes out at most once every quarter
// second (more than 15 ticks apart), and once more when it lets go; the cue keeps the value.
TEST_F(GenSerialWindows, AFaderHeldStillResendsItsCueEveryQuarterSecond) {
    ASSERT_TRUE(SetGenSerialPreset(1, 0, "Level", "[X]"));
    const uint8_t faderShown = 1 | (2 << 1) | (1 << 5);
    ASSERT_TRUE(SetGenSerialPresetOptions(1, 0, 0, GEN_PRESET_VAR{faderShown, 10, 200}, GEN_PRESET_VAR{}));
    THE_SEQ_CUE cue{};
    cue.DeviceType = kGenSerialDevice;
    cue.DeviceID = 1;
    cue.Command = 2;
    cue.Data1 = 30;  // shown as 40
    DialogPtr w = OpenDevicesWindow();
    ASSERT_NE(w, nullptr);
    platform::SetCurrentPort(&w->GetPort());
    Rect cell = platform::MakeRect(10, 40, 600, 58);
    const Point at = G(w, cell.left + 120, 49);
    platform::ScriptStep s;
    s.kind = platform::ScriptStep::kMove;
    s.atMs = platform::ScriptNowMs() + 5;
    s.where = at;
    platform::ScriptInput(s);
    Pump(20);
    // Pressed, held still for two seconds, let go.
    s.kind = platform::ScriptStep::kDown;
    s.atMs = platform::ScriptNowMs() + 5;
    platform::ScriptInput(s);
    for (int i = 1; i <= 40; ++i) {
        s.kind = platform::ScriptStep::kMove;
        s.atMs = platform::ScriptNowMs() + 5 + i * 50;
        platform::ScriptInput(s);
    }
    s.kind = platform::ScriptStep::kUp;
    s.atMs = platform::ScriptNowMs() + 2010;
    platform::ScriptInput(s);
    // The press is the cue list's (its event is gone); the fader follows the held button.
    while (!platform::MouseButtonIsDown()) {
    }
    platform::FlushEvents(1u << platform::kEvMouseDown);
    platform::SetCurrentPort(&w->GetPort());
    EXPECT_EQ(EditPresetValue(&cue, &cell, 1), 1);
    EXPECT_EQ(cue.Data1, 30) << "the value stays as it was";
    const std::string sent = Received(12, 1500);
    // The byte is the value sent plus x low: 30 + 10.
    EXPECT_GE(sent.size(), 7u) << Hex(sent);
    EXPECT_LE(sent.size(), 10u) << Hex(sent);
    EXPECT_EQ(sent, std::string(sent.size(), static_cast<char>(40)));
}

namespace {
long ApplyConfig(short message, APP_PREFS_FILES* row) {
    DEVICE_MESSAGE_ARGS args;
    args.context = row;
    if (message == kXmlOwnerRead) SendDeviceMessage(kGenSerialDevice, kDeviceMsgApplyConfig, &args);
    return 0;
}
}  // namespace

// A configuration applied from outside (the web's posted XML) renames a unit: the idle pass takes
// the units' redraw flags and the row shows the new name.
TEST_F(GenSerialWindows, AnAppliedConfigurationShowsInTheRows) {
    DialogPtr w = OpenDevicesWindow();
    ASSERT_NE(w, nullptr);
    const Rect row = UnitRow(2);
    const std::vector<uint32_t> before = Pixels(w, row);
    APP_PREFS_FILES* file = GetPreferencesFile(kPrefsTestSaveXML);
    ASSERT_NE(file, nullptr);
    std::ofstream(file->url) << "<prefs><customserial><device index=\"3\" name=\"Haze machine\">"
                                "<preset index=\"2\" name=\"Haze on\"><string>\"H\"</string></preset>"
                                "</device></customserial></prefs>";
    LoadXMLPrefs(0, 0, kPrefsTestSaveXML, ApplyConfig);
    EXPECT_TRUE(GetGenSerialRedrawFlag(2, false));
    ApplUpdate(0);  // the interface timer's pass
    Pump();
    UpdateDisplayedBrixCommands();
    for (short u = 0; u < 3; ++u) EXPECT_FALSE(GetGenSerialRedrawFlag(u, false)) << u;
    EXPECT_NE(Pixels(w, row), before) << "the row shows the new name and preset";
}
