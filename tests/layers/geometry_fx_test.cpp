#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/logs.h"
#include "engine/engine.h"
#include "support/engine_test_support.h"
#include "support/test_support.h"
#include "engine/visualfx_host.h"
#include "engine/texture_load.h"
#include "layers/draw_contents.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "layers/planes.h"
#include "layers/register.h"
#include "engine/seams.h"
#include "support/settings_folder.h"
#include "shell/keyboard.h"
#include "support/startup_log.h"

namespace {

using namespace orv;

std::string PluginPath(const char* variant) {
    return (orvtest::BinaryDir() / "tests" / ("orv_test_visualfx_" + std::string(variant) + ".so")).string();
}

class GeometryTable : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        UnloadAllVisualFXPlugins();
        ResetGeometryTable();
    }
    void TearDown() override {
        ResetGeometryTable();
        UnloadAllVisualFXPlugins();
    }
};

TEST_F(GeometryTable, BuiltInRowsAndLookup) {
    SetUpGeometryLookup();
    ASSERT_EQ(GetNumGeometryPlugins(), 94);
    EXPECT_EQ(GetIndexedGeometryFXID(94), 0);
    EXPECT_EQ(GetIndexedGeometryFXID(-1), 0);
    // Rows by id: names, labels and flags as listed; the lookup gives each id its own row.
    struct Row {
        int id;
        const char* name;
        const char* test;
        const char* noImage;
    };
    for (const Row& r : {Row{0, "Movie- Non-infinite", nullptr, nullptr}, Row{3, "Movie - perspective ", "Test", nullptr},
                         Row{60, "Rectangle - shuttered - crop top bottom", nullptr, "No Image"},
                         Row{113, "Sound Intensity ch4", "Test", nullptr}, Row{179, "Model 20", "Test", nullptr},
                         Row{23, "Panorama slices", nullptr, nullptr}}) {
        EXPECT_STREQ(GetGeometryPluginName(0, static_cast<int16_t>(r.id)), r.name);
        EXPECT_EQ(GetGeometryLookup(r.id)->fxId, r.id);
        const char* t = GetGeometryPluginName(9, static_cast<int16_t>(r.id));
        EXPECT_STREQ(t ? t : "", r.test ? r.test : "");
        const char* n = GetGeometryPluginName(10, static_cast<int16_t>(r.id));
        EXPECT_STREQ(n ? n : "", r.noImage ? r.noImage : "");
    }
    EXPECT_STREQ(GetGeometryPluginName(11, 5), "Keystone");
    EXPECT_STREQ(GetGeometryPluginName(12, 72), "Shutter");
    EXPECT_EQ(GetGeometryPluginName(12, 0), nullptr);
    EXPECT_EQ(GetGeometryPluginName(5, 0), nullptr);
    // Unknown ids draw through row 0.
    for (int id : {27, 255, 200}) {
        EXPECT_EQ(GetGeometryLookup(id), GetGeometryRow(0)) << id;
        EXPECT_STREQ(GetGeometryPluginName(0, static_cast<int16_t>(id)), "Movie- Non-infinite");
    }
    // Labels: none gives "fx 1"/"fx 2"; an empty label stays empty.
    char l1[64] = "x", l2[64] = "x", v1[64] = "unchanged";
    GetGeometryPluginParameterNameLabels(5, 0, 0, 0, l1, v1, l2, nullptr);
    GetGeometryPluginParameterNameLabels(6, 0, 0, 0, l1, v1, l2, nullptr);
    EXPECT_STREQ(l1, "fx 1");
    EXPECT_STREQ(l2, "fx 2");
    GetGeometryPluginParameterNameLabels(5, 23, 0, 0, l1, v1, l2, nullptr);
    EXPECT_STREQ(l1, "X slices");
    GetGeometryPluginParameterNameLabels(6, 23, 0, 0, l1, v1, l2, nullptr);
    EXPECT_STREQ(l2, "");
    GetGeometryPluginParameterNameLabels(7, 3, 1, 2, l1, v1, l2, nullptr);
    EXPECT_STREQ(v1, "unchanged");
    EXPECT_FALSE(HasPluginFXUserInfoDialog(0));
    EXPECT_FALSE(DoPluginFXUserInfoDialog(0, 0));
}

