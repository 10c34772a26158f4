// The Mixes options window in the program's wiring, drawn on output 0 in an offscreen GL buffer:
// the mix strip edits one mix for every output, the sections show the rows the mix's type asks
// for and report the heights the layout below them relies on, the scroll range reaches the last
// rows, and the clicks change only what they name. The menus' entries, the drags' steps and the
// number dialogs (on the scripted toolkit) are checked as the user meets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "colourfx/gamma.h"
#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/mix_lock.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/mix_options.h"
#include "hud/pages/mix_windows.h"
#include "outputs/mix_bezier.h"
#include "outputs/mix_screens.h"
#include "outputs/stages.h"
#include "pixelmap/pixel_mapping.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/DialogItems.h"
#include "support/headless_gl.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace orv;

constexpr int kW = 1024, kH = 768;

TEST(MixOptionsMenus, TypesBlendModesOffsetsAndEdgeSizesAsTheUserSeesThem) {
    EXPECT_STREQ(GetMixModeString(21), "Exact map screen");
    EXPECT_STREQ(GetMixModeString(99), "n/a");
    EXPECT_STREQ(GetMixModeString(1), "Flat constant aspect ratio");
    EXPECT_STREQ(GetMixModeString(0x10002), "Keystone") << "taken as a 16-bit number";

    // The type menu: no "no change", one "Flat constant aspect ratio" (type 0), a line between
    // "Spherical screen" and "Layer Preview with FX", the current type checked.
    const std::vector<MIX_MENU_ITEM> types = MixTypeMenuItems(10);
    std::vector<std::string> texts;
    int flat = 0, checked = 0;
    for (const MIX_MENU_ITEM& i : types) {
        texts.push_back(i.separator ? "-" : i.text);
        flat += i.text == "Flat constant aspect ratio" ? 1 : 0;
        if (i.checked) {
            ++checked;
            EXPECT_EQ(i.text, "Curved screen");
        }
        if (i.text == "Flat constant aspect ratio") {
            EXPECT_EQ(i.value, 0);
        }
    }
    EXPECT_EQ(flat, 1);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "no change"), 0);
    const std::vector<std::string> expected = {"Flat constant aspect ratio", "Flat - locked to corners", "Keystone",
                                               "Curved screen", "Model screen", "Exact map screen", "Spherical screen", "-",
                                               "Layer Preview with FX", "Layer Preview Prefade", "Video Inputs",
                                               "Sub Mix Preview"};
    EXPECT_EQ(texts, expected);

    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* glitches = GetBlendingGlitchKeysAutoInit(0, &count);
    ASSERT_EQ(count, 3u);
    EXPECT_STREQ(glitches[2].keyText, "Blending Glitch C");
    EXPECT_STREQ(glitches[2].menuText, "C- should fix transparent fades");
    EXPECT_EQ(glitches[0].flags & 1u, 1u);

    // Offsets: "Custom ..." first; 0.75 checks its own entry, 0.7 (no entry) "Custom ...".
    struct OffsetCase {
        float offset;
        const char* checked;
    };
    for (const OffsetCase c : {OffsetCase{0.75f, "Offset 0.750"}, OffsetCase{0.7f, "Custom ..."},
                               OffsetCase{-3.0f, "Offset -3.000"}, OffsetCase{0.0f, "Offset 0.000"}}) {
        const std::vector<MIX_MENU_ITEM> items = MixOffsetMenuItems(c.offset);
        ASSERT_EQ(items.size(), 28u);
        EXPECT_EQ(items[0].text, "Custom ...");
        std::vector<std::string> marked;
        for (const MIX_MENU_ITEM& i : items)
            if (i.checked) marked.push_back(i.text);
        EXPECT_EQ(marked, std::vector<std::string>{c.checked}) << c.offset;
    }
    EXPECT_FALSE(MixOffsetCustomAccepted(std::strtof("nan", nullptr)));
    EXPECT_FALSE(MixOffsetCustomAccepted(20.5f));
    EXPECT_TRUE(MixOffsetCustomAccepted(-20));
    EXPECT_FALSE(BlendPercentCustomAccepted(100));
    EXPECT_TRUE(BlendPercentCustomAccepted(99.99f));

    // Edge sizes: the button's text and the menu's check.
    struct EdgeCase {
        int32_t edge;
        float size;
        const char* button;
        const char* checked;
    };
    for (const EdgeCase c : {EdgeCase{0, 0.125f, "Blend Left 12.50%", "BLEND 12.50%"},
                             EdgeCase{3, 0.15f, "Blend Bottom 15.00%", "Custom ..."},
                             EdgeCase{1, 0.0f, "Blend Right OFF", "OFF"},
                             EdgeCase{2, 0.1f, "Blend Top 10.00%", "BLEND 10.00%"}}) {
        EXPECT_EQ(EdgeBlendButtonText(c.edge, c.size), c.button);
        int32_t marked = -1;
        const std::vector<std::string> items = EdgeBlendMenuItems(c.size, &marked);
        ASSERT_EQ(items.size(), 6u);
        ASSERT_GE(marked, 0);
        EXPECT_EQ(items[static_cast<size_t>(marked)], c.checked) << c.size;
    }
}

