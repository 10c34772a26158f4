// DMX input: the personality registry, the layer personalities driving the render engine's
// layers, the input slots with their commands, settings and XML configuration.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <chrono>
#include <thread>

#include "app/wiring.h"
#include "colourfx/options.h"
#include "control/artnet.h"
#include "control/control_seams.h"
#include "control/dmx_input_device.h"
#include "control/dmx_registry.h"
#include "core/prefs.h"
#include "core/xmldoc.h"
#include "devices/framework/device_table.h"
#include "devices/framework/settings.h"
#include "engine/controllers.h"
#include "support/engine_test_support.h"
#include "engine/seams.h"
#include "platform/net/sockets.h"
#include "remote/web_panels.h"
#include "support/test_support.h"

#include "control_world.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// What a web writer writes, as text; the element ids start anew as for every page served.
template <typename F>
std::string Page(F&& write) {
    ResetIDCountersForWebPage();
    return orvtest::WrittenText(std::forward<F>(write));
}

// The tests share process-wide slots, registries and settings, so each one starts from a rebuilt
// control world with four slots and clears it afterwards. Patch fills a slot directly and Cue goes
// through the command record. SendArtDmx and WaitForPackets carry a universe over a real loopback
// socket. Frames steps a layer, after which Param shows what its inputs have become.
class DMXInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetControlWorld(app, 4);
    }
    void TearDown() override { orvtest::ClearControlWorld(); }
    // Slot i on, reading `source` from `start` with personality key/unit.
    void Patch(int i, int32_t source, uint16_t start, uint32_t key, int16_t unit) {
        DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
        s.source = source;
        s.startChannel = start;
        s.key = key;
        s.deviceType = 60;
        s.unit = unit;
        s.on = 1;
    }
    // The node on an ephemeral loopback port, so tests never compete for 6454.
    void SetPrefsForLoopbackNode() {
        SaveCStringPreferences(kPrefsSettings, "Artnet/bindAddress", "127.0.0.1");
        SaveCStringPreferences(kPrefsSettings, "Artnet/broadcastAddress", "127.255.255.255");
        // Port 0 lets the system pick a free port, which is why SendArtDmx asks GetArtNetLocalPort
        // for the number. Tests call this before they start the node.
        SetArtNetPortForTest(0, 0);
    }
    void SendArtDmx(uint8_t universe, const std::vector<uint8_t>& data) {
        uint8_t packet[kArtDmxSize];
        BuildArtDmx(packet, universe, data.data(), data.size());
        int err = 0;
        platform::net::Socket s = platform::net::OpenUdp(0x7F000001, 0, &err);
        ASSERT_TRUE(s.valid());
        // Only the header and the given slots go out, so 40 values make a packet of
        // kArtDmxHeaderSize + 40 bytes, not a full universe.
        platform::net::SendTo(s, 0x7F000001, GetArtNetLocalPort(), packet, kArtDmxHeaderSize + data.size());
    }
    bool WaitForPackets(int16_t universe, int32_t count) {
        // Gives the node about two seconds, 400 tries 5 ms apart, since the packet arrives on the
        // node's receive task. The count is compared with >= so that packets landing between two
        // tries do no harm.
        for (int i = 0; i < 400; ++i) {
            int32_t packets = 0;
            GetArtNetUniverseInfo(universe, &packets, nullptr, nullptr);
            if (packets >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Layer 1's options menu: DMX intensity smoothness HIGH, read through the program's wiring.
    static void LayerOptionsWithSmoothing() { DoLayerOptionsMenuChoice(0, 1003); }
    // This is the value the last frame worked out. A fresh input sits in rawInput until a frame
    // has run, so tests step the layer between setting and reading.
    float Param(int layer, int p) { return GetGLMovie(layer)->parameters[static_cast<size_t>(p)].value.load(); }
    void Frames(int layer, int n) {
        for (int i = 0; i < n; ++i) orvtest::StepLayer(layer);
    }
    // Commands used here: 2 switches the slot on or off, 3 sets the start channel, 4 the source,
    // and 5 the personality with its key in data1 and its unit in lData5. Fields not set stay
    // zero.
    static short Cue(int16_t slot, int16_t command, int16_t data1, int32_t lData5 = 0) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kDMXInputDevice;
        cue.DeviceID = slot;
        cue.Command = command;
        cue.Data1 = data1;
        cue.lData5 = lData5;
        return DMXInputControl(&cue);
    }

    // Must stay above app, whose initialiser reads this path: members are built in the order they
    // are declared.
    orvtest::TempDir dir;
    fs::path app = dir.path() / "app";
};

// ---- Registry -----------------------------------------------------------------------------------

ONEDMXINPUT_CHANNEL_DEF gCurveDefs[32] = {};
ONEDMXINPUT_CHANNEL_DEF gSkipDefs[3] = {};
int gCalls = 0;
// The first call after gCalls is zeroed makes 0x101, which narrows to 1, so the result gives the
// call number in its low byte.
uint8_t CountingCallback(const DMXINPUT_DEFS*, int16_t, int16_t, const uint8_t*) { return static_cast<uint8_t>(0x100 + ++gCalls); }

TEST_F(DMXInputTest, DescriptionsCountSlotsOfEachPersonality) {
    // A 16-bit channel takes two slots, a plain one takes one and a kDMXChannelNoSlot one takes
    // none. The 32 curve points therefore read 64ch, and the skip personality 1 + 0 + 2 = 3ch.
    for (auto& d : gCurveDefs) d.flags = kDMXChannel16Bit;
    gSkipDefs[0].flags = 0;
    gSkipDefs[1].flags = kDMXChannelNoSlot;
    gSkipDefs[2].flags = kDMXChannel16Bit;
    static const DMXINPUT_DEFS curve{105, "Mix - Curve Points", gCurveDefs, 32, "orvv4/mix/curvepoints"};
    static const DMXINPUT_DEFS skip{7, "Skip", gSkipDefs, 3, nullptr};
    int16_t units = 2;
    RegisterDMXInput(105, 60, &units, CountingCallback, &curve, 1, 0);
    RegisterDMXInput(7, 60, &units, CountingCallback, &skip, 1, 0);
    struct Case {
        uint32_t key;
        int16_t unit;
        const char* text;
    } cases[] = {
        {50, 0, "Orvane v4--Layer  1 -40ch"},
        {55, 2, "Orvane v4--Layer  vol 3 -1ch"},
        {56, 0, "Orvane 4 - extended vis fx params  1 -28ch"},
        {57, 0, "Orvane 4 - extended col fx params  1 -27ch"},
        {60, 31, "Orvane 5 - layer intensity  32 -1ch"},
        {61, 0, "Orvane 5 - extended inout frame  1 -2ch"},
        {105, 1, "Mix - Curve Points 2 -64ch"},
        {7, 0, "Skip 1 -3ch"},
        {999, 0, "No device selected"},
    };
    for (const auto& c : cases) {
        char text[256];
        EXPECT_STREQ(GetDMXInputDeviceText(text, c.key, 60, c.unit), c.text);
    }
}

TEST_F(DMXInputTest, LookupsUseTheFirstEntryAndGuardTheirInput) {
    static ONEDMXINPUT_CHANNEL_DEF one[1] = {};
    static const DMXINPUT_DEFS a{1, "First", one, 1, "a"}, b{1, "Second", one, 1, "b"};
    int16_t units = 4, none = 0;
    // Key 500 is registered under two owners to show that the order of registration decides:
    // asking for it with type 61 still finds the entry of type 60.
    RegisterDMXInput(500, 60, &units, CountingCallback, &a, 1, 0);
    RegisterDMXInput(500, 61, &units, CountingCallback, &b, 1, 0);
    RegisterDMXInput(501, 60, &none, CountingCallback, &b, 1, 0);
    char text[256];
    EXPECT_STREQ(GetDMXInputDeviceText(text, 500, 61, 0), "First 1 -1ch");

    uint8_t frame[512] = {};
    gCalls = 0;
    EXPECT_EQ(DMXInputDeviceDoInputData(500, 60, 0, 0, nullptr), 0);
    EXPECT_EQ(gCalls, 0) << "no callback without data";
    EXPECT_EQ(DMXInputDeviceDoInputData(500, 60, 0, 0, frame), 1) << "the callback's low byte";
    EXPECT_EQ(DMXInputDeviceDoInputData(404, 60, 0, 0, frame), 0);

    EXPECT_TRUE(CheckDMXInputTypeExists(500, 0, 3));
    EXPECT_FALSE(CheckDMXInputTypeExists(500, 0, 4));
    EXPECT_FALSE(CheckDMXInputTypeExists(404, 60, 0));

    // The owner must be a registered device: 60 is, 61 is not (but the first entry decides).
    uint32_t key = 0;
    int16_t type = 0;
    uint16_t unit = 0;
    EXPECT_EQ(GetDeviceInfoFromIndex(500, 3, &key, &type, &unit), 1);
    EXPECT_EQ(type, 60);
    EXPECT_EQ(GetDeviceInfoFromIndex(500, 4, &key, &type, &unit), 0);
    static const DMXINPUT_DEFS c{1, "Cam", one, 1, nullptr};
    RegisterDMXInput(502, 77, &units, CountingCallback, &c, 1, 0);
    key = 9;
    EXPECT_EQ(GetDeviceInfoFromIndex(502, 0, &key, &type, &unit), 0);
    EXPECT_EQ(key, 9u) << "nothing written";

    // An owner with no units takes only its separator in menus.
    std::vector<DMXInputMenuItem> menu;
    // The registry holds 19 entries by now, so 18 separators stand between them and the menu comes
    // to 192 + 288 + 12 + 18 = 510 items. The entry without units adds no item of its own.
    MakeDMXInputMenu(0, &menu, nullptr, 500, 60, 2);
    int marked = 0, fromEmpty = 0;
    for (const auto& i : menu) {
        marked += i.checked;
        if (i.refCon == 17) ++fromEmpty;  // entry 17 is key 501 (after 6 layer and 9 mix personalities)
    }
    EXPECT_EQ(marked, 2) << "both entries of the twice-registered key are marked";
    EXPECT_EQ(fromEmpty, 0);
    // 6 layer personalities x 32 + 9 mix personalities x 32 + 4 + 4 + 4 units, 18 separators
    EXPECT_EQ(menu.size(), 6u * 32 + 9u * 32 + 12 + 18);
}

TEST_F(DMXInputTest, LayerPersonalitiesRegisterOnceWhoeverAsks) {
    // ResetControlWorld has registered them already, so the call below is the second. A second set
    // would list each layer twice in the menus, as happens with a key registered twice.
    size_t before = GetDMXInputRegistry().size();
    RegisterOrvaneIIIDMXInput();
    EXPECT_EQ(GetDMXInputRegistry().size(), before);
}

TEST_F(DMXInputTest, KeyTableRowsNameEveryUnitOfPersonalitiesWithAPath) {
    // The count must be set before the first request, because the table is built once and keeps
    // the rows of that moment.
    SetNumOrvInstances(2);
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetDMXInputDeviceKeysAutoInit(0, &count);
    ASSERT_NE(rows, nullptr);
    // 2 layers and 32 mixes, a separator after each personality's units.
    EXPECT_EQ(count, 6u * 2 + 5 + 9u * 32 + 9);
    EXPECT_STREQ(rows[0].keyText, "orvv4/layer/1");
    EXPECT_STREQ(rows[1].keyText, "orvv4/layer/2");
    // The extra values are the key, the owner type and the unit from 0, so the row that names
    // layer 2 holds 50, 60 and 1.
    EXPECT_EQ(rows[1].extra[0], 50);
    EXPECT_EQ(rows[1].extra[1], 60);
    EXPECT_EQ(rows[1].extra[2], 1);
    // Separators with a null text stand in the middle of the table, so a reader has to go by the
    // count and not stop at the first null.
    EXPECT_EQ(rows[2].keyText, nullptr) << "separator";
    EXPECT_STREQ(rows[3].keyText, "orvv4/layer/volume/1");
    EXPECT_STREQ(GetAutoInitAtrributeValueStringFromMultiValue(GetDMXInputDeviceKeysAutoInit, 7, 57, 60, 1),
                 "orvv4/layer/colfx/2");
    // Built once: more layers later do not add rows.
    SetNumOrvInstances(32);
    GetDMXInputDeviceKeysAutoInit(0, &count);
    EXPECT_EQ(count, 6u * 2 + 5 + 9u * 32 + 9);
}

TEST_F(DMXInputTest, ChannelDocumentationListsEveryChannelAndItsRanges) {
    std::string path = (dir.path() / "doc.html").string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    ProcessDMXDocsCommand("$TZDX", f);
    std::fclose(f);
    std::string html = orvtest::ReadFile(path);
    EXPECT_NE(html.find("<p class=\"layernumber\" id=\"dmxDeviceLink1\" >Orvane v4--Layer  </p>\n"), std::string::npos);
    EXPECT_NE(html.find("<p>Ch3 - In frame  - 16bit</p>\n\r"), std::string::npos);
    EXPECT_NE(html.find("<p>Ch40 - Key y4  - 8bit</p>\n\r"), std::string::npos);
    EXPECT_NE(html.find("<li><i>offset center 0 </i>32768</li>"), std::string::npos);
    EXPECT_NE(html.find("<li><i>offset -720 -> 0  </i>0 to 32767</li>"), std::string::npos);
    EXPECT_NE(html.find("id=\"dmxDeviceLink6\" >Orvane 5 - extended inout frame  </p>"), std::string::npos);
    EXPECT_NE(html.find("<p class=\"layernumber\">Web Controllers</p><div>\n"), std::string::npos);
    // The web server's help list of the parameter commands stands inside.
    EXPECT_NE(html.find("Web Controller get commands"), std::string::npos);

    // The "$TZDI" tag the registration added runs through the web server's tag list and writes
    // the key objects the page's scripts read.
    const std::string tag = Page([](std::FILE* page) { EXPECT_EQ(ProcessWebCommand("$TZDI", page), 1); });
    EXPECT_NE(tag.find("var TestLayerParameterKeys = { \"keys\" :[ \"none\",\"int\",\"folder\","), std::string::npos) << tag;
    EXPECT_NE(tag.find("\"visfx19\",\"visfx20\"] };</script>\n"), std::string::npos) << tag;
    EXPECT_NE(tag.find("var TestMixParameterKeys = { \"keys\" :[ \"none\",\"top\"] };"), std::string::npos) << tag;
    EXPECT_EQ(Page([](std::FILE*) { ProcessDMXInputMetaCommand("$TZDI", nullptr); }), "");
}

// ---- Layer personalities ------------------------------------------------------------------------

TEST_F(DMXInputTest, LayerPersonalityReadsEightAndSixteenBitChannels) {
    uint8_t frame[512] = {};
    const DMXINPUT_DEFS* layer = GetLayerPersonality(50);
    frame[2] = 0x12;
    frame[3] = 0x34;     // In frame, 16-bit
    frame[28] = 200;     // Color FX, rescaled 0..255 onto 0..255
    frame[22] = 128;     // Intensity
    OrvaneIIIDMXInputCommand(layer, 0, 0, frame);
    // The values are indexed by channel definition, not by slot. 16-bit channels take two slots,
    // so the two counts drift apart: slot 22 is definition 14 and slot 28 is definition 20. The
    // high byte comes first, so In frame reads 0x12 * 256 + 0x34 = 4660.
    EXPECT_EQ(layer->defs[2].currentValue.load(), 4660);
    EXPECT_EQ(layer->defs[20].currentValue.load(), 200);
    EXPECT_EQ(GetGLMovie(0)->parameters[7].rawInput.load(), 128);

    // A unit past the layers in use changes nothing.
    SetMaxOrvLayers(2, 4);
    // Differs from the 128 read before, so that a value taken in by mistake would show in the
    // channel.
    frame[22] = 255;
    OrvaneIIIDMXInputCommand(layer, 4, 0, frame);
    EXPECT_EQ(layer->defs[14].currentValue.load(), 128);

    // A start channel near the end of the universe stops at the last whole channel.
    frame[511] = 77;
    OrvaneIIIDMXInputCommand(GetLayerPersonality(60), 0, 511, frame);
    EXPECT_EQ(GetLayerPersonality(60)->defs[0].currentValue.load(), 77);
    OrvaneIIIDMXInputCommand(layer, 0, 500, frame);  // 12 slots left of 40: no read past the frame
}

TEST_F(DMXInputTest, ArtNetUniverseDrivesLayerOneOnTheNextFrameWithSmoothing) {
    WireProgram(WiringOptions{.startWindowToolkit = false});
    SetPrefsForLoopbackNode();
    InitialiseArtNet();
    ArtNetStartupRemotePorts();
    ASSERT_NE(GetArtNetNode(), nullptr);
    ASSERT_TRUE(GetArtNetNode()->IsOpen());
    Patch(0, kDMXSourceArtNet + 0, 0, 50, 0);

    std::vector<uint8_t> dmx(40, 0);
    dmx[16] = 0xFF;  // X position 16-bit high
    dmx[17] = 0xFF;
    dmx[18] = 0x80;  // Y position 32768: centre
    dmx[19] = 0x00;
    dmx[12] = 0xC0;  // Z rotation 49153: +720
    dmx[13] = 0x01;
    dmx[22] = 51;    // intensity 20% (the layer starts at full)
    SendArtDmx(0, dmx);
    ASSERT_TRUE(WaitForPackets(0, 1));

    // Smoothing on the intensity: the first frame starts the move, later frames complete it.
    LayerOptionsWithSmoothing();
    // The packet is in by now, so this read hands universe 0 to slot 0 and sets the raw inputs;
    // the layer follows only when it is stepped.
    ReadDMXInputAtInteruptTime();
    Frames(0, 1);
    float first = Param(0, 7);
    // The target is 51 / 255 = 0.2 and the layer starts at 1.0. A value strictly between them
    // after one frame proves that the option slows the move instead of letting it jump.
    EXPECT_GT(first, 0.2f);
    EXPECT_LT(first, 1.0f);
    Frames(0, 2000);
    EXPECT_FLOAT_EQ(Param(0, 7), 0.2f);
    EXPECT_FLOAT_EQ(Param(0, 14), GetControllerFromParameter(14)->internalMax);
    EXPECT_FLOAT_EQ(Param(0, 15), 0.0f);
    EXPECT_FLOAT_EQ(Param(0, 2), 720.0f);
    EXPECT_FLOAT_EQ(Param(1, 7), Param(1, 7)) << "other layers untouched";
    ResetLayerOptions();
    ResetAllSeams();
}

// ---- Slots ------------------------------------------------------------------------------------------

TEST_F(DMXInputTest, CommandsChangeSlotsAndSwitchingOffResetsTheLayer) {
    Patch(1, kDMXSourceArtNet, 0, 50, 3);
    // Raw 200 gives about 200 / 255 = 0.78: above the 0.5 tested here and clearly below the
    // default 1.0 that the reset brings back.
    SetOrvIIIParamFromController(3, 7, 200);
    Frames(3, 1);
    ASSERT_GT(Param(3, 7), 0.5f);

    EXPECT_EQ(Cue(1, 2, 1), 1);  // on again: no reset
    EXPECT_GT(Param(3, 7), 0.5f);
    Cue(1, 2, 0);
    Frames(3, 1);
    EXPECT_FLOAT_EQ(Param(3, 7), 1.0f) << "layer back to its default intensity";

    Cue(1, 3, 99);
    EXPECT_EQ(TheDMXInputs[1].startChannel.load(), 99);
    Cue(1, 4, 265);
    EXPECT_EQ(TheDMXInputs[1].source.load(), 265);
    Cue(1, 5, 50, 31);
    EXPECT_EQ(TheDMXInputs[1].unit.load(), 31);
    SetNumOrvInstances(4);
    Cue(1, 5, 55, 4);  // unit 4 of a 4-unit owner is refused
    // The key is still 50: a refused unit must not leave the new key behind.
    EXPECT_EQ(TheDMXInputs[1].key.load(), 50u);
    Cue(1, 5, 55, 3);
    EXPECT_EQ(TheDMXInputs[1].key.load(), 55u);
    EXPECT_EQ(TheDMXInputs[1].unit.load(), 3);
    Cue(9, 2, 1);  // beyond the slots in use: ignored
    // Slot -1 is out of range yet the result is 1, so a return of 1 does not tell that a slot was
    // changed.
    EXPECT_EQ(Cue(-1, 2, 1), 1);

    // Art-Net universe 255 (source 265) gives no data.
    uint16_t start = 0;
    const uint8_t* data = nullptr;
    TheDMXInputs[1].on = 1;
    // The call succeeds for a slot in use even when its universe holds no data, so callers have to
    // test the pointer too.
    EXPECT_TRUE(GetDMXInputControlPanelBaseChannelAndData(1, &start, &data));
    EXPECT_EQ(data, nullptr);

    TheDMXInputs[0].on = 1;
    TheDMXInputs[2].on = 0;
    // The state of the slots is kept before they are switched off. Slots 0 and 1 are on and slot 2
    // is off, and the same pattern must come back rather than every slot on.
    TurnOffAllDMXInputsSaveState();
    EXPECT_FALSE(TheDMXInputs[0].on.load());
    TurnOnAllDMXInputsSaveState();
    EXPECT_TRUE(TheDMXInputs[0].on.load());
    EXPECT_TRUE(TheDMXInputs[1].on.load());
    EXPECT_FALSE(TheDMXInputs[2].on.load());
}

TEST_F(DMXInputTest, SettingsSaveAndLoadAndBadChoicesAreCleared) {
    Patch(0, kDMXSourceArtNet + 3, 17, 50, 5);
    Patch(1, kDMXSourceArtNet, 0, 61, 2);
    TheDMXInputs[1].on = 0;
    Patch(2, kDMXSourceArtNet, 0, 50, 31);
    // Message 5 puts the slots into the settings store and the next call writes the store to disk.
    // Both steps are needed, since the store is emptied below and read back from the file.
    DMXMessages(5, nullptr);
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);

    SetNumDMXInputsForTest(4);
    ResetPreferencesStore();
    LoadPreferencesFile(kPrefsSettings);
    SetNumOrvInstances(8);  // layer 32 no longer exists: slot 2 must be cleared
    testing::internal::CaptureStdout();
    DMXMessages(1, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(TheDMXInputs[0].source.load(), kDMXSourceArtNet + 3);
    EXPECT_EQ(TheDMXInputs[0].startChannel.load(), 17);
    EXPECT_EQ(TheDMXInputs[0].unit.load(), 5);
    EXPECT_TRUE(TheDMXInputs[0].on.load());
    // Slot 1 was saved while off: it keeps its personality and stays off. Slot 2 asked for unit 31
    // when only 8 layers exist, so its key is cleared to 0 and it is switched off.
    EXPECT_EQ(TheDMXInputs[1].key.load(), 61u);
    EXPECT_FALSE(TheDMXInputs[1].on.load());
    EXPECT_EQ(TheDMXInputs[2].key.load(), 0u);
    EXPECT_FALSE(TheDMXInputs[2].on.load());
    EXPECT_NE(out.find("DMX Input 1 ON: - type ArtNet 3 start 17 - device Orvane v4--Layer  6 -40ch\n"), std::string::npos);
    EXPECT_NE(out.find("DMX Input 2 OFF\n"), std::string::npos);
}

// The Art-Net node's 300 output routes load and save with the device that runs the node: a route
// switched off and a route moved to another universe come back after a save and a new start.
TEST_F(DMXInputTest, ArtNetOutputRoutesLoadAndSaveWithTheDevice) {
    SetPrefsForLoopbackNode();
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Artnet/UseBroadcastArtnet", 0, 1);
    // Only route 7 gets a saved switch, so route 8 below shows the defaults: on, universe equal to
    // its index, and the address 255.255.255.255.
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "Artnet/outputPortOnOff", 0, 7, 0);
    DMXMessages(1, nullptr);
    ONE_ARTNET_PORT_MAPPING* m = GetOutputPortMappings();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[7].onOff, 0);
    EXPECT_EQ(m[8].onOff, 1);
    EXPECT_EQ(m[8].universe, 8);
    EXPECT_EQ(m[8].directAddress, 0xFFFFFFFFu);
    m[9].universe = 42;
    DMXMessages(2, nullptr);  // quit: saved, then the node stops
    int32_t v = -1;
    EXPECT_TRUE(GetIntegerPreferences(kPrefsSettings, "Artnet/outputUniverse/0/9", &v));
    EXPECT_EQ(v, 42);
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);

    ResetArtNetForTest();
    ResetPreferencesStore();
    LoadPreferencesFile(kPrefsSettings);
    SetPrefsForLoopbackNode();
    InitialiseArtNet();
    DMXMessages(1, nullptr);
    m = GetOutputPortMappings();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[7].onOff, 0);
    EXPECT_EQ(m[9].universe, 42);
    EXPECT_EQ(m[10].universe, 10);
}

