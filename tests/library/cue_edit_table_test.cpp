// The cue-edit parameter table and the snapshots and captures that walk it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/seam.h"
#include "engine/controllers.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "engine/seams.h"
#include "library/cue_edit_table.h"
#include "library/library_seams.h"
#include "library/presets.h"

namespace {

using namespace orv;

// One expected table row. The kind is written as a plain number, 0 for layer and 1 for mix, and
// the name is an owned string because many names are formatted below.
struct Row {
    uint32_t flags;
    int32_t kind;
    int32_t parameter;
    std::string name;
    int32_t editorGroup;
    int32_t snapshotGroup;
};

// The rows as the editor documents them, built here from their families rather than copied.
std::vector<Row> ExpectedRows() {
    std::vector<Row> rows;
    auto layer = [&](const std::string& name, int p, uint32_t flags, int group) { rows.push_back({flags, 0, p, name, group, 0}); };
    // Mix rows all share editor group 1, and only they can carry a snapshot group; layer rows get
    // 0 for it.
    auto mix = [&](const std::string& name, int p, uint32_t flags = 0, int snap = 0) { rows.push_back({flags, 1, p, name, 1, snap}); };
    // Formats with a single %d simply ignore the second argument.
    auto text = [](const char* format, int a, int b = 0) {
        char s[64];
        std::snprintf(s, sizeof s, format, a, b);
        return std::string(s);
    };
    // The order of these calls is the order being tested: each row is compared with the table row
    // at the same index.
    layer("Mix Select Enable", 17, 0x802, 1);
    layer("Mix Select", 18, 0x800, 1);
    const std::pair<const char*, int> playback[] = {{"Library", 28},  {"File", 29},       {"In Frame", 30}, {"Out Frame", 31},
                                                    {"Play Mode", 16}, {"Playback Speed", 1}, {"Sync ID", 39}};
    for (const auto& [n, p] : playback) layer(n, p, 0, 1);
    layer("Volume", 40, 0x800, 1);
    const std::pair<const char*, int> colour[] = {{"Intensity", 7}, {"Colour FX", 11}, {"<1> Red", 8}, {"<2> Green", 9}, {"<3> Blue", 10}};
    for (const auto& [n, p] : colour) layer(n, p, 0, 4);
    // "Col 4" to "Col 20" are parameters 62 to 78. The first three colours have numbers of their
    // own, 8 to 10, and so stand in the list above.
    for (int c = 4; c <= 20; ++c) layer(text("Col %d", c), 58 + c, 0, 4);
    layer("Strobe", 34, 0x800, 4);
    const std::pair<const char*, int> geometry[] = {{"x pos", 14},      {"y pos", 15},      {"Layer Size", 5}, {"Aspect", 32},
                                                    {"Z Rotation", 2}, {"X Rotation", 3}, {"Y Rotation", 4}};
    for (const auto& [n, p] : geometry) layer(n, p, 0, 2);
    layer("Smooth", 33, 0x800, 2);
    layer("Visual FX", 13, 0, 8);
    layer("fx 1", 35, 0, 8);
    layer("fx 2", 36, 0, 8);
    // "fx 3" to "fx 20" are parameters 44 to 61, ending just below the colours' 62.
    for (int n = 3; n <= 20; ++n) layer(text("fx %d", n), 41 + n, n == 20 ? 0x800 : 0, 8);
    layer("Trails", 38, 0, 8);
    // x and y alternate from 19 to 26: corner 1 is 19 and 20, corner 4 is 25 and 26.
    for (int corner = 1; corner <= 4; ++corner) {
        layer(text("Corner x%d", corner), 17 + 2 * corner, 0, 8);
        layer(text("Corner y%d", corner), 18 + 2 * corner, corner == 4 ? 0x800 : 0, 8);
    }

    mix("Mix Screen 1 Enable", 120, 4);
    mix("Mix Screen 2 Enable", 121, 0x804);
    mix("Mix Width", 102);
    mix("Mix Height", 103);
    mix("Mix Screen1 Top", 100);
    mix("Mix Screen1 Left", 101);
    mix("Mix Screen2 Top", 122);
    mix("Mix Screen2 Left", 123);
    // Parameters 104 to 111, in snapshot group 2.
    for (int corner = 1; corner <= 4; ++corner) {
        mix(text("Mix key x%d", corner), 102 + 2 * corner, 0, 2);
        mix(text("Mix key y%d", corner), 103 + 2 * corner, 0, 2);
    }
    mix("Mix Type", 112, 0x804);
    mix("Mix Fade out", 199);
    mix("Mix Transparency", 211);
    mix("Mix ColFX", 200, 4);
    // The space at the end belongs to the name, as it does in "Mix Aspect " below; names are
    // compared exactly.
    mix("Mix Colfx param1 ", 201);
    for (int i = 2; i <= 5; ++i) mix(text("Mix Colfx param%d", i), 200 + i);
    mix("Mix scale", 196);
    mix("Mix Aspect ", 197);
    mix("Mix rotate", 198);
    mix("Mix X Offset", 113);
    mix("Mix Y Offset", 114, 0x800);
    mix("Mix Edge Fade", 194, 4);
    mix("Mix Edge Fade HUD", 195, 4);
    mix("Mix Blend Left", 116, 4);
    mix("Mix Blend Right", 115, 4);
    mix("Mix Blend Top", 117, 4);
    mix("Mix Blend Bottom", 118, 0x800);
    // Four curves of four points with x and y take 32 numbers, 130 to 161, so "Curve 4,4 Y" is
    // 161. The first 4 in each call is the flags, the second the snapshot group.
    int p = 130;
    for (int curve = 1; curve <= 4; ++curve)
        for (int point = 1; point <= 4; ++point) {
            mix(text("Curve %d,%d X", curve, point), p++, 4, 4);
            mix(text("Curve %d,%d Y", curve, point), p++, 4, 4);
        }
    // Eight rows for each of four edges, 162 to 193.
    p = 162;
    for (const char* edge : {"Left", "Right", "Top", "Bottom"}) {
        const std::string e = edge;
        for (const char* suffix : {" 1 x", " 1 y", " 2 x", " 2 y", " 3 x", " 3 y", " 4 x"}) mix("Gamma " + e + suffix, p++, 4);
        // The last name of each edge jumps from "4 x" to "5 y", and the bottom one also lacks a
        // space; both are the names the table must hold.
        mix(e == "Bottom" ? "Gamma Bottom5 y" : "Gamma " + e + " 5 y", p++, 4);
    }
    return rows;
}

TEST(CueEditTable, HoldsItsRowsInDisplayOrder) {
    const auto expected = ExpectedRows();
    // An assertion, not an expectation, because the loop below indexes the table with the expected
    // row numbers.
    ASSERT_EQ(expected.size(), static_cast<size_t>(kNumCueEditParameters));
    const auto& table = GetCueEditParameterTable();
    for (size_t i = 0; i < expected.size(); ++i) {
        const ONE_CUE_EDIT_PARAMETER& got = table[i];
        const Row& want = expected[i];
        EXPECT_EQ(got.parameter, want.parameter) << "row " << i;
        EXPECT_EQ(got.kind, want.kind) << "row " << i;
        EXPECT_EQ(std::string(got.name), want.name) << "row " << i;
        EXPECT_EQ(got.flags, want.flags) << "row " << i << " " << want.name;
        EXPECT_EQ(got.editorGroup, want.editorGroup) << "row " << i << " " << want.name;
        EXPECT_EQ(got.snapshotGroup, want.snapshotGroup) << "row " << i << " " << want.name;
    }
    // Parameter numbers are looked up together with the kind: 161 exists as a mix row only.
    EXPECT_EQ(FindCueEditParameter(kCueEditMix, 161)->name, std::string("Curve 4,4 Y"));
    EXPECT_EQ(FindCueEditParameter(kCueEditLayer, 161), nullptr);
}

TEST(CueEditTable, EveryRowIsAParameterOfTheControllerTable) {
    // A row the controller table lacks would end every snapshot walk at that row.
    for (const ONE_CUE_EDIT_PARAMETER& row : GetCueEditParameterTable()) {
        const ONE_CONTROLLER_DEF* c = GetControllerFromParameter(static_cast<uint32_t>(row.parameter));
        ASSERT_NE(c, nullptr) << row.name;
        EXPECT_EQ(c->kind, row.kind == kCueEditLayer ? kControllerKindLayer : kControllerKindMix) << row.name;
    }
}

// The labels of a layer's colour FX parameters are its colour FX's own, through the program's
// wiring: the layers start on colour FX 0 (red, green and blue); FX 30 names only its first.
constexpr int32_t kColourFXWithOneParameter = 30;

// Runs the snapshots on the program's real wiring with both layers at their reset values, so that
// which rows have labels, and thus which are listed, is known.
class CueEditSnapshots : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset has to come before the wiring, which it would otherwise undo.
        ResetEngineSeams();
        WireProgram(WiringOptions{.startWindowToolkit = false});
        SetMaxOrvLayers(2, 32);
        for (int layer = 0; layer < 2; ++layer) ResetLayerParameters(0, layer);
        ResetPresetStore();
    }
    // Drops the wiring made in SetUp so that later tests do not inherit it.
    void TearDown() override { ResetAllSeams(); }
    // Parameter number 0 marks an empty entry. Empty entries are skipped wherever they stand, so
    // the result shows order but not gaps.
    static std::vector<int> Parameters(const ONE_CUE_PARAMETER_BLOCK& block) {
        std::vector<int> out;
        for (const auto& e : block.entries)
            if (e.parameterNumber != 0) out.push_back(e.parameterNumber);
        return out;
    }
    // The rows a snapshot should list, in table order. Groups 0 and 1 both mean every row of the
    // kind; from 2 on the value is a mask, and a row qualifies if it shares any bit with it.
    static std::vector<int> TableParameters(int32_t kind, int32_t groups) {
        std::vector<int> out;
        for (const auto& row : GetCueEditParameterTable())
            if (row.kind == kind && (groups <= 1 || (row.snapshotGroup & groups))) out.push_back(row.parameter);
        return out;
    }
};