TEST(MixOptionsDrags, FieldsFollowTheMouseAndCurvePointsKeepClearOfTheirNeighbours) {
    // Moving the mouse up raises a field: 50 pixels on Scale add 1.0; 90 down on Rotate take
    // 90 degrees off (the field is in radians).
    EXPECT_NEAR(MixFieldDragValue(kClickKeystoneScale, 1.0f, -50), 2.0f, 1e-5);
    EXPECT_NEAR(MixFieldDragValue(kClickKeystoneAspect, 1.0f, 25), 0.5f, 1e-5);
    EXPECT_NEAR(MixFieldDragValue(kClickKeystoneRotate, 0.5f, 90) * 360.0f / 6.28319f, 0.5f * 360.0f / 6.28319f - 90,
                0.01);
    EXPECT_FLOAT_EQ(MixFieldDragValue(kClickMixCentreX, 10, -7), 17);
    EXPECT_FLOAT_EQ(MixFieldDragValue(kClickSphereOuter, 300, 20), 280);
    EXPECT_FLOAT_EQ(MixFieldDragValue(530, 3, 20), 3) << "not a drag";

    const SPLINE_POINT pts[4] = {{0, 0}, {50, 50}, {200, 200}, {255, 255}};
    struct Case {
        int32_t p, dh, dv, x, y;
    };
    // Start positions are the points' own; dv is down.
    for (const Case c : {Case{3, -200, 0, 201, 255}, Case{3, 40, -10, 255, 255}, Case{0, 100, -20, 49, 20},
                         Case{0, -30, 30, 0, 0}, Case{1, -100, 0, 1, 50}, Case{1, 300, -300, 199, 255},
                         Case{2, -500, 0, 51, 200}}) {
        int32_t nx = -1, ny = -1;
        CurvePointDragStep(pts, c.p, static_cast<int32_t>(pts[c.p].x), static_cast<int32_t>(pts[c.p].y), c.dh, c.dv, &nx,
                           &ny);
        EXPECT_EQ(nx, c.x) << "point " << c.p << " by " << c.dh;
        EXPECT_EQ(ny, c.y) << "point " << c.p << " by " << c.dv;
    }
}

class MixOptionsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPreferencesStore();
        SetApplicationFolders(dir_.str());
        WireProgram(WiringOptions{.startWindowToolkit = false});
        ctx = orvtest::CurrentHeadlessGl(kW, kH);
        ASSERT_TRUE(ctx);
        ResetMultiHUD();
        ResetHUDPages();
        ResetMixWindows();
        ResetMixLock();
        ResetKelmarScreens();
        SetMaxOrvLayers(2, 8);
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kW, kH};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDMixes, true);
    }
    void TearDown() override {
        *MixOptionsScrollPosition(0) = 0;
        ResetMixLock();
        ResetKelmarScreens();
        ResetDarerIzuzaForTest();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        ResetMultiHUD();
        ResetHUDPages();
        ctx.reset();
        UnwireProgram();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    CGRect Draw() {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        return GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDMixes))->out[0].drawn;
    }
    struct Hit {
        int32_t id = 0, v1 = 0, v2 = 0;
        CGRect box;
    };
    static Hit At(float x, float y) {
        Point p;
        p.h = static_cast<short>(x);
        p.v = static_cast<short>(y);
        Hit h;
        if (!SearchCurrentClickBoxes(0, static_cast<uint32_t>(kHudIDMixes), p, &h.id, &h.v1, &h.v2, &h.box)) h = Hit{};
        return h;
    }
    // Every click id the window shows in a column at x (window-local), from the top down.
    static std::vector<Hit> Column(float x, float height) {
        std::vector<Hit> hits;
        for (float y = height - 1; y >= 0; y -= 1) {
            const Hit h = At(x, y);
            if (h.id && (hits.empty() || hits.back().id != h.id || hits.back().v2 != h.v2)) hits.push_back(h);
        }
        return hits;
    }
    // A section drawn on its own from the top of a tall rectangle; the height it reports.
    float Height(void (*section)(ONEGLOUTPUT*, CGRect*, int32_t, int32_t)) {
        CGRect r{0, 2000, 360, 100};
        section(GetGLOutput(0), &r, 0, 0);
        return r.height;
    }
    orvtest::TempDir dir_;
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(MixOptionsGl, TheSeventeenthStripButtonMakesMix17TheEditedMixOfEveryOutput) {
    CGRect w = Draw();
    ASSERT_EQ(w.width, 380);
    ASSERT_EQ(w.height, 400);
    // The second row of the strip starts with mix 17, 20 + 18 pixels below the strip's top.
    const Hit b = At(9 + 8, w.height - 16 - 20 - 18 + 8);
    ASSERT_EQ(b.id, kClickMixSelect);
    EXPECT_EQ(b.v1, 16);
    ASSERT_TRUE(MultiHUDClickAt(0, w.x + 9 + 8, w.y + w.height - 16 - 20 - 18 + 8, 0));
    for (int16_t output = 0; output < 4; ++output) EXPECT_EQ(GetMixEditOptionsMix(output), 16) << output;
    // The sections now edit mix 17: the first output row's "top" box names it.
    w = Draw();
    bool found = false;
    for (const Hit& h : Column(2 + 122 + 20, w.height))
        if (h.id == kClickMixWindowTop) {
            EXPECT_EQ(h.v1, 16);
            EXPECT_EQ(h.v2, 100);
            found = true;
            break;
        }
    EXPECT_TRUE(found);

    // A mix that does not exist is refused with one line and the edited mix stays.
    const ONE_LOG* log = findLog(kLogStartup);
    const size_t before = CopyLogLines(log).size();
    SetCurrentEditMixOptions(nullptr, 40);
    OpenMixEditOptions(0, -1);
    HUDClickMixes(nullptr, 0, nullptr, kClickMixSelect, 40, 0, nullptr);
    EXPECT_EQ(GetMixEditOptionsMix(), 16);
    EXPECT_EQ(CopyLogLines(log).size(), before + 3);
}

