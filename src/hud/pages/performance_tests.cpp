/*
 * Runs layer tests as state machines counted in frames and saves what the render timers measured.
 * A start call settles the layer count, zeroes frameCount and sets whichTest last;
 * PerformanceTesting then advances the chosen test by one frame per call, and most frames only
 * count up to the frame number the previous step set. The file test fills fileloadStats, one
 * record per layer and file slot, and at its end hands a copy to a worker job that writes the
 * report and the results text. Both tests end by putting whichTest back to 0, and the DMX inputs
 * that the file test switched off come back on when it ends or is stopped.
 */
#include "hud/pages/performance_tests.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "control/dmx_input_device.h"
#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/movie_open.h"
#include "engine/param_text.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "hud/pages/stats_reports.h"
#include "hud/pages/stats_tabs.h"
#include "hud/pages/stats_worker.h"
#include "hud/pages/timing_log.h"
#include "library/extra_folders.h"
#include "library/media_library.h"
#include "liveinput/render_timers.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

constexpr int32_t kParamSpeed = 1, kParamColourFX = 11, kParamGeometryFX = 13, kParamPlayMode = 16, kParamLibrary = 28,
                  kParamFile = 29, kParamIn = 30, kParamFrame = 37, kParamFps = 41;

// 0 when idle, 1 for the file test, 2 for the FX test. The start functions set it and the running
// test clears it itself when done.
std::atomic<int16_t> whichTest{0};
// Must stay at least 1: it sizes the record table and is the divisor in one of the play mode
// choices.
std::atomic<int16_t> layerCount{2};
std::atomic<int16_t> whichTestFolder{0};
// True while this code holds the DMX inputs off. It is changed by exchange, so each switch off is
// matched by one switch on.
std::atomic<bool> dmxInputsOff{false};
int32_t frameCount = 0;
// Test 1 (render task).
int16_t whichFile = 0;
// Counts the steps that have a file, so unlike whichFile it does not jump over empty slots. With
// files in slots 0, 4 and 9 it goes 0, 1, 2.
int16_t modulusFileFolderIndex = 0;
int32_t maxFileFolderIndex = 0;
// 0 loads the layers one by one, 1 decides whether there is a movie to time, 2 measures, 3 moves
// to the next slot or ends the run.
int32_t fileTestPhase = 0;
int16_t loadingLayer = 0;
// The value of frameCount at which the next step acts. It is compared for equality, so each step
// must set it ahead of the current frame or the test stands still.
int32_t nextFileStep = 0;
int32_t totalPlayedNow = 0, totalDroppedNow = 0;
// The run in progress, 256 records per layer. lastRecords keeps the copy of a finished run after
// this one is cleared.
std::vector<ONE_FILE_STATS> fileloadStats;
std::vector<ONE_FILE_STATS> lastRecords;
// Test 2.
int32_t fxTestPhase = 0;
int16_t whichTestFx = 0;
int32_t nextFxStep = 1;

std::string gLastResults, gLastReport;

float LayerParam(int16_t layer, int32_t parameter) {
    // Zero is the result if the call leaves the value unwritten.
    float v = 0;
    GetOrvIIIParamForCueEdit(layer, parameter, &v, nullptr);
    return v;
}

std::string ParamText(int16_t layer, int32_t parameter) {
    char text[256] = {};
    GetOrvIIIStringForController(layer, parameter, LayerParam(layer, parameter), text);
    return text;
}

float TotalRate() {
    float total = 0;
    // Sums over all layers of the engine, not just the ones under test.
    for (int16_t l = 0; l < GetNumOrv3Layers(); ++l) total += LayerParam(l, kParamFps);
    return total;
}

void Set(int16_t layer, int32_t parameter, int32_t value) { SetOrvIIIParamFromController(layer, parameter, value); }

void RestoreDMXInputs() {
    // The exchange lets only the caller that finds the flag set turn the inputs on, so calling
    // this when nothing is held, or twice, does nothing more.
    if (dmxInputsOff.exchange(false)) TurnOnAllDMXInputsSaveState();
}

