// Frame-grabber and capture-board inputs through the video input's own start, idle and stop:
// without a board library (the default) and on the scripted boards, whose frames and events the
// tests feed as a board's library would.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "liveinput/capture_board.h"
#include "liveinput/frame_grabber.h"
#include "liveinput/frame_grabber_settings.h"
#include "liveinput/video_options.h"
#include "control/inputs_hud.h"
#include "control/register.h"
#include "hud/kit/register.h"
#include "liveinput/inputs_hud_tabs.h"
#include "platform/toolbox/toolbox.h"
#include "support/toolkit_fixture.h"
#include "video_world.h"

namespace orv {
namespace {

// Packs the four characters with the first in the top byte, so Id("NT30") is 0x4E543330, the form
// in which the type ids are stored and compared. The array reference of size 5 takes a literal of
// exactly four characters plus its terminator; a literal of another length does not compile.
constexpr uint32_t Id(const char (&t)[5]) {
    return (static_cast<uint32_t>(t[0]) << 24) | (static_cast<uint32_t>(t[1]) << 16) | (static_cast<uint32_t>(t[2]) << 8) |
           static_cast<uint32_t>(t[3]);
}

// Each test prepares channels and settings first, then calls Start(), and from there plays the
// board's part: it writes into the scripted buffers, raises events and runs Idle() between them.
// The order matters, because a channel's kind, its stored type id and its configuration file are
// set before the start that uses them.
class Boards : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<orvtest::VideoWorld>(1);
        // The grabber, its settings and the capture boards are reached through free functions, not
        // through members of this fixture, so their state is reset both here and in TearDown to
        // keep one test's channels and counters out of the next.
        ResetFrameGrabberForTest();
        ResetFrameGrabberSettingsForTest();
        ResetCaptureBoardsForTest();
        resources = dir.path() / "Resources";
        std::filesystem::create_directories(resources / "pdf for performance tests");
        // Only the resources folder is redirected; the application folder is passed back as it
        // was. Configuration files written by ConfigFile are then looked up in the temporary
        // folder.
        SetApplicationFolders(ApplicationFolder(), resources.string());
    }
    void TearDown() override {
        // The input is stopped while the boards and the world still exist; the resets and the
        // release of the world come after it.
        VideoInputOnOff(0, false);
        ResetFrameGrabberForTest();
        ResetFrameGrabberSettingsForTest();
        ResetCaptureBoardsForTest();
        world.reset();
    }
    MULTI_CHANNEL_INPUT& Channel(int j) { return GetSGInputPanel(0)->capture.channels[j]; }
    // Switches channel j on and stores the input number in the field that belongs to the kind; the
    // other kind's field keeps its value. Nothing starts here: a running input has to be stopped
    // and started again to take up the change.
    void UseKind(int j, int32_t kind, int32_t input) {
        MULTI_CHANNEL_INPUT& c = Channel(j);
        c.on = 1;
        c.sourceKind = kind;
        if (kind == kSourceFrameGrabber) c.frameGrabberInput = input;
        else c.boardInput = input;
    }
    void Start() {
        SetVideoInputOn(0, 1);
        VideoInputOnOff(0, true);
    }
    void Idle() { VideoInputSGIdle(0); }
    // Tests compare this count with an earlier one, so lines already in the log do not matter.
    size_t VideoLogLines() { return GetLogLineCount(findLog(kLogVideoInput)); }
    void ConfigFile(const char* name, const std::string& text) {
        std::ofstream(resources / "pdf for performance tests" / name) << text;
    }
    // The first pixel of buffer b's picture (BGRA) and its size; false without a picture.
    bool Picture(int16_t b, int* w, int* h, std::vector<uint8_t>* pixels) {
        // The serial is local and begins at 0 on each call, so nothing carries over from one check
        // to the next.
        uint64_t serial = 0;
        return CopyVideoInputPicture(b, pixels, w, h, &serial);
    }
    // Fills a 'yuvs' frame with one luma value (black chroma).
    static void FillLuma(uint8_t* p, size_t bytes, uint8_t y) {
        // Four bytes hold two pixels that share their chroma, hence the step of 4. A tail shorter
        // than four bytes is left untouched: with 6 bytes only the first 4 are written.
        for (size_t i = 0; i + 4 <= bytes; i += 4) {
            p[i] = y;
            p[i + 1] = 0x80;
            p[i + 2] = y;
            p[i + 3] = 0x80;
        }
    }
    // k counts 32-bit words, not bytes: word 1000 starts at byte 4000. The word is stored in the
    // machine's own byte order.
    static void PutWord(uint8_t* p, size_t k, uint32_t w) { std::memcpy(p + k * 4, &w, 4); }