TEST_F(MixOptionsGl, TheSubMixSectionShowsWhatTheTypeAsksFor) {
    // Mix 1, type 0 (flat): the output rows, the geometry rows and "Blend Glitch", no preview
    // and no colour FX rows. Its height follows: 4 output rows, the full-screen row, the type
    // band, the background colour and five geometry rows, the blend mode.
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(0);
    const auto ids = [&] {
        Draw();
        std::vector<int32_t> out;
        CGRect r{0, 2000, 360, 100};
        InitClickBoxDraw(0);
        SetDrawingScreenClickBoxDraw(0, static_cast<uint32_t>(kHudIDMixes));
        DrawMixOptionsPanel(GetGLOutput(0), &r, 0, 0);
        EndClickBoxDraw(0);
        for (float y = 2000; y > 2000 - r.height; y -= 2)
            for (float x = 0; x < 360; x += 3)
                if (const Hit h = At(x, y); h.id && std::find(out.begin(), out.end(), h.id) == out.end())
                    out.push_back(h.id);
        return std::make_pair(out, r.height);
    };
    auto [flat, flatHeight] = ids();
    const auto has = [](const std::vector<int32_t>& v, int32_t id) { return std::find(v.begin(), v.end(), id) != v.end(); };
    EXPECT_TRUE(has(flat, 536)) << "X Offset";
    EXPECT_TRUE(has(flat, kClickMixBlendMode)) << "Blend Glitch";
    EXPECT_TRUE(has(flat, kClickMixType));
    EXPECT_FALSE(has(flat, 543)) << "colour FX";
    EXPECT_FLOAT_EQ(flatHeight, 413) << "no preview picture";

    // Types 30 and up: only the header, the output rows and the type.
    s->drawMixCompositedLayersMode = 30;
    auto [preview, previewHeight] = ids();
    EXPECT_TRUE(has(preview, kClickMixType));
    EXPECT_FALSE(has(preview, 536));
    EXPECT_FALSE(has(preview, kClickMixBlendMode));
    EXPECT_FLOAT_EQ(previewHeight, 253);
    // Keystone: preview, geometry and colour FX rows.
    s->drawMixCompositedLayersMode = kMixTypeKeystone;
    auto [keystone, keystoneHeight] = ids();
    EXPECT_TRUE(has(keystone, 543));
    EXPECT_TRUE(has(keystone, 536));
    EXPECT_GT(keystoneHeight, flatHeight + 20 + 95);
    // Mixes 5 and up have no full-screen row.
    SetCurrentEditMixOptions(nullptr, 4);
    GetKelmarScreen(4)->drawMixCompositedLayersMode = 30;
    EXPECT_FLOAT_EQ(ids().second, 253 - 25);
}

TEST_F(MixOptionsGl, SectionHeightsFollowTheirContent) {
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(0);
    // Layers: eight live layers in two columns of four.
    EXPECT_FLOAT_EQ(Height(&DrawLayerSelect), 193);
    SetMaxOrvLayers(2, 2);
    EXPECT_FLOAT_EQ(Height(&DrawLayerSelect), 40 + 21 + 90);
    // Type section: flat and locked-to-corners show only their title; a curved screen's four rows
    // of points take 120 pixels and 20 below them after the "Curve Points" heading.
    EXPECT_FLOAT_EQ(Height(&DrawMixTypeOptions), 30);
    s->drawMixCompositedLayersMode = kMixTypeLockedToCorners;
    EXPECT_FLOAT_EQ(Height(&DrawMixTypeOptions), 30);
    s->drawMixCompositedLayersMode = kMixTypeCurved;
    ONE_BEZIER_SCREEN* bz = GetCurrentBezierScreen(0);
    ASSERT_NE(bz, nullptr);
    const int16_t rows = bz->iPointCount, columns = bz->jPointCount;
    bz->iPointCount = 4, bz->jPointCount = 4;
    EXPECT_FLOAT_EQ(Height(&DrawMixTypeOptions), 150 + 140 + 30);
    bz->iPointCount = rows, bz->jPointCount = columns;
    s->drawMixCompositedLayersMode = kMixTypeKeystone;
    EXPECT_FLOAT_EQ(Height(&DrawMixTypeOptions), 240 + 30);
    s->drawMixCompositedLayersMode = kMixTypeSphere;
    EXPECT_FLOAT_EQ(Height(&DrawMixTypeOptions), 250 + 30);
    EXPECT_FLOAT_EQ(Height(&DrawBlendingOptions), 50);
    // Edge blends: four names and buttons; a positive size adds its curve editor.
    EXPECT_FLOAT_EQ(Height(&DrawBlendEdgeOptions), 230);
    s->edgeBlendLeftSize = 0.125f;
    EXPECT_FLOAT_EQ(Height(&DrawBlendEdgeOptions), 230 + 210);
    s->edgeBlendBottomSize = 0.5f;
    EXPECT_FLOAT_EQ(Height(&DrawBlendEdgeOptions), 230 + 420);
    // Pixel mix: the band alone, or with the area switch and the read size while pixel mapping
    // reads from the mix.
    EXPECT_FLOAT_EQ(Height(&DrawMixDotlineOptions), 68);
    SetUpDarerIzuza();
    TheDarerIzuza.outputOn.store(1);
    TheDarerIzuza.mixes[0].enable.store(1);
    EXPECT_FLOAT_EQ(Height(&DrawMixDotlineOptions), 126);
    // Render: with the size controls, or a size value the table does not know.
    bool editable = false;
    EXPECT_EQ(MixRenderResolutionText(0, &editable), "Current Resolution 1024x768");
    EXPECT_TRUE(editable);
    EXPECT_FLOAT_EQ(Height(&DrawRenderOptions), 178);
    s->mixRenderBufferSize = 12345;
    EXPECT_EQ(MixRenderResolutionText(0, &editable), "Fixed Resolution 0x0");
    EXPECT_FALSE(editable);
    EXPECT_FLOAT_EQ(Height(&DrawRenderOptions), 138);
    s->mixRenderBufferSize = 300;
    s->mixRenderPBufferWidth = 800, s->mixRenderPBufferHeight = 600;
    EXPECT_EQ(MixRenderResolutionText(0, &editable), "Current Resolution 800x600");
}

