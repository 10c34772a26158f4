// Scroll views, scrolling panels and labelled entries drawn into an offscreen buffer: which items
// a view draws where, where a panel's sections start, the entries' click boxes, and the view's
// background read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/scroll_views.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

struct Drawn {
    uint32_t item;
    float y;
};
std::vector<Drawn> gDrawn;
void Record(ONEGLOUTPUT*, GL_SCROLL_VIEW* view, int32_t message) {
    if (message == kScrollViewDrawElement) gDrawn.push_back({view->currentItem, view->elementY});
}

class ScrollViewsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(256, 256);
        ASSERT_TRUE(ctx);
        ClearGLScrollers();
        HUD_DRAW_STATE& s = GetHudDrawState(0);
        s.viewport = CGRect{0, 0, 256, 256};
        s.local = CGRect{0, 0, 256, 256};
        s.windowID = 7;
        s.scale = 1;
        glViewport(0, 0, 256, 256);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 256, 0, 256, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        output.outputIndex = 0;
        InitClickBoxDraw(0);
        SetDrawingScreenClickBoxDraw(0, 7);
        gDrawn.clear();
    }
    void TearDown() override { ClearGLScrollers(); }
    bool Box(float x, float y, int32_t* id, int32_t* a = nullptr, int32_t* b = nullptr) {
        int32_t v1 = 0, v2 = 0;
        CGRect r;
        Point p;
        p.h = static_cast<short>(x);
        p.v = static_cast<short>(y);
        const bool found = SearchCurrentClickBoxes(0, 7, p, id, &v1, &v2, &r);
        if (a) *a = v1;
        if (b) *b = v2;
        return found;
    }
    ONEGLOUTPUT output;
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(ScrollViewsGl, RowsShownByFrameHeightAndFirstItem) {
    struct Case {
        float height;
        uint32_t items;
        int32_t first;
        uint32_t visible, from, to;  // items drawn, from..to inclusive
    };
    for (const Case& c : {Case{192, 35, 3, 12, 3, 14}, Case{180, 35, 3, 12, 3, 13}, Case{192, 5, 0, 12, 0, 4},
                          Case{192, 35, 30, 12, 30, 34}}) {
        gDrawn.clear();
        GL_SCROLL_VIEW view;
        view.rowHeight = 15;
        view.scrollerWidth = 16;
        view.itemCount = c.items;
        view.firstItem = c.first;
        view.element = &Record;
        HUDScrollViewDraw(&output, &view, CGRect{10, 20, 170, c.height});
        EXPECT_EQ(view.visibleRows, c.visible) << c.height;
        ASSERT_EQ(gDrawn.size(), c.to - c.from + 1) << c.height << " first " << c.first;
        for (size_t k = 0; k < gDrawn.size(); ++k) {
            EXPECT_EQ(gDrawn[k].item, c.from + k);
            // Row k + 1 has its bottom edge k + 1 rows below the top.
            EXPECT_FLOAT_EQ(gDrawn[k].y, 20 + c.height - 15.0f * static_cast<float>(k + 1));
        }
        EXPECT_EQ(view.content.width, 154);
    }
}

TEST_F(ScrollViewsGl, BackgroundDefaultElementAndSlider) {
    GL_SCROLL_VIEW view;
    view.rowHeight = 15;
    view.scrollerWidth = 16;
    view.itemCount = 5;
    HUDScrollViewDraw(&output, &view, CGRect{10, 20, 170, 192});
    EndClickBoxDraw(0);
    glFinish();
    // The default element: green rows from the top (item 0 right under it); below them the
    // background 0x333319 at 0xF7 over black.
    auto top = ctx->ReadPixels(100, 20 + 192 - 8, 1, 1);
    EXPECT_GT(top[1], 200);
    EXPECT_LT(top[2], 80);
    auto bottom = ctx->ReadPixels(100, 30, 1, 1);
    EXPECT_NEAR(bottom[0], 0x31, 3);
    EXPECT_NEAR(bottom[1], 0x31, 3);
    EXPECT_NEAR(bottom[2], 0x18, 3);
    // The slider's boxes carry the view's click id in the strip on the right.
    int32_t id = 0;
    ASSERT_TRUE(Box(10 + 170 - 8, 20 + 100, &id));
    EXPECT_EQ(id, kClickIDScrollView);
    // All five items fit: the slider cannot move the first item.
    int32_t* value = nullptr;
    uint32_t flags = 0;
    int32_t minimum = 0, maximum = 0, page = 0;
    float scale = 0;
    ASSERT_TRUE(FindScrollerValuesForClick(0, kClickIDScrollView, 0, &flags, &minimum, &maximum, &page, &scale, &value));
    EXPECT_EQ(value, &view.firstItem);
    EXPECT_EQ(maximum, 5);
    EXPECT_EQ(page, 12);
}

