// The network video scaler device: what its cues and polls send, how it reads the replies, and the
// device started the way the program starts it against a python scaler on 127.0.0.1
// (tests/peers/scaler.py): the greeting, a route and its poll, the connection supervision's
// timing, a new address from the login, the credential store, and scalers that misbehave.
#include "devices/av/scaler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/logs.h"
#include "devices/av/register.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/net/stream_client.h"
#include "devices/framework/register.h"
#include "devices/framework/settings.h"
#include "platform/credentials/credentials.h"
#include "shell/startup.h"
#include "support/free_port.h"

using namespace orv;

namespace {

THE_SEQ_CUE Cue(short command, int16_t data1 = 0, const char* text = nullptr, int16_t data2 = 0) {
    THE_SEQ_CUE c{};
    c.DeviceType = kImageProDevice;
    c.Command = command;
    c.Data1 = data1;
    c.Data2 = data2;
    c.Macro2_s = const_cast<char*>(text);
    return c;
}

TEST(ScalerProtocol, ThePollAsksSeventyQueriesInOneText) {
    const std::string poll = ImageProPollText();
    EXPECT_EQ(poll.size(), 643u);
    EXPECT_EQ(poll.rfind("EIP?\r\nRTE?\r\nLCK? 1\r\n", 0), 0u);
    EXPECT_NE(poll.find("IHTOTAL? 4\r\nIVTOTAL? 1\r\n"), std::string::npos);
    EXPECT_EQ(poll.substr(poll.size() - 14), "PANV?\r\nZOOM?\r\n");
    size_t queries = 0;
    for (size_t at = 0; (at = poll.find('?', at)) != std::string::npos; ++at) ++queries;
    EXPECT_EQ(queries, 70u);
}

// Stored pan and zoom values ("%4.1f") pass; texts that would inject commands or overrun a line
// are refused with a reason for the log.
TEST(ScalerProtocol, CuesMakeTheirLinesAndUnsafeTextsAreRefused) {
    const std::string longest(32, '9'), tooLong(33, '9');
    struct Case {
        THE_SEQ_CUE cue;
        const char* sent;
        bool refused;
    } cases[] = {
        {Cue(1, 3), "RTE 3\r\n", false},
        {Cue(1, 0), "", false},
        {Cue(1, 9), "", true},
        {Cue(1, -1), "", true},
        {Cue(2, 0, " 12.5"), "PANH  12.5\r\n", false},
        {Cue(3, 0, "-200.0"), "PANV -200.0\r\n", false},
        {Cue(4, 0, "1500.0"), "ZOOM 1500.0\r\n", false},
        {Cue(4, 0, nullptr), "", false},
        {Cue(2, 0, "1\r\nRTE 4"), "", true},
        {Cue(3, 0, "1\nX"), "", true},
        {Cue(4, 0, "1\x1b"), "", true},
        {Cue(2, 0, longest.c_str()), nullptr, false},
        {Cue(2, 0, tooLong.c_str()), "", true},
        {Cue(5, 3), "", false},
    };
    for (const Case& c : cases) {
        std::string why;
        const std::string text = ImageProCueText(c.cue, &why);
        if (c.sent != nullptr) EXPECT_EQ(text, c.sent) << c.cue.Command << " " << (c.cue.Macro2_s ? c.cue.Macro2_s : "");
        else EXPECT_EQ(text, "PANH " + longest + "\r\n");
        EXPECT_EQ(!why.empty(), c.refused) << c.cue.Command << " " << c.cue.Data1 << " " << why;
    }
}

TEST(ScalerReplies, TheAddressRealignsAndEachAnswerLandsInItsRow) {
    ImageProReplies r;
    const std::string fifty(50, 'y');
    struct Step {
        const char* line;
        bool taken;
        int indexAfter;
    } steps[] = {
        {"=2", true, 1},                  // before any address: lands in row 0
        {"10.0.0.5", true, 1},            // three dots: back to index 0, stored there
        {"=3", true, 2},                  // row 1: the route
        {"=0", true, 3},                  // lock, input 1
        {"", false, 3},                   // too short
        {"x", false, 3},
        {fifty.c_str(), false, 3},  // 50 characters: ignored, index stays
        {"=1", true, 4},                  // lock, input 2
        {"=1", true, 5},                  // lock, input 3: the 5th reply of a poll
    };
    for (const Step& s : steps) {
        EXPECT_EQ(r.ProcessLine(s.line), s.taken) << s.line;
        EXPECT_EQ(r.replyIndex, s.indexAfter) << s.line;
    }
    EXPECT_EQ(r.currentInput, 3);
    EXPECT_EQ(r.Find(2, 3), "=1");
    EXPECT_EQ(r.Find(2, 1), "=0");
    std::string label;
    EXPECT_EQ(r.Find(1, 1, &label), "=3");
    EXPECT_EQ(label, "Input");
    EXPECT_EQ(r.Find(99, 1), "");
    int row = 0, input = 0;
    ASSERT_TRUE(FindStatusTypeFromInputPollIndex(4, &row, &input));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(input, 3);
    EXPECT_FALSE(FindStatusTypeFromInputPollIndex(70, &row, &input));

    // A routing answer that names no input 1 to 4 is stored but leaves the input; a NUL ends a line.
    std::string complaint;
    r.ProcessLine("1.2.3.4");
    EXPECT_TRUE(r.ProcessLine("=x", &complaint));
    EXPECT_FALSE(complaint.empty());
    EXPECT_EQ(r.currentInput, 3);
    r.ProcessLine("1.2.3.4");
    EXPECT_TRUE(r.ProcessLine(std::string("=4\0garbage", 10)));
    EXPECT_EQ(r.currentInput, 4);
    EXPECT_EQ(r.Find(1, 1), "=4");
}

TEST(ScalerReplies, LongRunsWithoutCRAreDroppedToTheNextCR) {
    ImageProLineReceiver rx;
    std::vector<std::string> lines;
    auto take = [&](const std::string& l) { lines.push_back(l); };
    const std::string head = "=1\r\n=2";
    EXPECT_EQ(rx.Feed(reinterpret_cast<const uint8_t*>(head.data()), head.size(), take), 0);
    const std::string flood(100000, 'x');
    int dropped = 0;
    for (size_t at = 0; at < flood.size(); at += 4096)
        dropped += rx.Feed(reinterpret_cast<const uint8_t*>(flood.data() + at), std::min<size_t>(4096, flood.size() - at), take);
    EXPECT_EQ(dropped, 1);  // one run, reported once
    EXPECT_LE(rx.Pending(), kImageProLineMax);
    const std::string tail = "still dropped\r=3\r";
    rx.Feed(reinterpret_cast<const uint8_t*>(tail.data()), tail.size(), take);
    EXPECT_EQ(lines, (std::vector<std::string>{"=1", "=3"}));
    // Exactly 1,023 characters still make a line.
    const std::string full = std::string(1023, 'a') + "\r";
    rx.Feed(reinterpret_cast<const uint8_t*>(full.data()), full.size(), take);
    EXPECT_EQ(lines.back().size(), 1023u);
}

// ---- The device against a python scaler ------------------------------------------------------------

class ScalerPeer : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
        LoadPreferencesFile(kPrefsSettings);
        LoadPreferencesFile(kPrefsFixedSettings);
        SaveIntegerPreferences(kPrefsFixedSettings, "enableImagePro", 1);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        InitDeviceList();
        PanelKinds().Clear();
        RegisterAVDevices();
    }
    void TearDown() override {
        ResetImageProForTests();
        for (pid_t p : peers_) {
            ::kill(p, SIGTERM);
            int st = 0;
            ::waitpid(p, &st, 0);
        }
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }
    // A scaler listening on `host` (a loopback address) at `port` (0: a free one); its log file.
    std::string StartPeer(const std::string& mode = "normal", uint16_t port = 0, const std::string& host = "127.0.0.1") {
        const std::string log = (dir_.path() / ("scaler" + std::to_string(peers_.size()) + ".log")).string();
        const std::string script = (orvtest::SourceDir() / "tests" / "peers" / "scaler.py").string();
        const std::string command = "exec python3 -u '" + script + "' --mode " + mode + " --port " +
                                    std::to_string(port) + " --host " + host + " > '" + log + "' 2>&1";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        peers_.push_back(pid);
        EXPECT_TRUE(Wait([&] { return orvtest::ReadFile(log).find("PORT ") != std::string::npos; }, 10));
        return log;
    }
    static uint16_t PeerPort(const std::string& log) {
        return static_cast<uint16_t>(std::stoi(orvtest::ReadFile(log).substr(5)));
    }
    // The device with one unit at 127.0.0.1 on `port`, its record holding `password`.
    void StartUnit(uint16_t port, const char* password = "") {
        auto rec = std::make_unique<std::vector<uint8_t>>(770, 0);
        std::memcpy(rec->data() + 2, "127.0.0.1", 9);
        std::memcpy(rec->data() + 258, "admin", 5);
        std::memcpy(rec->data() + 514, password, std::strlen(password));
        UpdateSettingsResource(std::move(rec), SettingsType("EdjE"), 2000);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "ImagePro/port", 0, port);
        const PanelKindRow* row = PanelKinds().Find(kPanelImagePro);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kImageProPanelKind, 1), 1);
        InitImageProDevice();
        ASSERT_EQ(GetNumEdje(), 1);
        started_ = std::chrono::steady_clock::now();
        EdjeDeviceMessages(kDeviceMsgLoadSettings, nullptr);
    }
    // The main thread's part: supervision and the connection's events, until done() or the time.
    template <class F>
    bool Pump(F done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            EdjeNullProcess();
            RunCFNetworkConnections(5);
            if (done()) return true;
        }
        return false;
    }
    template <class F>
    static bool Wait(F done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static std::vector<std::string> Rx(const std::string& log) {
        std::vector<std::string> out;
        std::istringstream in(orvtest::ReadFile(log));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("RX ", 0) == 0) out.push_back(line.substr(3));
        return out;
    }
    // The "READ n t" lines: bytes and monotonic seconds of each read.
    static std::vector<std::pair<int, double>> Reads(const std::string& log) {
        std::vector<std::pair<int, double>> out;
        std::istringstream in(orvtest::ReadFile(log));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("READ ", 0) != 0) continue;
            std::istringstream f(line.substr(5));
            int n = 0;
            double t = 0;
            f >> n >> t;
            out.emplace_back(n, t);
        }
        return out;
    }
    static double Now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static size_t Count(const std::string& log, const std::string& word) {
        size_t n = 0;
        const std::string text = orvtest::ReadFile(log);
        for (size_t at = 0; (at = text.find(word, at)) != std::string::npos; at += word.size()) ++n;
        return n;
    }
    double SinceStart() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }

    std::vector<pid_t> peers_;
    std::chrono::steady_clock::time_point started_;
};

