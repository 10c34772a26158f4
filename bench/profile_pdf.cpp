// LIBS: orv_hud_pages orv_platform_pdf orv_platform_toolbox PkgConfig::CAIRO
// Pages per second of the system profile's text pages: a 10,000-line source laid out at 6 points
// a line in one column (111 lines a page, 91 pages) through the program's own text boxes on the
// PDF layer, against the same lines shown by a plain Cairo PDF loop (one show_text per line, the
// baseline), with the ratio (goal: 0.7 or more).
#include <cairo-pdf.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/folders.h"
#include "hud/pages/stats_reports.h"
#include "platform/toolbox/toolbox.h"

using namespace orv;
namespace fs = std::filesystem;

// This thread's CPU time in seconds: on a busy machine the wall time of a run says more about
// the other processes than about the run.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int main() {
    const fs::path dir = fs::temp_directory_path() / "orv_bench_profile_pdf";
    fs::create_directories(dir);
    SetApplicationFolders(dir.string());
    const fs::path source = dir / "source.txt";
    {
        std::ofstream out(source);
        for (int i = 0; i < 10000; ++i) out << "line " << i << " of the profile's text source, as a log would hold it\n";
    }
    const int lines = 10000, perPage = 670 / 6, pages = lines / perPage + 1;
    // Each side runs three times (the first run also loads the fonts); the best run counts.
    double ours = 1e9, plain = 1e9, oursCpu = 1e9, plainCpu = 1e9, laidOutCpu = 1e9;
    for (int run = 0; run < 3; ++run) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = CpuSeconds();
        WriteSystemProfileForTest((dir / "profile.pdf").string(), source.string(), 6, 1, 0, 0);
        ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        oursCpu = std::min(oursCpu, CpuSeconds() - c0);

        t0 = std::chrono::steady_clock::now();
        c0 = CpuSeconds();
        cairo_surface_t* s = cairo_pdf_surface_create((dir / "plain.pdf").c_str(), 520, 750);
        cairo_t* cr = cairo_create(s);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 6);
        std::ifstream in(source);
        std::string line;
        for (int n = 0; std::getline(in, line); ++n) {
            if (n > 0 && n % perPage == 0) cairo_show_page(cr);
            cairo_move_to(cr, 10, 40 + (n % perPage) * 6);
            cairo_show_text(cr, line.c_str());
        }
        cairo_destroy(cr);
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
        plain = std::min(plain, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        plainCpu = std::min(plainCpu, CpuSeconds() - c0);
    }

    // The same pages with every line laid out in full (how the texts were drawn before plain
    // lines were drawn from their shaped runs), for comparison.
    platform::DrawPlainTextLinesDirectly(false);
    double laidOut = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuSeconds();
        WriteSystemProfileForTest((dir / "profile.pdf").string(), source.string(), 6, 1, 0, 0);
        laidOut = std::min(laidOut, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        laidOutCpu = std::min(laidOutCpu, CpuSeconds() - c0);
    }
    platform::DrawPlainTextLinesDirectly(true);

    const double oursRate = pages / ours, plainRate = pages / plain;
    std::printf("profile text pages: %.1f pages/s (%d pages)\n", oursRate, pages);
    std::printf("baseline, plain Cairo PDF loop: %.1f pages/s\n", plainRate);
    std::printf("(every line through a full text layout: %.1f pages/s, ratio %.2f)\n", pages / laidOut,
                (pages / laidOut) / plainRate);
    std::printf("ratio: %.2f (goal >= 0.7)\n", oursRate / plainRate);
    std::printf("on CPU time: ours %.1f, plain %.1f, laid out %.1f pages/s; ratio %.2f (laid out %.2f)\n", pages / oursCpu,
                pages / plainCpu, pages / laidOutCpu, plainCpu / oursCpu, plainCpu / laidOutCpu);
    if (!std::getenv("ORV_BENCH_KEEP")) fs::remove_all(dir);
    return 0;
}