// The format must take five integers: year, month, day, hour and minute. There are no seconds, so
// two names made within the same minute are equal.
std::string NowStamp(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char name[128];
    std::snprintf(name, sizeof name, format, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
    return name;
}

// Worker: the results file (appended), its header and the secondary library folders.
std::FILE* OpenPerformanceFile(const std::string& path) {
    // Append mode keeps what an earlier job wrote under the same minute's name; each opening adds
    // its own dated header. The caller closes the file, and gets null when it cannot be opened.
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        // Saved at once, because the printing below may change errno.
        const int error = errno;
        std::printf("Cant write performance stats file :%d\n", error);
        printToLog(kLogWrite, kLogStartup, 0, 0, "Cant write performance stats file :%d\n", error);
        return nullptr;
    }
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::fprintf(f, "\n\r//---------%s %d.%d.%d %dh%d:%d \n", "OrvaneTZ", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                 t.tm_hour, t.tm_min, t.tm_sec);
    for (int16_t k = 0; k < 50; ++k)
        if (const std::string* folder = GetSecondLibraryFolder(k); folder && !folder->empty())
            std::fprintf(f, "Folder %d -- %.500s\n\r", k + 1, folder->c_str());
    return f;
}

void WriteTable(std::FILE* f, const std::vector<ONE_FILE_STATS>& records) {
    std::fprintf(f, "\nLayer\tMeanFrameTime\tSdFrameTime\tLoadTime\tInfo\tFolder\tFile\tPlaymode\tPlayspeed\tPlayFps\tFileSize\t"
                    "FrameSize\tTotalFps\tTotalDroppedFps\tTotalPlayedFps\n\n");
    for (const ONE_FILE_STATS& r : records) {
        // The table holds a record for every slot of every layer, so two layers give 512, most of
        // them possibly never measured. Those still have layer 0 and are left out.
        if (!r.layer) continue;
        std::fprintf(f, "mov %d\t%.1f\t%.1f\t%.1f\t", r.layer, static_cast<double>(r.meanFrameTime),
                     static_cast<double>(r.deviation), static_cast<double>(r.loadTime));
        std::fprintf(f, "%s\t%s\t%s\t%s\t%s\t%s\t%luMB\t%luk/ fr\t%.1f\t%d\t%d\n", r.description.c_str(),
                     r.libraryText.c_str(), r.fileText.c_str(), r.playModeText.c_str(), r.speedText.c_str(),
                     r.fpsText.c_str(), static_cast<unsigned long>(r.sizeKB / 1024),
                     static_cast<unsigned long>(r.frameSize / 1024), static_cast<double>(r.totalRate),
                     static_cast<int>(r.framesDropped), static_cast<int>(r.framesCounted));
    }
}

// The system facts appended after a run: fixed argument vectors, each cut at 5 s and 1 MB.
void WriteSystemFacts(std::FILE* f) {
    const std::vector<std::vector<std::string>> tools = {
        {"uname", "-a"}, {"lscpu"}, {"free", "-m"}, {"df", "-h"}, {"top", "-b", "-n", "1"},
    };
    for (const auto& argv : tools) WriteToolOutput(f, argv);
}

