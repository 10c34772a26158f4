// LIBS: orv_liveinput orv_wiring orv_platform_gl
// Frames per second of 1080p pictures through the video-input hand-over (the capture's buffer
// handed over as the program's capture channels hand theirs, the picture taken into the buffer)
// and the render task's upload of the buffer's texture, next to a plain texture upload
// loop of the same pictures; and the worst time of the video-input idle pass (timer 130) with a
// 1080p channel running. Prints each figure, the baseline and the ratio (target: at least 0.8).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "liveinput/render_timers.h"
#include "liveinput/video_input.h"
#include "platform/gl/gl.h"
#include "platform/media/capture.h"

int main() {
    using namespace orv;
    std::string error;
    platform::GlDrawableDesc desc;
    desc.width = 64;
    desc.height = 64;
    auto context = platform::GlContext::Create(nullptr, desc, &error);
    if (!context || !context->MakeCurrent()) {
        std::printf("no GL context: %s\n", error.c_str());
        return 1;
    }
    constexpr int W = 1920, H = 1080, kFrames = 120;
    std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4, 128);
    using clock = std::chrono::steady_clock;

    auto start = clock::now();
    for (int k = 0; k < kFrames; ++k) {
        pixels[0] = static_cast<uint8_t>(k);
        HandOverVideoInputPicture(0, &pixels, W, H, 0);
        int32_t w = 0, h = 0;
        GetVideoInputpBufferIDSize(0, &w, &h);
    }
    glFinish();
    const double handOver = kFrames / std::chrono::duration<double>(clock::now() - start).count();

    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, W, H, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    start = clock::now();
    for (int k = 0; k < kFrames; ++k) {
        pixels[0] = static_cast<uint8_t>(k);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, W, H, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    }
    glFinish();
    const double plain = kFrames / std::chrono::duration<double>(clock::now() - start).count();
    std::printf("1080p hand-over + upload: %.1f frames/s (plain upload %.1f frames/s, ratio %.2f)\n", handOver, plain,
                handOver / plain);

    // The idle pass of one running 1080p channel of a scripted source.
    platform::media::CaptureDeviceDesc d;
    d.name = "Bench";
    d.inputs = {"In"};
    d.sourceWidth = W;
    d.sourceHeight = H;
    platform::media::SetCaptureDevicesForTest({d});
    SetMaxActiveVideoInputs(2, 1);
    ONESGINPUT* s = GetSGInputPanel(0);
    MULTI_CHANNEL_INPUT& c = s->capture.channels[0];
    c.on = 1;
    c.sourceKind = kSourceGrabber;
    std::snprintf(c.sourceName, sizeof c.sourceName, "Bench");
    std::snprintf(c.sourceInputName, sizeof c.sourceInputName, "In");
    initSGMultiInput(&s->capture, 0, 0);
    ResetRenderTimers();
    for (int k = 0; k < 60; ++k) {
        glPerformance(0, kTimerVideoInIdle);
        doSGIdle(&s->capture);
        glPerformance(1, kTimerVideoInIdle);
    }
    std::printf("video-input idle pass with one 1080p channel: worst %.0f us, mean %.0f us\n",
                glPerformanceGetPeakTime(kTimerVideoInIdle), glPerformanceGetTime(kTimerVideoInIdle));
    shutDownSGInput(&s->capture);
    return 0;
}
