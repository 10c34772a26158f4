// The "FX Edit" tab of the Libraries HUD window (the programmable colour FX designer) on a
// full-screen 800 x 600 offscreen output, the render task run by hand on this thread, through the
// program's registrations, with the headless toolkit for its pop-up menus (scripted input on a
// scripted clock). What the page drew is read from its own list of drawn controls; clicks go
// through the HUD's own click entry at those controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colourfx/catalogue.h"
#include "colourfx/designer.h"
#include "colourfx/designs.h"
#include "colourfx/editors.h"
#include "colourfx/gamma.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/texture_load.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/fx_designer.h"
#include "hud/pages/libraries_window.h"
#include "layers/geometry_fx.h"
#include "library/library_window.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "support/engine_test_support.h"
#include "support/hud_gl_engine.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace orv;

constexpr int kW = 800, kH = 600;
constexpr int kDesign = 7;  // colour FX 157
constexpr uint32_t kRGBCurves = SubShaderKind("rgbG");
constexpr uint32_t kHSBMix = SubShaderKind("HSBr");

class FXDesignerGl : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ToolboxSettings s;
        s.backend = "offscreen";
        s.scriptedClock = true;
        s.screenWidth = kW;
        s.screenHeight = kH;
        platform::InitToolbox(s);
        platform::LoadUiResources((orvtest::SourceDir() / "resources" / "ui").string());
        orvtest::ResetEngineState();
        orvtest::UseTestMediaLibrary();
        ASSERT_EQ(orvtest::StartHudRenderEngine(kW, kH, "designer"), "");
        ResetMultiHUD();
        ResetHUDPages();
        ResetColourFXEditors();
        ResetProgrammableShaders();
        ResetDesignerState();
        DesignerScrollPosition(0) = 0;
        o = GetGLOutput(0);
        o->context->MakeCurrent();
        for (int c = 0; c < kDesignCurves; ++c) SetDefaultDesignCurve(Design()->curvePoints[c]);
        BuildDesignToneTexturesNow();
        SetMaxOrvLayers(2, 2);
        SetHUDOnOff(0, 1);
    }
    void TearDown() override {
        CloseColourFXEditor(0);
        ChangeVisualFXType(0, kLibrariesTabFiles);
        ResetMultiHUD();
        ResetHUDPages();
        ResetDesignerState();
        DesignerScrollPosition(0) = 0;
        OrvaneIIIShutDown();
        ResetProgrammableShaders();
        orvtest::LeaveTestMediaLibrary();
        SetMaxOrvLayers(2, 32);
        platform::ShutdownToolbox();
    }
    static PROGRAMMABLE_SHADER_INFO* Design() { return GetProgrammableShaderInfo(kDesign); }
    // Opens the designer on design 157 as the catalogue's options do, the window whole on the output.
    void Open() {
        ASSERT_EQ(DoPluginColourFXInfoDialog(0, kFirstDesignColourFX + kDesign), 0);
        orvtest::PlaceHudWindow(kHudIDLibraries, 150, 20, kW, kH);
    }
    void Frame() {
        RenderOneFrame();
        o->context->MakeCurrent();
        glFinish();
        window = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries))->out[0].drawn;
    }
    static const std::vector<DESIGNER_CONTROL>& Drawn() { return GetDesignerDrawnControls(0); }
    static std::vector<DESIGNER_CONTROL> With(int32_t clickID) {
        std::vector<DESIGNER_CONTROL> found;
        for (const DESIGNER_CONTROL& c : Drawn())
            if (c.clickID == clickID) found.push_back(c);
        return found;
    }
    static bool Shows(const std::string& text) {
        return std::any_of(Drawn().begin(), Drawn().end(), [&](const DESIGNER_CONTROL& c) { return c.text == text; });
    }
    // The control drawn with that click id and values, scrolled into the area's middle first when
    // it lies outside the scrolling area.
    DESIGNER_CONTROL Reveal(int32_t clickID, int32_t value1, int32_t value2) {
        const auto find = [&] {
            for (const DESIGNER_CONTROL& c : Drawn())
                if (c.clickID == clickID && c.value1 == value1 && c.value2 == value2) return c;
            return DESIGNER_CONTROL{};
        };
        DESIGNER_CONTROL c = find();
        EXPECT_EQ(c.clickID, clickID) << "not drawn";
        const float areaTop = window.height - 66;
        if (c.clickID == clickID && (c.box.y < 10 || c.box.y + c.box.height > areaTop - 10)) {
            DesignerScrollPosition(0) += static_cast<int32_t>(areaTop / 2 - c.box.y);
            DesignerScrollPosition(0) = std::max(0, DesignerScrollPosition(0));
            Frame();
            c = find();
        }
        return c;
    }
    // A click at the middle of a drawn control, through the HUD.
    bool Click(const DESIGNER_CONTROL& c) {
        return MultiHUDClickAt(0, window.x + c.box.x + c.box.width / 2, window.y + c.box.y + c.box.height / 2, 0);
    }
    // Chooses item `item` (1-based) of the pop-up menu the click on `c` opens at the pointer: two
    // openings let go outside (the first puts the pointer there) tell where the menu lies.
    void ChooseFromPopUp(const DESIGNER_CONTROL& c, int item) {
        const orv::Point away{static_cast<short>(kH - 5), static_cast<short>(kW - 5)};
        for (int i = 0; i < 2; ++i) {
            orvtest::ScriptPressDragRelease(away, away);
            ASSERT_TRUE(Click(c));
        }
        const platform::TbRect shown = platform::LastPopUpBounds();
        const int n = static_cast<int>(platform::LastPopUpMenu().items.size());
        ASSERT_GT(n, 0);
        const int h = shown.Height() / n;
        const orv::Point at{static_cast<short>(shown.top + (item - 1) * h + h / 2), static_cast<short>(shown.left + 20)};
        orvtest::ScriptPressDragRelease(at, at);
        ASSERT_TRUE(Click(c));
    }
    static void MarkBuilt() { Design()->programBuilt.fill(1); }
    static bool FlagsClear() {
        return std::all_of(Design()->programBuilt.begin(), Design()->programBuilt.end(), [](uint8_t f) { return !f; });
    }
    static bool FlagsSet() {
        return std::all_of(Design()->programBuilt.begin(), Design()->programBuilt.end(), [](uint8_t f) { return f != 0; });
    }

    ONEGLOUTPUT* o = nullptr;
    CGRect window;
};

