// The OSC controller: datagram parsing and its traces (good, malformed and hostile input), the
// actions on layers, mixes and presets, its settings, and the port driven by the real `oscsend`.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "control/osc.h"
#include "control/register.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/settings_read.h"
#include "devices/framework/control_panels.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "library/presets.h"
#include "support/engine_test_support.h"
#include "support/free_port.h"
#include "support/test_support.h"
#include "control_world.h"

namespace orv {
namespace {

// ---- Building datagrams ----

struct Bytes {
    std::vector<uint8_t> b;
    // Padding is worked out from the length of the whole buffer, so the buffer must be at a
    // multiple of 4 before the call. The twelve characters of /Layer/Int/3 and their zero make 13
    // bytes, padded to 16.
    Bytes& Text(const std::string& s) {  // NUL-terminated, padded to 4
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        while (b.size() % 4) b.push_back(0);
        return *this;
    }
    Bytes& Raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // OSC numbers are big-endian: the shifts 24, 16, 8 and 0 turn 0x01020304 into the bytes 01 02
    // 03 04 whatever the byte order of the machine.
    Bytes& U32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
        return *this;
    }
    Bytes& I(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Bytes& F(float f) {
        uint32_t u;
        // Copies the float's bits instead of converting its value, as OSC carries the bit pattern.
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    Bytes& Add(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
};

// The tags include their leading comma. The chain works on a temporary, and returning by value
// copies the bytes out before it goes.
Bytes Msg(const std::string& address, const std::string& tags) { return Bytes{}.Text(address).Text(tags); }
Bytes MsgF(const std::string& address, float f) { return Msg(address, ",f").F(f); }

// The header is 16 bytes: the padded name takes 8, then comes a time tag of 0 and 1, which in OSC
// means at once. Each element follows its size, so one 24-byte message makes a bundle of 16 + 4 +
// 24 = 44 bytes.
Bytes Bundle(const std::vector<Bytes>& elements) {
    Bytes out;
    out.Text("#bundle").U32(0).U32(1);
    for (const Bytes& e : elements) out.U32(static_cast<uint32_t>(e.b.size())).Add(e);
    return out;
}

// Parse hands a datagram to the parser by a direct call, so its effects can be checked as soon as
// it returns. Units, presets and layers belong to the whole program and are therefore reset on
// both sides of a test.
class OSCTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetControlWorld(app, 0);
        ResetOSCForTest();
        ResetPresetStore();
        // Trace lines stay off standard output in tests.
        SaveIntegerPreferences(kPrefsFixedSettings, "debug_OSC", 0);
    }
    void TearDown() override {
        ResetOSCForTest();
        ResetPresetStore();
        // Some tests lower the limit to 8 layers; this sets 32 again for the tests that follow.
        SetMaxOrvLayers(2, 32);
        orvtest::ClearControlWorld();
    }
    // Parses one datagram into unit 1; answers its trace after the time stamp.
    std::string Parse(const Bytes& d) { return Parse(d.b.data(), static_cast<long>(d.b.size())); }
    // The trace and the handled mark are both fetched from unit index 0. Cutting at the marker
    // removes the time stamp so that traces can be compared exactly; a trace without the marker
    // comes back whole, so a failed comparison shows it.
    std::string Parse(const uint8_t* data, long length) {
        ReceiveOSCRemoteCommand(data, length);
        std::string t = GetOSCLastTrace(0, &handled);
        const size_t at = t.find(" OSC{ len=");
        return at == std::string::npos ? t : t.substr(at);
    }
    static int32_t Controller(int layer, int parameter) {
        // Starts at the lowest integer so that a read which sets nothing cannot pass for a real
        // value.
        int32_t v = std::numeric_limits<int32_t>::min();
        GetOrvIIIParamForController(layer, parameter, &v, nullptr);
        return v;
    }
    static float Internal(int layer, int parameter) {
        return GetGLMovie(layer)->parameters[static_cast<size_t>(parameter)].value.load();
    }

    // This has to be declared before app, because members are initialised in order and app takes
    // its path from it.
    orvtest::TempDir dir;
    std::filesystem::path app = dir.path() / "app";
    bool handled = false;
};

// ---- Parsing and traces ----

TEST_F(OSCTest, TracesAreExactForMessagesBundlesAndDumps) {
    struct Row {
        const char* what;
        Bytes datagram;
        const char* trace;
        bool handled;
    };
    // The second element is a whole 24-byte message, but its size word says 6; 16 + 4 + 24 + 4 +
    // 24 gives the 72 in the trace.
    Bytes sizeSix = Bundle({MsgF("/Layer/Int/1", 10)});
    sizeSix.U32(6).Add(MsgF("/Layer/Int/2", 20));
    Bytes fifteen;
    // 4 + 4 + 3 + 4 bytes make 15, not a multiple of 4, so the datagram is dumped. The dump drops
    // leading zeros, so the bytes 01 02 03 04 print as 1234, and unprintable bytes become stars in
    // the text.
    fifteen.Raw("/abc").U32(0x01020304).Raw("xyz").U32(0x00FFFF00);
    fifteen.b.resize(15);
    const int32_t untouched = Controller(1, 7);
    // In the nested bundle the inner 44 bytes are read as a message: #bundle and its zero are the
    // address (8 bytes), the zero first word of the time tag is an empty tag string (4), and 32
    // bytes of data are left. The size 0xFFFFFFF0 is treated as unsigned; as a signed number it
    // would be -16 and would not look too large.
    const Row rows[] = {
        {"one float", MsgF("/Layer/Int/3", 127.9f),
         " OSC{ len=24- comSz=24 '/Layer/Int/3'- args ',f'- dSz=4 ',' f=127.900002 }\n", true},
        {"integer and string", Msg("/x", ",is").I(-5).Text("abc"),
         " OSC{ len=16- comSz=16 '/x'- args ',is'- dSz=8 ','i=-5 s=abc  }\n", false},
        {"header-only bundle", Bundle({}), " OSC{ len=16 }\n", false},
        {"bundle, second size 6", sizeSix,
         " OSC{ len=72- comSz=24 '/Layer/Int/1'- args ',f'- dSz=4 ',' f=10.000000"
         "Bad size count 6 in bundle (not a multiple of 4) }\n",
         true},
        {"15 bytes", fifteen, " OSC{ len=15OSC ?:2f616263123478797a0ffff0 /abc****xyz**** }\n", false},
        {"3 bytes", Bytes{}.Raw("/ab"), " OSC{ len=3OSC ?:2f6162 /ab }\n", false},
        {"empty", Bytes{}, " OSC{ len=0OSC ?:  }\n", false},
        {"no slash", Bytes{}.Text("abc"), " OSC{ len=4OSC ?:6162630 abc* }\n", false},
        {"bundle size past the end", Bytes{}.Text("#bundle").U32(0).U32(0).U32(8).U32(0),
         " OSC{ len=24Bad size count 8 in bundle (only 4 bytes left in entire bundle) }\n", false},
        {"bundle size 0xFFFFFFF0", Bytes{}.Text("#bundle").U32(0).U32(0).U32(0xFFFFFFF0).U32(0),
         " OSC{ len=24Bad size count 4294967280 in bundle (only 4 bytes left in entire bundle) }\n", false},
        {"nested bundle", Bundle({Bundle({MsgF("/Layer/Int/1", 9)})}),
         " OSC{ len=64- comSz=44 '#bundle'- args ''- dSz=32 }\n", false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Parse(r.datagram), r.trace) << r.what;
        EXPECT_EQ(handled, r.handled) << r.what;
    }
    EXPECT_EQ(Controller(0, 7), 10) << "the element before the bad size was acted on";
    EXPECT_EQ(Controller(1, 7), untouched) << "the element with the bad size was not";
    EXPECT_EQ(Controller(0, 7), 10) << "the nested bundle's message was not unpacked";
}

// The trace of every datagram is off unless "debug_OSC" is set, and then it is one line of the
// commands log per datagram; standard output stays empty either way (a show taking 1,000
// messages a second used to write 300 MB an hour there).
TEST_F(OSCTest, TheTraceIsOffByDefaultAndGoesToTheCommandsLogWhenAskedFor) {
    auto traceLines = [] {
        int n = 0;
        for (const std::string& line : CopyLogLines(findLog(kLogCommands)))
            if (line.find("OSC{ len=") != std::string::npos && line.find("'/Layer/Int/1'") != std::string::npos) ++n;
        return n;
    };
    struct Case {
        int setting;  // -1: no such key
        int logged;
    };
    LoadPreferencesFile(kPrefsFixedSettings);  // the shipped file, which has no such key
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{1, 1}}) {
        if (c.setting < 0) RemoveSavePreferences(kPrefsFixedSettings, "debug_OSC");
        else SaveIntegerPreferences(kPrefsFixedSettings, "debug_OSC", c.setting);
        ResetOSCForTest();  // the switch is read again at the next trace line
        // The log keeps the lines of earlier cases, so each case is judged by how far the count
        // rises.
        const int before = traceLines();
        ::testing::internal::CaptureStdout();
        Parse(MsgF("/Layer/Int/1", 10.0f));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.setting;
        EXPECT_EQ(traceLines() - before, c.logged) << c.setting;
    }
}

