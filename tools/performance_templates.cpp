// Draws the performance graphs' template pages: the page drawn under each page of the test report
// ("performance graph v3 290907.pdf") and the timing log graph's backdrop ("performance graph v2
// 261106.pdf"), each one 520 x 750 point PDF page, into the folder given (the build writes them
// into resources/pdf for performance tests, where the program finds them).
//
// Both graphs draw a time leftward from x 360 at 4.8 points a millisecond, in the page's own
// space (origin bottom-left, y upward): the report one row of 6 points a file from y 72, the
// timing log one row of 2 points a saved log from y 72. The templates give that scale its axis,
// ticks, labels, the frame-time guides (60, 30 and 25 frames a second) and a light grid, so the
// bars can be read in milliseconds.
//
// usage: orvanetz-performance-templates FOLDER
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr double kWidth = 520, kHeight = 750;
constexpr double kZeroX = 360, kPointsPerMs = 4.8, kBaseY = 72;
constexpr int kLongestMs = 70;  // x 24: the left margin

// Page y (upward from the bottom) as Cairo's (downward from the top).
double Y(double up) { return kHeight - up; }
double X(double ms) { return kZeroX - kPointsPerMs * ms; }

void Rgb(cairo_t* c, double r, double g, double b) { cairo_set_source_rgb(c, r, g, b); }

void Line(cairo_t* c, double x1, double y1, double x2, double y2, double width) {
    cairo_set_line_width(c, width);
    cairo_move_to(c, x1, Y(y1));
    cairo_line_to(c, x2, Y(y2));
    cairo_stroke(c);
}

// Text with its baseline at (x, y up); centred on x when `centre`, else right-aligned when `right`.
void Text(cairo_t* c, const std::string& text, double x, double y, double size, bool centre = false, bool right = false,
          bool bold = false) {
    cairo_select_font_face(c, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(c, size);
    cairo_text_extents_t e;
    cairo_text_extents(c, text.c_str(), &e);
    double left = x;
    if (centre) left = x - e.x_advance / 2;
    else if (right) left = x - e.x_advance;
    cairo_move_to(c, left, Y(y));
    cairo_show_text(c, text.c_str());
}

struct Graph {
    const char* caption;
    double rowHeight;   // points a row
    int rowLabelStep;   // a labelled grid line every so many rows
    int rows;           // rows the grid covers
};

void DrawGraph(cairo_t* c, const Graph& g) {
    const double top = kBaseY + g.rowHeight * g.rows;
    // Light grid: every 2 ms, and a row line every labelled step.
    Rgb(c, 0.90, 0.91, 0.94);
    for (int ms = 2; ms <= kLongestMs; ms += 2)
        if (ms % 10) Line(c, X(ms), kBaseY, X(ms), top, 0.3);
    for (int row = g.rowLabelStep; row <= g.rows; row += g.rowLabelStep) {
        const double y = kBaseY + g.rowHeight * row;
        Rgb(c, 0.85, 0.86, 0.90);
        Line(c, X(kLongestMs), y, kZeroX, y, 0.3);
        Rgb(c, 0.45, 0.45, 0.50);
        Text(c, std::to_string(row), X(kLongestMs) - 2, y - 2, 5, false, true);
    }
    // Every 10 ms: a stronger line, labelled under the axis.
    for (int ms = 10; ms <= kLongestMs; ms += 10) {
        Rgb(c, 0.72, 0.74, 0.80);
        Line(c, X(ms), kBaseY, X(ms), top, 0.5);
    }
    // The frame times of 60, 30 and 25 frames a second, dashed, named at the top.
    struct Guide {
        double ms;
        const char* name;
        double r, g, b;
    };
    const Guide guides[] = {{1000.0 / 60, "16.7 ms  60 fps", 0.15, 0.55, 0.20},
                            {1000.0 / 30, "33.3 ms  30 fps", 0.85, 0.50, 0.05},
                            {1000.0 / 25, "40 ms  25 fps", 0.80, 0.12, 0.12}};
    const double dash[2] = {3, 2};
    for (size_t k = 0; k < 3; ++k) {
        const Guide& d = guides[k];
        Rgb(c, d.r, d.g, d.b);
        cairo_set_dash(c, dash, 2, 0);
        Line(c, X(d.ms), kBaseY, X(d.ms), top, 0.7);
        cairo_set_dash(c, nullptr, 0, 0);
        // 33.3 and 40 ms are close: their names sit at two heights.
        Text(c, d.name, X(d.ms), top + 3 + (k == 2 ? 7 : 0), 5.5, true);
    }
    // The axis: the zero line at x 360, the base line, ticks every millisecond (longer every 5),
    // and the labels every 10.
    Rgb(c, 0.25, 0.25, 0.30);
    Line(c, kZeroX, kBaseY - 4, kZeroX, top, 0.8);
    Line(c, X(kLongestMs), kBaseY, kZeroX, kBaseY, 0.8);
    for (int ms = 0; ms <= kLongestMs; ++ms) {
        const double length = ms % 10 == 0 ? 4 : ms % 5 == 0 ? 3 : 1.5;
        Line(c, X(ms), kBaseY, X(ms), kBaseY - length, 0.4);
    }
    for (int ms = 0; ms <= kLongestMs; ms += 10) Text(c, std::to_string(ms), X(ms), kBaseY - 10, 6.5, true);
    Text(c, std::string("ms  ") + g.caption, kZeroX + 6, kBaseY - 10, 6.5);
}

bool Write(const std::filesystem::path& path, const Graph& g) {
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
    cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "OrvaneTZ");
    cairo_t* c = cairo_create(s);
    DrawGraph(c, g);
    cairo_destroy(c);
    cairo_surface_finish(s);
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (!ok) std::fprintf(stderr, "orvanetz-performance-templates: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvanetz-performance-templates FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = true;
    // The test report: a row of 6 points a file, nearly up to the page's top.
    ok &= Write(folder / "performance graph v3 290907.pdf", Graph{"mean frame time per file", 6, 10, 110});
    // The timing log: a row of 2 points a saved log; its page's own header sits above 720.
    ok &= Write(folder / "performance graph v2 261106.pdf", Graph{"frame timing per saved log", 2, 50, 300});
    return ok ? 0 : 1;
}
