// The movie players: time conversions, the commands cues give (on a small QuickTime movie made by
// ffmpeg whose frame n has red n mod 256), clips, fades, the hand-off pool, the stored records and
// the clip's text form, the video-output cases and the clock sources.
#include "devices/media/movie_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/logs.h"
#include "core/prefs_hooks.h"
#include "core/seam.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/settings.h"
#include "devices/media/audio_engine.h"
#include "devices/media/movie_windows.h"
#include "devices/media/register.h"
#include "sequencer/seams.h"
#include "shell/filedialogs.h"
#include "shell/startup.h"

using namespace orv;

namespace {

ENCODED_SMPTE_FRAME T(int h, int m, int s, int t) {
    return ENCODED_SMPTE_FRAME{static_cast<int16_t>(h), static_cast<int16_t>(m), static_cast<int16_t>(s),
                               static_cast<int16_t>(t)};
}

TEST(MovieTimes, ConversionsBetweenMovieTimesAndCueTimes) {
    struct Case {
        long value, scale;
        ENCODED_SMPTE_FRAME want;
    } cases[] = {
        {1500, 600, T(0, 0, 2, 60)},
        {26, 25, T(0, 0, 1, 5)},  // the first tick of 25 fps frame 1
        {12345, 0, T(0, 0, 0, 0)},
        {3600 * 600 + 61 * 600, 600, T(1, 1, 1, 0)},
        // A remainder past 16 bits: 75000 of 100000 is half past the second's 90th tick.
        {175000, 100000, T(0, 0, 1, 90)},
        {-600, 600, T(0, 0, -1, 0)},
    };
    for (const Case& c : cases) {
        ENCODED_SMPTE_FRAME out{9, 9, 9, 9};
        TimeValueToSmpte(c.value, c.scale, &out);
        EXPECT_EQ(out, c.want) << c.value << " at " << c.scale;
    }
    const ENCODED_SMPTE_FRAME five = T(0, 0, 5, 0);
    int64_t record = 0;
    EXPECT_EQ(SMPTEToTimeRecord(1000, &five, 600, &record), 1000);  // clamped to the limit
    EXPECT_EQ(record, 1000);
    const ENCODED_SMPTE_FRAME t = T(0, 0, 5, 60);
    EXPECT_EQ(SMPTEToTimeRecord(100000, &t, 600), 3300);
    EXPECT_EQ(SMPTEToTimeRecord(100000, &t, 25), 137);  // 5 s and 25 fps frame 12
    const ENCODED_SMPTE_FRAME far = T(99, 59, 59, 119);
    EXPECT_EQ(SMPTEToTimeRecord(6000, &far, 600), 6000);
}

// The clip's text form, and texts that must not become a clip.
TEST(MovieClipText, RoundTripsAndRefusesBadTexts) {
    const char* text = "[1165142870$0:0:10:0$0:0:2:0$100.000000$384$0$***]***";
    MOVIE_CLIP clip;
    ASSERT_TRUE(MovieClipFromText(text, &clip));
    EXPECT_EQ(clip.inTime, T(0, 0, 10, 0));
    EXPECT_EQ(clip.outTime, T(0, 0, 2, 0));
    EXPECT_EQ(clip.flags, 384u);
    EXPECT_FALSE(clip.name);
    EXPECT_EQ(clip.movieFile[0], 0);
    EXPECT_EQ(MovieClipToText(clip), text);

    MOVIE_CLIP named;
    ASSERT_TRUE(MovieClipFromText("[1165142870$0:0:1:60$0:0:3:0$50.500000$17$2$Intro loop]/tmp:$5$a.mov", &named));
    ASSERT_TRUE(named.name);
    EXPECT_EQ(*named.name, "Intro loop");
    EXPECT_EQ(named.memoryMode, 2);
    EXPECT_FLOAT_EQ(named.ratePercent, 50.5f);
    EXPECT_STREQ(named.movieFile, "/tmp:$5$a.mov");
    MOVIE_CLIP again;
    ASSERT_TRUE(MovieClipFromText(MovieClipToText(named).c_str(), &again));
    EXPECT_EQ(*again.name, "Intro loop");
    EXPECT_STREQ(again.movieFile, named.movieFile);

    const std::string longName(10000, 'n');
    const std::string longFile(2000, 'f');
    struct Bad {
        std::string text;
        bool reads;
    } cases[] = {
        {"[1165142870$0:0:10:0$0:0:2", false},      // cut short
        {"[1165142871$0:0:10:0$0:0:2:0$100.000000$384$0$***]***", false},  // wrong magic
        {"", false},
        {"[1165142870$0:0:1:0$0:0:2:0$100$1$0$" + longName + "]" + longFile, true},
    };
    for (const Bad& b : cases) {
        MOVIE_CLIP c;
        EXPECT_EQ(MovieClipFromText(b.text.c_str(), &c), b.reads) << b.text.substr(0, 40);
        if (!b.reads) continue;
        ASSERT_TRUE(c.name);
        EXPECT_LE(c.name->size(), 255u);
        EXPECT_EQ(std::strlen(c.movieFile), sizeof c.movieFile - 1);  // cut to the field
    }
}

std::vector<std::string> gAlerts;
void RecordAlert(const char* text) { gAlerts.emplace_back(text); }

// Read by the players' decoding threads while the test moves it.
std::atomic<double> gNow{1000.0};
double FakeClock() { return gNow.load(); }

class MovieDevice : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        InitDeviceList();
        PanelKinds().Clear();
        RegisterMediaDevices();
        gAlerts.clear();
        SeamFiller(Subsystem::Test)(PrefsShell().alert, &RecordAlert);
        gNow = 1000.0;
        SetMovieClockForTests(&FakeClock);
        // The players' sound goes to a stand-in output whose clock the tests move by hand.
        SetCoreAudioCandidatesForTests({CoreAudioCandidate{platform::audio::AudioBackendKind::None, 44100, 2, 512, true, "Test"}});
        const PanelKindRow* row = PanelKinds().Find(kPanelMovie);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kMoviePanelKind, 2), 1);
        InitMoviesDevice();
        ASSERT_EQ(GetNumMovies(), 2);
        ASSERT_TRUE(IsMovieDeviceReady());
    }
    void TearDown() override {
        ResetMoviesForTests(0);
        ResetCoreAudioForTests();
        SetMovieHoldLimitForTests(0);
        ResetPreviewStagesForTests();
        ResetMovieWindowsForTests();
        SetMovieClockForTests(nullptr);
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }
    // frame n's red is n mod 256: 320 x 240, 25 fps, 10 s, time scale 600.
    std::string MakeMovie(const std::string& name = "m.mov", const std::string& size = "320x240") {
        if (!orvtest::HaveProgram("ffmpeg")) return "";
        const std::string path = (dir_.path() / name).string();
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i \"nullsrc=s=" + size +
                                    ":r=25:d=10,format=rgb24,geq=r='mod(N\\,256)':g=0:b=128\" -c:v qtrle "
                                    "-movie_timescale 600 '" + path + "' > /dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? path : "";
    }
    static THE_SEQ_CUE Cue(short player, short command, int16_t data1 = 0, int16_t data2 = 0) {
        THE_SEQ_CUE c{};
        c.DeviceType = kMovieDevice;
        c.DeviceID = player;
        c.Command = command;
        c.Data1 = data1;
        c.Data2 = data2;
        return c;
    }
    // A cue as the tick hands it over, then the main thread's pass.
    static void Send(THE_SEQ_CUE cue) {
        MoviesRealTimeControlOut(&cue);
        AnyMovieCommands();
    }
    void Load(short player, const std::string& path) {
        FILE_SPEC spec = FileSpecFromPath(path);
        THE_SEQ_CUE cue = Cue(player, 6);
        cue.SpecialCueData = &spec;
        Send(cue);
        ASSERT_TRUE(MoviePlayer(player)->movie) << path;
    }
    // The counting movie with a sound track: a mono 1 kHz sine (at the generator's 1/8 of full scale).
    std::string MakeMovieWithSound(const std::string& name = "s.mov") {
        if (!orvtest::HaveProgram("ffmpeg")) return "";
        const std::string path = (dir_.path() / name).string();
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i \"nullsrc=s=320x240:r=25:d=10,format=rgb24,"
                                    "geq=r='mod(N\\,256)':g=0:b=128\" -f lavfi -i sine=frequency=1000:sample_rate=44100:duration=10 "
                                    "-c:v qtrle -c:a pcm_s16be -movie_timescale 600 '" + path + "' > /dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? path : "";
    }
    // Waits (up to 10 s) until `done` holds.
    static bool WaitFor(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    static MOVIE_TIMEBASE_VIEW View(short player) {
        MOVIE_TIMEBASE_VIEW v;
        EXPECT_TRUE(GetMovieTimeBaseView(player, &v));
        return v;
    }
    void Clip(short player, ENCODED_SMPTE_FRAME in, ENCODED_SMPTE_FRAME out, uint32_t flags, int16_t memory = 0) {
        MOVIE_CLIP clip;
        clip.inTime = in;
        clip.outTime = out;
        clip.flags = flags;
        clip.memoryMode = memory;
        THE_SEQ_CUE cue = Cue(player, 5);
        cue.SpecialCueData = &clip;
        Send(cue);
    }
};