// The designs' options open the designer: the output edits 157, the window shows its "FX Edit"
// tab, and the design pull-down reads the id and the catalogue name.
TEST_F(FXDesignerGl, TheDesignsOptionsOpenTheFXEditTabOnTheDesign) {
    ASSERT_FALSE(GetIsMultiHUDScreenOn(0, kHudIDLibraries));
    EXPECT_TRUE(HasColourShaderInfoDialog(157));
    Open();
    EXPECT_TRUE(GetIsMultiHUDScreenOn(0, kHudIDLibraries));
    EXPECT_EQ(GetLibrariesTab(0), kLibrariesTabFXEdit);
    EXPECT_EQ(GetOutputEditedColourFX(0), 157);
    EXPECT_EQ(GetCurrentEditShaderFX(), kDesign);
    Frame();
    const auto menu = With(kClickDesignerDesignMenu);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].text, "157 - FX Design 8");
    EXPECT_TRUE(Shows("no name"));
    EXPECT_TRUE(Shows("Source Layer A"));
    EXPECT_EQ(With(kClickDesignerKind).size(), 10u) << "ten slot pull-downs";
    // The empty design's layout, which FXDesignerProgramPeer's clicks follow: the design-wide
    // section 439 high, then ten slots of 46; slot 1's pull-down 7 above the section's end.
    EXPECT_EQ(GetDesignerContentHeight(0), 899);
    const DESIGNER_CONTROL slot1 = With(kClickDesignerKind)[0];
    EXPECT_EQ(slot1.box.y, window.height - 66 - 10 - 439 + 7);
    EXPECT_EQ(slot1.box.x, 64);
}

