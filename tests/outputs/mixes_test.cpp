// The mixes without drawing: parameters and their fades, the screen commands and corners, the
// buffer size table, the curved, sphere and particle records, and the mix settings store.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "colourfx/gamma.h"
#include "control/modifiers.h"
#include "control/register.h"
#include "core/prefs.h"
#include "engine/autofade.h"
#include "engine/param_text.h"
#include "engine/parameters.h"
#include "engine/seams.h"
#include "outputs/mix_bezier.h"
#include "outputs/mix_buffers.h"
#include "outputs/mix_parameters.h"
#include "outputs/mix_screens.h"
#include "outputs/mix_settings.h"
#include "outputs/model_sphere_screens.h"
#include "outputs/particle_fx.h"
#include "outputs/register.h"
#include "support/engine_test_support.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// Gives the tests a known starting point, since the mixes, curved screens, models and particle
// presets live in global state that would carry over from one test to the next. SetUp resets the
// engine first and registers the outputs after it, so that calls through EngineOutputs() reach the
// mix code; then it resets the output records and builds the gamma tables that the edge curves
// use. Tests change a mix through Mix() or the parameter setters and read the same record back, so
// a pointer taken at the start of a test shows later changes.
class Mixes : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        RegisterOutputs();
        ResetKelmarScreens();
        ResetBezierScreens();
        ResetModelSphereScreens();
        ResetParticleFXPresets();
        InitialiseGammaBlendArrays();
    }
    void TearDown() override {
        ResetKelmarScreens();
        ResetBezierScreens();
    }
    // Valid mixes are 0 to 31; any other number gives a null pointer, so callers must stay in
    // range before they dereference the result.
    static ONE_KELMAR_SCREEN* Mix(int m) { return GetKelmarScreen(static_cast<int16_t>(m)); }
};

TEST_F(Mixes, ParametersTurnValuesIntoTheirEffects) {
    ONE_KELMAR_SCREEN* s = Mix(3);
    // Set through the engine's seam, as controllers and the web do.
    EngineOutputs().SetOrvIIIMixParameterValues(3, 112, 2.9f);
    // Whole-number fields drop the fraction towards zero: 2.9 is stored as 2, and below -12.7
    // becomes -12, not the -13 that rounding or flooring would give.
    EXPECT_EQ(s->drawMixCompositedLayersMode.load(), 2);
    EngineOutputs().SetOrvIIIMixParameterValues(3, 104, -12.7f);
    EXPECT_EQ(s->x0.load(), -12);
    EngineOutputs().SetOrvIIIMixParameterValues(3, 111, 40.2f);
    EXPECT_EQ(s->y3.load(), 40);
    // 194 and 195 are switches, each with its own bit in flags. A value of 0.5 already turns 194
    // on and 0 turns it off again.
    SetOrvIIIMixParameterValues(3, 194, 0.5f);
    EXPECT_TRUE(s->flags.load() & kMixFlagEdgeBlend);
    SetOrvIIIMixParameterValues(3, 194, 0.0f);
    EXPECT_FALSE(s->flags.load() & kMixFlagEdgeBlend);
    SetOrvIIIMixParameterValues(3, 195, 1.0f);
    EXPECT_TRUE(s->flags.load() & kMixFlagEdgeBlendHUD);
    // Pairs a parameter number with the atomic field it must reach. The pointer to member lets one
    // loop set, check and read back every float parameter in the list. These fields take the value
    // unchanged, negative scales included, so exact comparison is right.
    struct Field {
        unsigned number;
        std::atomic<float> ONE_KELMAR_SCREEN::*field;
        float value;
    };
    for (const Field& f : {Field{113, &ONE_KELMAR_SCREEN::mixXOffsetPosition, -3.5f},
                           Field{114, &ONE_KELMAR_SCREEN::mixYOffsetPosition, 2.25f},
                           Field{115, &ONE_KELMAR_SCREEN::edgeBlendRightSize, 0.125f},
                           Field{116, &ONE_KELMAR_SCREEN::edgeBlendLeftSize, 0.25f},
                           Field{117, &ONE_KELMAR_SCREEN::edgeBlendTopSize, 0.375f},
                           Field{118, &ONE_KELMAR_SCREEN::edgeBlendBottomSize, 0.5f},
                           Field{196, &ONE_KELMAR_SCREEN::mixRawScale, -2.0f},
                           Field{197, &ONE_KELMAR_SCREEN::mixRawAspectRatio, 1.5f},
                           Field{198, &ONE_KELMAR_SCREEN::mixRawRotate, -45.0f},
                           Field{199, &ONE_KELMAR_SCREEN::mixRawIntensity, 0.75f},
                           Field{200, &ONE_KELMAR_SCREEN::mixColFX, 12.0f},
                           Field{203, &ONE_KELMAR_SCREEN::mixColFXParam3, 0.2f},
                           Field{211, &ONE_KELMAR_SCREEN::mixRawTransparency, 0.6f}}) {
        SCOPED_TRACE(f.number);
        SetOrvIIIMixParameterValues(3, f.number, f.value);
        EXPECT_EQ((s->*f.field).load(), f.value);
        // Starts at a value that no row uses, so a getter that returned true without writing its
        // result would be caught.
        float read = -1;
        EXPECT_TRUE(GetMixParametersForCueEdit(3, f.number, &read));
        EXPECT_EQ(read, f.value);
    }
    // Numbers without effect change nothing and have no cue value.
    for (unsigned n : {124u, 125u, 126u, 129u, 206u, 210u, 216u, 217u, 220u, 221u, 222u, 231u}) {
        SetOrvIIIMixParameterValues(3, n, 7.0f);
        // The value pointer may be null when the caller just wants to know whether a number has a
        // cue value.
        EXPECT_FALSE(GetMixParametersForCueEdit(3, n, nullptr)) << n;
    }
    // 99 is one below the first parameter number, 100, and mix 32 is one past the last mix.
    EXPECT_FALSE(GetMixParametersForCueEdit(3, 99, nullptr));
    EXPECT_FALSE(GetMixParametersForCueEdit(32, 112, nullptr));
    float v = 0;
    // The cue editor gets the stored effect, not the number that was sent: 2.9 reads back as 2,
    // and the flag behind 195 reads back as 1.
    EXPECT_TRUE(GetMixParametersForCueEdit(3, 112, &v));
    EXPECT_EQ(v, 2.0f);
    EXPECT_TRUE(GetMixParametersForCueEdit(3, 195, &v));
    EXPECT_EQ(v, 1.0f);
}

