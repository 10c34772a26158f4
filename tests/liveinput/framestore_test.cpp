// The frame store: creation and its size fallback, record-head sequences by play mode, the frame
// clock, one recording per layer or mix source per output frame, following the record head, and
// the source table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/render.h"
#include "liveinput/framestore.h"
#include "video_world.h"

namespace orv {
namespace {

// Control layers, whose geometry is 88, take their source, play mode, window and record head from
// numbered layer parameters. A call to RecordVideoInputFrame moves the head, and the tests read it
// back from slot 37 or look at the entry beneath it. The store has no entries until Create turns
// it on, so tests that need pictures call that first. Output 0's frame counter is set by hand
// because it decides whether a layer or mix source may be recorded again and how the panel colours
// its labels.
constexpr int kSpeed = 1, kGeo = 13, kMode = 16, kIn = 30, kOut = 31, kFX1 = 35, kFX2 = 36, kFrame = 37;

// Layers, output and store are program-wide state, so both SetUp and TearDown zero all 32 layers;
// a control layer left at geometry 88 would go on recording in the next test.
class FrameStore : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameStoreForTest();
        world_ = std::make_unique<orvtest::VideoWorld>(1);
        for (int l = 0; l < 32; ++l)
            for (auto& p : GetGLMovie(l)->parameters) p.value = 0;
        // A fixed starting frame: tests step on from 100 by hand, and ages such as "recorded three
        // frames ago" are counted from it.
        GetGLOutput(0)->frameCounter = 100;
    }
    void TearDown() override {
        for (int l = 0; l < 32; ++l)
            for (auto& p : GetGLMovie(l)->parameters) p.value = 0;
        ResetFrameStoreForTest();
        world_.reset();
    }
    // Fatal assertions in a helper leave only the helper, so after a failure here the calling test
    // still runs on.
    static void Create() {
        FrameStoreMode(2, 1);
        ASSERT_EQ(InitializeVideoInputRecordPBuffers(), 0);
        // Initialising also answers 0 when the store is disabled, so the entry count is what
        // proves that the store exists.
        ASSERT_EQ(GetInputRecordFrameCount(), 120u);
    }
    // Speed is left alone and stays 0 from SetUp, which advances the head on every pass. In and
    // Out both 0 select the whole store.
    static ONEGLMOVIE* Control(int layer, int source, int mode, int in, int out, int frame) {
        ONEGLMOVIE* m = GetGLMovie(layer);
        m->parameters[kGeo].value = 88;
        m->parameters[kFX1].value = static_cast<float>(source);
        m->parameters[kMode].value = static_cast<float>(mode);
        m->parameters[kIn].value = static_cast<float>(in);
        m->parameters[kOut].value = static_cast<float>(out);
        m->parameters[kFrame].value = static_cast<float>(frame);
        return m;
    }
    static int Frame(int layer) { return static_cast<int>(GetGLMovie(layer)->parameters[kFrame].value.load()); }
    std::unique_ptr<orvtest::VideoWorld> world_;
};

TEST_F(FrameStore, DisabledOrFallingBackToTheSmallestSize) {
    EXPECT_EQ(InitializeVideoInputRecordPBuffers(), 0);
    EXPECT_EQ(GetInputRecordFrameCount(), 0u);  // off by default
    EXPECT_EQ(GetVideoInputRecordFrame(0), nullptr);

    // The settings as the preference dialog stores them; 1920x1080 needs more video memory than
    // this renderer reports.
    SaveCStringPreferences(kPrefsSettings, "Framestore/Enable", "ON");
    SaveCStringPreferences(kPrefsSettings, "Framestore/sizes", "1920x1080_30");
    InitializeVideoInputRecordPBuffers();
    int32_t w = 0, h = 0, n = 0;
    ASSERT_TRUE(GetFrameStoreInfo(&w, &h, &n));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(n, 120);
    // The fallback also changes the size setting itself: it now reads 0, no longer the size saved
    // above.
    EXPECT_EQ(FrameStoreSizeMode(1, 0), 0);
    EXPECT_EQ(FrameStoreMode(5, 0), 1);
    EXPECT_EQ(FrameStoreMode(9, 0), 0);
    unsigned long rows = 0;
    GetVideoInputRecordKeysAutoInit(0, &rows);
    EXPECT_EQ(rows, 7u);
}

