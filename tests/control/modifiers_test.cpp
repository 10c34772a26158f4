// General controllers and the per-frame modifiers of geometry FX 125 and 127, run through the
// program's frame step for controller modifiers.
#include "control/modifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "control/midi_controller.h"
#include "control_world.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "layers/geometry_fx.h"
#include "outputs/mix_settings.h"
#include "shell/startup.h"
#include "support/test_support.h"

using namespace orv;

namespace {

// The general controllers, modifiers and MIDI units under test are state of the whole program, so
// a range or switch set by one test would show in the next without these resets. The tests write
// layer parameters, run a frame step and read the parameters back.
class Modifiers : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetControlWorld(dir_.path() / "app", 0);
        ResetModifiersForTests();
    }
    void TearDown() override {
        ResetModifiersForTests();
        ResetMidiControllersForTests();
        orvtest::ClearControlWorld();
    }
    static void Set(int layer, int parameter, float v) {
        GetGLMovie(layer)->parameters[static_cast<size_t>(parameter)].value.store(v);
    }
    static float Get(int layer, int parameter) {
        return GetGLMovie(layer)->parameters[static_cast<size_t>(parameter)].value.load();
    }
    // A layer drawn with a modifier FX: FX 1 selects the parameter row, FX 2 the controller,
    // fx 3 the target.
    static void UseModifier(int layer, int fx, int row, int controller, int target) {
        // Parameter 13 holds the geometry FX number, and 35, 36 and 44 its settings. The target is
        // 0 for the layer itself, 255 for all layers in use, or a layer number counted from 1.
        Set(layer, 13, static_cast<float>(fx));
        Set(layer, 35, static_cast<float>(row));
        Set(layer, 36, static_cast<float>(controller));
        Set(layer, 44, static_cast<float>(target));
    }
    // Takes a controller counted from 0: 3 reads index 2003, the one the inputs below are sent to.
    static float Scaled(uint32_t n) { return GetOneGenControllerParamScaled(kGenControllerFirstIndex + n); }

    orvtest::TempDir dir_;
};

}  // namespace

TEST_F(Modifiers, GeneralControllersScaleAndClamp) {
    SetGeneralControllersOn(true);
    // The input's place in its range picks the same place between the output bounds: 40 of 0 to
    // 100 with outputs 10 to 5 gives 10 - 0.4 * 5 = 8. Equal input bounds leave no width to divide
    // by, so the result is 0 at the bound and 1 above it.
    struct Row {
        const char* what;
        float inMin, inMax, outMin, outMax, input, expected;
    } rows[] = {
        {"ascending", 0, 127, 0, 1, 63.5f, 0.5f},
        {"above the input range: clamped", 0, 127, 0, 1, 200, 1},
        {"below: clamped", 0, 127, 0, 1, -5, 0},
        {"descending input: used low to high", 127, 0, 0, 1, 127, 1},
        {"descending input, bottom", 127, 0, 0, 1, 0, 0},
        {"descending output: the reversed range", 0, 100, 1, 0, 25, 0.75f},
        {"descending output away from 0", 0, 100, 10, 5, 40, 8},
        {"descending output: clamped to its bounds", 0, 100, 10, 5, 400, 5},
        {"equal input bounds: no NaN", 5, 5, 0, 1, 5, 0},
        {"equal input bounds, above", 5, 5, 0, 1, 6, 1},
    };
    for (const Row& r : rows) {
        // The scaled result is worked out when an input arrives, so the range has to be set before
        // the input is sent.
        SetGeneralControllerRange(3, r.inMin, r.inMax, r.outMin, r.outMax);
        SetGeneralControllerParamFromInput(kGCSourceHUD, 2003, r.input, r.input);
        EXPECT_NEAR(Scaled(3), r.expected, 1e-5) << r.what;
    }
    GEN_CONTROLLER_VIEW v{};
    ASSERT_TRUE(GetGeneralController(3, &v));
    EXPECT_EQ(v.source, kGCSourceHUD);

    // Indexes outside 2000-2099 are ignored and read 0; with the switch off everything reads 0.
    EXPECT_EQ(GetOneGenControllerParamScaled(2100), 0.0f);
    EXPECT_EQ(GetOneGenControllerParamScaled(1999), 0.0f);
    SetGeneralControllerParamFromInput(kGCSourceHUD, 2100, 1, 1);
    SetGeneralControllerParamFromInput(kGCSourceHUD, 1999, 1, 1);
    SetGeneralControllersOn(false);
    EXPECT_EQ(Scaled(3), 0.0f);
    // Sent while the switch is off. Had it been kept, input 0 would lie below the 5 to 5 range and
    // read 0; the 1 left by the last table row, input 6, must still be there.
    SetGeneralControllerParamFromInput(kGCSourceHUD, 2003, 0, 0);
    SetGeneralControllersOn(true);
    EXPECT_NEAR(Scaled(3), 1.0f, 1e-6);  // the dropped input changed nothing

    // The HUD's drag: one unit per pixel moved up.
    SetGeneralControllerRange(0, 0, 100, 0, 100);
    // From a start value of 10, moving from 200 up to 170 adds 30, and the 0 to 100 range on both
    // sides passes 40 through unchanged.
    HUDDragGeneralControllerInput(0, 10, 200, 170);
    EXPECT_NEAR(Scaled(0), 40.0f, 1e-5);
    EXPECT_FALSE(HUDEditGeneralControllerRange(0, 17179, 500000));
    EXPECT_TRUE(HUDEditGeneralControllerRange(0, 17182, 50));
}