TEST_F(OSCTest, MalformedMessagesNeverReadPastTheirBytes) {
    struct Row {
        const char* what;
        Bytes datagram;
        int32_t arguments;
    };
    // Sixteen bytes, so the length is a proper multiple of 4 and the test turns on the terminating
    // zero alone.
    Bytes unterminated;  // an address that fills the datagram with no terminating zero
    unterminated.Raw("/Layer/Int/1abc");
    unterminated.b.push_back('d');
    Bytes noTagEnd = Bytes{}.Text("/Layer/Int/1").Raw(",fff");  // tags run to the end
    Bytes shortFloat = Msg("/Layer/Int/1", ",ff").F(3);         // second float missing
    Bytes shortDouble = Msg("/Layer/Int/1", ",d").F(3);         // 8 bytes asked, 4 there
    Bytes unterminatedString = Msg("/a", ",s").Raw("abcd");
    // The comma and 39 letters make 40 tags; with their zero they take 44 bytes, so the data
    // starts at 16 + 44 = 60, beyond the end of a tag string cut at 30. The values count up from
    // 1, so reading the first argument from the right place gives 1.
    Bytes forty = Msg("/Layer/Int/1", "," + std::string(39, 'f'));
    for (int i = 0; i < 39; ++i) forty.F(static_cast<float>(i + 1));
    Bytes twenty = Msg("/Layer/Int/1", "," + std::string(20, 'f'));
    for (int i = 0; i < 20; ++i) twenty.F(static_cast<float>(i + 1));
    const Row rows[] = {
        {"unterminated address", unterminated, 0},
        {"type tags without their end", noTagEnd, 0},
        {"float with no bytes left", shortFloat, 1},
        {"double with 4 bytes left", shortDouble, 0},
        {"unterminated string", unterminatedString, 1},
        {"40 tags: the first 30 after the comma", forty, 16},
        {"20 floats: the first 16", twenty, 16},
    };
    for (const Row& r : rows) {
        // A copy of exactly the datagram's size, so that a read past it is caught by the sanitizers.
        std::vector<uint8_t> exact(r.datagram.b);
        const std::string trace = Parse(exact.data(), static_cast<long>(exact.size()));
        EXPECT_NE(trace.find(" }\n"), std::string::npos) << r.what;
        size_t count = 0;
        // Arguments are counted from what the trace prints: one for each float and one for a
        // string. The double with too few bytes prints neither, hence its 0.
        for (size_t at = trace.find(" f="); at != std::string::npos; at = trace.find(" f=", at + 1)) ++count;
        count += trace.find("s=") != std::string::npos ? 1 : 0;
        EXPECT_EQ(static_cast<int32_t>(count), r.arguments) << r.what << ": " << trace;
    }
    // The 40-tag message still set its layer from its first float: arguments are found after the
    // whole tag string.
    EXPECT_EQ(Controller(0, 7), 1);
}

