// The "DMX Artnet" window through the program's registration, drawn on output 0 in an offscreen GL
// buffer and read back: the Interfaces tab without nodes, the universe map's rows at the end of
// the list and its on/off buttons, the destination choices and the typed-address editor (scripted
// keys on the offscreen toolkit), and the DMX values grid lit by a received universe. Typed
// addresses that do not parse are refused and leave the route as it was.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control/artnet.h"
#include "control/usb_dmx.h"
#include "core/prefs.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/artnet_page.h"
#include "hud/pages/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/free_port.h"
#include "support/headless_gl.h"
#include "support/toolkit_fixture.h"

namespace orv {
namespace {

// A poll reply of a node at a.b.c.d; an OEM code of no known model labels it by its style.
std::vector<uint8_t> Reply(uint32_t address, uint16_t oem) {
    std::vector<uint8_t> r(kArtPollReplySize, 0);
    BuildArtPollReply(r.data(), address, oem, "node", "node long");
    return r;
}

TEST(ArtnetPage, TypedAddressesParseAsFourDecimalOctetsOnly) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t address;
    };
    const Case cases[] = {
        {"127.0.0.3", true, 0x7F000003}, {" 10.0.0.5 ", true, 0x0A000005}, {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF}, {"999.1.1.1", false, 0}, {"", false, 0}, {"a.b.c.d", false, 0},
        {"1.2.3", false, 0}, {"1.2.3.4.5", false, 0}, {"1..2.3", false, 0}, {"256.0.0.1", false, 0},
        {"0001.2.3.4", false, 0}, {"1.2.3.4x", false, 0}, {"-1.2.3.4", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t a = 0xDEADBEEF;
        EXPECT_EQ(ParseDottedIPv4(c.text, &a), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(a, c.address) << c.text;
        else EXPECT_EQ(a, 0xDEADBEEFu) << c.text;
    }
    EXPECT_FALSE(ParseDottedIPv4(nullptr, nullptr));
}

TEST(ArtnetPage, RepliesSortByAddressAndNodeLabelsCannotActAsMenuControls) {
    ARTNET_POLL_RESULTS none;
    std::vector<ARTNET_MENU_ITEM> items = ArtnetPortTypeMenuItems(none);
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items.front().text, "No output");
    EXPECT_EQ(items[5].text, "Artnet Local Loopback test - 127.0.0.1");
    EXPECT_EQ(items.back().text, "(-") << "without nodes the menu ends after its second separator";

    ARTNET_POLL_RESULTS r;
    r.count = 2;
    std::memcpy(r.replies[0], Reply(0xC0A80102, 0x7777).data(), kArtPollReplySize);  // 192.168.1.2
    std::memcpy(r.replies[1], Reply(0x0A000005, 0x7777).data(), kArtPollReplySize);  // 10.0.0.5
    std::qsort(r.replies, static_cast<size_t>(r.count), kArtPollReplySize, &CompareReplies);
    EXPECT_EQ(r.replies[0][10], 10);
    EXPECT_EQ(r.replies[1][10], 192);
    // A list that claims 151 replies is read as its 150.
    ARTNET_POLL_RESULTS over;
    over.count = 151;
    EXPECT_EQ(ArtnetPortTypeMenuItems(over).size(), 8u + 150u);
    items = ArtnetPortTypeMenuItems(r);
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[8].value, 1000);
    EXPECT_NE(items[8].text.find("10.0.0.5"), std::string::npos) << items[8].text;
    EXPECT_EQ(items[8].text.find_first_of(";\r^!</(-"), std::string::npos) << items[8].text;
    EXPECT_EQ(items[8].text.rfind("Artnet    ", 0), 0u) << "the prefix's dashes are blanked too";
}

constexpr int kOutW = 1024, kOutH = 768;

