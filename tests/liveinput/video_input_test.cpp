// Video inputs: settings of every input and channel, the maximum active channels and the global
// channel numbers, the capture device list and channel set-up, the source menu, and the pictures
// handed over into the video-input buffers.
#include <gtest/gtest.h>

#include "engine/layer.h"
#include "engine/texture_load.h"
#include "liveinput/render_timers.h"
#include "remote/register.h"
#include "remote/remote_seams.h"
#include "video_world.h"

namespace orv {
namespace {

using orvtest::ScriptedDevice;
using orvtest::VideoWorld;
namespace media = platform::media;

TEST(VideoInput, SettingsOfEveryChannelRoundTrip) {
    VideoWorld world(2);
    ASSERT_EQ(GetNumSGInput(), 2);
    ASSERT_EQ(IsDeviceRegistered(kVideoInputDevice), 1);
    for (int16_t i = 0; i < 2; ++i) {
        ONESGINPUT* s = GetSGInputPanel(i);
        s->cropOn = 1;
        s->fxOn = static_cast<uint8_t>(i);
        s->previewOn = 1;
        s->output = static_cast<int16_t>(3 + i);
        std::snprintf(s->name, sizeof s->name, "Stage cam %d", i);
        for (int16_t j = 0; j < kMaxVideoChannels; ++j) {
            MULTI_CHANNEL_INPUT& c = s->capture.channels[j];
            c.sourceKind = j % 4;
            c.copiedChannel = 19 - j;
            c.bufferFlags = static_cast<uint16_t>(j & 0x15);
            c.format = 1 + j % 3;
            c.topCrop = j;
            c.rightCrop = 100 + j;
            c.topOffset = -j;
            c.currentControls[5] = static_cast<uint16_t>(1000 + j);  // black level
            c.currentControls[6] = static_cast<uint16_t>(2000 + j);  // white level
            c.hudPreview = static_cast<uint8_t>(j % 2);
            c.sdiInputType = 7;
            std::snprintf(c.sourceName, sizeof c.sourceName, "dev %d", j);
        }
    }
    SGMessages(kDeviceMsgSaveSettings, nullptr);
    int32_t copied = -1;
    ASSERT_TRUE(GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, "VideoInputChannel/thisProxyChannelIndex", 1, 19, 4, &copied));
    EXPECT_EQ(copied, 0);  // channels beyond the active maximum are saved too
    char name[256] = {};
    ASSERT_TRUE(GetCStringWith2DKeyIndexPreferences(kPrefsSettings, "VideoInputChannel/Name", 0, 13, name, sizeof name));
    EXPECT_STREQ(name, "Stage cam 0");

    ResetVideoInputsForTest();
    InitSGDevice();
    SGMessages(kDeviceMsgLoadSettings, nullptr);
    for (int16_t i = 0; i < 2; ++i) {
        const ONESGINPUT* s = GetSGInputPanel(i);
        EXPECT_EQ(s->cropOn, 1);
        EXPECT_EQ(s->fxOn, i);
        EXPECT_EQ(s->output, 3 + i);
        EXPECT_STREQ(s->name, i == 0 ? "Stage cam 0" : "Stage cam 1");
        for (int16_t j = 0; j < kMaxVideoChannels; ++j) {
            const MULTI_CHANNEL_INPUT& c = s->capture.channels[j];
            EXPECT_EQ(c.sourceKind, j % 4);
            EXPECT_EQ(c.copiedChannel, 19 - j);
            EXPECT_EQ(c.bufferFlags, j & 0x15);
            EXPECT_EQ(c.format, 1 + j % 3);
            EXPECT_EQ(c.topCrop, j);
            EXPECT_EQ(c.rightCrop, 100 + j);
            EXPECT_EQ(c.topOffset, -j);
            EXPECT_EQ(c.wantedControls[5], 1000 + j) << "black level";
            EXPECT_EQ(c.wantedControls[6], 2000 + j) << "white level";
            EXPECT_EQ(c.hudPreview, j % 2);
            EXPECT_EQ(c.sdiInputType, 7);
            EXPECT_EQ(std::string(c.sourceName), "dev " + std::to_string(j));
        }
    }