TEST_F(MovieDevice, CommandsOnAMovie) {
    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    Load(0, path);
    MOVIE_TIMEBASE_VIEW v = View(0);
    EXPECT_EQ(v.scale, 600);  // the movie header's time scale
    EXPECT_EQ(MoviePlayer(0)->duration.load(), 6000);
    EXPECT_EQ(v.naturalWidth, 320);
    EXPECT_EQ(v.rate, 0);

    // Goto: the time, stopped, the whole movie as the range.
    Send(Cue(0, 2));
    gNow = gNow + 1;
    Send([] {
        THE_SEQ_CUE c = Cue(0, 7);
        c.CueEnd = T(0, 0, 5, 60);
        return c;
    }());
    v = View(0);
    EXPECT_EQ(v.time, 3300);
    EXPECT_EQ(v.rate, 0);
    EXPECT_EQ(v.start, 0);
    EXPECT_EQ(v.stop, 6000);

    // Play at -1 + 32768/65536: backwards at half speed.
    Send(Cue(0, 4, -1, static_cast<int16_t>(32768)));
    EXPECT_EQ(View(0).rate, -32768);
    gNow = gNow + 2;
    EXPECT_EQ(View(0).time, 3300 - 600);
    Send(Cue(0, 1));
    EXPECT_EQ(View(0).rate, 0);

    // A cue for a player that does not exist changes nothing.
    Send(Cue(3, 2));
    Send(Cue(2, 2));
    EXPECT_EQ(View(0).rate, 0);

    // Goto Zero after a clip that set the start: the clip's low time.
    Clip(0, T(0, 0, 3, 0), T(0, 0, 6, 0), kClipSetStart);
    Send(Cue(0, 7, 0));  // back to the whole movie first
    Clip(0, T(0, 0, 3, 0), T(0, 0, 6, 0), kClipSetStart);
    Send(Cue(0, 3));
    EXPECT_EQ(View(0).time, 1800);

    // In 10 s, out 2 s, start and stop: the range 2 s to 10 s, at 10 s (the end of this movie).
    Clip(0, T(0, 0, 10, 0), T(0, 0, 2, 0), kClipSetStart | kClipSetStop);
    v = View(0);
    EXPECT_EQ(v.start, 1200);
    EXPECT_EQ(v.stop, 6000);
    EXPECT_EQ(v.time, 6000);

    // Memory mode 1 holds one second from the start; a later clip with mode 0 leaves it held.
    Clip(0, T(0, 0, 4, 0), T(0, 0, 8, 0), kClipSetStart | kClipSetStop, 1);
    v = View(0);
    EXPECT_EQ(v.memoryStart, 2400);
    EXPECT_EQ(v.memoryDuration, 600);
    Clip(0, T(0, 0, 1, 0), T(0, 0, 2, 0), kClipSetStart, 0);
    EXPECT_EQ(View(0).memoryStart, 2400);
    EXPECT_EQ(View(0).memoryDuration, 600);

    // Play with a loop: the time wraps inside the range.
    Clip(0, T(0, 0, 1, 0), T(0, 0, 2, 0), kClipSetStart | kClipSetStop | kClipLoop | kClipPlay);
    gNow = gNow + 1.5;
    EXPECT_EQ(View(0).time, 600 + 300);
    EXPECT_EQ(View(0).hints & 2, 2u);
}

