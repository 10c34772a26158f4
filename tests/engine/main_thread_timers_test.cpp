// The engine's main-thread side: the movie timers on the window toolkit's event loop, the start-up
// steps in the message window, the media server's panels (count, height) and the pacing of a loop
// locked to a screen that has no running display link, and the start-up list of playable codecs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/folders.h"
#include "core/logs.h"
#include "support/startup_log.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "engine/event_timers.h"
#include "engine/register.h"
#include "engine/seams.h"
#include "engine/texture_load.h"
#include "layers/geometry_fx.h"
#include "layers/register.h"
#include "library/presets.h"
#include "library/register.h"
#include "support/engine_test_support.h"
#include "platform/media/media.h"
#include "platform/threads/threads.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/WindowContents.h"
#include "support/test_support.h"

namespace {

using namespace orv;

std::filesystem::path gPresetFile;  // the library's preset file in the test's application folder
bool gPresetFileAtCredits = false;   // whether it was there when the credits were last asked

void RunLoopFor(double seconds) {
    platform::RunEventLoop([](const platform::TbEvent&) {}, seconds);
}

class MainThreadTimers : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        platform::ToolboxSettings s;
        s.backend = "offscreen";
        s.scriptedClock = true;
        ASSERT_TRUE(platform::InitToolbox(s));
    }
    void TearDown() override {
        RemoveOrvaneIIIEventTimers();
        platform::ShutdownToolbox();
        ResetEngineSeams();
    }
};

TEST_F(MainThreadTimers, TheMovieTimerRunsOnTheEventLoopOnlyWhenTheRenderTaskFiredIt) {
    RegisterEngine();  // the toolbox runs: the engine's timers go on its event loop
    InstallTaskNeededSoonerCallback(false);
    ASSERT_TRUE(InstallOrvaneIIIEventTimer());
    const int32_t movieTimer = GetOrvaneIIIMovieLoopTimer(), tasksTimer = GetOrvaneIIIMoviesTaskTimer();
    EXPECT_NE(movieTimer, 0);
    EXPECT_NE(tasksTimer, 0);
    EXPECT_NE(movieTimer, tasksTimer);
    ASSERT_TRUE(InstallOrvaneIIIEventTimer());  // installed once
    EXPECT_EQ(GetOrvaneIIIMovieLoopTimer(), movieTimer);
    EXPECT_EQ(GetOrvaneIIIMoviesTaskTimer(), tasksTimer);

    // Fired by the render task: the loop's timer takes the firing, nothing is left over.
    std::thread([] { FireUserLoopNow(); }).join();
    RunLoopFor(0.05);
    EXPECT_FALSE(ServiceMovieTimer());
    // Not fired: the timer does nothing, so nothing was consumed behind the caller's back.
    RunLoopFor(0.05);
    FireUserLoopNow();
    EXPECT_TRUE(ServiceMovieTimer());

    // Removed: a firing stays pending for whoever services it.
    RemoveOrvaneIIIEventTimers();
    EXPECT_EQ(GetOrvaneIIIMovieLoopTimer(), 0);
    FireUserLoopNow();
    RunLoopFor(0.05);
    EXPECT_TRUE(ServiceMovieTimer());
}

TEST(MainThreadTimersHeadless, WithoutAnEventLoopNoTimerIsInstalled) {
    ResetEngineSeams();
    EXPECT_FALSE(InstallOrvaneIIIEventTimer());
    EXPECT_EQ(GetOrvaneIIIMovieLoopTimer(), 0);
    EXPECT_EQ(GetOrvaneIIIMoviesTaskTimer(), 0);
    RemoveOrvaneIIIEventTimers();  // nothing to remove: harmless
}