// The head moves before the picture is stored, so a pass starting at 0 fills entry 1. These passes
// name video buffer 0 directly and all advance although the output frame counter stays at 100.
TEST_F(FrameStore, RecordHeadSequencesByPlayMode) {
    Create();
    struct Case {
        const char* what;
        // Passes must not exceed the length of heads, which is indexed by pass.
        int mode, in, out, frame, passes;
        std::vector<int> heads;  // Frame after each pass
    };
    // Out is exclusive: in the window 10 to 20 the reverse loop goes from 10 to 19. With Out 0 the
    // end is the store's 120 entries, so 119 is followed by 0. Out 500 lies past the store, so the
    // head at 119 finds no entry 120 and stays, without wrapping to In.
    const Case cases[] = {
        {"loop forward, whole store", 2, 0, 0, 0, 4, {1, 2, 3, 4}},
        {"loop forward wraps at the store's end", 2, 0, 0, 118, 3, {119, 0, 1}},
        {"loop reverse to Out - 1", 3, 10, 20, 15, 7, {14, 13, 12, 11, 10, 19, 18}},
        {"in frame: inert", 0, 0, 0, 7, 2, {7, 7}},
        {"out frame: inert", 1, 0, 0, 7, 2, {7, 7}},
        {"forward past the count stops", 2, 118, 500, 119, 2, {119, 119}},
    };
    for (const Case& c : cases) {
        Control(0, 0, c.mode, c.in, c.out, c.frame);
        for (int k = 0; k < c.passes; ++k) {
            RecordVideoInputFrame(nullptr, 0);
            EXPECT_EQ(Frame(0), c.heads[static_cast<size_t>(k)]) << c.what << " pass " << k;
        }
    }
    // Another video buffer than the source records nothing.
    Control(0, 3, 2, 0, 0, 5);
    RecordVideoInputFrame(nullptr, 0);
    EXPECT_EQ(Frame(0), 5);
}

TEST_F(FrameStore, FrameClockBySpeed) {
    Create();
    ONEGLMOVIE* m = Control(0, 0, 2, 0, 0, 0);
    struct Case {
        int speed, passes, advanced;
    };
    // Speed 0 runs at full rate like 255, speed 1 holds the head still, and 66 advances on 4 of 8
    // passes. The head carries over between cases (0, 5, 10, 14) and stays far below the wrap at
    // 120, which keeps the plain difference valid.
    for (const Case& c : {Case{1, 5, 0}, Case{0, 5, 5}, Case{255, 5, 5}, Case{66, 8, 4}}) {
        m->parameters[kSpeed].value = static_cast<float>(c.speed);
        const int before = Frame(0);
        for (int k = 0; k < c.passes; ++k) RecordVideoInputFrame(nullptr, 0);
        EXPECT_EQ(Frame(0) - before, c.advanced) << "speed " << c.speed;
    }
}

