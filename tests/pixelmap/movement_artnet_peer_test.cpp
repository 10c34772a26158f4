// A movement fixture steered by the "ML movement" layer FX, as the program wires them, seen from
// outside: OLA's daemon (its Art-Net plug-in, in a network namespace holding only a loopback
// interface) records universe 0, and the fixture's two channels carry the FX's gain and shift.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "control/artnet.h"
#include "devices/framework/device_table.h"
#include "engine/layer.h"
#include "layers/geometry_fx.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap_world.h"
#include "support/olad_peer.h"
#include "support/test_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// A two-pixel fixture whose channels are the movement levels of its pixels: x, then y.
const char* kMoverKinds = R"(<?xml version="1.0"?>
<FixtureTypes>
  <Fixture menuname="Mover X" excelexportid="MOVERX" uniqueid="MOVX" pixelwidth="2" pixelheight="1" channelcount="2" output="HALVEK_MOVEX" orientation="BOTTOMLEFT"/>
</FixtureTypes>
)";

constexpr int32_t kMoverKind = ('M' << 24) | ('O' << 16) | ('V' << 8) | 'X';
constexpr int kChannel = 20;  // the fixture's first channel (0-based) in universe 0
constexpr int kX = 200, kY = 60;

class MovementArtNetPeer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = peer.Prepare("orvmover", {"ola_recorder", "ola_patch"});
        if (!why.empty()) GTEST_SKIP() << why;
        const fs::path app = appDir.path() / "app";
        fs::create_directories(app / "Resources");
        orvtest::WriteFile(app / "Resources" / "FixtureTypes.xml", kMoverKinds);
        orvtest::StartPixelMapWorld(app);
        SetUpGeometryLookup();  // as the media-server device's start builds it, with the rows wired
        layer = std::make_unique<ONEGLMOVIE>();
    }

    void TearDown() override {
        ResetGeometryTable();
        orvtest::ClearPixelMapWorld();
        orvtest::RestoreLoopbackOnly();
    }

    // The layer's FX parameters of one group: fixture number, scale x, offset x, scale y, offset y.
    void Group(int group, float id, float sx, float ox, float sy, float oy) {
        static const int first[4][5] = {{35, 36, 44, 45, 46}, {47, 48, 49, 50, 51}, {52, 53, 54, 55, 56}, {57, 58, 59, 60, 61}};
        const float v[5] = {id, sx, ox, sy, oy};
        for (int i = 0; i < 5; ++i) layer->parameters[static_cast<size_t>(first[group - 1][i])].value.store(v[i]);
    }

    // What the program's layer drawing does for a layer whose geometry FX is 136.
    void DrawTheLayer() {
        const ONE_ORVANE_GENPLUGIN* row = GetGeometryLookup(136);
        ASSERT_NE(row, nullptr);
        ASSERT_STREQ(row->name, "ML movement");
        ASSERT_NE(row->drawFunction, nullptr);
        row->drawFunction(layer.get());
    }

    // Universe 0's last levels recorded by ola_recorder over `seconds` while frames are sent.
    std::vector<int> Record(const orvtest::TestCanvas& canvas, int seconds) {
        return orvtest::RecordUniverses(peer, dir.path() / "show.txt", "0", canvas, seconds)[0];
    }
    std::pair<int, int> Mover(const std::vector<int>& levels) const {
        if (levels.size() < static_cast<size_t>(kChannel + 2)) return {-1, -1};
        return {levels[kChannel], levels[kChannel + 1]};
    }

    orvtest::OladPeer peer;
    orvtest::TempDir appDir;
    orvtest::TempDir dir;
    std::unique_ptr<ONEGLMOVIE> layer;
};

TEST_F(MovementArtNetPeer, TheFixturesChannelsFollowTheFXInTheArtNetOlaReceives) {
    ASSERT_TRUE(peer.StartDaemon()) << "olad did not start: " << peer.log();
    std::string out;
    ASSERT_EQ(orvtest::RunProgram(peer.InNs({"ola_patch", "-d", "1", "-p", "0", "-i", "-u", "0"}), 20, &out), 0) << out;
    ASSERT_TRUE(orvtest::StartArtNetNodeInside(peer));
    DEVICE_MESSAGE_ARGS args;
    SendDeviceMessage(kPixelLineDevice, kDeviceMsgLoadSettings, &args);

    // The fixture named "4" (its movement table entry), pixel x at green 150, pixel y (the one
    // above it, at this orientation) at green 100.
    ASSERT_EQ(FindUnitType(kMoverKind)->id, kMoverKind) << "the custom kind was not read";
    orvtest::TestCanvas canvas;
    canvas.Set(kX, kY, 0, 150, 0);
    canvas.Set(kX, kY + 1, 0, 100, 0);
    ONE_EDIT_PIXELUNIT& unit = orvtest::PlaceUnit(0, kMoverKind, kX, kY, 0, 0, kChannel);
    std::snprintf(unit.name, sizeof unit.name, "4");
    ReInitialiseDevicePixelBufferLookup();  // the frame step reads the published copy
    TheDarerIzuza.dmxOutputOn.store(1);
    SetTZOutputMode(2, kTZDMXOUTPUT_SendContinuously);

    // No FX drawn yet: the levels pass as they are.
    EXPECT_EQ(Mover(Record(canvas, 2)), std::make_pair(150, 100)) << "olad log:\n" << peer.log();

    // Group 2 names fixture 4: x doubled about the centre (scale 1), y at a tenth (scale 128)
    // and shifted by +73 (offset 200). Group 1 names another fixture and changes nothing here.
    Group(1, 7, 64, 10, 64, 10);
    Group(2, 4, 1, 0, 128, 200);
    DrawTheLayer();
    // x: 128 + (150 - 128) * 2 = 172; y: -127 + 200 + 128 + (100 - 128) * 0.1 = 198.2.
    EXPECT_EQ(Mover(Record(canvas, 2)), std::make_pair(172, 198)) << "olad log:\n" << peer.log();

    // Fixture numbers that name no fixture (0.9, 21) leave the entry; the last group naming 4 wins.
    Group(1, 0.9f, 64, 10, 64, 10);
    Group(2, 21, 64, 10, 64, 10);
    Group(3, 4, 1, 0, 0, 0);
    Group(4, 4, 128, 0, 0, 0);
    DrawTheLayer();
    // x at a tenth: 128 + 22 * 0.1 = 130.2; y without gain or shift again.
    EXPECT_EQ(Mover(Record(canvas, 2)), std::make_pair(130, 100)) << "olad log:\n" << peer.log();
}

}  // namespace
}  // namespace orv