TEST_F(Modifiers, GCControllerFXDrivesItsTargetsEachFrame) {
    SetGeneralControllersOn(true);
    SetGeneralControllerRange(4, 0, 127, 0, 1);
    // 63.5 is half of 127, so the controller reads 0.5, which can be told from the full intensity
    // of 1 on an untouched layer.
    SetGeneralControllerParamFromInput(kGCSourceMidiNotes, 2004, 63.5f, 63.5f);
    UseModifier(0, kGeometryGCModifier, 1, 4, 0);  // intensity of this layer from gc 5
    RunFrameSteps(FramePhase::ControllerModifiers);
    EXPECT_NEAR(Get(0, 7), 0.5f, 1e-5);
    EXPECT_NEAR(Get(1, 7), 1.0f, 1e-6);

    UseModifier(0, kGeometryGCModifier, 1, 4, 255);  // every layer in use
    RunFrameSteps(FramePhase::ControllerModifiers);
    for (int l = 0; l < GetNumOrv3Layers(); ++l) EXPECT_NEAR(Get(l, 7), 0.5f, 1e-5) << l;

    // A layer past those in use: nothing written.
    for (int l = 0; l < GetNumOrv3Layers(); ++l) Set(l, 7, 1.0f);
    // The count in use plus 8 is a number that no layer in use has. The intensities were put back
    // to 1 first so that a stray write of 0.5 would show.
    UseModifier(0, kGeometryGCModifier, 1, 4, GetNumOrv3Layers() + 8);
    RunFrameSteps(FramePhase::ControllerModifiers);
    for (int l = 0; l < GetNumOrv3Layers(); ++l) EXPECT_NEAR(Get(l, 7), 1.0f, 1e-6) << l;
    // Layer number 3 (index 2).
    UseModifier(0, kGeometryGCModifier, 1, 4, 3);
    RunFrameSteps(FramePhase::ControllerModifiers);
    EXPECT_NEAR(Get(2, 7), 0.5f, 1e-5);
    // A controller number past 99 reads 0; an FX 1 value with no row changes nothing.
    UseModifier(5, kGeometryGCModifier, 1, 150, 0);
    // The FX counts controllers from 0, so 150 would be index 2150, beyond 2099. The write still
    // happens, which is why the layer drops to 0 instead of keeping its value.
    RunFrameSteps(FramePhase::ControllerModifiers);
    EXPECT_EQ(Get(5, 7), 0.0f);
    UseModifier(6, kGeometryGCModifier, 2, 4, 0);
    RunFrameSteps(FramePhase::ControllerModifiers);
    EXPECT_EQ(Get(6, 7), 1.0f);
    // Switched off: the last value written stays.
    SetGeneralControllersOn(false);
    // 0.25 is neither the 0.5 the controller held nor the 0 it reads while off, so a write by
    // layer 0's modifier, still aimed at this layer, would be seen.
    Set(2, 7, 0.25f);
    RunFrameSteps(FramePhase::ControllerModifiers);
    EXPECT_EQ(Get(2, 7), 0.25f);

    // Filled beforehand so that a call which writes nothing fails the comparison. The first
    // argument, 5, 6 or 13, picks the setting to put into words: row, controller or target.
    // Controller 4 reads "gc 5" because the names count from 1.
    char text[64] = "unchanged";
    UseModifier(0, kGeometryGCModifier, 50, 4, 255);
    GetGeneralControllerModifierExtendedInformation(5, GetGLMovie(0), text, nullptr);
    EXPECT_STREQ(text, "keystone x1");
    GetGeneralControllerModifierExtendedInformation(6, GetGLMovie(0), text, nullptr);
    EXPECT_STREQ(text, "gc 5");
    GetGeneralControllerModifierExtendedInformation(13, GetGLMovie(0), text, nullptr);
    EXPECT_STREQ(text, "all layers");
}