TEST_F(Mixes, BadNumbersAndNaNChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SetOrvIIIMixParameterValues(2, 196, nan);
    EXPECT_EQ(Mix(2)->mixRawScale.load(), 1.0f);
    // Converting NaN to an integer is undefined in C++, so a NaN must be turned away before the
    // cast for a whole-number field such as x0.
    SetOrvIIIMixParameterValues(2, 104, nan);
    EXPECT_EQ(Mix(2)->x0.load(), 0);
    ONEORVANEIIICUEPARAMETER e;
    e.parameterNumber = 196;
    e.fadeType = kFadeTo;
    e.value = nan;
    SetOrvIIIMixParameterValuesFromCue(2, 196, nan, &e);
    // Runs several fade steps, because a NaN that had slipped into the slot would reach the field
    // on a later frame and not at the cue itself.
    for (int i = 0; i < 3; ++i) UpdateOrvVMixFades();
    EXPECT_EQ(Mix(2)->mixRawScale.load(), 1.0f);
    // Out of range mixes and numbers, through the engine's seam as any input would send them.
    for (int32_t mix : {-1, 32, 1000, -32768})
        for (int32_t number : {-5, 0, 99, 100, 196, 231, 232, 70000}) {
            EngineOutputs().SetOrvIIIMixParameterValues(mix, number, 1.0f);
            EngineOutputs().SetOrvIIIMixParameterValuesFromCue(mix, number, 1.0f, &e);
            EXPECT_FALSE(EngineOutputs().GetMixParametersForCueEdit(mix, number, nullptr));
        }
    // A null cue record with a good mix and number must be tolerated; the check is that the call
    // returns.
    SetOrvIIIMixParameterValuesFromCue(2, 196, 1.0f, nullptr);
    EXPECT_EQ(GetKelmarScreen(-1), nullptr);
    EXPECT_EQ(GetKelmarScreen(32), nullptr);
}

TEST_F(Mixes, EdgeCurvePointsAreParameters) {
    // 165: left edge, point 2, y.
    SetGammaPointFromParameter(4, 165, 80.0f);
    const ONE_GAMMA_SHADER* left = GetCurrentEdgeBlendGammaShaderEdit(4, 0);
    EXPECT_EQ(left->points[0][1].y, 80.0f);
    // Setting y leaves the x of the same point at its default of 50.
    EXPECT_EQ(left->points[0][1].x, 50.0f);
    EXPECT_EQ(GetGammaPointFromParameter(4, 165), 80.0f);
    // 190: bottom edge, point 3, x, through the parameter setter.
    SetOrvIIIMixParameterValues(4, 190, 180.0f);
    EXPECT_EQ(GetCurrentEdgeBlendGammaShaderEdit(4, 3)->points[0][2].x, 180.0f);
    float v = 0;
    EXPECT_TRUE(GetMixParametersForCueEdit(4, 190, &v));
    EXPECT_EQ(v, 180.0f);
    // 161 and 194 sit just outside the curve range and belong to other parameters. They read as 0
    // here, which callers can't tell from a point that really is at 0.
    EXPECT_EQ(GetGammaPointFromParameter(4, 161), 0.0f);
    EXPECT_EQ(GetGammaPointFromParameter(4, 194), 0.0f);
}

TEST_F(Mixes, FadesStepEveryFrameAndADirectSetStopsThem) {
    ONE_KELMAR_SCREEN* s = Mix(5);
    // Parameter numbers start at 100, so a parameter's slot index is its number minus 100.
    ONE_PARAMETER& slot = s->parameterSlots[199 - 100];
    ONEORVANEIIICUEPARAMETER e;
    e.parameterNumber = 199;
    e.fadeType = kFadeTo;
    e.value = 1.0f;
    e.seconds = 1.0f;
    // The cue does two things: it writes 1.0 to the field at once and arms a fade in the slot. The
    // fade keeps its own progress, so the next frame's step pulls the field back to the start of
    // the ramp.
    EngineOutputs().SetOrvIIIMixParameterValuesFromCue(5, 199, 1.0f, &e);
    EXPECT_EQ(s->mixRawIntensity.load(), 1.0f) << "a cue applies its value at once";
    ASSERT_NE(slot.fadeType.load(), 0);
    UpdateOrvVMixFades();
    const float first = s->mixRawIntensity.load();
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 1.0f) << "the frame's fade step replaces it with the fade's first step";
    UpdateOrvVMixFades();
    EXPECT_GT(s->mixRawIntensity.load(), first);
    // A direct set must clear the slot's fade type as well as write the field. Otherwise the next
    // UpdateOrvVMixFades would overwrite 0.3 with the fade's next step.
    SetOrvIIIMixParameterValues(5, 199, 0.3f);
    EXPECT_EQ(slot.fadeType.load(), 0);
    for (int i = 0; i < 10; ++i) UpdateOrvVMixFades();
    EXPECT_EQ(s->mixRawIntensity.load(), 0.3f);
    // The change counter runs 5 to 0 once the value stops changing.
    ONE_PARAMETER& scale = s->parameterSlots[196 - 100];
    // Writes the slot directly, without the setter. The frame step notices the new value, copies
    // it to the field and starts the change counter at 5.
    scale.value = 1.5f;
    UpdateOrvVMixFades();
    EXPECT_EQ(scale.changeCounter.load(), 5);
    EXPECT_EQ(s->mixRawScale.load(), 1.5f);
    // The second 0 shows that the counter stops there and does not run on below zero.
    for (int expected : {4, 3, 2, 1, 0, 0}) {
        UpdateOrvVMixFades();
        EXPECT_EQ(scale.changeCounter.load(), expected);
    }
}