    orvtest::TempDir dir;
    std::filesystem::path resources;
    std::unique_ptr<orvtest::VideoWorld> world;
};

// No library is chosen here, so the default applies. The first two calls go straight to the
// channel start, to see its result and its single log line; the rest goes through the input's
// normal start and idle passes.
TEST_F(Boards, WithoutABoardLibraryAFrameGrabberChannelFailsOnceAndShowsNoFrames) {
    UseKind(0, kSourceFrameGrabber, 0);
    const size_t before = VideoLogLines();
    EXPECT_EQ(LFG4StartChannel(&GetSGInputPanel(0)->capture, 0, 0), -1);
    EXPECT_EQ(VideoLogLines(), before + 1) << "one line says why";
    EXPECT_EQ(LFG4StartChannel(&GetSGInputPanel(0)->capture, 0, 25), -1) << "no input 25";
    EXPECT_EQ(VideoLogLines(), before + 2);
    Start();
    for (int i = 0; i < 5; ++i) Idle();
    LFGScriptedEvent(0, 1);
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    EXPECT_FALSE(Picture(0, &w, &h, &pixels)) << "no frames";
    float height = 0;
    const std::vector<SG_OPTION_BLOCK> blocks = BuildSGOptionsPanel(0, 400, 260, &height);
    ASSERT_FALSE(blocks.empty());
    ASSERT_FALSE(blocks[0].items.empty());
    ASSERT_GE(blocks[0].items.size(), 2u);
    EXPECT_EQ(blocks[0].items[1].text, "1 LFG Direct API 1 ON");
    // Capture boards: no library, no start.
    UseKind(1, kSourceBoard, 0);
    // The input is already on from the first half, so it is stopped before Start() takes channel 1
    // through a start of its own.
    VideoInputOnOff(0, false);
    Start();
    EXPECT_EQ(GetPHXBoard(0)->cameraHandle, 0u);
    EXPECT_EQ(GetPHXBoard(0)->running.load(), 0);
}

TEST_F(Boards, TheFrameGrabberTypeComesFromTheStoredIdOrTheDefault) {
    EXPECT_EQ(LFGTypeRowForID(Id("NT30")), 5);
    EXPECT_EQ(LFGTypeRowForID(Id("XXXX")), 0);
    SetLFGInputSize(2, 3);
    EXPECT_EQ(LFGTypeRowForID(0), 3) << "no id: the default size of the settings";
    SetLFGInputSize(2, 0);
    // Through a start: the stored id of input 0.
    SetBoardLibraryForTest(BoardLibrary::Scripted);
    // Stored before Start(), since the start is what reads it. The id's top byte is 0x4E, so the
    // value stays positive as a signed integer and converts back unchanged.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "LFG/LFGInputTypeID", 0, static_cast<int32_t>(Id("NT30")));
    UseKind(0, kSourceFrameGrabber, 0);
    Start();
    EXPECT_STREQ(GetLFGTypeName(0), "NTSC 160x120");
    EXPECT_EQ(Channel(0).width, 160);
    EXPECT_EQ(Channel(0).height, 120);
    EXPECT_STREQ(GetLFGTypeName(20), "N/A");
}

