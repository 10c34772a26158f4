// The client add-ons: the "ML movement" FX's table and what pixel mapping's movement fixtures make
// of it, the balloon store and its held pixel, and the venue buttons' lock, toggle and heave.
#include "devices/av/client_addons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "devices/av/register.h"
#include "devices/framework/framework_fixture.h"
#include "engine/layer.h"
#include "engine/render.h"
#include "layers/geometry_fx.h"
#include "liveinput/inputs_hud_tabs.h"
#include "liveinput/venue_buttons.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap/pixelmap_seams.h"
#include "shell/startup.h"
#include "shell/window/GenDrawing.h"
#include "support/toolkit_fixture.h"
#include "platform/toolbox/toolbox.h"

using namespace orv;

namespace {

class ClientAddOns : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        ResetClientAddOnsForTests();
        PanelKinds().Clear();
        RegisterAVDevices();  // fills pixel mapping's and the inputs HUD's entries as the program does
        layer_ = std::make_unique<ONEGLMOVIE>();
    }
    void TearDown() override {
        ResetClientAddOnsForTests();
        PanelKinds().Clear();
        ResetAllSeams();
        FrameworkTest::TearDown();
    }
    // One group's five parameters: fixture number, scale x, offset x, scale y, offset y.
    void Group(int group, float id, float sx, float ox, float sy, float oy) {
        static const int first[4][5] = {{35, 36, 44, 45, 46}, {47, 48, 49, 50, 51}, {52, 53, 54, 55, 56}, {57, 58, 59, 60, 61}};
        const float v[5] = {id, sx, ox, sy, oy};
        for (int i = 0; i < 5; ++i) layer_->parameters[static_cast<size_t>(first[group - 1][i])].value.store(v[i]);
    }
    static ML_FIXTURE_ADJUST Entry(int index) { return *GetMLFixtureAdjust(index); }
    std::unique_ptr<ONEGLMOVIE> layer_;
};

TEST_F(ClientAddOns, FixtureNumbersAreTruncatedAndOnlyOneToTwentyCount) {
    struct Case {
        float id;
        int entry;  // -1: the table stays unchanged
    } cases[] = {{0.9f, -1}, {0.0f, -1}, {-3.0f, -1}, {21.0f, -1}, {20.7f, 19}, {1.0f, 0}, {4.99f, 3},
                 {std::numeric_limits<float>::quiet_NaN(), -1}, {std::numeric_limits<float>::infinity(), -1}};
    for (const Case& c : cases) {
        ResetClientAddOnsForTests();
        for (int g = 1; g <= 4; ++g) Group(g, 0.0f, 0, 0, 0, 0);
        Group(1, c.id, 10, 20, 30, 40);
        DrawMLMovementAdjust(layer_.get());
        for (int i = 0; i < kMLFixtures; ++i) {
            const ML_FIXTURE_ADJUST e = Entry(i);
            if (i == c.entry) EXPECT_EQ(e, (ML_FIXTURE_ADJUST{10, 20, 30, 40})) << c.id;
            else EXPECT_EQ(e, (ML_FIXTURE_ADJUST{0, 0, 0, 0})) << c.id << " entry " << i;
        }
    }
    // A value that is no number skips its group; the other groups still count.
    ResetClientAddOnsForTests();
    Group(1, 2, std::nanf(""), 1, 1, 1);
    Group(2, 3, 5, 6, 7, 8);
    DrawMLMovementAdjust(layer_.get());
    EXPECT_EQ(Entry(1), (ML_FIXTURE_ADJUST{0, 0, 0, 0}));
    EXPECT_EQ(Entry(2), (ML_FIXTURE_ADJUST{5, 6, 7, 8}));
    EXPECT_EQ(GetMLFixtureAdjust(-1), nullptr);
    EXPECT_EQ(GetMLFixtureAdjust(20), nullptr);
    EXPECT_NE(GetMLFixtureAdjust(19), nullptr);
}

