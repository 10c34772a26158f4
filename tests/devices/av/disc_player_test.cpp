// The disc player device: the lines its cues make, and the device started the way the program
// starts it, one player on one end of a socat pair whose other end a python player
// (tests/peers/disc_player.py) or the test itself holds: one line in flight at a time, polling,
// the frame number as the cue lists' clock, locates, error replies, a silent player, a full queue.
#include "devices/av/disc_player.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/av/register.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "sequencer/seams.h"
#include "shell/startup.h"
#include "support/serial_device_fixture.h"

using namespace orv;

namespace {

THE_SEQ_CUE Cue(short unit, short command, int32_t frame = 0, int16_t flags = 0, int32_t stop = 0, int16_t speed = 0) {
    THE_SEQ_CUE c{};
    c.DeviceType = kLV4300Device;
    c.DeviceID = unit;
    c.Command = command;
    c.lData5 = frame;
    c.Data4 = flags;
    c.lData6 = stop;
    c.Data3 = speed;
    return c;
}

TEST(DiscPlayerLines, EachCueMakesItsLines) {
    struct Case {
        THE_SEQ_CUE cue;
        const char* lines;
    } cases[] = {
        {Cue(0, 4, 12345), "FR12345SE\r"},
        {Cue(0, 4, 0), "FR0SE\r"},
        {Cue(0, 4, -5), "FR0SE\r"},
        {Cue(0, 7, 1000, 4 | 8 | 1, 0, 60), "FR1000SE60SPMF\r"},
        {Cue(0, 7, 0, 1 | 0x10, 2000), "FR\rPL\r2000SM\r"},
        {Cue(0, 7, 5, 4 | 1 | 2), "FR5SEMR\r"},
        {Cue(0, 1), "ST\r"},
        {Cue(0, 13), "SA\r"},
        {Cue(0, 9), ""},
        {Cue(0, 14), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LV4300CueLines(c.cue), c.lines) << c.cue.Command;
}

// What a cue-list row shows right of the command: the frame, or the clip's summary.
TEST(DiscPlayerLines, RowsShowTheFrameOrTheClip) {
    struct Case {
        THE_SEQ_CUE cue;
        const char* detail;
    } cases[] = {
        {Cue(0, 4, 12345), "12345"},
        {Cue(0, 7, 1000, 4 | 8 | 1, 0, 60), "Goto 1000 Speed 60 Play"},
        {Cue(0, 7, 0, 1 | 2 | 0x10, 2000), "Stop 2000 Reverse"},
        {Cue(0, 7, 0, 0), "Edit \u2026 "},
        {Cue(0, 2), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LV4300CueDetail(c.cue), c.detail) << c.cue.Command << " " << c.cue.Data4;
}

class DiscPlayer : public orvtest::SerialDeviceTest {
protected:
    void SetUp() override {
        SerialDeviceTest::SetUp();
        ASSERT_TRUE(port_.Open(dir_.path(), "ttyLD", "farLD", false));
        InitDeviceList();
        PanelKinds().Clear();
        RegisterAVDevices();
        const PanelKindRow* row = PanelKinds().Find(kPanelLV4300);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kLV4300PanelKind, 2), 1);
        InitLV4300Device();
        ASSERT_EQ(GetNumLDVs(), 2);
        for (short p : {0, 1}) {
            ASSERT_TRUE(port_.Bind(GetLV4300OutputPort(p), GetLV4300InputPort(p)));
            ASSERT_EQ(GetLV4300InputPort(p)->InputOutputType, kPortSerial);
        }
        SetDiscModeFlags(0, 6);  // 30 fps
    }
    void ResetDevice() override { ResetLV4300ForTests(); }
    void StartPeer(const std::string& extra = "") {
        if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
        ASSERT_TRUE(peer_.Start("disc_player.py", "--port '" + port_.farPath() + "' " + extra, dir_.path() / "player.log"));
        InitRealTimeProcess();
    }
    std::string Log() const { return peer_.Log(); }
    std::vector<std::string> Lines() const { return peer_.Lines("RX "); }
    template <class F>
    static bool WaitFor(F done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static void Fire(THE_SEQ_CUE cue) { ProcessSequencerOutput(&cue); }
};

class DiscPlayerPeer : public DiscPlayer {};

TEST_F(DiscPlayerPeer, LinesGoOneAtATimeAndTheFrameIsTheListClock) {
    StartPeer("--frame 1830");
    Fire(Cue(0, 7, 0, 1 | 0x10, 2000));
    ASSERT_TRUE(WaitFor([&] { return Lines().size() >= 3; }, 5)) << Log();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"FR", "PL", "2000SM"}));
    // The log shows each line answered before the next went out.
    EXPECT_EQ(GetLV4300StatusText(0), "OK");

    // Polling: "?F" while idle; the frame 1830 at 30 fps is 0:01:01 and tick 0.
    SetLV4300Polling(0, true);
    ASSERT_TRUE(WaitFor([&] { return Log().find("RX ?F") != std::string::npos; }, 5)) << Log();
    ENCODED_SMPTE_FRAME t{-1, -1, -1, -1};
    ASSERT_TRUE(WaitFor([&] {
        ClockSeam().GetLDP4300Time(0, &t);
        return t.mins == 1;
    }, 5));
    EXPECT_EQ(t.hours, 0);
    EXPECT_EQ(t.secs, 1);
    EXPECT_EQ(t.frames, 0);
    SetDiscModeFlags(0, 5);  // 25 fps: 0:01:13, the first tick of frame 5
    ASSERT_TRUE(WaitFor([&] {
        ClockSeam().GetLDP4300Time(0, &t);
        return t.secs == 13;
    }, 5));
    EXPECT_EQ(t.mins, 1);
    EXPECT_EQ(t.frames, 24);
    EXPECT_EQ(ClockSeam().GetNumLDVs(), 2);
    SetLV4300Polling(0, false);
    SetDiscModeFlags(0, 6);

    // A locate to 0:01:01 and 60 ticks at 30 fps searches to frame 1845, once.
    const ENCODED_SMPTE_FRAME at{0, 1, 1, 60};
    ClockSeam().SetLDP4300CurrentTime(0, &at);
    ASSERT_TRUE(WaitFor([&] { return Log().find("RX FR1845SE") != std::string::npos; }, 5)) << Log();
    const size_t before = Lines().size();
    ClockSeam().SetLDP4300CurrentTime(0, &at);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::vector<std::string> after = Lines();
    size_t locates = 0;
    for (size_t i = before; i < after.size(); ++i) locates += after[i].rfind("FR", 0) == 0 ? 1 : 0;
    EXPECT_EQ(locates, 0u) << Log();
}