// A plug-in adds its rows after the built-in ones; an id it shares with a built-in row stays
// with the built-in row; its rows draw through it and it receives the draw block as the layer
// was drawn.
TEST_F(GeometryTable, PluginRowsAndTheDrawBlock) {
    ASSERT_TRUE(LoadVisualFXPluginFile(PluginPath("good"))) << PluginPath("good");
    SetUpGeometryLookup();
    ASSERT_EQ(GetNumGeometryPlugins(), 97);
    const ONE_EXTERNAL_PLUGIN* p = GetExternalPlugin(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->initResult, 77);
    const ONE_ORVANE_GENPLUGIN* row = GetGeometryLookup(220);
    EXPECT_EQ(row->magic, kGeometryRowPlugin);
    EXPECT_STREQ(row->name, "Test Bars");
    EXPECT_EQ(row->fxIdCopy, 220);
    EXPECT_STREQ(GetGeometryPluginName(3, 220), "Test maker");
    EXPECT_EQ(GetGeometryLookup(2)->magic, kGeometryRowBuiltIn);  // built-in "Unity scale" wins
    EXPECT_STREQ(GetGeometryPluginName(0, 2), "Unity scale");
    // The host table reached the plug-in at start.
    int starts = 0;
    auto host = reinterpret_cast<const VISUALFX_HOST_FUNCTIONS* (*)(int*)>(p->bundle.Symbol("TestPlugin_Host"))(&starts);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(starts, 1);
    GetGLMovie(0)->parameters[37].value = 42.0f;
    float v = 0;
    EXPECT_EQ(host->GetLayerParameterValueTranslatedForPlugin(0, 100, &v), 1);
    EXPECT_EQ(v, 42.0f);
    EXPECT_EQ(host->GetLayerParameterValueTranslatedForPlugin(0, 26, &v), 0);
    EXPECT_EQ(host->GetLayerParameterValueTranslatedForPlugin(32, 100, &v), 0);
    // Labels and value texts from the plug-in.
    char l1[64] = "", v1[64] = "";
    GetGeometryPluginParameterNameLabels(5, 220, 0, 0, l1, nullptr, nullptr, nullptr);
    EXPECT_STREQ(l1, "Gain");
    GetGeometryPluginParameterNameLabels(5, 221, 0, 0, l1, nullptr, nullptr, nullptr);
    EXPECT_STREQ(l1, "Dot size");
    GetGeometryPluginParameterNameLabels(7, 220, 2.5f, 0, nullptr, v1, nullptr, nullptr);
    EXPECT_STREQ(v1, "2.5 dB");
    // Options dialog with the row's plug-in code.
    EXPECT_TRUE(HasPluginFXUserInfoDialog(220));
    EXPECT_TRUE(DoPluginFXUserInfoDialog(1, 220));
    // The draw block: fields of the layer as drawn.
    ONEGLMOVIE* m = GetGLMovie(0);
    auto set = [m](int n, float x) { m->parameters[static_cast<size_t>(n)].value = x; };
    set(13, 220);
    set(7, 0.75f);
    set(61, 7);   // FX parameter 20
    set(56, 3);   // FX parameter 15
    set(35, 1.5f);
    set(19, -0.25f);
    m->parameters[2].angle = 33.0f;
    m->drawFxId = 220;
    m->drawSize = 1.25f;
    m->drawXPos = 0.5f;
    SetLayerMovieBox(m, 64, 48);
    m->currentTexture = 9;
    m->fragmentTarget = 0x8804;
    m->layerIndex = 0;
    ASSERT_TRUE(RunRealPlugin(m));
    int draws = 0;
    auto block = reinterpret_cast<const VISUALFX_PLUGIN_DRAW_BLOCK* (*)(int*)>(p->bundle.Symbol("TestPlugin_LastBlock"))(&draws);
    EXPECT_EQ(draws, 1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(block);
    auto f = [bytes](size_t at) {
        float x;
        std::memcpy(&x, bytes + at, 4);
        return x;
    };
    EXPECT_EQ(block->definitions, p->definitions);
    EXPECT_EQ(block->currentTexture, 9u);
    EXPECT_EQ(f(32), 64.0f);   // texture width
    EXPECT_EQ(f(36), 48.0f);
    EXPECT_EQ(f(40), 1.25f);   // drawSize
    EXPECT_EQ(f(60), 0.5f);    // drawXPos
    EXPECT_EQ(f(68), 33.0f);   // Z rotation
    EXPECT_EQ(f(84), -0.25f);  // first corner
    EXPECT_EQ(f(116), 0.75f);  // intensity
    EXPECT_EQ(block->geometryFxId, 220);
    EXPECT_EQ(f(164), 1.5f);   // FX 1
    EXPECT_EQ(f(272), 3.0f);  // FX 15 (byte 268 in the 32-bit layout, 4 more here)
    EXPECT_EQ(f(292), 7.0f);  // FX 20
    EXPECT_EQ(block->layerCount, 32);
    EXPECT_EQ(block->fragmentTarget, 0x8804u);
    // MIDI: note on goes out as 0x90 without the channel in it; kinds 3, 5, 6 are not forwarded.
    EXPECT_TRUE(SendMidiNotesToVisualFXPlugin(2, 1, 60, 100));
    const int16_t* midi = reinterpret_cast<const int16_t* (*)()>(p->bundle.Symbol("TestPlugin_Midi"))();
    EXPECT_EQ(midi[0], 2);
    EXPECT_EQ(midi[1], 0x90);
    EXPECT_EQ(midi[2], 60);
    for (int16_t kind : {3, 5, 6}) EXPECT_FALSE(SendMidiNotesToVisualFXPlugin(2, kind, 1, 1));
}

// The options dialog has the keyboard to itself: the application's key handling is off while the
// plug-in's dialog runs and on again afterwards, also when the plug-in has no dialog. A plug-in
// that exports only its definitions is accepted; its rows draw nothing and label with defaults.
int gKeysDuringDialog = -1;
TEST_F(GeometryTable, PluginOptionsDialogAndMissingEntries) {
    ASSERT_TRUE(LoadVisualFXPluginFile(PluginPath("good")));
    ASSERT_TRUE(LoadVisualFXPluginFile(PluginPath("definitions_only")));
    SetUpGeometryLookup();
    ASSERT_EQ(GetNumGeometryPlugins(), 98);
    const ONE_EXTERNAL_PLUGIN* good = GetExternalPlugin(0);
    reinterpret_cast<void (*)(void (*)())>(good->bundle.Symbol("TestPlugin_SetDialogProbe"))(
        [] { gKeysDuringDialog = InteruptKeysEnabled; });
    const int dialogsBefore = reinterpret_cast<int (*)()>(good->bundle.Symbol("TestPlugin_Dialogs"))();
    KeyChecking(1);
    EXPECT_TRUE(DoPluginFXUserInfoDialog(2, 221));
    EXPECT_EQ(gKeysDuringDialog, 0);
    EXPECT_EQ(InteruptKeysEnabled, 1);
    EXPECT_EQ(reinterpret_cast<int (*)()>(good->bundle.Symbol("TestPlugin_Dialogs"))(), dialogsBefore + 1);
    // The bare plug-in: a row with a dialog function that finds no dialog.
    const ONE_EXTERNAL_PLUGIN* bare = GetExternalPlugin(1);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->messages, nullptr);
    EXPECT_EQ(bare->draw, nullptr);
    EXPECT_EQ(bare->optionsDialog, nullptr);
    EXPECT_EQ(bare->midiInput, nullptr);
    EXPECT_STREQ(GetGeometryPluginName(0, 230), "Bare");
    KeyChecking(0);
    EXPECT_FALSE(DoPluginFXUserInfoDialog(0, 230));
    EXPECT_EQ(InteruptKeysEnabled, 1);
    char l1[64] = "", l2[64] = "";
    GetGeometryPluginParameterNameLabels(5, 230, 0, 0, l1, nullptr, nullptr, nullptr);
    GetGeometryPluginParameterNameLabels(6, 230, 0, 0, nullptr, nullptr, l2, nullptr);
    EXPECT_STREQ(l1, "fx 1");
    EXPECT_STREQ(l2, "fx 2");
    ONEGLMOVIE* m = GetGLMovie(0);
    m->drawFxId = 230;
    EXPECT_FALSE(RunRealPlugin(m));
    // MIDI goes only to the plug-in that takes it.
    EXPECT_TRUE(SendMidiNotesToVisualFXPlugin(1, 7, 10, 20));
    reinterpret_cast<void (*)(void (*)())>(good->bundle.Symbol("TestPlugin_SetDialogProbe"))(nullptr);
}

