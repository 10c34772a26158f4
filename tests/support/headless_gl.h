// A headless GL context for render tests, made current on the calling thread. Header only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gl/gl.h"

namespace orvtest {

// A width x height offscreen context, current on this thread; null, with the reason reported as a
// test failure, when none can be made.
inline std::unique_ptr<orv::platform::GlContext> CurrentHeadlessGl(int width, int height) {
    orv::platform::SetGlBackend(orv::platform::GlBackend::Headless);
    std::string err;
    orv::platform::GlDrawableDesc desc;
    desc.width = width;
    desc.height = height;
    auto ctx = orv::platform::GlContext::Create(nullptr, desc, &err);
    if (!ctx) {
        ADD_FAILURE() << "no headless GL context: " << err;
        return nullptr;
    }
    if (!ctx->MakeCurrent()) {
        ADD_FAILURE() << "the headless GL context cannot be made current";
        return nullptr;
    }
    return ctx;
}

}  // namespace orvtest