TEST_F(OSCTest, HugeDatagramsKeepTheTraceBounded) {
    std::vector<uint8_t> big(65000, 0xAB);  // neither message nor bundle: dumped
    std::string trace = Parse(big.data(), static_cast<long>(big.size()));
    EXPECT_LT(GetOSCLastTrace(0, nullptr).size(), static_cast<size_t>(kOSCTraceSize));
    EXPECT_EQ(trace.rfind(" OSC{ len=65000OSC ?:abab", 0), 0u);

    Bytes msg = MsgF("/Layer/Int/2", 77);
    // The tag string declares one float, so the added zeros are data without a tag; 77 is still
    // read from the first 4 bytes.
    msg.b.resize(65000, 0);  // a message with 64 kB of argument bytes: 512 of them are kept
    trace = Parse(msg);
    EXPECT_NE(trace.find("- dSz=512"), std::string::npos) << trace;
    EXPECT_EQ(Controller(1, 7), 77);
}

TEST_F(OSCTest, NumberAfterAPatternIsReadWithoutAFormatFromTheInput) {
    struct Row {
        const char* address;
        const char* pattern;
        int result;
        long value;
    };
    // Letter case and the leading slash do not affect the match. A minus sign is accepted, so
    // callers have to check the range themselves, and a number too large for 32 bits is held at
    // 2147483647.
    const Row rows[] = {
        {"/Layer/Int/3", "/Layer/Int/", 1, 3},
        {"/LAYER/int/12", "/Layer/Int/", 1, 12},
        {"/Layer/Int/-4", "/Layer/Int/", 1, -4},
        {"Layer/Int/5", "/Layer/Int/", 1, 5},
        {"/Layer/Size/2", "Layer/Size", 1, 2},
        {"/Layer/Int/x", "/Layer/Int/", 0, 0},
        {"/Layer/Int/", "/Layer/Int/", 0, 0},
        {"/Layer/Intensity/3", "/Layer/Int/", 0, 0},
        {"/Layer/Int/99999999999", "/Layer/Int/", 1, 2147483647},
        {"/Layer/%n%s/3", "/Layer/%n%s/", 1, 3},
        {"/Layer/Int/%d", "/Layer/Int/", 0, 0},
    };
    for (const Row& r : rows) {
        ONE_OSC_PACKET p{};
        // The address goes in as an argument of %s, so a %n or %d inside it is copied as plain
        // text.
        std::snprintf(p.address, sizeof p.address, "%s", r.address);
        long v = 0;
        EXPECT_EQ(GetSingleIntegerParameterFromEnd(&p, r.pattern, &v), r.result) << r.address;
        EXPECT_EQ(v, r.value) << r.address;
    }
}

