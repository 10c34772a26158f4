// The live inputs' tabs of the inputs HUD window through the program's registration: drawn by the
// HUD kit on an output, their switches, preview choices, options and the frame store's scroller
// reached by clicks on the boxes they leave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "control/inputs_hud.h"
#include "control/register.h"
#include "core/logs.h"
#include "core/seam.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "liveinput/framestore.h"
#include "liveinput/framestore_panel.h"
#include "liveinput/frame_grabber.h"
#include "liveinput/inputs_hud_tabs.h"
#include "liveinput/sound_device.h"
#include "liveinput/sound_input.h"
#include "liveinput/sound_tab.h"
#include "liveinput/venue_buttons.h"
#include "engine/layer.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "shell/startup.h"
#include "hud/kit/hud_persistence.h"
#include "core/prefs.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "video_world.h"
#include "support/headless_gl.h"

namespace orv {
namespace {

using orvtest::ScriptedDevice;

// Each test starts with the inputs window already drawn once on output 0, a 1920 x 1080 buffer,
// and one scripted camera as the only capture device. The helpers work in the window's own
// coordinates, with y growing upwards, so positions near the top are written as H() less
// something. A click needs the box that a draw leaves behind, so drawing comes before clicking or
// searching throughout.
class InputsHudTabsGl : public ::testing::Test {
protected:
    // The context comes first, and the assertion ends the test's setup when there is none. The
    // scripted device list is set before the world is made, and "Cam" is then chosen by name. The
    // resets follow the registrations, so each test meets the tabs in their starting state.
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        platform::media::SetCaptureDevicesForTest({ScriptedDevice("Cam", 64, 48)});
        world = std::make_unique<orvtest::VideoWorld>(1);  // registers the live inputs
        orvtest::VideoWorld::UseDevice(0, 0, "Cam", "In");
        RegisterHudKit();
        RegisterControl();
        ResetMultiHUD();
        ResetHUDPages();
        ResetInputsHudForTests();
        ResetInputsHudTabsForTest();
        ResetFrameStorePanelForTest();
        ResetFrameGrabberForTest();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, 1920, 1080};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kInputsHudWindowID, true);
        // This first draw gives the window its rectangle. Tests pass H() and W() into Click, and
        // those arguments are worked out before Click does its own draw, so without it the first
        // positions would come from a window that was never laid out.
        OrvaneIIIMultiHUD(GetGLOutput(0));
    }
    // Outputs, stages, HUD pages, the frame store and the sound input are global, so whatever a
    // test changed is put back here. The sound input is switched off before its source is cleared
    // and its state reset. The world goes last, while the GL context, a member of the fixture,
    // still exists.
    void TearDown() override {
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        ResetMultiHUD();
        ResetHUDPages();
        ResetInputsHudForTests();
        ResetInputsHudTabsForTest();
        ResetFrameStorePanelForTest();
        ResetFrameStoreForTest();
        ResetFrameGrabberForTest();
        ResetSoundTabForTest();
        OrvaneSoundInputTurnOnOff(0, false);
        ClearSoundInputSource();
        ResetSoundInputForTest();
        ResetSoundDeviceForTest();
        InputsHudTabs().Clear();
        world.reset();
    }
    // Redraws so that the boxes match the present state, then moves the point by the window's
    // drawn origin, because MultiHUDClickAt is given output coordinates. The result tells whether
    // the click was taken, which is why callers assert on it.
    bool Click(float x, float y, uint16_t modifiers = 0) {
        OrvaneIIIMultiHUD(GetGLOutput(0));
        const CGRect drawn = Drawn();
        return MultiHUDClickAt(0, drawn.x + x, drawn.y + y, modifiers);
    }
    // The row is looked up by window id on each call, so a position held by the caller cannot go
    // stale. The rectangle is that of the latest draw: after a change to the row's width or height
    // it stays the old one until the next draw.
    CGRect Drawn() { return GetMultiHUDRow(MultiHUDScreenFindPageForID(kInputsHudWindowID))->out[0].drawn; }
    float W() { return Drawn().width; }
    float H() { return Drawn().height; }
    // The tab bar: Video, Sound, Framestore from x 30, 100 wide, then the control tabs.
    bool ClickTab(int index) { return Click(30 + 100.0f * static_cast<float>(index) + 20, H() - 39 + 5); }
    // The Video tab's top line (its switches sit just above it).
    float Top() { return H() - 60; }
    // The click id under a point of the window as last drawn (0 for none).
    int32_t IdAt(float x, float y) {
        // Point holds shorts, so fractions of a pixel are cut off. No draw and no window offset
        // here, unlike Click: the boxes are searched in window coordinates as the last draw left
        // them, so the caller draws first.
        Point p;
        p.h = static_cast<short>(x);
        p.v = static_cast<short>(y);
        int32_t id = 0, a = 0, b = 0;
        CGRect box;
        return SearchCurrentClickBoxes(0, static_cast<uint32_t>(kInputsHudWindowID), p, &id, &a, &b, &box) ? id : 0;
    }
    // Every click id below the tab bars, on a 4-pixel grid.
    std::set<int32_t> IdsBelowTabs() {
        // One draw serves the whole scan, since IdAt only searches.
        OrvaneIIIMultiHUD(GetGLOutput(0));
        std::set<int32_t> ids;
        // The scan ends 40 below the top edge, which leaves the tab bar's own boxes out of the
        // set. A box narrower or lower than 4 pixels could fall between the grid points, and
        // points with id 0 add nothing.
        for (float y = 1; y < H() - 40; y += 4)
            for (float x = 1; x < W(); x += 4)
                if (const int32_t id = IdAt(x, y)) ids.insert(id);
        return ids;
    }

    std::unique_ptr<platform::GlContext> ctx;
    std::unique_ptr<orvtest::VideoWorld> world;
};