    // Input FX: channel 4 of input 0 saved with its own values; input 1 channel 0 lacks every key.
    GetSGInputPanel(0)->capture.channels[4].inputFX[0] = 12;
    GetSGInputPanel(0)->capture.channels[4].inputFX[2] = 40;
    GetSGInputPanel(0)->capture.channels[4].inputFX[4] = 1;
    GetSGInputPanel(0)->capture.channels[4].inputFX[5] = 90;
    SGMessages(kDeviceMsgSaveSettings, nullptr);
    for (const char* key : {"VideoInputChannel/videoInputcolourFX/1/0", "VideoInputChannel/videoInputColourChanR/1/0",
                            "VideoInputChannel/videoInputColourChanG/1/0", "VideoInputChannel/videoInputColourChanB/1/0",
                            "VideoInputChannel/videoInputSmearFX/1/0", "VideoInputChannel/videoInputSmearFXMix/1/0"})
        RemoveSavePreferences(kPrefsSettings, key);
    GetSGInputPanel(1)->capture.channels[0].inputFX[0] = 7;
    SGMessages(kDeviceMsgLoadSettings, nullptr);
    const int32_t* fx = GetSGInputPanel(0)->capture.channels[4].inputFX;
    EXPECT_EQ(fx[0], 12);
    EXPECT_EQ(fx[2], 40);
    EXPECT_EQ(fx[4], 1);
    EXPECT_EQ(fx[5], 90);
    const int32_t* bare = GetSGInputPanel(1)->capture.channels[0].inputFX;
    EXPECT_EQ(bare[0], 7);  // the colour FX keeps its value without a key
    EXPECT_EQ(bare[1], 255);
    EXPECT_EQ(bare[2], 255);
    EXPECT_EQ(bare[3], 255);
    EXPECT_EQ(bare[4], 0);
    EXPECT_EQ(bare[5], 255);

