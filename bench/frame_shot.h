// ORV_BENCH_SHOT=PREFIX: a benchmark writes the frame it measured as PREFIX<what>.ppm (1920 x 1080,
// top row first), to see what was measured and to compare two builds' frames byte for byte.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gl/gl.h"

namespace orvbench {

// Clears the output, runs `frame` once and writes what it drew; nothing without ORV_BENCH_SHOT.
template <typename Frame>
void WriteFrameShot(const char* what, Frame frame) {
    const char* prefix = std::getenv("ORV_BENCH_SHOT");
    if (!prefix) return;
    std::vector<unsigned char> px(1920 * 1080 * 3);
    glClear(GL_COLOR_BUFFER_BIT);
    frame();
    glReadPixels(0, 0, 1920, 1080, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    std::string name = std::string(prefix) + what + ".ppm";
    for (char& c : name)
        if (c == ' ' || c == ',') c = '_';
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6 1920 1080 255\n");
    for (int r = 1079; r >= 0; --r) std::fwrite(px.data() + r * 1920 * 3, 1, 1920 * 3, f);
    std::fclose(f);
}

}  // namespace orvbench