TEST_F(MovieDevice, BadInputChangesNothingItShouldNot) {
    // Files that are not movies, or cannot be shown, are refused with a log line and no crash.
    orvtest::WriteFile(dir_.path() / "empty.mov", "");
    EXPECT_EQ(LoadMovie(0, FileSpecFromPath((dir_.path() / "empty.mov").string())), 0);
    EXPECT_FALSE(MoviePlayer(0)->movie);
    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movies";
    const std::string bytes = orvtest::ReadFile(path);
    orvtest::WriteFile(dir_.path() / "cut.mov", bytes.substr(0, bytes.size() / 3));
    EXPECT_EQ(LoadMovie(0, FileSpecFromPath((dir_.path() / "cut.mov").string())), 0);
    const std::string wide = MakeMovie("wide.mov", "16384x16");
    if (!wide.empty()) {
        EXPECT_EQ(LoadMovie(0, FileSpecFromPath(wide)), 0);
    }

    Load(0, path);
    // Steps far past either end stop at the range.
    Send(Cue(0, 12, 20000));
    EXPECT_EQ(View(0).time, 6000);
    Send(Cue(0, 12, -20000));
    EXPECT_EQ(View(0).time, 0);
    THE_SEQ_CUE far = Cue(0, 7);
    far.CueEnd = T(99, 59, 59, 119);
    Send(far);
    EXPECT_EQ(View(0).time, 6000);
    // A Load cue without a file, a Clip cue without a clip: nothing.
    Send(Cue(0, 6));
    Send(Cue(0, 5));
    EXPECT_TRUE(MoviePlayer(0)->movie);
}