    // A missing HUD preview key leaves the flag at 1.
    RemoveSavePreferences(kPrefsSettings, "VideoInputChannel/videoInputHUDPreview/0/2");
    GetSGInputPanel(0)->capture.channels[2].hudPreview = 0;
    SGMessages(kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[2].hudPreview, 1);
}

TEST(VideoInput, MaximumActiveChannelsAndGlobalNumbers) {
    VideoWorld world(2);
    struct Case {
        int16_t op;
        int32_t value, answer, stored;
    };
    const Case cases[] = {{2, 35, 20, 20}, {3, -1, 20, 20}, {2, 4, 4, 4}, {6, 0, 0, 4}, {5, 9, 1, 4},
                          {7, 9, 20, 4},   {1, 0, 4, 4},    {2, 0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SetMaxActiveVideoInputs(c.op, c.value), c.answer) << c.op << " " << c.value;
        EXPECT_EQ(GetTotalActiveSGMultiChannelInputs(), c.stored) << c.op << " " << c.value;
    }
    int32_t local = -7;
    EXPECT_EQ(GetSGMultiChannelIndex(0, &local), nullptr);  // maximum 0: nothing maps
    SetMaxActiveVideoInputs(2, 4);
    EXPECT_EQ(GetSGMultiChannelIndex(5, &local), &GetSGInputPanel(1)->capture.channels[1]);
    EXPECT_EQ(local, 1);
    EXPECT_EQ(GetSGMultiChannelIndex(8, &local), nullptr);
    SetMaxActiveVideoInputs(2, 20);
    EXPECT_EQ(GetSGMultiChannelIndex(19, &local), &GetSGInputPanel(0)->capture.channels[19]);
    EXPECT_EQ(GetSGMultiChannelIndex(39, &local), &GetSGInputPanel(1)->capture.channels[19]);
    EXPECT_EQ(GetSGMultiChannelIndex(40, &local), nullptr);
    EXPECT_EQ(GetSGMultiChannelIndex(-1, &local), nullptr);
}

TEST(VideoCapture, DeviceListMenuAndChannelSetUp) {
    std::vector<media::CaptureDeviceDesc> devices;
    devices.push_back(ScriptedDevice("Wide", 7680, 4320, {"A", "B"}));
    std::vector<std::string> many;
    for (int k = 0; k < 299; ++k) many.push_back("In " + std::to_string(k));
    devices.push_back(ScriptedDevice("Many(-)", 1600, 1200, many));
    devices.back().controlReadable[media::kHue] = false;
    media::SetCaptureDevicesForTest(devices);
    VideoWorld world(1);

    CreateSGInputDeviceList();
    ASSERT_EQ(GetSGInputDeviceList().size(), 300u);  // 301 inputs: the first 300
    EXPECT_EQ(GetSGInputDeviceList().back().input, "In 297");

    ONESGINPUTCHANNEL* cap = &GetSGInputPanel(0)->capture;
    MULTI_CHANNEL_INPUT& c0 = cap->channels[0];
    auto items = SGInputDeviceMenuItems(&c0);
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0].text, "Input Off");
    EXPECT_TRUE(items[0].ticked);  // nothing chosen yet
    EXPECT_EQ(items[3].text, "-");  // device 1 starts after a separator
    EXPECT_EQ(items[4].text, "Many  ) -- In 0");  // menu control characters blanked

    // Choose "Wide -- B" for channel 0 and "Many -- In 5" for channel 1 (bounds rules), then run.
    SGInputSelectInputDeviceFromDeviceListMenu(cap, &c0, 1);
    EXPECT_EQ(c0.sourceKind, kSourceGrabber);
    EXPECT_STREQ(c0.sourceInputName, "B");
    VideoWorld::UseDevice(0, 1, "Many(-)", "In 5");
    MULTI_CHANNEL_INPUT& c1 = cap->channels[1];
    c1.wantedControls[0] = 0;      // brightness: not applied
    c1.wantedControls[1] = 1234;   // contrast: applied
    c1.wantedControls[2] = 999;    // hue: not readable here
    SetVideoInputOn(0, 1);
    ASSERT_EQ(VideoInputOnOff(0, true), 0);
    EXPECT_EQ(c0.width, 1920);  // 7680 wide: a quarter
    EXPECT_EQ(c0.height, 1080);
    EXPECT_EQ(c0.currentInput, 1);
    EXPECT_EQ(c1.width, 640);  // 1600 x 1200: 640 x 480
    EXPECT_EQ(c1.height, 480);
    EXPECT_EQ(c1.currentInput, 5);
    EXPECT_EQ(c1.currentControls[0], 32768);
    EXPECT_EQ(c1.currentControls[1], 1234);
    EXPECT_EQ(c1.controlAvailable[2], 0);
    EXPECT_EQ(c1.currentControls[2], 0);

    // The twentieth copy entry copies channel 19; off again.
    SGInputSelectInputDeviceFromDeviceListMenu(cap, &c1, 1019);
    EXPECT_EQ(c1.sourceKind, kSourceCopy);
    EXPECT_EQ(c1.copiedChannel, 19);
    EXPECT_STREQ(c1.sourceName, "Copy Of Video Input 20");
    items = SGInputDeviceMenuItems(&c1);
    bool ticked = false;
    for (const auto& it : items) ticked = ticked || (it.ticked && it.value == 1019);
    EXPECT_TRUE(ticked);
    SGInputSelectInputDeviceFromDeviceListMenu(cap, &c1, 10000);
    EXPECT_EQ(c1.on, 0);
    EXPECT_STREQ(c1.sourceName, "Off");
    VideoInputOnOff(0, false);
}

TEST(VideoCapture, HalfAndQuarterSizesForWideSources) {
    struct Case {
        int w, h, cw, ch;
    };
    for (const Case& k : {Case{3840, 2160, 1920, 1080}, Case{1920, 1080, 1920, 1080}, Case{1600, 1200, 640, 480},
                          Case{7680, 4320, 1920, 1080}, Case{4000, 3000, 1000, 750}}) {
        media::SetCaptureDevicesForTest({ScriptedDevice("Cam", k.w, k.h)});
        VideoWorld world(1);
        VideoWorld::UseDevice(0, 0, "Cam", "In");
        ASSERT_EQ(VideoInputOnOff(0, true), 0);
        const MULTI_CHANNEL_INPUT& c = GetSGInputPanel(0)->capture.channels[0];
        EXPECT_EQ(c.width, k.cw) << k.w;
        EXPECT_EQ(c.height, k.ch) << k.w;
        EXPECT_EQ(c.sourceWidth, k.w);
    }
}

