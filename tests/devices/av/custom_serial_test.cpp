// The custom serial device: the preset language as bytes, and the device started the way the
// program starts it, its unit bound to one end of a socat pseudo-terminal pair whose far end the
// test reads: cues, DMX levels and panel presses come out there as bytes; "http://" presets go to
// a python http.server instead; settings, stored records and the XML configuration round trip.
#include "devices/av/custom_serial.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/dmx_registry.h"
#include "core/lists.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/seam.h"
#include "core/xmldoc.h"
#include "devices/av/register.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/net/libcurl_queue.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "devices/framework/settings.h"
#include "sequencer/seams.h"
#include "shell/startup.h"
#include "support/free_port.h"
#include "support/popup_menus.h"
#include "support/serial_device_fixture.h"
#include "support/startup_log.h"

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

std::string Compile(const char* preset, int16_t data1 = 0, int16_t data2 = 0, const char* text = nullptr,
                    int16_t xLow = 0) {
    std::vector<uint8_t> out(kPresetCompileBufferSize);
    GEN_PRESET_VAR x, y;
    x.low = xLow;
    const size_t n = CompilePresetString(preset, data1, data2, text, x, y, out.data());
    return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

// The language, case by case: the string, the cue's x, x low, and the bytes it makes.
TEST(PresetLanguage, CompilesEachFormToItsBytes) {
    struct Case {
        const char* preset;
        int16_t data1;
        int16_t xLow;
        const char* bytes;
    } cases[] = {
        {"[1b]\"Q1*1!\"[0d]", 0, 0, "1B 51 31 2A 31 21 0D"},
        {"[903040803000]", 0, 0, "90 30 40 80 30 00"},
        {"\"abc\"", 0, 0, "61 62 63"},
        {"abc", 0, 0, ""},
        {"[1]", 0, 0, ""},
        {"[123]", 0, 0, "12"},
        {"[0A 0B]", 0, 0, "0A 00"},
        {"\"a[41]b", 0, 0, "61 41"},
        {"[X]", 300, 0, "2C"},
        {"[3X]", 17, 0, "31"},
        {"[02X03]", 5, 10, "02 0F 03"},
        {"[nN]", 0, 0, "00"},
        {"[fN]", 0, 0, "F0"},
        {"HTTP://127.0.0.1/x", 0, 0, ""},
        {"\"unclosed", 0, 0, "75 6E 63 6C 6F 73 65 64"},
        {"[zz]", 0, 0, "00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(Compile(c.preset, c.data1, 0, nullptr, c.xLow)), c.bytes) << c.preset;
}

TEST(PresetLanguage, CueTextAndLongInputStopAtTheBufferSize) {
    const std::string text(40000, 'k');
    const std::string out = Compile("[S]", 0, 0, text.c_str());
    EXPECT_EQ(out.size(), kPresetCompileBufferSize);
    EXPECT_EQ(out, std::string(kPresetCompileBufferSize, 'k'));
    // 100,000 characters of literal: cut, no overrun.
    const std::string huge = "\"" + std::string(100000, 'q');
    EXPECT_EQ(Compile(huge.c_str()).size(), kPresetCompileBufferSize);
    EXPECT_EQ(Compile("[S]", 0, 0, nullptr), "");
}

TEST(URLMasking, CredentialsAreHiddenAndAStarredPasswordKeepsTheStoredOne) {
    EXPECT_EQ(MaskURLCredentials("http://user1:bluefrost@host/cgi?a=b@c"), "http://****:****@host/cgi?a=b@c");
    EXPECT_EQ(MaskURLCredentials("http://user1@host/"), "http://****@host/");
    EXPECT_EQ(MaskURLCredentials("http://host/a@b"), "http://host/a@b");
    EXPECT_EQ(MaskURLPassword("http://user1:bluefrost@host/x"), "http://user1:****@host/x");
    EXPECT_EQ(RestoreURLPassword("http://u:****@other/y", "http://u:bluefrost@host/x"), "http://u:bluefrost@other/y");
    EXPECT_EQ(RestoreURLPassword("http://u:new@host/x", "http://u:old@host/x"), "http://u:new@host/x");
    // The queue's own refusal line shows the address masked too.
    ShutdownLibCURLServer();
    EXPECT_EQ(LibCURLQueueUpRequest("http://user1:bluefrost@127.0.0.1:9/x"), 0);
    bool refused = false;
    for (const std::string& line : CopyLogLines(findLog(kLogOrvws))) {
        EXPECT_EQ(line.find("bluefrost"), std::string::npos) << line;
        if (line.find("http://****:****@127.0.0.1:9/x") != std::string::npos) refused = true;
    }
    EXPECT_TRUE(refused);
}

class CustomSerial : public orvtest::SerialDeviceTest {
protected:
    void SetUp() override {
        SerialDeviceTest::SetUp();
        ASSERT_TRUE(port_.Open(dir_.path(), "ttyGen", "farGen"));

        // The program's way in: the library registers the kind's maker, the maker declares it,
        // three units are enabled and the init function starts the device.
        InitDeviceList();
        PanelKinds().Clear();
        RegisterAVDevices();
        const PanelKindRow* row = PanelKinds().Find(kPanelGenSerial);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kGenSerialPanelKind, 3), 1);
        InitGenSerialDevice();
        ASSERT_EQ(GetNumGenSerial(), 3);
        ASSERT_TRUE(IsDeviceRegistered(kGenSerialDevice));
        BindToPair(0);
    }
    void TearDown() override {
        orv::StopRealTimeProcess();
        ShutdownLibCURLServer();
        SerialDeviceTest::TearDown();
    }
    void ResetDevice() override { ResetGenSerialForTests(); }

    void BindToPair(short unit) { ASSERT_TRUE(port_.Bind(GetGenSerialOutputPort(unit), GetGenSerialInputPort(unit))); }

    static void Fire(short unit, int16_t command, int16_t data1 = 0, int16_t data2 = 0, char* text = nullptr) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kGenSerialDevice;
        cue.DeviceID = unit;
        cue.Command = command;
        cue.Data1 = data1;
        cue.Data2 = data2;
        cue.Macro2_s = text;
        ProcessSequencerOutput(&cue);
        cue.Macro2_s = nullptr;
    }

    // What the far end has received: waits for `want` bytes, or a quiet spell when want is 0.
    std::string Received(size_t want, int ms = 3000) { return want == 0 ? port_.Quiet() : port_.Read(want, ms); }
};