// Cues from the tick thread and sets from the main thread while the render task steps the
// fades: the fade slots are only touched by the render task.
TEST_F(Mixes, CuesFromOtherThreadsWaitForTheRenderTask) {
    // Ownership is switched on before the threads start and off after both are joined. In between,
    // slot setups from threads that are not marked as the render task are queued for it instead of
    // being carried out on the spot.
    SetRenderTaskOwnsParameters(true);
    std::atomic<bool> run{true};
    std::thread render([&] {
        MarkCurrentThreadAsRenderTask(true);
        while (run.load()) UpdateOrvVMixFades();
        // One more pass after the loop ends picks up setups queued between the last step and the
        // moment run was seen as false. Without it the pending count checked below could be above
        // zero.
        UpdateOrvVMixFades();
        MarkCurrentThreadAsRenderTask(false);
    });
    std::thread tick([] {
        ONEORVANEIIICUEPARAMETER e;
        e.parameterNumber = 199;
        e.fadeType = kFadeTo;
        e.seconds = 0.1f;
        // The cues use parameter 199 and the main thread uses 196, so the two streams overlap on
        // mixes but never on a field. With 500 rounds over 32 mixes, each mix is hit at least 15
        // times.
        for (int i = 0; i < 500; ++i) {
            e.value = (i % 10) / 10.0f;
            SetOrvIIIMixParameterValuesFromCue(static_cast<unsigned>(i % 32), 199, e.value, &e);
        }
    });
    for (int i = 0; i < 500; ++i) SetOrvIIIMixParameterValues(static_cast<unsigned>(i % 32), 196, 2.0f);
    tick.join();
    // Cleared after the tick thread is joined and the main thread's own loop is done, so
    // everything has been queued by the time the render thread makes its last pass.
    run = false;
    render.join();
    SetRenderTaskOwnsParameters(false);
    EXPECT_EQ(GetPendingMixParameterSetups(), 0);
    for (int m = 0; m < 32; ++m) EXPECT_EQ(Mix(m)->mixRawScale.load(), 2.0f);
}

TEST_F(Mixes, ScreenCommandsActOnEveryMix) {
    // One command and the flags that every mix must hold after it. The rows build on each other,
    // so their order matters: 16 sets the edge blend bit, 14 adds the HUD bit, 13 removes it and
    // 15 clears edge blending. Selector 2 and the unknown command 99 leave the flags as they were.
    struct Step {
        int16_t selector, command, argument;
        uint32_t flags;
    };
    for (const Step& s : {Step{1, 16, 0, kMixFlagEdgeBlend}, Step{1, 14, 0, kMixFlagEdgeBlend | kMixFlagEdgeBlendHUD},
                          Step{2, 15, 0, kMixFlagEdgeBlend | kMixFlagEdgeBlendHUD}, Step{1, 13, 0, kMixFlagEdgeBlend},
                          Step{1, 99, 0, kMixFlagEdgeBlend}, Step{1, 15, 0, 0}}) {
        KelmarScreenCommands(s.selector, s.command, s.argument);
        for (int m = 0; m < 32; ++m) ASSERT_EQ(Mix(m)->flags.load(), s.flags) << "command " << s.command;
    }
    // 17 and 18 copy a curve preset into the left and right edges of every mix.
    KelmarScreenCommands(1, 17, 9);
    KelmarScreenCommands(1, 18, 3);
    KelmarScreenCommands(1, 17, 14);  // no such preset: nothing changes
    for (int16_t m = 0; m < 32; ++m) {
        // 126 comes from preset 9, so the later call with preset 14 did not disturb the edge.
        // There are 14 presets, numbered 0 to 13.
        EXPECT_EQ(GetCurrentEdgeBlendGammaShaderEdit(m, 0)->points[0][1].x, 126.0f);
        EXPECT_EQ(GetCurrentEdgeBlendGammaShaderEdit(m, 1)->points[0][2].y, 0.0f);
        // Edge 2 is neither left nor right, so it must still hold its default point.
        EXPECT_EQ(GetCurrentEdgeBlendGammaShaderEdit(m, 2)->points[0][1].y, 50.0f);
    }
    EXPECT_EQ(GetEdgeBlendPresetCount(), 14);
    EXPECT_STREQ(GetEdgeBlendPreset(2)->name, "Straight - Default");
    EXPECT_EQ(GetEdgeBlendPreset(14), nullptr);
    EXPECT_EQ(GetMixBackgroundColour(6), 0x00FFFFFFu);
    EXPECT_EQ(GetMixBackgroundColour(9), 0u);
}