// "RGB curves" chosen from slot 1's pull-down clears the five program flags and shows the tone-curve
// controller; the same kind in slot 2 shows only "only one per design".
TEST_F(FXDesignerGl, RGBCurvesFromTheKindMenuRebuildsAndShowsTheController) {
    Open();
    Frame();
    MarkBuilt();
    ASSERT_EQ(With(kClickDesignerKind).size(), 10u);
    ChooseFromPopUp(Reveal(kClickDesignerKind, 0, kDesign), 5);  // "Nothing", "RGBA Mix", "HSB Mix", "transparency", "RGB curves"
    EXPECT_EQ(Design()->subShaders[0].kind, kRGBCurves);
    EXPECT_TRUE(FlagsClear());
    Frame();
    EXPECT_EQ(With(kClickDesignerKind)[0].text, "RGB curves");
    EXPECT_TRUE(Shows("Use Master"));
    EXPECT_EQ(With(kClickDesignerCurveTab).size(), 4u);
    EXPECT_EQ(With(kClickDesignerCurvePoint).size(), 4u);
    EXPECT_FALSE(Shows("only one per design"));

    ChooseFromPopUp(Reveal(kClickDesignerKind, 1, kDesign), 5);
    EXPECT_EQ(Design()->subShaders[1].kind, kRGBCurves);
    Frame();
    EXPECT_TRUE(Shows("only one per design"));
    EXPECT_EQ(With(kClickDesignerCurvePoint).size(), 4u) << "one controller only";

    // The mode button flips the design between master and channel curves.
    ASSERT_EQ(With(kClickDesignerCurveMode).size(), 1u);
    ASSERT_TRUE(Click(Reveal(kClickDesignerCurveMode, With(kClickDesignerCurveMode)[0].value1, kDesign)));
    EXPECT_EQ(Design()->curveFlags & kCurvePerChannel, kCurvePerChannel);
    Frame();
    EXPECT_TRUE(Shows("Use RGB"));
}

// Switching a switchable parameter off shows " - OFF" and drops its number box and slider; the
// sliders after it take the freed slider ids.
TEST_F(FXDesignerGl, ASwitchOffShowsOffAndDropsItsSlider) {
    ASSERT_TRUE(SetDesignSlotKind(kDesign, 0, kHSBMix));
    const int32_t hue = DesignerParamRef(0, 9);
    Open();
    Frame();
    const auto sliders = [] {
        std::vector<DESIGNER_CONTROL> found;
        for (const DESIGNER_CONTROL& c : Drawn())
            if (c.text == "slider") found.push_back(c);
        return found;
    };
    const size_t before = sliders().size();
    auto names = With(kClickDesignerSwitch);
    const auto hueName = std::find_if(names.begin(), names.end(), [&](const DESIGNER_CONTROL& c) { return c.value2 == hue; });
    ASSERT_NE(hueName, names.end());
    const bool wasOn = (GetDesignerParam(kDesign, hue)->enableFlags & 1u) != 0;
    EXPECT_EQ(hueName->text, wasOn ? "Hue" : "Hue - OFF");
    if (!wasOn) {  // switch it on first
        ASSERT_TRUE(Click(Reveal(kClickDesignerSwitch, kDesign, hue)));
        Frame();
    }
    const size_t onCount = sliders().size();
    ASSERT_GE(onCount, before);
    names = With(kClickDesignerSwitch);
    const auto on = std::find_if(names.begin(), names.end(), [&](const DESIGNER_CONTROL& c) { return c.value2 == hue; });
    ASSERT_NE(on, names.end());
    EXPECT_EQ(on->text, "Hue");
    MarkBuilt();
    ASSERT_TRUE(Click(Reveal(kClickDesignerSwitch, kDesign, hue)));
    EXPECT_TRUE(FlagsClear());
    Frame();
    names = With(kClickDesignerSwitch);
    const auto off = std::find_if(names.begin(), names.end(), [&](const DESIGNER_CONTROL& c) { return c.value2 == hue; });
    ASSERT_NE(off, names.end());
    EXPECT_EQ(off->text, "Hue - OFF");
    EXPECT_EQ(off->fill, 0x1919FFFFu) << "a blue name button";
    const auto now = sliders();
    EXPECT_EQ(now.size(), onCount - 1);
    for (const DESIGNER_CONTROL& c : now) EXPECT_NE(c.value2, hue);
    for (const DESIGNER_CONTROL& c : With(kClickDesignerNumber)) EXPECT_NE(c.value2, hue);
    // Slider ids run on without a gap.
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i].clickID, kClickDesignerFirstSlider + static_cast<int32_t>(i));
}