TEST_F(CustomSerial, PresetsReachThePeerAsTheirBytes) {
    ASSERT_TRUE(SetGenSerialPreset(0, 0, "Extron 1 to 1", "[1b]\"Q1*1!\"[0d]"));
    ASSERT_TRUE(SetGenSerialPreset(0, 1, "notes", "[903040803000]"));
    ASSERT_TRUE(SetGenSerialPreset(0, 2, "x", "[02X03]"));
    GEN_PRESET_VAR x{1, 10, 20}, y{};
    ASSERT_TRUE(SetGenSerialPresetOptions(0, 2, 0, x, y));
    Fire(0, 2);
    EXPECT_EQ(Hex(Received(7)), "1B 51 31 2A 31 21 0D");
    Fire(0, 3);
    EXPECT_EQ(Hex(Received(6)), "90 30 40 80 30 00");
    Fire(0, 4, 5);
    EXPECT_EQ(Hex(Received(3)), "02 0F 03");
    // Nothing for: Command 0, 1 and 12, unit 60, a preset without string, a negative unit.
    Fire(0, 0);
    Fire(0, 1);
    Fire(0, 12);
    Fire(60, 2);
    Fire(-1, 2);
    Fire(0, 11);
    EXPECT_EQ(Received(0), "");
}

TEST_F(CustomSerial, WritesToAPortWhoseFarEndIsGoneAreRefusedAndLoggedOnce) {
    ASSERT_TRUE(SetGenSerialPreset(0, 0, "one", "\"1\""));
    auto refusals = [] { return static_cast<int>(orvtest::StartupLogLinesWith("Serial port \"ttyGen\": write refused").size()); };
    port_.EndPair();  // socat ends: the line is gone
    const int before = refusals();
    for (int i = 0; i < 5; ++i) Fire(0, 2);
    EXPECT_EQ(refusals(), before + 1);
    EXPECT_EQ(IspDeviceActive(GetGenSerialOutputPort(0)), 0) << "a refused write does not light the port";
}