TEST_F(Boards, ScriptedFrameGrabberFramesReachTheBufferFromTheirImage) {
    SetBoardLibraryForTest(BoardLibrary::Scripted);
    UseKind(0, kSourceFrameGrabber, 0);
    Start();
    ASSERT_EQ(GetLFGChannel(0)->open, 1);
    size_t bytes = 0;
    uint8_t* one = LFGScriptedFrameBuffer(0, 0, &bytes);
    uint8_t* two = LFGScriptedFrameBuffer(0, 1, nullptr);
    ASSERT_TRUE(one && two);
    // Two bytes a pixel: 384 x 288 x 2 = 221,184 bytes.
    EXPECT_EQ(bytes, 384u * 288u * 2u);
    FillLuma(one, bytes, 16);   // black
    FillLuma(two, bytes, 235);  // white
    LFGScriptedEvent(0, 1);
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    EXPECT_FALSE(Picture(0, &w, &h, &pixels)) << "not armed before the first idle pass";
    Idle();
    EXPECT_EQ(LFGScriptedTriggers(0), 1u) << "the idle pass asked for a grab";
    LFGScriptedEvent(0, 0x1000);  // no frame: only the flags are kept
    EXPECT_EQ(GetLFGChannel(0)->lastEvent.load(), 0x1000u);
    EXPECT_EQ(GetLFGChannel(0)->framesHandedOver.load(), 0u);
    // The low bit announces a frame and 0x1000 picks the second image, so 0x1001 shows buffer 1
    // and 0x0001 further down shows buffer 0. The 0x1000 sent before had no low bit and handed
    // nothing over.
    LFGScriptedEvent(0, 0x1001);
    EXPECT_EQ(GetLFGChannel(0)->currentBuffer.load(), 1);
    ASSERT_TRUE(Picture(0, &w, &h, &pixels));
    EXPECT_EQ(w, 384);
    // The limits leave room for the conversion from video range, where luma 235 becomes nearly 255
    // and luma 16 nearly 0.
    EXPECT_GT(pixels[0], 240) << "image 2: the white frame";
    LFGScriptedEvent(0, 0x0001);
    ASSERT_TRUE(Picture(0, &w, &h, &pixels));
    EXPECT_LT(pixels[0], 10) << "image 1: the black frame";
    // Input off (the window's click 17152): frames only count until the next idle pass stops
    // acquisition.
    const int32_t counted = Channel(0).frameCount;
    SetLFGInputIsOn(0, 0);
    LFGScriptedEvent(0, 0x1001);
    EXPECT_EQ(Channel(0).frameCount, counted + 1);
    // Still the two frames from before the input was switched off, 0x1001 and 0x0001; the third
    // raised the channel's count only.
    EXPECT_EQ(GetLFGChannel(0)->framesHandedOver.load(), 2u);
    Idle();
    EXPECT_EQ(GetLFGChannel(0)->acquiring, 0);
    SetLFGInputIsOn(0, 1);
    Idle();
    EXPECT_EQ(GetLFGChannel(0)->acquiring, 1) << "on again at the next pass";
    // A second start of the open input leaves it as it is.
    EXPECT_EQ(LFG4StartChannel(&GetSGInputPanel(0)->capture, 0, 0), 0);
    EXPECT_EQ(GetLFGChannel(0)->open, 1);
}

TEST_F(Boards, BlueCutReplacesTheNoSignalPictureAndLooksOnlyInsideTheFrame) {
    SetBoardLibraryForTest(BoardLibrary::Scripted);
    SetLFGBlueCutMode(2, 1);
    UseKind(0, kSourceFrameGrabber, 0);
    Start();
    Idle();
    size_t bytes = 0;
    uint8_t* one = LFGScriptedFrameBuffer(0, 0, &bytes);
    ASSERT_NE(one, nullptr);
    // The frame is white apart from three words, so a dark picture can only come from the
    // replacement. All three words lie inside it: 221,184 bytes are 55,296 words.
    FillLuma(one, bytes, 235);
    for (size_t k : {100u, 1000u, 10000u}) PutWord(one, k, kLFGNoSignalWord);
    LFGScriptedEvent(0, 1);
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(Picture(0, &w, &h, &pixels));
    EXPECT_EQ(GetVideoInputBuffer(0)->width, 768);
    EXPECT_EQ(GetVideoInputBuffer(0)->height, 576);
    EXPECT_LT(pixels[0], 30) << "the black picture of 0x80208020";
    // A second sample inside the picture, 100 rows down and 400 bytes, or 100 pixels, to the
    // right, shows that more than the first pixel is black.
    EXPECT_LT(pixels[static_cast<size_t>(w) * 4 * 100 + 400], 30);

    // A 160 x 120 frame (38,400 bytes) has no word 10,000: the word there belongs to the other
    // buffer and must not make a real frame black.
    VideoInputOnOff(0, false);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "LFG/LFGInputTypeID", 0, static_cast<int32_t>(Id("NT30")));
    Start();
    Idle();
    one = LFGScriptedFrameBuffer(0, 0, &bytes);
    uint8_t* two = LFGScriptedFrameBuffer(0, 1, nullptr);
    ASSERT_TRUE(one && two);
    ASSERT_EQ(bytes, 38400u);
    FillLuma(one, bytes, 235);
    PutWord(one, 100, kLFGNoSignalWord);
    PutWord(one, 1000, kLFGNoSignalWord);
    // The small frame has 38,400 / 4 = 9,600 words, so word 10,000 counted from its start is word
    // 400 of the second buffer. Words 100 and 1,000 do carry the marker, which leaves this one to
    // decide the outcome.
    PutWord(two, 10000 - 9600, kLFGNoSignalWord);
    LFGScriptedEvent(0, 1);
    ASSERT_TRUE(Picture(0, &w, &h, &pixels));
    EXPECT_EQ(GetVideoInputBuffer(0)->width, 160);
    EXPECT_EQ(GetVideoInputBuffer(0)->height, 120);
    EXPECT_GT(pixels[0], 240) << "the frame as it came";
}

