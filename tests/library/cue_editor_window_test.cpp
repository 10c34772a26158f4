// The cue editor's dialog under scripted input: a fade type picked from a row's pop-up is kept by
// OK and dropped by Cancel, a number typed into a time field stays within its limits, and a layer
// cue's dialog edits only its own block.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "devices/framework/register.h"
#include "engine/engine.h"
#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/parameters.h"
#include "engine/seams.h"
#include "library/cue_edit_table.h"
#include "library/cue_editor.h"
#include "library/cue_editor_window.h"
#include "library/layer_cues.h"
#include "library/presets.h"
#include "library/register.h"
#include "shell/eventloop.h"
#include "shell/register.h"
#include "support/idle_pass_probe.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace orv;

// What the test does while the dialog is up: called on every idle pass of its modal loop.
std::function<void()> gWhileOpen;
void WhileOpenHook(short) {
    if (gWhileOpen && GetCueEditWindowDef()->dialog) gWhileOpen();
}

class CueEditorWindow : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        RegisterDeviceFramework();
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        for (int layer = 0; layer < 32; ++layer) ResetLayerParameters(0, layer);
        SetMaxOrvLayers(2, 2);
        RegisterLibrary();
        ResetPresetStore();
        orvtest::SetIdlePassProbe(WhileOpenHook);
    }
    void TearDown() override {
        orvtest::SetIdlePassProbe(nullptr);
        gWhileOpen = nullptr;
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    static Point At(int h, int v) { return G(GetCueEditWindowDef()->dialog, h, v); }
    // Press at `from`, move to `to` with the button held, release there.
    static void PressDragRelease(Point from, Point to) {
        orvtest::ScriptPressDragRelease(from, to, 5);
    }
    // The point in the value column of the first parameter row, `x` points into the cell.
    static Point FirstRowValue(int x) {
        GRID_VIEW* v = GetCueEditParameterGrid();
        return At(v->columns[1].left + x, v->rowsRect.top + 10);
    }
    static Point FirstRowCellTopLeft() {
        GRID_VIEW* v = GetCueEditParameterGrid();
        return At(v->columns[1].left, v->rowsRect.top);
    }
    // Picks "Snap" (item 2, under the checked "Off") from the first row's fade-type menu, then
    // presses the button of dialog item `finish` (1 OK, 2 Cancel). Records the row's parameter.
    void SnapFirstRowThen(short finish) {
        stage = 0;
        gWhileOpen = [this, finish] {
            if (stage == 0) {
                ASSERT_FALSE(GetCueEditParameterList().empty());
                parameter = GetCueEditParameterList().front().parameter;
                const Point menuTop = FirstRowCellTopLeft();
                PressDragRelease(FirstRowValue(20), Point{static_cast<short>(menuTop.v + 18 + 9),
                                                          static_cast<short>(menuTop.h + 20)});
                stage = 1;
            } else if (stage == 1 && platform::ScriptDone()) {
                const ONEORVANEIIICUEPARAMETER* e = CueEditEntry(parameter);
                seenFade = e ? e->fadeType : -1;
                Rect r;
                WDGetDialogItemRect(GetCueEditWindowDef()->dialog, finish, &r);
                platform::ScriptClick(platform::ScriptNowMs() + 5, At(r.left + 10, r.top + 10));
                stage = 2;
            }
        };
    }
    int stage = 0;
    int16_t parameter = 0;
    int32_t seenFade = -1;
};

TEST_F(CueEditorWindow, FadeTypeFromThePopUpIsKeptByOkAndDroppedByCancel) {
    SnapFirstRowThen(2);
    EXPECT_FALSE(EditOrvanePreset(0, 0, GetOrvanePreset(0)));
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(seenFade, 1) << "the pop-up's Snap reached the edited copy";
    EXPECT_EQ(FindListParameter(GetOrvanePreset(0), 0, 0, parameter), nullptr) << "Cancel left the preset as it was";

    SnapFirstRowThen(1);
    EXPECT_TRUE(EditOrvanePreset(0, 0, GetOrvanePreset(0)));
    const ONEORVANEIIICUEPARAMETER* kept = FindListParameter(GetOrvanePreset(0), 0, 0, parameter);
    ASSERT_NE(kept, nullptr) << "OK wrote the edited layer block into the preset";
    EXPECT_EQ(kept->fadeType, 1);
    EXPECT_FALSE(CueEditorOpen());
}

