// The view HUD drawing is done in, for tests and benchmarks that set it up themselves: a width by
// height buffer from its bottom left, one unit to one pixel, blending by alpha. Header only, so
// the benchmarks (which have this folder on their include path) use it without linking the tests'
// support library.
#pragma once

#include "platform/gl/gl.h"

namespace orvtest {

inline void SetOnePixelBlendedView(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace orvtest