TEST_F(MovieDevice, HandOffPoolHoldsAHundredCues) {
    for (int i = 1; i <= 101; ++i) {
        THE_SEQ_CUE cue = Cue(0, 12, static_cast<int16_t>(i));
        MoviesRealTimeControlOut(&cue);
    }
    AnyMovieCommands();
    EXPECT_EQ(MoviePlayer(0)->stepCount, 100);  // the 101st was dropped
    THE_SEQ_CUE after = Cue(0, 12, 7);
    Send(after);
    EXPECT_EQ(MoviePlayer(0)->stepCount, 7);  // the pool is whole again
}

TEST_F(MovieDevice, VolumeFadesInTenthsOfASecond) {
    THE_SEQ_CUE cue = Cue(1, 8, 0);
    cue.CueEnd = T(0, 0, 2, 0);
    Send(cue);
    ONEMOVIE* p = MoviePlayer(1);
    // Faders step on every fourth real-time call; the volume moves 20 times, a tenth of a second
    // apart, from the fader's 255 down to 0.
    std::vector<int> values{p->volume.load()};
    for (int call = 0; call < 4 * 30; ++call) {
        MoviesRealTime();
        if (p->volume.load() != values.back()) values.push_back(p->volume.load());
    }
    EXPECT_EQ(values.back(), 0);
    EXPECT_EQ(values.size(), 21u);  // the start and 20 steps
    for (size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i], values[i - 1]);
    EXPECT_NE(p->pending.load() & kMovieSetVolume, 0);
}

TEST_F(MovieDevice, ClockSourcesReadAndLocate) {
    ENCODED_SMPTE_FRAME t{1, 1, 1, 1};
    for (int16_t n : {-1, 2, 8, 200}) {
        GetThisMovieTime(n, &t);  // players that do not exist read zero
        EXPECT_EQ(t, T(0, 0, 0, 0)) << n;
    }
    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    Load(1, path);
    THE_SEQ_CUE go = Cue(1, 7);
    go.CueEnd = T(0, 0, 2, 60);
    Send(go);
    ClockSeam().GetThisMovieTime(1, &t);
    EXPECT_EQ(t, T(0, 0, 2, 60));
    EXPECT_EQ(ClockSeam().GetNumMovies(), 2);
}

TEST_F(MovieDevice, SettingsRecordsRoundTripAndAWrongSizeWarnsOnce) {
    ONEMOVIE* p = MoviePlayer(0);
    p->topOffset = 10;
    p->leftOffset = -20;
    p->height = 240;
    p->width = 320;
    p->windowFlags = 15;
    p->volume.store(200);
    p->keptA = 7;
    p->videoOutputDevice = 0x46573032;  // 'FW02'
    p->remote = 1;
    std::snprintf(p->remoteHost, sizeof p->remoteHost, "127.0.0.2");
    p->remotePlayer = 3;
    p->stage = 1;
    p->keptB = -2;
    const auto record = MovieSettingsRecord(*p);
    ASSERT_EQ(record.size(), 768u);
    ONEMOVIE copy;
    ASSERT_TRUE(MovieSettingsFromRecord(record.data(), record.size(), &copy));
    EXPECT_EQ(MovieSettingsRecord(copy), record);
    EXPECT_FALSE(MovieSettingsFromRecord(record.data(), 767, &copy));

    // One warning for all players, naming the panel.
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(100, 0), SettingsType("rbMf"), 128);
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(800, 0), SettingsType("rbMf"), 129);
    LoadMovieSettings();
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("Movie Options"), std::string::npos);

    // The stages' display numbers: 2 bytes each, written back as they were read.
    int16_t display = 0;
    auto two = std::make_unique<std::vector<uint8_t>>(2, 0);
    std::memcpy(two->data(), &display, 2);
    UpdateSettingsResource(std::move(two), SettingsType("qtPr"), 2003);
    PreviewDeviceMessagesForTests(1);
    PreviewDeviceMessagesForTests(2);
    SettingsBlock back = LoadSettingsResource(SettingsType("qtPr"), 2003);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), 2u);
    EXPECT_EQ(std::memcmp(back->data(), &display, 2), 0);
    EXPECT_TRUE(LoadSettingsResource(SettingsType("qtPr"), 2007));  // also for stages never opened
}