TEST_F(CueEditSnapshots, LayerSnapshotFollowsTheTableOrderWithCurrentValues) {
    SetOrvIIIParamFromControllerFloat(0, 14, 0.3f);
    ONEORVANE_PRESET record;
    // Entry 100 lies beyond the 71 layer rows, so the snapshot does not write over it; it can only
    // vanish if the whole block is cleared first.
    record.layers[0].entries[100] = ONEORVANEIIICUEPARAMETER{7, 2, 1, 0, 0, 0, {0, 0}};  // overwritten: the block starts empty
    // The first argument picks the sort of snapshot: 0 takes current values, 1 the running fades,
    // 2 a list of entries that are all "Off".
    GetSnapshotCurrentOrvaneIIIValuesToCue(0, kCueEditLayer, 0, 0, &record);
    const auto& block = record.layers[0];
    // Every layer row in the table's order: the mix mask comes before the mix select bits.
    EXPECT_EQ(Parameters(block), TableParameters(kCueEditLayer, 0));
    EXPECT_EQ(block.entries[0].parameterNumber, 17);
    EXPECT_EQ(block.entries[1].parameterNumber, 18);
    for (const auto& e : block.entries) {
        // Entries are packed from the front, so the first empty one ends the list.
        if (e.parameterNumber == 0) break;
        EXPECT_EQ(e.fadeType, 1) << e.parameterNumber;  // "Snap" with the value as it is now
        if (e.parameterNumber == 14) {
            EXPECT_FLOAT_EQ(e.value, 0.3f);
        }
    }
}

