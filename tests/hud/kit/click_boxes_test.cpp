// Click boxes of the HUD: what the render task adds, what the main thread finds, and the
// scrollers that the sliders register. No GL context: only the box bookkeeping runs here
// (the slider drawing is read back in click_boxes_gl_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/logs.h"

#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"

namespace {

using namespace orv;

constexpr uint32_t kOwner = 7;

Point At(short h, short v) {
    Point p;
    p.h = h;
    p.v = v;
    return p;
}

// A frame on output 1 with owner kOwner, ended so its boxes become searchable.
struct Frame {
    explicit Frame(int16_t output = 1) : output(output) {
        InitClickBoxDraw(output);
        SetDrawingScreenClickBoxDraw(output, kOwner);
    }
    void Add(CGRect r, int32_t id, int32_t v1 = 0, int32_t v2 = 0) { AddCGRectGLClickBox(&r, id, v1, v2); }
    void End() { EndClickBoxDraw(output); }
    int16_t output;
};

int32_t Hit(int16_t output, uint32_t owner, short h, short v) {
    int32_t id = -1;
    return SearchCurrentClickBoxes(output, owner, At(h, v), &id, nullptr, nullptr, nullptr) ? id : 0;
}

TEST(ClickBoxes, LaterBoxWinsAndOwnersStaySeparate) {
    ResetGLClickBoxClip();
    Frame f;
    f.Add({0, 0, 100, 100}, 1);
    f.Add({50, 50, 100, 100}, 2, 11, 22);
    SetDrawingScreenClickBoxDraw(1, kOwner + 1);
    f.Add({0, 0, 10, 10}, 3);
    f.End();
    EXPECT_EQ(Hit(1, kOwner, 60, 60), 2);   // the overlap: added later
    EXPECT_EQ(Hit(1, kOwner, 10, 10), 1);
    EXPECT_EQ(Hit(1, kOwner + 1, 5, 5), 3);  // another window's box answers only for it
    EXPECT_EQ(Hit(1, kOwner + 1, 60, 60), 0);
    // Left and bottom edges inside, right and top edges outside.
    EXPECT_EQ(Hit(1, kOwner, 0, 0), 1);
    EXPECT_EQ(Hit(1, kOwner, 149, 149), 2);
    EXPECT_EQ(Hit(1, kOwner, 150, 60), 0);
    int32_t id = 0, v1 = 0, v2 = 0;
    CGRect r;
    ASSERT_TRUE(SearchCurrentClickBoxes(1, kOwner, At(120, 120), &id, &v1, &v2, &r));
    EXPECT_EQ(v1, 11);
    EXPECT_EQ(v2, 22);
    EXPECT_EQ(r.width, 100);
    // A miss leaves the outputs as they were.
    id = 99;
    EXPECT_FALSE(SearchCurrentClickBoxes(1, kOwner, At(500, 500), &id, nullptr, nullptr, nullptr));
    EXPECT_EQ(id, 99);
    // Other outputs keep their own sets.
    EXPECT_EQ(Hit(2, kOwner, 60, 60), 0);
}

TEST(ClickBoxes, NegativeSizesAreNormalised) {
    ResetGLClickBoxClip();
    Frame f;
    f.Add({50, 50, -20, -30}, 5);  // covers 30..50 by 20..50
    f.End();
    EXPECT_EQ(Hit(1, kOwner, 35, 25), 5);
    EXPECT_EQ(Hit(1, kOwner, 35, 55), 0);
}

TEST(ClickBoxes, ClipZeroSizeAndZeroIdAreNotStored) {
    Frame f;
    f.Add({0, 0, 0, 50}, 1);   // width 0
    f.Add({0, 0, 50, 50}, 0);  // click id 0
    EXPECT_EQ(GetBuildingClickBoxCount(1), 0);
    const CGRect clip{100, 100, 50, 50};
    SetGLClickBoxClip(&clip);
    f.Add({0, 0, 50, 50}, 2);        // wholly outside
    f.Add({0, 100, 100, 50}, 3);     // touches the clip's left edge only: width 0 once cut
    f.Add({120, 120, 100, 100}, 4);  // half inside: cut to 120..150
    ResetGLClickBoxClip();
    f.Add({300, 300, 10, 10}, 5);  // the clip no longer applies
    f.End();
    EXPECT_EQ(GetBuildingClickBoxCount(1), 2);
    int32_t id = 0;
    CGRect r;
    ASSERT_TRUE(SearchCurrentClickBoxes(1, kOwner, At(130, 130), &id, nullptr, nullptr, &r));
    EXPECT_EQ(id, 4);
    EXPECT_EQ(r.x, 120);
    EXPECT_EQ(r.width, 30);
    EXPECT_EQ(Hit(1, kOwner, 160, 160), 0);
    EXPECT_EQ(Hit(1, kOwner, 305, 305), 5);
}

TEST(ClickBoxes, SearchSeesThePreviousFrameUntilTheEnd) {
    ResetGLClickBoxClip();
    Frame first;
    first.Add({0, 0, 10, 10}, 1);
    first.End();
    Frame second;
    second.Add({0, 0, 10, 10}, 2);
    EXPECT_EQ(Hit(1, kOwner, 5, 5), 1);
    second.End();
    EXPECT_EQ(Hit(1, kOwner, 5, 5), 2);
    // An empty frame empties the published set.
    Frame empty;
    empty.End();
    EXPECT_EQ(Hit(1, kOwner, 5, 5), 0);
}

TEST(ClickBoxes, TheBoxPastTheLimitIsDropped) {
    ResetGLClickBoxClip();
    Frame f;
    for (int32_t i = 0; i < GetMaxClickBoxCount(); ++i) f.Add({0, 0, 10, 10}, 1);
    f.Add({0, 0, 10, 10}, 2);
    f.End();
    EXPECT_EQ(GetBuildingClickBoxCount(1), 15000);
    EXPECT_EQ(Hit(1, kOwner, 5, 5), 1);
}

TEST(ClickBoxes, OutputsPastThreeAreRefused) {
    ResetGLClickBoxClip();
    Frame good;
    good.Add({0, 0, 10, 10}, 1);
    good.End();
    // A refused output makes boxes go nowhere rather than into the last valid output's set.
    InitClickBoxDraw(4);
    CGRect r{0, 0, 10, 10};
    AddCGRectGLClickBox(&r, 9, 0, 0);
    EndClickBoxDraw(4);
    InitClickBoxDraw(-1);
    EXPECT_EQ(GetBuildingClickBoxCount(1), 1);
    EXPECT_FALSE(SearchCurrentClickBoxes(4, kOwner, At(5, 5), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Hit(1, kOwner, 5, 5), 1);
    // Each refusal is one line of the start-up log naming the call and the output.
    const std::vector<std::string> lines = CopyLogLines(findLog(kLogStartup));
    const auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("InitClickBoxDraw refused output 4"), 1);
    EXPECT_EQ(count("EndClickBoxDraw refused output 4"), 1);
    EXPECT_EQ(count("InitClickBoxDraw refused output -1"), 1);
}

// The render task publishes while the main thread searches: every search sees one whole frame.
TEST(ClickBoxes, SearchDuringPublishSeesOneFrame) {
    ResetGLClickBoxClip();
    std::atomic<bool> stop{false};
    std::thread render([&] {
        for (int frame = 0; frame < 300; ++frame) {
            InitClickBoxDraw(3);
            SetDrawingScreenClickBoxDraw(3, kOwner);
            const int32_t id = frame % 2 ? 1 : 2;
            for (int i = 0; i < 2000; ++i) {
                CGRect r{0, 0, 10, 10};
                AddCGRectGLClickBox(&r, id, 0, 0);
            }
            EndClickBoxDraw(3);
        }
        stop = true;
    });
    int mixed = 0;
    while (!stop) {
        const int32_t top = Hit(3, kOwner, 5, 5);
        if (top != 0 && top != 1 && top != 2) ++mixed;
    }
    render.join();
    EXPECT_EQ(mixed, 0);
}

TEST(GLScrollers, SlotsAreKeyedByOwnerAndClickId) {
    ClearGLScrollers();
    int32_t a = 0, b = 0;
    PutScrollerInScrollerArrayForClick(1, 500, 3, 0, 0, 100, 10, &a, 2.0f);
    PutScrollerInScrollerArrayForClick(1, 500, 3, 1, 5, 50, 4, &b, 0.5f);  // refresh, same slot
    PutScrollerInScrollerArrayForClick(2, 500, 3, 0, 0, 10, 1, &a, 1.0f);
    uint32_t flags = 0;
    int32_t minimum = 0, maximum = 0, page = 0;
    float scale = 0;
    int32_t* value = nullptr;
    ASSERT_TRUE(FindScrollerValuesForClick(1, 500, 99, &flags, &minimum, &maximum, &page, &scale, &value));
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(minimum, 5);
    EXPECT_EQ(maximum, 50);
    EXPECT_EQ(page, 4);
    EXPECT_EQ(scale, 0.5f);
    EXPECT_EQ(value, &b);
    EXPECT_TRUE(FindScrollerValuesForClick(2, 500, 0, nullptr, nullptr, &maximum, nullptr, nullptr, nullptr));
    EXPECT_EQ(maximum, 10);
    EXPECT_FALSE(FindScrollerValuesForClick(3, 500, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // 141 slots: the 142nd distinct scroller is not registered.
    ClearGLScrollers();
    for (uint32_t i = 0; i < 142; ++i) PutScrollerInScrollerArrayForClick(i, 1, 0, 0, 0, 1, 0, &a, 0);
    EXPECT_TRUE(FindScrollerValuesForClick(140, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(FindScrollerValuesForClick(141, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // The pressed part.
    GLScroller_buttonFlags(4, 9, 2);
    EXPECT_TRUE(GLScroller_GetIsPartDown(4, 9, 2));
    EXPECT_FALSE(GLScroller_GetIsPartDown(4, 9, 4));
    EXPECT_FALSE(GLScroller_GetIsPartDown(5, 9, 2));
    GLScroller_buttonFlags(4, 9, 0);
    EXPECT_FALSE(GLScroller_GetIsPartDown(4, 9, 0));
    ClearGLScrollers();
}

TEST(GLScrollers, ThumbGeometry) {
    struct Case {
        bool vertical;
        int32_t track, minimum, maximum, page, value;
        float length, offset, scale;
        int32_t valueAfter;
    };
    const Case cases[] = {
        {true, 192, 0, 35, 12, 0, 192.0f * 12 / 35, 0, 192.0f / 35, 0},
        {true, 192, 0, 35, 12, 23, 192.0f * 12 / 35, 192.0f * 23 / 35, 192.0f / 35, 23},
        {true, 192, 0, 35, 12, 30, 192.0f * 12 / 35, 192.0f * 23 / 35, 192.0f / 35, 23},  // clamped to max - page
        {true, 192, 0, 10, 12, 5, 192, 0, 0, 0},              // everything fits: the whole track, value to minimum
        {true, 100, 5, 50, 5, 0, 15, 100.0f * -5 / 45, 100.0f / 45, 0},  // 0 is never clamped
        {true, 100, 0, 1000, 10, 0, 15, 0, 0.1f, 0},          // a thumb never shorter than 15
        {false, 100, 0, 1000, 10, 0, 15, 0, 85.0f / 990, 0},  // horizontal: the thumb's travel per value
        {false, 100, 0, 50, 10, 0, 20, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maximum << "/" << c.page << " value " << c.value);
        int32_t value = c.value;
        const GL_SLIDER_THUMB t = GetGLSliderThumb(c.vertical, c.track, c.minimum, c.maximum, c.page, &value);
        EXPECT_NEAR(t.length, c.length, 1e-3);
        EXPECT_NEAR(t.offset, c.offset, 1e-3);
        EXPECT_NEAR(t.scale, c.scale, 1e-4);
        EXPECT_EQ(value, c.valueAfter);
    }
}

TEST(GLDrawingLayout, FitConstantAspectRatioToRect) {
    struct Case {
        uint32_t flags;
        CGRect bounds, size, expected;
    };
    const Case cases[] = {
        {1, {0, 0, 200, 100}, {0, 0, 100, 100}, {50, 0, 100, 100}},
        {0, {0, 0, 200, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}},
        {1, {10, 20, 100, 200}, {0, 0, 4, 2}, {10, 95, 100, 50}},
        {1, {0, 0, 100, 50}, {0, 0, 2, 1}, {0, 0, 100, 50}},  // equal ratios: the whole bounds
        {1, {0, 0, 100, 50}, {0, 0, 0, 1}, {0, 0, 0, 1}},     // no area: left alone
    };
    for (const Case& c : cases) {
        CGRect r = c.size;
        FitConstantAspectRatioToRect(c.flags, &c.bounds, &r);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}

}  // namespace

namespace {

using namespace orv;

// A click on a scroller's parts with the button already released: one step, or one jump.
TEST(GLScrollers, ClicksOnTheParts) {
    ClearGLScrollers();
    int32_t value = 50;
    PutScrollerInScrollerArrayForClick(0, 29712, 3, 0, 0, 100, 10, &value, 2.0f);
    const CGRect vtrack{0, 0, 15, 200}, htrack{10, 0, 200, 16};
    struct Case {
        int32_t start, part;
        const CGRect* box;
        float x, y;
        int32_t expected;
    };
    const Case cases[] = {
        {50, kScrollPartForward, nullptr, 0, 0, 51},
        {50, kScrollPartBack, nullptr, 0, 0, 49},
        {0, kScrollPartBack, nullptr, 0, 0, 0},        // held at the minimum
        {90, kScrollPartForward, nullptr, 0, 0, 90},   // and at maximum - page
        {50, kScrollPartVTrack, &vtrack, 5, 150, 25},  // (box top - y) / scale
        {50, kScrollPartHTrack, &htrack, 40, 5, 15},   // minimum + (x - box x) / scale
        {50, 3, &vtrack, 5, 150, 50},                  // not a part that moves
        {50, 8, &vtrack, 5, 150, 50},
    };
    for (const Case& c : cases) {
        value = c.start;
        HUDClickInGLScroller(0, 29712, 3, c.part, c.box, c.x, c.y);
        EXPECT_EQ(value, c.expected) << c.part << " from " << c.start;
        EXPECT_FALSE(GLScroller_GetIsPartDown(0, 29712, 1) || GLScroller_GetIsPartDown(0, 29712, 2) ||
                     GLScroller_GetIsPartDown(0, 29712, 4));
    }
    // With flag bit 0 the vertical track counts from the bottom.
    PutScrollerInScrollerArrayForClick(0, 29712, 3, 1, 0, 100, 10, &value, 2.0f);
    value = 50;
    HUDClickInGLScroller(0, 29712, 3, kScrollPartVTrack, &vtrack, 5, -150);
    EXPECT_EQ(value, 25);
    // Another output's click finds no scroller.
    value = 50;
    HUDClickInGLScroller(1, 29712, 3, kScrollPartForward, nullptr, 0, 0);
    EXPECT_EQ(value, 50);
    EXPECT_TRUE(ScrollerRepeatDue(111, 100));
    EXPECT_FALSE(ScrollerRepeatDue(110, 100));
    ClearGLScrollers();
}

}  // namespace