// A value field edits through the parameter's own editor, in controller units: the moving fader
// dragged down moves the live layer; Cancel leaves the preset as it was and the layer where the
// fader left it; OK keeps the entry with the layer's new value in internal units.
TEST_F(CueEditorWindow, TheValueFaderMovesTheLayerAndOkKeepsItInInternalUnits) {
    constexpr int16_t kIntensity = 7;
    auto live = [] {
        int32_t value = 0;
        GetOrvIIIParamForController(0, kIntensity, &value, nullptr);
        return value;
    };
    // Opens the editor on preset 0, drags the intensity's value field down, then presses
    // `finish` (1 OK, 2 Cancel); answers what the editor answered.
    auto dragThen = [&](short finish) {
        stage = 0;
        gWhileOpen = [&, finish] {
            const auto& rows = GetCueEditParameterList();
            size_t index = 0;
            while (index < rows.size() && rows[index].parameter != kIntensity) ++index;
            ASSERT_LT(index, rows.size()) << "the layer's intensity is listed";
            GRID_VIEW* v = GetCueEditParameterGrid();
            const Point field = At(v->columns[1].left + 100, v->rowsRect.top + static_cast<int>(index) * 20 + 10);
            if (stage == 0) {
                // A snap entry: its value field is open to the parameter's editor.
                ONEORVANEIIICUEPARAMETER* e = CueEditEntry(kIntensity);
                ASSERT_NE(e, nullptr);
                e->fadeType = 1;
                double t = platform::ScriptNowMs() + 5;
                platform::ScriptStep step;
                step.kind = platform::ScriptStep::kMove;
                step.atMs = t;
                step.where = field;
                platform::ScriptInput(step);
                step.kind = platform::ScriptStep::kDown;
                step.atMs = t += 5;
                platform::ScriptInput(step);
                step.kind = platform::ScriptStep::kMove;
                for (int i = 1; i <= 12; ++i) {
                    step.atMs = t += 20;
                    step.where = Point{static_cast<short>(field.v + i), field.h};
                    platform::ScriptInput(step);
                }
                step.kind = platform::ScriptStep::kUp;
                step.atMs = t + 40;
                platform::ScriptInput(step);
                stage = 1;
            } else if (stage == 1 && platform::ScriptDone() && !platform::MouseButtonIsDown()) {
                Rect r;
                WDGetDialogItemRect(GetCueEditWindowDef()->dialog, finish, &r);
                platform::ScriptClick(platform::ScriptNowMs() + 50, At(r.left + 10, r.top + 10));
                stage = 2;
            }
        };
        return EditOrvanePreset(0, 0, GetOrvanePreset(0));
    };
    const int32_t start = live();
    ASSERT_GT(start, 20) << "the drag lowers it";
    EXPECT_FALSE(dragThen(2));
    ASSERT_EQ(stage, 2);
    const int32_t moved = live();
    EXPECT_LT(moved, start) << "the live layer followed the fader";
    EXPECT_EQ(FindListParameter(GetOrvanePreset(0), 0, 0, kIntensity), nullptr) << "Cancel left the preset as it was";

    EXPECT_TRUE(dragThen(1));
    ASSERT_EQ(stage, 2);
    EXPECT_EQ(live(), moved) << "the fader starts again from the entry's value, not the live layer's";
    const ONEORVANEIIICUEPARAMETER* kept = FindListParameter(GetOrvanePreset(0), 0, 0, kIntensity);
    ASSERT_NE(kept, nullptr) << "OK wrote the entry into the preset";
    EXPECT_EQ(kept->fadeType, 1);
    EXPECT_FLOAT_EQ(kept->value, RescaleOrvIIIParamInCueControllerToInternal(kIntensity, live()))
        << "the entry holds the layer's value in internal units";
}

// "Mix Select" from its name's menu: "Set All On" sets both masks, "Set All No Change" clears
// both, so recalling the preset leaves the layer's mix outputs alone.
TEST_F(CueEditorWindow, MixSelectMenuSetsBothMasks) {
    struct Case {
        int item;  // of Snapshot, Set All Off, Set All On, Set All No Change
        uint32_t enable, select;
    };
    const Case cases[] = {{3, 0xFFFFFFFFu, 0xFFFFFFFFu}, {4, 0u, 0u}, {2, 0xFFFFFFFFu, 0u}};
    for (const Case& c : cases) {
        stage = 0;
        gWhileOpen = [this, &c] {
            if (stage == 0) {
                const auto& rows = GetCueEditParameterList();
                int index = -1;
                for (size_t i = 0; i < rows.size(); ++i)
                    if (rows[i].parameter == 18) index = static_cast<int>(i);
                ASSERT_GE(index, 0) << "the layer lists Mix Select";
                GRID_VIEW* v = GetCueEditParameterGrid();
                const Point name = At(v->columns[0].left + 20, v->rowsRect.top + index * 20 + 10);
                const Point menuTop = At(v->columns[0].left, v->rowsRect.top + index * 20);
                PressDragRelease(name, Point{static_cast<short>(menuTop.v + (c.item - 1) * 18 + 9),
                                             static_cast<short>(menuTop.h + 30)});
                stage = 1;
            } else if (stage == 1 && platform::ScriptDone()) {
                Rect r;
                WDGetDialogItemRect(GetCueEditWindowDef()->dialog, 1, &r);
                platform::ScriptClick(platform::ScriptNowMs() + 5, At(r.left + 10, r.top + 10));
                stage = 2;
            }
        };
        EXPECT_TRUE(EditOrvanePreset(4, 0, GetOrvanePreset(4))) << c.item;
        const ONEORVANEIIICUEPARAMETER* enable = FindListParameter(GetOrvanePreset(4), 0, 0, 17);
        const ONEORVANEIIICUEPARAMETER* select = FindListParameter(GetOrvanePreset(4), 0, 0, 18);
        ASSERT_NE(enable, nullptr);
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(enable->fadeType, 1) << c.item;
        EXPECT_EQ(select->fadeType, 1) << c.item;
        EXPECT_EQ(TruncToUInt32(enable->value), c.enable) << c.item;
        EXPECT_EQ(TruncToUInt32(select->value), c.select) << c.item;
    }
}