// "Mapping" makes every enabled slider row 18 pixels taller with a "map" pull-down ("no map" while
// unmapped); it asks for no new program.
TEST_F(FXDesignerGl, MappingAddsAMapRowPerSliderWithoutARebuild) {
    ASSERT_TRUE(SetDesignSlotKind(kDesign, 0, SubShaderKind("dRGB")));
    ASSERT_TRUE(SetDesignSlotKind(kDesign, 1, SubShaderKind("blr3")));
    Open();
    Frame();
    const int32_t height = GetDesignerContentHeight(0);
    size_t sliders = 0;
    for (const DESIGNER_CONTROL& c : Drawn()) sliders += c.text == "slider";
    ASSERT_GE(sliders, 10u);
    EXPECT_TRUE(With(kClickDesignerMap).empty());
    MarkBuilt();
    const auto toggle = With(kClickDesignerMapping);
    ASSERT_EQ(toggle.size(), 1u);
    ASSERT_TRUE(Click(toggle[0]));
    EXPECT_TRUE(GetDesignerMappingDisplayOn());
    EXPECT_TRUE(FlagsSet());
    Frame();
    EXPECT_EQ(GetDesignerContentHeight(0), height + 18 * static_cast<int32_t>(sliders));
    const auto maps = With(kClickDesignerMap);
    EXPECT_EQ(maps.size(), sliders);
    for (const DESIGNER_CONTROL& c : maps) EXPECT_EQ(c.text, "no map");
    EXPECT_TRUE(Shows("map"));
    // A map target chosen does not rebuild either.
    SetDesignParameterMapTarget(kDesign, DesignerParamRef(0, 0), 10);
    EXPECT_TRUE(FlagsSet());
    Frame();
    EXPECT_EQ(With(kClickDesignerMap)[0].text, "Intensity");
}

// A click on a slider's track (its id one of 29717..29817) reaches the slider drag, which sets
// the bound controller value from the click's place along the track.
TEST_F(FXDesignerGl, ASliderTrackClickSetsItsControllerValue) {
    ASSERT_TRUE(SetDesignSlotKind(kDesign, 0, SubShaderKind("dRGB")));
    const int32_t red = DesignerParamRef(0, 0);  // 0..100 in controller units
    Open();
    Frame();
    const DESIGNER_CONTROL slider = Reveal(kClickDesignerFirstSlider, kDesign, 0);
    ASSERT_EQ(slider.text, "slider");
    ASSERT_EQ(slider.value2, red);
    // The track starts after the two 10-wide arrows; the drag scale is the usable length (150
    // less the arrows) less the 12-pixel thumb over the range: 1.18 pixels a unit.
    const float trackX = window.x + slider.box.x + 20, scale = (130.0f - 12.0f) / 100.0f;
    for (const float dx : {75.0f, 15.0f, 100.0f}) {
        ASSERT_TRUE(MultiHUDClickAt(0, trackX + dx, window.y + slider.box.y + 2, 0));
        EXPECT_NEAR(GetDesignerParam(kDesign, red)->controllerValue, dx / scale, 1) << dx;
    }
}

