#include "hud/kit/vector_buttons.h"

#include <array>
#include <cmath>
#include <string>

#include "platform/toolbox/toolbox.h"

namespace orv {
namespace {

namespace draw = platform::draw;

// A canvas of cw x ch stretched over the frame: canvas points to frame points.
struct CANVAS {
    double sx, sy;
    double X(double x) const { return x * sx; }
    double Y(double y) const { return y * sy; }
};

// A rounded rectangle path in canvas units, its points on half device pixels.
void RoundedRect(cairo_t* cr, const CANVAS& c, double left, double top, double right, double bottom, double radius) {
    const auto snap = [](double v) { return std::round(v - 0.5) + 0.5; };
    const double l = snap(c.X(left)), t = snap(c.Y(top)), r = snap(c.X(right)), b = snap(c.Y(bottom));
    const double rad = std::min({radius * std::min(c.sx, c.sy), (r - l) / 2, (b - t) / 2});
    draw::NewSubPath(cr);
    draw::Arc(cr, r - rad, t + rad, rad, -M_PI / 2, 0);
    draw::Arc(cr, r - rad, b - rad, rad, 0, M_PI / 2);
    draw::Arc(cr, l + rad, b - rad, rad, M_PI / 2, M_PI);
    draw::Arc(cr, l + rad, t + rad, rad, M_PI, 3 * M_PI / 2);
    draw::ClosePath(cr);
}

struct RGBA {
    double r, g, b, a;
};

// A vertical two-stop gradient over a rounded rectangle (top colour to bottom colour), as one-pixel
// bands clipped to the shape.
void FillVerticalGradient(cairo_t* cr, const CANVAS& c, double left, double top, double right, double bottom,
                          double radius, RGBA from, RGBA to) {
    draw::Save(cr);
    RoundedRect(cr, c, left, top, right, bottom, radius);
    draw::Clip(cr);
    const double y0 = c.Y(top), y1 = c.Y(bottom);
    const int bands = std::max(1, static_cast<int>(std::ceil(y1 - y0)));
    for (int i = 0; i < bands; ++i) {
        const double t = bands > 1 ? static_cast<double>(i) / (bands - 1) : 0;
        draw::SetSourceRGBA(cr, from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t);
        draw::Rectangle(cr, c.X(left) - 1, y0 + i, c.X(right) - c.X(left) + 2, 1);
        draw::Fill(cr);
    }
    draw::Restore(cr);
}

// Kind 101: a rounded push button (canvas 80 x 22), white to grey, outlined black at 60 %, its
// label centred.
void opacityDefaultButtonWithSelect(cairo_t* cr, double width, double height, int32_t) {
    const CANVAS c{width / 80, height / 22};
    draw::Save(cr);
    draw::Rectangle(cr, 0, 0, width, height);
    draw::Clip(cr);
    // Drawn mirrored: the white end of the gradient at the bottom.
    FillVerticalGradient(cr, c, 0.5, 0.5, 79.5, 21.5, 4, RGBA{0.65, 0.65, 0.65, 1}, RGBA{1, 1, 1, 1});
    RoundedRect(cr, c, 0.5, 0.5, 79.5, 21.5, 4);
    draw::SetSourceRGBA(cr, 0, 0, 0, 0.6);
    draw::SetLineWidth(cr, 1);
    draw::Stroke(cr);
    const std::string label = "Hello world";
    const double points = 9 * 1.167 * c.sy;
    short family = platform::FindFontFamily("Lucida Grande");
    if (!family) family = platform::FindFontFamily("Sans");
    const double textWidth = family ? platform::MeasureText(family, static_cast<short>(std::lround(points)), 0, label)
                                    : label.size() * points * 0.5;
    draw::SetSourceRGBA(cr, 0, 0, 0, 1);
    const std::string face = family ? platform::FontFamilyFace(family) : std::string("Sans");
    platform::DrawTextAt(cr, face, std::lround(points), 0, (width - textWidth) / 2, height / 2 + points * 0.35,
                         label);
    draw::Restore(cr);
}

// Kind 10: a control-panel backdrop (canvas 400 x 134): a white base, a steel-blue face lit at the
// top and dark at the bottom, and a light-cyan display strip across the middle.
void controlPanelTest2(cairo_t* cr, double width, double height, int32_t) {
    const CANVAS c{width / 400, height / 134};
    draw::Save(cr);
    draw::Rectangle(cr, 0, 0, width, height);
    draw::Clip(cr);
    draw::SetSourceRGBA(cr, 1, 1, 1, 1);
    draw::Rectangle(cr, 0, 0, width, height);
    draw::Fill(cr);
    FillVerticalGradient(cr, c, 4, 4, 396, 130, 7, RGBA{0.333, 0.467, 0.815, 1}, RGBA{0.225, 0.334, 0.475, 1});
    RoundedRect(cr, c, 4, 4, 396, 130, 7);
    draw::SetSourceRGBA(cr, 0.664, 0.813, 0.858, 1);
    draw::SetLineWidth(cr, 1);
    draw::Stroke(cr);
    RoundedRect(cr, c, 20, 58, 380, 88, 2);
    draw::SetSourceRGBA(cr, 0.779, 0.925, 1, 1);
    draw::Fill(cr);
    RoundedRect(cr, c, 20, 58, 380, 88, 2);
    draw::SetSourceRGBA(cr, 0, 0, 0, 0.35);
    draw::Stroke(cr);
    draw::Restore(cr);
}

// Kinds 1000 to 1002 (the gradient-and-shadow button and pictures 122 and 123) have no drawing
// yet and draw nothing.
void NotDrawn(cairo_t*, double, double, int32_t) {}

constexpr std::array<OPACITY_BUTTON, 5> opacityButtons = {{
    {10, 0, 0, 0, &controlPanelTest2},
    {101, 0, 0, 0, &opacityDefaultButtonWithSelect},
    {1000, 1, 0, 0, &NotDrawn},
    {1001, 7, 122, 0, &NotDrawn},
    {1002, 7, 123, 0, &NotDrawn},
}};

}  // namespace

const OPACITY_BUTTON* findOpacityButton(long kind) {
    for (const OPACITY_BUTTON& row : opacityButtons)
        if (row.kind == kind) return &row;
    return nullptr;
}

void drawOpacityButton(long kind, cairo_t* cr, double width, double height) {
    const OPACITY_BUTTON* row = findOpacityButton(kind);
    if (!row || !cr || width <= 0 || height <= 0) return;
    row->draw(cr, width, height, row->image);
}

}  // namespace orv