// Render task: the end of a run. The records go to the worker, which writes the report and the
// results text.
void WriteResultsToFile() {
    // The job owns its own copy of the records through this pointer, so the caller can clear
    // fileloadStats straight after this function returns.
    auto data = std::make_shared<TEST_REPORT_DATA>();
    data->records = fileloadStats;
    data->layerCount = layerCount.load();
    data->maxFileFolderIndex = maxFileFolderIndex;
    data->totalPlayed = totalPlayedNow;
    data->totalDropped = totalDroppedNow;
    data->testTypeName = GetCurrentTestFileIndexModeName_s();
    // glGetString returns null when no context is current, and a std::string must not be built
    // from null; hence the empty fallback.
    const GLubyte* vendor = glGetString(GL_VENDOR);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    data->glVendor = vendor ? reinterpret_cast<const char*>(vendor) : "";
    data->glRenderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
    lastRecords = fileloadStats;
    const std::string folder = ApplicationFolder();
    gLastReport = folder + "/" + NowStamp("Test %04d%02d%02d_%02d%02d.pdf");
    gLastResults = folder + "/" + NowStamp("Test %04d%02d%02d_%02d%02dtxt.txt");
    // The two paths are captured as copies, so a later run that changes the globals does not
    // redirect a job still waiting.
    PostStatsJob([data, report = gLastReport, results = gLastResults] {
        WriteTestReportDocument(report, *data);
        std::FILE* f = OpenPerformanceFile(results);
        if (!f) return;
        WriteSystemFacts(f);
        // Sorted copies leave the shared records in their order. Orders 3 and 2 are the page
        // numbers SortFileStats knows: mean frame time and picture size.
        std::vector<ONE_FILE_STATS> byTime = data->records, bySize = data->records;
        SortFileStats(&byTime, 3);
        SortFileStats(&bySize, 2);
        std::fprintf(f, "\n\nMovies sorted by frame play time\n\n");
        WriteTable(f, byTime);
        std::fprintf(f, "\nMovies sorted by frame size \n\n");
        WriteTable(f, bySize);
        std::fclose(f);
    });
}

// Fills the record of one layer for the current slot. The shown and dropped counts come from
// output 0 and are the same for every layer of a step; the timings and the file's facts are the
// layer's own. A layer without a movie keeps its empty record, which the table then skips.
void MeasureLayer(int16_t e, int32_t shown, int32_t dropped) {
    ONEGLMOVIE* m = GetGLMovie(e);
    if (!m || !m->movie) return;
    // Records lie layer after layer, so layer 1 at slot 5 is 1 * 256 + 5 = 261. The table was
    // sized on the setup frame while layerCount is read afresh each frame, so the index is checked
    // against the real size.
    const size_t index = static_cast<size_t>(e) * 256 + static_cast<size_t>(whichFile);
    if (index >= fileloadStats.size()) return;
    ONE_FILE_STATS& r = fileloadStats[index];
    // A layer in play mode 0 keeps zero for both figures instead of taking a reading from its
    // timer.
    float mean = 0, deviation = 0;
    if (static_cast<int32_t>(LayerParam(e, kParamPlayMode)) != 0)
        CalculateTimerMeanStandardDeviation(static_cast<int16_t>(26 + e), &mean, &deviation);
    r.used = 1;
    r.layer = static_cast<int16_t>(e + 1);
    // The timers count in microseconds and the record holds milliseconds: a mean of 8300 becomes
    // 8.3. The layer's own timers are found by offset, so layer 3 reads 29 for the frame time and
    // 65 for the load time.
    r.meanFrameTime = mean / 1000.0f;
    r.deviation = deviation / 1000.0f;
    r.loadTime = glPerformanceGetTimeNoAverage(static_cast<int16_t>(62 + e)) / 1000.0f;
    r.totalRate = TotalRate();
    r.framesCounted = static_cast<uint32_t>(shown + dropped);
    r.framesDropped = static_cast<uint32_t>(dropped);
    r.fileOrder = modulusFileFolderIndex;
    r.library = static_cast<int16_t>(LayerParam(e, kParamLibrary));
    r.file = static_cast<int16_t>(LayerParam(e, kParamFile));
    r.libraryText = ParamText(e, kParamLibrary);
    r.fileText = ParamText(e, kParamFile);
    r.playModeText = ParamText(e, kParamPlayMode);
    r.speedText = ParamText(e, kParamSpeed);
    r.fpsText = ParamText(e, kParamFps);
    const ORV_MOVIE* movie = m->movie;
    std::error_code ec;
    // On failure file_size returns a huge value and sets ec, so both sizes below test ec before
    // using it. With no file object, the size is 0 and ec stays clear.
    const uintmax_t bytes = movie->file ? std::filesystem::file_size(movie->file->path(), ec) : 0;
    r.frames = static_cast<uint32_t>(std::max(0, m->frameCount.load()));
    r.sizeKB = ec ? 0 : static_cast<uint32_t>(bytes / 1024);
    // Testing the frame count avoids a division by zero. A file of 6,000,000 bytes with 300 frames
    // gives 20000 bytes a frame, shown as 19k because the later division by 1024 drops the rest.
    r.frameSize = (!ec && r.frames) ? static_cast<uint32_t>(bytes / r.frames) : 0;
    r.codecName = movie->videoInfo.codecName;
    r.width = static_cast<int16_t>(movie->videoInfo.width);
    r.height = static_cast<int16_t>(movie->videoInfo.height);
    r.quality = 100;  // the decoders keep no spatial quality
    const uint32_t tag = movie->videoInfo.codecTag;
    for (int i = 0; i < 4; ++i) {  // the code's first character in the high byte
        const auto c = static_cast<char>((tag >> (8 * (3 - i))) & 0xFF);
        // Bytes outside printable ASCII become spaces so they cannot upset the text columns. The
        // fifth char of codecType stays zero from the record's initialiser and ends the string.
        r.codecType[i] = (c >= 0x20 && c < 0x7F) ? c : ' ';
    }
    char line[512];
    std::snprintf(line, sizeof line, "%s %ld%% %dx%d %luk/fr\t%s\t%.4s\t%ld%%\t%d\t%d\t%ld frames", r.codecName.c_str(),
                  static_cast<long>(r.quality), r.width, r.height, static_cast<unsigned long>(r.frameSize / 1024),
                  r.codecName.c_str(), r.codecType, static_cast<long>(r.quality), r.width, r.height,
                  static_cast<long>(r.frames));
    r.description = line;
    if (e == 0) {
        SaveFloatWith2DKeyIndexPreferences(kPrefsMediaFilesInfo, "Perf/mean", r.library, r.file, mean);
        SaveFloatWith2DKeyIndexPreferences(kPrefsMediaFilesInfo, "Perf/sd", r.library, r.file, deviation);
        SaveFloatWith2DKeyIndexPreferences(kPrefsMediaFilesInfo, "Perf/load", r.library, r.file, r.loadTime);
    }
}