class ArtnetPageGl : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        ctx = orvtest::CurrentHeadlessGl(kOutW, kOutH);
        ASSERT_TRUE(ctx);
        ResetArtNetForTest();
        // The table of the 300 routes, with no port open: each route on, to the broadcast
        // address, carrying its own universe.
        ArtNetStartupRemotePorts();
        ArtnetDeviceMessages(1);
        ASSERT_NE(GetOutputPortMappings(), nullptr);
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        ResetArtnetPage();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kOutW, kOutH};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDDMXArtnet, true);
    }
    void TearDown() override {
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        SetHUDOnOff(0, 0);
        ResetMultiHUD();
        ResetHUDPages();
        ResetArtnetPage();
        ResetArtNetForTest();
        ResetAllSeams();
        orvtest::ToolkitTest::TearDown();
    }
    CGRect Draw() {
        glViewport(0, 0, kOutW, kOutH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        return GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDDMXArtnet))->out[0].drawn;
    }
    uint32_t At(float x, float y) {
        auto p = ctx->ReadPixels(static_cast<int>(x), static_cast<int>(y), 1, 1);
        return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }
    static bool Box(float x, float y, int32_t* id, int32_t* a) {
        Point p;
        p.h = static_cast<short>(x);
        p.v = static_cast<short>(y);
        int32_t b = 0;
        CGRect r;
        return SearchCurrentClickBoxes(0, kHudIDDMXArtnet, p, id, a, &b, &r);
    }
    // A click on the tab of `value` (tabs 120 wide from x 30 at y h - 44).
    void ShowTab(const CGRect& w, int index) {
        ASSERT_TRUE(MultiHUDClickAt(0, w.x + 30 + 120 * index + 60, w.y + w.height - 44 + 10, 0));
    }
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(ArtnetPageGl, InterfacesTabWithoutNodesShowsHeadersAndSaysSo) {
    const CGRect w = Draw();
    ASSERT_EQ(w.width, 600);
    ASSERT_EQ(w.height, 500);
    EXPECT_EQ(GetArtnetDisplay(), kArtnetTabInterfaces);
    const float T = w.height - 60;
    // The "Interfaces" header's yellow fill, and the red text of the message below it.
    const uint32_t header = At(w.x + 10 + 140, w.y + T - 45 + 8);
    EXPECT_GT((header >> 16) & 0xFF, 0x50u);
    EXPECT_GT((header >> 8) & 0xFF, 0x50u);
    EXPECT_LT(header & 0xFF, 0x40u);
    int red = 0;
    for (float x = 12; x < 200; ++x)
        for (float y = 2; y < 14; ++y) {
            const uint32_t c = At(w.x + x, w.y + T - 65 + y);
            if (((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x70) ++red;
        }
    EXPECT_GT(red, 40) << "\"No Artnet interfaces found\"";
}

TEST_F(ArtnetPageGl, UniverseMapShowsTheLastRowsAndTogglesThem) {
    CGRect w = Draw();
    ShowTab(w, 1);
    ASSERT_EQ(GetArtnetDisplay(), kArtnetTabUniverseMap);
    // 20 visible rows, scrolled to row 290: rows 290 to 299, then 10 empty row positions.
    const CGRect size{0, 0, 600, 20 * 18 + 60};
    SetHUDPresetPosition(0, kHudIDDMXArtnet, 0xC, &size);
    ArtnetMapFirstRow(0) = 290;
    EXPECT_EQ(ArtnetVisibleMapRows(0, 420).size(), 10u);
    w = Draw();
    ASSERT_EQ(w.height, 420);
    const float T = w.height - 60;
    std::vector<int32_t> rows;
    for (int i = 0; i < 20; ++i) {
        int32_t id = 0, u = -1;
        if (Box(25, T - 18 * i + 8, &id, &u) && id == kClickArtnetOutputOnOff) rows.push_back(u);
    }
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), 290);
    EXPECT_EQ(rows.back(), 299);
    // The scroller then keeps its last page full: rows 280 to 299.
    EXPECT_EQ(ArtnetMapFirstRow(0), 280);

    // "Output 290" (now the eleventh row) switches its route off: the row keeps only its button.
    Draw();
    const float y290 = T - 18 * 10 + 8;
    ONE_ARTNET_PORT_MAPPING* m = GetOutputPortMappings();
    ASSERT_EQ(m[290].onOff, 1);
    int32_t id = 0, u = -1;
    ASSERT_TRUE(Box(115, y290, &id, &u));
    EXPECT_EQ(id, kClickArtnetDestination);
    EXPECT_EQ(u, 290);
    ASSERT_TRUE(MultiHUDClickAt(0, w.x + 25, w.y + y290, 0));
    EXPECT_EQ(m[290].onOff, 0);
    Draw();
    ASSERT_TRUE(Box(115, y290, &id, &u));
    EXPECT_EQ(id, kClickIDWindowDrag) << "no destination button on a route that is off";
}