TEST_F(DMXInputTest, XmlConfigurationWritesAndReadsBack) {
    Patch(0, kDMXSourceArtNet + 2, 9, 50, 0);
    Patch(1, kDMXSourceArtNet, 0, 55, 1);
    // An input that is off is written with its index and its inactive state alone, so its
    // personality and address are not kept in the file.
    TheDMXInputs[1].on = 0;
    ASSERT_TRUE(SaveXMLPrefs(0, 0, kPrefsTestSaveXML, DMXInputXMLMessages));
    APP_PREFS_FILES* row = GetPreferencesFile(kPrefsTestSaveXML);
    ASSERT_NE(row, nullptr);
    std::string text = orvtest::ReadFile(row->url);
    EXPECT_NE(text.find("<dmxinput version=\"0.1\">\n"
                        "\t<device index=\"1\" active=\"YES\" universe=\"artnet/2\" address=\"10\" controller=\"orvv4/layer/1\" />\n"
                        "\t<device index=\"2\" active=\"NO\"/>\n"),
              std::string::npos)
        << text;

    // Read into fresh slots; a configuration may also move slots and clamp addresses.
    SetNumDMXInputsForTest(4);
    fs::copy_file(row->url, app / "config.xml");
    std::string edited = text;
    edited.replace(edited.find("\t<device index=\"2\" active=\"NO\"/>"), std::string("\t<device index=\"2\" active=\"NO\"/>").size(),
                   "\t<device index=\"2\" active=\"YES\" address=\"600\" controller=\"orvv4/layer/volume/4\" />\n"
                   "\t<device index=\"3\" active=\"YES\" address=\"0\" />");
    orvtest::WriteFile(row->url, edited);
    LoadXMLPrefs(0, 0, kPrefsTestSaveXML, DMXInputXMLMessages);
    EXPECT_TRUE(TheDMXInputs[0].on.load());
    EXPECT_EQ(TheDMXInputs[0].source.load(), kDMXSourceArtNet + 2);
    // The file counts addresses from 1 and the slots from 0, so address 10 is start channel 9.
    EXPECT_EQ(TheDMXInputs[0].startChannel.load(), 9);
    EXPECT_EQ(TheDMXInputs[0].key.load(), 50u);
    // Address 600 is held at 512 and stored as 511. Address 0 on the third device becomes 0 and
    // does not wrap to a large unsigned number.
    EXPECT_EQ(TheDMXInputs[1].startChannel.load(), 511);
    EXPECT_EQ(TheDMXInputs[1].key.load(), 55u);
    EXPECT_EQ(TheDMXInputs[1].unit.load(), 3);
    EXPECT_EQ(TheDMXInputs[2].startChannel.load(), 0);
    EXPECT_TRUE(TheDMXInputs[2].changed.load());
    EXPECT_FALSE(TheDMXInputs[3].on.load());
}