// ---- Actions ----

TEST_F(OSCTest, LayerParametersByNameSpaceAndControllerPath) {
    // With 8 layers in use, number 9 is the first one past the end; its row watches index 7 to
    // show that the value does not land on the last layer instead.
    SetMaxOrvLayers(2, 8);
    constexpr int32_t kUnchanged = -99999;
    struct Row {
        const char* what;
        Bytes datagram;
        int layer, parameter;
        int32_t expected;  // controller scale
        bool handled;
    };
    const Row rows[] = {
        {"float truncated", MsgF("/Layer/Int/3", 127.9f), 2, 7, 127, true},
        {"lower case", MsgF("/layer/int/4", 33.5f), 3, 7, 33, true},
        {"integer argument sets its value", Msg("/Layer/Int/5", ",i").I(100), 4, 7, 100, true},
        {"red", MsgF("/Layer/R/1", 12), 0, 8, 12, true},
        {"slider", MsgF("/slider/2", 50), 1, 7, 50, true},
        {"x position", MsgF("/Layer/x/1", -300), 0, 14, -300, true},
        {"controller path", MsgF("/Layer/Size/2", 150), 1, 5, 150, true},
        {"layer 0", MsgF("/Layer/Int/0", 99), 0, 7, kUnchanged, false},
        {"past the layers in use", MsgF("/Layer/Int/9", 99), 7, 7, kUnchanged, false},
        {"no number", MsgF("/Layer/Int/x", 99), 0, 7, kUnchanged, false},
        {"no argument", Msg("/Layer/Int/6", ","), 5, 7, kUnchanged, false},
        {"NaN", MsgF("/Layer/Int/6", std::numeric_limits<float>::quiet_NaN()), 5, 7, kUnchanged, false},
        {"huge float held at the range", MsgF("/Layer/Int/7", 1e30f), 6, 7, 255, true},
        {"below the range", MsgF("/Layer/Int/7", -1e30f), 6, 7, 0, true},
        {"unknown address", MsgF("/Nothing/7", 5), 6, 7, kUnchanged, false},
    };
    for (const Row& r : rows) {
        // Read again for each row, because earlier rows have already moved some of these layers.
        const int32_t before = Controller(r.layer, r.parameter);
        Parse(r.datagram);
        EXPECT_EQ(handled, r.handled) << r.what;
        EXPECT_EQ(Controller(r.layer, r.parameter), r.expected == kUnchanged ? before : r.expected) << r.what;
    }
}

