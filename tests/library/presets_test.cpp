// The preset request queue, running presets, and the preset file.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/wiring.h"
#include "library/register.h"
#include "core/attrkeys.h"
#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "engine/autofade.h"
#include "engine/engine.h"
#include "engine/seams.h"
#include "library/cue_edit_table.h"
#include "library/cue_editor.h"
#include "library/library_seams.h"
#include "library/presets.h"
#include "hud/pages/screen_select.h"
#include "shell/keyboard.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

void ResetLayers() {
    ResetEngineSeams();
    SetMaxOrvLayers(2, 32);
    for (int layer = 0; layer < 32; ++layer) {
        ONEGLMOVIE* m = GetGLMovie(layer);
        for (auto& slot : m->parameters) SetUpAutoFadingMove(&slot, nullptr, 0.0f);
        ResetLayerParameters(0, layer);
    }
}

float LayerValue(int layer, int parameter) { return GetGLMovie(layer)->parameters[static_cast<size_t>(parameter)].value.load(); }

class Presets : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLayers();
        RegisterLibrary();
        ResetPresetStore();
    }
};

TEST_F(Presets, QueueRunsRequestsInOrderAndRefusesWhenFull) {
    // Preset i sets layer 0's strobe (0 to 255) to i: the last one run shows the order.
    for (int16_t i = 0; i < 251; ++i) {
        GetOrvanePreset(static_cast<unsigned long>(i))->layers[0].entries[0] =
            ONEORVANEIIICUEPARAMETER{34, 1, static_cast<float>(i), 0, 0, 0, {0, 0}};
    }
    int accepted = 0;
    for (int16_t i = 0; i < 251; ++i) accepted += PutPresetInCommandBuffer(kPresetSourceKeyboard, i) ? 1 : 0;
    EXPECT_EQ(accepted, 250);
    EXPECT_EQ(GetPresetQueueCount(), 250);
    // The refusal is written down, not silent.
    bool logged = false;
    for (const std::string& line : CopyLogLines(findLog(kLogCommands)))
        if (line.find("Preset 251 (1) refused: request queue full") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);

    CheckForPresetCommandsMP();
    EXPECT_EQ(GetPresetQueueCount(), 0);
    int16_t preset = -1, source = -1;
    ASSERT_TRUE(GetLastActivatedPreset(&preset, &source));
    EXPECT_EQ(preset, 249);
    EXPECT_EQ(source, kPresetSourceKeyboard);
    EXPECT_FLOAT_EQ(LayerValue(0, 34), 249.0f);
    EXPECT_FALSE(GetLastPresetTimeString().empty());
}

// The rules for presets sent to and taken from other machines are the remote library's settings:
// tests/remote/machine_test.cpp checks them through its registration.
TEST_F(Presets, OutOfRangeNumbersAndSources) {
    EXPECT_FALSE(PutPresetInCommandBuffer(kPresetSourceWeb, 800));
    EXPECT_FALSE(PutPresetInCommandBuffer(kPresetSourceWeb, -1));
    EXPECT_EQ(RunPresetFromHTTP(800), 0);
    EXPECT_EQ(GetPresetQueueCount(), 0);
    EXPECT_FALSE(GetLastActivatedPreset(nullptr, nullptr));

    EXPECT_STREQ(GetPresetSourceString(3), "Web");
    EXPECT_STREQ(GetPresetSourceString(8), "Remote IP");
    EXPECT_STREQ(GetPresetSourceString(9), "Not known");
    EXPECT_STREQ(GetPresetSourceString(-1), "Not known");
}