TEST_F(CueEditSnapshots, ParametersTheCurrentEffectDoesNotUseAreLeftOut) {
    SetOrvIIIParamFromController(1, 11, kColourFXWithOneParameter);
    ONEORVANE_PRESET record;
    GetSnapshotCurrentOrvaneIIIValuesToCue(0, kCueEditLayer, 0, 1, &record);
    std::vector<int> expected = TableParameters(kCueEditLayer, 0);
    // Green and blue have no label under colour FX 30, so their rows drop out; the other rows stay
    // in their order.
    std::erase(expected, 9);
    std::erase(expected, 10);
    EXPECT_EQ(Parameters(record.layers[1]), expected);
    // The entries are packed: the row after "<1> Red" takes the next entry.
    const auto& e = record.layers[1].entries;
    for (size_t i = 0; i + 1 < e.size(); ++i)
        if (e[i].parameterNumber == 8) {
            // With 9 and 10 left out, the next row of the table is "Col 4", parameter 58 + 4 = 62.
            EXPECT_EQ(e[i + 1].parameterNumber, 62);
            break;
        }
}

TEST_F(CueEditSnapshots, GroupFiltersTakeKeystoneCornersOrCurvePoints) {
    struct Case {
        int16_t kind;
        unsigned long groups;
        std::vector<int> expected;
    };
    std::vector<int> corners, curves, both;
    for (int p = 104; p <= 111; ++p) corners.push_back(p);
    for (int p = 130; p <= 161; ++p) curves.push_back(p);
    // Corners first, because the table lists the keystone rows before the curves.
    both = corners;
    both.insert(both.end(), curves.begin(), curves.end());
    const Case cases[] = {
        {kCueEditMix, 0, TableParameters(kCueEditMix, 0)},
        {kCueEditMix, 1, TableParameters(kCueEditMix, 0)},
        {kCueEditMix, 2, corners},
        {kCueEditMix, 4, curves},
        {kCueEditMix, 6, both},
        {kCueEditMix, 8, {}},
        {kCueEditLayer, 2, {}},  // layer rows have no snapshot groups
    };
    // Groups 2 and 4 each select one family, 6 is both bits together, and 8 matches no row, so its
    // block stays empty.
    for (const Case& c : cases) {
        // A new record for each case, so that no entries are left over from the one before.
        ONEORVANE_PRESET record;
        GetSnapshotCurrentOrvaneIIIValuesToCue(0, c.kind, c.groups, 3, &record);
        const auto& block = c.kind == kCueEditMix ? record.mixes[3] : record.layers[3];
        EXPECT_EQ(Parameters(block), c.expected) << "kind " << c.kind << " groups " << c.groups;
    }
    EXPECT_EQ(TableParameters(kCueEditMix, 0).size(), 100u);
}