TEST_F(ScalerPeer, GreetsRoutesAndPollsTheScaler) {
    const std::string log = StartPeer();
    StartUnit(PeerPort(log));
    // The first attempt comes about 4 s after start; the greeting is the first line.
    ASSERT_TRUE(Pump([&] { return !Rx(log).empty(); }, 10)) << orvtest::ReadFile(log);
    EXPECT_GT(SinceStart(), 3.0);
    EXPECT_LT(SinceStart(), 7.0);
    EXPECT_EQ(Rx(log).front(), "Hello");
    // The first poll follows and fills the panel's information.
    ASSERT_TRUE(Pump([&] { return FindImageProPollStatusString(0, 16, 1) == "=100.0"; }, 5)) << orvtest::ReadFile(log);
    EXPECT_EQ(GetImageProCurrentInput(0), 1);
    EXPECT_EQ(FindImageProPollStatusString(0, 2, 1), "=1");  // input 1 is locked
    EXPECT_TRUE(ImageProOnline(0));

    // Source 3 sends the route at once; at the task's next period one poll of 643 bytes in one write.
    const size_t readsBefore = Reads(log).size();
    THE_SEQ_CUE source = Cue(1, 3);
    const double sent = Now();
    EdjeMidiOut(&source);
    ASSERT_TRUE(Pump([&] { return Reads(log).size() >= readsBefore + 2; }, 5)) << orvtest::ReadFile(log);
    const auto reads = Reads(log);
    EXPECT_EQ(reads[readsBefore].first, 7);  // "RTE 3\r\n"
    EXPECT_EQ(reads[readsBefore + 1].first, 643);
    const double gap = reads[readsBefore + 1].second - reads[readsBefore].second;
    EXPECT_GT(gap, 0.0);
    EXPECT_LT(gap, 0.5);
    EXPECT_LT(reads[readsBefore].second - sent, 0.5);
    // The answer to the poll moves the shown input; input 3's lock is its 5th reply.
    ASSERT_TRUE(Pump([&] { return GetImageProCurrentInput(0) == 3; }, 5));
    ASSERT_TRUE(Pump([&] { return FindImageProPollStatusString(0, 2, 3) == "=1"; }, 5));
    EXPECT_EQ(FindImageProPollStatusString(0, 2, 1), "=0");

    // Two cues between cycles go out in the same cycle, and no poll with them.
    const size_t rxBefore = Rx(log).size();
    const size_t pollsBefore = Count(log, "RX EIP?");
    THE_SEQ_CUE pan = Cue(2, 0, " 10.0", 1), zoom = Cue(4, 0, "200.0", 1);
    EdjeMidiOut(&pan);
    EdjeMidiOut(&zoom);
    ASSERT_TRUE(Pump([&] { return Rx(log).size() >= rxBefore + 2; }, 5));
    Pump([] { return false; }, 0.3);
    const auto rx = Rx(log);
    const auto at = std::find(rx.begin() + static_cast<long>(rxBefore), rx.end(), "PANH  10.0");
    ASSERT_NE(at, rx.end()) << orvtest::ReadFile(log);
    ASSERT_NE(at + 1, rx.end());
    EXPECT_EQ(*(at + 1), "ZOOM 200.0");
    EXPECT_EQ(Count(log, "RX EIP?"), pollsBefore);  // Data2 1: no poll asked, and none in that cycle
}