// A wide window used to keep its last rows out of reach: the scroll range was taken from the
// area's width. At the end of the range the render section's size boxes are in view.
TEST_F(MixOptionsGl, TheScrollRangeReachesTheLastRowsOfAWideWindow) {
    const CGRect size{0, 0, 700, 400};
    SetHUDPresetPosition(0, kHudIDMixes, 0xC, &size);
    CGRect w = Draw();
    ASSERT_EQ(w.width, 700);
    const float area = w.height - 60 - 26;
    EXPECT_EQ(GetMixOptionsScrollRange(0), GetMixOptionsContentHeight() - static_cast<int32_t>(area));
    *MixOptionsScrollPosition(0) = 100000;
    Draw();
    w = Draw();
    EXPECT_EQ(*MixOptionsScrollPosition(0), GetMixOptionsScrollRange(0));
    bool width = false, height = false;
    for (const Hit& h : Column(12 + 20, w.height)) width = width || h.id == kClickMixBufferWidth;
    for (const Hit& h : Column(12 + 62 + 20, w.height)) height = height || h.id == kClickMixBufferHeight;
    EXPECT_TRUE(width && height) << "the last row of the render section";
    // The slider moves the position within the same range.
    uint32_t flags = 0;
    int32_t minimum = 0, maximum = 0, page = 0, *value = nullptr;
    float scale = 0;
    ASSERT_TRUE(FindScrollerValuesForClick(0, kClickMixOptionsScroll, 0, &flags, &minimum, &maximum, &page, &scale, &value));
    EXPECT_EQ(maximum - page, GetMixOptionsScrollRange(0));
    EXPECT_EQ(value, MixOptionsScrollPosition(0));
}

