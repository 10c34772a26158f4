// The composition renderer stand-ins: the argument checks hold, and a renderer is never made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "liveinput/qc_renderers.h"
#include "support/startup_log.h"

namespace {

using namespace orv;

TEST(QCRenderers, NoRendererIsMadeAndOnlyAValidRequestSaysWhy) {
    // Only its address is used: any pointer that is not null passes as a context.
    const int context = 1;
    struct Case {
        const char* what;
        std::string path;
        uint32_t target;
        int32_t width, height;
        const void* context;
        int logLines;
    };
    // The first five rows each break one condition and keep the others valid, so a failure points
    // at a single check. The 16 x 16 row fixes the smallest accepted size, one above the refused
    // 15.
    const Case cases[] = {
        {"15 wide", "a.qtz", kQCTextureRectangle, 15, 480, &context, 0},
        {"15 high", "a.qtz", kQCTexture2D, 640, 15, &context, 0},
        {"no path", "", kQCTextureRectangle, 640, 480, &context, 0},
        {"other target", "a.qtz", 0x0DE0, 640, 480, &context, 0},
        {"no context", "a.qtz", kQCTextureRectangle, 640, 480, nullptr, 0},
        {"16 x 16", "a.qtz", kQCTextureRectangle, 16, 16, &context, 1},
        {"640 x 480", "a.qtz", kQCTexture2D, 640, 480, &context, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the call, so that only lines this request adds are counted. Both kinds of
        // request return null; the log line alone tells a refused argument from a valid request.
        const size_t logged = orvtest::StartupLogCount();
        EXPECT_EQ(NewPBufferRenderer2(c.path, c.target, c.width, c.height, c.context), nullptr);
        const std::string lines = orvtest::StartupLogSince(logged);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.logLines) << lines;
        if (c.logLines) {
            EXPECT_NE(lines.find("not available"), std::string::npos) << lines;
        }
    }
}

}  // namespace