TEST_F(Presets, FirstAndLastPresetsRunAndNumbersOutsideChangeNothing) {
    struct Case {
        int16_t preset;
        bool runs;
    };
    const Case cases[] = {{0, true}, {799, true}, {800, false}, {-1, false}, {-32768, false}, {32767, false}};
    for (const Case& c : cases) {
        ResetLayers();
        ResetPresetStore();
        if (c.runs) GetOrvanePreset(static_cast<unsigned long>(c.preset))->layers[1].entries[0] =
            ONEORVANEIIICUEPARAMETER{14, 1, 0.42f, 0, 0, 0, {0, 0}};
        EXPECT_EQ(PutPresetInCommandBuffer(kPresetSourceWeb, c.preset), c.runs) << c.preset;
        EXPECT_EQ(RunPresetFromHTTP(c.preset), 0);
        CheckForPresetCommandsMP();
        int16_t last = -2, source = -2;
        EXPECT_EQ(GetLastActivatedPreset(&last, &source), c.runs) << c.preset;
        if (c.runs) {
            EXPECT_EQ(last, c.preset);
            EXPECT_EQ(source, kPresetSourceWeb);
            EXPECT_FLOAT_EQ(LayerValue(1, 14), 0.42f) << c.preset;
        } else {
            EXPECT_FLOAT_EQ(LayerValue(1, 14), 0.0f) << c.preset;
        }
    }
    EXPECT_EQ(GetOrvanePreset(800), nullptr);
}

TEST_F(Presets, BlocksTakeMemoryOnlyWhenWritten) {
    auto made = [] {
        int n = 0;
        for (unsigned long i = 0; i < static_cast<unsigned long>(kNumPresets); ++i)
            n += GetOrvanePreset(i)->layers.made() + GetOrvanePreset(i)->mixes.made();
        return n;
    };
    EXPECT_EQ(made(), 0);
    // Reading, running, has-data queries and the file's save walk make nothing.
    for (int16_t i = 0; i < kNumPresets; ++i) {
        hasThisPresetGotAnyData(i);
        RunOrvanePresetCommand(kPresetCmdRunLayer, i, 3, nullptr);
    }
    const ONEORVANE_PRESET& p7 = *GetOrvanePreset(7);
    EXPECT_EQ(p7.mixes[9].entries[0].parameterNumber, 0);
    EXPECT_FALSE(hasPresetMixGotData(7, 9));
    PutPresetInCommandBuffer(kPresetSourceMouse, 7);
    CheckForPresetCommandsMP();
    EXPECT_EQ(made(), 0);

    GetOrvanePreset(7)->mixes[9].entries[0] = ONEORVANEIIICUEPARAMETER{100, 1, 0.5f, 0, 0, 0, {0, 0}};
    RunOrvanePresetCommand(kPresetCmdSnapshotLayer, 8, 1, nullptr);
    EXPECT_EQ(made(), 2);
    EXPECT_FALSE(hasPresetMixGotData(7, 9));  // the bit follows the entries once recomputed
    EXPECT_TRUE(hasThisPresetGotAnyData(7));
    EXPECT_TRUE(hasPresetMixGotData(7, 9));

    // A copy carries the blocks over; copying an empty preset over a full one empties it.
    ONEORVANE_PRESET copy = *GetOrvanePreset(7);
    EXPECT_EQ(copy.mixes.made(), 1);
    EXPECT_FLOAT_EQ(copy.mixes[9].entries[0].value, 0.5f);
    copy = ONEORVANE_PRESET{};
    EXPECT_EQ(copy.mixes.find(9)->entries[0].parameterNumber, 0);
    EXPECT_EQ(copy.mixes.find(31 + 1), nullptr);
}

// The presets the commands log's file holds, in the order they ran ("Preset N (source)", N from 1).
// Lines before byte `from` were in the log before the file started.
std::vector<int16_t> PresetsRunInTheCommandsLogFile(const fs::path& file, long from) {
    std::vector<int16_t> runs;
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (f == nullptr) return runs;
    std::fseek(f, from, SEEK_SET);
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        const char* at = std::strstr(line, "Preset ");
        int number = 0, source = 0;
        if (at != nullptr && std::strstr(at, "refused") == nullptr && std::sscanf(at, "Preset %d (%d)", &number, &source) == 2)
            runs.push_back(static_cast<int16_t>(number - 1));
    }
    std::fclose(f);
    return runs;
}