TEST_F(MovieDevice, ControllerValuesNeedARange) {
    struct Case {
        short command;
        int16_t range[3];
        short changed;
        int16_t data1, data2;
    } cases[] = {
        {8, {0, 127, 64}, 1, 128, 9},
        {4, {0, 127, 64}, 1, 0, static_cast<int16_t>(64 * 65535 / 127)},
        {8, {5, 5, 64}, 0, 9, 9},    // no span: nothing to divide by
        {4, {10, 0, 64}, 0, 9, 9},   // upside down
        {8, {0, 0, 0}, 0, 9, 9},
    };
    for (const Case& c : cases) {
        THE_SEQ_CUE cue = Cue(0, c.command, 9, 9);
        int16_t range[3] = {c.range[0], c.range[1], c.range[2]};
        cue.InputRange = range;
        EXPECT_EQ(MovieControllerValue(&cue), c.changed) << c.command << " " << c.range[1];
        EXPECT_EQ(cue.Data1, c.data1);
        EXPECT_EQ(cue.Data2, c.data2);
    }
    int16_t d1 = 0, d2 = 0;
    MovieRateFaderValue(45, &d1, &d2);
    EXPECT_EQ(d1, -1);
    EXPECT_EQ(static_cast<uint16_t>(d2), 32768);
    MovieRateFaderValue(50, &d1, &d2);
    EXPECT_EQ(d1, 0);
    EXPECT_EQ(d2, 0);
}

namespace {
std::string gDialogAnswer;
bool AnswerMovieDialog(FileDialogKind, std::string* path) {
    if (gDialogAnswer.empty()) return false;
    *path = gDialogAnswer;
    return true;
}
}  // namespace

// The file dialog of the panel's load button and the Load Movie cell: a chosen file comes back
// as the player's file, Cancel as nothing.
TEST_F(MovieDevice, TheFileDialogHandsBackTheChosenMovie) {
    SetFileDialogScript(&AnswerMovieDialog);
    gDialogAnswer = (dir_.path() / "Intro.mov").string();
    std::ofstream(gDialogAnswer) << "moov";
    FILE_SPEC spec;
    EXPECT_EQ(GetMovieFileName(&spec), 1);
    EXPECT_EQ(spec.path(), gDialogAnswer);
    gDialogAnswer.clear();
    FILE_SPEC cancelled;
    EXPECT_EQ(GetMovieFileName(&cancelled), 0);
    EXPECT_TRUE(cancelled.empty());
    EXPECT_EQ(GetMovieFileName(nullptr), 0);
    SetFileDialogScript(nullptr);
}

TEST_F(MovieDevice, PlacingTheBoxAndLinks) {
    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    Load(0, path);
    ONEMOVIE* p = MoviePlayer(0);
    p->leftOffset = 10;
    p->topOffset = 20;
    p->width = 100;
    p->height = 50;
    struct Case {
        int16_t flags;
        int left, top, right, bottom;
    } cases[] = {{0, 0, 0, 320, 240}, {15, 10, 20, 110, 70}, {1, 10, 0, 330, 240}, {12, 0, 0, 100, 50}};
    for (const Case& c : cases) {
        p->windowFlags = c.flags;
        SetMoviePositionInWindow(p);
        const MOVIE_TIMEBASE_VIEW v = View(0);
        EXPECT_EQ(v.boxLeft, c.left) << c.flags;
        EXPECT_EQ(v.boxTop, c.top) << c.flags;
        EXPECT_EQ(v.boxRight, c.right) << c.flags;
        EXPECT_EQ(v.boxBottom, c.bottom) << c.flags;
    }
    EXPECT_EQ(MovieLinkCommand("quorla(cuelist,searchandplay,Intro)"), "cuelist,searchandplay,Intro)");
    EXPECT_EQ(MovieLinkCommand("http://example.invalid/"), "");
    EXPECT_EQ(MyPlayerEvent(59, "http://example.invalid/", 0), 1);  // swallowed, runs nothing
    EXPECT_EQ(MyPlayerEvent(1, nullptr, 0), 0);
    EXPECT_EQ(MovieLinkCommand(("quorla(" + std::string(10000, 'x')).c_str()).size(), 1024u);
}

