// The program's wiring in this process: what a library reaches in a sibling or a higher library
// once WireProgram has run, without windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>


#include "app/wiring.h"
#include "control/artnet.h"
#include "control/control_seams.h"
#include "core/folders.h"
#include "core/lists.h"
#include "core/prefs.h"
#include "core/seam.h"
#include "engine/engine.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "engine/visualfx_host.h"
#include "library/presets.h"
#include "platform/net/sockets.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/noteoff.h"
#include "sequencer/playbar.h"
#include "sequencer/queues.h"
#include "sequencer/tracklist.h"
#include "shell/keyboard.h"
#include "support/test_support.h"

namespace {

using namespace orv;

class Wiring : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPreferencesStore();
        SetApplicationFolders(dir.str());
        EXPECT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));
    }
    void TearDown() override {
        UnwireProgram();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    orvtest::TempDir dir;
};

// Control with a key of the cue lists' key patches runs the preset of that key's number: the
// keyboard hands the key to the preset list's hook, and the preset keys number the keys as the
// sequencer's key patches do.
TEST_F(Wiring, ControlAndAPresetKeyRunThatPresetThroughTheKeyboard) {
    // The render engine makes the library window's lists while the media-server device starts:
    // the preset list reads the preset file and takes the preset keys.
    EngineMediaServer().MakeOrvIIIFilelistWindow();
    EXPECT_TRUE(PresetsLoadedFromFile());
    struct Case {
        short what;
        uint16_t modifiers;
        uint8_t code;
        bool runs;
        int16_t preset;
    };
    const Case cases[] = {
        {keyDown, platform::kModControl, 18, true, 0},                          // "1"
        {keyDown, platform::kModControl | platform::kModShift, 12, true, 10},   // "Q"
        {keyDown, platform::kModControl, 44, true, 39},                         // "/"
        {keyDown, platform::kModControl, 83, true, 0},                          // keypad "1"
        {keyDown, 0, 18, false, -1},                                            // no control key: typing
        {keyDown, platform::kModCommand, 18, false, -1},
        {keyUp, platform::kModControl, 18, false, -1},                          // releasing runs nothing
        {keyDown, platform::kModControl, 30, false, -1},                        // "]": no key patch key
        {keyDown, platform::kModControl, 49, false, -1},                        // space
    };
    for (const Case& c : cases) {
        ResetPresetStore();
        EventRecord e;
        e.what = c.what;
        e.modifiers = c.modifiers;
        e.message = 'x' | (static_cast<std::uintptr_t>(c.code) << 8);
        DoKeyPress(&e);
        CheckForPresetCommandsMP();
        int16_t preset = -1, source = -1;
        EXPECT_EQ(GetLastActivatedPreset(&preset, &source), c.runs) << "code " << int(c.code);
        if (c.runs) {
            EXPECT_EQ(preset, c.preset) << "code " << int(c.code);
            EXPECT_EQ(source, kPresetSourceKeyboard);
        }
    }
}

// The control inputs' web panels are written by the web server's writers in the running program.
TEST_F(Wiring, TheWebServerWritesTheControlInputsWebPanels) {
    for (const SeamEntryBase* entry : ControlWeb().entries())
        EXPECT_EQ(entry->filledBy(), Subsystem::Remote) << entry->name();
}

// A cue list on clock source 500 + n follows layer n's movie position (its frame at the render
// rate) and passes its cues as the layer plays.
TEST_F(Wiring, ACueListOnALayerClockPassesItsCuesAsTheLayerPlays) {
    SetMaxOrvLayers(2, 4);
    CreateCueManagementBuffers();
    InitProcessedCueBuffer();
    ClearTrackListForTests();
    TRACK_DEF* list = CreateTrack(0, "on layer 2");
    ASSERT_NE(list, nullptr);
    list->ClockSource = kClockLayer + 1;
    for (int s : {1, 3}) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = 0;
        cue.Command = 9;  // a blank cue: nothing but its place in the list
        cue.CueStart = ENCODED_SMPTE_FRAME{0, 0, static_cast<int16_t>(s), 0};
        SeqLock lock(SequencerMutex());
        ASSERT_EQ(AddNode(0, 1, list->Cues, &cue), 1);
    }
    LISTNODE* second = GetNextNode(GetFirstNode(list->Cues));
    StartSequence(list);
    const float fps = getGLUpdateFramesPerSecond();
    ONEGLMOVIE* layer = GetGLMovie(1);
    struct Step {
        float seconds;  // where the layer's movie stands
        int16_t secs;   // the list's time
        LISTNODE* next;
    };
    const Step steps[] = {{0.5f, 0, GetFirstNode(list->Cues)}, {2.5f, 2, second}, {3.5f, 3, nullptr}};
    for (const Step& step : steps) {
        layer->parameters[37].value = step.seconds * fps;
        PlayBarTick();
        PlayBarTick();
        SeqLock lock(SequencerMutex());
        EXPECT_EQ(list->CurrentTime.mins, 0) << step.seconds;
        EXPECT_EQ(list->CurrentTime.secs, step.secs) << step.seconds;
        // Half a second in ticks of 1/120 s, to the layer's whole frame.
        EXPECT_NEAR(list->CurrentTime.frames, 60, 120 / fps) << step.seconds;
        EXPECT_EQ(list->NextCue, step.next) << step.seconds;
    }
    ClearTrackListForTests();
}