TEST_F(Presets, SeveralProducersLoseNothing) {
    // Web, DMX and cue-list threads queue while this thread drains, as the render task does.
    // Producer k asks for presets k*200 .. k*200+199 in turn, so each one's order can be checked.
    // The program's own wiring: the HUD's preset highlight keeps only the latest preset, and the
    // commands log (its file, which keeps every line) says which presets ran and in what order.
    constexpr int kPerThread = 3000;
    WireProgram(WiringOptions{false});
    orvtest::TempDir logs;
    gCommandLogEnabled.store(true);
    SetLogOff(kLogCommands, false);
    ASSERT_TRUE(StartLogFiles(logs.str()));
    const std::string file = LogFilePath(kLogCommands);
    FlushLogFiles();
    // What earlier tests left in the log (a log file is made with its first line).
    std::error_code noFile;
    const uintmax_t size = fs::file_size(file, noFile);
    const long before = noFile ? 0L : static_cast<long>(size);
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    const int16_t sources[] = {kPresetSourceWeb, kPresetSourceDMX, kPresetSourceCueList};
    for (int k = 0; k < 3; ++k) {
        producers.emplace_back([k, &sources, &finished] {
            for (int i = 0; i < kPerThread; ++i) {
                const auto preset = static_cast<int16_t>(k * 200 + i % 200);
                // A refusal is a line of the log too: keep the queue from filling most of the time
                // so that the file holds the runs rather than thousands of refusals.
                while (GetPresetQueueCount() > kPresetQueueCapacity / 2) std::this_thread::yield();
                while (!PutPresetInCommandBuffer(sources[k], preset)) std::this_thread::yield();  // full: retry
            }
            finished.fetch_add(1);
        });
    }
    while (finished.load() < 3 || GetPresetQueueCount() > 0) CheckForPresetCommandsMP();
    for (auto& t : producers) t.join();
    FlushLogFiles();
    StopLogFiles();
    const std::vector<int16_t> runs = PresetsRunInTheCommandsLogFile(file, before);
    EXPECT_EQ(orvtest::ReadFile(file).find("were not written to its file"), std::string::npos) << "the log file lost lines";

    ASSERT_EQ(runs.size(), static_cast<size_t>(3 * kPerThread)) << file;
    int next[3] = {0, 0, 0};
    for (int16_t preset : runs) {
        const int k = preset / 200;
        ASSERT_EQ(preset % 200, next[k] % 200) << "producer " << k << " out of order";
        ++next[k];
    }
    EXPECT_EQ(next[0], kPerThread);
    EXPECT_EQ(next[1], kPerThread);
    EXPECT_EQ(next[2], kPerThread);
    // The HUD was told of the last preset that ran.
    EXPECT_EQ(GetHUDPresetActive(), runs.back());
    UnwireProgram();
    ResetAllSeams();
}

TEST_F(Presets, RunningAppliesEveryLayerBlockWithFadesAndSkipsOffEntries) {
    ONEORVANE_PRESET* p = GetOrvanePreset(3);
    p->layers[0].entries[0] = ONEORVANEIIICUEPARAMETER{7, 2, 0.0f, 0, 2.0f, 0, {0, 0}};  // fade intensity down
    p->layers[0].entries[1] = ONEORVANEIIICUEPARAMETER{14, 0, 55.0f, 0, 0, 0, {0, 0}};   // "Off": listed only
    p->layers[5].entries[0] = ONEORVANEIIICUEPARAMETER{14, 1, 12.0f, 0, 0, 0, {0, 0}};
    EXPECT_TRUE(hasThisPresetGotAnyData(3));
    EXPECT_TRUE(hasPresetLayerGotData(3, 5));
    EXPECT_FALSE(hasPresetLayerGotData(3, 6));
    EXPECT_FALSE(havePresetMixesAnyData(3));
    const float start = LayerValue(0, 7);
    PutPresetInCommandBuffer(kPresetSourceMouse, 3);
    CheckForPresetCommandsMP();
    EXPECT_FLOAT_EQ(LayerValue(5, 14), 12.0f);
    EXPECT_FLOAT_EQ(LayerValue(0, 14), 0.0f);
    for (int i = 0; i < 10; ++i) UpdateOrvaneIIIAutoFades(&GetGLMovie(0)->parameters[7]);
    EXPECT_LT(LayerValue(0, 7), start);
    EXPECT_GT(LayerValue(0, 7), 0.0f);

    // Clearing a layer keeps its parameters listed as "Off" and the run leaves it alone.
    RunOrvanePresetCommand(kPresetCmdSnapshotLayer, 4, 2, nullptr);
    EXPECT_TRUE(hasThisPresetGotAnyData(4));
    RunOrvanePresetCommand(kPresetCmdClearLayer, 4, 2, nullptr);
    EXPECT_FALSE(hasThisPresetGotAnyData(4));
    EXPECT_NE(GetOrvanePreset(4)->layers[2].entries[0].parameterNumber, 0);
}