TEST_F(Modifiers, MidiControllerFXTakesTheUnitsControllerValues) {
    const PanelKindRow* row = PanelKinds().Find(kPanelTZMidiController);
    ASSERT_NE(row, nullptr);
    row->make();
    ASSERT_EQ(SetNumberControlPanelDevices(kMidiControllerPanelKind, 1), 1);
    InitTZMidiControllers();
    ONEMIDICONTROLLER* unit = GetMidiController(0);
    ASSERT_NE(unit, nullptr);
    SetCurrentDeviceForController(unit, kSurfaceModifierCC);
    MIDICOMMAND cc{};
    cc.kind = kMidiControlChange;
    cc.data1 = 7;
    cc.data2 = 127;
    CueFromMidiController(unit, &cc);

    struct Row {
        const char* what;
        int rowValue, parameter;
        int16_t ccValue;
        float expected;
    } rows[] = {
        {"intensity: rescaled to its internal range", 1, 7, 127, 1.0f},
        {"intensity, bottom", 1, 7, 0, 0.0f},
        {"scale: -1 to 1", 30, 5, 127, 1.0f},
        {"play mode: the raw value", 9, 16, 3, 3.0f},
        {"inpoint: times 16", 7, 30, 10, 160.0f},
    };
    for (const Row& r : rows) {
        unit->surface.modifierValues[7] = r.ccValue;
        UseModifier(0, kGeometryMidiModifier, r.rowValue, 7, 255);
        RunFrameSteps(FramePhase::ControllerModifiers);
        for (int l : {0, 1, GetNumOrv3Layers() - 1}) EXPECT_NEAR(Get(l, r.parameter), r.expected, 1e-5) << r.what << l;
    }
    // A unit of another surface type moves nothing.
    SetCurrentDeviceForController(unit, kSurfaceFaderBox);
    // A controller value of 0 would bring the intensity to 0 if this unit still counted, so the
    // 0.5 set below has to survive the frame step.
    unit->surface.modifierValues[7] = 0;
    UseModifier(0, kGeometryMidiModifier, 1, 7, 0);
    Set(0, 7, 0.5f);
    RunFrameSteps(FramePhase::ControllerModifiers);
    EXPECT_EQ(Get(0, 7), 0.5f);

    // Note controllers: a held note feeds its general controller once per change.
    SetCurrentDeviceForController(unit, kSurfaceMidiVisualFX);
    SetGeneralControllersOn(true);
    SetMidiNoteControllersOn(true);
    SetGeneralControllerRange(9, 0, 1, 0, 100);
    // Note 60 is tied to index 2009, read back as Scaled(9). With inputs from 0 to 1, a held note
    // gives the full 100 even if its velocity of 100 were the input, because that would be clamped
    // to 1.
    SetMidiNoteControllerParameter(60, 2009);
    MIDICOMMAND note{};
    note.kind = kMidiNoteOn;
    note.data1 = 60;
    note.data2 = 100;
    CueFromMidiController(unit, &note);
    RunFrameSteps(FramePhase::ControllerModifiers);
    EXPECT_NEAR(Scaled(9), 100.0f, 1e-4);
    GEN_CONTROLLER_VIEW v{};
    ASSERT_TRUE(GetGeneralController(9, &v));
    EXPECT_EQ(v.source, kGCSourceMidiNotes);
    // Just the kind changes; note 60 and velocity 100 stay in the command, so a note off counts as
    // 0 whatever velocity it carries.
    note.kind = kMidiNoteOff;
    CueFromMidiController(unit, &note);
    RunFrameSteps(FramePhase::ControllerModifiers);
    EXPECT_EQ(Scaled(9), 0.0f);
    // No change, no call: a new range shows only at the next input.
    SetGeneralControllerRange(9, 0, 1, 50, 100);
    RunFrameSteps(FramePhase::ControllerModifiers);
    // Input 0 under the new range would read 50, so the 0 shows that the frame step sent nothing.
    EXPECT_EQ(Scaled(9), 0.0f);
}

