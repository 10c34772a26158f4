/*
 * Turns a run of samples into a triangle-strip band and, separately, decodes UTF-8 one character
 * at a time. Both wave functions feed one vertex generator with a callback, so the strip drawn and
 * the list returned hold the same points in the same order. The decoder sizes a sequence from its
 * first byte, then validates the whole of it before moving on. The two halves share no state.
 */
#include "layers/thick_wave.h"

#include <cmath>

#include "platform/gl/gl.h"

namespace orv {
namespace {

template <typename Emit>
void ForEachVertex(const float* samples, uint32_t count, uint32_t stride, float x0, float dx, float y0, float yScale,
                   float thickness, Emit emit) {
    if (!samples) return;
    // Half the band's width: a thickness of 5 gives 0.1, so the band is 0.2 units across.
    const float k = thickness * 0.02f;
    for (uint32_t i = 0; i < count; ++i) {
        const float p[2] = {x0 + static_cast<float>(i) * dx, y0 + samples[static_cast<size_t>(i) * stride] * yScale};
        const float q[2] = {x0 + static_cast<float>(i + 1) * dx,
                            y0 + samples[static_cast<size_t>(i + 1) * stride] * yScale};
        float n[3];
        calc2dNormal(p, q, n);
        n[0] *= k;
        n[1] *= k;
        // Both ends of a segment are offset by that segment's own normal, four vertices per step;
        // where the wave bends, the strip's joining triangles bridge to the next segment.
        emit(p[0] - n[0], p[1] - n[1]);
        emit(p[0] + n[0], p[1] + n[1]);
        emit(q[0] - n[0], q[1] - n[1]);
        emit(q[0] + n[0], q[1] + n[1]);
    }
}

}  // namespace

void DrawThickWave(void*, const float* samples, uint32_t count, uint32_t stride, float x0, float dx, float y0, float yScale,
                   float thickness) {
    glBegin(GL_TRIANGLE_STRIP);
    ForEachVertex(samples, count, stride, x0, dx, y0, yScale, thickness, [](float x, float y) { glVertex3f(x, y, 0); });
    glEnd();
}

std::vector<std::array<float, 2>> ThickWaveVertices(const float* samples, uint32_t count, uint32_t stride, float x0,
                                                    float dx, float y0, float yScale, float thickness) {
    std::vector<std::array<float, 2>> v;
    ForEachVertex(samples, count, stride, x0, dx, y0, yScale, thickness, [&v](float x, float y) { v.push_back({x, y}); });
    return v;
}

void ReduceToUnit(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Two equal points give a zero vector; dividing by 1 keeps it zero instead of NaN, and the
    // band has no width there.
    if (length == 0.0f) length = 1.0f;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

void calc2dNormal(const float p[2], const float q[2], float normal[3]) {
    // For p (0, 0) and q (1, 0) the difference is (-1, 0) and the normal (0, 1), a quarter turn
    // left of the way from p to q.
    const float d[2] = {p[0] - q[0], p[1] - q[1]};
    normal[0] = d[1];
    normal[1] = -d[0];
    normal[2] = 0;
    ReduceToUnit(normal);
}

int utf8_check_first(uint8_t c) {
    if (c <= 0x7F) return 1;
    if (c <= 0xC1) return 0;  // continuation bytes, and leads of overlong two-byte forms
    if (c <= 0xDF) return 2;
    if (c <= 0xEF) return 3;
    if (c <= 0xF4) return 4;
    return 0;
}

bool utf8_check_full(const uint8_t* s, int length, int32_t* codePoint) {
    if (!s || length < 2 || length > 4) return false;
    static constexpr uint8_t kMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
    // The mask strips the length bits from the lead byte: E2 82 AC gives 2, then 130, then 8364,
    // which is U+20AC.
    int32_t value = s[0] & kMask[length];
    for (int i = 1; i < length; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) return false;
        value = value * 64 + (s[i] & 0x3F);
    }
    if (value > 0x10FFFF) return false;
    if (value >= 0xD800 && value <= 0xDFFF) return false;
    if ((length == 2 && value <= 0x7F) || (length == 3 && value <= 0x7FF) || (length == 4 && value <= 0xFFFF)) return false;
    if (codePoint) *codePoint = value;
    return true;
}

const char* utf8_iterate(const char* text, int32_t* codePoint) {
    if (!text) return nullptr;
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    if (s[0] == 0) return text;
    const int length = utf8_check_first(s[0]);
    if (length == 0) return nullptr;
    int32_t value = s[0];
    // A zero byte fails the continuation test, so nothing past the end is read.
    if (length > 1) {
        for (int i = 1; i < length; ++i)
            if (s[i] == 0) return nullptr;
        if (!utf8_check_full(s, length, &value)) return nullptr;
    }
    if (codePoint) *codePoint = value;
    return text + length;
}

}  // namespace orv
