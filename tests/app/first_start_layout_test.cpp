// Where the main windows open at a first start (no stored positions): their templates' rectangles.
#include <gtest/gtest.h>

#include "platform/toolbox/toolbox.h"
#include "support/test_support.h"

namespace {

using orv::platform::TbRect;

TEST(FirstStartLayout, TheMainWindowsDoNotCoverEachOtherOnA1600By1000Screen) {
    ASSERT_GT(orv::platform::LoadUiResources((orvtest::SourceDir() / "resources" / "ui").string()), 0);
    struct Window {
        short id;
        const char* name;
    } windows[] = {{131, "devices"}, {129, "Status"}, {136, "Cue Lists"}, {138, "Cue List Status"}, {847, "Hot keys"}};
    constexpr int kMenuBar = 22, kTitleBar = 24;  // a window manager's title bar sits above the content
    auto frame = [&](short id) {
        const orv::platform::DialogTemplate* t = orv::platform::FindDialogTemplate(id);
        EXPECT_NE(t, nullptr) << id;
        TbRect r = t ? t->bounds : TbRect{};
        r.top = static_cast<short>(r.top - kTitleBar);
        return r;
    };
    for (const auto& w : windows) {
        const TbRect r = frame(w.id);
        EXPECT_GE(r.top + kTitleBar, kMenuBar) << w.name;  // the content starts below the menu bar
        EXPECT_GE(r.left, 0) << w.name;
        EXPECT_LE(r.right, 1600) << w.name;
        EXPECT_LE(r.bottom, 1000) << w.name;
        for (const auto& other : windows) {
            if (other.id <= w.id) continue;
            EXPECT_TRUE(orv::platform::SectRects(r, frame(other.id)).Empty()) << w.name << " and " << other.name;
        }
    }
}

}  // namespace
