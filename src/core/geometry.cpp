#include "core/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orv {

void TranslatePoints(float dx, float dy, float* x, float* y) {
    if (!x || !y) return;
    *x += dx;
    *y += dy;
}

void TranslatePointsInt32(int dx, int dy, int* x, int* y) {
    if (!x || !y) return;
    *x += dx;
    *y += dy;
}

void ClockWiseRotatePoints(float angle, float* x, float* y) {
    if (!x || !y) return;
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float x0 = *x;
    const float y0 = *y;
    *x = c * x0 + s * y0;
    *y = -s * x0 + c * y0;
}

void ClockWiseRotatePointsInt32(int quarterTurns, int* x, int* y) {
    if (!x || !y) return;
    const int x0 = *x;
    const int y0 = *y;
    switch (((quarterTurns % 4) + 4) % 4) {
        case 1: *x = y0, *y = -x0; break;
        case 2: *x = -x0, *y = -y0; break;
        case 3: *x = -y0, *y = x0; break;
        default: break;
    }
}

namespace {

// Solves the tridiagonal system on indexes 1..n; the solution replaces rhs.
void solveTridiag(float* sub, float* diag, const float* super, float* rhs, int n) {
    for (int i = 2; i <= n; ++i) {
        sub[i] = sub[i] / diag[i - 1];
        diag[i] -= sub[i] * super[i - 1];
        rhs[i] -= sub[i] * rhs[i - 1];
    }
    rhs[n] /= diag[n];
    for (int i = n - 1; i >= 1; --i) rhs[i] = (rhs[i] - super[i] * rhs[i + 1]) / diag[i];
}

}  // namespace

void DoNaturalSpline(const SPLINE_POINT* points, short count, float* table, short tableSize) {
    if (!points || !table || tableSize <= 0 || count < 1 || count > kMaxSplinePoints) return;
    for (int i = 1; i < count; ++i)
        if (!(points[i].x > points[i - 1].x)) return;  // equal or falling x would divide by zero

    std::array<float, kMaxSplinePoints> X{}, Y{}, M{}, h{};
    std::array<float, kMaxSplinePoints> sub{}, diag{}, super{}, rhs{};
    for (int i = 0; i < count; ++i) X[i] = points[i].x, Y[i] = points[i].y;

    for (int i = 1; i < count; ++i) h[i] = X[i] - X[i - 1];
    if (count > 2) {
        for (int i = 1; i <= count - 2; ++i) {
            diag[i] = (h[i] + h[i + 1]) / 3;
            super[i] = h[i + 1] / 6;
            sub[i] = h[i] / 6;
            rhs[i] = (Y[i + 1] - Y[i]) / h[i + 1] - (Y[i] - Y[i - 1]) / h[i];
        }
        solveTridiag(sub.data(), diag.data(), super.data(), rhs.data(), count - 2);
        for (int i = 1; i <= count - 2; ++i) M[i] = rhs[i];
    }

    for (int i = 1; i < count; ++i) {
        // Half-unit steps along the span, walked only where they land in the table: a span of
        // billions of units would overflow a step count and take as many passes.
        const double steps = std::floor(static_cast<double>(h[i]) * 2);
        if (steps < 1) continue;
        const double perStep = static_cast<double>(h[i]) / steps;
        const double kFirst = std::max(1.0, std::floor((-1.0 - static_cast<double>(X[i - 1])) / perStep));
        const double kLast = std::min(steps, std::ceil((tableSize - static_cast<double>(X[i - 1])) / perStep));
        // Spans short enough for exact float step numbers keep the float arithmetic of old;
        // longer ones are worked out in double, where float would round positions to 100s.
        const bool exact = steps < 16777216.0;
        for (double k = kFirst; k <= kLast; ++k) {
            double value;
            double position;
            if (exact) {
                const float a = h[i] * static_cast<float>(k) / static_cast<float>(steps);
                const float b = h[i] - a;
                value = ((-M[i - 1] / 6 * (b + h[i]) * a + Y[i - 1]) * b + (-M[i] / 6 * (a + h[i]) * b + Y[i]) * a) / h[i];
                position = X[i - 1] + a;
            } else {
                const double hi = h[i];
                const double a = hi * k / steps;
                const double b = hi - a;
                value = ((-M[i - 1] / 6.0 * (b + hi) * a + Y[i - 1]) * b + (-M[i] / 6.0 * (a + hi) * b + Y[i]) * a) / hi;
                position = static_cast<double>(X[i - 1]) + a;
            }
            // Only whole indexes inside the table; the position is checked before it is
            // truncated so that a far-away point cannot overflow the conversion.
            if (position > -1.0 && position < tableSize) table[static_cast<int>(position)] = static_cast<float>(value);
        }
    }

    for (int l = 0; l < tableSize; ++l) {
        if (l < X[0]) table[l] = Y[0];
        if (l > X[count - 1]) table[l] = Y[count - 1];
        float v = table[l];
        if (std::isnan(v)) v = 0;
        v = std::trunc(v);
        if (v < 0) v = 0;
        if (v > 255) v = 255;
        table[l] = v;
    }
}

}  // namespace orv