// A press is a float above 0, so 0.5 counts and 0 is a release. Addresses count from 1 and the
// queue from 0: /Preset/12 gives 11.
TEST_F(OSCTest, PresetsQueueOnlyOnAFloatPress) {
    struct Row {
        const char* what;
        Bytes datagram;
        int queued;  // preset number queued, or -1
    };
    const Row rows[] = {
        {"press", MsgF("/Preset/12", 1), 11},
        {"button", MsgF("/button/3", 0.5f), 2},
        {"release", MsgF("/Preset/12", 0), -1},
        {"integer press", Msg("/Preset/12", ",i").I(1), -1},
        {"preset 0", MsgF("/Preset/0", 1), -1},
        {"past the presets", MsgF("/Preset/100000", 1), -1},
        {"no argument", Msg("/Preset/4", ","), -1},
    };
    for (const Row& r : rows) {
        // Without a reset for each row, the queue count and the last activated preset could come
        // from an earlier row.
        ResetPresetStore();
        Parse(r.datagram);
        EXPECT_EQ(handled, r.queued >= 0) << r.what;
        ASSERT_EQ(GetPresetQueueCount(), r.queued >= 0 ? 1 : 0) << r.what;
        if (r.queued < 0) continue;
        // Parsing just queues the preset; this call takes it from the queue and activates it,
        // after which its number and source can be read.
        CheckForPresetCommandsMP();
        int16_t preset = -1, source = -1;
        ASSERT_TRUE(GetLastActivatedPreset(&preset, &source)) << r.what;
        EXPECT_EQ(preset, r.queued) << r.what;
        EXPECT_EQ(source, kPresetSourceOSC) << r.what;
    }
}

TEST_F(OSCTest, MixMembershipAndTuioCursor) {
    // Switches layer index 1 on in mix 1 beforehand. The message gives one argument per mix, and
    // the integer 0 in second place would switch this off if it were obeyed.
    SetOrvIIILayerOutputEnableFromGUI(1, 1, 1);
    Parse(Msg("/Layer/MixSelect/2", ",fif").F(1).I(0).F(0));
    EXPECT_TRUE(handled);
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(0, 1));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(1, 1)) << "an integer argument is skipped";
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(2, 1));
    Parse(Msg("/Layer/MixSelect/2", ",fff").F(1).F(0).F(1));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(0, 1));
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(1, 1));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(2, 1));
    // A layer number past the table does not wrap onto a real layer.
    Parse(Msg("/Layer/MixSelect/65537", ",f").F(1));
    EXPECT_FALSE(handled);
    // Number 65537 is index 65536, whose low 16 bits are 0, so a cut to 16 bits would have turned
    // on the first layer in mix 0.
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(0, 0));

    // The set form of a TUIO cursor has seven arguments: the word, a session number, the two
    // position values and three more floats.
    Parse(Msg("/tuio/2Dcur", ",sifffff").Text("set").I(5).F(0.25f).F(0.75f).F(0).F(0).F(0));
    EXPECT_FALSE(handled) << "cursor moves do not count as handled";
    EXPECT_FLOAT_EQ(Internal(0, 14), -0.25f);
    EXPECT_FLOAT_EQ(Internal(0, 15), -0.25f);
    Parse(Msg("/tuio/2Dcur", ",sifff").Text("set").I(5).F(0.9f).F(0.9f).F(0));  // not 7 arguments
    EXPECT_FLOAT_EQ(Internal(0, 14), -0.25f);
}