TEST_F(ArtnetPageGl, DestinationChoicesAndTheTypedAddress) {
    ONE_ARTNET_PORT_MAPPING* m = GetOutputPortMappings();
    const ARTNET_POLL_RESULTS none;
    EXPECT_EQ(ApplyArtnetPortTypeChoice(3, 4, none), 0);
    EXPECT_EQ(m[3].type, 1);
    EXPECT_EQ(m[3].directAddress, 0x7F000001u);
    EXPECT_EQ(ArtnetDestinationText(m[3].type, m[3].directAddress), "Artnet  127.0.0.1");
    EXPECT_EQ(ApplyArtnetPortTypeChoice(3, 50, none), 10) << "the editable address asks for the editor";
    EXPECT_EQ(ApplyArtnetPortTypeChoice(3, 0, none), 0);
    EXPECT_EQ(ArtnetDestinationText(m[3].type, m[3].directAddress), "No output");

    // A typo never becomes the broadcast address: the route keeps its destination.
    ASSERT_TRUE(SetArtnetTypedAddress(4, "127.0.0.3"));
    for (const char* bad : {"999.1.1.1", "", "a.b.c.d"}) {
        EXPECT_FALSE(SetArtnetTypedAddress(4, bad)) << bad;
        EXPECT_EQ(m[4].directAddress, 0x7F000003u) << bad;
        EXPECT_EQ(m[4].type, 1) << bad;
    }
    EXPECT_FALSE(SetArtnetTypedAddress(300, "127.0.0.3")) << "no route 300";
}

TEST_F(ArtnetPageGl, ShiftClickOpensTheAddressEditorAndCancelChangesNothing) {
    CGRect w = Draw();
    ShowTab(w, 1);
    w = Draw();
    const float T = w.height - 60;
    ONE_ARTNET_PORT_MAPPING* m = GetOutputPortMappings();
    ASSERT_EQ(m[0].directAddress, 0xFFFFFFFFu);
    struct Case {
        const char* typed;
        uint8_t finalKey;
        uint32_t address;
    };
    // Escape cancels; a typed address is taken on Return; a typo is refused.
    const Case cases[] = {{"127.0.0.9", 27, 0xFFFFFFFF}, {"127.0.0.9", 13, 0x7F000009}, {"999.1.1.1", 13, 0x7F000009}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        double at = platform::ScriptNowMs() + 100;
        platform::ScriptKey(at, 8);
        for (const char* ch = c.typed; *ch; ++ch) platform::ScriptKey(at += 30, static_cast<uint8_t>(*ch));
        platform::ScriptKey(at + 50, c.finalKey);
        ASSERT_TRUE(MultiHUDClickAt(0, w.x + 115, w.y + T + 8, platform::kModShift));
        EXPECT_EQ(m[0].directAddress, c.address);
        EXPECT_EQ(m[0].type, 1);
        Draw();
    }
}

TEST_F(ArtnetPageGl, DMXValuesLightChangedChannelsForTwentyReads) {
    // The node on 127.0.0.1 at a port of its own, its polls going to a port nobody holds.
    ResetArtNetForTest();
    SaveCStringPreferences(kPrefsSettings, "Artnet/bindAddress", "127.0.0.1");
    SaveCStringPreferences(kPrefsSettings, "Artnet/broadcastAddress", "127.0.0.1");
    SetArtNetPortForTest(0, orvtest::FreeLoopbackPort(SOCK_DGRAM));
    InitialiseArtNet();
    ArtNetStartupRemotePorts();
    ASSERT_TRUE(GetArtNetNode() && GetArtNetNode()->IsOpen());
    CGRect w = Draw();
    ShowTab(w, 2);
    ASSERT_EQ(GetArtnetDisplay(), kArtnetTabDMXValues);
    // One ArtDmx on universe 0 as the receive task hands it over, latched for the frame.
    const uint8_t levels[3] = {255, 128, 64};
    uint8_t packet[kArtDmxSize];
    BuildArtDmx(packet, 0, levels, 3);
    InetAddress from;
    from.type = 2;
    from.host = 0x7F000002;
    ASSERT_EQ(GetArtNetNode()->HandleDatagram(packet, kArtDmxHeaderSize + 3, from), ArtNetVerdict::DmxStored);
    LatchArtNetInput();
    const float T = w.height - 60;
    // The value boxes of channels 1 to 3 (21 x 10 from x 30, 18 apart); their right edge is clear
    // of the digits.
    const auto lit = [&](int channel) { return At(w.x + 30 + 18 * channel + 20, w.y + T - 123 + 1) == 0x33CCFF; };
    for (int read = 1; read <= 25; ++read) {
        w = Draw();
        SCOPED_TRACE(read);
        if (read <= 20) {
            EXPECT_TRUE(lit(0) && lit(1) && lit(2));
        } else {
            EXPECT_FALSE(lit(0) || lit(1) || lit(2));
        }
        EXPECT_FALSE(lit(3)) << "channel 4 never changed";
    }
}