TEST_F(InputsHudTabsGl, TheTabBarChoosesAndKeepsTheSelectedTypeWithTheWindowSettings) {
    // The bar starts at x 30 and a tab is 100 wide, so six tabs end at 30 + 6 * 100 = 630. In a
    // narrower window the later ClickTab positions could miss their tabs.
    ASSERT_GE(W(), 630) << "the six tabs fit the window at its own size";
    EXPECT_EQ(GetInputSelectedType(), kInputsTabVideo);
    EXPECT_FALSE(GetInputsHudShowsControlTab(0)) << "the live inputs' tabs come first";
    // A tab's place in the bar and its stored type differ: Framestore is at place 2 but has type
    // 10. Video comes last because it is selected at the start, so only after another tab does
    // clicking it prove a change.
    const struct {
        int index;
        int32_t type;
    } tabs[] = {{1, 1}, {2, 10}, {0, 0}};
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.type);
        ASSERT_TRUE(ClickTab(t.index));
        EXPECT_EQ(GetInputSelectedType(), t.type);
        // Mode 2 writes the window settings to the preferences and mode 1, used further down,
        // reads them back.
        MultiHUDPersistentPrefs(2);
        // Starts at a value that is no tab type, so a read that leaves it alone cannot pass.
        int32_t stored = -1;
        ASSERT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "inputs/InputSelectedType", 0, 4, &stored));
        EXPECT_EQ(stored, t.type);
    }
    // A control tab after them, and back.
    ASSERT_TRUE(ClickTab(4));
    // The control tabs have a selection of their own, kept apart from the live inputs' selected
    // type. A click on one raises the flag read here, and a click on a live input's tab lowers it
    // again.
    EXPECT_TRUE(GetInputsHudShowsControlTab(0));
    EXPECT_EQ(GetInputsHudTab(0), kInputsTabNotes);
    ASSERT_TRUE(ClickTab(1));
    EXPECT_FALSE(GetInputsHudShowsControlTab(0));

    // A stored value of no tab: the Video tab from the next frame.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "inputs/InputSelectedType", 0, 7);
    // Loading takes the 7 as it stands; the draw is what replaces a type without a tab. Code that
    // reads the selected type between the load and the next draw therefore has to cope with such a
    // value.
    MultiHUDPersistentPrefs(1);
    EXPECT_EQ(GetInputSelectedType(), 7);
    OrvaneIIIMultiHUD(GetGLOutput(0));
    EXPECT_EQ(GetInputSelectedType(), kInputsTabVideo);
    EXPECT_EQ(IdsBelowTabs(), (std::set<int32_t>{kClickVideoInputSwitch, kClickVideoInputResize}));
}

