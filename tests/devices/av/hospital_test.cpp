// The hospital client device: the module's answers and lamp commands, the video player's notes, and
// the device started as the program starts it (its kind made available by the setting, as for any
// kind marked not available) with the module on one socat pair, answered by a python module
// (tests/peers/adam_module.py), and the notes read from a second pair.
#include "devices/av/hospital.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "devices/av/register.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "devices/framework/settings.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/tracklist.h"
#include "sequencer/track.h"
#include "shell/startup.h"
#include "support/socat_pair.h"

using namespace orv;

namespace {

int FeedAll(AdamSwitchParser& p, const std::string& bytes) {
    int last = -1;
    for (unsigned char c : bytes) {
        const int v = p.Feed(c);
        if (v >= 0) last = v;
    }
    return last;
}

TEST(HospitalModule, AnswersCompleteOnlyWhenWellFormed) {
    struct Case {
        std::string bytes;
        int value;
    } cases[] = {
        {"!0100FE00\r", 0xFE},
        {"!013FFF00\r", 0xFF},
        {"!0100fe00\r", -1},            // lower-case digits discard the answer
        {"!0100F", -1},                 // cut short
        {"!0100FE01\r", -1},            // not "00" after the inputs
        {"!0200FE00\r", -1},            // another module
        {"xx!0100C300\r", 0xC3},        // noise before it is skipped
        {"!0100FE00\n", -1},            // LF is no CR
        {"!01!0100FE00\r", -1},         // a second '!' where a digit belongs resets
    };
    for (const Case& c : cases) {
        AdamSwitchParser p;
        EXPECT_EQ(FeedAll(p, c.bytes), c.value) << c.bytes;
    }
    // A megabyte of noise leaves the parser ready for the next good answer.
    AdamSwitchParser p;
    std::string noise;
    uint32_t x = 7;
    for (int i = 0; i < (1 << 20); ++i) {
        x = x * 1664525u + 1013904223u;
        noise += static_cast<char>(x >> 24);
    }
    FeedAll(p, noise);
    EXPECT_EQ(FeedAll(p, "\r!0100FB00\r"), 0xFB);
    EXPECT_EQ(AdamLampCommand(1), "#010001\r");
    EXPECT_EQ(AdamLampCommand(0x3F), "#01003F\r");
}

TEST(HospitalModule, CommandsMakeTheirNotes) {
    EXPECT_EQ(KTNoteForCommand(46, 0), 78);  // clip 39
    EXPECT_EQ(KTNoteForCommand(8, 0), 40);   // clip 1
    EXPECT_EQ(KTNoteForCommand(4, 0), 35);
    EXPECT_EQ(KTNoteForCommand(5, 0), 36);
    EXPECT_EQ(KTNoteForCommand(6, 0), 37);
    for (int c : {0, 1, 2, 3, 47, -1}) EXPECT_EQ(KTNoteForCommand(c, 0), -1) << c;
    EXPECT_EQ(KTNoteBytes(78), std::string("\x90\x4E\x7F\x80\x4E\x00", 6));
    THE_SEQ_CUE cue{};
    char text[64];
    cue.Command = 46;
    EXPECT_STREQ(KTCommandString(&cue, text), "PVR : Set Clip : 39");
    cue.Command = 8;
    EXPECT_STREQ(KTCommandString(&cue, text), "PVR : Set Clip :  1");
    cue.Command = 7;
    EXPECT_STREQ(KTCommandString(&cue, text), "PVR : Set Clip : Random");
}

class HospitalPeer : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        if (!orvtest::HaveProgram("python3") || !orvtest::HaveProgram("socat")) GTEST_SKIP() << "python3 or socat missing";
        LoadPreferencesFile(kPrefsSettings);
        // The kind is marked not available: the setting opens it, as a user or the demo would.
        SaveIntegerPreferences(kPrefsSettings, "wid/available/Rilb", 1);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        module_ = std::make_unique<orvtest::SocatPair>(dir_.path(), "ttyModule", "farModule");
        player_ = std::make_unique<orvtest::SocatPair>(dir_.path(), "ttyPlayer", "farPlayer");
        ASSERT_TRUE(module_->ok() && player_->ok());
        SetExtraSerialPortPaths({module_->a(), player_->a()});
        SetupOSXSerialPorts();
        InitDeviceList();
        PanelKinds().Clear();
        RegisterAVDevices();
        LoadControlPanelEnablePrefs();
        const PanelKindRow* row = PanelKinds().Find(kPanelMCH);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kMCHPanelKind, 1), 1);
        InitMCHDevice();
        ASSERT_EQ(GetNumKT(), 1);
        SERIALDEVICE* sensor = GetKTSensorOutput();
        sensor->InputOutputType = kPortSerial;
        std::snprintf(sensor->theSerialPortName, sizeof sensor->theSerialPortName, "ttyModule");
        CheckForCTBDeviceName(sensor, GetKTSensorInput());
        SERIALDEVICE* out = GetKTOutputPort();
        out->InputOutputType = kPortSerial;
        std::snprintf(out->theSerialPortName, sizeof out->theSerialPortName, "ttyPlayer");
        CheckForCTBDeviceName(out, GetKTInputPort());
        playerFd_ = orvtest::SocatPair::OpenFarEnd(player_->b());
        ASSERT_GE(playerFd_, 0);
        inputs_ = (dir_.path() / "inputs").string();
        SetInputs("FF");
    }
    void TearDown() override {
        StopRealTimeProcess();
        if (peer_ > 0) {
            ::kill(peer_, SIGTERM);
            int st = 0;
            ::waitpid(peer_, &st, 0);
        }
        if (playerFd_ >= 0) ::close(playerFd_);
        ShutDownOSXSerialPorts();
        SetExtraSerialPortPaths({});
        ResetMCHForTests();
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }
    void SetInputs(const std::string& hex) {
        std::ofstream(inputs_ + ".tmp") << hex;
        std::filesystem::rename(inputs_ + ".tmp", inputs_);
    }
    void StartModule(const std::string& mode = "normal") {
        log_ = (dir_.path() / "module.log").string();
        const std::string script = (orvtest::SourceDir() / "tests" / "peers" / "adam_module.py").string();
        const std::string command = "exec python3 -u '" + script + "' --port '" + module_->b() + "' --inputs '" +
                                    inputs_ + "' --mode " + mode + " > '" + log_ + "' 2>&1";
        peer_ = ::fork();
        if (peer_ == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Not pumped: the module's raw mode flushes what reached its line before it was ready.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Log().find("READY") == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(Log().find("READY"), std::string::npos);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        InitRealTimeProcess();
    }
    std::string Log() const { return log_.empty() ? "" : orvtest::ReadFile(log_); }
    std::vector<std::pair<std::string, double>> Rx() const {
        std::vector<std::pair<std::string, double>> out;
        std::istringstream in(Log());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("RX ", 0) != 0) continue;
            const size_t sp = line.rfind(' ');
            out.emplace_back(line.substr(3, sp - 3), std::stod(line.substr(sp + 1)));
        }
        return out;
    }
    std::vector<std::string> Lamps() const {
        std::vector<std::string> out;
        for (const auto& [text, t] : Rx())
            if (text.rfind("#01", 0) == 0) out.push_back(text);
        return out;
    }
    // The main thread's pass (the lamps) while waiting.
    template <class F>
    bool Pump(F done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            KTNullProcess();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string PlayerBytes() {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(playerFd_, buf, sizeof buf);
            if (n <= 0) break;
            player_bytes_.append(buf, static_cast<size_t>(n));
        }
        return player_bytes_;
    }
    // A cue list whose one cue is a clip cue of this device; answers the list's number, which is
    // what a button names.
    std::string MakeList(const char* name, int16_t command) {
        TRACK_DEF* list = CreateTrack(0, name);
        EXPECT_NE(list, nullptr);
        if (list == nullptr) return "";
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMCHDevice;
        cue.Command = command;
        SeqLock lock(SequencerMutex());
        EXPECT_EQ(AddNode(0, 1, list->Cues, &cue), 1);
        list->NextCue = GetFirstNode(list->Cues);
        return list->Number ? list->Number : "";
    }

    std::unique_ptr<orvtest::SocatPair> module_, player_;
    int playerFd_ = -1;
    pid_t peer_ = -1;
    std::string log_, inputs_, player_bytes_;
};