struct Section {
    float y, heightIn;
};
std::vector<Section> gSections;
void SectionOf(ONEGLOUTPUT*, CGRect* cursor, int32_t user, int32_t) {
    gSections.push_back({cursor->y, cursor->height});
    cursor->height = static_cast<float>(user);
}
int32_t gOffset = 0;
int32_t Offset(ONEGLOUTPUT*, SCROLLING_PANEL_DEF*, int32_t, int32_t) { return gOffset; }

TEST_F(ScrollViewsGl, ScrollingPanelStacksSectionsFromTheTop) {
    SCROLLING_PANEL_SECTION sections[3];
    sections[0].draw = &SectionOf, sections[0].user = 40;
    sections[1].draw = nullptr;  // skipped, takes no room
    sections[2].draw = &SectionOf, sections[2].user = 25;
    SCROLLING_PANEL_DEF panel;
    panel.sections = sections;
    panel.sectionCount = 3;
    CGRect rect{0, 50, 200, 100};
    for (int32_t offset : {0, 30}) {
        gSections.clear();
        gOffset = offset;
        panel.scroller = offset ? &Offset : nullptr;
        HUDScrollingPanel(&output, &panel, &rect);
        ASSERT_EQ(gSections.size(), 2u);
        EXPECT_FLOAT_EQ(gSections[0].y, 150 - 10 + static_cast<float>(offset));
        EXPECT_FLOAT_EQ(gSections[0].heightIn, 100);  // the rectangle's height for the first
        EXPECT_FLOAT_EQ(gSections[1].y, 150 - 10 + static_cast<float>(offset) - 40);
        EXPECT_FLOAT_EQ(gSections[1].heightIn, 40);  // the height the one before reported
        EXPECT_EQ(panel.totalHeight, 65);
        EXPECT_EQ(sections[0].height, 40);
    }
    // Click boxes drawn outside the rectangle were cut away, and the clip is off again.
    const CGRect outside{0, 0, 20, 20};
    AddCGRectGLClickBox(&outside, 5, 0, 0);
    EndClickBoxDraw(0);
    int32_t id = 0;
    EXPECT_TRUE(Box(5, 5, &id));
}

TEST_F(ScrollViewsGl, LabeledEntriesByKind) {
    LABELED_VALUE_ENTRY entry;
    entry.kind = kLabeledEntryValueBox;
    entry.width = 120, entry.height = 14, entry.split = 70;
    std::snprintf(entry.label, sizeof entry.label, "Level");
    std::snprintf(entry.value, sizeof entry.value, "12");
    entry.clickID = 300, entry.value1 = 4, entry.value2 = 9;
    DrawLabeledValueEntry(&entry, 1, 10, 10);
    LABELED_VALUE_ENTRY toggle = entry;
    toggle.kind = kLabeledEntryToggle;
    toggle.split = 30;
    toggle.clickID = 301;
    DrawLabeledValueEntry(&toggle, 0, 10, 40);
    LABELED_VALUE_ENTRY other = entry;
    other.kind = 3;
    other.clickID = 302;
    DrawLabeledValueEntry(&other, 1, 10, 70);
    EndClickBoxDraw(0);
    glFinish();
    int32_t id = 0, a = 0, b = 0;
    ASSERT_TRUE(Box(15, 15, &id, &a, &b));
    EXPECT_EQ(id, 300);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 9);
    ASSERT_TRUE(Box(125, 45, &id));
    EXPECT_EQ(id, 301);
    EXPECT_FALSE(Box(15, 75, &id));  // kind 3 draws nothing and registers nothing
    // The highlighted value box is filled green over its right part only.
    auto value = ctx->ReadPixels(120, 11, 1, 1);
    EXPECT_GT(value[1], 200);
    EXPECT_LT(value[0], 80);
    auto label = ctx->ReadPixels(12, 11, 1, 1);
    EXPECT_LT(label[1], 120);
    auto nothing = ctx->ReadPixels(40, 76, 1, 1);
    EXPECT_EQ(nothing[0] + nothing[1] + nothing[2], 0);
}

}  // namespace