TEST_F(InputsHudTabsGl, TheVideoTabShowsOnlyItsSwitchWhileOffThenItsControls) {
    // Off: the switch and the resize corner only.
    EXPECT_EQ(IdsBelowTabs(), (std::set<int32_t>{kClickVideoInputSwitch, kClickVideoInputResize}));
    ASSERT_TRUE(Click(40, Top() + 5));
    // The tab's switches share one line and are told apart by x alone: 40 for the input, 190 for
    // its FX and 290 for the crop.
    EXPECT_EQ(GetIsVideoInputOn(0), 1);
    EXPECT_NE(GetSGInputPanel(0)->capture.channels[0].capture, nullptr) << "the switch started the input";
    const std::set<int32_t> on = IdsBelowTabs();
    for (int32_t id : {16387, 16388, 16389, 17158, 17159, 29863}) EXPECT_TRUE(on.count(id)) << id;
    ASSERT_TRUE(Click(190, Top() + 5));
    EXPECT_EQ(GetIsVideoInputFXOn(0), 1);
    // Cleared by hand so that the 1 checked below can only come from the crop click. The fourth
    // channel is looked at, though the fixture sets up a device for the first one only, to show
    // that the request reaches channels not in use.
    GetSGInputPanel(0)->capture.channels[3].clearRequest = 0;
    ASSERT_TRUE(Click(290, Top() + 5));
    EXPECT_EQ(GetIsVideoCropInputOn(0), 1);
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[3].clearRequest, 1) << "the crop switch clears every buffer";

    // The options list of channel 1: NTSC of its standards row restarts the input with it.
    ASSERT_TRUE(Click(59 + 10, Top() - 6 - 18 - 75));
    // NTSC is held as format 3. The capture is checked as well, because a restart that stopped the
    // input and failed to open it again would still leave the right format.
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[0].format, 3);
    EXPECT_NE(GetSGInputPanel(0)->capture.channels[0].capture, nullptr) << "restarted";

    // Off from the tab: the input stops and the tab shows its switch alone again.
    ASSERT_TRUE(Click(40, Top() + 5));
    EXPECT_EQ(GetIsVideoInputOn(0), 0);
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[0].capture, nullptr);
    EXPECT_EQ(IdsBelowTabs(), (std::set<int32_t>{kClickVideoInputSwitch, kClickVideoInputResize}));
}

// The venue buttons along the foot of the Video tab have their strip to themselves: no option
// row or preview lies under them or between them.
TEST_F(InputsHudTabsGl, TheVenueButtonsStripHoldsNothingElse) {
    // The input has to be on: while it is off the tab holds nothing but its switch and the resize
    // corner, and the strip would be empty.
    ASSERT_TRUE(Click(40, Top() + 5));
    ASSERT_EQ(GetIsVideoInputOn(0), 1);
    OrvaneIIIMultiHUD(GetGLOutput(0));
    std::set<int32_t> venue, other;
    // The scan covers y 4 to 20 and stops 20 short of the right edge, where the window's resize
    // corner has its own click box. Each id found goes to one of two sets, so a foreign box
    // anywhere in the strip shows up in the second.
    for (float y = 4; y < 22; y += 2)
        for (float x = 1; x < W() - 20; x += 2)
            if (const int32_t id = IdAt(x, y)) (IsVenueButtonClick(id) ? venue : other).insert(id);
    // The comparison is exact, so both a missing button and an extra one fail. The ids are not a
    // full run: 0x20003 is not among them, and a button added to the strip has to be added here.
    EXPECT_EQ(venue, (std::set<int32_t>{0x20000, 0x20001, 0x20002, 0x20004, 0x20005, 0x20006, 0x20007}));
    EXPECT_TRUE(other.empty()) << "first other click id " << (other.empty() ? 0 : *other.begin());
    // Just above the strip the options list (its scroll bar at its right) still answers.
    EXPECT_EQ(IdAt(264, 26), kClickOptionsSlider);
}

