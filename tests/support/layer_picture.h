// A layer drawn as the render task draws it, into the current GL context's framebuffer, for tests
// that read its picture back pixel by pixel. Header only; for tests that link the layers.
#pragma once

#include "layers/draw_contents.h"
#include "layers/layer_updates.h"
#include "platform/gl/gl.h"

namespace orvtest {

// Draws `layer` (as layer `index`, 0-based) into a `size` x `size` viewport cleared to `grey` (0 to 1): the
// unit square in an orthographic view, blended by the source's alpha, without depth test or
// culling, finished before it returns. The GL error it left (GL_NO_ERROR when none).
inline GLenum DrawLayerOverGrey(orv::ONEGLMOVIE* layer, int size, float grey, int index = 0) {
    glViewport(0, 0, size, size);
    glClearColor(grey, grey, grey, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, 5, -5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    orv::UpdateRotations(layer);
    orv::DrawContents(layer, index, true);
    glFinish();
    return glGetError();
}

}  // namespace orvtest