// A screen-locked update speed whose screen has no running link (no refresh known) is paced by
// the deadline of the rate the loop reports, not by waits on a signal that never comes.
TEST(RenderTaskPacing, ALockedSpeedWithoutALinkKeepsItsDeadline) {
    orvtest::ResetEngineState();
    ResetRenderTaskTiming();
    platform::ManualClock clock(1'000'000'000);
    SetRenderClock(&clock);
    SetGLUpdateSpeedCode(27);  // screen 1, every third refresh
    ASSERT_TRUE(UsingDisplayLinkSemaphore());
    RenderOneFrame();
    EXPECT_EQ(GetLastRenderDeadline() - clock.Now(), 40'000'000);  // 25 frames per second
    std::thread waiter([] { RenderFrameWait(); });
    EXPECT_TRUE(clock.WaitForSleeper());
    clock.Advance(GetLastRenderDeadline() - clock.Now());
    waiter.join();
    SetRenderClock(nullptr);
    SetGLUpdateSpeedCode(kDefaultUpdateSpeedCode);
}

class MediaServerPanels : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(app);
        SetApplicationFolders(app.string(), app.string());
        gPresetFile = app / "OrvanePresets.txt";
        ResetPreferencesStore();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::ResetEngineState();
        InitDeviceList();
        ResetControlPanelRegistry();
    }
    void TearDown() override {
        ResetControlPanelRegistry();
        InitDeviceList();
        SetNumOrvInstances(0);
        ResetPreferencesStore();
        SetApplicationFolders("");
        ResetAllSeams();
    }
    orvtest::TempDir dir;
    std::filesystem::path app = dir.path() / "app";
};

// Every layer has its own panel: the registry gives the media server all 32 instances, so the
// last layer's panel settings are saved and loaded like the first one's.
TEST_F(MediaServerPanels, EveryLayerPanelIsEnabledAndKeepsItsSettings) {
    MakeOrvControlWindow();
    LoadControlPanelEnablePrefs();
    ASSERT_EQ(GetNumberControlPanelDevices(kMediaServerPanelKind), 32);
    SetNumOrvInstances(GetNumberControlPanelDevices(kMediaServerPanelKind));
    ASSERT_EQ(GetNumOrvInstances(), 32);

    for (int layer : {0, 17, 31}) {
        ORV_LAYER_PANEL* p = GetOrvLayerPanel(layer);
        p->layerOn = 1;
        p->currentDisplayMode = 8;
        std::snprintf(p->displayedName, sizeof p->displayedName, "Layer name %d", layer);
        SetOrvIIILayerOutputEnableFromGUI(1, static_cast<int16_t>(layer), 1);
    }
    ASSERT_EQ(OrvMessages(5, nullptr), 0);
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
    ResetPreferencesStore();
    LoadPreferencesFile(kPrefsSettings);
    for (int layer = 0; layer < 32; ++layer) {
        *GetOrvLayerPanel(layer) = ORV_LAYER_PANEL{};
        SetOrvIIILayerOutputEnableFromGUI(1, static_cast<int16_t>(layer), 0);
    }
    ASSERT_EQ(OrvMessages(1, nullptr), 0);
    for (int layer : {0, 17, 31}) {
        const ORV_LAYER_PANEL* p = GetOrvLayerPanel(layer);
        EXPECT_EQ(p->layerOn, 1) << layer;
        EXPECT_EQ(p->currentDisplayMode, 8) << layer;
        EXPECT_EQ(std::string(p->displayedName), "Layer name " + std::to_string(layer));
        EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(1, static_cast<int16_t>(layer))) << layer;
    }
    EXPECT_EQ(GetOrvLayerPanel(16)->layerOn, 0);
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(1, 16));
}

TEST_F(MediaServerPanels, PanelHeightIsThatOfThePanelPicture) {
    platform::ToolboxSettings s;
    ASSERT_TRUE(platform::InitToolbox(s));
    const short without = OrvMessages(4, nullptr);
    EXPECT_GT(without, 0);  // no picture: the panel still has a height
    ASSERT_EQ(platform::LoadUiResourceText("picture 775 360 96\n  fill 0x202020 0 0 360 96\nend\n", "test"), 1);
    EXPECT_EQ(OrvMessages(4, nullptr), 96);
    EXPECT_EQ(GetOrvPanelHeight(), 96);
    platform::ShutdownToolbox();
}

