// The programmable colour FX designs without GL: their vocabulary tables, the mapping of design
// parameters to layer parameters, the run-time menus, the curves and the preference file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "colourfx/designs.h"
#include "core/prefs.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "support/engine_test_support.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// Pins the ids, names and ranges in the design tables, then exercises live design records through
// two fixtures. The first fixture clears the engine's shared state and gives each test one design
// and one layer; the second adds a temporary settings folder. A save moves data from the records
// to the preference store and then to the file, and a load runs the same path backwards, the file
// first and the records second. Records and store are shared between tests, so a test that reads a
// file back must clear the store and reload before it looks at the records.
constexpr uint32_t K(const char (&c)[5]) { return SubShaderKind(c); }

TEST(ColourFXDesignTables, SizesAndMarks) {
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* kinds = GetCustomColourAtrributeKeys(0, &n);
    ASSERT_EQ(n, 24u);
    // Only rows with bit 0 of their first extra value are collected, so the set names exactly the
    // marked kinds among the 24 rows. Marking another kind changes the set and fails the
    // comparison.
    std::set<uint32_t> once;
    for (unsigned long i = 0; i < n; ++i)
        if (kinds[i].extra[0] & 1) once.insert(static_cast<uint32_t>(kinds[i].value));
    EXPECT_EQ(once, (std::set<uint32_t>{K("rgbG"), K("edGE"), K("blUR"), K("blr2"), K("blr3"), K("AScA"), K("frBL")}));
    EXPECT_EQ(kinds[0].flags & kAttrKeyDefault, kAttrKeyDefault);
    // The four characters are packed with the first in the highest byte: 'd' 0x64, 'R' 0x52, 'G'
    // 0x47, 'B' 0x42. The same number in decimal, 1683113794, is what the preference file stores
    // for this kind.
    EXPECT_EQ(K("dRGB"), 0x64524742u);

    const PREFS_ATTRIBUTE_KEY_VALUE* maps = GetOrvaneParameterMapKeys(0, &n);
    ASSERT_EQ(n, 50u);
    struct MapCase { int row; const char* key; int32_t id; int32_t param; };
    // The rows picked sit mostly at the edges of each run of ids, where an inserted or dropped row
    // would show. Layer parameters are not one even run: visfx2 is 36 but visfx3 is 44, and from
    // there visfx20 reaches 61, so the parameter cannot be computed from the id by one offset.
    for (const MapCase& c : {MapCase{1, "int", 10, 7}, MapCase{4, "blue", 52, 10}, MapCase{5, "colfx4", 53, 62},
                             MapCase{21, "colfx20", 69, 78}, MapCase{22, "visfx1", 100, 35}, MapCase{23, "visfx2", 101, 36},
                             MapCase{24, "visfx3", 102, 44}, MapCase{41, "visfx20", 119, 61}, MapCase{42, "keyx1", 20, 19},
                             MapCase{49, "keyy4", 27, 26}}) {
        EXPECT_STREQ(maps[c.row].keyText, c.key);
        EXPECT_EQ(maps[c.row].value, c.id) << c.key;
        EXPECT_EQ(maps[c.row].extra[0], c.param) << c.key;
    }
    const PREFS_ATTRIBUTE_KEY_VALUE* globals = GetGlobalShaderParameterAtrributeKeysAutoInit(0, &n);
    ASSERT_EQ(n, 17u);
    // Global keys run without a gap from 5000 to 5016, and each menu text must equal the XML name
    // in the parameter's definition, so that the two tables cannot drift apart.
    for (unsigned long i = 0; i < n; ++i) {
        EXPECT_EQ(globals[i].value, static_cast<int32_t>(5000 + i));
        EXPECT_STREQ(globals[i].keyText, GetProgrammableShaderSubParamEditParam(static_cast<int32_t>(5000 + i))->xmlName);
    }
    EXPECT_STREQ(globals[16].keyText, "rotate swirl");
    const PREFS_ATTRIBUTE_KEY_VALUE* swaps = GetChannelSwapAtrributeKeys(0, &n);
    ASSERT_EQ(n, 11u);
    // The second text is a format string whose %s takes the output channel, so the tab, the
    // newline and the placeholder all matter. Row 0 has an empty text and so adds no instruction.
    EXPECT_STREQ(swaps[4].secondText, "MOV\toutput.%s, input.g;\n");
    EXPECT_STREQ(swaps[0].secondText, "");
    GetFXMixOutputModeAttributeKeys(0, &n);
    EXPECT_EQ(n, 7u);
    const PREFS_ATTRIBUTE_KEY_VALUE* blends = GetGLCompositeModesKeysAutoInit(0, &n);
    ASSERT_EQ(n, 16u);
    EXPECT_STREQ(blends[10].keyText, "BLEND10");
    EXPECT_EQ(blends[10].extra[2], 0x8008);  // MAX
    EXPECT_EQ(blends[0].extra[0], 0x0302);   // SRC_ALPHA
    EXPECT_EQ(blends[15].extra[0], blends[14].extra[0]);
}