TEST_F(Boards, CaptureBoardConfigurationsAndCounters) {
    EXPECT_STREQ(LookupPhoenixConfigFromID(3).file, "sdipal.pcf") << "an id no row has";
    EXPECT_STREQ(LookupPhoenixConfigFromID(41).menuText, "1920x1080 hdsdi half frame rate");
    EXPECT_STREQ(GetPHXTypeName(6), "N/A");
    // The raw-pixels bit is added on the test's side, so the check holds whether or not the
    // function sets it. The same format gives the same 0x1C at the hand-over further down.
    EXPECT_EQ(PHXBufferFlags(0xC0020605, 0) | kBufferRawPixels, 0x1C);
    EXPECT_EQ(PHXBufferFlags(0xC0020600, 1) | kBufferRawPixels, 0x15);
    EXPECT_EQ(PHXBufferFlags(0xC0020600, 0), 0);

    SetBoardLibraryForTest(BoardLibrary::Scripted);
    ConfigFile("sdipal.pcf", "width 720\nheight 576\nformat 0xC0020605\n");
    UseKind(0, kSourceBoard, 0);
    // No row has id 3, so the start falls back to sdipal.pcf, the file written just above.
    GetPHXBoard(0)->configurationID = 3;
    Start();
    tMyApp& board = *GetPHXBoard(0);
    ASSERT_EQ(board.running.load(), 1);
    for (int i = 0; i < 3; ++i) PHXScriptedEvent(0, 1u << 12);
    for (int i = 0; i < 2; ++i) PHXScriptedEvent(0, 4);
    char text[256] = {};
    // Each kind of error has its own counter, and the texts follow one another without a
    // separator.
    EXPECT_STREQ(GetPHXError_s(0, text), "SYNC LOSS - 3FIFO OVERFLOW - 2");
    // Buffer-ready events grab only after an idle pass; the next pass hands the frame over.
    size_t bytes = 0;
    uint8_t* frame = PHXScriptedFrame(0, &bytes);
    ASSERT_NE(frame, nullptr);
    FillLuma(frame, bytes, 235);
    PHXScriptedEvent(0, 2);
    EXPECT_EQ(board.framesGrabbed.load(), 0u);
    Idle();
    PHXScriptedEvent(0, 2);
    Idle();
    EXPECT_EQ(board.framesHandedOver, 1u);
    EXPECT_EQ(board.lastHandOverFlags, 0x1C);
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(Picture(0, &w, &h, &pixels));
    EXPECT_EQ(GetVideoInputBuffer(0)->width, 720);
    EXPECT_GT(pixels[0], 240);
}

TEST_F(Boards, HalfFrameRateHandsOverEverySecondFrame) {
    SetBoardLibraryForTest(BoardLibrary::Scripted);
    ConfigFile("hdsdi1920.pcf", "width 1920 height 1080\n");
    UseKind(0, kSourceBoard, 0);
    GetPHXBoard(0)->configurationID = 41;
    Start();
    tMyApp& board = *GetPHXBoard(0);
    ASSERT_EQ(board.running.load(), 1);
    ASSERT_EQ(board.halfFrameRate, 1);
    // Arms the board: a buffer-ready event before the first idle pass would grab nothing and upset
    // the count of six.
    Idle();
    for (int i = 0; i < 6; ++i) {
        PHXScriptedEvent(0, 2);
        Idle();
    }
    // Six frames arrive, each followed by an idle pass, and 6 / 2 = 3 are handed over.
    EXPECT_EQ(board.framesHandedOver, 3u);
}

TEST_F(Boards, AFailedCaptureBoardStartReleasesTheBoardAndAMissingFileIsNamed) {
    SetBoardLibraryForTest(BoardLibrary::Scripted);
    UseKind(0, kSourceBoard, 0);
    // The capture has to surround the start, because the message about the missing file goes to
    // standard output. No configuration file has been written yet.
    testing::internal::CaptureStdout();
    Start();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("sdipal.pcf"), std::string::npos) << out;
    EXPECT_NE(out.find("missing"), std::string::npos) << out;
    EXPECT_EQ(GetPHXBoard(0)->cameraHandle, 0u);

    ConfigFile("sdipal.pcf", "width 720 height 576\n");
    // The failure applies to one start only: the later start succeeds without anything being
    // cleared.
    PHXScriptedFailNextStart(0);
    VideoInputOnOff(0, false);
    Start();
    EXPECT_EQ(GetPHXBoard(0)->running.load(), 0);
    EXPECT_EQ(GetPHXBoard(0)->cameraHandle, 0u) << "released";
    VideoInputOnOff(0, false);
    Start();
    EXPECT_EQ(GetPHXBoard(0)->running.load(), 1) << "the board starts again";
    VideoInputOnOff(0, false);
    EXPECT_EQ(GetPHXBoard(0)->cameraHandle, 0u) << "the stop releases it";
}

