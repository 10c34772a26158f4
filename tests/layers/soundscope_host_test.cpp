// The built sound-visualiser plug-in as the host sees it: its interface, its eleven effects,
// its messages and what its draw entry answers, and the names it exports.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/visualfx_host.h"
#include "layers/geometry_fx.h"
#include "support/engine_test_support.h"
#include "support/test_support.h"

namespace {

using namespace orv;

std::string SoundscopePath() { return (orvtest::BinaryDir() / "src" / "Finished plugins UB" / "soundscope.so").string(); }

int gInstalls = 0;
int32_t CountInstall(void*, void (*)(void*)) { return ++gInstalls; }

class SoundscopeHost : public ::testing::Test {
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

TEST_F(SoundscopeHost, ElevenEffectsMessagesAndDraw) {
    ASSERT_TRUE(LoadVisualFXPluginFile(SoundscopePath())) << SoundscopePath();
    const ONE_EXTERNAL_PLUGIN* p = GetExternalPlugin(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->initResult, 0);
    EXPECT_EQ(p->optionsDialog, nullptr);
    EXPECT_EQ(p->threadTick, nullptr);
    EXPECT_EQ(p->midiInput, nullptr);

    struct Row {
        int id;
        const char *name, *label1, *label2;
    };
    const Row rows[] = {
        {220, "Channel Waveform", "Channel", "Thickness"},
        {221, "Channel FFT 1", "Channel", "Param "},
        {222, "Channel Waterfall 1", "Channel", "Param "},
        {223, "Channel EQ Blobs 1", "Channel", "Param "},
        {224, "Channel EQ Bands 1", "Channel", "Param "},
        {225, "Channel Vectorscope 1", "Channel", "Param "},
        {226, "Channel Round sound 1", "Channel", "Param "},
        {227, "Channel Bands with texture", "Channel", "Resolution "},
        {228, "One Channel Level", "Channel", "Param "},
        {229, "All Channel Levels", "Param ", "Param "},
        {230, "Channel Bands with Sine Wave", "Channel", "Thickness "},
    };
    const VISUALFX_PLUGIN_DEF* d = p->definitions;
    for (const Row& r : rows) {
        EXPECT_EQ(d->fileCode, 0x70673031u);  // 'pg01'
        EXPECT_EQ(d->magic, VISUALFX_DEF_MAGIC);
        EXPECT_EQ(d->kind, 2u);
        EXPECT_EQ(d->flags, 1u);
        EXPECT_EQ(d->pluginCode, 0x54664931u);  // 'TfI1'
        EXPECT_EQ(d->fxId, r.id);
        EXPECT_EQ(d->reserved, 0);
        EXPECT_STREQ(d->name, r.name);
        EXPECT_STREQ(d->label1, r.label1);
        EXPECT_STREQ(d->label2, r.label2);
        EXPECT_STREQ(d->versionText, "0.7B");
        EXPECT_STREQ(d->dateText, "Apr 12 2008");
        EXPECT_NE(d->makerText, nullptr);
        EXPECT_NE(d->noticeText, nullptr);
        ++d;
    }
    // The zero entry ends the scan.
    const VISUALFX_PLUGIN_DEF zero{};
    EXPECT_EQ(std::memcmp(d, &zero, sizeof zero), 0);

    // Its rows join the geometry table under their names.
    SetUpGeometryLookup();
    for (const Row& r : rows) EXPECT_STREQ(GetGeometryPluginName(0, static_cast<int16_t>(r.id)), r.name) << r.id;

    // 8192 leaves the block as it came and answers 0.
    std::vector<uint8_t> info(sizeof(VISUALFX_PARAMETER_INFO_BLOCK), 0xA5);
    const std::vector<uint8_t> before = info;
    EXPECT_EQ(p->messages(VISUALFX_MESSAGE_PARAMETER_INFO, info.data(), nullptr), 0);
    EXPECT_EQ(info, before);
    EXPECT_FALSE(GetVisualFXPluginParameterInfo(p, info.data()));
    // A second 4096 does nothing: the sound procedure is not installed again.
    VISUALFX_HOST_FUNCTIONS host{};
    host.InstallTheExternalDefaultSoundInputProcessingProc = &CountInstall;
    EXPECT_EQ(p->messages(VISUALFX_MESSAGE_START, nullptr, &host), 0);
    EXPECT_EQ(gInstalls, 0);
    EXPECT_EQ(p->messages(12345, nullptr, nullptr), 0);

    // FX ids outside the table draw nothing and answer 1 (no GL context is current here, so any
    // drawing would fail).
    VISUALFX_PLUGIN_DRAW_BLOCK block{};
    for (int16_t id : {int16_t{219}, int16_t{231}, int16_t{0}, int16_t{-1}}) {
        block.geometryFxId = id;
        EXPECT_EQ(p->draw(&block), 1) << id;
    }
    EXPECT_EQ(p->draw(nullptr), 1);
}

// The plug-in shows the host its four entry points and nothing else.
TEST(SoundscopeExports, FourNamesOnly) {
    std::string out;
    ASSERT_EQ(orvtest::RunProgram({"nm", "-D", "--defined-only", SoundscopePath()}, 60, &out), 0) << out;
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string address, kind, name;
        if (f >> address >> kind >> name) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"VisualFXPlugin_Definitions", "VisualFXPlugin_Draw",
                                               "VisualFXPlugin_Interface", "VisualFXPlugin_Messages"}))
        << out;
}

}  // namespace
