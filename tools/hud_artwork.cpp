// Draws the HUD's own interface artwork: the pictures the HUD windows draw their frames, buttons,
// banner and load bars with, each written under the name of its row in the interface image table
// into the folder given (resources/finished elements holds the copy the program ships).
//
// Every file is a PNG picture with an alpha channel, whatever its name's extension says: the
// program reads the images with FFmpeg, which knows a picture by its content, so the table's names
// stay as they are.
//
// usage: orvanetz-hud-artwork FOLDER
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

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
    return ok ? 0 : 1;
}
