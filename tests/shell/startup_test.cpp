#include "shell/startup.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/seam.h"
#include "devices/av/script_device.h"
#include "platform/toolbox/toolbox.h"
#include "shell/message_window.h"
#include "shell/prefsdialog.h"
#include "shell/register.h"
#include "support/startup_log.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

std::vector<std::string> gSteps;
std::vector<std::string> gRelaunchArgs;

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        gSteps.clear();
        gRelaunchArgs.clear();
        ResetPreferencesStore();
        SetApplicationFolders(dir_.str());
        ResetStartupStateForTests();
        SetStartupStepObserver([](const char* s) { gSteps.emplace_back(s); });
        SetRelaunchProc([](int argc, char** argv) {
            gSteps.emplace_back("relaunch");
            for (int i = 0; i < argc; ++i) gRelaunchArgs.emplace_back(argv[i]);
        });
    }
    void TearDown() override {
        SetStartupStepObserver(nullptr);
        SetRelaunchProc(nullptr);
        ShellToolkit().Reset();
        AVDeviceStartup().Reset();
        ResetStartupStateForTests();
        ResetPreferencesStore();
    }
    orvtest::TempDir dir_;
};

TEST_F(Startup, ShutDownRunsOnceAndARestartRelaunchesAfterTheFilesAreWritten) {
    // The program's own wiring: the restart hands "quit" to the AV devices' script runner, which
    // has no script engine on this system and says so once in the start-up log.
    ASSERT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));
    ResetScriptDeviceForTests();
    const size_t logBefore = orvtest::StartupLogCount();

    char arg0[] = "orvanetz", arg1[] = "--app-dir", arg2[] = "/tmp/x";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    STARTUP_OPTIONS options;
    options.argc = 3;
    options.argv = argv;
    options.registerAtExit = false;
    options.runForSeconds = 30;  // the restart request ends the loop long before
    // The restart is asked for as the event loop starts.
    SetStartupStepObserver([](const char* s) {
        gSteps.emplace_back(s);
        if (std::string(s) == "EventLoop") SetRestartApplicationFlag(0);
    });

    EXPECT_EQ(RunOrvane(options), 0);
    EXPECT_NE(orvtest::StartupLogSince(logBefore).find("Applescript not available: script text not run (4 characters)\n"),
              std::string::npos)
        << orvtest::StartupLogSince(logBefore);
    EXPECT_TRUE(ApplicationQuitRequested());
    ASSERT_GE(gSteps.size(), 3u);
    EXPECT_EQ(gSteps[gSteps.size() - 3], "SaveAllAppXMLPreferences");
    EXPECT_EQ(gSteps.back(), "relaunch");
    EXPECT_EQ(gRelaunchArgs, (std::vector<std::string>{"orvanetz", "--app-dir", "/tmp/x"}));

    const size_t steps = gSteps.size();
    ShutDownAlways();
    EXPECT_EQ(gSteps.size(), steps);  // no second save, no second relaunch
    UnwireProgram();
    ResetAllSeams();
}

TEST_F(Startup, WithoutARestartRequestThereIsNoRelaunch) {
    ShutDownAlways();
    EXPECT_TRUE(ShutDownHasRun());
    EXPECT_EQ(gSteps.front(), "StopRealTimeProcess");
    EXPECT_EQ(gSteps.back(), "SaveAllAppXMLPreferences");
}