TEST_F(DiscPlayerPeer, AnErrorReplyShowsUntilTheNextCompletion) {
    StartPeer("--error 04");
    Fire(Cue(0, 2));
    ASSERT_TRUE(WaitFor([&] { return GetLV4300StatusText(0) == "Error 04"; }, 5)) << Log();
    Fire(Cue(0, 1));
    ASSERT_TRUE(WaitFor([&] { return GetLV4300StatusText(0) == "OK"; }, 5)) << Log();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"PL", "ST"}));
}

// Without the tick, pass by pass: a silent player holds the next line back for 241 passes; a
// line that does not fit the queue is refused whole, never cut.
TEST_F(DiscPlayer, ASilentPlayerTimesOutAndAFullQueueRefusesWholeLines) {
    const int far = orvtest::SocatPair::OpenFarEnd(port_.farPath());
    ASSERT_GE(far, 0);
    Fire(Cue(1, 4, 12345));
    Fire(Cue(1, 2));
    LV4300RealTimeProcess();
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 10, 2000), "FR12345SE\r");
    for (int pass = 0; pass < 241; ++pass) LV4300RealTimeProcess();
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 1, 200), "");
    LV4300RealTimeProcess();  // the wait ends
    LV4300RealTimeProcess();  // the next line goes
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 3, 2000), "PL\r");

    // 100 bytes of queue: eight 12-byte lines fit, the ninth and tenth are refused.
    for (int i = 0; i < 10; ++i) Fire(Cue(1, 4, 1000000 + i));
    EXPECT_EQ(GetLV4300RefusedLines(1), 2u);
    std::string sent;
    for (int n = 0; n < 12; ++n) {
        for (int pass = 0; pass < 243; ++pass) LV4300RealTimeProcess();
        sent += orvtest::SocatPair::ReadFor(far, 12, 50);
    }
    std::string expected;
    for (int i = 0; i < 8; ++i) expected += "FR" + std::to_string(1000000 + i) + "SE\r";
    EXPECT_EQ(sent, expected);
    // A unit above the count and the commands without lines do nothing.
    Fire(Cue(3, 1));
    Fire(Cue(1, 9));
    for (int pass = 0; pass < 243; ++pass) LV4300RealTimeProcess();
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 1, 200), "");
    ::close(far);
}

TEST_F(DiscPlayer, AGroupCueAddsEachMembersOffset) {
    const int far = orvtest::SocatPair::OpenFarEnd(port_.farPath());
    ASSERT_GE(far, 0);
    SetLV4300Group(0, {true, true}, {0, 100});
    Fire(Cue(2, 4, 500));
    LV4300RealTimeProcess();
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 18, 2000), "FR500SE\rFR600SE\r");
    char text[64];
    THE_SEQ_CUE group = Cue(2, 4);
    EXPECT_STREQ(LV4300DeviceString(&group, text), "Pioneer Group");
    ::close(far);
}

}  // namespace