TEST_F(MixOptionsGl, ClicksChangeWhatTheyNameAndBadValuesNothing) {
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(3);
    s->flags = kMixFlagShowOutline | kMixFlagEdgeBlendHUD;
    HUDClickMixes(nullptr, 0, nullptr, kClickMixEdgeFade, 3, 0, nullptr);
    EXPECT_EQ(s->flags.load(), kMixFlagShowOutline | kMixFlagEdgeBlendHUD | kMixFlagEdgeBlend);
    HUDClickMixes(nullptr, 0, nullptr, kClickMixBlendHUD, 3, 0, nullptr);
    EXPECT_EQ(s->flags.load(), kMixFlagShowOutline | kMixFlagEdgeBlend);
    HUDClickMixes(nullptr, 0, nullptr, kClickMixEdgeFade, 3, 0, nullptr);
    EXPECT_EQ(s->flags.load(), kMixFlagShowOutline);

    // The keystone resets: corners (value 2 = 1), then the geometry (2).
    s->x1 = 40, s->y2 = -7, s->keystoneScale = 3, s->mixRotate = 1;
    HUDClickMixes(nullptr, 0, nullptr, kClickKeystoneResetPoints, 3, 1, nullptr);
    EXPECT_EQ(s->x1.load(), 0);
    EXPECT_EQ(s->y2.load(), 0);
    EXPECT_EQ(s->keystoneScale.load(), 3);
    HUDClickMixes(nullptr, 0, nullptr, kClickKeystoneResetGeometry, 3, 2, nullptr);
    EXPECT_EQ(s->keystoneScale.load(), 1);
    EXPECT_EQ(s->mixRotate.load(), 0);

    // Mixes, edges and curve points out of range: one log line each, nothing changes.
    const ONE_LOG* log = findLog(kLogStartup);
    const size_t before = CopyLogLines(log).size();
    for (const long mix : {-1L, 32L, 100000L}) HUDClickMixes(nullptr, 0, nullptr, kClickMixEdgeFade, mix, 0, nullptr);
    HUDClickMixes(nullptr, 0, nullptr, kClickMixEdgeSize, 3, 9, nullptr);
    HUDClickMixes(nullptr, 0, nullptr, kClickEdgeCurvePoint, 7, 40 * 4, nullptr);
    EXPECT_EQ(CopyLogLines(log).size(), before + 5);
    HUDClickMixes(nullptr, 0, nullptr, kClickEdgeCurvePoint, 9, 3 * 4 + 1, nullptr);
    HUDClickMixes(nullptr, 0, nullptr, kClickSphereBiasPoint, -1, 3, nullptr);
    HUDClickMixes(nullptr, 9, nullptr, kClickMixEdgeFade, 3, 0, nullptr);
    EXPECT_EQ(s->flags.load(), kMixFlagShowOutline);
}

// The number dialogs on the scripted toolkit: a value out of range or no number keeps the dialog
// open with a log line; Cancel keeps the old value; a number in range is taken.
class MixOptionsDialogs : public orvtest::ToolkitTest {
protected:
    static double Type(const std::string& text, uint8_t finalKey = 13, double startMs = 50) {
        double t = platform::ScriptNowMs() + startMs;
        for (char c : text) {
            platform::ScriptKey(t, static_cast<uint8_t>(c));
            t += 40;
        }
        if (finalKey) platform::ScriptKey(t, finalKey);
        return t + 40;
    }
};

TEST_F(MixOptionsDialogs, OffsetsPercentagesAndBufferSizesKeepToTheirLimits) {
    const ONE_LOG* log = findLog(kLogStartup);
    struct Case {
        bool offset;
        const char* typed;
        short result;
        float value;
        size_t lines;
    };
    for (const Case c : {Case{true, "0.5", 1, 0.5f, 0}, Case{true, "nan", 0, 0.25f, 1}, Case{true, "25", 0, 0.25f, 1},
                         Case{true, "abc", 0, 0.25f, 1}, Case{true, "-20", 1, -20.0f, 0},
                         Case{false, "12.5", 1, 12.5f, 0}, Case{false, "100", 0, 0.25f, 1},
                         Case{false, "inf", 0, 0.25f, 1}}) {
        const size_t before = CopyLogLines(log).size();
        platform::ScriptKey(platform::ScriptNowMs() + 20, 8);  // the selected value deleted
        double t = Type(c.typed);
        if (c.result == 0) platform::ScriptKey(t + 100, 27);  // refused: still open, then Escape
        float value = 0.25f;
        const short result = c.offset ? RunMixOffsetDialog(&value) : RunBlendPercentDialog(&value);
        EXPECT_EQ(result, c.result) << c.typed;
        EXPECT_FLOAT_EQ(value, c.value) << c.typed;
        EXPECT_EQ(CopyLogLines(log).size(), before + c.lines) << c.typed;
        Pump();
    }

    // The buffer width: 5000 and "abc" are refused (the editor stays open), 2000 is taken.
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(5);
    s->mixRenderPBufferWidth = 640;
    const CGRect box{100, 100, 42, 14};
    for (const char* typed : {"5000", "abc"}) {
        const size_t before = CopyLogLines(log).size();
        double t = Type(typed);
        platform::ScriptKey(t + 100, 27);
        HUDClickMixOptions(nullptr, 0, nullptr, kClickMixBufferWidth, 5, 0, const_cast<CGRect*>(&box));
        EXPECT_EQ(s->mixRenderPBufferWidth.load(), 640) << typed;
        EXPECT_EQ(CopyLogLines(log).size(), before + 1) << typed;
        Pump();
    }
    Type("2000");
    HUDClickMixOptions(nullptr, 0, nullptr, kClickMixBufferWidth, 5, 0, const_cast<CGRect*>(&box));
    EXPECT_EQ(s->mixRenderPBufferWidth.load(), 2000);
    s->mixRenderPBufferWidth = 0;
}

}  // namespace