TEST_F(HospitalPeer, APressPlaysTheButtonsListAndLightsOnlyItsLamp) {
    const std::string number = MakeList("Clip One", 46);
    ASSERT_FALSE(number.empty());
    SetKTCueListName(1, number);
    StartModule();
    // Polls at least 6 ticks apart while interactive; all lamps lit while nothing is pressed.
    auto Polls = [&] {
        std::vector<double> polls;
        for (const auto& [text, t] : Rx())
            if (text == "$016") polls.push_back(t);
        return polls;
    };
    ASSERT_TRUE(Pump([&] { return Polls().size() >= 5; }, 10)) << Log();
    const std::vector<double> polls = Polls();
    ASSERT_GE(polls.size(), 4u);
    for (size_t i = 1; i < polls.size(); ++i) EXPECT_GT(polls[i] - polls[i - 1], 6.0 / 60.0 - 0.01) << Log();
    // Each lamp is set in turn, and each change of the mask goes out: 01, 03, ... 3F.
    ASSERT_TRUE(Pump([&] { return !Lamps().empty() && Lamps().back() == "#01003F"; }, 5)) << Log();
    EXPECT_EQ(Lamps().front(), "#010001");

    // Button 1 pressed ("!0100FE00"): its list plays (its clip cue sends note 78) and only lamp 1 stays lit.
    SetInputs("FE");
    ASSERT_TRUE(Pump([&] { return GetKTPlayingButton() == 1; }, 5)) << Log();
    ASSERT_TRUE(Pump([&] { return Lamps().back() == "#010001"; }, 5)) << Log();
    ASSERT_TRUE(Pump([&] { return PlayerBytes().size() >= 6; }, 5));
    EXPECT_EQ(PlayerBytes(), std::string("\x90\x4E\x7F\x80\x4E\x00", 6));
    for (const std::string& line : CopyLogLines(findLog(kLogCommands)))
        EXPECT_EQ(line.find("not found"), std::string::npos) << "the list it played is no missing list: " << line;
    // The same answer again while it plays starts nothing; a lit lamp sends nothing more.
    const size_t lampsBefore = Lamps().size();
    const size_t pollsBefore = Polls().size();
    Pump([] { return false; }, 1.0);
    EXPECT_GE(Polls().size(), pollsBefore + 3) << "the module was not asked again while the list plays";
    EXPECT_TRUE(GetKTPressed(1));
    EXPECT_EQ(PlayerBytes().size(), 6u);
    EXPECT_EQ(Lamps().size(), lampsBefore) << Log();
    KTMidiShowControlOut(0, 1, 1);
    Pump([] { return false; }, 0.3);
    EXPECT_EQ(Lamps().size(), lampsBefore);

    // "Playing Clip" stops the polls and darkens the lamps; "Interactive" brings them back.
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMCHDevice;
    cue.Command = 3;
    KTControlOut(&cue);
    ASSERT_TRUE(Pump([&] { return Lamps().back() == "#010000"; }, 5)) << Log();
    EXPECT_FALSE(GetKTInteractive());
    SetInputs("FF");
    cue.Command = 2;
    KTControlOut(&cue);
    // The lamps of the free buttons light again; button 1 still reads pressed from its last answer.
    ASSERT_TRUE(Pump([&] { return Lamps().back() == "#01003E"; }, 5)) << Log();
    EXPECT_EQ(GetKTPlayingButton(), 0);
}