TEST_F(FrameStore, OneRecordingPerLayerOrMixSourcePerOutputFrame) {
    Create();
    Control(0, 25, 2, 0, 0, 0);  // layer 6
    Control(1, 25, 2, 0, 0, 50);
    // Index -1 is the pass for layer and mix sources. Source values count from 20 for layers, so
    // 25 is layer 6. Both controls want it, and the lower layer gets it.
    RecordVideoInputFrame(nullptr, -1);
    EXPECT_EQ(FrameStoreRecordings(), 1u);
    EXPECT_EQ(Frame(0), 1);
    EXPECT_EQ(Frame(1), 50);  // its clock ran; the source was taken this frame
    RecordVideoInputFrame(nullptr, -1);
    EXPECT_EQ(FrameStoreRecordings(), 1u);
    // A new output frame frees the source again. The recordings count is a running total, so it
    // goes from 1 to 2.
    GetGLOutput(0)->frameCounter = 101;
    RecordVideoInputFrame(nullptr, -1);
    EXPECT_EQ(FrameStoreRecordings(), 2u);
    const FRAMESTORE_ENTRY* e = GetVideoInputRecordFrame(2);
    ASSERT_NE(e, nullptr);
    // Layers are stored one-based here: layer index 0 moved its head from 1 to 2 and signs entry 2
    // as 1.
    EXPECT_EQ(e->recordedBy, 1);
    EXPECT_EQ(e->recordedAt, 101u);

    // Layer 6 and mix 6 are separate sources.
    Control(1, 86, 2, 0, 0, 50);
    GetGLOutput(0)->frameCounter = 102;
    RecordVideoInputFrame(nullptr, -1);
    EXPECT_EQ(FrameStoreRecordings(), 3u);  // the mix gives no picture here: only the layer records
    EXPECT_EQ(Frame(0), 3);
    // Sources outside every range record nothing.
    Control(0, 200, 2, 0, 0, 9);
    Control(1, -5, 2, 0, 0, 9);
    GetGLOutput(0)->frameCounter = 103;
    RecordVideoInputFrame(nullptr, -1);
    EXPECT_EQ(Frame(0), 9);
    EXPECT_EQ(Frame(1), 9);
}

// No recording pass is needed: the search reads the control layer's parameters as they stand. Head
// 30 lies within 20 to 40 and is found, while 50 is not.
TEST_F(FrameStore, PlaybackFollowsARecordingHeadInsideItsWindow) {
    Create();
    Control(0, 0, 2, 0, 0, 30);
    ONEGLMOVIE* play = GetGLMovie(3);
    play->parameters[kGeo].value = 80;
    play->parameters[kIn].value = 20;
    play->parameters[kOut].value = 40;
    uint32_t f = 0;
    EXPECT_TRUE(FindCurrentRecordFrameOnControlChannel(play, &f));
    EXPECT_EQ(f, 30u);
    GetGLMovie(0)->parameters[kFrame].value = 50;
    EXPECT_FALSE(FindCurrentRecordFrameOnControlChannel(play, &f));
    // The head goes back inside the window, so only the inert play mode can cause the refusal.
    GetGLMovie(0)->parameters[kMode].value = 1;
    GetGLMovie(0)->parameters[kFrame].value = 30;
    EXPECT_FALSE(FindCurrentRecordFrameOnControlChannel(play, &f));  // not recording
}

TEST_F(FrameStore, SourceTableTextsAndHelp) {
    SetMaxActiveVideoInputs(2, 4);
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetFrameStoreSourceKeysAutoInit(0, &n);
    // Row numbers and source values differ: with four inputs active, row 4 is the first layer
    // (value 20) and row 36 the first mix (value 80). Mix 32 therefore has value 80 + 31 = 111.
    ASSERT_EQ(n, 4u + 32u + 32u);
    EXPECT_STREQ(rows[0].menuText, "Video Input 1");
    EXPECT_EQ(rows[4].value, 20);
    EXPECT_STREQ(rows[4].menuText, "Layer 1");
    EXPECT_STREQ(rows[36].menuText, "Mix 1");
    EXPECT_EQ(rows[36].value, 80);
    char text[64] = "x";
    ONEGLMOVIE* m = Control(0, 81, 2, 0, 0, 0);
    GetFramestoreControlExtendedInformation(5, m, text, nullptr);
    EXPECT_STREQ(text, "Mix 2");
    m->parameters[kFX1].value = 500;
    GetFramestoreControlExtendedInformation(5, m, text, nullptr);
    EXPECT_STREQ(text, "");
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    WriteVisFXFramestoreControlHTML(0, f, 0);
    // The stream's buffer and size are only dependable after a flush or close, so the string is
    // built after this; the buffer then belongs to the caller and needs free.
    std::fclose(f);
    const std::string html(buffer, size);
    std::free(buffer);
    EXPECT_NE(html.find("<p>FX1 - source</p>"), std::string::npos);
    EXPECT_NE(html.find("Video Input 4 - 3"), std::string::npos);
    EXPECT_NE(html.find("Mix 32 - 111"), std::string::npos);
}

}  // namespace
}  // namespace orv