TEST_F(Mixes, KeystoneCornersFollowTheScreenFields) {
    ONE_KELMAR_SCREEN* s = Mix(0);
    MIX_CORNERS c;
    s->drawMixCompositedLayersMode = kMixTypeKeystone;
    s->mixCentre_x = 10;
    s->mixCentre_y = -20;
    s->x0 = 5;
    s->y2 = -7;
    ASSERT_TRUE(GetKelmarScreenCorners(s, 800, 600, &c));
    // Centre (410, 280); half sizes 100 by 75.
    const float expected[4][2] = {{315, 355}, {310, 205}, {510, 198}, {510, 355}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(c.x[k], expected[k][0]) << k;
        EXPECT_FLOAT_EQ(c.y[k], expected[k][1]) << k;
    }
    // A quarter turn clockwise takes the top-left corner (relative (-95, 75)) to (75, 95).
    s->mixRotate = static_cast<float>(M_PI / 2);
    ASSERT_TRUE(GetKelmarScreenCorners(s, 800, 600, &c));
    EXPECT_NEAR(c.x[0], 410 + 75, 1e-3);
    EXPECT_NEAR(c.y[0], 280 + 95, 1e-3);
    // Scale 0: every corner at the centre plus its own offset.
    s->mixRotate = 0;
    // The scale shrinks the rectangle but not the corner offsets, so x0 still gives 410 + 5 = 415
    // and y2 gives 280 - 7 = 273, while corner 3, which has no offset, falls on the centre.
    s->keystoneScale = 0;
    ASSERT_TRUE(GetKelmarScreenCorners(s, 800, 600, &c));
    EXPECT_FLOAT_EQ(c.x[0], 415);
    EXPECT_FLOAT_EQ(c.y[2], 273);
    EXPECT_FLOAT_EQ(c.x[3], 410);
    // Type 3 covers the whole area whatever the keystone fields hold.
    s->drawMixCompositedLayersMode = kMixTypeLockedToCorners;
    ASSERT_TRUE(GetKelmarScreenCorners(s, 800, 600, &c));
    EXPECT_EQ(c.x[0], 0);
    EXPECT_EQ(c.y[0], 600);
    EXPECT_EQ(c.x[2], 800);
    EXPECT_EQ(c.y[2], 0);
    // A curved mix is not described by four corners, so the function reports false and callers
    // must check the result before they use the corners.
    s->drawMixCompositedLayersMode = kMixTypeCurved;
    EXPECT_FALSE(GetKelmarScreenCorners(s, 800, 600, &c));
    // Reset: 0 changes nothing, 3 clears the corners and restores the rectangle.
    s->width = 400;
    ResetScreenKeystonePoints(0, s);
    EXPECT_EQ(s->x0.load(), 5);
    EXPECT_EQ(s->width.load(), 400);
    ResetScreenKeystonePoints(3, s);
    EXPECT_EQ(s->x0.load(), 0);
    EXPECT_EQ(s->y2.load(), 0);
    EXPECT_EQ(s->width.load(), 200);
    EXPECT_EQ(s->keystoneScale.load(), 1.0f);
    EXPECT_EQ(s->keystoneAspectRatio.load(), 1.0f);
}

TEST_F(Mixes, DraggingHandlesMovesCornersAndStopsTheirFades) {
    ONE_KELMAR_SCREEN* s = Mix(2);
    s->x1 = 7;
    ONEORVANEIIICUEPARAMETER e;
    // Corner parameters alternate x and y from 104 on, so 106 is x1 and its slot is 6.
    e.parameterNumber = 106;
    e.fadeType = kFadeTo;
    e.value = 500;
    e.seconds = 10;
    SetOrvIIIMixParameterValuesFromCue(2, 106, 500, &e);
    ASSERT_NE(s->parameterSlots[6].fadeType.load(), 0);
    // The cue has just written 500 into x1 while arming its fade. Putting 7 back gives the drag a
    // known start and leaves the fade armed.
    s->x1 = 7;
    ASSERT_TRUE(BeginKelmarDrag(20483, 2, 100, 100));
    // Mouse y grows downwards and corner y upwards, so going from 100 to 95 raises y1 by 5, and x1
    // becomes 7 + 10 = 17.
    MoveKelmarDrag(110, 95);  // right 10, up 5
    EXPECT_EQ(s->x1.load(), 17);
    EXPECT_EQ(s->y1.load(), 5);
    // The drag has to stop the corner's fade, or the next frame step would pull the corner back
    // towards 500.
    EXPECT_EQ(s->parameterSlots[6].fadeType.load(), 0);
    // While a drag is open, an arrow key nudges the dragged handle by one pixel, here from 17 to
    // 16.
    KelmarDragKey(28);  // left arrow
    EXPECT_EQ(s->x1.load(), 16);
    EndKelmarDrag();
    MoveKelmarDrag(500, 500);
    EXPECT_EQ(s->x1.load(), 16) << "no drag after the end";
    // The label moves the centre.
    ASSERT_TRUE(BeginKelmarDrag(20480, 2, 0, 0));
    MoveKelmarDrag(-30, -40);
    EXPECT_EQ(s->mixCentre_x.load(), -30.0f);
    EXPECT_EQ(s->mixCentre_y.load(), 40.0f);
    EndKelmarDrag();
    // A drag starts only for a known handle and a mix in range; 20481 is no draggable handle and
    // 32 is past the last mix. Callers must look at the result before they send moves.
    EXPECT_FALSE(BeginKelmarDrag(20481, 2, 0, 0));
    EXPECT_FALSE(BeginKelmarDrag(20480, 32, 0, 0));
    // The lock menu.
    DoKelmarMixLockMenuChoice(2);
    EXPECT_EQ(GetMixLocked(), 1);
    auto items = BuildKelmarMixLockMenu();
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[1].checked);
    DoKelmarMixLockMenuChoice(4);
    EXPECT_FALSE(BuildKelmarMixLockMenu()[3].checked);
    DoKelmarMixLockMenuChoice(1);
    EXPECT_EQ(GetMixLocked(), 0);
}

