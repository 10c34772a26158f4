/*
 * Drives headless GL contexts and checks their results by reading pixels back. Covered are sharing
 * a texture between two contexts on different threads, resizing, which context stays current after
 * another is destroyed or a saved one is restored, and a display link ticking by hand and on its
 * thread. The current context belongs to the calling thread, so tests make a context current
 * before any GL call and compare context keys to see which one it is.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/gl/gl.h"
#include "support/textured_quad.h"

namespace {

using orv::platform::GlBackend;
using orv::platform::GlContext;
using orv::platform::GlDrawableDesc;
using orv::platform::GlFence;

GlDrawableDesc Desc(int w, int h) {
    GlDrawableDesc s;
    s.width = w;
    s.height = h;
    return s;
}

TEST(HeadlessContextsGl, TextureUploadedOnOneContextIsDrawnByAnotherAfterAFence) {
    orv::platform::SetGlBackend(GlBackend::Headless);
    std::string err;
    // Uploading draws nothing, so a 1x1 drawable is enough. The output context is created with
    // this one as its share partner, which is what makes the texture name valid in both.
    auto upload = GlContext::Create(nullptr, Desc(1, 1), &err);
    ASSERT_TRUE(upload) << err;
    auto output = GlContext::Create(upload.get(), Desc(4, 4), &err);
    ASSERT_TRUE(output) << err;

    // A 4x4 texture, every texel different, uploaded by its own thread on the upload context.
    std::vector<uint8_t> texels(4 * 4 * 4);
    // As 7 is odd, the 64 byte values all differ even after wrapping: byte 36 gives 255 and byte
    // 37 gives 262 - 256 = 6. A swapped row, texel or channel would therefore show.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7 + 3);
    GLuint tex = 0;
    GlFence fence;
    std::thread uploader([&] {
        ASSERT_TRUE(upload->MakeCurrent());
        tex = orvtest::MakeNearestTexture(4, 4, texels.data());
        // Must follow the upload, so that waiting on the fence covers the texture's data.
        fence.Insert();
        GlContext::ReleaseCurrent();
    });
    // Joining before the drawer starts makes tex and fence visible to it without a lock; the fence
    // then orders the GL commands of the two contexts.
    uploader.join();

    std::vector<uint8_t> pixels;
    std::thread drawer([&] {
        ASSERT_TRUE(output->MakeCurrent());
        fence.ServerWait();
        glViewport(0, 0, 4, 4);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        orvtest::DrawTextureOverViewport(tex);
        pixels = output->ReadPixels(0, 0, 4, 4);
        glDeleteTextures(1, &tex);
        GlContext::ReleaseCurrent();
    });
    drawer.join();
    // Exact equality holds because a 4x4 texture with nearest sampling covers a 4x4 viewport, one
    // texel to a pixel.
    EXPECT_EQ(pixels, texels);
}

TEST(HeadlessContextsGl, ClearColourReadsBackAndResizeKeepsWorking) {
    orv::platform::SetGlBackend(GlBackend::Headless);
    std::string err;
    auto ctx = GlContext::Create(nullptr, Desc(8, 6), &err);
    ASSERT_TRUE(ctx) << err;
    ASSERT_TRUE(ctx->MakeCurrent());
    EXPECT_FALSE(ctx->rendererName().empty());
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The far corner of an 8x6 surface, which shows that the clear covered the full size.
    auto px = ctx->ReadPixels(7, 5, 1, 1);
    EXPECT_EQ(px, (std::vector<uint8_t>{255, 0, 0, 255}));
    ctx->Resize(3, 2);
    ASSERT_TRUE(ctx->MakeCurrent());
    glViewport(0, 0, 3, 2);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Again the far corner, now of the 3x2 surface; blue instead of red rules out a stale pixel.
    EXPECT_EQ(ctx->ReadPixels(2, 1, 1, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
    GlContext::ReleaseCurrent();
}

// Destroying a context that drew (its framebuffer is deleted in it) leaves the thread's own
// current context current, still drawing into its own framebuffer; destroying the current one
// leaves none.
TEST(HeadlessContextsGl, DestroyingAnotherContextKeepsTheCurrentOne) {
    orv::platform::SetGlBackend(GlBackend::Headless);
    std::string err;
    auto mine = GlContext::Create(nullptr, Desc(2, 2), &err);
    ASSERT_TRUE(mine) << err;
    auto other = GlContext::Create(mine.get(), Desc(2, 2), &err);
    ASSERT_TRUE(other) << err;
    ASSERT_TRUE(other->MakeCurrent());  // gives it its framebuffer
    ASSERT_TRUE(mine->MakeCurrent());
    // Taken before the other context goes, to compare with afterwards: destroying it needs a
    // switch to that context and back.
    const uintptr_t key = orv::platform::CurrentGlContextKey();
    other.reset();
    EXPECT_EQ(orv::platform::CurrentGlContextKey(), key);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(mine->ReadPixels(1, 1, 1, 1), (std::vector<uint8_t>{0, 255, 0, 255}));
    mine.reset();
    EXPECT_EQ(orv::platform::CurrentGlContextKey(), 0u);
}

// Code that switches to a context of its own in the middle of a start-up step (a progress window)
// leaves the step's context current again once the noted context is restored; with none noted,
// restoring changes nothing.
TEST(HeadlessContextsGl, NotedContextIsMadeCurrentAgain) {
    orv::platform::SetGlBackend(GlBackend::Headless);
    std::string err;
    auto engine = GlContext::Create(nullptr, Desc(4, 4), &err);
    ASSERT_TRUE(engine) << err;
    auto window = GlContext::Create(nullptr, Desc(4, 4), &err);
    ASSERT_TRUE(window) << err;
    GlContext::ReleaseCurrent();
    // Built while no context is current, so it notes none; its Restore below must not release the
    // engine's context.
    const orv::platform::GlCurrentSaved none;
    ASSERT_TRUE(engine->MakeCurrent());
    const uintptr_t key = orv::platform::CurrentGlContextKey();
    // Notes the engine's context, so it has to be built before the window's is made current.
    const orv::platform::GlCurrentSaved saved;
    ASSERT_TRUE(window->MakeCurrent());
    ASSERT_NE(orv::platform::CurrentGlContextKey(), key);
    saved.Restore();
    EXPECT_EQ(orv::platform::CurrentGlContextKey(), key);
    none.Restore();
    EXPECT_EQ(orv::platform::CurrentGlContextKey(), key);
    GlContext::ReleaseCurrent();
}

TEST(SyntheticDisplayLink, TicksByHandAndOnItsThread) {
    std::atomic<int> count{0};
    orv::platform::SyntheticDisplayLink link(500.0, [&] { count.fetch_add(1); });
    EXPECT_DOUBLE_EQ(link.refreshPeriodSeconds(), 1.0 / 500.0);
    // Ticks by hand call the callback before returning, with no thread started, so the count is
    // exactly 2.
    link.Tick();
    link.Tick();
    EXPECT_EQ(count.load(), 2);
    // The loop below ends at 6: the two ticks by hand and at least four from the thread.
    ASSERT_TRUE(link.Start());
    while (count.load() < 6) std::this_thread::yield();
    link.Stop();
    // Read after Stop, when no callback may run any more. The 10 ms sleep spans five periods of 2
    // ms, enough for a thread still running to show itself.
    int stopped = count.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(count.load(), stopped);
}

}  // namespace