TEST_F(Presets, NamesAndTheStartupPreset) {
    char name[256] = "untouched";
    EXPECT_FALSE(GetOrvaneIIIPresetName(1, name));
    EXPECT_STREQ(name, "");
    SetOrvaneIIIPresetName(1, "");
    EXPECT_TRUE(GetOrvaneIIIPresetName(1, name));
    EXPECT_STREQ(name, "");
    std::strcpy(name, "untouched");
    EXPECT_FALSE(GetOrvaneIIIPresetName(800, name));
    EXPECT_STREQ(name, "untouched");

    SetOrvaneIIIPresetName(4, "Opening [5]");
    SetOrvaneIIIPresetName(9, "[15] later");
    SetOrvaneIIIPresetName(12, "[5] end");
    EXPECT_TRUE(RunPresetFromMSCCue("5"));
    EXPECT_EQ(GetPresetQueueCount(), 2);
    EXPECT_FALSE(RunPresetFromMSCCue(""));
}

TEST_F(Presets, ControlWithAPresetKeyRunsThatPresetThroughTheKeyPath) {
    // The whole program's wiring: the library's key hook and the cue lists' key numbering.
    WireProgram(WiringOptions{false});
    for (int16_t preset = 0; preset < 3; ++preset)
        GetOrvanePreset(static_cast<unsigned long>(preset))->layers[0].entries[0] =
            ONEORVANEIIICUEPARAMETER{14, 1, 10.0f + preset, 0, 0, 0, {0, 0}};
    struct Case {
        const char* what;
        uint16_t modifiers;
        int16_t code;
        int16_t runs;  // the preset run, -1 none
    };
    const Case cases[] = {
        {"control 3", platform::kModControl, 20, 2},
        {"control 1", platform::kModControl, 18, 0},
        {"control keypad 2", platform::kModControl, 84, 1},
        {"control space (no preset key)", platform::kModControl, 49, -1},
        {"3 without control", 0, 20, -1},
        {"shift 3", platform::kModShift, 20, -1},
    };
    for (const Case& c : cases) {
        ResetPresetStore();
        for (int16_t preset = 0; preset < 3; ++preset)
            GetOrvanePreset(static_cast<unsigned long>(preset))->layers[0].entries[0] =
                ONEORVANEIIICUEPARAMETER{14, 1, 10.0f + preset, 0, 0, 0, {0, 0}};
        GetGLMovie(0)->parameters[14].value.store(0.0f);
        EventRecord key;
        key.what = keyDown;
        key.modifiers = c.modifiers;
        key.message = static_cast<std::uintptr_t>(c.code) << 8 | static_cast<std::uintptr_t>('3');
        DoKeyPress(&key);
        CheckForPresetCommandsMP();
        int16_t preset = -1, source = -1;
        EXPECT_EQ(GetLastActivatedPreset(&preset, &source), c.runs >= 0) << c.what;
        if (c.runs >= 0) {
            EXPECT_EQ(preset, c.runs) << c.what;
            EXPECT_EQ(source, kPresetSourceKeyboard) << c.what;
            EXPECT_FLOAT_EQ(LayerValue(0, 14), 10.0f + c.runs) << c.what;
        } else {
            EXPECT_FLOAT_EQ(LayerValue(0, 14), 0.0f) << c.what;
        }
    }
}