TEST_F(Mixes, DraggingCurvedScreenPoints) {
    RecallBezierPresetToMixScreen(0, 4);
    ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(4);
    // Corner (0, 0), group 1: its edge points (0, 1) and (1, 0) follow, the inner point stays.
    ASSERT_TRUE(BeginBezierDrag(21504, 4, 0, 50, 50));
    MoveBezierDrag(60, 30);  // right 10, up 20
    // Preset 0 has its points at -75, -25, 25 and 75 on both axes. The corner goes to -75 + 10 =
    // -65 and -75 + 20 = -55, and the neighbours take the same shift: -25 + 10 = -15 in x and -25
    // + 20 = -5 in y.
    EXPECT_FLOAT_EQ(s->points[0][0].x, -65);
    EXPECT_FLOAT_EQ(s->points[0][0].y, -55);
    EXPECT_FLOAT_EQ(s->points[0][1].x, -15);
    EXPECT_FLOAT_EQ(s->points[1][0].y, -5);
    EXPECT_FLOAT_EQ(s->points[1][1].x, -25);
    EXPECT_FLOAT_EQ(s->points[0][2].x, 25) << "group 2 stays";
    EndBezierDrag();
    // An edge point moves alone.
    ASSERT_TRUE(BeginBezierDrag(21504, 4, 2, 0, 0));
    MoveBezierDrag(5, 0);
    EXPECT_FLOAT_EQ(s->points[0][2].x, 30);
    EXPECT_FLOAT_EQ(s->points[0][3].x, 75);
    EndBezierDrag();
    // A scale drag of 200 pixels up collapses every point onto the centre.
    ASSERT_TRUE(BeginBezierDrag(21508, 4, 0, 0, 300));
    MoveBezierDrag(0, 100);
    for (auto& row : s->points)
        for (auto& p : row) EXPECT_FLOAT_EQ(p.x, 0.0f);
    // Scaling works from the points as they were when the drag began, not from the current ones.
    // That is why the screen comes back from the collapse and the corner reaches 75 * 2 = 150.
    MoveBezierDrag(0, 500);  // 200 down from the start: twice the size
    EXPECT_FLOAT_EQ(s->points[3][3].x, 150.0f);
    EndBezierDrag();
    // 16 is one past the last control point, and 21507 is the store menu, which cannot be dragged.
    EXPECT_FALSE(BeginBezierDrag(21504, 4, 16, 0, 0));
    EXPECT_FALSE(BeginBezierDrag(21507, 4, 0, 0, 0));
    // The recall menu lists every preset, the store menu the user presets.
    const auto recall = BuildBezierPresetMenu(21506);
    ASSERT_EQ(recall.size(), 32u);
    EXPECT_EQ(recall[3].text, "4 Large Rectangle 4:3");
    // Presets 0 to 11 are built in and the 20 user presets follow. Menu texts count from 1, so
    // index 12 shows as 13.
    const auto store = BuildBezierPresetMenu(21507);
    ASSERT_EQ(store.size(), 20u);
    EXPECT_EQ(store[0].text, "13 User 1");
    DoBezierPresetMenuChoice(21507, 4, 2);  // a built-in preset is never stored over
    EXPECT_FLOAT_EQ(GetBezierPreset(2)->points[0][0].x, -75.0f);
    // The recall writes into the mix's existing record, so the pointer s taken at the top still
    // shows the new points.
    DoBezierPresetMenuChoice(21506, 4, 3);
    EXPECT_FLOAT_EQ(s->points[3][3].y, 225.0f);
    const auto models = BuildModelMenu(4);
    ASSERT_EQ(models.size(), 20u);
    EXPECT_EQ(models[0].text, "1 - no model");
    EXPECT_TRUE(models[0].checked);
}

TEST_F(Mixes, BufferSizesComeFromTheSizeTable) {
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetMixBufferSizeKeysAutoInit(0, &count);
    ASSERT_EQ(count, 16u);
    // The last row stands for a size the user types in. Its value, 300, makes the lookup take the
    // width and height stored in the mix.
    EXPECT_STREQ(rows[15].keyText, "editable");
    GetMixRenderOffscreenKeysAutoInit(0, &count);
    EXPECT_EQ(count, 2u);
    struct Case {
        unsigned mix;
        int32_t value, w, h;
        bool ok;
        int expectW, expectH;
    };
    // Value 300 passes the mix's own numbers through unclamped, even -5 and 100000. The two
    // failures differ: a value that is not in the table (7) leaves the outputs untouched, while a
    // mix out of range (40) returns false but still writes 1024 by 768.
    for (const Case& c : {Case{0, 0, 0, 0, true, 1024, 768}, Case{1, 21, 0, 0, true, 1920, 1080},
                          Case{2, 24, 0, 0, true, 2560, 1080}, Case{3, 300, 1920, 1200, true, 1920, 1200},
                          Case{4, 300, -5, 100000, true, -5, 100000}, Case{5, 7, 0, 0, false, -1, -1},
                          Case{40, 0, 0, 0, false, 1024, 768}}) {
        SCOPED_TRACE(c.mix);
        // Mix 40 has no record, so Mix() would return null; that row tests the bad number alone.
        if (c.mix < 32) {
            Mix(static_cast<int>(c.mix))->mixRenderBufferSize = c.value;
            Mix(static_cast<int>(c.mix))->mixRenderPBufferWidth = c.w;
            Mix(static_cast<int>(c.mix))->mixRenderPBufferHeight = c.h;
        }
        int w = -1, h = -1;
        EXPECT_EQ(GetEditablepBufferMixSize(c.mix, &w, &h), c.ok);
        EXPECT_EQ(w, c.expectW);
        EXPECT_EQ(h, c.expectH);
    }
    EXPECT_TRUE(GetEditablepBufferMixSize(1, nullptr, nullptr));
    // Without a made buffer there is no image, and sizes of bad mixes are not written.
    int16_t w = 7, h = 7;
    EXPECT_EQ(GetKelmarCompositeMixPBufferImage(-1, &w, &h), 0u);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(32, &w, &h), 0u);
    EXPECT_EQ(w, 7);
}