// Looks in the library each test layer holds at this moment, so one layer with a file in the slot
// is enough to make it a step.
bool AnyTestLayerHoldsSlot(int16_t slot) {
    for (int16_t e = 0; e < layerCount.load(); ++e)
        if (orvaneIIIDoesFileExist(static_cast<int16_t>(LayerParam(e, kParamLibrary)), slot)) return true;
    return false;
}

// With two layers the setup falls on frame 5, the layers load on frames 25 and 30, loading closes
// on 35 and the movie check comes on 55. If there is a movie, it is measured on 255 and the next
// slot is sought on 258, whose loading starts on 263.
void DoFilePerformanceTest() {
    ++frameCount;
    const int16_t layers = GetNumOrv3Layers();
    const int16_t count = layerCount.load();
    // Setup waits for the fifth frame. Until then no step can match, since nextFileStep is either
    // 0 or a value of at least 25 left by an earlier run.
    if (frameCount == 5) {
        // Switches the inputs off only if they are not already held, so a restart does not do it
        // twice.
        if (!dmxInputsOff.exchange(true)) TurnOffAllDMXInputsSaveState();
        modulusFileFolderIndex = 0;
        maxFileFolderIndex = 0;
        totalPlayedNow = totalDroppedNow = 0;
        fileloadStats.assign(static_cast<size_t>(count) * 256, ONE_FILE_STATS{});  // every run starts empty
        whichFile = 0;
        for (int16_t l = 0; l < layers; ++l) {
            if (l < count) {
                Set(l, kParamLibrary, whichTestFolder.load());
                Set(l, kParamFile, 0);
            } else {
                // Layers outside the test are put in play mode 0, while the effects and positions
                // below are reset on all layers.
                Set(l, kParamPlayMode, 0);
            }
            Set(l, kParamColourFX, 0);
            Set(l, kParamGeometryFX, 0);
            Set(l, kParamIn, 0);
            Set(l, kParamFrame, l * 25);
        }
        nextFileStep = frameCount + 20;
        fileTestPhase = 0;
        loadingLayer = 0;
        return;
    }
    if (frameCount != nextFileStep) return;
    switch (fileTestPhase) {
        case 0:
            // One layer is loaded per step, five frames apart, so the loads do not all fall on the
            // same frame.
            if (loadingLayer < count) {
                // In index mode 1 each layer takes a different file: at step 3, layer 0 asks for
                // index 3 and layer 1 for index 4, wrapping at the folder's file count. In other
                // modes all layers play the same slot.
                const int16_t file = GetCurrentTestFileIndexMode() == 1
                                         ? FindNthFileInFolderWithModulus(whichTestFolder.load(), loadingLayer + modulusFileFolderIndex)
                                         : whichFile;
                Set(loadingLayer, kParamFile, file);
                int32_t mode = 2;
                switch (GetCurrentTestLayerPlayMode()) {
                    case 1: mode = (loadingLayer % 2 == 0) ? 3 : 2; break;
                    case 2: mode = 7; break;
                    // Brings in one more layer with each file, then starts over. With four layers
                    // at step 5, 5 % 4 = 1, so layers 0 and 1 play and layers 2 and 3 get mode 0.
                    case 3: mode = loadingLayer > (modulusFileFolderIndex % count) ? 0 : 2; break;
                    default: mode = 2; break;
                }
                Set(loadingLayer, kParamPlayMode, mode);
                nextFileStep = frameCount + 5;
                ++loadingLayer;
            } else {
                loadingLayer = 0;
                nextFileStep = frameCount + 20;
                fileTestPhase = 1;
            }
            break;
        case 1: {
            // The counters are reset before the 200-frame wait, so that the totals read in phase 2
            // can be added up file by file.
            ResetDropFrameCounter();
            bool movie = false;
            for (int16_t e = 0; e < count; ++e)
                if (const ONEGLMOVIE* m = GetGLMovie(e); m && m->frameCount.load() >= 2) movie = true;
            fileTestPhase = movie ? 2 : 3;
            nextFileStep = frameCount + (movie ? 200 : 3);
            break;
        }
        case 2: {
            const ONEGLOUTPUT* o0 = GetGLOutput(0);
            const int32_t shown = o0 ? o0->totalPlayedFrames.load() : 0, dropped = o0 ? o0->totalWaitedFrames.load() : 0;
            totalPlayedNow += shown;
            totalDroppedNow += dropped;
            for (int16_t e = 0; e < count; ++e) MeasureLayer(e, shown, dropped);
            fileTestPhase = 3;
            nextFileStep = frameCount + 3;
            break;
        }
        default: {
            // Empty slots are passed over within this one frame. After slot 255 the loop has
            // nothing left and the run ends below.
            while (whichFile < 255) {
                ++whichFile;
                if (AnyTestLayerHoldsSlot(whichFile)) {
                    ++modulusFileFolderIndex;
                    maxFileFolderIndex = modulusFileFolderIndex;
                    fileTestPhase = 0;
                    nextFileStep = frameCount + 5;
                    return;
                }
            }
            for (int16_t l = 0; l < layers; ++l) Set(l, kParamPlayMode, 0);
            // Must come before the clear, since it copies the records for the worker and for
            // lastRecords.
            WriteResultsToFile();
            fileloadStats.clear();
            whichTest = 0;
            RestoreDMXInputs();
            break;
        }
    }
}