class VideoPictures : public ::testing::Test {
protected:
    void SetUp() override {
        media::SetCaptureDevicesForTest({ScriptedDevice("Cam", 720, 576)});  // one input: frame colours
        world_ = std::make_unique<VideoWorld>(1);
        VideoWorld::UseDevice(0, 0, "Cam", "In");
        SetVideoInputOn(0, 1);
        ASSERT_EQ(VideoInputOnOff(0, true), 0);
    }
    void TearDown() override {
        for (int l = 0; l < 32; ++l)
            for (int p : {1, 28, 29}) GetGLMovie(l)->parameters[static_cast<size_t>(p)].value = 0;
        world_.reset();
    }
    // Runs the 5 ms idle step once, with channel 0 on show as a layer that draws it keeps it: one
    // frame from every running channel.
    static void Idle() {
        NoteVideoInputShown(0);
        VideoInputNullProcess(0);
    }
    static std::vector<uint8_t> Picture(int16_t buffer, int* w = nullptr, int* h = nullptr) {
        std::vector<uint8_t> px;
        int ww = 0, hh = 0;
        EXPECT_TRUE(CopyVideoInputPicture(buffer, &px, &ww, &hh, nullptr));
        if (w) *w = ww;
        if (h) *h = hh;
        return px;
    }
    static uint8_t Red(const std::vector<uint8_t>& px, int w, int x, int y) { return px[(static_cast<size_t>(y) * w + x) * 4 + 2]; }
    std::unique_ptr<VideoWorld> world_;
};

TEST_F(VideoPictures, FrameColoursReachTheBufferAndTheTimers) {
    ResetRenderTimers();
    for (int k = 0; k < 3; ++k) Idle();
    int w = 0, h = 0;
    const auto px = Picture(0, &w, &h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 576);
    EXPECT_EQ(Red(px, w, 360, 300), 2);  // frame 2
    EXPECT_EQ(px[(300 * 720 + 360) * 4 + 1], 253);
    EXPECT_GT(GetRenderTimer(kTimerVideoInIdle)->historyIndex, 0);
    EXPECT_GT(GetRenderTimer(kTimerVideoInTexture)->historyIndex, 0);
    // The engine's calls (the movie timer passes 1) do nothing.
    EngineTextureSources().VideoInputNullProcess(1);
    uint64_t serial = 0;
    CopyVideoInputPicture(0, nullptr, nullptr, nullptr, &serial);
    EXPECT_EQ(serial, 3u);
    EXPECT_EQ(GetVideoInputpBufferIDSize(20, nullptr, nullptr), 0u);
    EXPECT_EQ(GetVideoInputAspectRatioCompensation(25), 1.0f);
}

