// The HUD benchmarks' baseline: the primitives one HUD frame drew, caught with GL feedback mode,
// drawn again in one batch. A frame is run once with the render mode set to GL_FEEDBACK; every
// polygon, line and point that reached the rasteriser comes back in window coordinates with its
// colours; the baseline draws the polygons (fan-split into triangles) in one glDrawArrays from a
// client array and the lines in another, blended as the HUD blends, with an ortho projection of
// the window's pixels. Two baselines are timed: untextured, cheaper than the HUD's textured quads
// (text, images), the strict side; and textured as drawn, where the polygons whose texture
// coordinates vary are drawn in a second glDrawArrays with their own coordinates into one
// modulated texture, sampled nearest (the HUD filters linearly: still the strict side). Pixel rectangles
// (glDrawPixels, glBitmap, glCopyPixels) come back as their raster position alone: they are
// counted, not drawn.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame_shot.h"
#include "platform/gl/gl.h"
#include "support/one_pixel_view.h"

namespace orvbench {

// What one frame drew, as feedback mode returned it.
struct SameQuads {
    int width = 0, height = 0;            // the window the frame drew into
    std::vector<float> triangles;         // x y r g b a per vertex, three vertices a triangle
    std::vector<float> plainTriangles;    // of them, those of polygons drawn untextured, as above
    std::vector<float> texturedTriangles; // those of textured polygons: x y r g b a s t per vertex
    std::vector<float> lines;             // x y r g b a per vertex, two a line
    std::vector<float> points;            // x y r g b a per point
    int polygons = 0;                     // polygons as they came back (a clipped quad may be 5 or more)
    int polygonsBySize[3] = {0, 0, 0};    // of them: triangles, 4 vertices, more
    int lineCount = 0, pointCount = 0;
    int bitmaps = 0, drawPixels = 0, copyPixels = 0, passThrough = 0;
    int feedbackFloats = 0;               // the size of what came back
    double area = 0;                      // the polygons' summed area in the window, pixels (overdraw counted)
    double areaUnclipped = 0;             // the same with their parts outside the window
    int texturedPolygons = 0;             // polygons whose texture coordinates vary: text, images, pictures
    double texturedArea = 0;              // their area in the window
    float minX = 0, minY = 0, maxX = 0, maxY = 0;  // the bounding box of the lines and the polygons with an area
};

namespace same_quads_detail {

// GL_3D_COLOR_TEXTURE in RGBA mode: x y z, r g b a, s t r q.
constexpr int kVertexFloats = 11;

// The area of polygon `xy` (x y pairs).
inline double PolygonArea(const std::vector<double>& xy) {
    double twice = 0;
    for (size_t i = 0; i < xy.size(); i += 2) {
        const size_t j = (i + 2) % xy.size();
        twice += xy[i] * xy[j + 1] - xy[j] * xy[i + 1];
    }
    return std::fabs(twice) / 2;
}

// The area in pixels of the part of polygon `xy` inside the window 0..w x 0..h:
// feedback does not clip to the window (the rasteriser's guard band lets polygons run past it).
inline double AreaInWindow(std::vector<double> xy, double w, double h) {
    for (int edge = 0; edge < 4 && !xy.empty(); ++edge) {
        const int axis = edge & 1;
        const double limit = edge < 2 ? 0 : (axis ? h : w);
        auto inside = [&](size_t i) { return edge < 2 ? xy[i + axis] >= limit : xy[i + axis] <= limit; };
        std::vector<double> out;
        const size_t n = xy.size();
        for (size_t i = 0; i < n; i += 2) {
            const size_t j = (i + 2) % n;
            const bool a = inside(i), b = inside(j);
            if (a) out.insert(out.end(), {xy[i], xy[i + 1]});
            if (a != b) {
                const double t = (limit - xy[i + axis]) / (xy[j + axis] - xy[i + axis]);
                out.insert(out.end(), {xy[i] + t * (xy[j] - xy[i]), xy[i + 1] + t * (xy[j + 1] - xy[i + 1])});
            }
        }
        xy = std::move(out);
    }
    return PolygonArea(xy);
}

inline void Push(std::vector<float>& to, const float* v) {
    to.push_back(v[0]);
    to.push_back(v[1]);
    to.insert(to.end(), v + 3, v + 7);
}

// A vertex with its texture coordinates, divided by q. Rectangle textures are addressed in
// texels: coordinates past a few units are taken as texels of a 1024-texel texture.
inline void PushTextured(std::vector<float>& to, const float* v, bool texels) {
    Push(to, v);
    const float q = v[10] != 0 ? v[10] : 1;
    const float scale = texels ? 1.0f / 1024 : 1.0f;
    to.push_back(v[7] / q * scale);
    to.push_back(v[8] / q * scale);
}

}  // namespace same_quads_detail

// Runs `frame` once in feedback mode and returns what it drew in the current framebuffer of
// `width` x `height` pixels. The buffer grows until the frame's primitives fit.
template <typename Frame>
SameQuads CaptureSameQuads(Frame frame, int width, int height) {
    namespace d = same_quads_detail;
    SameQuads q;
    q.width = width;
    q.height = height;
    std::vector<GLfloat> buf(size_t{1} << 20);
    GLint count = -1;
    for (int attempt = 0; attempt < 8 && count < 0; ++attempt) {
        if (attempt > 0) buf.resize(buf.size() * 4);
        glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D_COLOR_TEXTURE, buf.data());
        glRenderMode(GL_FEEDBACK);
        frame();
        count = glRenderMode(GL_RENDER);
    }
    if (count < 0) count = 0;
    q.feedbackFloats = count;
    q.minX = q.minY = 1e30f;
    q.maxX = q.maxY = -1e30f;
    auto grow = [&q](const float* v) {
        q.minX = std::min(q.minX, v[0]);
        q.maxX = std::max(q.maxX, v[0]);
        q.minY = std::min(q.minY, v[1]);
        q.maxY = std::max(q.maxY, v[1]);
    };
    const float* p = buf.data();
    const float* end = p + count;
    while (p < end) {
        const auto token = static_cast<GLint>(*p++);
        switch (token) {
            case GL_POLYGON_TOKEN: {
                const int n = static_cast<int>(*p++);
                if (p + n * d::kVertexFloats > end) { p = end; break; }
                ++q.polygons;
                ++q.polygonsBySize[n <= 3 ? 0 : n == 4 ? 1 : 2];
                std::vector<double> xy;
                bool textured = false, texels = false;
                for (int i = 0; i < n; ++i) {
                    const float* a = p + i * d::kVertexFloats;
                    xy.insert(xy.end(), {a[0], a[1]});
                    textured |= a[7] != p[7] || a[8] != p[8];
                    texels |= std::fabs(a[7]) > 4 || std::fabs(a[8]) > 4;
                }
                const double unclipped = d::PolygonArea(xy);
                if (unclipped > 0)
                    for (int i = 0; i < n; ++i) grow(p + i * d::kVertexFloats);
                q.areaUnclipped += unclipped;
                const double area = d::AreaInWindow(std::move(xy), width, height);
                q.area += area;
                if (textured) {
                    ++q.texturedPolygons;
                    q.texturedArea += area;
                }
                for (int i = 1; i + 1 < n; ++i) {
                    for (const float* v : {p, p + i * d::kVertexFloats, p + (i + 1) * d::kVertexFloats}) {
                        d::Push(q.triangles, v);
                        if (textured)
                            d::PushTextured(q.texturedTriangles, v, texels);
                        else
                            d::Push(q.plainTriangles, v);
                    }
                }
                p += n * d::kVertexFloats;
                break;
            }
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                if (p + 2 * d::kVertexFloats > end) { p = end; break; }
                ++q.lineCount;
                grow(p);
                grow(p + d::kVertexFloats);
                d::Push(q.lines, p);
                d::Push(q.lines, p + d::kVertexFloats);
                p += 2 * d::kVertexFloats;
                break;
            case GL_POINT_TOKEN:
                ++q.pointCount;
                d::Push(q.points, p);
                p += d::kVertexFloats;
                break;
            case GL_BITMAP_TOKEN:
                ++q.bitmaps;
                p += d::kVertexFloats;
                break;
            case GL_DRAW_PIXEL_TOKEN:
                ++q.drawPixels;
                p += d::kVertexFloats;
                break;
            case GL_COPY_PIXEL_TOKEN:
                ++q.copyPixels;
                p += d::kVertexFloats;
                break;
            case GL_PASS_THROUGH_TOKEN:
                ++q.passThrough;
                ++p;
                break;
            default:  // not a token: the rest cannot be parsed
                std::printf("  feedback: unknown token %d at float %td of %d\n", token, p - 1 - buf.data(), count);
                p = end;
                break;
        }
    }
    if (q.minX > q.maxX) q.minX = q.minY = q.maxX = q.maxY = 0;
    return q;
}