TEST_F(ClientAddOns, TheLaterGroupNamingAFixtureStands) {
    Group(1, 4, 1, 2, 3, 4);
    Group(2, 0, 0, 0, 0, 0);
    Group(3, 4, 9, 8, 7, 6);
    Group(4, 0, 0, 0, 0, 0);
    DrawMLMovementAdjust(layer_.get());
    EXPECT_EQ(Entry(3), (ML_FIXTURE_ADJUST{9, 8, 7, 6}));
    // Pixel mapping's form: whole numbers, truncated toward zero, held to the 32-bit range.
    Group(1, 5, 127.9f, -3.7f, 1e12f, -1e12f);
    DrawMLMovementAdjust(layer_.get());
    int32_t g1 = 0, o1 = 0, g2 = 0, o2 = 0;
    ASSERT_TRUE(PixelMapServices().GetMLFixtureAdjust(4, &g1, &o1, &g2, &o2));
    EXPECT_EQ(g1, 127);
    EXPECT_EQ(o1, -3);
    EXPECT_EQ(g2, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(o2, std::numeric_limits<int32_t>::min());
    EXPECT_FALSE(PixelMapServices().GetMLFixtureAdjust(20, &g1, &o1, &g2, &o2));
}

TEST_F(ClientAddOns, TheFXNamesItsParametersAndIsAGeometryRow) {
    struct Case {
        int16_t selector;
        const char* name;
    } cases[] = {{5, "ID1 x"}, {6, "scale x"}, {13, "offset x"}, {16, "ID2 x"}, {21, "ID3 x"}, {26, "ID4 x"},
                 {30, "offset y"}, {7, "untouched"}, {12, "untouched"}, {31, "untouched"}, {4, "untouched"}};
    for (const Case& c : cases) {
        char name[64] = "untouched";
        char text[64] = "text";
        GetMLMoveExtendedInformation(c.selector, layer_.get(), name, text);
        EXPECT_STREQ(name, c.name) << c.selector;
        EXPECT_STREQ(text, "text");
    }
    const GeometryDrawRow* row = GeometryDrawRows().Find(kMLMovementFX);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->draw, &DrawMLMovementAdjust);
    EXPECT_EQ(row->extended, &GetMLMoveExtendedInformation);
}

// A movement fixture (colour mode 304) named "4" takes fixture 4's adjustment in its DMX levels.
TEST_F(ClientAddOns, AMovementUnitFollowsTheFXInItsDMX) {
    PIXELUNIT_KIND kind;
    kind.id = 304;
    kind.mode = 304;
    kind.channels = 2;
    ONE_EDIT_PIXELUNIT unit;
    unit.kind = 304;
    unit.startUniverse = 0;
    unit.startChannel = 10;
    std::snprintf(unit.name, sizeof unit.name, "4");
    ONE_BGRA_EXT_PIXEL pixel{};
    pixel.green = 200;
    SetUpDarerIzuza();  // pixel mapping's buffers, as its start-up makes them
    uint8_t* inUse = nullptr;
    uint8_t* levels = GetDotmuraUniverseChannels(0, &inUse);
    ASSERT_NE(levels, nullptr);
    OutputUnitPixelToDMX(&unit, &kind, 0, &pixel);
    EXPECT_EQ(levels[10], 200);  // no adjustment yet: gain 1, offset 0
    Group(1, 4, 1, 0, 0, 0);     // scale 1: gain 2
    DrawMLMovementAdjust(layer_.get());
    OutputUnitPixelToDMX(&unit, &kind, 0, &pixel);
    EXPECT_EQ(levels[10], 255);  // 128 + 72 * 2, held at 255
    pixel.green = 100;
    OutputUnitPixelToDMX(&unit, &kind, 0, &pixel);
    EXPECT_EQ(levels[10], 72);   // 128 - 28 * 2
}