// Works like the file test but only changes the geometry FX; it measures and records nothing
// itself. After setting FX 0 it waits 20 frames, then sets one value every 10 frames.
void DoFxPerformanceTest() {
    ++frameCount;
    if (frameCount != nextFxStep) return;
    const int16_t count = layerCount.load();
    switch (fxTestPhase) {
        case 0:
            for (int16_t l = 0; l < count; ++l) Set(l, kParamGeometryFX, 0);
            nextFxStep = frameCount + 20;
            fxTestPhase = 1;
            whichTestFx = 0;
            break;
        case 1:
            for (int16_t l = 0; l < count; ++l) Set(l, kParamGeometryFX, whichTestFx);
            ++whichTestFx;
            nextFxStep += 10;
            // Reached once value 255 has been set. The wait above still applies, so the last value
            // also gets its ten frames before the test ends.
            if (whichTestFx >= 256) fxTestPhase = 2;
            break;
        default:
            fxTestPhase = 0;
            whichTest = 0;
            break;
    }
}

}  // namespace

void PerformanceTesting() {
    DoLogFile();
    switch (whichTest.load()) {
        case 1: DoFilePerformanceTest(); break;
        case 2: DoFxPerformanceTest(); break;
        default: break;
    }
}

int16_t IsPerformanceTestRunning() { return whichTest.load(); }
int16_t GetPerformanceTestLayerCount() { return layerCount.load(); }
bool PerformanceTestHoldsDMXInputs() { return dmxInputsOff.load(); }