// The settings are the device's two records: the ports and the buttons' list names (2000), the
// stored words and the sensor ports (3000). A record of another size is passed over, and the
// preference keys of earlier versions are read in its place.
TEST_F(HospitalPeer, SettingsAreKeptAsItsRecords) {
    SetKTCueListName(1, "First list");
    SetKTCueListName(6, std::string(60, 'x'));
    ASSERT_EQ(KTSerialDeviceMessages(kDeviceMsgShutDown, nullptr), 0);
    SettingsBlock unit = LoadSettingsResource(SettingsType("Ktrr"), 2000);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->size(), 996u);
    auto text = [](const std::vector<uint8_t>& b, size_t at) { return std::string(reinterpret_cast<const char*>(&b[at])); };
    EXPECT_EQ(text(*unit, 348 + 92), "ttyPlayer") << "the output port's name";
    EXPECT_EQ(text(*unit, 696), "First list");
    EXPECT_EQ(text(*unit, 696 + 50), "");
    EXPECT_EQ(text(*unit, 696 + 5 * 50), std::string(49, 'x'));
    SettingsBlock sensors = LoadSettingsResource(SettingsType("Ktrr"), 3000);
    ASSERT_NE(sensors, nullptr);
    ASSERT_EQ(sensors->size(), 2136u);
    EXPECT_EQ(text(*sensors, 48 + 92), "ttyModule") << "sensor port 1's name";
    EXPECT_EQ(text(*sensors, 48 + 348 + 92), "");

    SetKTCueListName(1, "");
    GetKTOutputPort()->theSerialPortName[0] = 0;
    ASSERT_EQ(KTSerialDeviceMessages(kDeviceMsgLoadSettings, nullptr), 0);
    EXPECT_EQ(GetKTCueListName(1), "First list");
    EXPECT_EQ(GetKTCueListName(6), std::string(49, 'x'));
    EXPECT_STREQ(GetKTOutputPort()->theSerialPortName, "ttyPlayer");
    EXPECT_STREQ(GetKTSensorOutput()->theSerialPortName, "ttyModule");

    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(995, 0), SettingsType("Ktrr"), 2000);
    SaveCStringWithKeyIndexPreferences(kPrefsSettings, "Hospital/cueList", 2, "Older list");
    SetKTCueListName(3, "");
    ASSERT_EQ(KTSerialDeviceMessages(kDeviceMsgLoadSettings, nullptr), 0);
    EXPECT_EQ(GetKTCueListName(3), "Older list");
}