std::vector<std::string> gCalls;

// The neighbours of the media server that the program has, registered as it does: the media
// library (its preset list, read from the preset file when the library window's lists are made,
// and saved with the device's settings) and the layers (their geometry lookup). The geometry
// table starts empty here, so that the media server's own set-up shows.
void RegisterNeighbours() {
    RegisterLibrary();
    RegisterLayers();
    ResetGeometryTable();
}

// What the program's neighbours have done so far, as the stand-ins below see it when they are
// called: whether the preset list was read and the geometry lookup set up.
std::string NeighboursState() {
    return std::string(PresetsLoadedFromFile() ? "presets read" : "presets not read") + ", " +
           (GetNumGeometryPlugins() > 0 ? "geometry set up" : "geometry not set up");
}

// Records every call the media server makes into the parts around it that the program does not
// have yet (secondary libraries, the preview device, credits, the Kelmar and remote-IP settings,
// the preset device): stand-ins that note their calls in order.
void RecordCallsAround() {
    gCalls.clear();
    EngineMediaServerSeam& s = EngineMediaServer();
    const SeamFiller fill(Subsystem::Test);
    fill(s.DoEnterMovies, [] { gCalls.emplace_back("DoEnterMovies"); });
    fill(s.InitOrvaneIIIPreviewDevice, [] { gCalls.emplace_back("InitOrvaneIIIPreviewDevice"); });
    fill(s.SecondaryLibrariesMessages, [](int16_t m) -> int16_t {
        gCalls.emplace_back("SecondaryLibrariesMessages " + std::to_string(m));
        return 0;
    });
    fill(s.SecondaryLibrariesCheckForRemoteEnables, [] { gCalls.emplace_back("SecondaryLibrariesCheckForRemoteEnables"); });
    fill(s.InitRenderTimers, [] { gCalls.emplace_back("InitRenderTimers"); });
    fill(s.RegisterOrvIIIPresetDevice, [] { gCalls.emplace_back("RegisterOrvIIIPresetDevice"); });
    fill(s.LoadKelmarSettings, [] { gCalls.emplace_back("LoadKelmarSettings"); });
    fill(s.LoadOrvanneRemoteIPPrefs, [] { gCalls.emplace_back("LoadOrvanneRemoteIPPrefs"); });
    fill(s.SaveOrvanneRemoteIPPrefs, [] { gCalls.emplace_back("SaveOrvanneRemoteIPPrefs"); });
    fill(s.CreditsTextMessages, [](int16_t m) -> int16_t {
        gCalls.emplace_back("CreditsTextMessages " + std::to_string(m));
        gPresetFileAtCredits = std::filesystem::exists(gPresetFile);
        return 0;
    });
}

TEST_F(MediaServerPanels, SettingsMessagesAndIdleWorkReachTheSubsystemsAround) {
    RegisterNeighbours();
    RecordCallsAround();
    EngineMediaServer().MakeOrvIIIFilelistWindow();  // the preset list is read: it may be saved
    SetNumOrvInstances(2);
    EXPECT_EQ(OrvMessages(1, nullptr), 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"LoadOrvanneRemoteIPPrefs", "CreditsTextMessages 1"}));
    gCalls.clear();
    EXPECT_EQ(OrvMessages(5, nullptr), 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"SecondaryLibrariesMessages 5", "SaveOrvanneRemoteIPPrefs",
                                                "CreditsTextMessages 5"}));
    // The presets are saved with the settings, after the credits.
    EXPECT_FALSE(gPresetFileAtCredits);
    EXPECT_TRUE(std::filesystem::exists(gPresetFile));
    gCalls.clear();
    EXPECT_EQ(OrvMessages(3, nullptr), 0);
    EXPECT_EQ(OrvaneVInputNullProcess(), 0);
    EXPECT_EQ(gCalls, std::vector<std::string>{"SecondaryLibrariesCheckForRemoteEnables"});
}