TEST_F(MovieDevice, VideoOutputsSharedByPlayers) {
    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    // On this system there is no video-output component: the menu offers no output alone.
    std::vector<VIDEO_OUTPUT_ITEM> items = VideoOutputMenuItems(0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "No Direct video output");

    VIDEO_OUTPUT_COMPONENT fire;
    fire.name = "FireWire";
    fire.subtype = 0x66697265;  // 'fire'
    fire.modes = {"NTSC", "PAL", ""};
    VIDEO_OUTPUT_COMPONENT second;
    second.name = "Second card";
    second.subtype = 0x626d6167;
    second.modes = {"1080i50"};
    SetVideoOutputComponentsForTests({second, fire});
    Load(0, path);
    Load(1, path);
    items = VideoOutputMenuItems(0);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[3].text, "PAL");
    EXPECT_EQ(items[3].reference, 0x46573032u);  // 'FW02'
    EXPECT_EQ(items[4].text, "No name available");
    EXPECT_EQ(items[4].reference, 0u);
    EXPECT_EQ(items[6].reference, 0x424d3031u);  // 'BM01'

    ChooseVideoOutput(0, 0x46573032u);
    VIDEO_OUTPUT_STATE s = GetVideoOutputState();
    EXPECT_TRUE(s.begun);
    EXPECT_EQ(s.beganWith, 0);
    EXPECT_EQ(s.displayMode, 2);
    EXPECT_EQ(s.soundRouted, 1);
    ChooseVideoOutput(1, 0x424d3031u);  // joins the output already begun
    s = GetVideoOutputState();
    EXPECT_EQ(s.beganWith, 0);
    EXPECT_EQ(s.displayMode, 2);
    EXPECT_EQ(s.drawsToOutput, 3);
    ChooseVideoOutput(0, 0);
    s = GetVideoOutputState();
    EXPECT_TRUE(s.begun);  // player 1 still uses it
    EXPECT_EQ(s.drawsToOutput, 2);
    ChooseVideoOutput(1, 0);
    EXPECT_FALSE(GetVideoOutputState().begun);
}

// A memory-mode clip decodes its stretch into memory: the held pictures are the file's frames
// (frame n's red is n mod 256), and playing inside the stretch asks nothing of the decoder.
TEST_F(MovieDevice, AHeldStretchIsTheFilesFramesAndPlaysWithoutDecoding) {
    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    Load(0, path);
    struct Case {
        int16_t memory;
        int64_t first;
        size_t count;
    } cases[] = {
        {2, 50, 50},  // the clip's range, 2 s to 4 s
        {1, 50, 25},  // one second from its start
    };
    for (const Case& c : cases) {
        Clip(0, T(0, 0, 2, 0), T(0, 0, 4, 0), kClipSetStart | kClipSetStop, c.memory);
        const MOVIE_TIMEBASE_VIEW v = View(0);
        EXPECT_EQ(v.heldFirstFrame, c.first) << c.memory;
        ASSERT_EQ(v.heldPictures, c.count) << c.memory;
        EXPECT_EQ(v.memoryStart, 1200);
        for (int64_t k = c.first; k < c.first + static_cast<int64_t>(c.count); ++k) {
            uint32_t bgra = 0;
            ASSERT_TRUE(GetHeldMoviePixel(0, k, 17, 33, &bgra)) << k;
            EXPECT_EQ((bgra >> 16) & 0xFF, static_cast<uint32_t>(k % 256)) << "frame " << k;
            EXPECT_EQ(bgra & 0xFF, 128u) << "frame " << k;
        }
        uint32_t outside = 0;
        EXPECT_FALSE(GetHeldMoviePixel(0, c.first + static_cast<int64_t>(c.count), 0, 0, &outside));
    }

    // Mode 2 again, then play through the stretch: every frame is handed over, none decoded.
    Clip(0, T(0, 0, 2, 0), T(0, 0, 4, 0), kClipSetStart | kClipSetStop, 2);
    ASSERT_TRUE(WaitFor([] { return View(0).handedFrame == 50; }));
    const uint64_t decoded = View(0).picturesDecoded;
    Send(Cue(0, 2));
    const double start = gNow;
    for (int64_t frame = 51; frame < 100; ++frame) {
        gNow = start + static_cast<double>(frame - 50) * 0.04 + 0.01;
        ASSERT_TRUE(WaitFor([&] { return View(0).handedFrame == frame; }))
            << "frame " << frame << " time " << View(0).time << " handed " << View(0).handedFrame << " rate " << View(0).rate;
    }
    EXPECT_EQ(View(0).picturesDecoded, decoded);

    // Outside the stretch the decoder works again.
    THE_SEQ_CUE go = Cue(0, 7);
    go.CueEnd = T(0, 0, 6, 0);
    Send(go);
    ASSERT_TRUE(WaitFor([] { return View(0).handedFrame == 150; }));
    EXPECT_GT(View(0).picturesDecoded, decoded);
}

