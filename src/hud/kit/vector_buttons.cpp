#include "hud/kit/vector_buttons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "hud/kit/interface_images.h"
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

// Kind 1000: a fixed button artwork (the frame is not used): a dark slate body with a soft outer
// shadow, a sky-blue lit face, a light rim and a dark inner shadow along its top.
void drawPaintcodeButton(cairo_t* cr, double, double, int32_t) {
    const CANVAS c{1, 1};
    draw::Save(cr);
    // The outer shadow: widening translucent rims, blurred by hand.
    for (int i = 3; i >= 1; --i) {
        RoundedRect(cr, c, 12 - i, 14 - i, 132 + i, 54 + i, 6 + i);
        draw::SetSourceRGBA(cr, 0.092, 0.106, 0.113, 0.12 * (4 - i));
        draw::Fill(cr);
    }
    FillVerticalGradient(cr, c, 10, 10, 130, 50, 6, RGBA{0.151, 0.178, 0.199, 1}, RGBA{0.028, 0.028, 0.028, 1});
    FillVerticalGradient(cr, c, 14, 14, 126, 46, 4, RGBA{0.513, 0.824, 1, 1}, RGBA{0.304, 0.749, 1, 1});
    // The inner shadow along the face's top edge, and the translucent rim.
    draw::Save(cr);
    RoundedRect(cr, c, 14, 14, 126, 46, 4);
    draw::Clip(cr);
    draw::SetSourceRGBA(cr, 0.184, 0.211, 0.226, 0.5);
    draw::Rectangle(cr, 14, 14, 112, 3);
    draw::Fill(cr);
    draw::Restore(cr);
    RoundedRect(cr, c, 10, 10, 130, 50, 6);
    draw::SetSourceRGBA(cr, 0.84, 0.84, 0.84, 0.17);
    draw::SetLineWidth(cr, 1);
    draw::Stroke(cr);
    draw::Restore(cr);
}

// Kinds 1001 and 1002: an interface image over (0, 0, width, height) turned by half a turn; the
// frame's origin is not used. Images not loaded draw nothing.
void drawPaintcodeImageTest(cairo_t* cr, double width, double height, int32_t image) {
    const ONEGL_IMAGE_TEXTURE& row = GetGLImageTexture(static_cast<int16_t>(image));
    const int32_t IW = row.width, IH = row.height;
    if (IW <= 0 || IH <= 0 || row.pixels.size() < static_cast<size_t>(IW) * static_cast<size_t>(IH) * 4) return;
    // Large images are sampled: at most 256 cells a side.
    const int32_t stepX = std::max(1, IW / 256), stepY = std::max(1, IH / 256);
    const double cw = width * stepX / IW, ch = height * stepY / IH;
    draw::Save(cr);
    draw::Rectangle(cr, 0, 0, width, height);
    draw::Clip(cr);
    for (int32_t y = 0; y < IH; y += stepY)
        for (int32_t x = 0; x < IW; x += stepX) {
            const uint8_t* p = &row.pixels[(static_cast<size_t>(y) * static_cast<size_t>(IW) + static_cast<size_t>(x)) * 4];
            if (p[3] == 0) continue;
            draw::SetSourceRGBA(cr, p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0);
            // Half a turn: the image's top-left texel lands at the bottom right.
            draw::Rectangle(cr, width - (x / stepX + 1) * cw, height - (y / stepY + 1) * ch, cw, ch);
            draw::Fill(cr);
        }
    draw::Restore(cr);
}

constexpr std::array<OPACITY_BUTTON, 5> opacityButtons = {{
    {10, 0, 0, 0, &controlPanelTest2},
    {101, 0, 0, 0, &opacityDefaultButtonWithSelect},
    {1000, 1, 0, 0, &drawPaintcodeButton},
    {1001, 7, 122, 0, &drawPaintcodeImageTest},
    {1002, 7, 123, 0, &drawPaintcodeImageTest},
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