TEST(FadeTypeMenus, NameEveryFadeTypeInMenuOrderAsTheFadesKnowThem) {
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetCueFadeTypeKeysAutoInit(0, &count);
    const int32_t order[] = {0, 1, 2, 3, 20, 21, 4, 5, 6, 7, 8, 30, 52, 100};
    ASSERT_EQ(count, std::size(order));
    for (unsigned long i = 0; i < count; ++i) {
        EXPECT_EQ(rows[i].value, order[i]) << i;
        // The stored text is the one the fade engine names the type by.
        ASSERT_NE(GetFadeTypeName(rows[i].value), nullptr) << rows[i].value;
        EXPECT_STREQ(rows[i].keyText, GetFadeTypeName(rows[i].value));
        EXPECT_EQ((rows[i].flags & kAttrKeyDefault) != 0, i == 0) << "only \"Off\" is the default";
    }
    const std::vector<AttributeMenuItem> items = AttributeKeysMenuItems(rows, count);
    ASSERT_EQ(items.size(), count);
    EXPECT_EQ(items.back().text, "Fade Repeat");
    EXPECT_EQ(GetAtributeKeyFromKeyString(rows, count, "Fade repeat")->value, 100);

    // Parameters that can only snap get the two-row menu; the editor picks it by the row's flag.
    struct Case {
        int32_t kind, parameter;
        unsigned long rows;
    };
    const Case cases[] = {{kCueEditMix, 120, 2}, {kCueEditMix, 200, 2}, {kCueEditMix, 102, 14},
                          {kCueEditLayer, 7, 14}, {kCueEditLayer, 999, 14}};
    for (const Case& c : cases) {
        unsigned long n = 0;
        const PREFS_ATTRIBUTE_KEY_VALUE* menu = CueFadeTypeMenuFor(c.kind, c.parameter)(0, &n);
        EXPECT_EQ(n, c.rows) << c.parameter;
        EXPECT_STREQ(menu[n - 1].menuText, n == 2 ? "Snap" : "Fade Repeat") << c.parameter;
    }
}

class PresetFile : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLayers();
        ResetPresetStore();
        ResetPreferencesStore();
        SetApplicationFolders((dir.path() / "app").string());
        std::filesystem::create_directories(dir.path() / "app");
    }
    void TearDown() override { ResetPreferencesStore(); }
    orvtest::TempDir dir;
};