// A burst of cues that the task cannot drain meanwhile: the queue keeps its 100 first in order,
// the rest are dropped and said in the log, and once drained the queue takes cues again.
TEST_F(ScalerPeer, AFullCueQueueKeepsItsFirstHundredInOrderAndLogsTheRest) {
    const std::string log = StartPeer();
    StartUnit(PeerPort(log));
    ASSERT_TRUE(Pump([] { return ImageProOnline(0); }, 10)) << orvtest::ReadFile(log);
    ASSERT_TRUE(Pump([&] { return Count(log, "RX ZOOM?") >= 1; }, 5)) << orvtest::ReadFile(log);  // first poll out
    auto logged = [](const std::string& what) {
        size_t n = 0;
        if (ONE_LOG* l = findLog(kLogCommands))
            for (const std::string& line : CopyLogLines(l)) n += line.find(what) != std::string::npos;
        return n;
    };

    // 150 pan cues, each its own value; Data2 1 asks no poll, so the peer reads only the cues.
    std::vector<std::string> values;
    for (int i = 1; i <= 150; ++i) values.push_back(std::to_string(i) + ".0");
    const size_t rxBefore = Rx(log).size();
    HoldImageProTaskForTests(true);
    for (const std::string& v : values) {
        THE_SEQ_CUE pan = Cue(2, 0, v.c_str(), 1);
        EdjeMidiOut(&pan);
    }
    EXPECT_EQ(logged("the cue queue is full (100 cues)"), 1u);  // the first refusal, said once
    HoldImageProTaskForTests(false);

    // The pan lines the peer read after `from` (a periodic poll may come between them and the cues).
    auto pansAfter = [&](size_t from) {
        const std::vector<std::string> rx = Rx(log);
        std::vector<std::string> out;
        for (size_t i = from; i < rx.size(); ++i)
            if (rx[i].rfind("PANH ", 0) == 0) out.push_back(rx[i].substr(5));
        return out;
    };
    ASSERT_TRUE(Pump([&] { return pansAfter(rxBefore).size() >= 100; }, 10)) << orvtest::ReadFile(log);
    Pump([] { return false; }, 0.5);  // anything more would have come by now
    const std::vector<std::string> pans = pansAfter(rxBefore);
    ASSERT_EQ(pans.size(), 100u) << orvtest::ReadFile(log);
    for (size_t i = 0; i < pans.size(); ++i) ASSERT_EQ(pans[i], values[i]) << "cue " << i + 1;
    EXPECT_EQ(logged("50 cues were dropped while the cue queue was full"), 1u);

    // Drained, the queue takes cues again: a second burst loses nothing.
    const size_t rxAgain = Rx(log).size();
    for (int i = 0; i < 3; ++i) {
        THE_SEQ_CUE pan = Cue(2, 0, values[static_cast<size_t>(140 + i)].c_str(), 1);
        EdjeMidiOut(&pan);
    }
    ASSERT_TRUE(Pump([&] { return pansAfter(rxAgain).size() >= 3; }, 5)) << orvtest::ReadFile(log);
    EXPECT_EQ(pansAfter(rxAgain), (std::vector<std::string>{"141.0", "142.0", "143.0"}));
    EXPECT_EQ(logged("the cue queue is full"), 1u);
}