TEST_F(CustomSerial, ALongCueTextGoesOutWholeAndUninterleaved) {
    ASSERT_TRUE(SetGenSerialPreset(0, 0, "text", "[S]"));
    ASSERT_TRUE(SetGenSerialPreset(0, 1, "mark", "\"#\""));
    std::string text(40000, 'k');
    InitRealTimeProcess();  // the tick pushes on what the line could not take at once
    // Another thread fires a short preset while the long one is being sliced: its byte comes
    // before or after the 32,768 bytes, never among them.
    std::atomic<bool> go{false}, done{false};
    size_t shorts = 0;
    std::thread other([&] {
        while (!go.load()) std::this_thread::yield();
        while (!done.load() || shorts < 5) {
            Fire(0, 3);
            ++shorts;
        }
    });
    go.store(true);
    Fire(0, 2, 0, 0, text.data());
    done.store(true);
    other.join();
    const std::string got = Received(kPresetCompileBufferSize + shorts, 10000);
    ASSERT_EQ(got.size(), kPresetCompileBufferSize + shorts);
    const size_t first = got.find('k');
    ASSERT_NE(first, std::string::npos);
    EXPECT_TRUE(got.compare(first, kPresetCompileBufferSize, std::string(kPresetCompileBufferSize, 'k')) == 0)
        << "a short send came out between the slices of the long one";
}

TEST_F(CustomSerial, DMXLevelsFirePresetsOncePerChange) {
    for (int p = 0; p < kGenSerialPresets; ++p) {
        char s[16];
        std::snprintf(s, sizeof s, "[%02X]", p + 1);
        ASSERT_TRUE(SetGenSerialPreset(0, p, nullptr, s));
    }
    uint8_t universe[512] = {};
    auto level = [&](uint8_t v) {
        universe[7] = v;
        DMXInputDeviceDoInputData(kGenSerialDMXInputKey, kGenSerialDevice, 0, 7, universe);
    };
    // 0, 4, 5, 6, 30, 31, 255 select clear, clear, 1, 1, 1, 2, 10 (each sent once on change).
    for (uint8_t v : {0, 4, 5, 6, 30, 31, 255}) level(v);
    EXPECT_EQ(Hex(Received(3)), "01 02 0A");
    // Held at 100: preset 4 once; back to 0 and to 100 again: once more; 110: preset 5.
    for (int i = 0; i < 20; ++i) level(100);
    level(0);
    level(100);
    level(110);
    EXPECT_EQ(Hex(Received(3)), "04 04 05");
    EXPECT_EQ(Received(0), "");
    // Units that are not enabled are ignored.
    EXPECT_EQ(DMXInputDeviceDoInputData(kGenSerialDMXInputKey, kGenSerialDevice, 5, 7, universe), 0);
    EXPECT_EQ(GenSerialDMXInputCommand(-1, 200), 0);
}

TEST_F(CustomSerial, OptionClickFiresThePresetOnTheNextTickAndAPlainClickOpensTheEditor) {
    ASSERT_TRUE(SetGenSerialPreset(0, 2, "three", "\"3\""));
    InitRealTimeProcess();
    EXPECT_EQ(GenSerialPresetButtonClick(0, 3, false), 2);
    EXPECT_EQ(Received(0), "");
    EXPECT_EQ(GenSerialPresetButtonClick(0, 3, true), 1);
    EXPECT_EQ(Received(1), "3");

    // The editor: an example replaces name and string at once; Send uses the field as typed.
    GEN_PRESET_EDITOR editor = OpenGenSerialPresetEditor(0, 4);
    int powerOn = -1;
    const auto& rows = InbuiltPresetStrings();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == "Power On") powerOn = static_cast<int>(i);
    ASSERT_GE(powerOn, 0);
    EXPECT_FALSE(ChoosePresetExample(&editor, 0));  // a heading
    ASSERT_TRUE(ChoosePresetExample(&editor, powerOn));
    std::optional<GEN_DEVICE> d = FindThisDeviceFromIndex(0);
    EXPECT_EQ(d->presets[4].name.value_or(""), "Power On");
    EXPECT_EQ(d->presets[4].string.value_or(""), "[020000000002]");
    editor.stringField = "\"typed\"";
    SendFromPresetEditor(editor);
    EXPECT_EQ(Received(5), "typed");
}