TEST_F(Boards, ShortAndOddBoardFramesAreClampedNotOverread) {
    // A 'yuvs' frame of odd width: four bytes for two pixels, the last column has none of its own.
    std::vector<uint8_t> odd(3 * 2 * 2, 0);
    FillLuma(odd.data(), 8, 235);  // the first pair of each row white
    FillLuma(odd.data() + 6, 4, 235);
    // The frame goes straight to the buffer, with no board or start involved. Its rows are 3 x 2 =
    // 6 bytes long, and the width of 3 comes out as 2, the whole pairs only.
    SetUppBufferMultiChanVideoInputTexture(0, odd.data(), kPixelFormatYUVS, 3, 2, kBufferRawPixels);
    EXPECT_EQ(GetVideoInputBuffer(0)->pictureWidth, 2);
    std::vector<uint8_t> one(2, 0);
    SetUppBufferMultiChanVideoInputTexture(1, one.data(), kPixelFormatYUVS, 1, 1, kBufferRawPixels);
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    EXPECT_FALSE(Picture(1, &w, &h, &pixels)) << "a frame one pixel wide holds no whole pixel pair";
}

// The type menus of the options list, chosen with the mouse in the window toolkit: the choice is
// the channel's board type, and the input restarts with it.
class BoardMenus : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        // The toolkit is set up first and torn down last, so the world and the registered windows
        // live entirely within it.
        ToolkitTest::SetUp();
        world = std::make_unique<orvtest::VideoWorld>(1);
        RegisterHudKit();
        RegisterControl();
        ResetFrameGrabberForTest();
        ResetCaptureBoardsForTest();
    }
    void TearDown() override {
        VideoInputOnOff(0, false);
        ResetFrameGrabberForTest();
        ResetCaptureBoardsForTest();
        ResetInputsHudForTests();
        InputsHudTabs().Clear();
        world.reset();
        ToolkitTest::TearDown();
    }
    // Presses at `at`, drags `down` pixels and releases there, then clicks `id` of the inputs
    // window for channel `channel` (the menu opens at the press).
    void ChooseFromMenu(long id, int32_t channel, int down) {
        const Point at{300, 300};
        // The first coordinate of a Point is the vertical one, so `down` moves the release towards
        // later menu rows.
        orvtest::ScriptPressDragRelease(at, Point{static_cast<short>(300 + down), 310});
        platform::TbEvent e;
        // Takes events only up to the press. The drag and the release stay queued for the menu,
        // which opens inside the click call below and reads them there.
        while (platform::NextEvent(e, 1) && e.what != platform::kEvMouseDown) {
        }
        MULTI_HUD_SCREENS window;
        HUDClickInputs(&window, 0, &e, id, channel, 0, nullptr);
    }
    std::unique_ptr<orvtest::VideoWorld> world;
};

TEST_F(BoardMenus, TheTypeMenusChooseATypeAndRestartTheInput) {
    MULTI_CHANNEL_INPUT& grabber = GetSGInputPanel(0)->capture.channels[0];
    grabber.on = 1;
    grabber.sourceKind = kSourceFrameGrabber;
    MULTI_CHANNEL_INPUT& board = GetSGInputPanel(0)->capture.channels[1];
    board.on = 1;
    board.sourceKind = kSourceBoard;
    SetVideoInputOn(0, 1);
    VideoInputOnOff(0, true);
    // The sixth frame-grabber type, "NTSC 160x120" (rows 18 high, the first under the press).
    ChooseFromMenu(16396, 0, 18 * 5);
    EXPECT_EQ(GetLFGChannel(0)->typeID, Id("NT30"));
    int32_t stored = 0;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "LFG/LFGInputTypeID", 0, 4, &stored))
        << "the restart's stop wrote it";
    EXPECT_EQ(static_cast<uint32_t>(stored), Id("NT30"));
    // The fourth capture-board configuration, "1920x1080 hdsdi" (id 10).
    ChooseFromMenu(17157, 1, 18 * 3);
    // The menu was used on channel 1 but the choice lands on board 0: channels and boards are
    // numbered separately, and this channel's board input was never set here.
    EXPECT_EQ(GetPHXBoard(0)->configurationID, 10);
    EXPECT_STREQ(GetPHXTypeName(0), "1920x1080 hdsdi");
}

}  // namespace
}  // namespace orv