TEST_F(MediaServerPanels, OneLayerPanelWindowServesEveryLayerThroughTheCurrentEdit) {
    WINDOWDEF* wd = GetOrvWindowDef();
    ASSERT_NE(wd, nullptr);
    EXPECT_EQ(wd->dialogID, 263);
    EXPECT_EQ(wd->paneCount, 8);
    EXPECT_EQ(wd->panes[0].type, 8);  // the panel picture
    ASSERT_NE(wd->currentInstance, nullptr);
    EXPECT_EQ(wd->currentInstance(2, 7), 0);
    EXPECT_EQ(SetCurrentEdit(1, 0), 7);
    EXPECT_EQ(wd->currentInstance(4, 0), 7);
    SetCurrentEdit(2, 0);
}

class MediaServerStartupStepsGl : public MediaServerPanels {};

// Start-up shows its steps in the message window in order, and a headless start (no event loop)
// still runs the movie timer, on its own thread, until the media server shuts down.
TEST_F(MediaServerStartupStepsGl, StepsInOrderAndMovieTimersOfAHeadlessStart) {
    RegisterNeighbours();
    RecordCallsAround();
    // Without the window toolkit the start-up steps go to the start-up log: each call around is
    // marked there too, so the log holds both in the order they happened. The program's own
    // neighbours (the preset list, the geometry lookup) mark nothing: the stand-ins on either side
    // of them note what they had done by then.
    const SeamFiller fill(Subsystem::Test);
    fill(EngineMediaServer().DoEnterMovies, [] { printToLog(kLogWrite, kLogStartup, 0, 0, "call: DoEnterMovies"); });
    fill(EngineMediaServer().InitOrvaneIIIPreviewDevice,
         [] { printToLog(kLogWrite, kLogStartup, 0, 0, "call: InitOrvaneIIIPreviewDevice"); });
    fill(EngineMediaServer().SecondaryLibrariesMessages, [](int16_t m) -> int16_t {
        printToLog(kLogWrite, kLogStartup, 0, 0, "call: SecondaryLibrariesMessages %d", m);
        return 0;
    });
    fill(EngineMediaServer().InitRenderTimers, [] { printToLog(kLogWrite, kLogStartup, 0, 0, "call: InitRenderTimers"); });
    fill(EngineMediaServer().RegisterOrvIIIPresetDevice, [] {
        printToLog(kLogWrite, kLogStartup, 0, 0, "call: RegisterOrvIIIPresetDevice (%s)", NeighboursState().c_str());
    });
    fill(EngineMediaServer().LoadKelmarSettings, [] {
        printToLog(kLogWrite, kLogStartup, 0, 0, "call: LoadKelmarSettings (%s)", NeighboursState().c_str());
    });
    // The engine's own start-up calls the GL set-up of the colour FX, the HUD pages, the models,
    // pixel mapping, the interface images and the vertex programs: none of those parts is built
    // yet, so the test marks their calls itself.
    EngineStartupSeam& startup = EngineStartup();
    fill(startup.SetUpColourShaders, [] { printToLog(kLogWrite, kLogStartup, 0, 0, "call: SetUpColourShaders"); });
    fill(startup.SetUpArbProgramsPreContext,
         [](int16_t slot) { printToLog(kLogWrite, kLogStartup, 0, 0, "call: SetUpArbProgramsPreContext %d", slot); });
    fill(EngineHud().SetUpFilePreviewTexturesMultiHUD, [](ONEGLOUTPUT* o) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "call: SetUpFilePreviewTexturesMultiHUD %d", o->outputIndex);
    });
    fill(startup.InitialiseAndLoadOBJModels,
         [] { printToLog(kLogWrite, kLogStartup, 0, 0, "call: InitialiseAndLoadOBJModels"); });
    fill(startup.SetUpDarerIzuzaOpenGL, [] { printToLog(kLogWrite, kLogStartup, 0, 0, "call: SetUpDarerIzuzaOpenGL"); });
    fill(startup.LoadGraphicsImages, [] { printToLog(kLogWrite, kLogStartup, 0, 0, "call: LoadGraphicsImages"); });
    fill(startup.InitialiseAndLoadVertexShaders,
         [] { printToLog(kLogWrite, kLogStartup, 0, 0, "call: InitialiseAndLoadVertexShaders"); });
    MultiProcessingOpenGLMode(2, 1);  // asks for the multi-threaded GL engine, which Mesa does not switch on
    clearLog(kLogStartup);
    platform::SetGlBackend(platform::GlBackend::Headless);
    LoadPreferencesFile(kPrefsFixedSettings);
    SaveIntegerPreferences(kPrefsFixedSettings, "v3LayerControlPanel", 1);
    MakeOrvControlWindow();
    SetNumberControlPanelDevices(kMediaServerPanelKind, 2);
    testing::internal::CaptureStdout();
    const bool started = StartOrvDevice();
    const std::string out = testing::internal::GetCapturedStdout();
    MultiProcessingOpenGLMode(2, 0);
    ASSERT_TRUE(started) << GetRenderEngineStartupError();
    const std::vector<std::string> expected = {"Open Keys", "Enter Movies", "call: DoEnterMovies", "Init Preview",
                                               "call: InitOrvaneIIIPreviewDevice", "call: SecondaryLibrariesMessages 1",
                                               "call: InitRenderTimers", "Register Device",
                                               "call: RegisterOrvIIIPresetDevice (presets not read, geometry not set up)",
                                               "call: LoadKelmarSettings (presets read, geometry set up)", "Orvane Main Start", "Find Library Files",
                                               "Found Library Files",
                                               "Setting up opengl\rthis can take a long time!\ron older g5s... ...",
                                               // the GL contexts: upload context, then each output's
                                               "call: SetUpColourShaders", "call: SetUpArbProgramsPreContext 2",
                                               "call: SetUpFilePreviewTexturesMultiHUD 0",
                                               "call: SetUpFilePreviewTexturesMultiHUD 1",
                                               "call: SetUpFilePreviewTexturesMultiHUD 2",
                                               "call: SetUpFilePreviewTexturesMultiHUD 3",
                                               "printing opengl info", "making geometry lists", "Loading Models",
                                               "call: InitialiseAndLoadOBJModels", "Loaded Models",
                                               "GL - Couldnt Initialised kCGLCEMPEngine",
                                               "call: SetUpArbProgramsPreContext 0", "call: SetUpArbProgramsPreContext 1",
                                               "call: SetUpArbProgramsPreContext 2", "call: SetUpArbProgramsPreContext 3",
                                               "Setup Dotlines", "call: SetUpDarerIzuzaOpenGL", "Load GUI Images",
                                               "call: LoadGraphicsImages", "Load shaders",
                                               "call: InitialiseAndLoadVertexShaders", "Start Loop", "Orvane Main End"};
    std::vector<std::string> steps;
    for (const std::string& line : CopyLogLines(findLog(kLogStartup)))
        for (const std::string& text : expected)
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) {
                steps.push_back(text);
                break;
            }
    EXPECT_EQ(steps, expected);
    // Headless, the steps are on standard output too.
    for (const char* line : {"Find Library Files\n", "Loaded Models\n", "GL - Couldnt Initialised kCGLCEMPEngine\n",
                             "Load shaders\n", "Start Loop\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_FALSE(OrvaneIIIEventTimersInstalled());  // no event loop: the movie thread runs them
    // Device 60 carries the layer panel window, and each layer has its panel in the devices list.
    ASSERT_NE(GetDeviceSlot(kMediaServerDevice), nullptr);
    EXPECT_EQ(GetDeviceSlot(kMediaServerDevice)->window, GetOrvWindowDef());
    std::vector<int> units;
    for (LISTNODE* n = GetFirstNode(GetpTheBrixControlPanelLinkedList()); n; n = GetNextNode(n)) {
        const auto* d = static_cast<const BRIX_DEVICE*>(n->element());
        if (d->deviceIndex == kMediaServerDevice) units.push_back(d->unit);
    }
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<int>{0, 1}));
    RecordCallsAround();
    EXPECT_EQ(SendDeviceMessage(kMediaServerDevice, 2, nullptr), 0);  // shut down, then save
    EXPECT_FALSE(IsRunningGL());
    EXPECT_EQ(gCalls.front(), "SecondaryLibrariesMessages 5");
}

}  // namespace