TEST_F(CueEditSnapshots, ActiveSnapshotCopiesRunningFadesAndClearListsWithoutApplying) {
    // A fade started on layer 0's intensity: the active snapshot keeps the whole entry.
    const ONEORVANEIIICUEPARAMETER fade{7, 2, 0.25f, 0, 3.0f, 0, {0, 0}};
    SetOrvIIIParamFromCue(0, &fade);
    ONEORVANE_PRESET record;
    GetSnapshotCurrentOrvaneIIIValuesToCue(1, kCueEditLayer, 0, 0, &record);
    const ONEORVANEIIICUEPARAMETER* intensity = FindListParameter(&record, 0, kCueEditLayer, 7);
    ASSERT_NE(intensity, nullptr);
    EXPECT_EQ(intensity->fadeType, 2);
    EXPECT_FLOAT_EQ(intensity->seconds, 3.0f);
    const ONEORVANEIIICUEPARAMETER* still = FindListParameter(&record, 0, kCueEditLayer, 14);
    // Parameters without a running fade are still listed, so finding the entry does not mean that
    // something is running; the fade type tells.
    ASSERT_NE(still, nullptr);  // listed, but nothing running: "Off"
    EXPECT_EQ(still->fadeType, 0);

    // Written into the same record on purpose: the fade found above must be replaced by an entry
    // of type 0.
    GetSnapshotCurrentOrvaneIIIValuesToCue(2, kCueEditLayer, 0, 0, &record);
    EXPECT_EQ(Parameters(record.layers[0]), TableParameters(kCueEditLayer, 0));
    for (const auto& e : record.layers[0].entries) EXPECT_EQ(e.fadeType, 0);
}