// A layer cue's command cell opens the dialog on the cue's own block: OK writes only that block,
// the presets stay as they were.
TEST_F(CueEditorWindow, LayerCueDialogWritesOnlyTheCuesBlock) {
    ONE_CUE_PARAMETER_BLOCK block{};
    THE_SEQ_CUE cue{};
    cue.DeviceType = 60;
    cue.DeviceID = 1;  // layer 2
    cue.Command = 1;
    cue.SpecialCueData = &block;
    SnapFirstRowThen(1);
    EXPECT_EQ(OrvaneIIICueListEditType(2, &cue, nullptr), 1);
    EXPECT_EQ(stage, 2);
    bool snapped = false;
    for (const auto& e : block.entries)
        if (CueEntryParameter(e) == parameter && e.parameterNumber != 0) snapped = e.fadeType == 1;
    EXPECT_TRUE(snapped) << "the cue's block took the edit";
    for (int16_t preset = 0; preset < 3; ++preset)
        for (int16_t layer = 0; layer < 2; ++layer) EXPECT_FALSE(hasPresetLayerGotData(preset, layer));
}

// The target list switches the edited block: a click on "Layer 2" retitles the dialog.
TEST_F(CueEditorWindow, TargetListChoosesTheEditedLayer) {
    std::string title;
    gWhileOpen = [this, &title] {
        if (stage == 0) {
            GRID_VIEW* targets = GetCueEditTargetGrid();
            platform::ScriptClick(platform::ScriptNowMs() + 5,
                                  At(targets->columns[0].left + 20, targets->rowsRect.top + 20 + 10));
            stage = 1;
        } else if (stage == 1 && platform::ScriptDone()) {
            title = GetCueEditWindowTitle();  // the dialog takes it on its next refresh
            Rect r;
            WDGetDialogItemRect(GetCueEditWindowDef()->dialog, 2, &r);
            platform::ScriptClick(platform::ScriptNowMs() + 5, At(r.left + 10, r.top + 10));
            stage = 2;
        }
    };
    EXPECT_FALSE(EditOrvanePreset(6, 0, GetOrvanePreset(6)));
    EXPECT_EQ(title, "Edit Preset 7  ---- Layer 2");
}

// The "Commands" button's menu works on the edited copy: "SnapShot Layer 1" fills the copy's
// layer block, which OK then writes into the preset.
TEST_F(CueEditorWindow, CommandsMenuSnapshotsIntoTheEditedCopy) {
    gWhileOpen = [this] {
        Rect button;
        WDGetDialogItemRect(GetCueEditWindowDef()->dialog, 8, &button);
        const Point press = At(button.left + 20, button.top + 10);
        if (stage == 0) {
            // Let go beside the menu first: nothing is done, and the menu shows where its items
            // are (a long menu is moved to stay on the screen).
            PressDragRelease(press, Point{static_cast<short>(press.v), static_cast<short>(press.h - 200)});
            stage = 1;
        } else if (stage == 1 && platform::ScriptDone()) {
            const Rect shown = platform::LastPopUpBounds();
            const int h = shown.Height() / static_cast<int>(platform::LastPopUpMenu().items.size());
            PressDragRelease(press, Point{static_cast<short>(shown.top + 6 * h + h / 2), static_cast<short>(shown.left + 30)});
            stage = 2;
        } else if (stage == 2 && platform::ScriptDone()) {
            Rect r;
            WDGetDialogItemRect(GetCueEditWindowDef()->dialog, 1, &r);
            platform::ScriptClick(platform::ScriptNowMs() + 5, At(r.left + 10, r.top + 10));
            stage = 3;
        }
    };
    ASSERT_FALSE(hasPresetLayerGotData(9, 0));
    EXPECT_TRUE(EditOrvanePreset(9, 1, GetOrvanePreset(9)));
    ASSERT_GE(platform::LastPopUpMenu().items.size(), 7u);
    EXPECT_EQ(platform::LastPopUpMenu().items[6].text, "SnapShot Layer 1");
    EXPECT_TRUE(hasPresetLayerGotData(9, 0)) << "layer 1's snapshot went into the copy, and OK kept it";
}

}  // namespace