// Colour mode 273 hands each pixel's luminance to the balloon store; a held pixel ignores it for
// 10 output frames.
TEST_F(ClientAddOns, TheBalloonStoreAndItsHeldPixel) {
    PIXELUNIT_KIND kind;
    kind.id = 273;
    kind.mode = 273;
    ONE_EDIT_PIXELUNIT unit;
    ONE_BGRA_EXT_PIXEL white{};
    white.red = white.green = white.blue = 255;
    OutputUnitPixelToDMX(&unit, &kind, 3, &white);
    EXPECT_FLOAT_EQ(GetZPABallonValue(3), 1.0f);

    PutInZPABallonStore(0, 2500, 0.5f);
    PutInZPABallonStore(0, -1, 0.5f);
    EXPECT_EQ(GetZPABallonValue(2499), 0.0f);
    // The output frame count is moved by hand here (no output runs): source 1 at frame F holds
    // its pixel through F + 10; other pixels go on meanwhile.
    const uint32_t f = 5000;
    GetGLOutput(0)->frameCounter = f;
    PutInZPABallonStore(1, 7, 0.9f);
    PutInZPABallonStore(0, 7, 0.1f);  // held: dropped
    PutInZPABallonStore(0, 8, 0.2f);
    EXPECT_FLOAT_EQ(GetZPABallonValue(7), 0.9f);
    EXPECT_FLOAT_EQ(GetZPABallonValue(8), 0.2f);
    GetGLOutput(0)->frameCounter = f + 10;
    PutInZPABallonStore(0, 7, 0.3f);
    EXPECT_FLOAT_EQ(GetZPABallonValue(7), 0.9f) << "released before F + 10";
    GetGLOutput(0)->frameCounter = f + 11;
    PutInZPABallonStore(0, 7, 0.3f);
    EXPECT_FLOAT_EQ(GetZPABallonValue(7), 0.3f) << "still held after F + 10";
    // A second source-1 value moves the hold to its own pixel.
    PutInZPABallonStore(1, 7, 0.9f);
    PutInZPABallonStore(1, 9, 0.4f);
    PutInZPABallonStore(0, 7, 0.3f);
    EXPECT_FLOAT_EQ(GetZPABallonValue(7), 0.3f);
    PutInZPABallonStore(0, 9, 0.1f);
    EXPECT_FLOAT_EQ(GetZPABallonValue(9), 0.4f);
    GetGLOutput(0)->frameCounter = 0;
}

TEST_F(ClientAddOns, VenueButtonsLockToggleAndHeave) {
    EXPECT_EQ(GetQuarnLakeLock(), 1);  // the lake faders start locked
    EXPECT_TRUE(IsVenueButtonClick(0x20000));
    EXPECT_FALSE(IsVenueButtonClick(0x20003));
    EXPECT_FALSE(IsVenueButtonClick(0x20008));
    CGRect box{10, 10, 30, 16};
    // The lock toggles (what a lake button then edits is tested with the toolkit below).
    LiveInputVenue().HUDClickOrbHUD(nullptr, 0, nullptr, 0x20002, 0, 0, &box);
    EXPECT_EQ(GetQuarnLakeLock(), 0);
    // The inputs HUD's video tab passes the venue clicks on.
    HUDClickVideoInput(nullptr, 0, nullptr, 0x20002, 0, 0, &box);
    EXPECT_EQ(GetQuarnLakeLock(), 1);

    LiveInputVenue().HUDClickOrbHUD(nullptr, 0, nullptr, 0x20001, 0, 0, &box);
    EXPECT_EQ(GetSendLundenTestPackets(), 1);
    EXPECT_EQ(LiveInputVenue().VenueButtonLit(0x20001, 0), 1);
    LiveInputVenue().HUDClickOrbHUD(nullptr, 0, nullptr, 0x20003, 0, 0, &box);  // nothing
    EXPECT_EQ(GetSendLundenTestPackets(), 1);

    // Heave: held sets the value, the release sets both axes back to 0.
    DoHeaveFromGUI(0x20005);
    DoHeaveFromGUI(0x20006);
    EXPECT_EQ(GetSendPosition(2), 1);
    EXPECT_EQ(GetSendPosition(5), -1);
    DoHeaveFromGUI(0x20003);
    EXPECT_EQ(GetSendPosition(2), 1);
    DoHeaveFromGUI(0);
    EXPECT_EQ(GetSendPosition(2), 0);
    EXPECT_EQ(GetSendPosition(5), 0);
    // Without a mouse held (no window toolkit here) a heave click is a press and a release at once.
    LiveInputVenue().HUDClickOrbHUD(nullptr, 0, nullptr, 0x20005, 0, 0, &box);
    EXPECT_EQ(GetSendPosition(2), 0);
}

}  // namespace