// Sets the state the baseline draws with: the whole window, an ortho projection of its pixels,
// no program, no textures, the HUD's blending, and client arrays read from memory.
inline void PrepareSameQuadsState(int width, int height) {
    glUseProgram(0);
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1);
    glPointSize(1);
    orvtest::SetOnePixelBlendedView(width, height);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

inline void DrawSameQuadsArrays(const std::vector<float>& v, GLenum mode) {
    if (v.empty()) return;
    glVertexPointer(2, GL_FLOAT, 6 * sizeof(float), v.data());
    glColorPointer(4, GL_FLOAT, 6 * sizeof(float), v.data() + 2);
    glDrawArrays(mode, 0, static_cast<GLsizei>(v.size() / 6));
}

// The captured frame drawn in one batch per kind: the polygons' triangles, the lines, the points.
inline void DrawSameQuads(const SameQuads& q) {
    PrepareSameQuadsState(q.width, q.height);
    DrawSameQuadsArrays(q.triangles, GL_TRIANGLES);
    DrawSameQuadsArrays(q.lines, GL_LINES);
    DrawSameQuadsArrays(q.points, GL_POINTS);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_BLEND);
}

// The texture the textured baseline samples: 1024 x 1024 RGBA, repeated, with text-like alpha
// (most texels clear, strokes opaque, soft edges between). It is sampled nearest, one texel a
// pixel, where the HUD filters its text and images linearly: the textured baseline stays on the
// strict side too.
inline GLuint SameQuadsTexture() {
    static GLuint texture = 0;
    if (texture != 0) return texture;
    constexpr int kSize = 1024;
    std::vector<unsigned char> px(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            unsigned char* t = &px[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4];
            const int stroke = (x % 7 < 2 || y % 11 < 2) ? 255 : (x % 7 == 2 || y % 11 == 2) ? 128 : 0;
            t[0] = t[1] = t[2] = 255;
            t[3] = static_cast<unsigned char>(stroke);
        }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// The captured frame textured as drawn: the untextured polygons in one batch, the textured ones in
// a second with their texture coordinates, then the lines and points.
inline void DrawSameQuadsTextured(const SameQuads& q) {
    const GLuint texture = SameQuadsTexture();
    PrepareSameQuadsState(q.width, q.height);
    DrawSameQuadsArrays(q.plainTriangles, GL_TRIANGLES);
    if (!q.texturedTriangles.empty()) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        const float* v = q.texturedTriangles.data();
        glVertexPointer(2, GL_FLOAT, 8 * sizeof(float), v);
        glColorPointer(4, GL_FLOAT, 8 * sizeof(float), v + 2);
        glTexCoordPointer(2, GL_FLOAT, 8 * sizeof(float), v + 6);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(q.texturedTriangles.size() / 8));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    DrawSameQuadsArrays(q.lines, GL_LINES);
    DrawSameQuadsArrays(q.points, GL_POINTS);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_BLEND);
}