TEST_F(PresetFile, SurvivesARestartWithItsKeyForms) {
    ONEORVANE_PRESET* p = GetOrvanePreset(12);
    SetOrvaneIIIPresetName(12, "Blue wash & <more>");
    auto& layer = p->layers[3].entries;
    layer[0] = ONEORVANEIIICUEPARAMETER{18, 1, 3.0f, 0, 0, 0, {0, 0}};
    layer[1] = ONEORVANEIIICUEPARAMETER{7, 2, 0.5f, 0, 1.5f, 0, {0.25f, 0}};
    layer[2] = ONEORVANEIIICUEPARAMETER{17, 1, 1.0f, 0, 0, 0, {0, 0}};
    layer[3] = ONEORVANEIIICUEPARAMETER{62, 30, 0.1f, 0.9f, 4.0f, 2.0f, {0, 0}};  // colour FX parameter 4
    layer[4] = ONEORVANEIIICUEPARAMETER{14, 0, 9.0f, 0, 0, 0, {0, 0}};           // "Off": not saved
    layer[5] = ONEORVANEIIICUEPARAMETER{8, 1, 0.0f, 0, 0, 0, {0, 0}};            // all values 0.0
    p->mixes[0].entries[0] = ONEORVANEIIICUEPARAMETER{100, 1, 0.75f, 0, 0, 0, {0, 0}};
    LoadPresetsOnce();
    SaveAllPresets();

    // The file is a property list an outside reader understands.
    const auto file = dir.path() / "app" / "OrvanePresets.txt";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    if (orvtest::HaveProgram("python3")) {
        std::string out;
        ASSERT_EQ(orvtest::RunProgram({"python3", "-c",
                                       "import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
                                       "print(d['012N'], d['000N'], d['012DHf'], d['012DHi'], d['012DHt'], "
                                       "d['00012/003/Layer/ColFXparam/4f'], d['00012/000/Mix/Screen1Top/f'], "
                                       "'012DOf' in d, '012DIf' in d, '012DIi' in d)",
                                       file.string()},
                                      20.0, &out),
                  0);
        EXPECT_EQ(out, "Blue wash & <more> no name 2 0.5 1.5 30 1 False True False\n");
    }

    // A restart: nothing in memory, everything from the file.
    ResetPresetStore();
    ResetPreferencesStore();
    SetApplicationFolders((dir.path() / "app").string());
    LoadPresetsOnce();
    char name[256];
    EXPECT_TRUE(GetOrvaneIIIPresetName(12, name));
    EXPECT_STREQ(name, "Blue wash & <more>");
    EXPECT_TRUE(GetOrvaneIIIPresetName(0, name));
    EXPECT_STREQ(name, "no name");
    const auto& back = GetOrvanePreset(12)->layers[3].entries;
    // Packed by ascending parameter number whatever the saved order.
    EXPECT_EQ(back[0].parameterNumber, 7);
    EXPECT_EQ(back[0].fadeType, 2);
    EXPECT_FLOAT_EQ(back[0].value, 0.5f);
    EXPECT_FLOAT_EQ(back[0].seconds, 1.5f);
    EXPECT_FLOAT_EQ(back[0].extra[0], 0.25f);
    EXPECT_EQ(back[1].parameterNumber, 8);
    EXPECT_FLOAT_EQ(back[1].value, 0.0f);
    EXPECT_EQ(back[2].parameterNumber, 17);
    EXPECT_EQ(back[3].parameterNumber, 18);
    EXPECT_FLOAT_EQ(back[3].value, 3.0f);
    EXPECT_EQ(back[4].parameterNumber, 62);
    EXPECT_EQ(back[4].fadeType, 30);
    EXPECT_FLOAT_EQ(back[4].option, 2.0f);
    EXPECT_EQ(back[5].parameterNumber, 0);  // the "Off" entry was not saved
    EXPECT_TRUE(hasPresetLayerGotData(12, 3));
    // Only the two blocks that hold entries were made by the load.
    int made = 0;
    for (unsigned long i = 0; i < static_cast<unsigned long>(kNumPresets); ++i)
        made += GetOrvanePreset(i)->layers.made() + GetOrvanePreset(i)->mixes.made();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(GetOrvanePreset(12)->mixes[0].entries[0].parameterNumber, 100);
    EXPECT_FLOAT_EQ(GetOrvanePreset(12)->mixes[0].entries[0].value, 0.75f);
}

// The load reads the file piece by piece straight into the table: nothing of the file stays in
// the preference store (a show's 800 presets are hundreds of thousands of keys), keys in any
// order give the same presets, a value key without its fade-type key makes no entry and no
// block, and a file that is not UTF-8 has its names read as Mac OS Roman.
TEST_F(PresetFile, TheLoadReadsTheFileInPiecesAndKeepsNoCopyOfIt) {
    const char* file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>012DHi</key><real>0.5</real>\n"     // before its fade type key
        "\t<key>012N</key><string>Caf\x8E</string>\n"  // Mac OS Roman e acute
        "\t<key>012DSf</key><integer>1</integer>\n"
        "\t<key>012DHf</key><integer>2</integer>\n"
        "\t<key>012DHt</key><real>1.5</real>\n"
        "\t<key>012DSi</key><real>3</real>\n"
        "\t<key>020AHi</key><real>9</real>\n"       // no fade type key: nothing
        "\t<key>00012/000/Mix/Screen1Top/f</key><integer>1</integer>\n"
        "\t<key>00012/000/Mix/Screen1Top/i</key><real>0.75</real>\n"
        "\t<key>unrelated</key><array><string>x</string></array>\n"
        "</dict>\n</plist>\n";
    orvtest::WriteFile(dir.path() / "app" / "OrvanePresets.txt", file);
    LoadPresetsOnce();
    char name[256] = "";
    EXPECT_TRUE(GetOrvaneIIIPresetName(12, name));
    EXPECT_STREQ(name, "Caf\xC3\xA9");
    const auto& layer = GetOrvanePreset(12)->layers[3].entries;
    EXPECT_EQ(layer[0].parameterNumber, 7);  // H: packed in parameter order
    EXPECT_EQ(layer[0].fadeType, 2);
    EXPECT_FLOAT_EQ(layer[0].value, 0.5f);
    EXPECT_FLOAT_EQ(layer[0].seconds, 1.5f);
    EXPECT_EQ(layer[1].parameterNumber, 18);  // S
    EXPECT_FLOAT_EQ(layer[1].value, 3.0f);
    EXPECT_EQ(layer[2].parameterNumber, 0);
    EXPECT_FLOAT_EQ(GetOrvanePreset(12)->mixes[0].entries[0].value, 0.75f);
    EXPECT_EQ(GetOrvanePreset(20)->layers.find(0), nullptr) << "a value key alone makes no block";
    int made = 0;
    for (unsigned long i = 0; i < static_cast<unsigned long>(kNumPresets); ++i)
        made += GetOrvanePreset(i)->layers.made() + GetOrvanePreset(i)->mixes.made();
    EXPECT_EQ(made, 2);

    // The store holds no copy of the file's keys; a save writes the whole table again.
    char stored[256] = "";
    EXPECT_FALSE(GetCStringPreferences(kPrefsPresets, "012N", stored, sizeof stored - 1));
    SaveAllPresets();
    const std::string saved = orvtest::ReadFile(dir.path() / "app" / "OrvanePresets.txt");
    EXPECT_NE(saved.find("<string>Caf\xC3\xA9</string>"), std::string::npos);
    EXPECT_NE(saved.find("<key>012DHt</key>"), std::string::npos);
    EXPECT_EQ(saved.find("020AHi"), std::string::npos);
}