// The delay as the shell registers it: the stored "startup/delay" text, a wait that a key pressed
// on the (offscreen) toolkit ends early, the splash counting the seconds, and "45" (no such row)
// meaning no wait at all.
TEST_F(Startup, StartupDelayEndsEarlyOnAKeyAndAnUnknownTextMeansNoWait) {
    platform::ToolboxSettings settings;
    settings.backend = "offscreen";
    settings.scriptedClock = false;  // the delay runs on the real clock
    platform::InitToolbox(settings);
    platform::LoadUiResources((orvtest::SourceDir() / "resources" / "ui").string());
    RegisterShell();
    LoadPreferencesFile(kPrefsSettings);
    // Each load as a first start makes it, from rows that hold nothing yet.
    const auto resetRows = [] {
        int count = 0;
        ONE_APP_PREFERENCE* rows = AppPreferenceRows(&count);
        for (int i = 0; i < count; ++i) {
            rows[i].currentKeyText.clear();
            rows[i].currentIndex = 0;
            rows[i].controlValue = 0;
        }
    };
    const auto waited = [&](const char* stored) {
        resetRows();
        SaveCStringPreferences(kPrefsSettings, "startup/delay", stored);
        ShellToolkit().AppStartupLoadAppPreferencesForPreferenceDialog();
        const auto start = std::chrono::steady_clock::now();
        DoStartupDelay();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    EXPECT_LT(waited("45"), 0.1) << "no such row: the first row, Off";
    EXPECT_LT(waited("Off"), 0.1);

    // Ten seconds, ended by a key pressed 1.3 s in, after the splash said one second had passed.
    platform::ScriptKey(platform::ScriptNowMs() + 1300, 'x');
    const double ten = waited("10");
    EXPECT_GE(ten, 1.2);
    EXPECT_LT(ten, 5.0) << "the key ended the wait";
    ASSERT_NE(MessageWindowDialog(), nullptr);
    EXPECT_EQ(platform::GetItemText(MessageWindowDialog(), 2), "Startup delay 1 secs");
    SetStartupDelay(2, 0);
    resetRows();
    ResetMessageWindow();
    ResetAllSeams();
    platform::ShutdownToolbox();
}

TEST_F(Startup, LogBannerLines) {
    WriteLogBanner("OrvaneTZ");
    const auto lines = CopyLogLines(findLog(kLogStartup));
    ASSERT_GE(lines.size(), 4u);
    const auto n = lines.size();
    // Each stored line carries the log's time stamp in front.
    EXPECT_TRUE(std::regex_search(lines[n - 4], std::regex("(^| )\\*{105}$"))) << lines[n - 4];
    EXPECT_TRUE(std::regex_search(lines[n - 3], std::regex("(^| )-{105}$"))) << lines[n - 3];
    EXPECT_TRUE(std::regex_search(lines[n - 2], std::regex("(^| )---------------OrvaneTZ  Build  Dec 18 2017    Free:[0-9]+$")))
        << lines[n - 2];
    EXPECT_TRUE(std::regex_search(lines[n - 1], std::regex("(^| )---\\*\\*\\*---  [0-9]{8}_[0-9]{4}$"))) << lines[n - 1];
}

// The shell on its own, with nothing of the libraries above it wired: it starts, runs its event
// loop, and Command-Q ends the loop at once (no show asks to be saved), after which the shut-down
// writes the settings changed while it ran. The navigation answers are those of a system that
// has file dialogs.
TEST_F(Startup, TheShellAloneStartsAndQuitsOnCommandQSavingItsSettings) {
    ResetAllSeams();
    platform::ToolboxSettings settings;
    settings.backend = "offscreen";
    settings.scriptedClock = true;
    ASSERT_TRUE(platform::InitToolbox(settings));
    platform::LoadUiResources((orvtest::SourceDir() / "resources" / "ui").string());
    ASSERT_EQ(platform::LoadInputScript("500 key q cmd\n"), 2);
    SetStartupStepObserver([](const char* s) {
        gSteps.emplace_back(s);
        if (std::string(s) == "EventLoop") SaveIntegerPreferences(20, "test/ranTheLoop", 1);
    });
    STARTUP_OPTIONS options;
    options.registerAtExit = false;
    options.runForSeconds = 30;  // scripted time: the key comes after half a second
    EXPECT_EQ(RunOrvane(options), 0);
    const double endedAtMs = platform::ScriptNowMs();
    platform::ShutdownToolbox();
    EXPECT_LT(endedAtMs, 5000.0) << "the loop ran to its time limit: the quit was held up";
    EXPECT_TRUE(ShutDownHasRun());
    const auto loop = std::find(gSteps.begin(), gSteps.end(), "EventLoop");
    const auto saved = std::find(gSteps.begin(), gSteps.end(), "SaveAllAppXMLPreferences");
    ASSERT_NE(loop, gSteps.end());
    ASSERT_NE(saved, gSteps.end());
    EXPECT_LT(loop, saved);
    EXPECT_EQ(std::find(gSteps.begin(), gSteps.end(), "relaunch"), gSteps.end());
    // The settings file on disk holds what changed while the loop ran.
    ResetPreferencesStore();
    LoadPreferencesFile(20);
    int32_t ran = 0;
    EXPECT_TRUE(GetIntegerPreferences(20, "test/ranTheLoop", &ran));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(CanUseNavigation(), 1);
    EXPECT_EQ(NavServicesAvailable(), 1);
}

TEST_F(Startup, PanelKindsAreMadeInTheFixedOrderAndMissingOnesAreNamed) {
    // A stand-in for kinds whose libraries the shell's tests do not link.
    static std::vector<std::string> made;
    made.clear();
    PanelKinds().Clear();
    ASSERT_TRUE(RegisterPanelKind(kPanelZPA, [] { made.emplace_back("ZPA"); }, Subsystem::Test));
    ASSERT_TRUE(RegisterPanelKind(kPanelMovie, [] { made.emplace_back("Movie"); }, Subsystem::Test));
    ASSERT_TRUE(RegisterPanelKind(kPanelKeyboardControl, [] { made.emplace_back("Keyboard"); }, Subsystem::Test));
    EXPECT_FALSE(RegisterPanelKind(kPanelMovie, [] { made.emplace_back("again"); }, Subsystem::Test));
    RegisterAllControlPanelDevices();
    EXPECT_EQ(made, (std::vector<std::string>{"Movie", "ZPA"}));  // the order table's, not the registration's
    MakeWindows();
    EXPECT_EQ(made, (std::vector<std::string>{"Movie", "ZPA", "Movie", "ZPA", "Keyboard"}));

    const auto missing = UnregisteredPanelKinds();
    EXPECT_EQ(missing.size(), PanelKindStartupOrder().size() - 3);
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "MakeMovieWindow"), 0);
    EXPECT_EQ(missing.front(), "MakeSonySerialControlWindow");
    bool named = false;
    for (const std::string& line : SeamMapLines())
        if (line.rfind("registry panel kinds", 0) == 0)
            named = line.find("unregistered: MakeSonySerialControlWindow, MakeEktaControlWindow") != std::string::npos &&
                    line.find("3 rows") != std::string::npos;
    EXPECT_TRUE(named);
    PanelKinds().Clear();
}