TEST_F(Mixes, CurvedScreenPresetsAndTessellation) {
    struct Case {
        int16_t preset;
        float x, y;  // the corner point (3, 3)
    };
    // Presets are centred on the origin, so corner (0, 0) is the negative of (3, 3). 300 by 225 is
    // a 4:3 shape and 300 by 168.75 is 16:9.
    for (const Case& c : {Case{0, 75, 75}, Case{1, 150, 150}, Case{3, 300, 225}, Case{4, 300, 168.75f}}) {
        RecallBezierPresetToMixScreen(c.preset, 6);
        const ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(6);
        EXPECT_FLOAT_EQ(s->points[3][3].x, c.x) << c.preset;
        EXPECT_FLOAT_EQ(s->points[3][3].y, c.y) << c.preset;
        EXPECT_FLOAT_EQ(s->points[0][0].x, -c.x) << c.preset;
        EXPECT_FLOAT_EQ(s->points[0][0].y, -c.y) << c.preset;
    }
    // The grid's corners are the control corners, after any point change.
    SetOrvIIIMixParameterValues(6, 130, -333.0f);  // point (0, 0) x
    SetOrvIIIMixParameterValues(6, 161, 222.0f);   // point (3, 3) y
    DoBezierPB(6);
    const ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(6);
    EXPECT_FLOAT_EQ(s->grid[0][0].x, -333.0f);
    EXPECT_FLOAT_EQ(s->grid[29][29].y, 222.0f);
    // The grid has 30 by 30 vertices, and its first and second index run the same way as those of
    // the control points. Swapping them in either place would break these two checks.
    EXPECT_NEAR(s->grid[0][29].x, s->points[0][3].x, 1e-3);
    EXPECT_NEAR(s->grid[29][0].y, s->points[3][0].y, 1e-3);
    float v = 0;
    EXPECT_TRUE(GetMixParametersForCueEdit(6, 161, &v));
    EXPECT_EQ(v, 222.0f);
    // 119 outside 0..31 changes only the number read back.
    SetOrvIIIMixParameterValues(6, 119, 77.0f);
    EXPECT_EQ(GetLastBezierPresetRecalled(6), 77);
    EXPECT_FLOAT_EQ(s->points[0][0].x, -333.0f);
    // A stored user preset recalls exactly the screen.
    StoreBezierPresetFromMixScreen(12, 6);
    // Puts another shape on mix 7 first, so the stored preset must really replace it.
    RecallBezierPresetToMixScreen(0, 7);
    RecallBezierPresetToMixScreen(12, 7);
    EXPECT_FLOAT_EQ(GetCurrentBezierScreen(7)->points[0][0].x, -333.0f);
    EXPECT_STREQ(GetBezierPresetName(12), "User 1");
    EXPECT_STREQ(GetBezierPresetName(8), "circle");
    EXPECT_EQ(GetBezierPreset(32), nullptr);
}

TEST_F(Mixes, SphereRingsFollowTheBiasCurve) {
    orvtest::TempDir app;
    orvtest::UseFreshSettingsFolder(app.path());
    LoadSphereMixSettings();  // no keys: the identity curve
    ONE_KELMAR_SCREEN* s = Mix(9);
    const ONE_SPHERE_SCREEN* sphere = GetSphereScreenForMix(9);
    // There are 37 rings, evenly spaced from radius 10 to 300; ring 18 should be near 10 + 18 *
    // 290 / 36 = 155. The curve is a table of 256 entries, so a ring may be off by one table step,
    // 290 / 255, or about 1.14.
    for (int k = 0; k <= 36; ++k)
        EXPECT_NEAR(GetSphereRingRadius(s, sphere, k), 10 + k * 290.0 / 36, 290.0 / 255 + 0.01) << k;
    // With equal radii the span is zero, and all rings must land on that radius.
    s->sphereInnerRadius = 120;
    s->sphereOuterRadius = 120;
    for (int k = 0; k <= 36; ++k) EXPECT_FLOAT_EQ(GetSphereRingRadius(s, sphere, k), 120.0f);
    EXPECT_EQ(GetSphereScreenForMix(32), nullptr);
    // A model number outside the 20 slots names no model and draws nothing.
    GetCurrentModelScreen(9)->whichModel = 25;
    DrawOneModelScreenForMixWindow(nullptr, s, 9);
    EXPECT_STREQ(GetCurrentModelNameForScreen(9), "no model");
}

TEST_F(Mixes, ParticlePresetsAreBuiltInUntilLoaded) {
    ASSERT_EQ(GetNumFXPresets(), 9u);
    EXPECT_STREQ(GetIndexedPresetParticleFX(0)->name, "Rings Like Smoke");
    EXPECT_EQ(GetIndexedPresetParticleFX(0)->velocity_x_min, 0.05f);
    // This range runs from 0.05 down to -0.05, so code that picks a value between the two must not
    // assume that min is the smaller one.
    EXPECT_EQ(GetIndexedPresetParticleFX(0)->velocity_x_max, -0.05f);
    EXPECT_EQ(GetIndexedPresetParticleFX(7)->position_y_min, -100.0f);
    EXPECT_EQ(GetIndexedPresetParticleFX(9), nullptr);
    EXPECT_EQ(InitializeParticleFXPBuffers(), 0);
}

// Saving and loading through the settings file itself.
class MixSettingsStore : public Mixes {
protected:
    // The base goes first because it resets the engine; the settings folder is chosen on top of
    // that clean state.
    void SetUp() override {
        Mixes::SetUp();
        orvtest::UseFreshSettingsFolder(app.path());
    }
    // Drops the store before the mixes are reset. The folder in app outlives this, as gtest
    // destroys the fixture's members after TearDown.
    void TearDown() override {
        ResetPreferencesStore();
        Mixes::TearDown();
    }
    // Writes the file, forgets everything and reads it back.
    void SaveAndReload() {
        SaveKelmarSettings();
        // Saving takes two steps: the line above puts the values into the preferences store, and
        // this one writes the store to disk. A failed ASSERT leaves just this helper, which is why
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
        ResetKelmarScreens();
        ResetBezierScreens();
        ResetModelSphereScreens();
        ResetParticleFXPresets();
        // Chooses the same folder again after all records are reset, so the values found
        // afterwards must come from the file and not from memory.
        orvtest::UseFreshSettingsFolder(app.path());
        LoadKelmarSettings();
    }
    orvtest::TempDir app;
};

