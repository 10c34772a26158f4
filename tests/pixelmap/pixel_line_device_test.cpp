// The pixel-line device: its settings keys and older records, the remote commands, the network
// status, and the two DMX input personalities.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/control_seams.h"
#include "control/dmx_registry.h"
#include "core/prefs.h"
#include "devices/framework/device_table.h"
#include "devices/framework/settings.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "pixelmap/pixel_line_device.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap_world.h"
#include "support/test_support.h"

namespace orv {
namespace {

// Each test gets its own temporary folder and a world started in it. The state under test is held
// in globals such as TheDarerIzuza, so TearDown has to clear them or one test's units and switches
// would show up in the next. The folder is a member, so it outlives TearDown.
class PixelLineDevice : public ::testing::Test {
protected:
    void SetUp() override { orvtest::StartPixelMapWorld(app()); }
    void TearDown() override { orvtest::ClearPixelMapWorld(); }
    std::filesystem::path app() const { return dir.path() / "app"; }
    // Saves, then starts the world again from the written settings file.
    void SaveAndRestart() {
        // Saving takes two steps: the device message has the device store its settings, and
        // SavePreferencesFile then writes the settings file. The restart passes no settings text,
        // so StartPixelMapWorld leaves that file as it is and the values checked afterwards come
        // from disk.
        DEVICE_MESSAGE_ARGS args;
        ASSERT_EQ(SendDeviceMessage(kPixelLineDevice, kDeviceMsgSaveSettings, &args), 0);
        ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
        orvtest::StartPixelMapWorld(app());
    }
    orvtest::TempDir dir;
};

TEST_F(PixelLineDevice, AFreshStartHasEverythingOffTheLocksSetAndNoUnits) {
    ASSERT_TRUE(IsDeviceRegistered(kPixelLineDevice));
    EXPECT_FALSE(GetIsDotmuraOn());
    EXPECT_FALSE(ControlPixelMap().GetIsDotmuraOn()) << "the Art-Net side asks pixel mapping itself";
    EXPECT_FALSE(GetIsDotmuraDMXOutputOn());
    EXPECT_EQ(TheDarerIzuza.unitEditingLocked, 1);
    EXPECT_EQ(TheDarerIzuza.mixEditingLocked, 1);
    EXPECT_EQ(TheDarerIzuza.primaryOrBackup.load(), 1);
    // ASSERT ends the test at the first slot in use, so a bad start gives one failure and not one
    // for each slot.
    for (int i = 0; i < kPixelUnitSlots; ++i) ASSERT_EQ(TheDarerIzuza.units[i].kind, 0);
    char text[64];
    THE_SEQ_CUE cue{};
    cue.DeviceType = kPixelLineDevice;
    EXPECT_STREQ(GetDeviceString(&cue, text), "Pixel Line 1");
}

// Loading the settings asks output 0's HUD for the "pixel Mixes" page; whether that window is shown
// stays the saved window layout's (a start used to show it every time, over the layout).
TEST_F(PixelLineDevice, LoadingLeavesThePixelMixesWindowAsTheLayoutHasIt) {
    // Both states are tried, because a load that forced the window on would pass with true alone,
    // and one that forced it off would pass with false alone.
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        ResetMultiHUD();
        ResetHUDPages();
        // The flag has to be set before the world starts, since the load during that start is what
        // must leave it alone.
        SetMultiHUDScreenOn(0, kHudIDPixelMixes, shown);
        orvtest::StartPixelMapWorld(app());
        ASSERT_TRUE(GetIsDarerIzuzaAllocated());
        EXPECT_EQ(GetIsMultiHUDScreenOn(0, kHudIDPixelMixes), shown);
        EXPECT_FALSE(GetIsMultiHUDScreenOn(1, kHudIDPixelMixes));
    }
    // ClearPixelMapWorld does not call these two resets, so the test undoes its own HUD changes.
    ResetMultiHUD();
    ResetHUDPages();
}

TEST_F(PixelLineDevice, SettingsKeysRoundTripIncludingZeroPositions) {
    TheDarerIzuza.outputOn.store(1);
    TheDarerIzuza.dmxOutputOn.store(1);
    TheDarerIzuza.zoomLevel = 7;
    // Mix 3 and unit 12 are used rather than slot 0, so a save or load that mixed up the slot
    // index would show.
    ONE_PIXEL_MIX& mix = TheDarerIzuza.mixes[3];
    mix.enable.store(1);
    mix.xPixOffset.store(-120);
    mix.readWidth.store(640);
    mix.yPosition.store(33);
    mix.scale = 0.5f;
    // PlaceUnit takes the counts from the kind, which is where the 16 by 10 expected after the
    // restart comes from. It returns a reference into the live table, so the name, kind text and
    // colour set below are part of what gets saved.
    ONE_EDIT_PIXELUNIT& u = orvtest::PlaceUnit(12, 609, 0, 17, 3, 299, 511);
    std::strcpy(u.name, "left wall");
    std::strcpy(u.kindText, "RGBGRID16x10");
    u.colour = 0xFF00FF00u;
    SaveAndRestart();
    EXPECT_TRUE(GetIsDotmuraOn());
    EXPECT_TRUE(GetIsDotmuraDMXOutputOn());
    EXPECT_EQ(TheDarerIzuza.zoomLevel, 7);
    const ONE_PIXEL_MIX& m = TheDarerIzuza.mixes[3];
    EXPECT_EQ(m.enable.load(), 1);
    EXPECT_EQ(m.xPixOffset.load(), -120);
    EXPECT_EQ(m.readWidth.load(), 640);
    EXPECT_EQ(m.yPosition.load(), 33);
    EXPECT_FLOAT_EQ(m.scale, 0.5f);
    const ONE_EDIT_PIXELUNIT& r = TheDarerIzuza.units[12];
    EXPECT_EQ(r.kind, 609);
    EXPECT_EQ(r.xStart, 0);
    EXPECT_EQ(r.yStart, 17);
    EXPECT_EQ(r.orientation, 3);
    EXPECT_EQ(r.startUniverse, 299);
    EXPECT_EQ(r.startChannel, 511);
    EXPECT_EQ(r.xCount, 16);
    EXPECT_EQ(r.yCount, 10);
    EXPECT_EQ(r.colour, 0xFF00FF00u);
    EXPECT_STREQ(r.name, "left wall");
    EXPECT_STREQ(r.kindText, "RGBGRID16x10");
    // The load rebuilt the lookup from what it read.
    EXPECT_EQ(GetDotmuraSnapshot()->lookup[static_cast<size_t>(0) * kDotmuraCanvasHeight + 17].unitIndex, 12);
    // The file itself is searched because unit 12 has xStart 0. Reading back 0 would not prove the
    // key was written, as a unit that was never loaded could hold 0 too.
    EXPECT_NE(orvtest::ReadFile(app() / "RerIzizi__Settings.xml").find("<key>tzUnit/theXPixelStart/12</key>"),
              std::string::npos);
}

TEST_F(PixelLineDevice, OutOfRangeSettingsAreLimited) {
    // The values are in the file before the world starts, so the limits are applied by the
    // ordinary load. Some are too low (width 3 becomes 10, position -4 becomes 0, offset -9000
    // becomes -500) and the others too high (zoom 99 becomes 12).
    orvtest::StartPixelMapWorld(app(), orvtest::SettingsWithIntegers({{"tzMix/enableMix/0", 1},
                                                                     {"tzMix/pixelReadWidth/0", 3},
                                                                     {"tzMix/pixelReadHeight/0", 30000},
                                                                     {"tzMix/x_pixOffset/0", -9000},
                                                                     {"tzMix/x_positionInDMXPreview/0", -4},
                                                                     {"tzUnit/flags/5", 0},
                                                                     {"tzUnit/theStartChannel/5", 9999},
                                                                     {"tzUnit/x_Count/5", 30000},
                                                                     {"tzGlobal/dotlineDisplayMixOnOff/0", 1},
                                                                     {"tzGlobal/zoomLevel/0", 99}}));
    const ONE_PIXEL_MIX& m = TheDarerIzuza.mixes[0];
    EXPECT_EQ(m.readWidth.load(), 10);
    EXPECT_EQ(m.readHeight.load(), kDotmuraCanvasHeight);
    EXPECT_EQ(m.xPixOffset.load(), -500);
    EXPECT_EQ(m.xPosition.load(), 0);
    // Channels count from 0 within a universe of 512, so 511 is the last one.
    EXPECT_EQ(TheDarerIzuza.units[5].startChannel, 511);
    EXPECT_EQ(TheDarerIzuza.units[5].xCount, kDotmuraCanvasWidth);
    EXPECT_EQ(TheDarerIzuza.zoomLevel, 12);
}

// Older settings records are read only when a group has no keys, and only at their exact sizes.
TEST_F(PixelLineDevice, OlderRecordsAreReadOnlyAtTheirExactSizes) {
    // Builds a zeroed block of exactly `size` bytes and lets `fill` set single fields by byte
    // offset. Whatever is not set reads as 0, which also ends the strings copied in without their
    // terminator.
    auto record = [](size_t size, auto fill) {
        SettingsBlock b = std::make_unique<std::vector<uint8_t>>(size, 0);
        fill(b->data());
        return b;
    };
    // memcpy writes a number in the machine's own byte order and works at any offset, aligned or
    // not.
    auto put16 = [](uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); };
    auto put32 = [](uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); };
    // Bytes 0 and 2 of this record are what the two switch checks after the load depend on, and
    // the number at offset 12 of the next record comes back as the zoom level.
    UpdateSettingsResource(record(88, [](uint8_t* p) { p[0] = 1, p[2] = 1; }), SettingsType("pxPT"), 2000);
    UpdateSettingsResource(record(92, [&](uint8_t* p) { put32(p + 12, 5); }), SettingsType("pxPG"), 2000);
    // The resource number less 2000 is the slot, so 2001 fills mix 1. Offset 12 comes back as the
    // read width and offset 16 as the x position.
    UpdateSettingsResource(record(32, [&](uint8_t* p) { p[0] = 1, put16(p + 12, 200), put16(p + 16, 40); }),
                           SettingsType("pxPm"), 2001);
    // One byte longer than the size accepted above. Its first byte would enable mix 2 if the
    // record were read, so the 0 expected there shows that it was skipped.
    UpdateSettingsResource(record(33, [&](uint8_t* p) { p[0] = 1; }), SettingsType("pxPm"), 2002);
    // Number 2004 fills unit 4. Offset 8 holds the kind, 12 the universe, 14 the channel, 16 and
    // 18 the start position and 20 the orientation, with the name at 36 and the kind text at 67.
    // Each number differs from its neighbours, so swapped fields would be noticed.
    UpdateSettingsResource(record(120, [&](uint8_t* p) {
                               put32(p + 8, 272);
                               put16(p + 12, 7), put16(p + 14, 9), put16(p + 16, 11), put16(p + 18, 13);
                               put32(p + 20, 2), put16(p + 32, 2), put16(p + 34, 1);
                               std::memcpy(p + 36, "old unit", 8);
                               std::memcpy(p + 67, "RGB2", 4);
                           }),
                           SettingsType("pxPU"), 2004);
    // One byte short, with a valid kind in it, so unit 5 would get kind 272 if the size were not
    // checked.
    UpdateSettingsResource(record(119, [&](uint8_t* p) { put32(p + 8, 272); }), SettingsType("pxPU"), 2005);
    DEVICE_MESSAGE_ARGS args;
    // Nothing has been saved under keys in this fresh world, so the load falls back to the
    // records.
    SendDeviceMessage(kPixelLineDevice, kDeviceMsgLoadSettings, &args);
    EXPECT_TRUE(GetIsDotmuraOn());
    EXPECT_TRUE(GetIsDotmuraDMXOutputOn());
    EXPECT_EQ(TheDarerIzuza.zoomLevel, 5);
    EXPECT_EQ(TheDarerIzuza.mixes[1].enable.load(), 1);
    EXPECT_EQ(TheDarerIzuza.mixes[1].readWidth.load(), 200);
    EXPECT_EQ(TheDarerIzuza.mixes[1].xPosition.load(), 40);
    EXPECT_EQ(TheDarerIzuza.mixes[2].enable.load(), 0) << "a 33-byte record is ignored";
    const ONE_EDIT_PIXELUNIT& u = TheDarerIzuza.units[4];
    EXPECT_EQ(u.kind, 272);
    EXPECT_EQ(u.startUniverse, 7);
    EXPECT_EQ(u.startChannel, 9);
    EXPECT_EQ(u.xStart, 11);
    EXPECT_EQ(u.yStart, 13);
    EXPECT_EQ(u.orientation, 2);
    EXPECT_STREQ(u.name, "old unit");
    EXPECT_STREQ(u.kindText, "RGB2");
    EXPECT_EQ(TheDarerIzuza.units[5].kind, 0) << "a 119-byte record is ignored";
}