TEST_F(GeometryTable, PluginsWithTheWrongInterfaceAreRefused) {
    struct Case {
        const char* variant;
        const char* log;
    };
    for (const Case& c : {Case{"no_interface", "no VisualFXPlugin_Interface"}, Case{"wrong_version", "wrong interface version"}, Case{"no_definitions", "no VisualFXPlugin_Definitions"},
                          Case{"old_layout", "structure sizes differ"}}) {
        EXPECT_FALSE(LoadVisualFXPluginFile(PluginPath(c.variant))) << c.variant;
        EXPECT_FALSE(orvtest::StartupLogLinesWith(c.log, c.variant).empty()) << c.log;
    }
    EXPECT_FALSE(LoadVisualFXPluginFile("/nonexistent/plugin.so"));
    EXPECT_EQ(GetNumExternalPlugins(), 0);
    SetUpGeometryLookup();
    EXPECT_EQ(GetNumGeometryPlugins(), 94);
}

TEST(LayerUpdates, RotationSpin) {
    struct Case {
        float value;
        float angleAfterTwo;
    };
    for (const Case& c : {Case{720, 720}, Case{750, 2}, Case{-750, -2}, Case{1440, 48}, Case{45, 45}}) {
        ONE_PARAMETER slot;
        slot.value = c.value;
        RotateOneParameter(&slot);
        RotateOneParameter(&slot);
        EXPECT_FLOAT_EQ(slot.angle.load(), c.angleAfterTwo) << c.value;
    }
    // Back inside the range sets the angle directly again.
    ONE_PARAMETER slot;
    slot.value = 750;
    RotateOneParameter(&slot);
    slot.value = 10;
    RotateOneParameter(&slot);
    EXPECT_FLOAT_EQ(slot.angle.load(), 10);
}