namespace {

// The list is a start-up detail: it goes to the start-up log, one entry a line after the stamp.
TEST(MovieComponentList, SaysWhichCodecsPlayAndListsEveryKind) {
    const size_t before = orvtest::StartupLogCount();
    PrintQuicktimeComponentsList();
    const std::string out = orvtest::StartupLogSince(before);
    std::string error;
    const bool aic = platform::VideoDecoder::Create(0x69636F64 /* icod */, {}, 16, 16, 1, &error) != nullptr;
    const std::string head = std::string("Have AIC :") + (aic ? "YES" : "NO") + " \nHave Prores :YES \n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    size_t at = head.size();
    for (const char* kind : {"Codecs decompress", "Codecs compress", "Movie import", "Media Handler", "Sound output",
                             "Graphics Exporter", "Graphics Importer", "Movie Controllers", "Movie Export",
                             "Video Out", "Data Compressor", "Data decompressor", "Video digitiser",
                             "Sequence Grabber", "Clocks", "Xml", "Tweens", "File Preview"}) {
        const size_t found = out.find(std::string(kind) + "\n", at);
        ASSERT_NE(found, std::string::npos) << kind;
        at = found + 1;
    }
    // The decoders this machine has are listed under the first kind.
    const size_t decoders = out.find("Codecs decompress\n"), next = out.find("Codecs compress\n");
    const std::string listed = out.substr(decoders, next - decoders);
    EXPECT_NE(listed.find("   'avc1'\n"), std::string::npos);
    EXPECT_NE(listed.find("   'apcn'\n"), std::string::npos);
}

}  // namespace