// A button whose list is missing says so once in the commands log and plays nothing.
TEST_F(HospitalPeer, AMissingListIsLoggedAndPlaysNothing) {
    SetKTCueListName(2, "No Such List");
    clearLog(kLogCommands);
    SetInputs("FD");
    StartModule();
    ASSERT_TRUE(Pump([&] { return GetKTPlayingButton() == 2; }, 10)) << Log();
    int said = 0;
    for (const std::string& line : CopyLogLines(findLog(kLogCommands)))
        said += line.find("button 2: cue list \"No Such List\" not found") != std::string::npos;
    EXPECT_EQ(said, 1);
    EXPECT_TRUE(PlayerBytes().empty());
}

TEST_F(HospitalPeer, RandomClipsAreNotesFortyToFiftyFive) {
    std::set<int> notes;
    std::vector<int> played;
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMCHDevice;
    cue.Command = 7;
    for (int i = 0; i < 200; ++i) {
        KTControlOut(&cue);
        notes.insert(GetKTLastClip());
        played.push_back(GetKTLastClip());
    }
    EXPECT_EQ(*notes.begin(), 40);
    EXPECT_EQ(*notes.rbegin(), 55);
    EXPECT_EQ(notes.size(), 16u);
    // The player reads the same notes, in the same order, each an on and an off (-1: another form).
    ASSERT_TRUE(Pump([&] { return PlayerBytes().size() >= 6 * played.size(); }, 5));
    const std::string b = PlayerBytes();
    EXPECT_EQ(b.size(), 6 * played.size());
    std::vector<int> heard;
    for (size_t i = 0; i + 6 <= b.size(); i += 6) {
        const int note = static_cast<uint8_t>(b[i + 1]);
        heard.push_back(b.compare(i, 6, KTNoteBytes(note)) == 0 ? note : -1);
    }
    EXPECT_EQ(heard, played);
}

// Answers with lower-case digits or cut short press nothing; a megabyte of noise beside the
// answers is read at the port's pace and presses nothing either; the polls keep their pace. The
// same module answering well first presses button 1, so the answers do reach the device.
TEST_F(HospitalPeer, BrokenAnswersPressNothing) {
    for (const char* mode : {"normal", "lower", "short", "garbage"}) {
        SCOPED_TRACE(mode);
        SetKTCueListName(1, "None");
        const bool noise = std::string(mode) == "garbage", good = std::string(mode) == "normal";
        SetInputs(noise ? "FF" : "FE");
        StartModule(mode);
        ASSERT_TRUE(Pump([&] { return Rx().size() >= 10; }, 15)) << Log();
        const size_t seen = Rx().size();
        // The polls keep their pace while the answers are broken or buried in noise.
        ASSERT_TRUE(Pump([&] { return Rx().size() >= seen + 10 || (good && GetKTPressed(1)); }, 5)) << Log();
        EXPECT_EQ(GetKTPlayingButton(), good ? 1 : 0);
        for (int b = 1; b <= kMCHButtons; ++b) EXPECT_EQ(GetKTPressed(b), good && b == 1) << b;
        if (good) {
            // Released before the next module, so that no answer left on the line presses anything.
            SetInputs("FF");
            ASSERT_TRUE(Pump([] { return !GetKTPressed(1); }, 5)) << Log();
        }
        StopRealTimeProcess();
        ::kill(peer_, SIGTERM);
        int st = 0;
        ::waitpid(peer_, &st, 0);
        peer_ = -1;
        KTControlOut([] {
            static THE_SEQ_CUE c{};
            c.DeviceType = kMCHDevice;
            c.Command = 2;
            return &c;
        }());
    }
}

}  // namespace