void SetPerformanceTest(int16_t test) {
    // Limits the count to the layers that exist, but never below 1: asking for 12 layers on an
    // engine with 8 gives 8.
    layerCount = std::max<int16_t>(1, std::min<int16_t>(layerCount.load(), std::max<int16_t>(1, GetNumOrv3Layers())));
    frameCount = 0;
    // Stored last, so the render task finds the layer count and the zeroed frame counter ready
    // when it sees the test start.
    whichTest = test;
}

void DoLayerPerformanceTestsForFolder(int16_t folder, int16_t layers) {
    if (whichTest.load() != 0) return;
    whichTestFolder = folder;
    layerCount = std::max<int16_t>(1, layers);
    SetPerformanceTest(1);
}

// Ends a test early without writing results. Clearing whichTest first keeps later frames from
// starting another step while the layers are reset. Records already gathered stay until the next
// setup replaces them.
void StopPerformanceTests() {
    if (whichTest.load() == 0) return;
    whichTest = 0;
    for (int16_t l = 0; l < layerCount.load(); ++l) ResetLayerParameters(0, l);
    RestoreDMXInputs();
}

void ChoosePerformanceTest(int32_t reference) {
    if (reference >= 0 && reference <= 11) {
        if (whichTest.load() != 0) return;
        // The folder is not touched, so the menu's playback test uses the one set last, or folder
        // 0.
        layerCount = static_cast<int16_t>(reference + 1);
        SetPerformanceTest(1);
    } else if (reference == 14) {
        if (whichTest.load() != 0) return;
        layerCount = 4;
        SetPerformanceTest(2);
    } else if (reference == 12) {
        // Unlike the tests, this choice is accepted while a test runs.
        WriteAllTimingsToFile();
    }
}