// Visual-FX plug-ins read Art-Net input through the host's table: the universe the node received,
// as the frame latched it.
TEST_F(Wiring, PluginsReadTheArtNetInputUniverses) {
    namespace net = platform::net;
    int err = 0;
    net::Socket console = net::OpenUdp(0x7F000001u, 0, &err);
    ASSERT_TRUE(console.valid());
    SaveCStringPreferences(kPrefsSettings, "Artnet/bindAddress", "127.0.0.1");
    SetArtNetPortForTest(0, net::LocalPort(console));
    InitialiseArtNet();
    ArtNetStartupRemotePorts();
    ASSERT_NE(GetArtNetLocalPort(), 0);
    // ArtDmx to universe 3, 4 channels.
    const std::vector<uint8_t> packet = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0, 14, 0, 0, 3, 0, 0, 4,
                                         10,  20,  30,  40};
    ASSERT_EQ(net::SendTo(console, 0x7F000001u, GetArtNetLocalPort(), packet.data(), packet.size()),
              static_cast<ssize_t>(packet.size()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetArtNetNode()->VerdictCount(ArtNetVerdict::DmxStored) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    LatchArtNetInput();
    const uint8_t* dmx = nullptr;
    ASSERT_EQ(EngineVisualFXHost().ArtNetInput(3, &dmx), 1);
    ASSERT_NE(dmx, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(dmx, dmx + 5), (std::vector<uint8_t>{10, 20, 30, 40, 0}));
    EXPECT_EQ(EngineVisualFXHost().ArtNetInput(255, &dmx), 0) << "universes are 0 to 254";
    ResetArtNetForTest();
}

// Entries listed in tests/app/unfilled_seams.txt: "Table.Entry   # what fills it, once built"; a
// render-task frame phase to which no library adds a step is listed as "FrameSteps.Phase".
std::vector<std::string> ListedUnfilled() {
    std::istringstream in(orvtest::ReadFile(orvtest::SourceDir() / "tests" / "app" / "unfilled_seams.txt"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); }),
                   line.end());
        if (!line.empty()) out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Minus(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::string Lines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& e : v) s += "  " + e + "\n";
    return s;
}

// Headless, as the program runs without a display: the window toolkit starts offscreen.
TEST(ProgramWiring, TheProgramLeavesExactlyTheListedSeamEntriesUnfilled) {
    orvtest::TempDir dir;
    orv::ResetPreferencesStore();
    orv::SetApplicationFolders((dir.path() / "app").string());
    orv::ResetAllSeams();  // only what this wiring fills counts
    orv::WireProgram();
    std::vector<std::string> unfilled = orv::UnfilledSeamEntries();
    for (const std::string& phase : orv::UnregisteredFramePhases()) unfilled.push_back("FrameSteps." + phase);
    std::sort(unfilled.begin(), unfilled.end());
    const std::vector<std::string> listed = ListedUnfilled();
    EXPECT_TRUE(Minus(unfilled, listed).empty())
        << "The program leaves these entries unfilled, and tests/app/unfilled_seams.txt does not list them "
           "(fill them from the owning library's register.cpp, or list them with what will fill them):\n"
        << Lines(Minus(unfilled, listed));
    EXPECT_TRUE(Minus(listed, unfilled).empty())
        << "tests/app/unfilled_seams.txt lists entries the program now fills (take them off the list):\n"
        << Lines(Minus(listed, unfilled));

    // The map names every table, its filler per entry and what is unfilled.
    const std::vector<std::string> map = orv::SeamMapLines();
    ASSERT_FALSE(map.empty());
    for (const orv::SeamTable* t : orv::AllSeamTables()) {
        const std::string head = std::string(t->name()) + " (";
        EXPECT_TRUE(std::any_of(map.begin(), map.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; }))
            << t->name();
    }
    orv::UnwireProgram();
    orv::ResetPreferencesStore();
    orv::SetApplicationFolders("");
}

}  // namespace