TEST_F(PixelLineDevice, RemoteCommandsSwitchOutputDMXAndBlackout) {
    // The rows run in order on one state, so each gives the result of its command on top of the
    // rows before it; moving a row changes what the later ones should expect. For example, 2 turns
    // the output on, 4 adds DMX, and 1 then drops DMX and sets primary to 0, which command 0
    // reverses. The last two, 8 and -1, are not commands and change nothing.
    struct Case {
        int16_t command;
        int outputOn, dmxOn, blackout, primary;
    } cases[] = {
        {2, 1, 0, 0, 1}, {4, 1, 1, 0, 1}, {6, 1, 1, 1, 1}, {7, 1, 1, 0, 1}, {1, 1, 0, 0, 0},
        {0, 1, 1, 0, 1}, {5, 1, 0, 0, 1}, {3, 0, 0, 0, 1}, {8, 0, 0, 0, 1}, {-1, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The machine do-commands 50 to 57 reach pixel mapping through the program's wiring.
        DotmuraRemoteCommand(c.command, 1);
        EXPECT_EQ(TheDarerIzuza.outputOn.load(), c.outputOn);
        EXPECT_EQ(TheDarerIzuza.dmxOutputOn.load(), c.dmxOn);
        EXPECT_EQ(TheDarerIzuza.blackout.load(), c.blackout);
        EXPECT_EQ(TheDarerIzuza.primaryOrBackup.load(), c.primary);
    }
}

// Interface has no parameter for the wanted answer, so the test hands it over through these two.
uint32_t gAddress = 0, gNetmask = 0;
// Address 0 stands for having no interface: the reader returns false, and the status then ends in
// N/A.
bool Interface(uint32_t* a, uint32_t* m) {
    *a = gAddress;
    *m = gNetmask;
    return gAddress != 0;
}

TEST_F(PixelLineDevice, NetworkStatusNamesTheAddressAndWhetherItSuitsArtNet) {
    SetNetworkInterfaceReader(&Interface);
    // Addresses are written with the first number in the highest byte, so 0x0A000005 is 10.0.0.5.
    // Row order matters, because `changed` compares with the status before it: the second row
    // repeats the first and must report no change. In the last row the send error replaces the
    // interface text.
    struct Case {
        uint32_t address, netmask;
        int16_t sendError;
        const char* status;
        bool changed;
    } cases[] = {
        {0x0A000005, 0xFF000000, 0, "en0 10.0.0.5 (255.0.0.0) TCPIP OK", true},
        {0x0A000005, 0xFF000000, 0, "en0 10.0.0.5 (255.0.0.0) TCPIP OK", false},
        {0x02010203, 0xFF000000, 0, "en0 2.1.2.3 (255.0.0.0) TCPIP OK", true},
        {0xC0A80102, 0xFFFFFF00, 0, "en0 192.168.1.2 (255.255.255.0)  *NON Artnet IP Address *", true},
        {0, 0, 0, "en0 0.0.0.0 (0.0.0.0) N/A", true},
        {0, 0, -1, " Network Output Error -1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        gAddress = c.address;
        gNetmask = c.netmask;
        // The error has to be in place before CheckNetworkConnection, which works out the status
        // from it.
        ControlPixelMap().SetArtnetSendError(c.sendError);
        CheckNetworkConnection();
        char text[256];
        EXPECT_EQ(GetNetworkConnectionInfo(text), c.changed);
        EXPECT_STREQ(text, c.status);
        // GetNetworkConnectionInfo reports the change without using it up, so it is still seen
        // here. GetNetworkConnectionHasChanged clears it as it reads, so the second call must give
        // false.
        EXPECT_EQ(GetNetworkConnectionHasChanged(), c.changed);
        EXPECT_FALSE(GetNetworkConnectionHasChanged());
    }
    EXPECT_EQ(ControlPixelMap().GetMachineArtnetTCPIPfAddress(), 0u);
}

TEST_F(PixelLineDevice, DMXInputDrivesTheMasterIntensityAndTheScreenRead) {
    std::vector<uint8_t> universe(512, 0);
    // Slots count from 0, as the index into the universe does. The two slots hold different
    // levels, so reading the wrong one would show.
    universe[10] = 77;
    universe[20] = 201;
    EXPECT_TRUE(DMXInputDeviceDoInputData(100, kPixelLineDevice, 0, 10, universe.data()));
    EXPECT_EQ(GetPixelLineMINT(), 77);
    DMXInputDeviceDoInputData(90, kPixelLineDevice, 0, 20, universe.data());
    EXPECT_EQ(TheDarerIzuza.screenReadOff.load(), 1) << "above 200 freezes the canvas";
    // 201 and 200 are the two sides of the threshold, so the pair pins down that 200 itself lets
    // the screen read go on.
    universe[20] = 200;
    DMXInputDeviceDoInputData(90, kPixelLineDevice, 0, 20, universe.data());
    EXPECT_EQ(TheDarerIzuza.screenReadOff.load(), 0);
    // The level is changed first; if the call for unit 1 were taken, the intensity would become 5
    // instead of staying at 77.
    universe[10] = 5;
    DMXInputDeviceDoInputData(100, kPixelLineDevice, 1, 10, universe.data());
    EXPECT_EQ(GetPixelLineMINT(), 77) << "unit 1 is past the one pixel-line device";
    // 511 is the last slot and holds 0, which takes the intensity from 77 to 0. Slot 600 lies past
    // the 512 bytes, and the call for it must leave that 0 in place.
    DMXInputDeviceDoInputData(100, kPixelLineDevice, 0, 511, universe.data());
    DMXInputDeviceDoInputData(100, kPixelLineDevice, 0, 600, universe.data());
    EXPECT_EQ(GetPixelLineMINT(), 0) << "slot 511 holds 0";
}

}  // namespace
}  // namespace orv