TEST(LayerUpdates, StrobePatterns) {
    orvtest::ResetEngineState();
    ONEGLMOVIE* m = GetGLMovie(0);
    m->parameters[7].value = 0.5f;
    struct Case {
        int strobe;
        const char* pattern;  // 1 on, 0 off, one character per frame (27 and 52: one and two in 23)
    };
    for (const Case& c : {Case{0, "1111"}, Case{1, "0101"}, Case{3, "110001110"}, Case{49, "11111"}, Case{27, "100000000000000000000001000"},
                          Case{52, "110000000000000000000001100"}, Case{150, "1111"}, Case{255, "111"}}) {
        m->strobeCounter = 0;
        m->strobeOn = 1;
        m->parameters[34].value = static_cast<float>(c.strobe);
        std::string seen;
        for (size_t i = 0; i < std::strlen(c.pattern); ++i) {
            UpdateLayerStrobe(m);
            seen += GetStrobeValue(m) > 0 ? '1' : '0';
        }
        EXPECT_EQ(seen, c.pattern) << "strobe " << c.strobe;
    }
    char text[32];
    GetFlickerName(text, sizeof text, 0);
    EXPECT_STREQ(text, "OnOff 0");
    GetFlickerName(text, sizeof text, 60);
    EXPECT_STREQ(text, "Pulse2 10");
}

TEST(LayerUpdates, AspectFactors) {
    struct Case {
        float a, x, y;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{255, 1, 127.0f / 128}, Case{128, 0, 1}, Case{129, 1, 1.0f / 128}}) {
        float x = -1, y = -1;
        LayerAspectFactors(c.a, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x) << c.a;
        EXPECT_FLOAT_EQ(y, c.y) << c.a;
    }
}

}  // namespace

