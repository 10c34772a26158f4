// The program's wiring in this process: what a library reaches in a sibling or a higher library
// once WireProgram has run, without windows.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/wiring.h"
#include "control/control_seams.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "engine/seams.h"
#include "library/presets.h"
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

}  // namespace