TEST_F(ScalerPeer, RefusedConnectionsRetryEveryTwoSecondsAndADropAfterFive) {
    uint16_t port = orvtest::FreeLoopbackPort(SOCK_STREAM);
    StartUnit(port);
    ASSERT_TRUE(Pump([] { return GetImageProConnectAttempts(0) >= 1; }, 10));
    const auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(Pump([] { return GetImageProConnectAttempts(0) >= 3; }, 10));
    const double twoRetries = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    EXPECT_GT(twoRetries, 3.0);
    EXPECT_LT(twoRetries, 6.0);

    // A scaler that answers half a line and closes: the link drops and is tried again ~5 s later.
    const std::string log = StartPeer("closemid", port);
    ASSERT_TRUE(Pump([&] { return Count(log, "CLOSED") >= 1; }, 10)) << orvtest::ReadFile(log);
    const double dropped = Now();
    ASSERT_TRUE(Pump([&] { return Count(log, "CONNECT") >= 2; }, 10)) << orvtest::ReadFile(log);
    const double again = Now() - dropped;
    EXPECT_GT(again, 3.5);
    EXPECT_LT(again, 7.5);
}

TEST_F(ScalerPeer, ANewAddressFromTheLoginReconnectsWithinFourSeconds) {
    const std::string first = StartPeer();
    const uint16_t port = PeerPort(first);
    StartUnit(port);
    ASSERT_TRUE(Pump([] { return ImageProOnline(0); }, 10));
    // A second scaler on another address of the loopback network, the same port: only the address
    // the login gives leads there.
    const std::string second = StartPeer("normal", port, "127.0.0.2");
    ASSERT_EQ(PeerPort(second), port) << orvtest::ReadFile(second);
    const size_t firstConnects = Count(first, "CONNECT");
    const double changed = Now();
    SetImageProLogin(0, "127.0.0.2", "operator", "n3w-s3cret");
    ASSERT_TRUE(Pump([&] { return Count(second, "CONNECT") >= 1; }, 8)) << orvtest::ReadFile(second);
    const double after = Now() - changed;
    EXPECT_GT(after, 1.5);
    EXPECT_LT(after, 4.5);
    EXPECT_EQ(Count(first, "CONNECT"), firstConnects) << "the old address was dialled again";
    EXPECT_EQ(GetImageProPassword(0), "n3w-s3cret");
    // The login is what the settings record keeps (the password apart, in the store).
    EdjeDeviceMessages(kDeviceMsgShutDown, nullptr);
    SettingsBlock rec = LoadSettingsResource(SettingsType("EdjE"), 2000);
    ASSERT_TRUE(rec);
    ASSERT_EQ(rec->size(), 770u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec->data() + 2)), "127.0.0.2");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec->data() + 258)), "operator");
    EXPECT_EQ(rec->at(514), 0);
}