// Ids the designer does not know do nothing: 29818 (one past the sliders) and others.
TEST_F(FXDesignerGl, UnknownIdsDoNothing) {
    ASSERT_TRUE(SetDesignSlotKind(kDesign, 0, kHSBMix));
    Open();
    Frame();
    MarkBuilt();
    const PROGRAMMABLE_SHADER_INFO before = *Design();
    for (long id : {29818L, 29900L, 0x30008L, 263L}) {
        HUDClickColourFileGeometry(nullptr, 0, nullptr, id, kDesign, DesignerParamRef(0, 9), nullptr);
        HUDClickProgrammableFXEdit(nullptr, 0, nullptr, id, kDesign, DesignerParamRef(0, 9), nullptr);
    }
    EXPECT_EQ(std::memcmp(&before, Design(), sizeof before), 0);
    EXPECT_EQ(GetCurrentEditShaderFX(), kDesign);
    EXPECT_FALSE(GetDesignerMappingDisplayOn());
    EXPECT_EQ(GetLibrariesTab(0), kLibrariesTabFXEdit);
}

// The slider: a value outside the range is clamped (0 is left alone); with min = max the thumb
// takes the whole track, the value is forced to min and the slider does not drag.
TEST_F(FXDesignerGl, SliderClampsAndAnEmptyRangeForcesMin) {
    struct Case {
        int32_t min, max, value, want;
        bool drags;
    };
    const Case cases[] = {{0, 100, 150, 100, true}, {10, 100, 0, 0, true}, {10, 100, -5, 10, true}, {5, 5, 9, 5, false},
                          {5, 5, 0, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " at " + std::to_string(c.value));
        int32_t value = c.value;
        DrawTripleThumbHorizontalSlider(1, 10, 10, 150, 10, c.min, c.max, 0, &value, 0, 29800, 1, 0);
        EXPECT_EQ(value, c.want);
        uint32_t flags = 0;
        int32_t mn = 0, mx = 0, page = 0;
        float scale = -1;
        int32_t* bound = nullptr;
        ASSERT_TRUE(FindScrollerValuesForClick(0, 29800, 1, &flags, &mn, &mx, &page, &scale, &bound));
        EXPECT_EQ(bound, &value);
        EXPECT_EQ(scale != 0, c.drags);
    }
}

// The scroll range is the content less the area's height: at its end the last slot's last row
// (its "map" pull-down) is inside the area; with the area's width (352) in place of its height
// (230 in a window 300 high) it stayed below the area's bottom edge.
TEST_F(FXDesignerGl, TheScrollRangeReachesTheLastRow) {
    const uint32_t kinds[] = {SubShaderKind("dRGB"), SubShaderKind("HSBr"), SubShaderKind("trAN"),
                              SubShaderKind("blr3"), SubShaderKind("kyLM"), SubShaderKind("AScA"),
                              SubShaderKind("grVG"), SubShaderKind("nos1"), SubShaderKind("gCol"),
                              SubShaderKind("qClr")};
    for (int k = 0; k < kSubShaderSlots; ++k) ASSERT_TRUE(SetDesignSlotKind(kDesign, k, kinds[k]));
    ToggleDesignerMappingDisplay();  // the last slider's "map" row is the lowest control
    Open();
    {
        // A window made smaller than its 400: the area (230 high) is much lower than it is wide.
        auto lock = LockMultiHUD();
        GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries))->height = 300;
    }
    Frame();
    const auto lastRow = [] {
        float lowest = 1e9f;
        for (const DESIGNER_CONTROL& c : Drawn())
            if (c.box.x < 354) lowest = std::min(lowest, c.box.y);
        return lowest;
    };
    ASSERT_LT(lastRow(), 0) << "the content is taller than the area";
    ASSERT_EQ(window.height, 300);
    // The bound scroll value as far as the scroll bar lets it go.
    DesignerScrollPosition(0) = GetDesignerScrollMaximum(0);
    Frame();
    Frame();  // the range follows the content drawn
    int32_t* bound = nullptr;
    uint32_t flags = 0;
    int32_t mn = 0, mx = 0, page = 0;
    float scale = 0;
    ASSERT_TRUE(FindScrollerValuesForClick(0, kClickDesignerScroller, 0, &flags, &mn, &mx, &page, &scale, &bound));
    DesignerScrollPosition(0) = mx - page;
    Frame();
    EXPECT_GE(lastRow(), 4.0f) << "the last row sits inside the scrolling area (from y 4); content " << GetDesignerContentHeight(0) << " scroll " << DesignerScrollPosition(0);
}

}  // namespace