TEST_F(InputsHudTabsGl, PreviewChoicesPlainAndShifted) {
    ASSERT_TRUE(Click(40, Top() + 5));
    auto& channels = GetSGInputPanel(0)->capture.channels;
    // With every preview on, the shifted click has something to hide in each other channel; from
    // all off, the loop below could not tell hiding from doing nothing.
    for (auto& c : channels) c.hudPreview = 1;
    // Channel 3's button: third of the first row.
    const float x = 370 + 18 * 2 + 5, y = Top() + 3 + 5;
    // Shift-click shows this channel alone, while the plain click toggles it. Pressing shift twice
    // separates the two: if the shifted click toggled as well, channel 3 would be hidden after the
    // second press.
    ASSERT_TRUE(Click(x, y, platform::kModShift));
    for (int c = 0; c < kMaxVideoChannels; ++c) EXPECT_EQ(channels[c].hudPreview, c == 2 ? 1 : 0) << c;
    ASSERT_TRUE(Click(x, y, platform::kModShift));
    EXPECT_EQ(channels[2].hudPreview, 1) << "a second shift-click leaves it previewed";
    ASSERT_TRUE(Click(x, y));
    EXPECT_EQ(channels[2].hudPreview, 0) << "a plain click hides it";
}

TEST(VideoPreviewGrid, ColumnsRowsAndPictureFit) {
    // The table fits columns as the square root of n rounded up, at most 4, and rows as n /
    // columns rounded up, neither below 1. For 10 the root rounds up to 4 and 10 / 4 gives 3 rows;
    // for 20 the limit of 4 columns forces 5 rows.
    const struct {
        int32_t n, columns, rows;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 1}, {4, 2, 2}, {5, 3, 2}, {9, 3, 3}, {10, 4, 3}, {20, 4, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const VIDEO_PREVIEW_GRID g = VideoPreviewGrid(c.n, 640, 420);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.rows, c.rows);
        // The options at the side take 10 + 278 of the width, leaving 352, and the bars take 75 of
        // the height, leaving 345. The division is whole: 3 columns get 117 each and the odd pixel
        // is left over.
        EXPECT_EQ(g.cellWidth, (640 - 10 - 278) / c.columns);
        EXPECT_EQ(g.cellHeight, (420 - 75) / c.rows);
    }
    const CGRect cell{10, 20, 400, 200};
    // 720 x 576 is 1.25 wide for each unit of height, so in a 400 x 200 cell the height is the
    // limit: 200 * 1.25 = 250. The spare 150 is split evenly, which moves x by 75.
    const CGRect pal = VideoPreviewPictureRect(cell, 720, 576, 1.0f);
    EXPECT_FLOAT_EQ(pal.width, 250);
    EXPECT_FLOAT_EQ(pal.height, 200);
    EXPECT_FLOAT_EQ(pal.x, 10 + 75) << "centred";
    const CGRect half = VideoPreviewPictureRect(cell, 720, 576, 0.5f);
    EXPECT_FLOAT_EQ(half.width, 125) << "an aspect factor of 0.5 fits it as if twice as high";
    const CGRect none = VideoPreviewPictureRect(cell, 0, 0, 1.0f);
    EXPECT_FLOAT_EQ(none.width, 200 * 640 / 480.0f) << "no size: 640 x 480";
}

TEST_F(InputsHudTabsGl, TheWindowsOwnClicksAndTheRemoteSwitch) {
    MULTI_HUD_SCREENS window;
    // Hands the window's click handler an id and its two values directly, so these cases depend on
    // neither the layout nor a draw.
    auto click = [&](long id, long v1, long v2) { HUDClickInputs(&window, 0, nullptr, id, v1, v2, nullptr); };
    click(16386, 0, 1);
    EXPECT_EQ(GetSGInputPanel(0)->digitise, 1);
    // The first value names the input and the same click toggles it, hence on and then off again.
    click(17152, 4, 0);
    EXPECT_EQ(LFGInputIsOn(4), 1);
    click(17152, 4, 0);
    EXPECT_EQ(LFGInputIsOn(4), 0);
    click(17152, 25, 0);  // no such input: nothing
    // A channel's on flag, with a restart of the input.
    RemoteVideoInputOnOff(200, 0);
    ASSERT_EQ(GetIsVideoInputOn(0), 1);
    // Kept only to compare addresses and not to read through, since a restart replaces the capture
    // object that it points to.
    const auto* before = GetSGInputPanel(0)->capture.channels[0].capture.get();
    ASSERT_NE(before, nullptr);
    RemoteVideoInputOnOff(200, 0);
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[0].capture.get(), before) << "200 while on restarts nothing";
    // This click flips the on flag of the channel in its first value and restarts the input, so
    // the capture goes away with the flag and the second click brings it back.
    click(17153, 0, 0);
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[0].on, 0);
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[0].capture, nullptr) << "restarted without the channel";
    click(17153, 0, 0);
    EXPECT_NE(GetSGInputPanel(0)->capture.channels[0].capture, nullptr);
    // The type menus need the window toolkit: here they change nothing.
    const auto* running = GetSGInputPanel(0)->capture.channels[0].capture.get();
    click(16396, 0, 0);
    click(17157, 0, 0);
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[0].capture.get(), running);
    // The resize corner brings the window within 150 x 150 to 1920 x 1200.
    MULTI_HUD_WINDOW* row = GetMultiHUDRow(MultiHUDScreenFindPageForID(kInputsHudWindowID));
    row->width = 700;
    row->height = 90;
    // The new size reaches W() and the click boxes only through a draw, and both are used on the
    // next line. Of 700 x 90 only the height is out of range, so the click should raise it to 150
    // and leave the width alone.
    OrvaneIIIMultiHUD(GetGLOutput(0));
    EXPECT_EQ(IdAt(W() - 10, 10), kClickVideoInputResize);
    ASSERT_TRUE(Click(W() - 10, 10));
    EXPECT_EQ(row->width, 700);
    EXPECT_EQ(row->height, 150);
    RemoteVideoInputOnOff(201, 0);
    EXPECT_EQ(GetIsVideoInputOn(0), 0);
}