// A stretch past the bound is refused with one log line; the clip still plays, from the file.
TEST_F(MovieDevice, AStretchTooLargeForMemoryPlaysFromTheFile) {
    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    Load(0, path);
    SetMovieHoldLimitForTests(uint64_t{4} << 20);  // 13 pictures of 320 x 240
    auto refusals = [] {
        int n = 0;
        if (ONE_LOG* log = findLog(kLogCommands))
            for (const std::string& line : CopyLogLines(log)) n += line.find("not held in memory") != std::string::npos;
        return n;
    };
    const int before = refusals();
    Clip(0, T(0, 0, 2, 0), T(0, 0, 4, 0), kClipSetStart | kClipSetStop | kClipPlay, 2);
    EXPECT_EQ(refusals(), before + 1);
    MOVIE_TIMEBASE_VIEW v = View(0);
    EXPECT_EQ(v.heldPictures, 0u);
    EXPECT_EQ(MoviePlayer(0)->inMemory, 0);
    EXPECT_EQ(v.rate, 0x10000);
    gNow = gNow + 1;
    ASSERT_TRUE(WaitFor([] { return View(0).handedFrame == 75; }));
    // Mode 1 fits: 25 pictures are 7.3 MB with the usual bound.
    SetMovieHoldLimitForTests(0);
    Clip(0, T(0, 0, 2, 0), T(0, 0, 4, 0), kClipSetStart | kClipSetStop, 1);
    EXPECT_EQ(View(0).heldPictures, 25u);
    EXPECT_EQ(refusals(), before + 1);
}

// Preroll decodes the picture where play starts before the play: a Play with preroll at the
// current time, a clip with the preroll flag at its low time.
TEST_F(MovieDevice, PrerollDecodesTheFirstPicture) {
    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    Load(0, path);
    EXPECT_EQ(View(0).preparedFrame, 0);  // a load prepares the start
    THE_SEQ_CUE go = Cue(0, 7);
    go.CueEnd = T(0, 0, 3, 0);
    Send(go);
    Send(Cue(0, 2, 1));
    MOVIE_TIMEBASE_VIEW v = View(0);
    EXPECT_EQ(v.preparedFrame, 75);
    EXPECT_EQ(v.prerolledAt, 1800);
    EXPECT_EQ(v.rate, 0x10000);
    Send(Cue(0, 1));

    const uint64_t decoded = View(0).picturesDecoded;
    Clip(0, T(0, 0, 7, 0), T(0, 0, 9, 0), kClipSetStart | kClipSetStop | kClipPreroll);
    v = View(0);
    EXPECT_EQ(v.preparedFrame, 175);
    EXPECT_EQ(v.handedFrame, 175);  // handed over by the clip itself, before any play
    EXPECT_GT(v.picturesDecoded, decoded);
    EXPECT_EQ(v.prerolledAt, 4200);
}

