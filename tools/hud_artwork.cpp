// Draws the HUD's own interface artwork: the pictures the HUD windows draw their frames, buttons,
// banner and load bars with, each written under the name of its row in the interface image table
// into the folder given (resources/finished elements holds the copy the program ships).
//
// Every file is a PNG picture with an alpha channel, whatever its name's extension says: the
// program reads the images with FFmpeg, which knows a picture by its content, so the table's names
// stay as they are. Glyph fonts (glyph_atlas.h) add a ".fnt" description beside their atlas.
//
// usage: orvanetz-hud-artwork FOLDER
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "glyph_atlas.h"

namespace {

struct Colour {
    double r, g, b, a = 1.0;
};

void Set(cairo_t* c, const Colour& k) { cairo_set_source_rgba(c, k.r, k.g, k.b, k.a); }

void RoundedRect(cairo_t* c, double x, double y, double w, double h, double radius) {
    cairo_new_sub_path(c);
    cairo_arc(c, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(c, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(c, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(c, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(c);
}

void VerticalGradient(cairo_t* c, double h, const Colour& top, const Colour& bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(c, p);
    cairo_pattern_destroy(p);
}

void Text(cairo_t* c, const char* text, double x, double baseline, double size, const Colour& k, bool bold) {
    cairo_select_font_face(c, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(c, size);
    Set(c, k);
    cairo_move_to(c, x, baseline);
    cairo_show_text(c, text);
}

// The button of a Screen Select row: dark when its window is hidden, light when shown.
void Button(cairo_t* c, int w, int h, bool on) {
    RoundedRect(c, 0.5, 0.5, w - 1, h - 1, 5);
    if (on) VerticalGradient(c, h, {0.86, 0.90, 0.98}, {0.66, 0.72, 0.86});
    else VerticalGradient(c, h, {0.28, 0.31, 0.38}, {0.15, 0.17, 0.22});
    cairo_fill_preserve(c);
    Set(c, on ? Colour{0.95, 0.97, 1.0} : Colour{0.45, 0.49, 0.58});
    cairo_set_line_width(c, 1);
    cairo_stroke(c);
}

void Padlock(cairo_t* c, int size, bool locked) {
    const double s = size / 32.0;
    cairo_scale(c, s, s);
    cairo_set_line_width(c, 3.5);
    Set(c, {0.85, 0.85, 0.88});
    // The shackle: closed into the body, or swung open to the right.
    cairo_new_path(c);
    if (locked) cairo_arc(c, 16, 13, 7, M_PI, 2 * M_PI);
    else cairo_arc(c, 23, 11, 7, M_PI, 2 * M_PI);
    cairo_stroke(c);
    if (locked) {
        cairo_move_to(c, 9, 13), cairo_line_to(c, 9, 17);
        cairo_move_to(c, 23, 13), cairo_line_to(c, 23, 17);
    } else {
        cairo_move_to(c, 30, 11), cairo_line_to(c, 30, 17);
    }
    cairo_stroke(c);
    RoundedRect(c, 5, 16, 22, 14, 3);
    Set(c, locked ? Colour{0.85, 0.62, 0.15} : Colour{0.35, 0.75, 0.35});
    cairo_fill(c);
    cairo_arc(c, 16, 22, 2.2, 0, 2 * M_PI);
    Set(c, {0.1, 0.1, 0.1});
    cairo_fill(c);
}


void Fill(cairo_t* c, const Colour& k) {
    Set(c, k);
    cairo_fill(c);
}

void Stroke(cairo_t* c, const Colour& k, double width) {
    Set(c, k);
    cairo_set_line_width(c, width);
    cairo_stroke(c);
}

// A flat panel with a one-pixel light top edge and a dark bottom edge.
void Panel(cairo_t* c, int w, int h, const Colour& top, const Colour& bottom) {
    VerticalGradient(c, h, top, bottom);
    cairo_paint(c);
    Set(c, {1, 1, 1, 0.25});
    cairo_rectangle(c, 0, 0, w, 1);
    cairo_fill(c);
    Set(c, {0, 0, 0, 0.4});
    cairo_rectangle(c, 0, h - 1, w, 1);
    cairo_fill(c);
}

// A rounded push button of the given colour, pressed (darker, lit from below) or not.
void ColourButton(cairo_t* c, int w, int h, const Colour& k, bool pressed, double radius) {
    RoundedRect(c, 0.5, 0.5, w - 1, h - 1, radius);
    const Colour light{std::min(1.0, k.r * 1.35 + 0.1), std::min(1.0, k.g * 1.35 + 0.1), std::min(1.0, k.b * 1.35 + 0.1), k.a};
    const Colour dark{k.r * 0.6, k.g * 0.6, k.b * 0.6, k.a};
    if (pressed) VerticalGradient(c, h, dark, k);
    else VerticalGradient(c, h, light, dark);
    cairo_fill_preserve(c);
    Stroke(c, {0, 0, 0, 0.6}, 1);
}

// Two states stacked: the upper half drawn by `upper`, the lower half by `lower`, each w x h / 2.
void Halves(cairo_t* c, int w, int h, const std::function<void(cairo_t*, int, int)>& upper,
            const std::function<void(cairo_t*, int, int)>& lower) {
    cairo_save(c);
    upper(c, w, h / 2);
    cairo_restore(c);
    cairo_save(c);
    cairo_translate(c, 0, h / 2);
    lower(c, w, h / 2);
    cairo_restore(c);
}

// An arrow head pointing at `angle` (0 = right), centred in a w x h box.
void Arrow(cairo_t* c, int w, int h, double angle, const Colour& k) {
    cairo_save(c);
    cairo_translate(c, w / 2.0, h / 2.0);
    cairo_rotate(c, angle);
    const double r = std::min(w, h) * 0.36;
    cairo_move_to(c, r, 0);
    cairo_line_to(c, -r * 0.7, -r);
    cairo_line_to(c, -r * 0.7, r);
    cairo_close_path(c);
    Fill(c, k);
    cairo_restore(c);
}

// A round lamp with a highlight.
void Led(cairo_t* c, int size, const Colour& k) {
    const double m = size / 2.0;
    cairo_pattern_t* p = cairo_pattern_create_radial(m * 0.8, m * 0.7, 0, m, m, m - 1);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.35, k.r, k.g, k.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, k.r * 0.45, k.g * 0.45, k.b * 0.45, 1);
    cairo_set_source(c, p);
    cairo_arc(c, m, m, m - 1, 0, 2 * M_PI);
    cairo_fill(c);
    cairo_pattern_destroy(p);
}

// A dotted raster: one lit dot per `step` pixels.
void Dots(cairo_t* c, int w, int h, int step, const Colour& back, const Colour& dot) {
    Set(c, back);
    cairo_paint(c);
    for (int y = step / 2; y < h; y += step)
        for (int x = step / 2; x < w; x += step) cairo_arc(c, x + 0.5, y + 0.5, step * 0.3, 0, 2 * M_PI);
    Fill(c, dot);
}

// A reference grid of u (red, left to right) and v (green, bottom to top) with grid lines.
void UvMap(cairo_t* c, int size, bool tracking) {
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; x += 4) {
            cairo_rectangle(c, x, y, 4, 1);
            Set(c, {x / double(size), 1.0 - y / double(size), tracking ? 0.6 : 0.25});
            cairo_fill(c);
        }
    for (int i = 0; i <= 8; ++i) {
        const double at = i * (size - 1) / 8.0 + 0.5;
        cairo_move_to(c, at, 0), cairo_line_to(c, at, size);
        cairo_move_to(c, 0, at), cairo_line_to(c, size, at);
    }
    Stroke(c, {1, 1, 1, 0.8}, 1);
    if (tracking) {
        cairo_arc(c, size / 2.0, size / 2.0, size / 6.0, 0, 2 * M_PI);
        Stroke(c, {1, 1, 1}, 2);
    }
}

// The transport's button symbols: play forwards or backwards, rewind, stop. Opaque white on
// transparent and filling the picture: the page draws them 10 texels wide in a dark tint on its light
// button face, so the tint colours the symbol itself and nothing round it.
void TransportButton(cairo_t* c, int size, int kind) {
    const double m = size / 2.0;
    const double r = size * 0.40;
    const Colour k{1, 1, 1};
    switch (kind) {
        case 0:
        case 1:
            cairo_save(c);
            cairo_translate(c, m, m);
            if (kind == 1) cairo_scale(c, -1, 1);
            cairo_move_to(c, r, 0), cairo_line_to(c, -r * 0.75, -r), cairo_line_to(c, -r * 0.75, r);
            cairo_close_path(c);
            cairo_restore(c);
            Fill(c, k);
            break;
        case 2:  // a bar at the left edge, then a triangle pointing at it
            cairo_rectangle(c, m - r, m - r, size * 0.18, 2 * r);
            cairo_move_to(c, m - r + size * 0.18, m), cairo_line_to(c, m + r, m - r), cairo_line_to(c, m + r, m + r);
            cairo_close_path(c);
            Fill(c, k);
            break;
        default:
            cairo_rectangle(c, m - r * 0.85, m - r * 0.85, 1.7 * r, 1.7 * r);
            Fill(c, k);
    }
}

void Magnifier(cairo_t* c, bool in) {
    cairo_arc(c, 6.5, 6.5, 4.5, 0, 2 * M_PI);
    Stroke(c, {0.9, 0.9, 0.95}, 1.5);
    cairo_move_to(c, 10, 10), cairo_line_to(c, 15, 15);
    Stroke(c, {0.9, 0.9, 0.95}, 2.5);
    cairo_move_to(c, 4.5, 6.5), cairo_line_to(c, 8.5, 6.5);
    if (in) cairo_move_to(c, 6.5, 4.5), cairo_line_to(c, 6.5, 8.5);
    Stroke(c, {0.9, 0.9, 0.95}, 1.2);
}

void Tick(cairo_t* c, int size, bool on) {
    RoundedRect(c, 1.5, 1.5, size - 3, size - 3, 2);
    VerticalGradient(c, size, {0.95, 0.95, 0.97}, {0.75, 0.77, 0.82});
    cairo_fill_preserve(c);
    Stroke(c, {0.2, 0.2, 0.25}, 1);
    if (!on) return;
    cairo_move_to(c, size * 0.25, size * 0.52);
    cairo_line_to(c, size * 0.43, size * 0.72);
    cairo_line_to(c, size * 0.78, size * 0.28);
    Stroke(c, {0.1, 0.45, 0.15}, size / 7.0);
}

bool Write(const std::filesystem::path& folder, const char* name, int w, int h, const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(surface);
    draw(c);
    cairo_destroy(c);
    const std::string path = (folder / name).string();
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) std::fprintf(stderr, "orvanetz-hud-artwork: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvanetz-hud-artwork FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = true;
    // Screen Select row buttons (the "tz" pair is the same artwork).
    for (const char* name : {"screen select button.tif", "tzscreen select button.tif"})
        ok &= Write(folder, name, 110, 25, [](cairo_t* c) { Button(c, 110, 25, false); });
    for (const char* name : {"screen select button on.tif", "tzscreen select button on.tif"})
        ok &= Write(folder, name, 110, 25, [](cairo_t* c) { Button(c, 110, 25, true); });
    // The render-load bar, stretched to the load's length and tinted per bar.
    ok &= Write(folder, "meter bar.tif", 8, 13, [](cairo_t* c) {
        VerticalGradient(c, 13, {0.70, 1.0, 0.72}, {0.30, 0.78, 0.38});
        cairo_paint(c);
    });
    // A window's title strip.
    ok &= Write(folder, "gltitlebar.psd", 64, 16, [](cairo_t* c) {
        VerticalGradient(c, 16, {0.58, 0.61, 0.68}, {0.34, 0.36, 0.42});
        cairo_paint(c);
        Set(c, {0.75, 0.78, 0.84});
        cairo_rectangle(c, 0, 0, 64, 1);
        cairo_fill(c);
    });
    // The overlay's banner across the foot of a windowed output: the load bars and their labels
    // sit on its left, the name on its right.
    ok &= Write(folder, "OrvaneTZID.tif", 436, 34, [](cairo_t* c) {
        VerticalGradient(c, 34, {0.10, 0.12, 0.24, 0.85}, {0.03, 0.04, 0.10, 0.85});
        cairo_paint(c);
        Set(c, {0.25, 0.75, 0.85});
        cairo_rectangle(c, 0, 0, 436, 2);
        cairo_fill(c);
        Text(c, "OrvaneTZ", 300, 24, 17, {0.92, 0.95, 1.0}, true);
    });
    // Which output a windowed output is, drawn over the banner at its own size.
    for (int n = 1; n <= 2; ++n) {
        const char* name = n == 1 ? "HUD1 Keys 080406.tif" : "HUD2 Keys 080406.tif";
        ok &= Write(folder, name, 436, 34, [n](cairo_t* c) {
            Text(c, n == 1 ? "output 1" : "output", 200, 22, 11, {0.25, 0.75, 0.85}, false);
        });
    }
    // Window controls: the close box and the resize corner.
    ok &= Write(folder, "cancl_32.tif", 32, 32, [](cairo_t* c) {
        cairo_arc(c, 16, 16, 14, 0, 2 * M_PI);
        Set(c, {0.80, 0.22, 0.20});
        cairo_fill(c);
        cairo_set_line_width(c, 4);
        Set(c, {1, 1, 1});
        cairo_move_to(c, 10, 10), cairo_line_to(c, 22, 22);
        cairo_move_to(c, 22, 10), cairo_line_to(c, 10, 22);
        cairo_stroke(c);
    });
    ok &= Write(folder, "resize.tif", 16, 16, [](cairo_t* c) {
        cairo_set_line_width(c, 1.5);
        Set(c, {0.85, 0.85, 0.9});
        for (int i = 0; i < 3; ++i) {
            const double d = 4 + 4 * i;
            cairo_move_to(c, 16 - d, 15), cairo_line_to(c, 15, 16 - d);
        }
        cairo_stroke(c);
    });
    // The mix lock, locked and unlocked.
    ok &= Write(folder, "lock_32.psd", 32, 32, [](cairo_t* c) { Padlock(c, 32, true); });
    ok &= Write(folder, "ulock_32.psd", 32, 32, [](cairo_t* c) { Padlock(c, 32, false); });
    // Panel backgrounds of the Layers and colour FX windows.
    ok &= Write(folder, "select bg hud.tif", 32, 64, [](cairo_t* c) {
        VerticalGradient(c, 64, {0.20, 0.22, 0.30, 0.9}, {0.10, 0.11, 0.16, 0.9});
        cairo_paint(c);
    });
    ok &= Write(folder, "layerselecthudbg.tif", 64, 24, [](cairo_t* c) {
        VerticalGradient(c, 24, {0.30, 0.33, 0.42}, {0.18, 0.20, 0.27});
        cairo_paint(c);
    });
    // The transport's loop and sound marks.
    ok &= Write(folder, "loop.png", 15, 15, [](cairo_t* c) {
        cairo_set_line_width(c, 2);
        Set(c, {0.9, 0.9, 0.95});
        cairo_arc(c, 7.5, 7.5, 5, 0.3, 2 * M_PI - 0.3);
        cairo_stroke(c);
        cairo_move_to(c, 12.5, 2), cairo_line_to(c, 13, 7), cairo_line_to(c, 9, 5);
        cairo_close_path(c);
        cairo_fill(c);
    });
    ok &= Write(folder, "volume.png", 15, 15, [](cairo_t* c) {
        Set(c, {0.9, 0.9, 0.95});
        cairo_move_to(c, 2, 5), cairo_line_to(c, 5, 5), cairo_line_to(c, 9, 2), cairo_line_to(c, 9, 13),
            cairo_line_to(c, 5, 10), cairo_line_to(c, 2, 10);
        cairo_close_path(c);
        cairo_fill(c);
        cairo_set_line_width(c, 1.2);
        cairo_arc(c, 9, 7.5, 4, -0.8, 0.8);
        cairo_stroke(c);
    });
    // The transport tab's row background: the buttons and the scrub bar sit on it.
    ok &= Write(folder, "playbackHUD250108.tif", 752, 80, [](cairo_t* c) {
        Panel(c, 752, 80, {0.22, 0.24, 0.30, 0.92}, {0.10, 0.11, 0.15, 0.92});
        RoundedRect(c, 170.5, 46.5, 570, 20, 4);
        Fill(c, {0, 0, 0, 0.45});
    });
    // Texture-mapping references.
    ok &= Write(folder, "uv_map_ref.png", 256, 256, [](cairo_t* c) { UvMap(c, 256, false); });
    ok &= Write(folder, "uv_tracking_map_ref.png", 256, 256, [](cairo_t* c) { UvMap(c, 256, true); });
    // Dot-matrix fixture pictures.
    ok &= Write(folder, "dotmuraraster.tif", 64, 64, [](cairo_t* c) { Dots(c, 64, 64, 4, {0, 0, 0, 1}, {1, 1, 1}); });
    ok &= Write(folder, "dotmura.tif", 32, 32, [](cairo_t* c) { Dots(c, 32, 32, 8, {0.05, 0.05, 0.08, 1}, {0.9, 0.6, 0.2}); });
    ok &= Write(folder, "dotmura fixture bg sel.tif", 64, 64, [](cairo_t* c) {
        Panel(c, 64, 64, {0.30, 0.42, 0.65}, {0.16, 0.24, 0.42});
    });
    ok &= Write(folder, "dotmura fixture bg desel.tif", 64, 64, [](cairo_t* c) {
        Panel(c, 64, 64, {0.25, 0.26, 0.30}, {0.12, 0.13, 0.16});
    });
    // A white-to-clear ramp and the file position field.
    ok &= Write(folder, "grad.psd", 256, 16, [](cairo_t* c) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 256, 0);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
        cairo_set_source(c, p);
        cairo_paint(c);
        cairo_pattern_destroy(p);
    });
    ok &= Write(folder, "filepostext.psd", 120, 18, [](cairo_t* c) {
        RoundedRect(c, 0.5, 0.5, 119, 17, 3);
        Set(c, {0.02, 0.03, 0.05, 0.9});
        cairo_fill_preserve(c);
        Stroke(c, {0.4, 0.45, 0.55}, 1);
    });
    // A fader knob and a round knob.
    ok &= Write(folder, "fader.tif", 24, 12, [](cairo_t* c) {
        ColourButton(c, 24, 12, {0.62, 0.64, 0.70}, false, 2);
        cairo_rectangle(c, 2, 5.5, 20, 1);
        Fill(c, {0.1, 0.1, 0.1});
    });
    ok &= Write(folder, "roundknob.tif", 32, 32, [](cairo_t* c) {
        cairo_arc(c, 16, 16, 14.5, 0, 2 * M_PI);
        VerticalGradient(c, 32, {0.70, 0.72, 0.78}, {0.25, 0.26, 0.30});
        cairo_fill_preserve(c);
        Stroke(c, {0.1, 0.1, 0.12}, 1);
        cairo_move_to(c, 16, 16), cairo_line_to(c, 16, 4);
        Stroke(c, {1, 1, 1}, 2.5);
    });
    // A layer's panel on the Layers page.
    ok &= Write(folder, "onelayer.tif", 170, 405, [](cairo_t* c) {
        RoundedRect(c, 0.5, 0.5, 169, 404, 6);
        VerticalGradient(c, 405, {0.20, 0.22, 0.28, 0.92}, {0.09, 0.10, 0.13, 0.92});
        cairo_fill_preserve(c);
        Stroke(c, {0.42, 0.46, 0.55}, 1);
    });
    ok &= Write(folder, "select bg hud2.tiff", 32, 64, [](cairo_t* c) {
        VerticalGradient(c, 64, {0.24, 0.20, 0.30, 0.9}, {0.12, 0.10, 0.16, 0.9});
        cairo_paint(c);
    });
    // Stretched buttons (corners kept, the middle stretched) and their pull-down mark.
    ok &= Write(folder, "button1off.psd", 32, 20, [](cairo_t* c) { ColourButton(c, 32, 20, {0.36, 0.38, 0.45}, false, 5); });
    ok &= Write(folder, "button1on.psd", 32, 20, [](cairo_t* c) { ColourButton(c, 32, 20, {0.35, 0.55, 0.85}, true, 5); });
    ok &= Write(folder, "menuicon.psd", 10, 10, [](cairo_t* c) { Arrow(c, 10, 10, M_PI / 2, {0.92, 0.92, 0.95}); });
    // In and out point marks of the transport.
    ok &= Write(folder, "inpointicon.psd", 10, 10, [](cairo_t* c) {
        cairo_move_to(c, 1, 0), cairo_line_to(c, 9, 5), cairo_line_to(c, 1, 10);
        cairo_close_path(c);
        Fill(c, {0.35, 0.9, 0.4});
    });
    ok &= Write(folder, "outpointicon.psd", 10, 10, [](cairo_t* c) {
        cairo_move_to(c, 9, 0), cairo_line_to(c, 1, 5), cairo_line_to(c, 9, 10);
        cairo_close_path(c);
        Fill(c, {0.95, 0.35, 0.3});
    });
    // Lamps.
    ok &= Write(folder, "ledicon.tif", 16, 16, [](cairo_t* c) { Led(c, 16, {0.2, 0.9, 0.25}); });
    ok &= Write(folder, "yellowledicon.tif", 16, 16, [](cairo_t* c) { Led(c, 16, {1.0, 0.82, 0.1}); });
    // A layer's select button, off and on.
    ok &= Write(folder, "layerbuttonoff.psd", 40, 22, [](cairo_t* c) { ColourButton(c, 40, 22, {0.30, 0.32, 0.38}, false, 4); });
    ok &= Write(folder, "layerbuttonon.psd", 40, 22, [](cairo_t* c) { ColourButton(c, 40, 22, {0.90, 0.55, 0.15}, true, 4); });
    // A curve point handle.
    ok &= Write(folder, "roundicon.tiff", 12, 12, [](cairo_t* c) {
        cairo_arc(c, 6, 6, 4.5, 0, 2 * M_PI);
        Set(c, {1, 1, 1, 0.9});
        cairo_fill_preserve(c);
        Stroke(c, {0, 0, 0, 0.8}, 1.5);
    });
    ok &= Write(folder, "resize_topright.tif", 16, 16, [](cairo_t* c) {
        for (int i = 0; i < 3; ++i) {
            const double d = 4 + 4 * i;
            cairo_move_to(c, 16 - d, 1), cairo_line_to(c, 15, d);
        }
        Stroke(c, {0.85, 0.85, 0.9}, 1.5);
    });
    // Scroller arrows.
    const double kTurns[] = {-M_PI / 2, M_PI / 2, M_PI, 0};
    const char* kScroll[] = {"scrollup.tif", "scrolldown.tif", "scrollleft.tif", "scrollright.tif"};
    for (int i = 0; i < 4; ++i) {
        const double turn = kTurns[i];
        ok &= Write(folder, kScroll[i], 12, 12, [turn](cairo_t* c) {
            Panel(c, 12, 12, {0.45, 0.48, 0.55}, {0.25, 0.27, 0.32});
            Arrow(c, 12, 12, turn, {0.95, 0.95, 1.0});
        });
    }
    // Zoom and cross-hair tools.
    ok &= Write(folder, "zoomi_16.tif", 16, 16, [](cairo_t* c) { Magnifier(c, true); });
    ok &= Write(folder, "zoomo_16.tif", 16, 16, [](cairo_t* c) { Magnifier(c, false); });
    ok &= Write(folder, "xhair2_16.tif", 16, 16, [](cairo_t* c) {
        cairo_arc(c, 8, 8, 5, 0, 2 * M_PI);
        cairo_move_to(c, 8, 0), cairo_line_to(c, 8, 16);
        cairo_move_to(c, 0, 8), cairo_line_to(c, 16, 8);
        Stroke(c, {1, 1, 0.3}, 1.2);
    });
    ok &= Write(folder, "up_32.tif", 32, 32, [](cairo_t* c) {
        cairo_arc(c, 16, 16, 14, 0, 2 * M_PI);
        Fill(c, {0.25, 0.45, 0.80});
        Arrow(c, 32, 32, -M_PI / 2, {1, 1, 1});
    });
    ok &= Write(folder, "tick_check.tif", 16, 16, [](cairo_t* c) { Tick(c, 16, true); });
    ok &= Write(folder, "tick_check_off.tif", 16, 16, [](cairo_t* c) { Tick(c, 16, false); });
    ok &= Write(folder, "about_edit.tif", 16, 16, [](cairo_t* c) {
        cairo_move_to(c, 3, 13), cairo_line_to(c, 12, 4);
        Stroke(c, {0.95, 0.8, 0.3}, 3);
        cairo_move_to(c, 2, 14), cairo_line_to(c, 3.5, 11), cairo_line_to(c, 5, 12.5);
        cairo_close_path(c);
        Fill(c, {0.2, 0.2, 0.2});
    });
    // The divider handle between two panes.
    ok &= Write(folder, "splitresize.psd", 32, 8, [](cairo_t* c) {
        Panel(c, 32, 8, {0.45, 0.47, 0.53}, {0.28, 0.30, 0.35});
        for (int x = 10; x <= 22; x += 4) cairo_rectangle(c, x, 3, 2, 2);
        Fill(c, {0.1, 0.1, 0.12});
    });
    // Touch-panel buttons, up and held down.
    ok &= Write(folder, "touchbuttonup.psd", 64, 64, [](cairo_t* c) { ColourButton(c, 64, 64, {0.40, 0.43, 0.50}, false, 8); });
    ok &= Write(folder, "touchbuttondown.psd", 64, 64, [](cairo_t* c) { ColourButton(c, 64, 64, {0.30, 0.55, 0.90}, true, 8); });
    // Preset key background.
    ok &= Write(folder, "presetbuttonbg.tif", 48, 32, [](cairo_t* c) { ColourButton(c, 48, 32, {0.30, 0.33, 0.40}, false, 4); });
    // Two-state buttons kept as halves of one picture: which half is drawn picks the state.
    ok &= Write(folder, "video input button tests.tiff", 60, 48, [](cairo_t* c) {
        Halves(c, 60, 48, [](cairo_t* k, int w, int h) { ColourButton(k, w, h, {0.30, 0.32, 0.38}, false, 4); },
               [](cairo_t* k, int w, int h) { ColourButton(k, w, h, {0.20, 0.65, 0.35}, true, 4); });
    });
    ok &= Write(folder, "onoff button tests.tiff", 32, 32, [](cairo_t* c) {
        Halves(c, 32, 32, [](cairo_t* k, int w, int h) { ColourButton(k, w, h, {0.30, 0.32, 0.38}, false, 3); },
               [](cairo_t* k, int w, int h) { ColourButton(k, w, h, {0.25, 0.80, 0.35}, true, 3); });
    });
    // Off above, on below.
    ok &= Write(folder, "onoff blue button tests.tiff", 32, 32, [](cairo_t* c) {
        Halves(c, 32, 32, [](cairo_t* k, int w, int h) { ColourButton(k, w, h, {0.30, 0.32, 0.38}, false, 3); },
               [](cairo_t* k, int w, int h) { ColourButton(k, w, h, {0.25, 0.50, 0.95}, true, 3); });
    });
    // A tab: chosen above, not chosen below.
    ok &= Write(folder, "tab buttons.tiff", 64, 44, [](cairo_t* c) {
        auto tab = [](cairo_t* k, int w, int h, const Colour& top, const Colour& bottom) {
            cairo_new_sub_path(k);
            cairo_arc(k, w - 6.5, 6.5, 6, -M_PI / 2, 0);
            cairo_line_to(k, w - 0.5, h), cairo_line_to(k, 0.5, h);
            cairo_arc(k, 6.5, 6.5, 6, M_PI, 3 * M_PI / 2);
            cairo_close_path(k);
            VerticalGradient(k, h, top, bottom);
            cairo_fill_preserve(k);
            Stroke(k, {0.5, 0.54, 0.62}, 1);
        };
        Halves(c, 64, 44, [&](cairo_t* k, int w, int h) { tab(k, w, h, {0.55, 0.62, 0.78}, {0.32, 0.38, 0.52}); },
               [&](cairo_t* k, int w, int h) { tab(k, w, h, {0.28, 0.30, 0.36}, {0.16, 0.17, 0.21}); });
    });
    ok &= Write(folder, "select buttons1.tiff", 48, 40, [](cairo_t* c) {
        Halves(c, 48, 40, [](cairo_t* k, int w, int h) { ColourButton(k, w, h, {0.30, 0.32, 0.38}, false, 4); },
               [](cairo_t* k, int w, int h) { ColourButton(k, w, h, {0.85, 0.60, 0.15}, true, 4); });
    });
    // Menu rows, plain and highlighted.
    ok &= Write(folder, "menu item.tiff", 64, 18, [](cairo_t* c) { Panel(c, 64, 18, {0.92, 0.92, 0.94}, {0.82, 0.83, 0.86}); });
    ok &= Write(folder, "menu item2.tiff", 64, 18, [](cairo_t* c) { Panel(c, 64, 18, {0.35, 0.55, 0.90}, {0.20, 0.38, 0.72}); });
    ok &= Write(folder, "pull down arrow.tiff", 12, 12, [](cairo_t* c) { Arrow(c, 12, 12, M_PI / 2, {0.92, 0.92, 0.95}); });
    ok &= Write(folder, "apps_32.png", 32, 32, [](cairo_t* c) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) RoundedRect(c, 2 + x * 10, 2 + y * 10, 8, 8, 2);
        Fill(c, {0.85, 0.88, 0.95});
    });
    // A 2-D (normalised coordinates) check pattern, power-of-two sized.
    ok &= Write(folder, "check01.png", 64, 64, [](cairo_t* c) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                cairo_rectangle(c, x * 8, y * 8, 8, 8);
                Set(c, (x + y) % 2 ? Colour{0.85, 0.85, 0.85} : Colour{0.35, 0.35, 0.35});
                cairo_fill(c);
            }
    });
    const char* kTransport[] = {"playbutton0108.png", "playbackwardsbutton0108.png", "rewindbutton0108.png",
                                "stopbutton0108.png"};
    for (int i = 0; i < 4; ++i)
        ok &= Write(folder, kTransport[i], 32, 32, [i](cairo_t* c) { TransportButton(c, 32, i); });
    // Stretch pictures: a flat bevel with 3-pixel edges, a mix option strip, a round-ended
    // lozenge (caps of 90 texels), an image bound frame and a slider groove.
    ok &= Write(folder, "3pixflatbevel080110.png", 16, 16, [](cairo_t* c) {
        Set(c, {0.55, 0.58, 0.65});
        cairo_paint(c);
        cairo_rectangle(c, 3, 3, 10, 10);
        Fill(c, {0.30, 0.32, 0.38});
    });
    ok &= Write(folder, "mixopt_h1.png", 32, 24, [](cairo_t* c) { ColourButton(c, 32, 24, {0.26, 0.30, 0.40}, false, 6); });
    ok &= Write(folder, "black_lozenge220910.png", 200, 180, [](cairo_t* c) {
        cairo_new_sub_path(c);
        cairo_arc(c, 110, 90, 89, -M_PI / 2, M_PI / 2);
        cairo_arc(c, 90, 90, 89, M_PI / 2, 3 * M_PI / 2);
        cairo_close_path(c);
        Fill(c, {0, 0, 0, 0.85});
    });
    ok &= Write(folder, "imagebound230910.png", 16, 16, [](cairo_t* c) {
        cairo_rectangle(c, 1, 1, 14, 14);
        Stroke(c, {0.95, 0.85, 0.2}, 2);
    });
    ok &= Write(folder, "slider bg 200110.png", 48, 12, [](cairo_t* c) {
        RoundedRect(c, 0.5, 0.5, 47, 11, 5.5);
        VerticalGradient(c, 12, {0.05, 0.05, 0.07}, {0.25, 0.27, 0.32});
        cairo_fill_preserve(c);
        Stroke(c, {0.5, 0.53, 0.6}, 1);
    });
    ok &= Write(folder, "marker 210110.png", 9, 14, [](cairo_t* c) {
        cairo_move_to(c, 0.5, 0.5), cairo_line_to(c, 8.5, 0.5), cairo_line_to(c, 8.5, 9), cairo_line_to(c, 4.5, 13.5),
            cairo_line_to(c, 0.5, 9);
        cairo_close_path(c);
        Set(c, {0.95, 0.95, 1.0});
        cairo_fill_preserve(c);
        Stroke(c, {0.1, 0.1, 0.1}, 1);
    });
    // Coloured buttons of the control pages.
    struct NAMED { const char* name; int w, h; Colour k; };
    const NAMED kButtons[] = {{"redButton.png", 80, 30, {0.80, 0.18, 0.15}},   {"blueButton.png", 80, 30, {0.20, 0.40, 0.85}},
                              {"blueButtonSL.png", 80, 30, {0.35, 0.60, 1.00}}, {"grayButton.png", 80, 30, {0.50, 0.52, 0.56}},
                              {"grayButtonSmall.png", 40, 20, {0.50, 0.52, 0.56}}};
    for (const NAMED& b : kButtons)
        ok &= Write(folder, b.name, b.w, b.h, [b](cairo_t* c) { ColourButton(c, b.w, b.h, b.k, false, 6); });
    ok &= Write(folder, "backButton.png", 60, 30, [](cairo_t* c) {
        cairo_move_to(c, 0.5, 15), cairo_line_to(c, 14, 0.5), cairo_line_to(c, 59.5, 0.5), cairo_line_to(c, 59.5, 29.5),
            cairo_line_to(c, 14, 29.5);
        cairo_close_path(c);
        VerticalGradient(c, 30, {0.62, 0.64, 0.70}, {0.35, 0.37, 0.42});
        cairo_fill_preserve(c);
        Stroke(c, {0, 0, 0, 0.6}, 1);
    });
    // The pictures drawn on demand (read by name + ".png").
    ok &= Write(folder, "orvtz logo only 050514.png", 128, 40, [](cairo_t* c) {
        Text(c, "OrvaneTZ", 4, 29, 24, {0.92, 0.95, 1.0}, true);
    });
    ok &= Write(folder, "orvtz panel bg only 050514.png", 256, 64, [](cairo_t* c) {
        Panel(c, 256, 64, {0.16, 0.18, 0.26}, {0.06, 0.07, 0.11});
    });
    // Glyph fonts: atlas and description, white unless the name says otherwise. Ids stop below
    // 2000, so the hiragana body font carries the Latin glyphs only.
    const std::pair<char32_t, char32_t> kLatin{32, 126}, kLatin1{160, 255}, kArabic{0x621, 0x64A};
    const GlyphAtlasSpec kFonts[] = {
        {"arialUNMS65_arabicBody.png", "DejaVu Sans", 28, 1, 1, 1, 512, {kLatin, kLatin1, kArabic}},
        {"arialUNMS65_hiraganaBody.png", "DejaVu Sans", 28, 1, 1, 1, 512, {kLatin, kLatin1}},
        {"arial50_orange100813fnt.png", "Liberation Sans", 50, 1.0, 0.55, 0.1, 512, {kLatin}},
        {"courier12_white100813fnt.png", "Liberation Mono", 12, 1, 1, 1, 256, {kLatin, kLatin1}},
        {"donorTextCustom1fnt.png", "DejaVu Serif", 24, 1, 1, 1, 512, {kLatin, kLatin1}},
        {"customTextBoldfnt.png", "DejaVu Sans Bold", 24, 1, 1, 1, 512, {kLatin, kLatin1}},
        {"customTextItalicfnt.png", "DejaVu Sans Oblique", 24, 1, 1, 1, 512, {kLatin, kLatin1}},
        {"customTextBodyfnt.png", "DejaVu Sans", 24, 1, 1, 1, 512, {kLatin, kLatin1}},
    };
    for (const GlyphAtlasSpec& font : kFonts) ok &= WriteGlyphAtlas(folder, font);
    // A sprite sheet of coins and its table: one line per sprite, "name:x:y:width:height" with x
    // and y the sprite's top-left in the sheet.
    {
        struct COIN { const char* name; Colour k; };
        const COIN kCoins[] = {{"gold", {0.95, 0.75, 0.15}}, {"silver", {0.78, 0.80, 0.85}},
                               {"copper", {0.80, 0.45, 0.25}}, {"jade", {0.30, 0.75, 0.50}}};
        constexpr int kCoin = 32;
        ok &= Write(folder, "Quillmere Coins.png", kCoin * 4, kCoin, [&](cairo_t* c) {
            for (int i = 0; i < 4; ++i) {
                const double m = kCoin / 2.0, x = i * kCoin + m;
                cairo_arc(c, x, m, m - 1.5, 0, 2 * M_PI);
                Set(c, kCoins[i].k);
                cairo_fill_preserve(c);
                Stroke(c, {kCoins[i].k.r * 0.6, kCoins[i].k.g * 0.6, kCoins[i].k.b * 0.6}, 2);
                cairo_arc(c, x, m, m - 7, 0, 2 * M_PI);
                Stroke(c, {1, 1, 1, 0.5}, 1.5);
            }
        });
        std::string table;
        for (int i = 0; i < 4; ++i)
            table += std::string("coin ") + kCoins[i].name + ":" + std::to_string(i * kCoin) + ":0:" +
                     std::to_string(kCoin) + ":" + std::to_string(kCoin) + "\n";
        if (FILE* f = std::fopen((folder / "Quillmere Coins.txt").string().c_str(), "wb")) {
            ok &= std::fwrite(table.data(), 1, table.size(), f) == table.size();
            ok &= std::fclose(f) == 0;
        } else {
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