namespace {

// With the window toolkit running (real clock, the program's alerts loaded), a start completes with
// the layer panel's dialog (the panel window opens, not modal) and without it: a modal "cannot
// load" alert would wait here for a user who is not there. The movie timers go on the toolkit's
// event loop.
TEST_F(MediaServerStartupStepsGl, StartsUnderTheWindowToolkitWithAndWithoutThePanelDialog) {
    orvtest::TempDir withoutPanel;
    for (const auto& e : std::filesystem::directory_iterator(orvtest::SourceDir() / "resources" / "ui"))
        if (e.path().filename() != "layerpanel.txt" && e.path().filename() != "README.txt") std::filesystem::copy(e.path(), withoutPanel.path() / e.path().filename());
    const struct {
        const char* name;
        std::string folder;
        bool panel;
    } cases[] = {{"no panel dialog", withoutPanel.str(), false},  // first: loaded templates stay
                 {"shipped resources", (orvtest::SourceDir() / "resources" / "ui").string(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ToolboxSettings s;
        s.scriptedClock = false;  // as the program runs: a modal alert would wait for a user
        s.resourcesFolder = c.folder;
        ASSERT_TRUE(platform::InitToolbox(s));
        RegisterEngine();
        platform::SetGlBackend(platform::GlBackend::Headless);
        MakeOrvControlWindow();
        SetNumberControlPanelDevices(kMediaServerPanelKind, 1);
        ASSERT_EQ(platform::FindDialogTemplate(263) != nullptr, c.panel);
        ASSERT_TRUE(StartOrvDevice()) << GetRenderEngineStartupError();
        EXPECT_EQ(GetOrvWindowDef()->dialog != nullptr, c.panel);
        EXPECT_TRUE(OrvaneIIIEventTimersInstalled());
        EXPECT_EQ(SendDeviceMessage(kMediaServerDevice, 2, nullptr), 0);
        EXPECT_FALSE(OrvaneIIIEventTimersInstalled());  // removed at shut-down
        if (GetOrvWindowDef()->dialog) WDDisposeWindow(GetOrvWindowDef());
        platform::ShutdownToolbox();
    }
}

}  // namespace