namespace {

void DrawFramestore(ONEGLMOVIE*) {}
void DrawOtherPlane(ONEGLMOVIE*) {}
int32_t FramestoreHelp(unsigned long, std::FILE*, unsigned long) { return 1; }

// Draw functions of built-in rows come from the parts that draw them (the framestore is a part the
// program does not have yet: a test row stands in). A row's own function is kept.
TEST_F(GeometryTable, DrawRowsAddedByOtherPartsFillTheBuiltInRowsThatHaveNone) {
    GeometryDrawRows().Clear();
    ASSERT_TRUE(GeometryDrawRows().Add(80, {&DrawFramestore, nullptr, &FramestoreHelp}, Subsystem::Test));
    ASSERT_TRUE(GeometryDrawRows().Add(0, {&DrawOtherPlane}, Subsystem::Test));
    SetUpGeometryLookup();
    EXPECT_EQ(GetGeometryPluginDef(80)->drawFunction, &DrawFramestore);
    EXPECT_EQ(GetGeometryPluginDef(80)->htmlHelpFunction, &FramestoreHelp);
    EXPECT_EQ(GetGeometryPluginDef(80)->extendedInformationFunction, nullptr);
    EXPECT_EQ(GetGeometryPluginDef(0)->drawFunction, &DrawBasicOrthogonalPlane);
    EXPECT_EQ(GetGeometryPluginDef(88)->drawFunction, nullptr);  // "Framestore Record - Control": nobody draws it
    GeometryDrawRows().Clear();
}

// The layers' own registration gives the built-in effects they draw to their rows.
TEST_F(GeometryTable, TheLayersDrawTheirBuiltInEffects) {
    GeometryDrawRows().Clear();
    RegisterLayers();
    for (int16_t id : {1, 2, 4, 5, 6, 7, 9, 10, 14, 20, 21, 22, 23, 25, 26, 30, 33, 40, 45, 60, 62, 70, 72, 91, 95, 96, 97,
                       100, 109, 120, 126, 131, 132, 133})
        EXPECT_NE(GetGeometryPluginDef(id)->drawFunction, nullptr) << id;
    for (int16_t id : {80, 88, 110, 123, 160}) EXPECT_EQ(GetGeometryPluginDef(id)->drawFunction, nullptr) << id;
    for (int16_t id : {95, 97}) {
        EXPECT_NE(GetGeometryPluginDef(id)->extendedInformationFunction, nullptr) << id;
        EXPECT_NE(GetGeometryPluginDef(id)->htmlHelpFunction, nullptr) << id;
    }
    EXPECT_STREQ(GetGeometryPluginDef(97)->name, "User Text");
    GeometryDrawRows().Clear();
    ResetAllSeams();
}

}  // namespace

// The blur switch: its setter's operations, and the saved "BlurFX/Enable" applied when the
// media-server device starts the layer drawing (through the layers' own registration).
TEST(BlurSwitch, FollowsTheSavedPreference) {
    orvtest::TempDir app;
    orvtest::UseFreshSettingsFolder(app.path());
    orvtest::ResetEngineState();
    RegisterLayers();
    struct Op {
        int32_t operation, value, answer;
    };
    for (const Op& o : {Op{2, 1, 1}, Op{1, 0, 1}, Op{5, 0, 1}, Op{7, 0, 0}, Op{3, 0, 0}, Op{1, 0, 1}, Op{2, 0, 0}, Op{1, 0, 0}})
        EXPECT_EQ(BlurMode(o.operation, o.value), o.answer) << "operation " << o.operation;
    struct Saved {
        const char* text;  // null: no key
        int32_t on;
    };
    for (const Saved& s : {Saved{"ON", 1}, Saved{"OFF", 0}, Saved{"ON", 1}, Saved{"on", 0}, Saved{"ON", 1}, Saved{nullptr, 0}}) {
        SCOPED_TRACE(s.text ? s.text : "(none)");
        if (s.text) SaveCStringPreferences(kPrefsSettings, "BlurFX/Enable", s.text);
        else RemoveSavePreferences(kPrefsSettings, "BlurFX/Enable");
        EngineMediaServer().SetUpGeometryLookup();
        EXPECT_EQ(BlurMode(1, 0), s.on);
    }
    EXPECT_EQ(GetNumGeometryPlugins(), 94) << "the table is built as before";
    BlurMode(2, 0);
    ResetAllSeams();
}