TEST_F(CueEditSnapshots, CapturesAndMissingParametersKeepWhatTheBlockHolds) {
    ONEORVANE_PRESET record;
    auto& entries = record.layers[0].entries;
    // Intensity is put in front, out of table order, to show that the check looks for a parameter
    // anywhere in the block before adding it.
    entries[0] = ONEORVANEIIICUEPARAMETER{7, 2, 0.5f, 0, 4.0f, 0, {0, 0}};
    CheckForMissingOrNewParametersInCue(&record, kCueEditLayer, 0);
    // Intensity kept as it was; every other labelled layer parameter added once, "Off", at its default.
    EXPECT_EQ(entries[0].fadeType, 2);
    EXPECT_FLOAT_EQ(entries[0].value, 0.5f);
    std::vector<int> listed = Parameters(record.layers[0]);
    // The total equals the number of layer rows, so the entry already present counted as one of
    // them and was not added again.
    EXPECT_EQ(listed.size(), TableParameters(kCueEditLayer, 0).size());
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 7), 1);
    int32_t controllerDefault = 0;
    ASSERT_TRUE(GetOrvIIIParamDefaultControlValue(5, &controllerDefault));
    const ONEORVANEIIICUEPARAMETER* size = FindListParameter(&record, 0, kCueEditLayer, 5);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->fadeType, 0);
    // The default is known as a controller value and has to be rescaled to the internal range that
    // cue entries store.
    EXPECT_FLOAT_EQ(size->value, RescaleOrvIIIParamInCueControllerToInternal(5, controllerDefault));
    // Once complete, a second pass adds nothing.
    CheckForMissingOrNewParametersInCue(&record, kCueEditLayer, 0);
    EXPECT_EQ(Parameters(record.layers[0]).size(), listed.size());

    // A capture writes parameter, "Off" and value into the leading entries and leaves the rest.
    ONE_CUE_PARAMETER_BLOCK block;
    // Nine seconds is a marker: a capture must not touch the fields it does not set.
    block.entries[0].seconds = 9.0f;
    // Far beyond the 71 entries a layer capture writes. Unlike a snapshot, a capture does not
    // clear the block first, so this entry has to survive.
    block.entries[119] = ONEORVANEIIICUEPARAMETER{14, 1, 0.7f, 0, 0, 0, {0, 0}};
    GetCurrentOrvaneIIIValuesToCue(0, kCueEditLayer, &block);
    EXPECT_EQ(block.entries[0].parameterNumber, 17);
    EXPECT_EQ(block.entries[0].fadeType, 0);
    EXPECT_FLOAT_EQ(block.entries[0].seconds, 9.0f);
    EXPECT_EQ(block.entries[119].parameterNumber, 14);

    // A full block takes no more.
    ONEORVANE_PRESET full;
    // Numbers from 300 up match no row of the table, so every layer parameter is missing and yet
    // no entry is free for it.
    for (int i = 0; i < kCueBlockEntries; ++i) full.layers[0].entries[static_cast<size_t>(i)].parameterNumber = 300 + i;
    CheckForMissingOrNewParametersInCue(&full, kCueEditLayer, 0);
    EXPECT_EQ(FindListParameter(&full, 0, kCueEditLayer, 7), nullptr);
}

TEST_F(CueEditSnapshots, FindListParameterNeverMakesABlock) {
    ONEORVANE_PRESET record;
    EXPECT_EQ(FindListParameter(&record, 4, kCueEditMix, 100), nullptr);
    // Kind 2 is neither layer nor mix and finds nothing.
    EXPECT_EQ(FindListParameter(&record, 4, 2, 100), nullptr);
    EXPECT_EQ(FindListParameter(&record, 32, kCueEditLayer, 7), nullptr);
    // Blocks come into being when they are first indexed, so a lookup has to test for one without
    // indexing; otherwise searching would fill the record with empty blocks.
    EXPECT_EQ(record.mixes.made() + record.layers.made(), 0);
    record.mixes[4].entries[3] = ONEORVANEIIICUEPARAMETER{100, 1, 0.5f, 0, 0, 0, {0, 0}};
    // The result points into the record itself, so a change made through it would change the
    // preset.
    EXPECT_EQ(FindListParameter(&record, 4, kCueEditMix, 100), &record.mixes[4].entries[3]);
    EXPECT_EQ(FindListParameter(&record, 4, kCueEditLayer, 100), nullptr);
}

}  // namespace