namespace {

// A heave button held with the mouse (the offscreen toolkit's scripted input): the click returns
// only after the release, which sets both axes back to 0 (the value while held is DoHeaveFromGUI's,
// tested above).
class ClientAddOnsHeave : public orvtest::ToolkitTest {
protected:
    void TearDown() override {
        ResetClientAddOnsForTests();
        orvtest::ToolkitTest::TearDown();
    }
    // Scripts a press now, `key` typed (0: none) 50 ms in and the release `holdMs` in; answers the
    // press as the HUD's click handling takes it from the queue.
    static orv::platform::TbEvent Press(double holdMs, uint8_t key = 0) {
        namespace p = orv::platform;
        const double t = p::ScriptNowMs();
        p::ScriptStep s;
        s.kind = p::ScriptStep::kDown;
        s.atMs = t + 5;
        p::ScriptInput(s);
        if (key != 0) p::ScriptKey(t + 50, key);
        s.kind = p::ScriptStep::kUp;
        s.atMs = t + holdMs;
        p::ScriptInput(s);
        p::TbEvent down;
        while (!p::TakePendingEvent(1u << p::kEvMouseDown, down)) p::MouseButtonIsDown();
        return down;
    }
    // Runs out the script and drops what the click left in the queue.
    static void Settle() {
        namespace p = orv::platform;
        while (!p::ScriptDone()) p::MouseButtonIsDown();
        p::FlushEvents(~0u);
    }
};

TEST_F(ClientAddOnsHeave, AHeldHeaveButtonHoldsItsValueUntilTheRelease) {
    ResetClientAddOnsForTests();
    DoHeaveFromGUI(0x20006);  // the other axis set before: the release clears it too
    const double t = orv::platform::ScriptNowMs();
    // A hold long in scripted time (about half a second of polling here), while another thread
    // watches the value the button holds.
    constexpr double kHoldMs = 3e8;
    std::atomic<bool> watching{true}, seen{false};
    std::thread watcher([&] {
        while (watching.load() && !seen.load())
            if (GetSendPosition(2) == 1 && GetSendPosition(5) == -1) seen.store(true);
    });
    orv::platform::TbEvent down = Press(kHoldMs);
    CGRect box{0, 0, 20, 16};
    HUDClickOrbHUD(nullptr, 0, &down, 0x20005, 0, 0, &box);
    watching.store(false);
    watcher.join();
    EXPECT_TRUE(seen.load()) << "the held button never showed its value";
    EXPECT_GE(orv::platform::ScriptNowMs(), t + kHoldMs);  // it returned only after the release
    EXPECT_EQ(GetSendPosition(2), 0);
    EXPECT_EQ(GetSendPosition(5), 0);
}

// A lake button opens its fader under the pressed mouse, where a typed '5' moves the orb value by
// 4. Locked (as at start), or with a click value naming no orb value (0, 9), the same press
// edits nothing.
TEST_F(ClientAddOnsHeave, ALakeButtonEditsItsOrbValueOnlyWhenUnlocked) {
    ResetClientAddOnsForTests();
    CGRect box{10, 10, 30, 16};
    const auto pressLake = [&](long value) {
        orv::platform::TbEvent down = Press(300, '5');
        HUDClickOrbHUD(nullptr, 0, &down, 0x20000, value, 0, &box);
        Settle();
    };
    const auto values = [] {
        std::vector<int32_t> v;
        for (int i = 1; i <= 8; ++i) v.push_back(GetOrbValue(i));
        return v;
    };
    const std::vector<int32_t> none(8, 0);
    ASSERT_EQ(GetQuarnLakeLock(), 1);
    pressLake(1);
    EXPECT_EQ(values(), none) << "locked";
    HUDClickOrbHUD(nullptr, 0, nullptr, 0x20002, 0, 0, &box);
    ASSERT_EQ(GetQuarnLakeLock(), 0);
    for (long v : {0L, 9L}) {
        pressLake(v);
        EXPECT_EQ(values(), none) << "click value " << v;
    }
    pressLake(1);
    std::vector<int32_t> first = none;
    first[0] = 4;
    EXPECT_EQ(values(), first);
}

}  // namespace