// The baseline's time per frame in microseconds: `frames` frames after `warm` unmeasured, each
// cleared and finished before, finished after, as the HUD's frames are measured; `textured` times
// the baseline textured as drawn.
inline std::vector<double> TimeSameQuads(const SameQuads& q, int frames, int warm, bool textured = false) {
    std::vector<double> t;
    for (int f = 0; f < frames + warm; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const auto a = std::chrono::steady_clock::now();
        if (textured)
            DrawSameQuadsTextured(q);
        else
            DrawSameQuads(q);
        glFinish();
        if (f >= warm) t.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count());
    }
    glViewport(0, 0, q.width, q.height);
    return t;
}

// The row of the baseline textured as drawn, timed here, and its ratio to the HUD's median frame
// `hudMedian`; printed under the untextured row.
inline void ReportSameQuadsTextured(const SameQuads& q, int frames, int warm, double hudMedian) {
    std::vector<double> t = TimeSameQuads(q, frames, warm, true);
    std::sort(t.begin(), t.end());
    const double p50 = t[t.size() / 2];
    const double p99 = t[std::min(t.size() - 1, t.size() * 99 / 100)];
    std::printf("  same quads textured as drawn, one batch each (%zu untextured, %zu textured triangles)  p50 %9.1f us"
                "   p99 %9.1f us\n",
                q.plainTriangles.size() / 18, q.texturedTriangles.size() / 24, p50, p99);
    std::printf("  ratio same quads textured as drawn / HUD (p50): %.2f (goal >= 0.8)\n", p50 / hudMedian);
}

// With ORV_BENCH_SHOT, the capture drawn as the baseline draws it, as PREFIX<what> same quads.ppm,
// to set beside the HUD's own frame.
inline void WriteSameQuadsShot(const std::string& what, const SameQuads& q) {
    WriteFrameShot((what + " same quads").c_str(), [&q] { DrawSameQuads(q); });
    glViewport(0, 0, q.width, q.height);
}

// The baseline row's label.
inline std::string SameQuadsLabel(const SameQuads& q) {
    char s[160];
    std::snprintf(s, sizeof s, "same quads, one batch (captured: %d polygons, %d lines, covering %.0f px)", q.polygons,
                  q.lineCount, q.area);
    return s;
}