TEST_F(MixSettingsStore, EveryMixFieldRoundTrips) {
    for (int m = 0; m < 32; ++m) {
        ONE_KELMAR_SCREEN* s = Mix(m);
        // Many fields depend on the mix number, so a key saved under the wrong index shows up.
        // Halves are exact in a float, which lets the checks below compare without a tolerance.
        const float f = static_cast<float>(m) + 0.5f;
        s->top = static_cast<int16_t>(-m), s->left = 7, s->width = static_cast<int16_t>(300 + m), s->height = 99;
        s->layerDisplayType = 2, s->layerDisplayIndex = static_cast<int16_t>(m);
        s->drawMixCompositedLayersMode = 60, s->drawMixCompositedEdgeBlendMode = -4;
        // The top bit is set on purpose: the flags must survive storage as a full 32-bit pattern.
        s->flags = 0x8000000Eu;
        s->drawMixBGColour = 3, s->drawKeystoneBGColour = 8, s->blendingGlitches = 2;
        s->mixRenderBufferSize = 300, s->mixRenderPBufferWidth = 1920, s->mixRenderPBufferHeight = 1200;
        s->mixOffscreenRendering = 10;
        s->mixXOffsetPosition = -f, s->mixYOffsetPosition = f;
        s->edgeBlendLeftSize = 0.1f, s->edgeBlendRightSize = 0.2f, s->edgeBlendTopSize = 0.3f, s->edgeBlendBottomSize = 0.4f;
        s->mixRawRotate = -f, s->mixRawIntensity = 0.25f, s->mixRawTransparency = 0.5f, s->mixRawScale = -1.5f;
        s->mixRawAspectRatio = 2.5f, s->mixCentre_x = -f, s->mixCentre_y = f, s->keystoneAspectRatio = 1.25f;
        s->keystoneScale = 0.75f, s->mixRotate = -0.5f, s->sphereInnerRadius = 20, s->sphereOuterRadius = 400;
        s->mixColFX = 42;
        // The colour effect parameters count from 1. The fifth gets 0.1f * 5, which rounds to
        // exactly 0.5f in a float.
        for (int n = 1; n <= 5; ++n) MixColFXParam(s, n)->store(0.1f * n);
        s->dmxControlScreen = -3;
        // The four corners get different values: corner 3 has x = -300 - m and corner 2 has y =
        // -14, as checked below.
        for (int k = 0; k < 4; ++k) MixCornerX(s, k)->store(-100 * k - m), MixCornerY(s, k)->store(-7 * k);
    }
    ASSERT_NO_FATAL_FAILURE(SaveAndReload());
    for (int m = 0; m < 32; ++m) {
        SCOPED_TRACE(m);
        const ONE_KELMAR_SCREEN* s = Mix(m);
        const float f = static_cast<float>(m) + 0.5f;
        EXPECT_EQ(s->top.load(), -m);
        EXPECT_EQ(s->left.load(), 7);
        EXPECT_EQ(s->width.load(), 300 + m);
        EXPECT_EQ(s->height.load(), 99);
        EXPECT_EQ(s->layerDisplayIndex.load(), m);
        EXPECT_EQ(s->drawMixCompositedLayersMode.load(), 60);
        EXPECT_EQ(s->drawMixCompositedEdgeBlendMode.load(), -4);
        EXPECT_EQ(s->flags.load(), 0x8000000Eu);
        EXPECT_EQ(s->drawKeystoneBGColour.load(), 8);
        EXPECT_EQ(s->blendingGlitches.load(), 2);
        EXPECT_EQ(s->mixRenderPBufferHeight.load(), 1200);
        EXPECT_EQ(s->mixOffscreenRendering.load(), 10);
        EXPECT_EQ(s->mixXOffsetPosition.load(), -f);
        EXPECT_EQ(s->edgeBlendBottomSize.load(), 0.4f);
        EXPECT_EQ(s->mixRawRotate.load(), -f);
        EXPECT_EQ(s->mixRawScale.load(), -1.5f);
        EXPECT_EQ(s->mixRawTransparency.load(), 0.5f);
        EXPECT_EQ(s->mixCentre_y.load(), f);
        EXPECT_EQ(s->keystoneAspectRatio.load(), 1.25f);
        EXPECT_EQ(s->mixRotate.load(), -0.5f);
        EXPECT_EQ(s->sphereOuterRadius.load(), 400.0f);
        EXPECT_EQ(s->mixColFX.load(), 42.0f);
        EXPECT_EQ(s->mixColFXParam5.load(), 0.5f);
        EXPECT_EQ(s->dmxControlScreen.load(), -3);
        EXPECT_EQ(s->x3.load(), -300 - m);
        EXPECT_EQ(s->y2.load(), -14);
    }
}

TEST_F(MixSettingsStore, AMixWithoutItsTopKeyKeepsTheDefaults) {
    // Mix 7's other keys are there, its "mix/top" is not.
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "mix/width", 0, 7, 640);
    SaveFloatWith2DKeyIndexPreferences(kPrefsSettings, "mix/mixRawScale", 0, 7, 3.0f);
    // Mix 0 has only its top.
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "mix/top", 0, 0, -60);
    Mix(7)->drawMixCompositedLayersMode = 10;
    Mix(7)->parameterSlots[5].value = 4.0f;
    Mix(7)->mixRawScale = 6.0f;
    LoadKelmarSettings();
    // Width and raw scale end at their defaults, neither at the stored 640 and 3.0 nor at the 6.0
    // held in memory. The mix type and the parameter slots are left alone and keep what was set
    // just before the load.
    EXPECT_EQ(Mix(7)->width.load(), 200);
    EXPECT_EQ(Mix(7)->mixRawScale.load(), 1.0f);
    EXPECT_EQ(Mix(7)->drawMixCompositedLayersMode.load(), 10);
    EXPECT_EQ(Mix(7)->parameterSlots[5].value.load(), 4.0f);
    EXPECT_EQ(Mix(0)->top.load(), -60);
    // Once the top key is there, keys that are missing give their defaults: width 200 and
    // transparency 1.
    EXPECT_EQ(Mix(0)->width.load(), 200);
    EXPECT_EQ(Mix(0)->mixRawTransparency.load(), 1.0f);
    // A key of the wrong kind or size leaves its field as it was.
    SaveCStringPreferences(kPrefsSettings, "mix/height/0/0", "tall");
    LoadKelmarSettings();
    EXPECT_EQ(Mix(0)->height.load(), 150);
}