#include "liveinput/framestore_panel.h"

namespace orv {
namespace {

TEST_F(FrameStore, PanelOfADisabledStore) {
    ResetFrameStorePanelForTest();
    const FS_PANEL p = BuildFrameStorePanel(400, 300);
    EXPECT_EQ(p.disabled, "Framestore Disabled");
    EXPECT_TRUE(p.header.empty());
    EXPECT_TRUE(p.cells.empty());
    EXPECT_EQ(p.rows, 1);
    EXPECT_EQ(p.gridWidth, 384);
    EXPECT_EQ(p.gridHeight, 238);
}

TEST_F(FrameStore, PanelGridRecordersAndPlayers) {
    Create();
    ResetFrameStorePanelForTest();
    FS_PANEL p = BuildFrameStorePanel(400, 300);
    EXPECT_EQ(p.header, "320 x 240 120 frames 36MB");
    // Seven frames to a row: 120 frames need 18 rows, the last holding a single frame. Seven rows
    // show at once, hence 49 cells.
    EXPECT_EQ(p.rows, 18);
    ASSERT_EQ(p.cells.size(), 49u);
    EXPECT_EQ(p.cells[0].frame, 0);
    EXPECT_GT(p.cells[0].y, p.cells[7].y);  // the first frames fill the top row

    HUDClickEditFrameBufferControlFX(kFrameStoreScrollerClick, 11, 0);
    p = BuildFrameStorePanel(400, 300);
    EXPECT_EQ(p.scroll, 11);
    ASSERT_FALSE(p.cells.empty());
    EXPECT_EQ(p.cells.back().frame, 119);
    // Scrolled by 11 rows, the grid starts at frame 11 * 7 = 77 and ends with the store, leaving
    // 43 cells.
    EXPECT_EQ(p.cells.size(), 120u - 77u);
    HUDClickEditFrameBufferControlFX(kFrameStoreScrollerClick, 40, 0);
    EXPECT_EQ(BuildFrameStorePanel(400, 300).scroll, 11);  // clamped to rows - 7
    // The scroll position outlives each build, and the checks below need cell index and frame
    // number to agree again.
    HUDClickEditFrameBufferControlFX(kFrameStoreScrollerClick, 0, 0);

    // Frame 1 recorded by layer 3 now; frame 0 shown by layers 1 and 5.
    Control(2, 0, 2, 0, 0, 0);
    RecordVideoInputFrame(nullptr, 0);
    FRAMESTORE_ENTRY* e0 = GetVideoInputRecordFrame(0);
    e0->shownAt[0] = e0->shownAt[4] = 100;
    struct Case {
        uint32_t frameCount;
        uint32_t fill;
    };
    // The entry was recorded at frame 100. The recorder's label keeps its first colour at ages 0
    // and 2 and changes at age 3.
    for (const Case& c : {Case{100, 0xFF0000FFu}, Case{102, 0xFF0000FFu}, Case{103, 0x001919B2u}}) {
        GetGLOutput(0)->frameCounter = c.frameCount;
        p = BuildFrameStorePanel(400, 300);
        const FS_PANEL_CELL& cell = p.cells[1];
        ASSERT_EQ(cell.labels.size(), 2u);
        EXPECT_EQ(cell.labels[0].text, "  1");
        EXPECT_EQ(cell.labels[1].text, "  3");
        EXPECT_EQ(cell.labels[1].fillColour, c.fill) << c.frameCount;
    }
    GetGLOutput(0)->frameCounter = 101;
    p = BuildFrameStorePanel(400, 300);
    ASSERT_EQ(p.cells[0].labels.size(), 3u);
    EXPECT_EQ(p.cells[0].labels[1].text, "1");
    EXPECT_EQ(p.cells[0].labels[2].text, "5");
    // Player labels sit side by side in the order listed, 15 apart, with no gap for the layers
    // between 1 and 5.
    EXPECT_EQ(p.cells[0].labels[2].x - p.cells[0].labels[1].x, 15);
    EXPECT_EQ(p.cells[0].labels[2].fillColour, 0x19FF00FFu);
}

}  // namespace
}  // namespace orv