// A 1 kHz tone at 48 kHz from ffmpeg's sine source (amplitude 1/8), scaled to `peak`.
bool ToneWav(const std::filesystem::path& path, double peak) {
    // The volume filter multiplies the source's 1/8, so a peak of 0.5 needs a factor of 4 and a
    // peak of 1 a factor of 8. Float samples keep the result from being rounded to whole steps.
    // The ffmpeg program must be on the path, or the tests that call this fail at their assertion.
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=1 "
                                "-af volume=" + std::to_string(peak * 8) + " -c:a pcm_f32le '" + path.string() + "'";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

TEST(SoundLevelMeter, TwentyPixelsAHalving) {
    // Full level is 200 wide and loses 20 for each halving: 0.25 is two halvings, so 160, and
    // 1/1024 is ten, so 0. Levels above 1 stay at 200, while zero, negative and NaN levels, which
    // have no usable logarithm, give 0.
    const struct {
        float level;
        int32_t width;
    } cases[] = {{1.0f, 200}, {0.5f, 180}, {0.25f, 160}, {1.0f / 1024, 0}, {1e-6f, 0}, {0.0f, 0}, {-0.5f, 0}, {NAN, 0}, {4.0f, 200}};
    for (const auto& c : cases) EXPECT_NEAR(SoundLevelMeterWidth(c.level), c.width, 4) << c.level;
}

TEST_F(InputsHudTabsGl, TheSoundTabShowsItsSwitchAloneWhileOffThenDevicesAndLevels) {
    ASSERT_TRUE(ClickTab(1));
    ASSERT_EQ(GetInputSelectedType(), kInputsTabSound);
    EXPECT_EQ(IdsBelowTabs(), (std::set<int32_t>{kClickSoundInputSwitch}));

    // On without any input device (no channels): neither the device line nor the stream menu.
    {
        platform::audio::AudioInputSource none;
        none.kind = platform::audio::AudioInputKind::None;
        SetSoundInputSource(none);
        // The panel is made from its registered kind, then the enable preferences are loaded, and
        // only then is the input device set up, all after the source without channels is in place.
        const auto* row = PanelKinds().Find(kPanelAudioInput);
        ASSERT_NE(row, nullptr);
        row->make();
        LoadControlPanelEnablePrefs();
        InitOrvaneIIIAudioInputDevice();
        ASSERT_TRUE(Click(40, H() - 58 + 5));
        ASSERT_EQ(GetIsOrvaneSoundInputOn(0), 1);
        const std::set<int32_t> ids = IdsBelowTabs();
        EXPECT_TRUE(ids.count(kClickSMPTELayers));
        EXPECT_FALSE(ids.count(kClickSoundStream));
        // The switch toggles, so it is turned off again here; the file passes below start with a
        // click that must mean on.
        ASSERT_TRUE(Click(40, H() - 58 + 5));
        ASSERT_EQ(GetIsOrvaneSoundInputOn(0), 0);
    }

    // The sound input from a file: a tone of peak 0.5, then one of peak 1.
    orvtest::TempDir files;
    // The widths follow the meter's rule: a peak of 0.5 is one halving below full, 200 - 20 = 180.
    // The width also names the file, which keeps the two tones apart.
    for (const auto& [peak, width] : {std::pair{0.5, 180}, std::pair{1.0, 200}}) {
        SCOPED_TRACE(peak);
        const auto wav = files.path() / ("tone" + std::to_string(width) + ".wav");
        ASSERT_TRUE(ToneWav(wav, peak));
        platform::audio::AudioInputSource source;
        source.kind = platform::audio::AudioInputKind::File;
        source.path = wav.string();
        // The test moves the stream itself through Advance, so the level does not depend on
        // timing. A buffer of 512 frames at 48 kHz holds more than ten periods of the 1 kHz tone,
        // enough to contain its peak.
        source.manualClock = true;
        source.bufferFrames = 512;
        SetSoundInputSource(source);
        ASSERT_EQ(IsDeviceRegistered(kSoundInputDevice), 1);
        ASSERT_TRUE(Click(40, H() - 58 + 5)) << "the switch";
        ASSERT_EQ(GetIsOrvaneSoundInputOn(0), 1);
        ASSERT_TRUE(GetSoundInputStream()->Advance(1));
        EXPECT_NEAR(SoundLevelMeterWidth(GetSoundChannelLevel(0)), width, 4);
        const std::set<int32_t> ids = IdsBelowTabs();
        for (int32_t id : {17162, 17167, 17164, 17165, 17166, 29715, 88}) EXPECT_TRUE(ids.count(id)) << id;
        EXPECT_FALSE(ids.count(17163)) << "no reader panel: its switch takes no clicks";
        EXPECT_STREQ(SoundTimecodeTitle(), "SMPTE control panel disabled");
        // The stream menu: always seven rows, menu characters blanked.
        unsigned long count = 0;
        const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetSoundInputStreamKeysAutoInit(2, &count);
        ASSERT_EQ(count, 7u);
        for (unsigned long i = 0; i < count; ++i) EXPECT_EQ(std::strchr(rows[i].menuText, '-'), nullptr) << rows[i].menuText;
        EXPECT_STREQ(rows[6].menuText, "7   ") << "no seventh stream: an empty name";
        SetCAStreamPreferredInputStream(99);
        EXPECT_EQ(GetCADefaultPreferredStreamInputIndex(), 0) << "no stream 99: the first";
        // In a lower window the panel scrolls: the scroller's lower arrow steps it down, never
        // past its last row.
        MULTI_HUD_WINDOW* window = GetMultiHUDRow(MultiHUDScreenFindPageForID(kInputsHudWindowID));
        const int16_t height = window->height;
        window->height = 230;
        // Clicks until one leaves the position unchanged, which is the end of the scroll. Starting
        // last at -1 lets the first pass run, and the limit of 1000 keeps a scroller that never
        // settles from hanging the test.
        for (int i = 0, last = -1; i < 1000 && *SoundPanelScroll(0) != last; ++i) {
            last = *SoundPanelScroll(0);
            Click(W() - 12, 26);
        }
        // The furthest scroll is the content's height less the visible part, which is the window
        // without the 62 at its top: 168 for a drawn height of 230. The tolerance of 10 allows for
        // the last step.
        const int32_t range = SoundPanelContentHeight() - static_cast<int32_t>(H() - 62);
        ASSERT_GT(range, 0);
        EXPECT_NEAR(*SoundPanelScroll(0), range, 10) << "scrolled to the end";
        window->height = height;
        *SoundPanelScroll(0) = 0;
        // H() is worked out before Click draws, so the restored height needs this draw first;
        // otherwise the switch would be sought where it stood in the low window.
        OrvaneIIIMultiHUD(GetGLOutput(0));
        ASSERT_TRUE(Click(40, H() - 58 + 5));
        ASSERT_EQ(GetIsOrvaneSoundInputOn(0), 0);
        EXPECT_EQ(IdsBelowTabs(), (std::set<int32_t>{kClickSoundInputSwitch}));
    }
    unsigned long count = 0;
    ClearSoundInputSource();
    ResetSoundInputForTest();
    EXPECT_STREQ(GetSoundInputStreamKeysAutoInit(2, &count)[0].menuText, "stream 1") << "no sound input set up";
}

TEST(SoundTabLog, TheBoxShowsTheReadersNewestLinesFirst) {
    clearLog(kLogSMPTE);
    // Forty lines, one a second from 0 to 39, are more than the box holds. Its 16 newest run from
    // 39 at the front down to 24 at the back. The log is global, hence the clearing on both sides.
    for (int second = 0; second < 40; ++second) printToLog(kLogWrite, kLogSMPTE, 0, 0, "tc L  -  1 : 0 : %d : 0 ", second);
    const std::vector<std::string> lines = SoundLogBoxLines();
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_NE(lines.front().find("1 : 0 : 39 : 0"), std::string::npos) << lines.front();
    EXPECT_NE(lines.back().find("1 : 0 : 24 : 0"), std::string::npos) << lines.back();
    clearLog(kLogSMPTE);
}

TEST_F(InputsHudTabsGl, TheTimecodeLayerRowsAreThoseOfTheSMPTEPlayModes) {
    // Layers 1 and 3 hold 25 and 28, the lowest and highest modes expected to list; 24 and 29 lie
    // just outside them, and 0 and 7 well away.
    const int32_t modes[] = {0, 25, 7, 28, 24, 29};
    for (int l = 0; l < 6; ++l) GetGLMovie(l)->parameters[16].value.store(static_cast<float>(modes[l]));
    bool title = false;
    std::vector<SOUND_LAYER_ROW> rows = SoundTimecodeLayerRows(&title);
    EXPECT_TRUE(title);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].layer, 1);
    EXPECT_EQ(rows[1].layer, 3);
    ASSERT_EQ(rows[0].texts.size(), 5u);
    // Layer indexes count from 0 but the text counts from 1, so index 1 reads "2".
    EXPECT_EQ(rows[0].texts[0].rfind("2 ", 0), 0u) << rows[0].texts[0];
    // Parameters 30 and 31 appear in the row as the in and out points. Out lies before in here,
    // and the figure after them comes out negative, 5 - 10 = -5, rather than being clipped.
    GetGLMovie(1)->parameters[30].value.store(10);
    GetGLMovie(1)->parameters[31].value.store(5);
    rows = SoundTimecodeLayerRows(&title);
    EXPECT_EQ(rows[0].texts[1].rfind("in10 - out5 -5 -", 0), 0u) << rows[0].texts[1];
    for (int l = 0; l < 6; ++l) GetGLMovie(l)->parameters[16].value.store(0);
    rows = SoundTimecodeLayerRows(&title);
    EXPECT_FALSE(title) << "no layer plays: no title row";
    EXPECT_TRUE(rows.empty());
}