TEST_F(MixSettingsStore, CurvedModelSphereAndParticleKeysRoundTrip) {
    RecallBezierPresetToMixScreen(7, 3);
    // Changes one inner point after the recall, so the reload must bring back the mix's own points
    // and not just preset 7. The number is 130 + 2 * 5 + 1 = 141.
    SetBezierPointFromParameter(3, 141, -17.5f);  // point (1, 1) y
    RecallBezierPresetToMixScreen(2, 4);
    StoreBezierPresetFromMixScreen(13, 4);
    GetCurrentModelScreen(5)->whichModel = 4;
    GetCurrentModelScreen(5)->zoom = 2.5f;
    ONE_GAMMA_SHADER* bias = GetSphereBiasCurve(GetSphereScreenForMix(6));
    bias->points[0][1] = {40, 10};
    bias->points[0][2] = {200, 120};
    bias->points[0][3] = {255, 255};
    // Marks the curve as having points of its own. After loading, its table must be built again
    // from them, so entry 200 is expected near 120, the y of the point at x = 200.
    bias->cFlags = kGammaPointsSet;
    for (unsigned i = 0; i < GetNumFXPresets(); ++i) {
        GetIndexedPresetParticleFX(i)->numberOfParticles = static_cast<int32_t>(1000 + i);
        GetIndexedPresetParticleFX(i)->size_Increment_scale = 0.5f * static_cast<float>(i);
    }
    ASSERT_NO_FATAL_FAILURE(SaveAndReload());
    EXPECT_FLOAT_EQ(GetCurrentBezierScreen(3)->points[0][1].y, -250.0f);
    EXPECT_FLOAT_EQ(GetCurrentBezierScreen(3)->points[1][1].y, -17.5f);
    EXPECT_EQ(GetCurrentBezierScreen(3)->points[3][3].pointFlags, 1);
    // Mixes without stored points fall back to "Small square".
    EXPECT_FLOAT_EQ(GetCurrentBezierScreen(20)->points[3][3].x, 75.0f);
    // Preset 13 is a user preset that was filled from preset 2 before the save. Recalling it on a
    // mix not used so far shows that the presets are stored as well as the mixes.
    RecallBezierPresetToMixScreen(13, 8);
    EXPECT_FLOAT_EQ(GetCurrentBezierScreen(8)->points[3][3].x, 300.0f);
    EXPECT_EQ(GetCurrentModelScreen(5)->whichModel, 4);
    EXPECT_EQ(GetCurrentModelScreen(5)->zoom, 2.5f);
    const ONE_GAMMA_SHADER* loaded = GetSphereBiasCurve(GetSphereScreenForMix(6));
    EXPECT_EQ(loaded->points[0][2].x, 200.0f);
    EXPECT_NEAR(loaded->tables[0][200], 120.0f, 0.5f);
    for (unsigned i = 0; i < GetNumFXPresets(); ++i) {
        EXPECT_EQ(GetIndexedPresetParticleFX(i)->numberOfParticles, static_cast<int32_t>(1000 + i));
        EXPECT_EQ(GetIndexedPresetParticleFX(i)->size_Increment_scale, 0.5f * static_cast<float>(i));
    }
    int32_t n = 0;
    // Looks for the keys themselves under the last preset, 8, to pin down the names and indexes
    // used in the file. The values read are not compared.
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "pfx/birthDelayMax", 8, 4, &n));
    float f = 0;
    EXPECT_TRUE(GetFloatWithKeyIndexPreferences(kPrefsSettings, "pfx/accel_z_max", 8, &f));
}

}  // namespace

TEST_F(MixSettingsStore, TheGeneralControllersTravelWithTheMixSettings) {
    // The control library fills the chain's controller steps when it registers, as the program does.
    RegisterControl();
    SetGeneralControllersOn(true);
    // Controllers count from 0, so number 7 is the eighth. The four numbers are the input minimum
    // and maximum, then the output minimum and maximum.
    SetGeneralControllerRange(7, -3.5f, 90.0f, 2.0f, 4.0f);
    SetGeneralControllerName(7, "fader eight");
    ASSERT_NO_FATAL_FAILURE(SaveAndReload());
    // SaveAndReload does not reset the controllers, so their old values would still be in memory.
    // They are changed here and loaded a second time, so the checks can pass only with values from
    // the store.
    SetGeneralControllersOn(false);
    SetGeneralControllerRange(7, 0, 1, 0, 1);
    LoadKelmarSettings();
    GEN_CONTROLLER_VIEW g{};
    ASSERT_TRUE(GetGeneralController(7, &g));
    EXPECT_TRUE(GetGeneralControllersOn());
    EXPECT_EQ(g.inputMin, -3.5f);
    EXPECT_EQ(g.inputMax, 90.0f);
    EXPECT_EQ(g.outputMin, 2.0f);
    EXPECT_EQ(g.outputMax, 4.0f);
    EXPECT_STREQ(g.name, "fader eight");
    // The fixture's TearDown makes no call for the general controllers, so the test switches them
    // off itself.
    SetGeneralControllersOn(false);
}

TEST_F(Mixes, TypeAndCurvedPresetNamesInTheParameterTexts) {
    EXPECT_STREQ(GetMixModeString(1), "Flat constant aspect ratio");
    EXPECT_STREQ(GetMixModeString(0), "Flat constant aspect ratio");
    EXPECT_STREQ(GetMixModeString(60), "Spherical screen");
    EXPECT_STREQ(GetMixModeString(21), "Exact map screen");
    EXPECT_STREQ(GetMixModeString(99), "n/a");
    // Just the low 16 bits of the number count: 65546 becomes 10, the curved type.
    EXPECT_STREQ(GetMixModeString(65536 + 10), "Curved screen") << "taken as a 16-bit number";
    unsigned long count = 0;
    ASSERT_NE(GetMixTypesKeysAutoInit(0, &count), nullptr);
    EXPECT_EQ(count, 14u);

    // What the controllers and cue editor show, through the engine's texts.
    struct Case {
        int32_t parameter;
        float value;
        const char* text;
    };
    // The text starts with the value padded to three digits, followed by the name. A curve number
    // outside 0 to 31, such as 40, gives a plain "N/A", and the call still returns true.
    for (const Case& c : {Case{112, 10, "010 Type - Curved screen"}, Case{112, 21, "021 Type - Exact map screen"},
                          Case{119, 0, "000 Curve Small square"}, Case{119, 40, "N/A"}}) {
        char text[256] = {};
        ASSERT_TRUE(GetOrvIIIStringForController(2, c.parameter, c.value, text)) << c.parameter;
        EXPECT_STREQ(text, c.text);
    }
}
