// The layer control panel's panes: the keystone quad, the page buttons and the update that
// makes a requested page current, the typed-number editor, the drag faders' callback and the
// panel window opened by the program's media-server start.
#include "engine/layer_panel_editing.h"

#include <cstring>

#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/layer_panel.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "shell/keyboard.h"
#include "shell/register.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/Faders.h"
#include "support/engine_test_support.h"
#include "support/toolkit_fixture.h"

using namespace orv;
using platform::ScriptKey;
using platform::ScriptNowMs;

namespace {

class LayerPanelEditing : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        orvtest::ResetEngineState();
        SetCurrentEdit(2, 0);
    }
    void TearDown() override {
        if (GetOrvWindowDef()->dialog) WDDisposeWindow(GetOrvWindowDef());
        orvtest::ResetEngineState();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    static void SetInternal(int layer, int parameter, float value) {
        SetOrvIIIParamFromControllerFloat(layer, parameter, value);
        orvtest::StepLayer(layer);
    }
};

}  // namespace

TEST_F(LayerPanelEditing, KeystoneQuadRestsInsetAndMovesWithTheCorners) {
    const Rect box{30, 295, 94, 375};  // the keystone box of the FX page
    KEYSTONE_QUAD q = LayerPanelKeystoneQuad(0, box);
    // All corners at 0: the box inset by 20 (0 maps to the middle of the corner range).
    const short h[4] = {315, 315, 355, 355}, v[4] = {50, 74, 74, 50};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(q.h[k], h[k]) << "corner " << k + 1;
        EXPECT_EQ(q.v[k], v[k]) << "corner " << k + 1;
    }
    const ONE_CONTROLLER_DEF* c = GetControllerFromParameter(19);
    ASSERT_NE(c, nullptr);
    SetInternal(0, 19, c->internalMax);
    q = LayerPanelKeystoneQuad(0, box);
    EXPECT_EQ(q.h[0], 315 + 20) << "corner 1's x at its maximum";
    EXPECT_EQ(q.h[1], 315) << "the other corners stay";
}

TEST_F(LayerPanelEditing, PageButtonsRequestAndTheUpdateMakesThePageCurrent) {
    ORV_LAYER_PANEL* panel = GetOrvLayerPanel(0);
    ASSERT_NE(panel, nullptr);
    panel->currentDisplayMode = panel->requestedDisplayMode = 1;
    UBMessage m;
    EXPECT_EQ(ModeButtons(5, 10, m), 1) << "the file page is lit";
    EXPECT_EQ(ModeButtons(5, 13, m), 0);
    ModeButtons(0, 13, m);  // the FX page asked for
    EXPECT_EQ(panel->requestedDisplayMode, 8);
    EXPECT_EQ(panel->currentDisplayMode, 1) << "the page changes at the panel's update";

    ASSERT_NE(platform::FindDialogTemplate(263), nullptr);
    ASSERT_NE(WDOpenWindow(GetOrvWindowDef()), 0);
    UpdateDisplayedLayerPanel(GetOrvWindowDef(), nullptr, nullptr, 0, 5);
    EXPECT_EQ(panel->currentDisplayMode, 8);
    EXPECT_EQ(ModeButtons(5, 13, m), 1);
    int32_t library = 0;
    GetOrvIIIParamForController(0, 28, &library, nullptr);
    EXPECT_EQ(panel->displayedLibrary, library) << "the preview follows the layer's file";
}

TEST_F(LayerPanelEditing, TypedNumberStaysInTheControllerRangeAndFadersSetTheParameterLive) {
    ASSERT_NE(WDOpenWindow(GetOrvWindowDef()), 0);
    platform::SetCurrentPort(&GetOrvWindowDef()->dialog->GetPort());
    int32_t lo = 0, hi = 0;
    GetOrvIIIParamControllerMinMax(0, 7, &lo, &hi);
    Rect r{50, 50, 62, 100};
    long value = 0;
    double t = ScriptNowMs() + 100;
    for (char ch : std::to_string(hi / 2)) ScriptKey(t += 50, static_cast<uint8_t>(ch));
    ScriptKey(t += 100, 13);
    EXPECT_EQ(EditOrvaneIIIParameterWithMenuOrScroll(4, 0, 7, &value, &r), 1);
    EXPECT_EQ(value, hi / 2);

    // The fader's callback writes the edited parameter of the edited layer on every change.
    value = lo;
    ScriptKey(ScriptNowMs() + 100, 27);
    EditOrvaneIIParameterInteger(1, &r, 14, &value);  // makes layer 2's x position the edited one
    ONE_MOVINGFADER fader;
    int target = 0;  // a windowless fader writes its target only at the end
    GetOrvIIIParamControllerMinMax(0, 14, &lo, &hi);
    fader.value = hi;
    fader.target = &target;
    GLCallBack(&fader, 1);
    int32_t now = 0;
    GetOrvIIIParamForController(1, 14, &now, nullptr);
    EXPECT_EQ(now, hi);
}

// What the library window's rows do when dropped on the panel's area: a file sets the layer's
// library and then its file, an FX row its colour or geometry FX; only files are offered as drop
// targets, and a dragged cue changes nothing.
TEST_F(LayerPanelEditing, DroppedLibraryFilesAndEffectsSetTheLayer) {
    struct Case {
        int16_t kind;
        int32_t first, second;
        short accepted, dropped;
        int parameter, value;  // what the drop set (0: nothing)
    } cases[] = {
        {3, 2, 7, 1, 1, 29, 7},
        {4, 5, 0, 0, 1, 11, 5},
        {5, 3, 0, 0, 1, 13, 3},
        {1, 9, 9, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DRAGRECORD drag;
        std::memcpy(drag.payload.data(), &c.kind, sizeof c.kind);
        std::memcpy(drag.payload.data() + 4, &c.first, sizeof c.first);
        std::memcpy(drag.payload.data() + 8, &c.second, sizeof c.second);
        UBMessage m;  // as the button pane sends a drag: no rectangle
        m.drag = &drag;
        EXPECT_EQ(EditOrvGui(12, 0, m), c.accepted) << c.kind;
        EXPECT_EQ(EditOrvGui(13, 0, m), c.dropped) << c.kind;
        if (c.parameter == 0) continue;
        int32_t now = -1;
        GetOrvIIIParamForController(0, c.parameter, &now, nullptr);
        EXPECT_EQ(now, c.value) << c.kind;
        if (c.kind == 3) {
            GetOrvIIIParamForController(0, 28, &now, nullptr);
            EXPECT_EQ(now, c.first) << "the library";
        }
    }
}