// The cue-list cells: the unit and preset menus, popped up by the device framework as in the
// program on an offscreen toolkit, answered by a person's press, drag and release.
class CustomSerialMenus : public orvtest::WithPopUpMenus<CustomSerial> {};

TEST_F(CustomSerialMenus, CueCellsChooseTheUnitAndThePreset) {
    ASSERT_TRUE(SetGenSerialDeviceName(2, "Projector"));
    ASSERT_TRUE(SetGenSerialPreset(2, 4, "Power On", "[020000000002]"));
    THE_SEQ_CUE cue{};
    cue.DeviceType = kGenSerialDevice;
    cue.Command = 2;
    ChooseRowsBelow(2);  // unit 1 is checked under the pointer: the third unit
    EXPECT_EQ(GetEditType(1, &cue, nullptr), 4);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1 Device 1", "2 Device 2", "3 Projector"}));
    EXPECT_EQ(cue.DeviceID, 2);
    ChooseRowsBelow(4);  // preset 1 is checked: the fifth
    EXPECT_EQ(GetEditType(2, &cue, nullptr), 4);
    ASSERT_EQ(Shown().size(), 10u);
    EXPECT_EQ(Shown()[4], "Preset  5 Power On");
    EXPECT_EQ(cue.Command, 6);
    ChooseRowsBelow(30);  // released below the menu: dismissed, nothing changes
    EXPECT_EQ(GetEditType(2, &cue, nullptr), 4);
    EXPECT_EQ(cue.Command, 6);
    char text[64];
    EXPECT_STREQ(GetCommandString(&cue, text), "Preset 5");
    EXPECT_STREQ(GetDeviceString(&cue, text), "zCustom Serial 3");
}

TEST(PresetExamples, TheTableHoldsItsGroupsAndNoPasswordOfItsOwn) {
    const auto& rows = InbuiltPresetStrings();
    EXPECT_EQ(rows.size(), 106u);
    int headings = 0;
    for (const auto& r : rows) headings += r.string ? 0 : 1;
    EXPECT_EQ(headings, 12);
    const std::vector<std::string> items = PresetExampleMenuItems();
    ASSERT_EQ(items.size(), rows.size());
    EXPECT_EQ(items[1], "Extron 1 to 1  ---   '[1b]\"Q1*1 \"[0d]'");
    auto find = [&](const char* name) -> std::string {
        for (const auto& r : rows)
            if (r.name == name && r.string) return *r.string;
        return "";
    };
    EXPECT_EQ(find("Lamp ON proj 1"), "[02414430313B504F4E03]");
    EXPECT_EQ(find("Shutter Close proj 4"), "[02414430343B4F53483A3103]");
    EXPECT_EQ(find("IR Standby 4- Douse AND strike lamp - caution"), "[FE04300E42FF]");
    EXPECT_EQ(find("Connect Output 1 to Input 2"), "[EE0102]");
}

// The HTTP form: python's http.server logs the GET; our log masks user and password; the port
// gets nothing.
class CustomSerialPeer : public CustomSerial {};