TEST_F(VideoPictures, FieldModeHalfWidthCropAndCopies) {
    MULTI_CHANNEL_INPUT& c0 = GetSGInputPanel(0)->capture.channels[0];
    EXPECT_EQ(GetVideoInputAspectRatioCompensation(0), 1.0f);
    c0.bufferFlags = kBufferFieldMode | kBufferHalfWidth;
    EXPECT_EQ(GetVideoInputAspectRatioCompensation(0), 1.0f);  // not ready before a frame
    Idle();
    int w = 0, h = 0;
    Picture(0, &w, &h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 288);
    EXPECT_EQ(GetVideoInputAspectRatioCompensation(0), 0.5f);

    // Crop bars (video input 1's switch) and a copy channel with its own crop.
    c0.bufferFlags = 0;
    c0.leftCrop = 10;
    c0.topCrop = 0;
    SetVideoCropInputOn(0, 1);
    MULTI_CHANNEL_INPUT& c3 = GetSGInputPanel(0)->capture.channels[3];
    c3.sourceKind = kSourceCopy;
    c3.copiedChannel = 0;
    c3.topCrop = 100;
    Idle();
    const auto px = Picture(0, &w, &h);
    EXPECT_EQ(h, 576);
    EXPECT_EQ(px[(200 * 720 + 5) * 4 + 3], 0);    // inside the left bar: transparent
    EXPECT_EQ(px[(200 * 720 + 50) * 4 + 3], 255);
    const auto copy = Picture(3, &w, &h);
    EXPECT_EQ(copy[(50 * 720 + 5) * 4 + 3], 0);     // the copy's own top bar
    EXPECT_EQ(copy[(200 * 720 + 5) * 4 + 3], 255);  // and not the copied channel's left bar
    EXPECT_EQ(Red(copy, w, 300, 300), Red(px, w, 300, 300));
}

// A whole picture handed over becomes the buffer's picture without a copy: the buffer keeps the
// caller's memory and gives its previous memory back. A picture the buffer must change (crop bars)
// is copied and the caller keeps its own. Either way the picture, and a copy channel's, are the frame's.
TEST_F(VideoPictures, HandedOverPicturesAreKeptWithoutACopyUnlessTheyMustChange) {
    constexpr int W = 720, H = 576;
    MULTI_CHANNEL_INPUT& c0 = GetSGInputPanel(0)->capture.channels[0];
    MULTI_CHANNEL_INPUT& c3 = GetSGInputPanel(0)->capture.channels[3];
    c3.sourceKind = kSourceCopy;
    c3.copiedChannel = 0;
    c0.leftCrop = 10;
    struct Case {
        bool crop;
        bool kept;  // the buffer kept the caller's memory
    };
    uint8_t frame = 40;
    for (const Case& k : {Case{false, true}, Case{true, false}, Case{false, true}}) {
        SetVideoCropInputOn(0, k.crop ? 1 : 0);
        std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4, 0);
        for (size_t i = 0; i < pixels.size(); i += 4) pixels[i + 2] = frame, pixels[i + 3] = 255;
        const uint8_t* handed = pixels.data();
        const uint64_t before = GetVideoInputBuffer(0)->pictureSerial;
        HandOverVideoInputPicture(0, &pixels, W, H, 0);
        EXPECT_EQ(GetVideoInputBuffer(0)->pictureSerial, before + 1);
        EXPECT_EQ(GetVideoInputBuffer(0)->picture.data() == handed, k.kept) << "crop " << k.crop;
        EXPECT_EQ(pixels.data() == handed, !k.kept) << "crop " << k.crop;
        EXPECT_EQ(pixels.size(), static_cast<size_t>(W) * H * 4) << "the caller has a whole picture's memory to write into";
        int w = 0, h = 0;
        const auto px = Picture(0, &w, &h);
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
        EXPECT_EQ(Red(px, w, 300, 300), frame);
        EXPECT_EQ(px[(300 * W + 5) * 4 + 3], k.crop ? 0 : 255) << "the left crop bar only with crop on";
        const auto copy = Picture(3, &w, &h);
        EXPECT_EQ(Red(copy, w, 300, 300), frame);
        EXPECT_EQ(copy[(300 * W + 5) * 4 + 3], 255) << "the copy takes the frame, not the channel's crop";
        ++frame;
    }
    // Not a whole picture of the size given: nothing is taken.
    std::vector<uint8_t> tooSmall(16, 7);
    const uint64_t before = GetVideoInputBuffer(0)->pictureSerial;
    HandOverVideoInputPicture(0, &tooSmall, W, H, 0);
    EXPECT_EQ(GetVideoInputBuffer(0)->pictureSerial, before);
    EXPECT_EQ(tooSmall.size(), 16u);
}

