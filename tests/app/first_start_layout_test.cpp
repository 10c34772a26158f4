// Where the main windows open at a first start (no stored positions): their templates' rectangles,
// and output 1's window where the outputs place it. On a 1920 x 1080 screen none covers another,
// the panels that open as windows of their own at a first start (the layer panel, the sound and
// video inputs) included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outputs/stages.h"
#include "platform/toolbox/toolbox.h"
#include "support/test_support.h"

namespace {

using orv::platform::TbRect;

constexpr int kMenuBar = 22, kTitleBar = 24;  // a window manager's title bar sits above the content

struct Window {
    std::string name;
    TbRect frame;  // content and title bar
};

TbRect Frame(TbRect content) {
    content.top = static_cast<short>(content.top - kTitleBar);
    return content;
}

TbRect TemplateFrame(short id) {
    const orv::platform::DialogTemplate* t = orv::platform::FindDialogTemplate(id);
    EXPECT_NE(t, nullptr) << id;
    return Frame(t ? t->bounds : TbRect{});
}

TbRect OutputOneFrame() {
    const orv::ORV_PORT port = orv::GetOrvaneIIIPreviewWindowPtrForStage(0);
    const int width = port.bounds.right - port.bounds.left, height = port.bounds.bottom - port.bounds.top;
    return Frame(orv::platform::MakeRect(port.windowLeft, port.windowTop, port.windowLeft + width, port.windowTop + height));
}

class FirstStartLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(orv::platform::LoadUiResources((orvtest::SourceDir() / "resources" / "ui").string()), 0);
    }
};

TEST_F(FirstStartLayout, TheMainWindowsDoNotCoverEachOtherOnA1920By1080Screen) {
    const std::vector<Window> windows = {{"devices", TemplateFrame(131)},       {"Status", TemplateFrame(129)},
                                         {"Cue Lists", TemplateFrame(136)},     {"Cue List Status", TemplateFrame(138)},
                                         {"Hot keys", TemplateFrame(847)},      {"Orvane Layers", TemplateFrame(263)}, {"Sound Input", TemplateFrame(5138)},
                                         {"Video Input", TemplateFrame(4864)},  {"Output 1", OutputOneFrame()}};
    EXPECT_EQ(windows.back().frame.Width(), 640) << "output 1's window keeps its size";
    for (size_t i = 0; i < windows.size(); ++i) {
        const Window& w = windows[i];
        EXPECT_GE(w.frame.top + kTitleBar, kMenuBar) << w.name;  // the content starts below the menu bar
        EXPECT_GE(w.frame.left, 0) << w.name;
        EXPECT_LE(w.frame.right, 1920) << w.name;
        EXPECT_LE(w.frame.bottom, 1080) << w.name;
        for (size_t j = i + 1; j < windows.size(); ++j)
            EXPECT_TRUE(orv::platform::SectRects(w.frame, windows[j].frame).Empty()) << w.name << " and " << windows[j].name;
    }
}

}  // namespace