TEST_F(CustomSerialPeer, AnHttpPresetIsFetchedAndLoggedMasked) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const uint16_t port = orvtest::FreeLoopbackPort(SOCK_STREAM);
    const std::string serverLog = (dir_.path() / "http.log").string();
    const pid_t server = ::fork();
    if (server == 0) {
        const int fd = ::open(serverLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::chdir(dir_.str().c_str());
        const std::string p = std::to_string(port);
        ::execlp("python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", p.c_str(), nullptr);
        ::_exit(127);
    }
    // Wait until it answers.
    for (int i = 0; i < 200; ++i) {
        if (orvtest::ReadFile(serverLog).find("Serving HTTP") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    const std::string url = "http://user1:bluefrost@127.0.0.1:" + std::to_string(port) + "/cgi-bin/proj_ctl.cgi?key=pow_on";
    ASSERT_TRUE(SetGenSerialPreset(0, 0, "lamp on", url.c_str()));
    Fire(0, 2);
    bool fetched = false;
    for (int i = 0; i < 200 && !fetched; ++i) {
        fetched = orvtest::ReadFile(serverLog).find("GET /cgi-bin/proj_ctl.cgi?key=pow_on") != std::string::npos;
        if (!fetched) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ::kill(server, SIGTERM);
    int status = 0;
    ::waitpid(server, &status, 0);
    EXPECT_TRUE(fetched) << orvtest::ReadFile(serverLog);
    bool logged = false;
    for (const std::string& line : CopyLogLines(findLog(kLogCommands))) {
        EXPECT_EQ(line.find("bluefrost"), std::string::npos) << line;
        EXPECT_EQ(line.find("user1"), std::string::npos) << line;
        if (line.find("Custom Serial 1 (1 ) http http://****:****@127.0.0.1") != std::string::npos) logged = true;
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(Received(0), "");
}

// Settings: preference keys round trip; older records are read only at their exact sizes.
TEST_F(CustomSerial, SettingsRoundTripAndOlderRecordsOfTheRightSizeOnly) {
    ASSERT_TRUE(SetGenSerialPreset(1, 3, "Name|with bar", "\"a,b\"[0d]"));
    SendDeviceMessage(kGenSerialDevice, kDeviceMsgSaveSettings, nullptr);
    ASSERT_TRUE(SetGenSerialPreset(1, 3, "changed", "changed"));
    SendDeviceMessage(kGenSerialDevice, kDeviceMsgLoadSettings, nullptr);
    std::optional<GEN_DEVICE> d = FindThisDeviceFromIndex(1);
    EXPECT_EQ(d->presets[3].name.value_or(""), "Name|with bar");
    EXPECT_EQ(d->presets[3].string.value_or(""), "\"a,b\"[0d]");

    // Unit 2 has no keys: its 'GnSP' records are read when 528 bytes long, else ignored.
    auto preset = [](const char* name, const char* string, size_t size) {
        auto block = std::make_unique<std::vector<uint8_t>>(size, 0);
        if (size >= 528) {
            (*block)[0] = 1;  // x used
            PutLE16(block->data() + 4, 7);
            std::memcpy(block->data() + 16, name, std::strlen(name));
            std::memcpy(block->data() + 272, string, std::strlen(string));
        }
        return block;
    };
    RemoveSavePreferences(kPrefsSettings, "GenSerial/string/2/0");
    RemoveSavePreferences(kPrefsSettings, "GenSerial/string/2/1");
    RemoveSavePreferences(kPrefsSettings, "GenSerial/name/2/0");
    RemoveSavePreferences(kPrefsSettings, "GenSerial/name/2/1");
    UpdateSettingsResource(preset("old", "[41]", 528), SettingsType("GnSP"), 2200);
    UpdateSettingsResource(preset("bad", "[42]", 529), SettingsType("GnSP"), 2201);
    // 'GenS': two port images of 348 bytes, the output second, naming the pair's port.
    auto ports = std::make_unique<std::vector<uint8_t>>(696, 0);
    PutLE16(ports->data() + 348 + 2, kPortSerial);
    std::memcpy(ports->data() + 348 + 92, "ttyGen", 6);
    UpdateSettingsResource(std::move(ports), SettingsType("GenS"), 2002);
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(695, 0), SettingsType("GenS"), 2001);
    for (short u : {1, 2}) {
        for (const char* key : {"SerialPort/DeviceType", "SerialPort/InputOutputType", "SerialPort/DeviceRegisterID",
                                "SerialPort/UseSerialPort", "SerialPort/MidiChannel", "SerialPort/uniqueID",
                                "SerialPort/theSerialPortName"}) {
            char k[128];
            std::snprintf(k, sizeof k, "%s/%d/%d", key, static_cast<int>(SettingsType("GenS")), u);
            RemoveSavePreferences(kPrefsSettings, k);
        }
    }
    GetGenSerialOutputPort(1)->InputOutputType = kPortOff;
    SendDeviceMessage(kGenSerialDevice, kDeviceMsgLoadSettings, nullptr);
    d = FindThisDeviceFromIndex(2);
    EXPECT_EQ(d->presets[0].name.value_or(""), "old");
    EXPECT_EQ(d->presets[0].string.value_or(""), "[41]");
    EXPECT_EQ(d->presets[0].x.low, 7);
    EXPECT_FALSE(d->presets[1].string.has_value());
    EXPECT_EQ(GetGenSerialOutputPort(2)->InputOutputType, kPortSerial);
    EXPECT_EQ(GetGenSerialOutputPort(1)->InputOutputType, kPortOff);
    Fire(2, 2);
    EXPECT_EQ(Hex(Received(1)), "41");
}

TEST_F(CustomSerial, BindingExtendsAShortListAndLeavesALongOneUnbound) {
    std::vector<GEN_DEVICE> one(1);
    one[0].name = "mine";
    ReplaceGenDeviceList(one);
    EXPECT_EQ(GenDeviceListCount(), 3u);
    EXPECT_EQ(FindThisDeviceFromIndex(0)->name.value_or(""), "mine");
    EXPECT_EQ(FindThisDeviceFromIndex(1)->name.value_or(""), "Device 2");
    EXPECT_EQ(FindThisDeviceFromIndex(2)->name.value_or(""), "Device 3");
    EXPECT_EQ(FindThisDeviceFromIndex(2)->presets.size(), 10u);
    std::vector<GEN_DEVICE> five(5);
    for (int i = 0; i < 5; ++i) five[static_cast<size_t>(i)].name = "d" + std::to_string(i + 1);
    ReplaceGenDeviceList(five);
    EXPECT_EQ(GenDeviceListCount(), 5u);
    EXPECT_EQ(FindThisDeviceFromIndex(2)->name.value_or(""), "d3");
    EXPECT_FALSE(FindThisDeviceFromIndex(3).has_value());
    EXPECT_EQ(GenDeviceMenuItems(), (std::vector<std::string>{"1 d1", "2 d2", "3 d3"}));
    EXPECT_EQ(GenPresetMenuItems(0)[0], "Preset  1 ");
}

// The XML configuration: written with the stored password as stars; applying a document with
// only device 2 changes only unit 2, keeps the stored password behind "****", and sets every
// unit's redraw flag.
long GenSerialConfigOwner(short message, APP_PREFS_FILES* row) {
    DEVICE_MESSAGE_ARGS args;
    args.context = row;
    if (message == kXmlOwnerRead) SendDeviceMessage(kGenSerialDevice, kDeviceMsgApplyConfig, &args);
    if (message == kXmlOwnerWrite) SendDeviceMessage(kGenSerialDevice, kDeviceMsgWriteConfig, &args);
    return 0;
}

TEST_F(CustomSerial, XMLConfigurationWritesAndAppliesOneDevice) {
    ASSERT_TRUE(SetGenSerialDeviceName(1, "Projector"));
    ASSERT_TRUE(SetGenSerialPreset(1, 0, "lamp on", "http://user1:bluefrost@projaddress/cgi?key=pow_on"));
    ASSERT_TRUE(SetGenSerialPreset(0, 0, "keep", "[01]"));
    APP_PREFS_FILES* row = GetPreferencesFile(kPrefsTestSaveXML);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(SaveXMLPrefs(0, 0, kPrefsTestSaveXML, GenSerialConfigOwner));
    const std::string written = orvtest::ReadFile(row->url);
    EXPECT_NE(written.find("<customserial version=\"0.1\">"), std::string::npos) << written;
    EXPECT_NE(written.find("\t<device index=\"1\" port=\"serial/ttyGen\" name=\"Device 1\">"), std::string::npos)
        << written;
    EXPECT_NE(written.find("<preset index=\"1\" name=\"lamp on\"><string>http://user1:****@projaddress/cgi?key=pow_on"
                           "</string></preset>"),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("bluefrost"), std::string::npos);

    // Apply: only device 2, with the starred password and a new port name.
    std::ofstream(row->url) << "<prefs><customserial><device index=\"2\" name=\"Screen\" port=\"serial/ttyGen\">"
                               "<preset index=\"1\" name=\"on\"><string>http://user1:****@projaddress/cgi?key=on"
                               "</string></preset><preset index=\"3\" name=\"three\"><string>\"3\"</string></preset>"
                               "</device></customserial></prefs>";
    LoadXMLPrefs(0, 0, kPrefsTestSaveXML, GenSerialConfigOwner);
    EXPECT_EQ(FindThisDeviceFromIndex(1)->name.value_or(""), "Screen");
    EXPECT_EQ(FindThisDeviceFromIndex(1)->presets[0].string.value_or(""),
              "http://user1:bluefrost@projaddress/cgi?key=on");
    EXPECT_EQ(FindThisDeviceFromIndex(1)->presets[2].name.value_or(""), "three");
    EXPECT_EQ(FindThisDeviceFromIndex(0)->name.value_or(""), "Device 1");
    EXPECT_EQ(FindThisDeviceFromIndex(0)->presets[0].string.value_or(""), "[01]");
    EXPECT_EQ(GetGenSerialOutputPort(1)->InputOutputType, kPortSerial);
    EXPECT_STREQ(GetGenSerialOutputPort(1)->theSerialPortName, "ttyGen");
    for (short u = 0; u < 3; ++u) EXPECT_TRUE(GetGenSerialRedrawFlag(u, true)) << u;
    Fire(1, 4);
    EXPECT_EQ(Received(1), "3");
}

// Long preset texts are stored and read back whole, however long: none is cut to a read buffer
// or dropped (and then saved back cut or empty), and a written configuration document that
// cannot hold one leaves it out, so applying the document keeps the stored text.
TEST_F(CustomSerial, LongPresetTextsSurviveSaveLoadSaveAndAConfigurationRoundTrip) {
    for (const size_t length : {size_t{16383}, size_t{16384}, size_t{65534}, size_t{65535}, size_t{65536}, size_t{200000}}) {
        const std::string text = "\"" + std::string(length - 6, 'x') + "\"[0d]";
        ASSERT_EQ(text.size(), length);
        ASSERT_TRUE(SetGenSerialPreset(0, 2, "long", text.c_str()));
        // Saved, loaded, saved again (what was loaded) and loaded again: still the whole text.
        for (int round = 0; round < 2; ++round) {
            SendDeviceMessage(kGenSerialDevice, kDeviceMsgSaveSettings, nullptr);
            ASSERT_TRUE(SetGenSerialPreset(0, 2, "changed", "changed"));
            SendDeviceMessage(kGenSerialDevice, kDeviceMsgLoadSettings, nullptr);
        }
        EXPECT_TRUE(FindThisDeviceFromIndex(0)->presets[2].string.value_or("") == text) << length;
    }

    const std::string text = "\"" + std::string(20000, 'y') + "\"";
    ASSERT_TRUE(SetGenSerialPreset(0, 2, "long", text.c_str()));
    APP_PREFS_FILES* row = GetPreferencesFile(kPrefsTestSaveXML);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(SaveXMLPrefs(0, 0, kPrefsTestSaveXML, GenSerialConfigOwner));
    const std::string written = orvtest::ReadFile(row->url);
    EXPECT_NE(written.find("<preset index=\"3\" name=\"long\"></preset>"), std::string::npos) << written.substr(0, 400);
    LoadXMLPrefs(0, 0, kPrefsTestSaveXML, GenSerialConfigOwner);
    EXPECT_TRUE(FindThisDeviceFromIndex(0)->presets[2].string.value_or("") == text);
    EXPECT_EQ(FindThisDeviceFromIndex(0)->presets[2].name.value_or(""), "long");
}

}  // namespace

// The device list's show-file lines: what a device and a preset write, and what reading such
// lines back (a load that replaces the list, and one that merges) makes of the units.
TEST_F(CustomSerial, DeviceListLinesWriteAndReadBack) {
    char line[kListLineBufferSize];
    GEN_DEVICE device;
    device.number = 5;
    device.name = "Projector";
    ASSERT_EQ(GenDeviceDataToText(kListMsgElementText, line, &device), 1);
    EXPECT_STREQ(line, "5,0,Projector,");
    device.name.reset();
    GenDeviceDataToText(kListMsgElementText, line, &device);
    EXPECT_STREQ(line, "5,0,*,");
    device.flags = 2;
    EXPECT_EQ(GenDeviceDataToText(kListMsgElementText, line, &device), 0) << "kept out of the file";

    GEN_PRESET preset;
    preset.name = "Power On";
    preset.string = "[020000000002]";
    preset.flags = 2;
    preset.x = GEN_PRESET_VAR{1, 10, 20};
    ASSERT_EQ(GenDeviceDataToText(kListMsgSubElementText, line, &preset), 1);
    EXPECT_STREQ(line, "Power On,[020000000002],2,ABAAAAAAAKAABEAAAAAAAAAAAAAAAAAA,*");
    GEN_PRESET copy;
    ASSERT_EQ(GenDeviceDataToText(kListMsgDeepCopy, reinterpret_cast<char*>(&preset), &copy), 1);
    EXPECT_EQ(copy.string, preset.string);
    EXPECT_EQ(copy.x.high, 20);

    // The list has no section of its own in show files.
    char name[kListSectionNameSize] = "";
    SendListMessage(GetTheGenDeviceList(), kListMsgSectionName, name, nullptr);
    EXPECT_STREQ(name, "");

    // Reading: a load that replaces the list; devices go in by name, presets onto the device
    // read before them; missing fields leave the rest empty; the end binds three units.
    GenDeviceDataToText(kListMsgLoadBegins, nullptr, nullptr);
    EXPECT_EQ(GenDeviceListCount(), 0u);
    std::string text = "7,0,Zeta,\r";
    GenDeviceDataToText(kListMsgParseElement, text.data(), nullptr);
    text = "Lamp,\"L\",0,ABAAAAAAAKAABEAAAAAAAAAAAAAAAAAA,spare\r";
    GenDeviceDataToText(kListMsgParseSubElement, text.data(), nullptr);
    text = "3,0,Alpha,";
    GenDeviceDataToText(kListMsgParseElement, text.data(), nullptr);
    text = "*,[0d],2,ABZZ";
    GenDeviceDataToText(kListMsgParseSubElement, text.data(), nullptr);
    text = "Only a name";
    GenDeviceDataToText(kListMsgParseSubElement, text.data(), nullptr);
    GenDeviceDataToText(kListMsgLoadEnded, nullptr, nullptr);
    ASSERT_EQ(GenDeviceListCount(), 3u);
    std::optional<GEN_DEVICE> alpha = FindThisDeviceFromIndex(0), zeta = FindThisDeviceFromIndex(1),
                              third = FindThisDeviceFromIndex(2);
    EXPECT_EQ(alpha->name.value_or(""), "Alpha");
    EXPECT_EQ(alpha->number, 3);
    ASSERT_EQ(alpha->presets.size(), 10u);
    EXPECT_FALSE(alpha->presets[0].name);
    EXPECT_EQ(alpha->presets[0].string.value_or(""), "[0d]");
    EXPECT_EQ(alpha->presets[0].flags, 2);
    EXPECT_EQ(alpha->presets[0].x.flags, 1) << "the letters read up to the first that is not A to P";
    EXPECT_EQ(alpha->presets[0].x.low, 0);
    EXPECT_EQ(alpha->presets[1].name.value_or(""), "Only a name");
    EXPECT_FALSE(alpha->presets[1].string);
    EXPECT_EQ(zeta->name.value_or(""), "Zeta");
    EXPECT_EQ(zeta->presets[0].string.value_or(""), "\"L\"");
    EXPECT_EQ(zeta->presets[0].x.low, 10);
    EXPECT_EQ(zeta->presets[0].x.high, 20);
    EXPECT_EQ(zeta->presets[0].spare.value_or(""), "spare");
    EXPECT_EQ(third->name.value_or(""), "Device 3");
    // The bound preset sends: unit 2 is Zeta, its first preset "L".
    Fire(1, 2);
    EXPECT_EQ(Received(0), "");  // unit 2 has no port: nothing
    BindToPair(1);
    Fire(1, 2);
    EXPECT_EQ(Received(1), "L");

    // A merging load keeps what is there.
    GenDeviceDataToText(kListMsgLoadBegins, reinterpret_cast<char*>(static_cast<intptr_t>(1)), nullptr);
    text = "0,0,Beta,";
    GenDeviceDataToText(kListMsgParseElement, text.data(), nullptr);
    GenDeviceDataToText(kListMsgLoadEnded, nullptr, nullptr);
    EXPECT_EQ(GenDeviceListCount(), 4u);
    EXPECT_EQ(FindThisDeviceFromIndex(1)->name.value_or(""), "Beta");
}
