// Point moves and rotations, and natural cubic spline lookup tables (gamma, edge-blend,
// sphere bias and tone curves are edited as a few points and applied as 0..255 tables).
#pragma once

namespace orv {

struct SPLINE_POINT {
    float x;  // table index position
    float y;  // table value
};

constexpr int kMaxSplinePoints = 5;

void TranslatePoints(float dx, float dy, float* x, float* y);
void TranslatePointsInt32(int dx, int dy, int* x, int* y);

// Rotates (x, y) about the origin by `angle` radians, clockwise on screen.
void ClockWiseRotatePoints(float angle, float* x, float* y);
// Quarter turns 1, 2 or 3 (taken modulo 4; 0 leaves the point as it is).
void ClockWiseRotatePointsInt32(int quarterTurns, int* x, int* y);

// Fills table[0 .. tableSize-1] from 1 to 5 points of increasing x along a natural cubic
// spline; entries end as whole numbers 0..255. Point counts outside 1..5 and points whose x
// do not increase leave the table as it was.
void DoNaturalSpline(const SPLINE_POINT* points, short count, float* table, short tableSize);

}  // namespace orv