TEST_F(OSCTest, BundlesActOnEveryElement) {
    Parse(Bundle({MsgF("/Layer/Int/1", 11), Msg("/Layer/Int/2", ",i").I(22), MsgF("/Preset/5", 1)}));
    EXPECT_TRUE(handled);
    EXPECT_EQ(Controller(0, 7), 11);
    EXPECT_EQ(Controller(1, 7), 22);
    // Nothing has emptied the queue yet, so the bundle's preset is still waiting in it.
    EXPECT_EQ(GetPresetQueueCount(), 1);
}

// ---- Settings ----

TEST_F(OSCTest, SettingsSaveAtShutDownAndLoadBack) {
    SetNumOSCForTest(2);
    TheOSC[1].type = 42;
    TheOSC[1].inputPort.InputOutputType = 6;
    TheOSC[1].inputPort.UseSerialPort = 3;
    std::snprintf(TheOSC[1].inputPort.theSerialPortName, 256, "%s", "Sender");
    EXPECT_EQ(OSCMessages(5, nullptr), 0);  // the save message does nothing
    int32_t stored = 0;
    // Finding no stored value means that message 5 wrote nothing; message 2 below does the saving
    // and message 1 the loading.
    EXPECT_FALSE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "OSC/whichControllerDeviceType", 1, 4, &stored));
    OSCMessages(2, nullptr);
    // Clears the unit in memory so that the values checked after the load come from the store.
    TheOSC[1].type = 0;
    TheOSC[1].inputPort = SERIALDEVICE{};
    OSCMessages(1, nullptr);
    EXPECT_EQ(TheOSC[1].type, 42);
    EXPECT_EQ(TheOSC[1].inputPort.InputOutputType, 6);
    EXPECT_STREQ(TheOSC[1].inputPort.theSerialPortName, "Sender");
}

TEST_F(OSCTest, PanelActionsChooseTheUnitAndRedrawOnlyWhatChanged) {
    SetNumOSCForTest(3);
    EXPECT_EQ(OSCSetCurrentEdit(2, 2), 2);
    // Action 1 answers the current unit and ignores its 0; actions 2 and 3 choose one. Units count
    // from 0, so index 2 is titled Controller 3.
    EXPECT_EQ(OSCSetCurrentEdit(1, 0), 2);
    EXPECT_EQ(OSCPanelTitleText(), "OSC Controller 3");
    EXPECT_EQ(OSCSetCurrentEdit(3, 9), 2) << "held to the units in use";
    EXPECT_EQ(OSCSetCurrentEdit(3, -1), 0);
    EXPECT_EQ(OSCPortInfoText(), "Port 8020");

    EXPECT_EQ(OSCUpdateDisplayed(0), 0u);
    Parse(MsgF("/Layer/Int/1", 5));
    // Asking also clears the trace mark, so the result is kept in a variable and the next call
    // finds the mark gone.
    const uint32_t first = OSCUpdateDisplayed(0);
    EXPECT_TRUE(first & kOSCRedrawTrace);
    EXPECT_FALSE(OSCUpdateDisplayed(0) & kOSCRedrawTrace) << "a trace is redrawn once";
    EXPECT_FALSE(OSCUpdateDisplayed(0) & kOSCRedrawOutputLight) << "nothing was sent";
    EXPECT_EQ(OSCUpdateDisplayed(3), 0u);
}

// ---- The port, with the real sender ----

