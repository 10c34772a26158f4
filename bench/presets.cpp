// LIBS: orv_library
// Memory of the preset table at its first load, the moment the library window's lists are first
// filled: once with no preset file (a new machine), once with a show's file of 800 named presets
// that each hold four snapshotted layers and one mix. Each figure is the resident memory the
// load adds (pages of the table touched plus the heap it takes), printed against the table in
// which every preset holds all 64 of its blocks (the baseline), with the ratio. The heap part is
// split into the preset blocks themselves and the preference store's copy of the file. The load
// reads the file piece by piece into the table; for comparison, the same file read as one tree
// by the preference store and decoded from it (the load before it streamed) is measured last.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/folders.h"
#include "core/prefs.h"
#include "engine/engine.h"
#include "library/presets.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

constexpr double kMB = 1024.0 * 1024.0;
// Every block of every preset: the table when each preset held its 32 layer and 32 mix blocks.
constexpr double kDenseTable = static_cast<double>(kNumPresets) * 2 * kPresetBlocks * sizeof(ONE_CUE_PARAMETER_BLOCK);

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The highest resident size since the last reset (the peak of a load, transients included).
long PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
    return 0;
}
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

size_t HeapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

size_t BlockBytes() {
    size_t blocks = 0;
    for (unsigned long i = 0; i < static_cast<unsigned long>(kNumPresets); ++i)
        blocks += static_cast<size_t>(GetOrvanePreset(i)->layers.made() + GetOrvanePreset(i)->mixes.made());
    return blocks * sizeof(ONE_CUE_PARAMETER_BLOCK);
}

void Row(const char* what, double bytes) {
    std::printf("%-44s %9.2f MB   baseline %7.1f MB   ratio %.4f\n", what, bytes / kMB, kDenseTable / kMB, bytes / kDenseTable);
}

// Fills every preset as a show does: a name, four layers with 40 snapped parameters each, one mix
// with 10.
void FillShow() {
    const int layerParameters[40] = {1,  2,  3,  4,  5,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                     23, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36, 38, 39, 40, 62, 63, 64, 65};
    for (int preset = 0; preset < kNumPresets; ++preset) {
        ONEORVANE_PRESET* p = GetOrvanePreset(static_cast<unsigned long>(preset));
        char name[64];
        std::snprintf(name, sizeof name, "Scene %d [%d]", preset + 1, preset + 1);
        SetOrvaneIIIPresetName(static_cast<int16_t>(preset), name);
        for (size_t layer = 0; layer < 4; ++layer)
            for (size_t e = 0; e < 40; ++e)
                p->layers[layer].entries[e] =
                    ONEORVANEIIICUEPARAMETER{layerParameters[e], 1, 0.25f + static_cast<float>(e), 0, 1.5f, 0, {0, 0}};
        for (size_t e = 0; e < 10; ++e)
            p->mixes[0].entries[e] = ONEORVANEIIICUEPARAMETER{static_cast<int32_t>(100 + e), 2, 0.5f, 0, 2.0f, 0, {0, 0}};
    }
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("orv-bench-presets-" + std::to_string(getpid()));
    fs::create_directories(dir);
    SetMaxOrvLayers(8, 32);
    SetApplicationFolders(dir.string());

    std::printf("Preset table at first load (%d presets; a block is %zu bytes; static part %.2f MB)\n", kNumPresets,
                sizeof(ONE_CUE_PARAMETER_BLOCK), static_cast<double>(kNumPresets) * sizeof(ONEORVANE_PRESET) / kMB);

    // A new machine: no preset file.
    long rss = ResidentBytes();
    size_t heap = HeapBytes();
    LoadPresetsOnce();
    Row("empty table, resident memory added", static_cast<double>(ResidentBytes() - rss));
    Row("empty table, heap added", static_cast<double>(HeapBytes() - heap));

    // A show's file: write it, forget everything, load it as a restart does.
    FillShow();
    SaveAllPresets();
    const auto fileBytes = fs::file_size(dir / "OrvanePresets.txt");
    ResetPresetStore();
    ResetPreferencesStore();
    SetApplicationFolders(dir.string());
    malloc_trim(0);
    rss = ResidentBytes();
    heap = HeapBytes();
    ResetPeakResident();
    auto started = std::chrono::steady_clock::now();
    LoadPresetsOnce();
    const double streamMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const double heapAdded = static_cast<double>(HeapBytes() - heap);
    const double blocks = static_cast<double>(BlockBytes());
    Row("800 presets of 4 layers + 1 mix, peak", static_cast<double>(PeakResidentBytes() - rss));
    malloc_trim(0);
    Row("  resident after the load", static_cast<double>(ResidentBytes() - rss));
    Row("  heap added", heapAdded);
    Row("  of which preset blocks", blocks);
    Row("  of which the preference store and names", heapAdded - blocks);
    std::printf("preset file %.2f MB\n", static_cast<double>(fileBytes) / kMB);

    // For comparison, the load as it was before it streamed: the preference store reads the file
    // as one tree, the presets are decoded from its dictionary.
    ResetPresetStore();
    ResetPreferencesStore();
    SetApplicationFolders(dir.string());
    malloc_trim(0);
    rss = ResidentBytes();
    ResetPeakResident();
    started = std::chrono::steady_clock::now();
    LoadPreferencesFile(kPrefsPresets);
    Row("  tree load: the store reads the file, peak", static_cast<double>(PeakResidentBytes() - rss));
    malloc_trim(0);
    rss = ResidentBytes();
    ResetPeakResident();
    GetPreferencesFromXML(kPrefsPresets);
    const double treeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    Row("  tree load: the presets are decoded, peak", static_cast<double>(PeakResidentBytes() - rss));
    std::printf("load time: piece by piece %.0f ms, as one tree %.0f ms (baseline), ratio %.2f\n", streamMs, treeMs,
                streamMs / treeMs);

    ResetPresetStore();
    ResetPreferencesStore();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