TEST_F(PresetFile, TheMediaServerDeviceSavesThemWithItsSettings) {
    RegisterLibrary();
    EngineMediaServer().SaveAllPresets();  // never read: the stored presets are not replaced
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "app" / "OrvanePresets.txt"));
    EngineMediaServer().MakeOrvIIIFilelistWindow();
    SetOrvaneIIIPresetName(5, "Saved with the layers");
    EngineMediaServer().SaveAllPresets();
    const std::string text = orvtest::ReadFile(dir.path() / "app" / "OrvanePresets.txt");
    EXPECT_NE(text.find("<string>Saved with the layers</string>"), std::string::npos);
}

TEST_F(PresetFile, MissingOrDamagedFileLeavesPresetsEmpty) {
    orvtest::WriteFile(dir.path() / "app" / "OrvanePresets.txt", "<plist><dict><key>000N</key>");
    LoadPresetsOnce();
    char name[256];
    EXPECT_FALSE(GetOrvaneIIIPresetName(0, name));
    EXPECT_FALSE(hasThisPresetGotAnyData(0));
}

TEST_F(PresetFile, TheFileMenuLoadsAndSavesTheFileOnDisk) {
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetPresetFileMenuKeysAutoInit(0, &count);
    const std::vector<AttributeMenuItem> items = AttributeKeysMenuItems(rows, count);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "Off");
    EXPECT_EQ(items[1].text, "load file 1");
    EXPECT_FALSE(items[2].enabled);  // the separator
    EXPECT_EQ(items[3].text, "save file 1");
    EXPECT_STREQ(GetAtributeKeyFromValue(rows, count, 0)->keyText, "none");

    LoadPresetsOnce();
    const auto file = dir.path() / "app" / "OrvanePresets.txt";
    SetOrvaneIIIPresetName(3, "Saved");
    struct Case {
        const char* what;
        int32_t value;  // as the menu answers it
        const char* nameInMemoryBefore;
        const char* nameAfter;
        bool fileHasSaved;
    };
    const Case cases[] = {
        {"Off", 0, "Saved", "Saved", false},
        {"separator", 1000, "Saved", "Saved", false},
        {"save file 1", 50, "Saved", "Saved", true},
        {"load file 1 brings back what was saved", 10, "Changed since", "Saved", true},
    };
    for (const Case& c : cases) {
        SetOrvaneIIIPresetName(3, c.nameInMemoryBefore);
        DoPresetFileMenu(c.value);
        char name[256] = "";
        GetOrvaneIIIPresetName(3, name);
        EXPECT_STREQ(name, c.nameAfter) << c.what;
        EXPECT_EQ(std::filesystem::exists(file) && orvtest::ReadFile(file).find("<string>Saved</string>") != std::string::npos,
                  c.fileHasSaved)
            << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "app" / "presets"));

    // With saving to disk off, a save reaches only the store's memory: "load file 1" still
    // brings back what the file on disk holds.
    SavePresetMode(2, 0);
    SetOrvaneIIIPresetName(3, "Only in memory");
    SaveAllPresets();
    DoPresetFileMenu(10);
    char name[256] = "";
    GetOrvaneIIIPresetName(3, name);
    EXPECT_STREQ(name, "Saved");
    SavePresetMode(2, 1);
    // A damaged file changes nothing.
    orvtest::WriteFile(file, "<plist><dict><key>003N</key>");
    SetOrvaneIIIPresetName(3, "Kept");
    DoPresetFileMenu(10);
    GetOrvaneIIIPresetName(3, name);
    EXPECT_STREQ(name, "Kept");
}

