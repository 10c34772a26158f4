// Two small drawing aids: a sampled waveform drawn as a band of constant thickness (a triangle
// strip offset along each segment's normal), used by the sound-driven layer effects; and a strict
// UTF-8 decoder (well-formed sequences only: no overlong forms, surrogates or values past
// U+10FFFF) for text drawing that walks a text one character at a time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace orv {

// Reads count + 1 samples, `stride` floats apart; draws into the current GL context.
void DrawThickWave(void* context, const float* samples, uint32_t count, uint32_t stride, float x0, float dx, float y0,
                   float yScale, float thickness);
// The strip's vertices (x, y) in drawing order, as DrawThickWave emits them.
std::vector<std::array<float, 2>> ThickWaveVertices(const float* samples, uint32_t count, uint32_t stride, float x0,
                                                    float dx, float y0, float yScale, float thickness);
void calc2dNormal(const float p[2], const float q[2], float normal[3]);
void ReduceToUnit(float vector[3]);

int utf8_check_first(uint8_t byte);
bool utf8_check_full(const uint8_t* bytes, int length, int32_t* codePoint);
// The position after the character at `text` (its code point stored), `text` itself at the
// terminating zero (nothing stored), null on ill-formed input.
const char* utf8_iterate(const char* text, int32_t* codePoint);

}  // namespace orv