// A password found in an old record moves to the credential store (a 0600 file under Library);
// the record is written back with the field empty; no log line holds the password.
TEST_F(ScalerPeer, PasswordsLiveInTheStoreNotInTheRecordOrTheLog) {
    StartUnit(orvtest::FreeLoopbackPort(SOCK_STREAM), "oldsecret");
    EXPECT_EQ(GetImageProPassword(0), "oldsecret");
    const std::string file = dir_.str() + "/Library/credentials";
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_GT(st.st_size, 0);
    EXPECT_EQ(orvtest::ReadFile(file).find("oldsecret"), std::string::npos);  // not as plain text
    EdjeDeviceMessages(kDeviceMsgShutDown, nullptr);
    SettingsBlock rec = LoadSettingsResource(SettingsType("EdjE"), 2000);
    ASSERT_TRUE(rec);
    ASSERT_EQ(rec->size(), 770u);
    for (size_t i = 514; i < 770; ++i) ASSERT_EQ((*rec)[i], 0) << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec->data() + 258)), "admin");
    // A new password from the login is stored, and said in the log only as a change of login.
    SetImageProLogin(0, "127.0.0.1", "admin", "n3wsecret");
    EXPECT_EQ(GetImageProPassword(0), "n3wsecret");
    std::string logged;
    for (unsigned long id : {kLogStartup, kLogCommands}) {
        ONE_LOG* l = findLog(id);
        ASSERT_NE(l, nullptr) << id;
        for (const std::string& line : CopyLogLines(l)) logged += line;
    }
    EXPECT_NE(logged.find("the stored password moved to the credential store"), std::string::npos) << logged;
    EXPECT_NE(logged.find("login set to 127.0.0.1"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("oldsecret"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("n3wsecret"), std::string::npos) << logged;
    // A record of the wrong size keeps the defaults (user "adtec", password "qaxo").
    ResetImageProForTests();
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(100, 1), SettingsType("EdjE"), 2000);
    platform::EraseCredential("orvanetz.imagepro", "unit 1");
    InitImageProDevice();
    EdjeDeviceMessages(kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetImageProUser(0), "adtec");
    EXPECT_EQ(GetImageProPassword(0), "qaxo");
    EXPECT_EQ(platform::MaskedCredential("qaxo"), "****");
}