TEST(ColourFXDesignTables, ParameterDefinitions) {
    const SUBSHADER_PARAM_DEF* defs = GetSubShaderParamDefs();
    std::set<int32_t> keys;
    for (int i = 0; i < kNumSubShaderParamDefs; ++i) {
        // A lookup by key can return only one definition, so a repeated key would hide a row;
        // insert reports false for a duplicate.
        EXPECT_TRUE(keys.insert(defs[i].key).second) << defs[i].key;
        const int32_t e = defs[i].editType;
        // The value kind must follow from the edit type: 0 to 2 give 16, 5 and 6 give 32, and the
        // others give 8.
        EXPECT_EQ(defs[i].valueKind, e <= 2 ? 16 : (e == 5 || e == 6) ? 32 : 8) << defs[i].key;
    }
    EXPECT_EQ(keys.size(), 90u);
    EXPECT_EQ(GetProgrammableShaderSubParamEditParam(28), nullptr);  // no kind defines it
    EXPECT_EQ(GetProgrammableShaderSubParamEditParam(5017), nullptr);
    struct Find { uint32_t kind; const char* name; bool found; int32_t key; };
    // Names are matched without regard to case and only within the given kind: "red" is key 37 for
    // one kind and key 0 for another, and is not found at all for a third. A failed search must
    // leave -1 in the key.
    const Find finds[] = {
        {kGlobalParamKind, "XZOOM", true, 5000}, {K("Satr"), "red", true, 37}, {K("dRGB"), "red", true, 0},
        {K("dRGB"), "RED", true, 0},           {K("Satr"), "hue", false, -1},  {K("kyLM"), "Stencil Gain", true, 71},
        {K("iRGB"), "red", false, -1},         {K("blr3"), "size", true, 82},
    };
    for (const Find& f : finds) {
        int32_t key = -1;
        EXPECT_EQ(FindParameterIndexForSubShaderParameterXMLName(f.kind, f.name, &key), f.found) << f.name;
        EXPECT_EQ(key, f.key) << f.name;
    }
    int32_t lo = 0, hi = 0;
    // The controller range is the value range times the parameter's scale: -2 to 2 at scale 500
    // gives -1000 to 1000.
    GetSubShaderParamControllerRange(GetProgrammableShaderSubParamEditParam(5000), &lo, &hi);
    EXPECT_EQ(lo, -1000);
    EXPECT_EQ(hi, 1000);
    GetSubShaderParamControllerRange(GetProgrammableShaderSubParamEditParam(35), &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    // Defaults: sliders take value and controller value, menus and colours the integer.
    ONE_MAPPED_SHADER_PARAM p;
    ShaderParamSetDefaultControllerValues(&p, true, 10);  // x tile: 1 at scale 500
    EXPECT_EQ(p.value, 1.0f);
    EXPECT_EQ(p.controllerValue, 500);
    p = {};
    // The 7 is a marker: for a colour only the controller value may be set, so the float must come
    // through unchanged.
    p.value = 7;
    ShaderParamSetDefaultControllerValues(&p, false, 36);  // colour B: white
    EXPECT_EQ(static_cast<uint32_t>(p.controllerValue), 0xFFFFFFFFu);
    EXPECT_EQ(p.value, 7.0f);
    p = {};
    // Key 28 has no definition, so there is no default to take and the cleared record stays at 0.
    ShaderParamSetDefaultControllerValues(&p, false, 28);
    EXPECT_EQ(p.controllerValue, 0);
    // Colours through the 16-bit channels keep their bytes; alpha becomes 0xFF.
    RGB16 rgb;
    // Red is the top byte and alpha the lowest. Each colour byte moves to the high half of its
    // 16-bit channel, 0x12 becoming 0x1200, and alpha 0x34 has no channel to go to, which is why
    // the way back can only fill in 0xFF.
    GLUIntColourToRGB(0x12ABCD34u, &rgb);
    EXPECT_EQ(rgb.red, 0x1200);
    EXPECT_EQ(rgb.blue, 0xCD00);
    EXPECT_EQ(RGBColorToGLUInt(rgb), 0x12ABCDFFu);
}

class ColourFXDesigns : public ::testing::Test {
protected:
    // The engine state is reset before the records, and the pointers are fetched after both, so
    // that every test starts from cleared data.
    void SetUp() override {
        orvtest::ResetEngineState();
        ResetProgrammableShaders();
        d = GetProgrammableShaderInfo(3);
        layer = GetGLMovie(0);
    }
    // The layer limit is put back to 32 because a test here lowers it to 8, and the setting
    // outlives the fixture.
    void TearDown() override {
        ResetProgrammableShaders();
        SetMaxOrvLayers(2, 32);
    }
    // Index 3 counts from zero, so menus show this design as number 4. Tests go on using the
    // pointer after another reset, which relies on the records being cleared in place and not
    // allocated anew.
    PROGRAMMABLE_SHADER_INFO* d = nullptr;
    ONEGLMOVIE* layer = nullptr;
};

TEST_F(ColourFXDesigns, RecordsByKey) {
    // A key from 5000 up selects a global parameter and the slot number is ignored, so even -1
    // works. Lower keys need a slot from 0 to 9, and a key outside both ranges gives null.
    EXPECT_EQ(GetMappedShaderParam(d, 7, 5003), &d->globalParams[3]);
    EXPECT_EQ(GetMappedShaderParam(d, -1, 5003), &d->globalParams[3]);
    EXPECT_EQ(GetMappedShaderParam(d, 2, 40), &d->subShaders[2].params[40]);
    EXPECT_EQ(GetMappedShaderParam(d, 10, 40), nullptr);
    EXPECT_EQ(GetMappedShaderParam(d, 2, 100), nullptr);
    EXPECT_EQ(GetMappedShaderParam(d, 2, 5050), nullptr);
    EXPECT_EQ(GetProgrammableShaderInfo(50), nullptr);
    EXPECT_EQ(GetProgrammableShaderInfo(-1), nullptr);
}

// The return value says whether the layer supplied the number: true only when the map id leads to
// a layer parameter. With false, the output may still have been filled from the record.
TEST_F(ColourFXDesigns, MappingResolvesFromTheLayerOrTheRecord) {
    ONE_MAPPED_SHADER_PARAM& zoom = d->globalParams[0];
    float v = 0;
    zoom.controllerValue = 250;
    EXPECT_FALSE(GetShaderParameterMappedValue(layer, d, 0, 5000, &v));  // switched off: the start value
    EXPECT_EQ(v, 0.0f);
    zoom.enableFlags = 1;
    EXPECT_FALSE(GetShaderParameterMappedValue(layer, d, 0, 5000, &v));
    // The controller value is divided by the scale, 250 / 500 = 0.5, and the result is also stored
    // in the record.
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_FLOAT_EQ(zoom.value, 0.5f);
    // Mapped to the intensity (0..1): 0.75 lands at -2 + 0.75 x 4.
    zoom.mapTarget = 10;
    // Map id 10 is the "int" row of the map table, which leads to layer parameter 7. The resolved
    // 1.0 is written back as controller value 1.0 x 500 = 500.
    layer->parameters[7].value = 0.75f;
    EXPECT_TRUE(GetShaderParameterMappedValue(layer, d, 0, 5000, &v));
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(zoom.controllerValue, 500);
    EXPECT_FLOAT_EQ(zoom.value, 0.5f);  // the record's own value is left alone
    // A map id no row has: the parameter's own value.
    zoom.mapTarget = 9999;
    zoom.controllerValue = -500;
    EXPECT_FALSE(GetShaderParameterMappedValue(layer, d, 0, 5000, &v));
    EXPECT_FLOAT_EQ(v, -1.0f);
    // A menu parameter (scale 1) with controller value 3, whatever its range; a key without a
    // definition leaves the caller's value.
    d->subShaders[1].params[52].controllerValue = 3;
    // No enable flag is set for this slot parameter, yet its controller value is used; the switch
    // tested above concerns the global parameters.
    EXPECT_FALSE(GetShaderParameterMappedValue(layer, d, 1, 52, &v));
    EXPECT_FLOAT_EQ(v, 3.0f);
    v = 42;
    EXPECT_FALSE(GetShaderParameterMappedValue(layer, d, 1, 28, &v));
    EXPECT_EQ(v, 42.0f);
    // The refresh makes a mapped slot parameter follow the layer, for non-empty slots only.
    d->subShaders[1].kind = K("dRGB");
    d->subShaders[1].params[0].mapTarget = 50;  // red, colour FX parameter 1 (0..1)
    d->subShaders[2].params[0].mapTarget = 50;
    layer->parameters[8].value = 0.25f;
    // Map id 50 leads to layer parameter 8, so 0.25 at scale 100 becomes 25 in slot 1. Slot 2 has
    // the same mapping but kind 0, and must stay at 0.
    UpdateAllLiveShaderMappedSubShaderParameters(0, layer, 3);
    EXPECT_EQ(d->subShaders[1].params[0].controllerValue, 25);
    EXPECT_EQ(d->subShaders[2].params[0].controllerValue, 0);
}

TEST_F(ColourFXDesigns, CurvesAndMenus) {
    EXPECT_EQ(GetDefaultInputPoint(2).x, 200.0f);
    EXPECT_EQ(GetDefaultInputPoint(2).y, 200.0f);
    SPLINE_POINT c[4];
    SetDefaultDesignCurve(c);
    EXPECT_TRUE(IsDefaultDesignCurve(c));
    // The default curve ends at y = 255 and the comparison is exact: the nearest float below it
    // already counts as an edited curve, which matters because default curves are not written to
    // the file.
    c[3].y = std::nextafter(255.0f, 0.0f);
    EXPECT_FALSE(IsDefaultDesignCurve(c));
    // The name menu keeps its texts until asked to rebuild them.
    std::snprintf(d->name.data(), d->name.size(), "Glow");
    unsigned long n = 0;
    // Argument 2 rebuilds the texts, while 0 returns those already built. After a rename, a caller
    // passing 0 therefore still sees the old name, as the next checks show.
    const PREFS_ATTRIBUTE_KEY_VALUE* names = GetFXNameKeysAutoInit(2, &n);
    ASSERT_EQ(n, 50u);
    EXPECT_STREQ(names[3].menuText, "FX- 4 -Glow");
    EXPECT_EQ(names[3].value, 3);
    std::snprintf(d->name.data(), d->name.size(), "Ember");
    EXPECT_STREQ(GetFXNameKeysAutoInit(0, &n)[3].menuText, "FX- 4 -Glow");
    EXPECT_STREQ(GetFXNameKeysAutoInit(2, &n)[3].menuText, "FX- 4 -Ember");
    // Both layer menus follow this limit: 8 source layers, and 9 rows in the other menu because
    // "current layer" comes first.
    SetMaxOrvLayers(2, 8);
    ASSERT_EQ(GetNumOrv3Layers(), 8);
    const PREFS_ATTRIBUTE_KEY_VALUE* layers = GetLayerKeysAutoInit(0, &n);
    EXPECT_EQ(n, 9u);
    EXPECT_STREQ(layers[0].menuText, "current layer");
    EXPECT_STREQ(layers[8].menuText, "Layer - 8");
    const PREFS_ATTRIBUTE_KEY_VALUE* sources = GetSourceLayerKeysAutoInit(0, &n);
    EXPECT_EQ(n, 8u);
    EXPECT_STREQ(sources[0].menuText, "Layer - 1");
    // The catalogue row's label: "FX Design-" and the name of the layer's design; none outside.
    char text[256] = "untouched";
    // Design ids in the layer start at 150, so 153 is design 3. With 50 designs the last valid id
    // is 199; 149 and 200 lie just outside, and NaN must be turned away before it is used as an
    // index.
    layer->parameters[11].value = 153;
    GetFXDesignerPluginExtendedParameterNameLabels(500, layer, text, 0);
    EXPECT_STREQ(text, "FX Design-Ember");
    std::strcpy(text, "untouched");
    for (float id : {149.0f, 200.0f, NAN}) {
        layer->parameters[11].value = id;
        GetFXDesignerPluginExtendedParameterNameLabels(500, layer, text, 0);
        EXPECT_STREQ(text, "untouched");
    }
    EXPECT_EQ(WriteFXDesignerHTML(5, nullptr, 0), 0);
}

// The designs' preference file: written from the records, read back into them.
class ColourFXDesignFile : public ColourFXDesigns {
protected:
    // The base set-up must run first, since it resets the engine state that the settings folder is
    // then attached to. Only the store is loaded here; each test decides when the records are read
    // from it.
    void SetUp() override {
        ColourFXDesigns::SetUp();
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        LoadPreferencesFile(kPrefsColourFX);
    }
    std::filesystem::path File() const { return GetPreferencesFile(kPrefsColourFX)->url; }
    // Saving takes two steps: the records go into the store, then the store goes to disk. Without
    // the second call the text read back would not show the changes.
    std::string SaveAndRead() {
        SaveProgrammableShaderPreferences();
        EXPECT_EQ(SavePreferencesFile(kPrefsColourFX, false), 0);
        return orvtest::ReadFile(File());
    }
    orvtest::TempDir dir;
};

// The records are deliberately not loaded from the store, so they hold nothing of what is on disk.
// Saving in that state must be refused, or blank records would replace the user's stored designs.
TEST_F(ColourFXDesignFile, AnUnloadedTableIsNeverSaved) {
    std::ofstream(File()) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>programShader/shaderName/0</key>"
                             "<string>kept</string></dict></plist>";
    // The set-up has already loaded this store, so it is reset and pointed at the same folder
    // again to pick up the file just written.
    ResetPreferencesStore();
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    LoadPreferencesFile(kPrefsColourFX);
    SaveProgrammableShaderPreferences();
    EXPECT_NE(orvtest::ReadFile(File()).find("kept"), std::string::npos);
}

TEST_F(ColourFXDesignFile, AllZeroDesignsWriteNoKey) {
    // The load is needed even with nothing stored, because a table that was never loaded is not
    // saved and the test would then prove nothing.
    LoadProgrammableShaderPreferences();  // nothing stored
    // Empty slots took their definitions' defaults; curves have no data yet.
    EXPECT_EQ(d->subShaders[0].params[0].controllerValue, 100);
    EXPECT_EQ(static_cast<uint32_t>(d->subShaders[0].params[36].controllerValue), 0xFFFFFFFFu);
    // Every field zero (curves default, which write no points): nothing is written.
    for (int i = 0; i < kNumProgrammableShaders; ++i) {
        PROGRAMMABLE_SHADER_INFO* s = GetProgrammableShaderInfo(i);
        // Loading filled the empty slots with defaults such as 100 and white. These are not zero
        // and would be written, so the slots are cleared by hand.
        for (auto& slot : s->subShaders) slot = ONE_SUBSHADER_SLOT{};
        s->curveFlags = 0;
    }
    const std::string text = SaveAndRead();
    EXPECT_EQ(text.find("<key>"), std::string::npos) << text;
}

// Covers the values most easily lost on the way: a name of full length, a colour that is negative
// as a signed integer, NaN, a parameter set to zero and an edited curve.
TEST_F(ColourFXDesignFile, DesignsRoundTripFieldForField) {
    LoadProgrammableShaderPreferences();
    const std::string longName(256, 'n');
    std::snprintf(d->name.data(), d->name.size(), "%s", longName.c_str());
    d->globalParams[0] = {0, 1, 0.5f, 250, 0x80000001u, 10};
    d->globalParams[6] = {0, 1, 0, static_cast<int32_t>(0xFF8000FFu), 0, 0};
    d->globalParams[20].value = NAN;  // undefined keys are kept too
    d->subShaders[0].kind = K("dRGB");
    d->subShaders[0].params[0] = {0, 0, 0.25f, 25, 3, 50};
    // Zeros are not written, so this parameter has no key in the file. On loading, the missing key
    // must read as 0 and must not bring back the definition's default, because this slot has a
    // kind.
    d->subShaders[0].params[1] = {0, 0, 0, 0, 0, 0};
    d->subShaders[4].kind = K("rdAL");
    d->subShaders[4].params[4].controllerValue = 1003;
    d->curveFlags = kCurvePointsHoldData | kCurvePerChannel;
    d->curvePoints[2][1] = {60, 90};
    // A copy by value, since the record behind the pointer is cleared before the file is read
    // back.
    const PROGRAMMABLE_SHADER_INFO before = *d;
    const std::string text = SaveAndRead();
    EXPECT_NE(text.find("<key>programShader/shaderName/3</key>"), std::string::npos);
    EXPECT_NE(text.find("<key>programShader/globalfParam/3/20</key>"), std::string::npos);  // NaN is not 0
    EXPECT_NE(text.find("<key>programshader/subshader/id/3/0</key>\n\t<integer>1683113794</integer>"), std::string::npos);
    EXPECT_NE(text.find("<key>programShader/xy/3/2/1</key>\n\t<string>60.000000 90.000000</string>"), std::string::npos);
    // The closing "<" ends the key, so that parameter 1 is not confused with 10 to 19.
    EXPECT_EQ(text.find("programShader/fsubParam/3/0/1<"), std::string::npos);  // 0 is not written
    EXPECT_EQ(text.find("programShader/xy/2/"), std::string::npos);  // default curves: no points

    // plistlib reads what was written.
    std::string out;
    // An independent parser guards against a fault that the program's own writer and reader share.
    // The four numbers printed are the controller value, the map id, the name's length and the
    // parameter in slot 4.
    ASSERT_EQ(orvtest::RunProgram({"python3", "-c",
                                   "import plistlib,sys;d=plistlib.load(open(sys.argv[1],'rb'));"
                                   "print(d['programShader/globaliParam/3/0'],d['programShader/paramMapID_ToOrvane/3/0/0'],"
                                   "len(d['programShader/shaderName/3']),d['programShader/isubParam/3/4/4'])",
                                   File().string()},
                                  30, &out),
              0)
        << out;
    EXPECT_EQ(out, "250 50 256 1003\n");

    // Records and store are both cleared, otherwise the old values would still be in memory and
    // the comparison would pass without the file having been read.
    ResetProgrammableShaders();
    ResetPreferencesStore();
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    LoadPreferencesFile(kPrefsColourFX);
    LoadProgrammableShaderPreferences();
    EXPECT_STREQ(d->name.data(), longName.c_str());
    // NaN never equals itself, so two NaN values are accepted as the same by an explicit test.
    auto same = [](const ONE_MAPPED_SHADER_PARAM& a, const ONE_MAPPED_SHADER_PARAM& b) {
        return a.enableFlags == b.enableFlags && a.controllerValue == b.controllerValue &&
               a.paramFlags == b.paramFlags && a.mapTarget == b.mapTarget &&
               (a.value == b.value || (std::isnan(a.value) && std::isnan(b.value)));
    };
    for (int j = 0; j < kGlobalShaderParams; ++j) EXPECT_TRUE(same(d->globalParams[j], before.globalParams[j])) << j;
    for (int k = 0; k < kSubShaderSlots; ++k) {
        EXPECT_EQ(d->subShaders[k].kind, before.subShaders[k].kind);
        // For an empty slot only the kind has to survive, as loading puts the definitions'
        // defaults into its parameters.
        if (before.subShaders[k].kind == 0) continue;
        for (int p = 0; p <= kLastSubShaderKey; ++p)
            EXPECT_TRUE(same(d->subShaders[k].params[p], before.subShaders[k].params[p])) << k << " " << p;
    }
    EXPECT_EQ(d->curveFlags, before.curveFlags);
    EXPECT_EQ(std::memcmp(d->curvePoints, before.curvePoints, sizeof d->curvePoints), 0);
    // The per-channel green curve was sampled: texel 60 is 90 in green only.
    EXPECT_EQ(d->curveTexels[60 * 4 + 2], 90);
    // The neighbouring channel keeps the straight line, 60 in and 60 out, which shows that the
    // edit reached one channel alone.
    EXPECT_EQ(d->curveTexels[60 * 4 + 1], 60);
}

// Feeds the loader a hand-written file with values that the program's own save would not produce;
// each must be cut, dropped or kept without disturbing its neighbours.
TEST_F(ColourFXDesignFile, StoredOddities) {
    const std::string longName(300, 'x');
    std::ofstream(File()) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                             "<key>programShader/shaderName/0</key><string>" + longName + "</string>"
                             "<key>programShader/xy/0/0/1</key><string>60 90</string>"
                             "<key>programShader/CurveFlags/1</key><integer>1</integer>"
                             "<key>programShader/xy/1/0/1</key><string>not numbers</string>"
                             "<key>programShader/xy/1/0/2</key><string>190 10</string>"
                             "<key>programshader/subshader/id/2/0</key><integer>12345</integer>"
                             "<key>programShader/globaliParam/2/0</key><string>text</string>"
                             "<key>programShader/fsubParam/2/0/99</key><real>5</real>"
                             "</dict></plist>";
    ResetPreferencesStore();
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    LoadPreferencesFile(kPrefsColourFX);
    LoadProgrammableShaderPreferences();
    // A name is cut to 256 characters.
    EXPECT_EQ(std::string(GetProgrammableShaderInfo(0)->name.data()), longName.substr(0, 256));
    // Without curve flags the stored points give way to the default curve.
    EXPECT_TRUE(IsDefaultDesignCurve(GetProgrammableShaderInfo(0)->curvePoints[0]));
    // With them, a point that does not parse is left; the others are read.
    const PROGRAMMABLE_SHADER_INFO* one = GetProgrammableShaderInfo(1);
    // The 0 is what the cleared record held. The bad text for point 1 does not stop point 2, "190
    // 10", from being read.
    EXPECT_EQ(one->curvePoints[0][1].x, 0.0f);
    EXPECT_EQ(one->curvePoints[0][2].x, 190.0f);
    // An unknown kind is kept as stored; a number stored as text reads as nothing.
    EXPECT_EQ(GetProgrammableShaderInfo(2)->subShaders[0].kind, 12345u);
    EXPECT_EQ(GetProgrammableShaderInfo(2)->globalParams[0].controllerValue, 0);
}

}  // namespace
