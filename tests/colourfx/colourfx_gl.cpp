/*
 * Makes the contexts once per process and hands the same pointers to each later caller. Static
 * owners keep them, so callers must not delete them, and either all three exist or none does.
 */
#include "colourfx_gl.h"

#include <memory>

#include "colourfx/catalogue.h"
#include "colourfx/textures.h"

namespace orvtest {

using namespace orv;

ColourFXContexts SharedColourFXContexts(std::string* error) {
    static std::unique_ptr<platform::GlContext> upload, out0, out1;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a failure is remembered and not tried again.
        tried = true;
        platform::SetGlBackend(platform::GlBackend::Headless);
        platform::GlDrawableDesc desc;
        desc.width = 64;
        desc.height = 48;
        upload = platform::GlContext::Create(nullptr, desc, &failure);
        if (upload) {
            out0 = platform::GlContext::Create(upload.get(), desc, &failure);
            out1 = platform::GlContext::Create(upload.get(), desc, &failure);
        }
        // A slot's programs are made in the context that is current, so each context is made
        // current before its own slot is set up.
        if (upload && out0 && out1 && upload->MakeCurrent()) {
            SetUpColourShaders();
            SetUpArbProgramsPreContext(2);
            if (out0->MakeCurrent()) SetUpArbProgramsPreContext(0);
            if (out1->MakeCurrent()) SetUpArbProgramsPreContext(1);
        } else {
            upload.reset();
            out0.reset();
            out1.reset();
        }
    }
    if (!upload && error) *error = failure.empty() ? "no GL context" : failure;
    return {upload.get(), out0.get(), out1.get()};
}

}  // namespace orvtest