class OSCPortPeer : public OSCTest {
protected:
    void SetUp() override {
        OSCTest::SetUp();
        // Checked before a port is chosen or opened: a skip here ends SetUp, the test body does
        // not run, and TearDown still does.
        if (!orvtest::HaveProgram("oscsend")) GTEST_SKIP() << "oscsend (liblo-tools) is not installed";
        port = orvtest::FreeLoopbackPort(SOCK_DGRAM);
        // Address and port are saved before the init so that it starts with them; a free loopback
        // port keeps test runs from meeting on a fixed one.
        SaveCStringPreferences(kPrefsSettings, "OSC/bindAddress", "127.0.0.1");
        SaveIntegerPreferences(kPrefsSettings, "OSC/port", port);
        // The program's way in: the panel kind declares itself, its count is enabled, its init
        // function starts the device and the port.
        MakeOSCControllerWindow();
        SetNumberControlPanelDevices(kOSCPanelCode, 1);
        InitOSCController();
        ASSERT_EQ(GetOSCLocalPort(), port);
    }
    // Sends with oscsend and waits until the controller has parsed that many datagrams.
    void Send(const std::string& args, uint32_t count) {
        // The count passed in is the total since the port was opened, not the number sent by this
        // call, so successive calls pass 1, 2, 3 and so on. The command goes through the shell, so
        // special characters in the arguments would need quoting.
        const std::string cmd = "oscsend 127.0.0.1 " + std::to_string(port) + " " + args;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        for (int i = 0; i < 400 && !(TakeOSCNewDatagram(0) && parsed(count)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(parsed(count)) << cmd;
    }
    // The count shows that the datagram came in, and the closing brace that the trace text is
    // whole.
    bool parsed(uint32_t count) {
        const std::string t = GetOSCLastTrace(0, nullptr);
        return TheOSC[0].datagrams.load() >= count && t.find(" }\n") != std::string::npos;
    }
    uint16_t port = 0;
};

TEST_F(OSCPortPeer, OscsendDrivesLayersMixesAndPresets) {
    SetMaxOrvLayers(2, 8);
    Send("/Layer/Int/3 f 127.9", 1);
    EXPECT_EQ(Controller(2, 7), 127);
    EXPECT_NE(GetOSCLastTrace(0, nullptr).find("- comSz=24 '/Layer/Int/3'- args ',f'- dSz=4 ',' f=127.900002 }\n"),
              std::string::npos);
    Send("/layer/int/1 i 200", 2);
    EXPECT_EQ(Controller(0, 7), 200);
    const int32_t eighth = Controller(7, 7);
    Send("/Layer/Int/9 f 50", 3);
    EXPECT_EQ(Controller(7, 7), eighth);
    Send("/Layer/MixSelect/2 fff 1 0 1", 4);
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(0, 1));
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(1, 1));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(2, 1));
    Send("/Preset/12 f 1", 5);
    CheckForPresetCommandsMP();
    int16_t preset = -1, source = -1;
    ASSERT_TRUE(GetLastActivatedPreset(&preset, &source));
    EXPECT_EQ(preset, 11);
    EXPECT_EQ(source, kPresetSourceOSC);
    Send("/tuio/2Dcur sifffff set 5 0.25 0.75 0 0 0", 6);
    EXPECT_FLOAT_EQ(Internal(0, 14), -0.25f);
    Send("/Layer/Size/2 f 150", 7);
    EXPECT_EQ(Controller(1, 5), 150);
    ShutdownOSC();
    // A local port of 0 shows that the port is no longer open.
    EXPECT_EQ(GetOSCLocalPort(), 0);
}

// Datagrams that arrive during start-up wait in the port's buffer and act, in the order they
// came, once it is over: before, they set layers whose settings the start-up read then put back.
TEST_F(OSCPortPeer, DatagramsDuringStartUpActInOrderOnceItIsOver) {
    SetMaxOrvLayers(2, 8);
    const uint32_t before = TheOSC[0].datagrams.load();
    BeginStartUp();
    // Three values go to the same layer, so ending on 30 shows that the last one sent acted last.
    // Send cannot be used here, as it waits for the parse that start-up holds back.
    for (const char* value : {"10", "20", "30"}) {
        const std::string cmd = "oscsend 127.0.0.1 " + std::to_string(port) + " /Layer/Int/1 i " + value;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // Gives the port time to act too early; without the wait, an unchanged count would prove
    // nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(TheOSC[0].datagrams.load(), before);
    FinishStartUp();
    // The waiting datagrams are taken without a further call from here, so the test polls, for 400
    // times 5 ms or about 2 seconds at most.
    for (int i = 0; i < 400 && TheOSC[0].datagrams.load() < before + 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(TheOSC[0].datagrams.load(), before + 3);
    EXPECT_EQ(Controller(0, 7), 30);
    ShutdownOSC();
}

}  // namespace
}  // namespace orv