// The sound track plays on the audio engine's movie output in step with the time base: silent
// while stopped, the sine at 1 kHz while playing, 6 dB lower at volume 128, silent after Stop,
// and at the new place after a Goto.
TEST_F(MovieDevice, TheSoundTrackFollowsTheTimeBaseAndTheVolume) {
    const std::string path = MakeMovieWithSound();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    platform::audio::AudioOutputStream* stream = GetCADeviceStream(0);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(GetCAMovieOutput(), 0);
    Load(0, path);
    ASSERT_TRUE(View(0).soundPlaying);
    EXPECT_EQ(View(0).soundSampleRate, 44100);
    // `seconds` of output in callbacks of 441 frames, the time base's clock moving with it and
    // the main thread's pass after every callback; the left channel.
    auto play = [&](double seconds, bool waitForSound = true) {
        std::vector<float> left, buffer(441 * 2);
        for (int k = 0; k < static_cast<int>(seconds * 100); ++k) {
            // Sound decoded ahead of the buffer to come. Right after a seek the ring may still be
            // full of sound from before it, which only the next callback drops: that buffer is not
            // waited for (the measured stretches start after a few settling buffers).
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(k == 0 ? 300 : 3000);
            while (waitForSound && std::chrono::steady_clock::now() < until) {
                const MOVIE_TIMEBASE_VIEW v = View(0);
                if (v.soundRate == 0 || v.soundBuffered >= 441) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::fill(buffer.begin(), buffer.end(), 0.0f);
            stream->Advance(441, buffer.data());
            gNow = gNow + 0.01;
            AnyMovieCommands();
            for (size_t f = 0; f < 441; ++f) left.push_back(buffer[2 * f]);
        }
        return left;
    };
    auto rms = [](const std::vector<float>& x) {
        double sum = 0;
        for (float v : x) sum += static_cast<double>(v) * v;
        return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
    };
    auto crossings = [](const std::vector<float>& x) {
        int n = 0;
        for (size_t i = 1; i < x.size(); ++i) n += (x[i - 1] < 0) != (x[i] < 0);
        return n;
    };
    EXPECT_EQ(rms(play(0.2)), 0.0);  // loaded, stopped
    Send(Cue(0, 2));
    play(0.1);  // the first buffers settle
    const std::vector<float> full = play(1.0);
    // The generator's sine peaks at 1/8; its one channel reaches each side 3 dB down.
    EXPECT_NEAR(rms(full), 0.125 / 2, 0.003);
    EXPECT_NEAR(crossings(full), 2000, 20);  // 1 kHz
    // In step: the sound's time is the time base's.
    MOVIE_TIMEBASE_VIEW v = View(0);
    EXPECT_NEAR(static_cast<double>(v.soundTime) / 44100.0, static_cast<double>(v.time) / 600.0, 0.03);

    THE_SEQ_CUE volume = Cue(0, 8, 128);
    Send(volume);
    for (int i = 0; i < 4; ++i) MoviesRealTime();  // one fader step
    AnyMovieCommands();
    play(0.05);
    const std::vector<float> half = play(1.0);
    EXPECT_NEAR(20 * std::log10(rms(half) / rms(full)), -6.02, 0.1);

    Send(Cue(0, 1));
    play(0.02);
    EXPECT_EQ(rms(play(0.5)), 0.0);

    THE_SEQ_CUE go = Cue(0, 7);
    go.CueEnd = T(0, 0, 5, 0);
    Send(go);
    EXPECT_EQ(View(0).soundTime, 5 * 44100);
    Send(Cue(0, 2));
    play(1.0);
    v = View(0);
    EXPECT_NEAR(static_cast<double>(v.soundTime) / 44100.0, 6.0, 0.03);
    EXPECT_NEAR(static_cast<double>(v.time) / 600.0, 6.0, 0.03);

    // At half speed the sound moves at half speed; a looping clip's sound wraps with the time
    // base and stays in step with it.
    Send(Cue(0, 4, 0, static_cast<int16_t>(32768)));
    play(1.0);
    v = View(0);
    EXPECT_NEAR(v.soundRate, 0.5, 0.01);  // trimmed while in step
    EXPECT_NEAR(static_cast<double>(v.soundTime) / 44100.0, 6.5, 0.03);
    Clip(0, T(0, 0, 1, 0), T(0, 0, 2, 0), kClipSetStart | kClipSetStop | kClipLoop | kClipPlay);
    for (int lap = 0; lap < 5; ++lap) {
        play(0.35, false);
        v = View(0);
        const double sound = static_cast<double>(v.soundTime) / 44100.0, picture = static_cast<double>(v.time) / 600.0;
        EXPECT_GE(sound, 1.0);
        EXPECT_LT(sound, 2.0);
        // Either side of the wrap counts as in step.
        EXPECT_LT(std::min(std::fabs(sound - picture), 1.0 - std::fabs(sound - picture)), 0.03) << sound << " " << picture;
    }
}

}  // namespace