TEST_F(InputsHudTabsGl, TheFramestoreTabScrollsItsGridWithinTheStore) {
    FrameStoreMode(2, 1);
    InitializeVideoInputRecordPBuffers();
    ASSERT_EQ(GetInputRecordFrameCount(), 120u);
    ASSERT_TRUE(ClickTab(2));
    ASSERT_EQ(GetInputSelectedType(), kInputsTabFramestore);
    // The scroller right of the grid: its lower arrow steps one row down, never past the last
    // full page (120 frames: 18 rows, rows 0 to 11 can be first).
    const float sliderX = 2 + (Drawn().width - 16) + 7;
    ASSERT_TRUE(Click(sliderX, 14 + 5));
    const int32_t after = *FrameStoreScrollerValue();
    EXPECT_EQ(after, 1);
    // Thirty more clicks are well beyond the ten still possible, so the value has to stop at 11 by
    // the scroller's own limit.
    for (int i = 0; i < 30; ++i) Click(sliderX, 14 + 5);
    EXPECT_EQ(*FrameStoreScrollerValue(), 11);
    // 120 frames in 18 rows means 7 to a row, and the last row holds a single frame, 119. With row
    // 11 first the page shows rows 11 to 17, so that frame must be the last cell.
    FS_PANEL p = BuildFrameStorePanel(static_cast<int32_t>(Drawn().width), static_cast<int32_t>(H()));
    ASSERT_FALSE(p.cells.empty());
    EXPECT_EQ(p.cells.back().frame, 119) << "scrolled to the end, the last frame shows";
}

}  // namespace
}  // namespace orv