TEST_F(DMXInputTest, WebPanelOffersChannelPersonalityAndSourceMenus) {
    Patch(0, kDMXSourceArtNet + 1, 4, 50, 2);
    DEVICE_MESSAGE_ARGS args;
    args.unit = 0;
    // Message 6 writes the panel of args.unit to args.stream. The stream is set inside the writer
    // because each page gets its own.
    std::string page = Page([&](std::FILE* f) {
        args.stream = f;
        DMXMessages(6, &args);
    });
    struct Want {
        const char* html;
        const char* what;
    };
    // The ids are exact because Page restarts them: the title takes 1 and the two buttons 2 and 3.
    // After 58 the commands hold slot, command number and data, with the numbers that Cue uses.
    // The channel menu's values are the stored ones while its labels count from 1, so start
    // channel 4 reads channel 5.
    const Want on[] = {
        {"<span class=\"text1_inline\" id=\"text_1\">DMX Input 1</span>", "the title"},
        {"class=\"serialPresetButtonON\" id=\"button_2\" onClick=\"return doCommandButtonAjaxWithUpdateDIV( "
         "'58,0,2,1,0', '', 'panel_58_0' )\"><b>On</b></button>",
         "On, lit while the slot is on"},
        {"class=\"serialPresetButton\" id=\"button_3\" onClick=\"return doCommandButtonAjaxWithUpdateDIV( "
         "'58,0,2,0,0', '', 'panel_58_0' )\"><b>Off</b></button>",
         "Off"},
        {"<form name=\"htmlMenu\" method=\"get\" action=\"/commands/\" >\n<select size=\"0\" "
         "onchange=\"doCommandMenuButtonAjax( this, '58,0,3' );\" onmousedown=\"setupMenus( this,'none','none' );\" "
         "id=\"menu1\" name=\"none\" class=\"none\">\n",
         "the channel menu"},
        {"<option value=\"4,0\" selected=\"selected\" >channel 5 - 4</option>", "the start channel, chosen"},
        {"<option value=\"511,0\"  >channel 512 - 511</option></select>\n\r</form>\n\r", "the last channel"},
        {"doCommandMenuButtonAjax( this, '58,0,5' );", "the personality menu"},
        {"<option value=\"50,2\" selected=\"selected\" >Orvane v4--Layer  3 -40ch - 50</option>", "the personality"},
        {"doCommandMenuButtonAjax( this, '58,0,4' );", "the source menu"},
        {"<option value=\"11,0\" selected=\"selected\" >ArtNet 1 - 11</option>", "the source"},
        {"<option value=\"0,0\"  disabled=\"disabled\">", "separators"},
    };
    for (const Want& w : on) EXPECT_NE(page.find(w.html), std::string::npos) << w.what << "\n" << page.substr(0, 2000);

    TheDMXInputs[0].on = 0;
    page = Page([&](std::FILE* f) {
        args.stream = f;
        DMXMessages(6, &args);
    });
    EXPECT_NE(page.find("class=\"serialPresetButtonON\" id=\"button_3\" onClick=\"return doCommandButtonAjaxWithUpdateDIV( "
                        "'58,0,2,0,0', '', 'panel_58_0' )\"><b>Off</b></button>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<select"), std::string::npos) << "an off slot shows only its switch";
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(DMXInputTest, ChoosingAnotherLayerResetsTheOneLeftBehind) {
    uint32_t key = 50;
    int16_t type = 60;
    uint16_t unit = 2;
    std::vector<DMXInputMenuItem> menu;
    MakeDMXInputMenu(0, &menu, nullptr, key, type, unit);
    const DMXInputMenuItem* same = nullptr;
    const DMXInputMenuItem* other = nullptr;
    for (const auto& i : menu) {
        // refCon is the index of the registry entry and commandId the unit from 0, so 0 and 2 mean
        // personality 50 on layer 3.
        if (i.refCon == 0 && i.commandId == 2) same = &i;
        if (i.refCon == 1 && i.commandId == 5) other = &i;  // volume personality, layer 6
    }
    ASSERT_TRUE(same && other);
    EXPECT_TRUE(same->checked);
    // Raw 100 gives about 0.39, which is easy to tell from the default 1.0.
    SetOrvIIIParamFromController(2, 7, 100);
    Frames(2, 1);
    ASSERT_TRUE(ChooseDMXInputMenuItem(*same, &key, &type, &unit));
    EXPECT_LT(Param(2, 7), 0.5f) << "the same layer again: not reset";
    ASSERT_TRUE(ChooseDMXInputMenuItem(*other, &key, &type, &unit));
    EXPECT_EQ(key, 55u);
    EXPECT_EQ(unit, 5);
    Frames(2, 1);
    EXPECT_FLOAT_EQ(Param(2, 7), 1.0f) << "layer 3 left behind is back at its defaults";
    // The first personality fills items 0 to 31, one for each of 32 layers, so item 32 is the
    // separator after it.
    EXPECT_FALSE(ChooseDMXInputMenuItem(menu[32], &key, &type, &unit)) << "a separator names no entry";
}

TEST_F(DMXInputTest, SourceMenuNamesUniversesThatAPolledNodeOutputs) {
    SetPrefsForLoopbackNode();
    InitialiseArtNet();
    ArtNetStartupRemotePorts();
    ArtNetSendPoll();
    uint8_t reply[kArtPollReplySize];
    BuildArtPollReply(reply, 0x0A000009, 0x0010, "x", "y");  // DownLynx
    reply[176] = reply[177] = 0;  // only its first two ports carry DMX
    InetAddress from;
    // The reply is handed straight to the node as though it had been received, so the test needs
    // no second node on the network.
    GetArtNetNode()->HandleDatagram(reply, sizeof reply, from);
    ArtNetSendPoll();
    std::vector<DMXSourceMenuItem> menu;
    MakeDMXDeviceMenu(0, &menu, nullptr, kDMXSourceArtNet + 1);
    // Four items lead the list: the OIB, a line, the Peperoni input and a line. The 256 Art-Net
    // universes follow, so universe n is item n + 4.
    ASSERT_EQ(menu.size(), 4u + 256);
    EXPECT_EQ(menu[0].text, "OIB - No OIB Found");
    EXPECT_TRUE(menu[1].separator);
    EXPECT_EQ(menu[2].value, kDMXSourcePeperoni);
    EXPECT_EQ(menu[4].text, "ArtNet 0--DownLynx - 10.0.0.9 - Port 1");
    EXPECT_EQ(menu[5].text, "ArtNet 1--DownLynx - 10.0.0.9 - Port 2");
    EXPECT_TRUE(menu[5].checked);
    EXPECT_EQ(menu[6].text, "ArtNet 2");
    EXPECT_EQ(menu.back().value, kDMXSourceArtNet + 255);
}

TEST_F(DMXInputTest, OlderSettingsRecordsAreReadWhenNoKeysExist) {
    // Hands over one older record under its four-character type and an id: 2000 belongs to slot 0
    // and 2001 to slot 1. The block takes over the bytes and is itself moved into the call.
    auto record = [](std::vector<uint8_t> bytes, short id) {
        auto block = std::make_unique<std::vector<uint8_t>>(std::move(bytes));
        UpdateSettingsResourceEndian(std::move(block), ('D' << 24) | ('m' << 16) | ('X' << 8) | 'i', id, 0);
    };
    // flags, on, reserved, source 12 (Art-Net 2), start 7, reserved, key 50, type 60, unit 4
    record({0, 0, 0, 1, 1, 0, 0, 12, 0, 7, 0, 0, 0, 0, 0, 50, 0, 60, 0, 4}, 2000);
    // Numbers are stored high byte first, and a full record is 4 + 1 + 1 + 2 + 2 + 2 + 4 + 2 + 2 =
    // 20 bytes. This one lacks the last byte, so slot 1 must keep its cleared values.
    record({0, 0, 0, 1, 1, 0, 0, 12, 0, 7, 0, 0, 0, 0, 0, 50, 0, 60, 0}, 2001);  // 19 bytes: ignored
    testing::internal::CaptureStdout();
    // The settings folder is fresh and holds no slot keys, which is the case where loading falls
    // back to the records.
    DMXMessages(1, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(TheDMXInputs[0].on.load());
    EXPECT_EQ(TheDMXInputs[0].source.load(), 12);
    EXPECT_EQ(TheDMXInputs[0].startChannel.load(), 7);
    EXPECT_EQ(TheDMXInputs[0].unit.load(), 4);
    EXPECT_EQ(TheDMXInputs[0].flags.load(), 1u);
    EXPECT_FALSE(TheDMXInputs[1].on.load());
    EXPECT_EQ(TheDMXInputs[1].source.load(), 0);
}

}  // namespace
}  // namespace orv