TEST_F(ArtnetPageGl, ClickValuesOutOfRangeChangeNothing) {
    ONE_ARTNET_PORT_MAPPING* m = GetOutputPortMappings();
    const ONE_ARTNET_PORT_MAPPING first = m[0], last = m[299];
    struct Case {
        long clickID, value1;
    };
    for (const Case c : {Case{kClickArtnetOutputOnOff, 300}, Case{kClickArtnetOutputOnOff, -1},
                         Case{kClickArtnetInputUniverse, 255}, Case{kClickArtnetInputUniverse, -1},
                         Case{kClickArtnetTab, 9}, Case{kClickArtnetTab, -1}, Case{kClickArtnetValueSource, 3},
                         Case{kClickArtnetDestination, 300}, Case{kClickArtnetTargetUniverse, -1}}) {
        SetCurrentDisplayedArtNetUniverse(nullptr, 0, nullptr, c.clickID, c.value1, 0, nullptr);
        SetCurrentDisplayedArtNetUniverse(nullptr, 7, nullptr, c.clickID, 1, 0, nullptr);  // no output 7
    }
    EXPECT_EQ(GetArtnetDisplay(), kArtnetTabInterfaces);
    EXPECT_EQ(GetDMXValueDisplay(), kDMXValuesArtnet);
    EXPECT_EQ(GetArtnetDisplayedUniverse(0), 0);
    EXPECT_EQ(m[0].onOff, first.onOff);
    EXPECT_EQ(m[299].onOff, last.onOff);
    // The displayed universe takes 0 to 254.
    SetCurrentDisplayedArtNetUniverse(nullptr, 0, nullptr, kClickArtnetInputUniverse, 254, 0, nullptr);
    EXPECT_EQ(GetArtnetDisplayedUniverse(0), 254);
    Draw();
}

TEST_F(ArtnetPageGl, TheInterfaceBoxSourceShowsTheBoxOnTheScriptedTransport) {
    auto scripted = std::make_shared<platform::usb::ScriptedUsb>();
    SetOIBTransport(scripted);
    EXPECT_EQ(DMXValueSourceLine(kDMXValuesOIB), "USB OIB DMX Input : No OIB");
    platform::usb::ScriptedDeviceSpec box;
    box.info = {kOIBVendor, kOIBRuntimeProduct, 0, 0};
    scripted->Plug(box);
    ASSERT_EQ(loadOIBBootDriver(), 0);
    EXPECT_EQ(DMXValueSourceLine(kDMXValuesOIB), "USB OIB DMX Input : OIB OK");
    EXPECT_EQ(DMXValueSourceLine(kDMXValuesPeperoni), "Peperoni DMX Input : No Peperoni");
    // The "OIB" source button chooses the box.
    CGRect w = Draw();
    ShowTab(w, 2);
    w = Draw();
    ASSERT_TRUE(MultiHUDClickAt(0, w.x + 140 + 30, w.y + w.height - 60 + 7, 0));
    EXPECT_EQ(GetDMXValueDisplay(), kDMXValuesOIB);
    Draw();
    ShutdownOIB();
    SetOIBTransport(nullptr);
}

}  // namespace
}  // namespace orv