namespace {

// A press at `from` taken by the event loop, then the click's action run while the scripted mouse
// moves to `to` and is released there, as the main thread runs a drag.
template <typename Action>
void DragFrom(orv::Point from, orv::Point to, Action action) {
    orvtest::ScriptPressDragRelease(from, to);
    orv::platform::TbEvent e;
    for (int i = 0; i < 1000; ++i)
        if (orv::platform::NextEvent(e, 1) && e.what == orv::platform::kEvMouseDown) break;
    action();
}

TEST_F(MixOptionsDialogs, FieldAndCurvePointDragsFollowTheMouse) {
    using namespace orv;
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(6);
    s->keystoneScale = 1.0f;
    s->mixRotate = 0.0f;
    const Point p{300, 400};  // v, h
    // Scale: 50 pixels up adds 1.0.
    DragFrom(p, Point{250, 400}, [] { HUDClickMixOptions(nullptr, 0, nullptr, kClickKeystoneScale, 6, 0, nullptr); });
    EXPECT_NEAR(s->keystoneScale.load(), 2.0f, 1e-4);
    // Rotate: 90 pixels down takes 90 degrees off.
    DragFrom(p, Point{390, 400}, [] { HUDClickMixOptions(nullptr, 0, nullptr, kClickKeystoneRotate, 6, 0, nullptr); });
    EXPECT_NEAR(s->mixRotate.load() * 360.0f / 6.28319f, -90.0f, 0.01);

    // Point 4 of the left edge's curve dragged far left stops one unit right of point 3, and far
    // up at 255.
    ONE_GAMMA_SHADER* g = GetCurrentEdgeBlendGammaShaderEdit(6, 0);
    ASSERT_NE(g, nullptr);
    SPLINE_POINT saved[4];
    std::copy(std::begin(g->points[0]), std::end(g->points[0]), saved);
    const float x2 = g->points[0][2].x;
    DragFrom(p, Point{0, 100}, [] { HUDClickMixOptions(nullptr, 0, nullptr, kClickEdgeCurvePoint, 3, 6 * 4 + 0, nullptr); });
    EXPECT_EQ(g->points[0][3].x, std::trunc(x2) + 1);
    EXPECT_EQ(g->points[0][3].y, 255);
    // Point 1 dragged far right stops one unit left of point 2.
    const float x1 = g->points[0][1].x;
    DragFrom(p, Point{300, 900}, [] { HUDClickMixOptions(nullptr, 0, nullptr, kClickEdgeCurvePoint, 0, 6 * 4 + 0, nullptr); });
    EXPECT_EQ(g->points[0][0].x, std::trunc(x1) - 1);
    for (int i = 0; i < 4; ++i) SetGammaCurvePoint(g, 0, i, saved[i].x, saved[i].y);
    s->keystoneScale = 1.0f, s->mixRotate = 0.0f;
    Pump();
}

}  // namespace