// Scalers that misbehave: the device keeps running, memory stays bounded, nothing crashes, and a
// well-behaved reply afterwards is still read.
TEST_F(ScalerPeer, MisbehavingScalersChangeNothingTheyShouldNot) {
    const auto logged = [](const std::string& text) {
        size_t n = 0;
        ONE_LOG* l = findLog(kLogCommands);
        EXPECT_NE(l, nullptr);
        if (l != nullptr)
            for (const std::string& line : CopyLogLines(l)) n += line.find(text) != std::string::npos;
        return n;
    };
    const auto zoomRead = [] { return FindImageProPollStatusString(0, 16, 1) == "=100.0"; };
    for (const char* mode : {"silent", "flood", "nul", "badroute", "noread", "longline"}) {
        SCOPED_TRACE(mode);
        const std::string m = mode;
        const std::string log = StartPeer(mode);
        StartUnit(PeerPort(log));
        ASSERT_TRUE(Pump([&] { return Count(log, "CONNECT") >= 1; }, 10)) << orvtest::ReadFile(log);
        THE_SEQ_CUE source = Cue(1, 2);
        EdjeMidiOut(&source);
        if (m == "silent" || m == "nul") {
            // The route and the whole poll reached the scaler, whose answers (none, or each cut
            // by a NUL to a single character) follow each query at once.
            ASSERT_TRUE(Pump([&] { return Count(log, "RX RTE 2") == 1 && Count(log, "RX ZOOM?") >= 1; }, 10))
                << orvtest::ReadFile(log);
            Pump([] { return false; }, 0.5);
            EXPECT_FALSE(TakeImageProStatusChanged(0)) << "a reply was taken";
            EXPECT_EQ(FindImageProPollStatusString(0, 1, 1), "");
            EXPECT_EQ(GetImageProCurrentInput(0), 0);
        }
        if (m == "silent" || m == "noread") {
            // No answer is no reason to drop the link: past the next poll (about 6 s on; one that
            // never reads shows none, so its wait is that long) it is the first connection still,
            // and a later cue still goes out.
            const size_t polls = Count(log, "RX ZOOM?");
            if (m == "silent") {
                EXPECT_TRUE(Pump([&] { return Count(log, "RX ZOOM?") > polls; }, 10)) << orvtest::ReadFile(log);
                Pump([] { return false; }, 0.3);
            } else {
                Pump([] { return false; }, 6.5);
            }
            EXPECT_TRUE(ImageProOnline(0));
            EXPECT_EQ(Count(log, "CONNECT"), 1u) << orvtest::ReadFile(log);
            if (m == "silent") {
                THE_SEQ_CUE next = Cue(1, 3);
                EdjeMidiOut(&next);
                EXPECT_TRUE(Pump([&] { return Count(log, "RX RTE 3") == 1; }, 5)) << orvtest::ReadFile(log);
            }
        }
        if (m == "badroute") {
            // "=x" is kept for the panel, but names no input: the shown input stays, and the log says why.
            ASSERT_TRUE(Pump(zoomRead, 10)) << orvtest::ReadFile(log);
            EXPECT_EQ(FindImageProPollStatusString(0, 1, 1), "=x");
            EXPECT_EQ(GetImageProCurrentInput(0), 0);
            EXPECT_GE(logged("routing reply names no input 1 to 4"), 1u);
        }
        if (m == "longline") {
            // Every 50-character line is passed over: the real answers land in their rows.
            ASSERT_TRUE(Pump(zoomRead, 10)) << orvtest::ReadFile(log);
            EXPECT_EQ(FindImageProPollStatusString(0, 1, 1), "=2");
            EXPECT_EQ(GetImageProCurrentInput(0), 2);
        }
        if (m == "flood") {
            // The 100 KB without CR are dropped up to the next CR, said once in the log, and the
            // answers after them are read (the next poll's, once the address realigns them).
            ASSERT_TRUE(Pump(zoomRead, 10)) << orvtest::ReadFile(log);
            EXPECT_EQ(GetImageProCurrentInput(0), 2);
            EXPECT_EQ(logged("without CR dropped"), 1u);
        }
        ResetImageProForTests();
        InitDeviceList();
    }
}

}  // namespace
