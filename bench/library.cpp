// LIBS: orv_wiring
// The media library scan over a generated folder of N files (64 libraries of 64 files, every
// name carrying its index, plus a few files that carry none): the quick scan through the
// program's wiring (names only, as a scan from the web page or the scan button with shift), next
// to a plain recursive std::filesystem walk of the same folder that only counts the entries (the
// baseline), with the ratio. A full scan of the same folder follows for scale: its analysis opens
// every file (the generated files are not movies, so each analysis stops once the file fails to
// open as one), so its figure is the analysis path rather than the folder walk. Each scan also
// writes the library list file, as in the program.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "library/media_library.h"

using namespace orv;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLibraries = 64;
constexpr int kFilesPerLibrary = 64;
constexpr int kRounds = 20;

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    WiringOptions options;
    options.startWindowToolkit = false;
    WireProgram(options);

    const fs::path root = fs::temp_directory_path() / ("orv_bench_library_" + std::to_string(::getpid()));
    const fs::path main = root / "Media Library";
    for (int l = 0; l < kLibraries; ++l) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "%03d Library", l);
        fs::create_directories(main / folder);
        for (int f = 0; f < kFilesPerLibrary; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "%03d clip.mov", f);
            std::ofstream(main / folder / name) << "x";
        }
        std::ofstream(main / folder / "notes.txt") << "x";
    }
    // An application folder of its own: each scan writes the library list file into its Documents.
    fs::create_directories(root / "app" / kDocumentsFolderName);
    SetApplicationFolders((root / "app").string());
    LIBRARY_SCAN_SOURCES sources;
    sources.mainLibrary = main.string();
    SetLibraryScanSources(&sources);

    std::vector<double> scans, walks;
    size_t entries = 0;
    for (int r = 0; r < kRounds; ++r) {
        auto t0 = Clock::now();
        OrvaneIIIFindLibraryFiles(0, 0);
        scans.push_back(Ms(t0));
        t0 = Clock::now();
        entries = 0;
        for (auto it = fs::recursive_directory_iterator(main); it != fs::recursive_directory_iterator(); ++it) ++entries;
        walks.push_back(Ms(t0));
    }
    const int indexed = GetTotalLibraryFileCount();
    const double scan = Median(scans), walk = Median(walks);
    std::printf("folder: %d libraries, %d files indexed, %zu entries walked\n", kLibraries, indexed, entries);
    std::printf("quick scan (median of %d): %.3f ms; plain filesystem walk (baseline): %.3f ms; ratio %.2f\n", kRounds,
                scan, walk, scan / walk);

    const auto t0 = Clock::now();
    OrvaneIIIFindLibraryFiles(1, 0);
    std::printf("full scan (once, every file opened for analysis): %.1f ms (%.3f ms per file)\n", Ms(t0), Ms(t0) / std::max(indexed, 1));

    SetLibraryScanSources(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
    UnwireProgram();
    return 0;
}