// What the capture holds and how it stands against the window, and a check that it is the frame:
// the HUD's own frame next to the capture drawn with its colours (untextured, so text and images
// differ), both over a cleared window. `frame` draws the HUD's frame once.
template <typename Frame>
void PrintSameQuadsCapture(const SameQuads& q, Frame frame) {
    const double window = static_cast<double>(q.width) * q.height;
    std::printf("  feedback capture: %d polygons (%d triangles, %d quads, %d larger), %d lines, %d points, "
                "%d pixel rectangles (%d bitmaps, %d glDrawPixels, %d glCopyPixels; not drawn by the baseline)\n",
                q.polygons, q.polygonsBySize[0], q.polygonsBySize[1], q.polygonsBySize[2], q.lineCount, q.pointCount,
                q.bitmaps + q.drawPixels + q.copyPixels, q.bitmaps, q.drawPixels, q.copyPixels);
    std::printf("    polygons' area in the window %.0f px = %.2f windows of %dx%d (%.0f px with their parts outside "
                "it); bounding box x %.0f..%.0f, y %.0f..%.0f\n",
                q.area, q.area / window, q.width, q.height, q.areaUnclipped, q.minX, q.maxX, q.minY, q.maxY);
    std::printf("    %d polygons (%.0f px) have texture coordinates that vary: text, images or pictures, drawn "
                "untextured by the first baseline, textured by the second\n",
                q.texturedPolygons, q.texturedArea);
    const size_t n = static_cast<size_t>(q.width) * static_cast<size_t>(q.height) * 4;
    std::vector<unsigned char> cleared(n), hud(n), same(n), cover(n);
    auto read = [&q](std::vector<unsigned char>& to) {
        glReadPixels(0, 0, q.width, q.height, GL_RGBA, GL_UNSIGNED_BYTE, to.data());
    };
    glClear(GL_COLOR_BUFFER_BIT);
    read(cleared);
    glClear(GL_COLOR_BUFFER_BIT);
    frame();
    read(hud);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawSameQuads(q);
    read(same);
    // Coverage: every primitive in opaque white, no blending.
    glClear(GL_COLOR_BUFFER_BIT);
    PrepareSameQuadsState(q.width, q.height);
    glDisable(GL_BLEND);
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
    for (const std::vector<float>* v : {&q.triangles, &q.lines, &q.points}) {
        if (v->empty()) continue;
        glVertexPointer(2, GL_FLOAT, 6 * sizeof(float), v->data());
        glDrawArrays(v == &q.triangles ? GL_TRIANGLES : v == &q.lines ? GL_LINES : GL_POINTS, 0,
                     static_cast<GLsizei>(v->size() / 6));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    read(cover);
    glClear(GL_COLOR_BUFFER_BIT);
    size_t covered = 0, written = 0, writtenOutside = 0, coveredUnwritten = 0, differ = 0;
    for (size_t i = 0; i < n; i += 4) {
        const bool c = cover[i] != cleared[i] || cover[i + 1] != cleared[i + 1] || cover[i + 2] != cleared[i + 2];
        const bool w = hud[i] != cleared[i] || hud[i + 1] != cleared[i + 1] || hud[i + 2] != cleared[i + 2];
        int most = 0;
        for (size_t k = 0; k < 3; ++k) most = std::max(most, std::abs(int{hud[i + k]} - int{same[i + k]}));
        covered += c;
        written += w;
        writtenOutside += w && !c;
        coveredUnwritten += c && !w;
        differ += most > 8;
    }
    const double px = static_cast<double>(n / 4);
    std::printf("    covers %zu px (%.1f%% of the window); the HUD's frame wrote %zu px, %zu of them (%.2f%%) "
                "outside the capture; %zu px of the capture were left at the clear colour by the HUD's frame (the "
                "see-through parts of text quads over nothing, and black drawn on black)\n",
                covered, 100.0 * static_cast<double>(covered) / px, written, writtenOutside,
                written ? 100.0 * static_cast<double>(writtenOutside) / static_cast<double>(written) : 0.0,
                coveredUnwritten);
    std::printf("    drawn with its colours, the capture differs from the HUD's frame in %.1f%% of the window's "
                "pixels (by more than 8 of 255; no textures, so text and images differ)\n",
                100.0 * static_cast<double>(differ) / px);
    std::printf("    first baseline drawn untextured: cheaper than the HUD's textured quads, the strict side; the second "
                "draws the %d textured polygons textured, as the HUD does\n",
                q.texturedPolygons);
}

}  // namespace orvbench