TEST_F(VideoPictures, PlaybackSpeedOfTheShowingLayerSkipsFrames) {
    SetVideoInputFXOn(0, 1);
    ONEGLMOVIE* layer = GetGLMovie(2);
    layer->parameters[28].value = 255;
    layer->parameters[29].value = 0;
    struct Case {
        int speed;
        int frames;
        int drawn;
    };
    for (const Case& c : {Case{0, 10, 10}, Case{1, 10, 0}, Case{15, 10, 10}, Case{2, 20, 2}, Case{999, 5, 5}}) {
        layer->parameters[1].value = static_cast<float>(c.speed);
        uint64_t before = 0, after = 0;
        Idle();  // settles the accumulator's phase for the count below
        CopyVideoInputPicture(0, nullptr, nullptr, nullptr, &before);
        GetVideoInputBuffer(0)->skipAccumulator = 0;
        for (int k = 0; k < c.frames; ++k) Idle();
        CopyVideoInputPicture(0, nullptr, nullptr, nullptr, &after);
        EXPECT_EQ(static_cast<int>(after - before), c.drawn) << "speed " << c.speed;
    }
}

TEST_F(VideoPictures, SmearMixesThePreviousPictureWithTheNewOne) {
    MULTI_CHANNEL_INPUT& c = GetSGInputPanel(0)->capture.channels[0];
    Idle();  // frame 0: red 0 everywhere
    SetVideoInputFXOn(0, 1);
    c.inputFX[4] = 1;
    c.inputFX[5] = 255;
    Idle();  // frame 1 at 80 % about the centre, the old picture kept outside it
    int w = 0, h = 0;
    auto px = Picture(0, &w, &h);
    EXPECT_EQ(Red(px, w, w / 2, h / 2), 1);
    EXPECT_EQ(Red(px, w, 5, 5), 0);
    c.inputFX[5] = 0;
    Idle();  // frame 2 invisible: the old picture grows
    px = Picture(0, &w, &h);
    EXPECT_EQ(Red(px, w, w / 2, h / 2), 1);
    EXPECT_EQ(Red(px, w, 5, 5), 0);
    c.inputFX[5] = 128;
    Idle();  // frame 3 half over the trail
    px = Picture(0, &w, &h);
    EXPECT_NEAR(Red(px, w, w / 2, h / 2), 2, 1);
    // With the input FX switch off there is no smear.
    SetVideoInputFXOn(0, 0);
    Idle();
    px = Picture(0, &w, &h);
    EXPECT_EQ(Red(px, w, 5, 5), 4);
}

TEST(VideoInputRemote, WebPanelBlockOfTheInput) {
    VideoWorld world(1);
    RegisterRemote();  // the web server writes the page's buttons, as in the program
    char* text = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    DEVICE_MESSAGE_ARGS args;
    args.unit = 0;
    args.stream = f;
    SetVideoInputOn(0, 1);
    SGMessages(kDeviceMsgWebPanel, &args);
    std::fclose(f);
    const std::string html(text, size);
    std::free(text);
    EXPECT_NE(html.find("Video Input"), std::string::npos) << html;
    EXPECT_NE(html.find("200"), std::string::npos) << html;
    EXPECT_NE(html.find("201"), std::string::npos) << html;
    EXPECT_NE(html.find("panel_59_0"), std::string::npos) << html;
}

TEST(VideoInputRemote, Commands200And201SwitchInputOne) {
    media::SetCaptureDevicesForTest({ScriptedDevice("Cam", 64, 48)});
    VideoWorld world(1);
    VideoWorld::UseDevice(0, 0, "Cam", "In");
    MachineCommands().RemoteVideoInputOnOff(200, 0);
    EXPECT_EQ(GetIsVideoInputOn(0), 1);
    EXPECT_EQ(SGInfoText(0), "20 Video channels");
    NoteVideoInputShown(0);  // a layer shows the channel
    VideoInputNullProcess(0);
    EXPECT_TRUE(CopyVideoInputPicture(0, nullptr, nullptr, nullptr, nullptr));
    MachineCommands().RemoteVideoInputOnOff(201, 0);
    EXPECT_EQ(GetIsVideoInputOn(0), 0);
    EXPECT_EQ(SGInfoText(0), "No Input");
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[0].capture, nullptr);
}

}  // namespace
}  // namespace orv