// What the stand-in for the cue editor's dialog does, and how it closes.
bool gDialogAnswer = false;
std::string gDialogTitle;
size_t gDialogRows = 0;
bool EditInTheDialog() {
    gDialogTitle = GetCueEditWindowTitle();
    gDialogRows = GetCueEditParameterList().size();
    ONEORVANEIIICUEPARAMETER* x = FindListParameter(GetEditPreset(), 1, kCueEditLayer, 14);
    if (x != nullptr) x->value = 0.9f;
    return gDialogAnswer;
}

TEST_F(PresetFile, TheEditCommandEditsACopyThatOkWritesBackAndSaves) {
    LoadPresetsOnce();
    SetCueEditDialogForTests(&EditInTheDialog);
    const auto file = dir.path() / "app" / "OrvanePresets.txt";
    struct Case {
        const char* what;
        int16_t layer;
        bool ok;
        bool dialogRuns;
        float valueAfter;
    };
    const Case cases[] = {
        {"Cancel", 1, false, true, 0.3f},
        {"OK", 1, true, true, 0.9f},
        {"layer 33", 32, true, false, 0.3f},
    };
    for (const Case& c : cases) {
        GetOrvanePreset(5)->layers[1].entries[0] = ONEORVANEIIICUEPARAMETER{14, 1, 0.3f, 0, 0, 0, {0, 0}};
        gDialogAnswer = c.ok;
        gDialogTitle.clear();
        gDialogRows = 0;
        std::filesystem::remove(file);
        RunOrvanePresetCommand(kPresetCmdEdit, 5, c.layer, nullptr);
        EXPECT_EQ(!gDialogTitle.empty(), c.dialogRuns) << c.what;
        EXPECT_FALSE(CueEditorOpen()) << c.what;
        EXPECT_FLOAT_EQ(GetOrvanePreset(5)->layers[1].entries[0].value, c.valueAfter) << c.what;
        EXPECT_EQ(std::filesystem::exists(file), c.ok && c.dialogRuns) << c.what << ": OK saves all presets";
        if (!c.dialogRuns) continue;
        EXPECT_EQ(gDialogTitle, "Edit Preset 6  ---- Layer 2") << c.what;
        EXPECT_GT(gDialogRows, 10u) << c.what;
        // The copy also lists the parameters the preset lacked, not applied ("Off").
        const ONEORVANEIIICUEPARAMETER* intensity = FindListParameter(GetEditPreset(), 1, kCueEditLayer, 7);
        ASSERT_NE(intensity, nullptr) << c.what;
        EXPECT_EQ(intensity->fadeType, 0) << c.what;
    }
    // As shipped, the dialog is not there yet: the command opens and closes the editor unchanged.
    SetCueEditDialogForTests(nullptr);
    RunOrvanePresetCommand(kPresetCmdEdit, 5, 1, nullptr);
    EXPECT_FALSE(CueEditorOpen());
    EXPECT_FLOAT_EQ(GetOrvanePreset(5)->layers[1].entries[0].value, 0.3f);
}

}  // namespace
