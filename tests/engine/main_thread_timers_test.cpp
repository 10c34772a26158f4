// The engine's main-thread side: the movie timers on the movie thread with the toolkit running, the start-up
// steps in the message window, the media server's panels (count, height) and the pacing of a loop
// locked to a screen that has no running display link, and the start-up list of playable codecs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring.h"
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
#include "hud/kit/interface_images.h"
#include "hud/pages/libraries_pages.h"
#include "layers/geometry_fx.h"
#include "layers/register.h"
#include "layers/user_texts.h"
#include "library/extra_folders.h"
#include "library/preset_devices.h"
#include "library/presets.h"
#include "outputs/mix_screens.h"
#include "outputs/output_device.h"
#include "library/register.h"
#include "remote/ip_remote.h"
#include "support/engine_test_support.h"
#include "support/remote_machine.h"
#include "platform/media/media.h"
#include "platform/threads/threads.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/WindowContents.h"
#include "support/test_support.h"

namespace {

using namespace orv;

std::filesystem::path gPresetFile;  // the library's preset file in the test's application folder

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
        StopOrvaneIIIMovieTimers();
        platform::ShutdownToolbox();
        ResetEngineSeams();
    }
};

// Waits (up to 10 s, for a loaded machine) until `done` holds; never runs the event loop.
template <typename F>
bool WaitUntil(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// With the window toolkit running, the movie timers are still the movie thread's: nobody runs the
// event loop here, yet the render task's firing is taken and the movies task runs between
// firings. Stopped, a firing stays pending for whoever services it.
TEST_F(MainThreadTimers, TheMovieTimersRunOnTheMovieThreadWhileTheToolkitRuns) {
    RegisterEngine();
    InstallOrvaneIIIMovieTimers();
    ASSERT_TRUE(OrvaneIIIEventTimersInstalled());
    InstallOrvaneIIIMovieTimers();  // installed once: one thread
    ASSERT_TRUE(MovieTimerThreadRunning());

    // The movies task runs with no firing at all.
    const uint64_t tasks = GetMoviesTaskRunCount();
    EXPECT_TRUE(WaitUntil([&] { return GetMoviesTaskRunCount() >= tasks + 3; }));
    // Fired by the render task: the movie thread takes the firing (it runs the movies task too).
    for (int i = 0; i < 3; ++i) {
        const uint64_t before = GetMoviesTaskRunCount();
        std::thread([] { FireUserLoopNow(); }).join();
        EXPECT_TRUE(WaitUntil([&] { return GetMoviesTaskRunCount() > before && !ServiceMovieTimer(); }));
    }

    StopOrvaneIIIMovieTimers();
    EXPECT_FALSE(OrvaneIIIEventTimersInstalled());
    FireUserLoopNow();
    RunLoopFor(0.05);
    EXPECT_TRUE(ServiceMovieTimer());
    StopOrvaneIIIMovieTimers();  // nothing to stop: harmless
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

// Which of the start-up's work of the program's libraries has been done: the outputs' device
// registered, the library's extra folders read, its preset cue device registered, the mix
// settings loaded (mix 0's scale back from the test's 7 to its default) and the interface images
// loaded.
std::string StartState() {
    std::string done;
    const auto add = [&done](bool yes, const char* what) {
        if (!yes) return;
        done += done.empty() ? "" : ", ";
        done += what;
    };
    const auto registered = [](short device) { return IsDeviceRegistered(device) != 0; };
    add(registered(kOutputDevice), "output device");
    add(GetExtraFolderState(0).enabled, "folders read");
    add(registered(kPresetCueDeviceType), "preset device");
    add(GetKelmarScreen(0)->mixRawScale.load() == 1.0f, "mix settings");
    add(GetGLImageTexture(107).texture != 0, "interface images");
    return done.empty() ? "nothing" : done;
}

// What the program's neighbours of the media server have done so far: the library's extra
// folders read (entry 0 enabled, as never-saved entries are) and saved, the user texts read and
// saved (text 0 of the layers' user texts), and the preset list saved to its file.
std::string AroundState() {
    char saved[64] = {};
    GetCStringPreferences(kPrefsVisFXText, UserTextPrefsKey(0).c_str(), saved, sizeof saved - 1);
    const auto text = GetVisFXTextCreditString(0);
    int32_t enable = 0;
    return std::string(GetExtraFolderState(0).enabled ? "folders read" : "folders not read") + ", " +
           (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Library/Enable", 0, sizeof enable, &enable)
                ? "folders saved"
                : "folders not saved") +
           ", " + (text && *text == "Stored text" ? "texts read" : "texts not read") + ", " +
           (std::string(saved) == "Edited text" ? "texts saved" : "texts not saved") + ", " +
           (std::filesystem::exists(gPresetFile) ? "presets saved" : "presets not saved");
}

// The IP remote's stored choice, as a session that saved it leaves it: save the remote settings,
// and mimic the machine at 127.0.0.1.
constexpr uint32_t kLoopbackHost = 0x7F000001u;
void StoreRemoteChoice() {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/saveTheRemoteSettings", 0, 1);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/remoteClientAddress/fHost", 0,
                                       static_cast<int32_t>(kLoopbackHost));
}
// The IP remote's settings as they stand in the main settings file ("save remote, host").
std::string StoredRemoteChoice() {
    uint8_t save = 9;
    uint32_t host = 9;
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/saveTheRemoteSettings", 0, 1, &save);
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/remoteClientAddress/fHost", 0, 4, &host);
    return std::to_string(save) + ", " + std::to_string(host);
}

// The settings messages reach the IP remote, the library's extra folders and preset list and the
// layers' user texts, as the program wires them; the idle work applies the folders' remote
// requests.
TEST_F(MediaServerPanels, SettingsMessagesAndIdleWorkReachTheSubsystemsAround) {
    WireProgram(WiringOptions{.startWindowToolkit = false});
    ResetGeometryTable();
    ResetIPRemoteForTests();
    ResetExtraLibraryFolders();
    ClearVisFXTextCredits();
    // A user text stored in its file, as a saved session leaves it.
    LoadPreferencesFile(kPrefsVisFXText);
    SaveCStringPreferences(kPrefsVisFXText, UserTextPrefsKey(0).c_str(), "Stored text");
    ASSERT_EQ(SavePreferencesFile(kPrefsVisFXText, false), 0);
    ASSERT_TRUE(std::filesystem::exists(app / "VisFXText.xml"));
    ResetPreferencesStore();
    LoadPreferencesFile(kPrefsSettings);
    // Two machines on 127.0.0.1 are heard; the remembered host's last one is chosen (slot 1).
    StoreRemoteChoice();
    orvtest::ListenToLoopbackRemotes();
    orvtest::HearRemoteLayers(1, 0, 1, [](int, int) { return 0.0f; });
    orvtest::HearRemoteLayers(2, 0, 1, [](int, int) { return 0.0f; });
    int32_t slot = -1;
    ASSERT_FALSE(getIsRemoteMimicing(&slot));
    EngineMediaServer().MakeOrvIIIFilelistWindow();  // the preset list is read: it may be saved
    SetNumOrvInstances(2);
    EXPECT_EQ(OrvMessages(1, nullptr), 0);
    EXPECT_TRUE(GetRemoteSaveSettings()) << "the IP remote's settings are read";
    EXPECT_TRUE(getIsRemoteMimicing(&slot));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(AroundState(), "folders not read, folders not saved, texts read, texts not saved, presets not saved");
    SetVisFXTextCreditBoth(0, "Edited text");
    // The session stops saving its remote choice: the file says so after the save, with the
    // host of the machine mimicked.
    SetRemoteSaveSettings(false);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/remoteClientAddress/fHost", 0, 0);
    EXPECT_EQ(OrvMessages(5, nullptr), 0);
    EXPECT_EQ(StoredRemoteChoice(), "0, " + std::to_string(kLoopbackHost)) << "the IP remote's settings are saved";
    EXPECT_EQ(AroundState(), "folders not read, folders saved, texts not read, texts saved, presets saved");
    // A remote request turns extra folder 3 on (the folders were saved off); the idle work
    // applies it.
    StoreRemoteChoice();
    SetRemoteSaveSettings(false);
    ASSERT_FALSE(GetExtraFolderState(3).enabled);
    SetOrvVLibraryFolderParameterValues(3, kFolderEnableParameter, 1.0f);
    EXPECT_FALSE(GetExtraFolderState(3).enabled) << "applied on the main thread's idle work, not at once";
    EXPECT_EQ(OrvMessages(3, nullptr), 0);
    EXPECT_EQ(OrvaneVInputNullProcess(), 0);
    EXPECT_TRUE(GetExtraFolderState(3).enabled);
    // Neither reads nor writes the IP remote's settings.
    EXPECT_FALSE(GetRemoteSaveSettings());
    EXPECT_EQ(StoredRemoteChoice(), "1, " + std::to_string(kLoopbackHost));
    ResetExtraLibraryFolders();
    ClearVisFXTextCredits();
    ResetIPRemoteForTests();
    UnwireProgram();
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
    // The program's wiring (the window toolkit off, as headless): its libraries do their parts of
    // the start-up, the HUD's file preview making each output's thumbnail textures.
    WireProgram(WiringOptions{.startWindowToolkit = false});
    InitDeviceList();  // the start registers its devices itself
    ResetExtraLibraryFolders();
    UnloadGraphicsImages();
    ForgetFilePreviewTextures();
    GetKelmarScreen(0)->mixRawScale = 7.0f;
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
    // Lines that start with "~" are found anywhere in a line (their ends vary); the others end one.
    const std::vector<std::string> expected = {"Open Keys", "Enter Movies", "Init Preview",
                                               "Register Device", "Orvane Main Start", "Find Library Files",
                                               "Found Library Files",
                                               "Setting up opengl\rthis can take a long time!\ron older g5s... ...",
                                               // the GL contexts: upload context (the colour FX set up in
                                               // it), then each output's
                                               "~GL ---- Max texture units",
                                               "printing opengl info", "making geometry lists", "Loading Models",
                                               "~Model slot 0:", "Loaded Models",
                                               "GL - Couldnt Initialised kCGLCEMPEngine",
                                               "Setup Dotlines", "Load GUI Images", "Load shaders", "Start Loop",
                                               "Orvane Main End"};
    std::vector<std::string> steps;
    for (const std::string& line : CopyLogLines(findLog(kLogStartup)))
        for (const std::string& text : expected) {
            const bool anywhere = text[0] == '~';
            const std::string wanted = anywhere ? text.substr(1) : text;
            if (anywhere ? line.find(wanted) != std::string::npos
                         : line.size() >= wanted.size() && line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0) {
                steps.push_back(text);
                break;
            }
        }
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(StartState(), "output device, folders read, preset device, mix settings, interface images");
    // Each output's context made its thumbnail textures.
    for (int16_t output = 0; output < 4; ++output)
        EXPECT_NE(GetFilePreviewTexture(output, 0).texture, 0u) << "output " << output;
    // Headless, the steps are on standard output too.
    for (const char* line : {"Find Library Files\n", "Loaded Models\n", "GL - Couldnt Initialised kCGLCEMPEngine\n",
                             "Load shaders\n", "Start Loop\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_TRUE(OrvaneIIIEventTimersInstalled());  // the movie thread runs them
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
    // Shut down, then save: the extra folders are saved with the device's settings.
    ResetExtraLibraryFolders();
    int32_t enable = 0;
    ASSERT_FALSE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Library/Enable", 0, sizeof enable, &enable));
    EXPECT_EQ(SendDeviceMessage(kMediaServerDevice, 2, nullptr), 0);
    EXPECT_FALSE(IsRunningGL());
    EXPECT_FALSE(OrvaneIIIEventTimersInstalled());  // stopped with the engine
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Library/Enable", 0, sizeof enable, &enable));
    UnloadGraphicsImages();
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
// load" alert would wait here for a user who is not there. The movie timers run on the movie
// thread there too.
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