void WriteAllTimingsToFile() {
    // The readings are taken now; the worker writes them.
    auto lines = std::make_shared<std::string>();
    for (int16_t t = 0; t < kNumRenderTimers; ++t) {
        float mean = 0, deviation = 0;
        CalculateTimerMeanStandardDeviation(t, &mean, &deviation);
        char line[256];
        // Each line gives the mean, deviation and latest time of one timer, then four of its sub
        // times, all scaled by 0.001 from microseconds to milliseconds.
        std::snprintf(line, sizeof line, "Timer %d \t%.1f\t%.1f\t%.1f\t\tSub %.1f\t%.1f\t%.1f\t%.1f\t\n", t,
                      static_cast<double>(mean * 0.001f), static_cast<double>(deviation * 0.001f),
                      static_cast<double>(glPerformanceGetTimeNoAverage(t) * 0.001f),
                      static_cast<double>(glPerformanceGetSubTimeNoAverage(t, 0) * 0.001f),
                      static_cast<double>(glPerformanceGetSubTimeNoAverage(t, 1) * 0.001f),
                      static_cast<double>(glPerformanceGetSubTimeNoAverage(t, 2) * 0.001f),
                      static_cast<double>(glPerformanceGetSubTimeNoAverage(t, 3) * 0.001f));
        *lines += line;
    }
    // The same name pattern as a run's results, so timings written in the same minute are appended
    // to that file.
    const std::string path = ApplicationFolder() + "/" + NowStamp("Test %04d%02d%02d_%02d%02dtxt.txt");
    PostStatsJob([lines, path] {
        std::FILE* f = OpenPerformanceFile(path);
        if (!f) return;
        std::fputs(lines->c_str(), f);
        std::fclose(f);
    });
}

std::string GetLastTestResultsPath() { return gLastResults; }
std::string GetLastTestReportPath() { return gLastReport; }
// Refers to the kept vector itself, which the next finished run replaces and a reset empties; copy
// it to hold on to the records.
const std::vector<ONE_FILE_STATS>& GetLastTestRecords() { return lastRecords; }
int32_t GetTestFrameCount() { return frameCount; }

int16_t FindNthFileInFolderWithModulus(int16_t folder, int32_t n) {
    const int32_t count = CountLibraryFilesInThisFolder(folder);
    if (count <= 0) return 0;
    // Turns the index into a count from 1 among the occupied slots. With 5 files, n = 7 gives 7 %
    // 5 + 1 = 3, the third occupied slot.
    const int32_t wanted = (n % count) + 1;
    int32_t seen = 0;
    for (int16_t slot = 0; slot < 256; ++slot)
        if (orvaneIIIDoesFileExist(folder, slot) && ++seen == wanted) return slot;
    return 0;
}

// Measured records come first, then they are grouped by layer, and only then does the page choose
// the order. The sort is stable, so equal records keep their earlier order; a null pointer does
// nothing.
void SortFileStats(std::vector<ONE_FILE_STATS>* records, int32_t page) {
    if (!records) return;
    std::stable_sort(records->begin(), records->end(), [page](const ONE_FILE_STATS& a, const ONE_FILE_STATS& b) {
        if (a.used != b.used) return a.used > b.used;
        if (a.layer != b.layer) return a.layer < b.layer;
        switch (page) {
            case 2: {
                // Compares the number of pixels, so 1280x720 (921600) comes before 1920x1080
                // (2073600). Codec name and then quality settle equal areas.
                const long sa = static_cast<long>(a.width) * a.height, sb = static_cast<long>(b.width) * b.height;
                if (sa != sb) return sa < sb;
                const int c = a.codecName.compare(b.codecName);
                if (c != 0) return c < 0;
                return a.quality < b.quality;
            }
            case 3: return a.meanFrameTime < b.meanFrameTime;
            default: return a.fileOrder < b.fileOrder;
        }
    });
}

void ResetPerformanceTests() {
    // Comes first, so jobs already posted are dealt with before the state of their run is wiped.
    DrainStatsJobs();
    whichTest = 0;
    layerCount = 2;
    whichTestFolder = 0;
    RestoreDMXInputs();
    frameCount = 0;
    whichFile = modulusFileFolderIndex = 0;
    maxFileFolderIndex = 0;
    fileTestPhase = 0;
    loadingLayer = 0;
    nextFileStep = 0;
    totalPlayedNow = totalDroppedNow = 0;
    fileloadStats.clear();
    lastRecords.clear();
    fxTestPhase = 0;
    whichTestFx = 0;
    nextFxStep = 1;
    gLastResults.clear();
    gLastReport.clear();
}

}  // namespace orv