TEST_F(Modifiers, TablesAndSettings) {
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetMidiModifierParameterChannelKeysAutoInit(0, &count);
    ASSERT_EQ(count, 69u);
    EXPECT_STREQ(rows[68].keyText, "visfx20");
    EXPECT_EQ(rows[68].extra[1], 61);
    const PREFS_ATTRIBUTE_KEY_VALUE* colfx20 = GetAtributeKeyFromValue(rows, count, 99);
    ASSERT_NE(colfx20, nullptr);
    EXPECT_EQ(colfx20->extra[1], 78);
    rows = GetGCControllerParamKeysAutoInit(0, &count);
    ASSERT_EQ(count, 101u);
    EXPECT_STREQ(rows[100].menuText, "gc100");
    // Row 0 is the off entry, so row n holds 2000 + n - 1 and row 100 ends at 2099.
    EXPECT_EQ(rows[100].value, 2099);

    SetGeneralControllersOn(true);
    SetGeneralControllerRange(12, 1, 2, 3, 4);
    SetGeneralControllerName(12, "Wind");
    // They keep with the mix settings, as the program saves and loads them.
    SaveKelmarSettings();
    // The reset clears the values from memory, so what is read after the load has to come from the
    // saved settings.
    ResetModifiersForTests();
    LoadKelmarSettings();
    GEN_CONTROLLER_VIEW v{};
    ASSERT_TRUE(GetGeneralController(12, &v));
    EXPECT_TRUE(GetGeneralControllersOn());
    EXPECT_EQ(v.inputMin, 1.0f);
    EXPECT_EQ(v.outputMax, 4.0f);
    EXPECT_STREQ(v.name, "Wind");
    ASSERT_TRUE(GetGeneralController(13, &v));
    EXPECT_EQ(v.inputMax, 20000.0f);
    // A stored bound that is not a finite number keeps the default.
    SaveFloatWithKeyIndexPreferences(kPrefsSettings, "generalControllers/outputmax", 14, INFINITY);
    SaveFloatWithKeyIndexPreferences(kPrefsSettings, "generalControllers/inputmax", 14, NAN);
    LoadGeneralControllersSettings();
    ASSERT_TRUE(GetGeneralController(14, &v));
    EXPECT_EQ(v.outputMax, 20000.0f);
    EXPECT_EQ(v.inputMax, 20000.0f);
}