TEST_F(Startup, RelaunchRunsThisProgramAgainWithItsArguments) {
    SetRelaunchProc(nullptr);  // the real one: this test program is started again
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        char a0[] = "startup-relaunch", a1[] = "--gtest_list_tests", a2[] = "--gtest_filter=Startup.Relaunch*";
        char* argv[] = {a0, a1, a2, nullptr};
        STARTUP_OPTIONS o;
        o.argc = 3;
        o.argv = argv;
        o.registerAtExit = false;
        SetStartupStepObserver([](const char* s) {
            if (std::string(s) == "EventLoop") SetRestartApplicationFlag(0);
        });
        RunOrvane(o);
        _exit(3);  // only reached when the relaunch failed
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    // The new instance listed this test: it ran with the arguments the old one was given.
    EXPECT_NE(text.find("RelaunchRunsThisProgramAgainWithItsArguments"), std::string::npos) << text;
}

class StartupDialog : public orvtest::ToolkitTest {
protected:
    static Point ItemPoint(short item) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(144);
        Rect r = t->items[item - 1].rect;
        return Point{static_cast<short>(t->bounds.top + r.top + 5), static_cast<short>(t->bounds.left + r.left + 5)};
    }
};

int gSaves = 0;
short Save() { return ++gSaves, 7; }

TEST_F(StartupDialog, SaveBeforeClosingQuestion) {
    ASSERT_NE(platform::FindDialogTemplate(144), nullptr);
    struct Case {
        const char* name;
        void (*script)();
        short result;
        int saves;
    };
    const Case cases[] = {
        {"save", [] { platform::ScriptClick(platform::ScriptNowMs() + 50, ItemPoint(1)); }, 7, 1},
        {"return saves", [] { platform::ScriptKey(platform::ScriptNowMs() + 50, 13); }, 7, 1},
        {"don't save", [] { platform::ScriptClick(platform::ScriptNowMs() + 50, ItemPoint(2)); }, 1, 0},
        {"cancel", [] { platform::ScriptClick(platform::ScriptNowMs() + 50, ItemPoint(3)); }, 0, 0},
        {"escape keeps the show open", [] { platform::ScriptKey(platform::ScriptNowMs() + 50, 27); }, 0, 0},
    };
    for (const auto& c : cases) {
        gSaves = 0;
        c.script();
        EXPECT_EQ(ShutDownDialogue("Save This Show", &Save), c.result) << c.name;
        EXPECT_EQ(gSaves, c.saves) << c.name;
    }
}

}  // namespace
