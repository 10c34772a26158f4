/*
 * Turns timings, logs, tool output and output pictures into PDF pages. The system profile starts
 * in PrintSystemProfile, which asks the operator, rescans the library, switches output capture on
 * and posts a job; the job waits for a fresh picture and runs WriteSystemProfile.
 * WriteProfileDocument then works in two passes: it gathers the sources and gives them page
 * ranges, and only afterwards draws, because the footers print the total. The test report goes
 * through TestPrinting instead, and GraphPerformancePDF draws one page of its graph. The drawing
 * functions take no port argument, so the thread's current port must be set before they run.
 */
#include "hud/pages/stats_reports.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "core/folders.h"
#include "core/logs.h"
#include "core/util.h"
#include "engine/render.h"
#include "hud/pages/performance_tests.h"
#include "hud/pages/stats_tabs.h"
#include "hud/pages/stats_worker.h"
#include "hud/pages/timing_log.h"
#include "library/media_library.h"
#include "outputs/output_capture.h"
#include "outputs/stages.h"
#include "platform/machine/machine.h"
#include "platform/pdf/pdf.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/GenDrawing.h"

namespace orv {
namespace fs = std::filesystem;

namespace {

// The text layout in WriteTextPage counts with its own 670 x 500 area inside this page, so a
// change of size here needs a look at those numbers and at the fixed footer positions too.
constexpr double kPageWidth = 520, kPageHeight = 750;
// Fill colour numbers for the bars, picked with (layer - 1) % 47, so layer 48 gets the colour of
// layer 1 again. The modulus has to follow the length of the array.
constexpr int32_t kLayerColours[47] = {14, 18, 44, 29, 67, 45, 63, 49, 10, 44, 29, 67, 63, 49, 45, 63,
                                       14, 18, 44, 29, 67, 45, 63, 67, 63, 49, 45, 49, 18, 44, 29, 67,
                                       45, 63, 49, 10, 44, 29, 67, 63, 49, 45, 63, 14, 18, 44, 29};
// Guards gLastProfile: WriteSystemProfile stores the path on the thread that wrote the document,
// while GetLastProfilePath may be called from another.
std::mutex gProfileLock;
std::string gLastProfile;

// A text box in the page's y-up space (origin bottom-left).
void Box(uint32_t flags, const std::string& text, short font, float x, float y, float w, float h, uint32_t textColour,
         uint32_t fill, uint32_t line) {
    CGRect r{x, y, w, h};
    DrawRealGenCGTextBox(flags, text.c_str(), font, &r, textColour, fill, line);
}

// One line with the kernel, processor, thread count, clock and memory. The memory is divided down
// to units of 1024 x 1024 bytes, so 8589934592 bytes print as 8192MB.
std::string SystemLine() {
    // Zeroed first, so the text is an empty string if nothing gets written into it.
    char processor[256] = {};
    GetProcessorType(processor, sizeof processor);
    char text[512];
    std::snprintf(text, sizeof text, "%s - OS %s %s x%u %s %ldMB", platform::machine::KernelRelease().c_str(),
                  platform::machine::KernelRelease().c_str(), processor, std::thread::hardware_concurrency(),
                  platform::machine::ProcessorClockText(platform::machine::ProcessorClockMHz()).c_str(),
                  platform::machine::PhysicalMemoryBytes() / (1024L * 1024L));
    return text;
}

// The local time for page headers. It uses localtime_r with its own tm, because plain localtime
// shares one buffer between threads. tm_mon counts from 0, so a 2 there prints as month 3.
std::string LocalStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d %02dh%02dm%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return text;
}

// Builds a file name from the local time. The format must take exactly five ints in the order
// year, month, day, hour, minute, as nothing checks it against the arguments. The time goes no
// finer than a minute, so two calls within one minute give the same name.
std::string NameNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char name[128];
    std::snprintf(name, sizeof name, format, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
    return name;
}

void CantSavePDF(const std::string& path, const std::string& why) {
    // No alert from the worker thread: the log and standard output say it.
    std::printf("Cant Save PDF %s (%s)\n", path.c_str(), why.c_str());
    printToLog(kLogWrite, kLogStartup, 0, 0, "Cant Save PDF %s (%s)\n", path.c_str(), why.c_str());
}

}  // namespace

// Draws the saved timings over the template in two passes: first a curve per timer through all
// saved rows, then stacked bars per row. Time runs leftward from x 360 at 4.8 points per
// millisecond and each saved row is 2 points higher, so a `last` of 10000 in row 5 lands at x 312,
// y 82.
void GraphLOG_PDF(int32_t) {
    DrawPDFFromID(2000, nullptr, 1, 0);
    const int32_t rows = GetSavedLogFileCount();
    for (int32_t i = 0; i < kTimerLogEntries; ++i) {
        const TIMER_LOG_ENTRY& e = theTimerLogs[static_cast<size_t>(i)];
        // Reset for each timer, so a curve never joins the last point of the timer before it. A
        // timer needs two rows before its first line appears.
        bool have = false;
        float px = 0, py = 0;
        for (int32_t j = 0; j < rows; ++j) {
            // The saved row comes first and the timer second; this loop walks the rows of one
            // timer, the later one the timers of one row.
            const SAVED_TIMER_STAT* s = GetSavedTimerStat(j, i);
            const float t = s->last * 0.001f;
            const float x = 360 - 4.8f * t, y = 72 + 2.0f * static_cast<float>(j);
            if ((e.flags & 0x10) && have) {
                // The rectangle carries a start point and a signed step to the next point. The
                // width is negative where the time grew, as longer times lie further left.
                CGRect line{px, py, x - px, y - py};
                DrawRealGenCGLine(nullptr, &line, static_cast<uint32_t>(e.colour));
            }
            if (e.flags & 0x20) Box(0x81, "", 9, x - 1, y - 1, 1, 1, 1, 35, 35);
            px = x;
            py = y;
            have = true;
        }
    }
    // Flags 0x01 and 0x02 each stack the timers they mark into a bar of their own, the second 1
    // point above the first. The running sum moves each piece to the left end of the one before:
    // times of 2 and 3 ms give pieces from x 350.4 (9.6 wide) and from x 336 (14.4 wide).
    for (int32_t j = 0; j < rows; ++j) {
        float sum1 = 0, sum2 = 0;
        for (int32_t i = 0; i < kTimerLogEntries; ++i) {
            const TIMER_LOG_ENTRY& e = theTimerLogs[static_cast<size_t>(i)];
            const float t = GetSavedTimerStat(j, i)->last * 0.001f;
            const float y = 72 + 2.0f * static_cast<float>(j);
            if (e.flags & 0x01) {
                Box(0x81, "", 9, 360 - 4.8f * sum1 - 4.8f * t, y, 4.8f * t, 1, 1, static_cast<uint32_t>(e.colour), 55);
                sum1 += t;
            }
            if (e.flags & 0x02) {
                Box(0x81, "", 9, 360 - 4.8f * sum2 - 4.8f * t, y + 1, 4.8f * t, 1, 1, static_cast<uint32_t>(e.colour), 55);
                sum2 += t;
            }
        }
    }
}

// One page of the test report: the header, the test layers' libraries, one row per file of
// layer 1, and a bar per measured file and layer (time leftward from x 360 at 4.8 points a ms).
void GraphPerformancePDF(const TEST_REPORT_DATA& data, int32_t page) {
    // The sorted copy decides the order of the rows, while data.records keeps its order for the
    // lookups by layer and file below.
    std::vector<ONE_FILE_STATS> records = data.records;
    SortFileStats(&records, page);
    static const char* kSorts[3] = {"SORTED By File number", "SORTED By Image size then codec", "SORTED By layer performance"};
    char text[512];
    Box(0xC0, "'OrvaneTZ'   " + platform::machine::Architecture(), 14, 30, 42, 300, 7, 1, 18, 55);
    Box(0xC0, SystemLine(), 12, 30, 33, 300, 7, 1, 18, 55);
    Box(0xC0, data.glVendor + " - " + data.glRenderer, 12, 30, 24, 300, 7, 1, 18, 55);
    // Only the choice of the title is clamped to 1 to 3; the printed number and the sort take the
    // page as given.
    std::snprintf(text, sizeof text, "Page %d - %s", page, kSorts[std::clamp(page, 1, 3) - 1]);
    Box(0xC0, text, 12, 30, 15, 300, 7, 1, 18, 55);
    std::snprintf(text, sizeof text, "%s  --  %s  -- Total Frames ( %d / %d )", LocalStamp().c_str(),
                  data.testTypeName.c_str(), data.totalDropped, data.totalPlayed);
    Box(0xC1, text, 12, 30, 6, 300, 7, 1, 18, 55);
    // The column heads: each layer shows the library of its last used record, or 000 when it has
    // none. The format pads to three digits, so 7 prints as 007.
    for (int32_t r = 0; r < data.layerCount; ++r) {
        int library = 0;
        for (const ONE_FILE_STATS& s : data.records)
            if (s.used && s.layer == r + 1) library = s.library;
        std::snprintf(text, sizeof text, "%.03d", library);
        Box(0xC1, text, 13, static_cast<float>(350 + 17 * r), 50, 16, 7, 1, 64, 55);
    }
    // Counts only the rows drawn, so records that are unused or of another layer leave no gap in
    // the list.
    int g = 0;
    for (const ONE_FILE_STATS& s : records) {
        if (!s.used || s.layer != 1) continue;
        std::snprintf(text, sizeof text, "%.03d", s.file);
        Box(0xC1, text, 13, 363, static_cast<float>(75 + 6 * g), 18, 6, 1, 18, 55);
        std::snprintf(text, sizeof text, "(%s) %s %ld%% %dx%d %luk/fr %.0fFPS ( %ld / %ld )", s.codecType, s.codecName.c_str(),
                      static_cast<long>(s.quality), s.width, s.height, static_cast<unsigned long>(s.frameSize / 1024),
                      static_cast<double>(s.totalRate), static_cast<long>(s.framesDropped), static_cast<long>(s.framesCounted));
        Box(0xC0, text, 5, 378, static_cast<float>(75 + 6 * g), 300, 6, 1, 18, 55);
        ++g;
    }
    // Bar row o takes the o-th sorted record, whereas the labels above count used records of layer
    // 1. The bars stand beside their own labels as long as the sorted list begins with those
    // records. The size check ends the loop when there are fewer records than folder entries.
    for (int32_t o = 0; o <= data.maxFileFolderIndex && o < static_cast<int32_t>(records.size()); ++o) {
        const int16_t order = records[static_cast<size_t>(o)].fileOrder;
        for (int32_t t = 1; t <= data.layerCount; ++t) {
            // fileOrder ties together the measurements of one file on different layers, so each
            // layer's bar for that file lands in the same row.
            const auto found = std::find_if(data.records.begin(), data.records.end(), [&](const ONE_FILE_STATS& s) {
                return s.layer == t && s.fileOrder == order;
            });
            // A mean of 0 counts as not measured and gets no bar.
            if (found == data.records.end() || found->meanFrameTime == 0) continue;
            // The bar spans the mean plus and minus half the deviation, with slower to the left. A
            // mean of 10 and a deviation of 2 start at 360 - 11 * 4.8 = 307.2 and run 9.6 points
            // to 316.8. A small deviation is still drawn 4 points wide so that it can be seen.
            const float x = 360 - (found->meanFrameTime + found->deviation * 0.5f) * 4.8f;
            Box(0xCF, "", 9, x, static_cast<float>(72 + 6 * o + 3), std::max(4.8f * found->deviation, 4.0f), 4, 1,
                static_cast<uint32_t>(kLayerColours[static_cast<size_t>(t - 1) % 47]), 55);
        }
    }
}

// TestPrinting reports success as 0, which becomes true here.
bool WriteTestReportDocument(const std::string& path, const TEST_REPORT_DATA& data) {
    // The reports are drawn on the stats worker: its own port, never the windows' one.
    platform::ThreadPortScope own(nullptr);
    return TestPrinting(path, data) == 0;
}

// Runs the tool from the argument vector and filters what it printed. `ran` may be null; when it
// is given it tells a tool that printed nothing from one that did not start, as both return an
// empty text.
std::string CaptureToolText(const std::vector<std::string>& argv, bool* ran) {
    std::string out;
    bool truncated = false;
    const bool started = platform::machine::RunToolCapture(argv, 5000, 1 << 20, &out, &truncated);
    if (ran) *ran = started;
    if (!started) return {};
    // The cast matters where char is signed: without it, bytes from 0x80 up would be negative,
    // count as control bytes and turn the parts of UTF-8 characters into blanks.
    for (char& c : out)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F) c = ' ';
    if (truncated) out += "\n(cut short)\n";
    return out;
}

// Appends a heading with the command and then its output, or a note that the tool is not
// available. A null file or an empty vector writes nothing, which also makes argv[0] valid further
// down.
void WriteToolOutput(std::FILE* file, const std::vector<std::string>& argv) {
    if (!file || argv.empty()) return;
    std::string command;
    // The joined text is only the heading. The tool itself gets the separate arguments, so a blank
    // inside one does not split it.
    for (const std::string& a : argv) command += (command.empty() ? "" : " ") + a;
    bool ran = false;
    const std::string text = CaptureToolText(argv, &ran);
    std::fprintf(file, "\n%s\n", command.c_str());
    if (!ran) std::fprintf(file, "(%s is not available)\n", argv[0].c_str());
    else std::fputs(text.c_str(), file);
}

// ---- System profile ------------------------------------------------------------------------------

namespace {

// kProfileHardware: the output of the tool the Hardware tab runs.
enum ProfileKind {
    // Text made by running the row's own commands into a file in the private folder.
    kProfileText = 0,
    kProfileHardware = 1,
    // Read from the Documents folder as it stands; the library rescan in PrintSystemProfile comes
    // before it.
    kProfileLibrary = 20,
    // Also read from the Documents folder, but written afresh just before it is read.
    kProfileLogs = 21,
    // Drawn straight onto a single page, with no file behind it.
    kProfileGraph = 37,
    // One page per output, at most four, drawn from the pictures in PROFILE_INPUT.
    kProfileScreens = 41
};

// One section of the system profile: where its text comes from and how it is laid out. The kind
// decides which of the other fields are used.
struct PROFILE_SOURCE {
    int32_t kind;
    const char* file;     // in the report's private folder (or the Documents folder for the library list)
    const char* title;
    // Each inner vector is one command with its arguments, run in order into the same file. It
    // stays empty for kinds that get their content elsewhere.
    std::vector<std::vector<std::string>> commands;
    short fonts[3];       // body, heading, sub-heading
    int32_t textOptions;  // 1 blanks for control bytes, 4 heading font for lines beginning with a letter
    // Points per line. Together with the columns it sets how much a page holds: height 6 gives 670
    // / 6 = 111 rows, and two columns make 222 lines.
    int32_t lineHeight;
    int32_t columns;
    // Reads only the last so many bytes of the file; 0 reads it whole.
    long tailBytes;
};

// The order of the rows is the order of the sections in the document. The list is static, so the
// pointers which PROFILE_PAGE_SOURCE keeps into it stay valid while the pages are drawn.
const std::vector<PROFILE_SOURCE>& ProfileSources() {
    static const std::vector<PROFILE_SOURCE> sources = {
        {kProfileLibrary, "_ORVANE_LIBRARY_FILES.TXT", "_ORVANE_LIBRARY_FILES.TXT", {}, {13, 9, 9}, 9, 6, 2, 0},
        {kProfileText, "mp.txt", "System Profile", {{"uname", "-a"}, {"lscpu"}, {"free", "-m"}, {"df", "-h"}}, {9, 10, 9}, 5, 6, 2, 0},
        {kProfileHardware, "hwmonitor.txt", "Hardware monitor", {}, {56, 56, 56}, 1, 7, 1, 0},
        {kProfileScreens, "sc.txt", "Screen Capture", {}, {56, 56, 56}, 1, 7, 1, 0},
        {kProfileLogs, "logs.txt", "logs", {}, {55, 55, 55}, 1, 6, 1, 0},
        {kProfileText, "top.txt", "Processes", {{"top", "-b", "-n", "1"}}, {56, 56, 56}, 1, 7, 1, 0},
        {kProfileText, "journal.txt", "System Log", {{"journalctl", "-n", "3000", "--no-pager"}}, {55, 55, 55}, 1, 6, 1, 350000},
        {kProfileText, "kernel.txt", "Kernel Log", {{"journalctl", "-k", "-n", "2000", "--no-pager"}}, {55, 55, 55}, 1, 6, 1, 130000},
        {kProfileText, "iostat.txt", "iostat", {{"df", "-h"}}, {55, 55, 55}, 1, 6, 1, 0},
        {kProfileText, "netstat.txt", "netstat", {{"ss", "-tan"}}, {55, 55, 55}, 1, 6, 1, 0},
        {kProfileText, "ifconfig.txt", "ifconfig", {{"ip", "addr"}}, {55, 55, 55}, 1, 6, 1, 0},
        {kProfileGraph, nullptr, "Performance graph", {}, {55, 55, 55}, 0, 0, 0, 0},
    };
    return sources;
}

// A section with its text loaded and its pages assigned, built in the first pass of
// WriteProfileDocument and read in the second.
struct PROFILE_PAGE_SOURCE {
    // Not owned: points into ProfileSources or into the local override list.
    const PROFILE_SOURCE* source = nullptr;
    std::string path;
    std::vector<std::string> lines;  // text sources: the lines shown
    // Pages count from 1, and the section owns firstPage up to and including firstPage +
    // extraPages. With 11 and 2 it owns pages 11, 12 and 13.
    int32_t firstPage = 0, extraPages = 0;
};

// The lines of a text file, from its last `tail` bytes when set (the first may be partial).
std::vector<std::string> ReadLines(const std::string& path, long tail) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    if (!in) return lines;
    // The file is opened in binary, so the offset is a plain byte count. A file shorter than the
    // tail is read from its start, as the subtraction would otherwise seek before it.
    if (tail > 0) {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(size > tail ? size - tail : 0, std::ios::beg);
    }
    // A single line is kept to its first 50000 bytes, and a last line without a line end still
    // counts.
    std::string line;
    while (std::getline(in, line)) lines.push_back(line.size() > 50000 ? line.substr(0, 50000) : line);
    return lines;
}

// What a profile needs from the rest of the program, collected beforehand. Tests fill the override
// fields and the pictures themselves and then run the same document code.
struct PROFILE_INPUT {
    std::string folder;              // the report's private folder
    std::string documentsFolder;
    std::vector<ORV_OUTPUT_PICTURE> pictures;  // one per output shown
    // The number of screen pages wanted, kept apart from the pictures: a page without a picture
    // shows just its title.
    int32_t screens = 0;
    std::string overrideSource;      // tests: one text file as the only text source
    int32_t overrideLineHeight = 0, overrideColumns = 0;
    long overrideTail = 0;
};

// Draws the lines of one section that fall on the given page. It works out the place of each line
// from its index alone, so pages carry no state from one to the next.
void WriteTextPage(const PROFILE_PAGE_SOURCE& s, int32_t page) {
    const PROFILE_SOURCE& src = *s.source;
    const int32_t lineHeight = std::max(1, src.lineHeight);
    const int32_t R = 670 / lineHeight, C = 500 / std::max(1, src.columns), L = R * std::max(1, src.columns);
    for (size_t n = 0; n < s.lines.size(); ++n) {
        const int32_t pageOf = s.firstPage + static_cast<int32_t>(n) / L;
        if (pageOf != page) continue;
        const int32_t k = static_cast<int32_t>(n) % L;
        const int32_t column = k / R, row = k % R;
        // A copy, because the blanking below must not change the stored lines.
        std::string text = s.lines[n];
        if (src.textOptions & 1)
            for (char& c : text)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        // Only lines starting with a letter take the heading font, and only with bit 4 set;
        // indented lines keep the body font. In the table this applies to the System Profile
        // section, whose options are 5 = 4 + 1.
        short font = src.fonts[0];
        if ((src.textOptions & 4) && !text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) font = src.fonts[1];
        // Rows go down from y 710. With height 7 the last of 95 rows sits at 710 - 94 * 7 = 52,
        // clear of the footers that start at y 20 and are 14 high.
        Box(0x80, text, font, static_cast<float>(10 + column * C),
            static_cast<float>(kPageHeight - 40 - row * lineHeight), static_cast<float>(C - 1),
            static_cast<float>(lineHeight), 1, 64, 55);
    }
}

// The three texts share the line at y 740, above the first text row at 710.
void WritePageInfo() {
    Box(0xC0, LocalStamp(), 9, 10, static_cast<float>(kPageHeight - 10), 7, 7, 1, 18, 55);
    Box(0xC0, "'OrvaneTZ'   " + platform::machine::Architecture(), 9, 100, static_cast<float>(kPageHeight - 10), 7, 7, 1, 18, 55);
    Box(0xC0, SystemLine(), 9, 300, static_cast<float>(kPageHeight - 10), 7, 7, 1, 18, 55);
}

// Gathers the sources and numbers their pages, then draws the document. It returns false when the
// document cannot be created or finished, after logging the reason. Removing the private folder is
// left to the caller.
bool WriteProfileDocument(const std::string& path, const PROFILE_INPUT& input) {
    // Has to come before the sources are gathered, because fopen does not create missing folders.
    fs::create_directories(input.folder);
    // Gather every source into its file, then assign pages.
    std::vector<PROFILE_PAGE_SOURCE> sources;
    // Owns the override row while a section points at it, so it must outlive the drawing loop and
    // must not grow once that pointer is taken.
    std::vector<PROFILE_SOURCE> overrides;
    int32_t pageCount = 0;
    for (const PROFILE_SOURCE& src : ProfileSources()) {
        PROFILE_PAGE_SOURCE s;
        s.source = &src;
        // With an override, the screens and the graph are the only table rows that remain.
        if (!input.overrideSource.empty() && src.kind != kProfileGraph && src.kind != kProfileScreens) continue;
        if (src.kind == kProfileScreens) {
            // With 10 pages so far and 3 screens, the section gets firstPage 11 and extraPages 2,
            // and the count moves to 13. Six screens still give four pages.
            const int32_t fixed = std::min<int32_t>(4, input.screens);
            if (fixed <= 0) continue;
            s.firstPage = pageCount + 1;
            s.extraPages = fixed - 1;
            pageCount += fixed;
            sources.push_back(std::move(s));
            continue;
        }
        if (src.kind == kProfileGraph) {
            s.firstPage = ++pageCount;
            sources.push_back(std::move(s));
            continue;
        }
        if (src.kind == kProfileLibrary) s.path = input.documentsFolder + "/" + src.file;
        else if (src.kind == kProfileLogs) {
            // Called first so that the file read below holds the logs of this moment.
            WriteLogFileForPDFProfile();
            s.path = input.documentsFolder + "/" + src.file;
        } else {
            s.path = input.folder + "/" + src.file;
            // If the file cannot be opened it does not come into being, and the existence check
            // below drops the section.
            std::FILE* f = std::fopen(s.path.c_str(), "w");
            if (f) {
                for (const auto& argv : src.commands) WriteToolOutput(f, argv);
                // This tool can be set in the preferences, so it is asked for now instead of
                // standing in the table.
                if (src.kind == kProfileHardware) WriteToolOutput(f, {HardwareMonitorTool()});
                // Closing writes out the buffered text; ReadLines opens the same file straight
                // afterwards.
                std::fclose(f);
            }
        }
        if (!fs::exists(s.path)) continue;  // a source that does not open owns no pages
        s.lines = ReadLines(s.path, src.tailBytes);
        // The same page capacity as in WriteTextPage. At 111 lines a page, 250 lines give 2 extra
        // pages, so three in all, and an empty file still owns one page.
        const int32_t L = std::max(1, src.columns) * (670 / std::max(1, src.lineHeight));
        s.firstPage = pageCount + 1;
        s.extraPages = static_cast<int32_t>(s.lines.size()) / L;
        pageCount += s.extraPages + 1;
        sources.push_back(std::move(s));
    }
    if (!input.overrideSource.empty()) {
        // Font 55 and option 1 as for the log sections; height, columns and tail come from the
        // test.
        overrides.push_back(PROFILE_SOURCE{kProfileText, "", "override", {}, {55, 55, 55}, 1, input.overrideLineHeight,
                                           input.overrideColumns, input.overrideTail});
        PROFILE_PAGE_SOURCE s;
        s.source = &overrides.back();
        s.path = input.overrideSource;
        if (fs::exists(s.path)) {
            s.lines = ReadLines(s.path, input.overrideTail);
            const int32_t L = std::max(1, input.overrideColumns) * (670 / std::max(1, input.overrideLineHeight));
            // First, then the other sources' pages after it.
            s.firstPage = 1;
            s.extraPages = static_cast<int32_t>(s.lines.size()) / L;
            pageCount = s.extraPages + 1;
            // The remaining sections were numbered from 1 in the loop above and move behind the
            // override. With two override pages and two screens, the screens become pages 3 and 4
            // and the graph page 5.
            for (PROFILE_PAGE_SOURCE& other : sources) {
                other.firstPage = pageCount + 1;
                pageCount += other.extraPages + 1;
            }
            sources.insert(sources.begin(), std::move(s));
        }
    }
    if (pageCount == 0) return false;
    std::string error;
    auto doc = platform::pdf::PdfDocument::Create(path, kPageWidth, kPageHeight, "Profile", &error);
    if (!doc) {
        CantSavePDF(path, error);
        return false;
    }
    // The reports are drawn on the stats worker: its own port, never the windows' one.
    platform::ThreadPortScope own(doc->PagePort());
    // A new document already stands on its first page, so NextPage is called only from page 2 on.
    for (int32_t page = 1; page <= pageCount; ++page) {
        if (page > 1) doc->NextPage();
        platform::SetCurrentPort(doc->PagePort());
        // The ranges follow one another without overlap, so a page matches one section and gets
        // one set of footers.
        for (const PROFILE_PAGE_SOURCE& s : sources) {
            if (page < s.firstPage || page > s.firstPage + s.extraPages) continue;
            if (s.source->kind == kProfileGraph) GraphLOG_PDF(page);
            else if (s.source->kind == kProfileScreens) {
                // Counts from 0 within the section and picks the picture, while the title counts
                // from 1.
                const size_t k = static_cast<size_t>(page - s.firstPage);
                Box(0xC0, "Screen " + std::to_string(k + 1), 12, 10, static_cast<float>(kPageHeight - 30), 200, 10, 1, 18, 55);
                if (k < input.pictures.size() && !input.pictures[k].rgba.empty()) {
                    const ORV_OUTPUT_PICTURE& p = input.pictures[k];
                    // Fits the picture to a width of 500 and keeps its proportions: 1920 x 1080
                    // becomes 500 x 281.25. A width of 0 is taken as 1 to avoid dividing by zero.
                    const double w = 500, h = 500.0 * p.height / std::max(1, p.width);
                    platform::pdf::DrawRGBAPicture(doc->PagePort(), p.rgba.data(), p.width, p.height, 10, 50, w, h);
                }
            } else {
                WriteTextPage(s, page);
            }
            char footer[300];
            std::snprintf(footer, sizeof footer, "Page %d of %d", page, pageCount);
            Box(0x81, footer, 19, 10, 20, 100, 14, 1, 64, 55);
            // The second footer counts within the section: page 12 of one that owns 11 to 13 reads
            // "2 of 3".
            std::snprintf(footer, sizeof footer, "%s - %d of %d", s.source->title, page - s.firstPage + 1, s.extraPages + 1);
            Box(0x81, footer, 23, 210, 20, 250, 14, 1, 64, 55);
            WritePageInfo();
        }
    }
    // Taken away before Finish, so that no later drawing goes to a port of the finished document.
    platform::SetCurrentPort(nullptr);
    if (!doc->Finish(&error)) {
        CantSavePDF(path, error);
        return false;
    }
    return true;
}

// Part of the private folder's name: two reports that read the same clock value still get
// different folders.
std::atomic<int32_t> gProfileRun{0};

// Fills the folders and the number of stages. Pictures and overrides are left to the two callers.
PROFILE_INPUT MakeProfileInput() {
    PROFILE_INPUT input;
    // A private folder per report under the application folder's Temp: a second report never
    // shows an earlier one's files.
    input.folder = ApplicationFolder() + "/" + kTemporaryFolderName + "/profile-" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
                   std::to_string(++gProfileRun);
    // When the lookup fails, documentsFolder stays empty.
    char documents[2048] = {};
    if (GetUserHomeDirectoryDocumentsPath(documents, sizeof documents)) input.documentsFolder = documents;
    input.screens = GetOrvaneIIIStageCount();
    return input;
}

}  // namespace

// Runs on the calling thread from gathering to clean-up and returns when the document is done.
// Only a finished document changes the path GetLastProfilePath returns.
bool WriteSystemProfile(const std::string& path) {
    PROFILE_INPUT input = MakeProfileInput();
    ORV_OUTPUT_PICTURE picture;
    if (GetOutputZeroPicture(&picture)) input.pictures.push_back(std::move(picture));
    // Raises the count when a picture exists but fewer stages are reported, so that the picture
    // gets its page.
    input.screens = std::max<int32_t>(input.screens, static_cast<int32_t>(input.pictures.size()));
    const bool ok = WriteProfileDocument(path, input);
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // change the result.
    std::error_code ec;
    fs::remove_all(input.folder, ec);
    if (ok) {
        std::lock_guard<std::mutex> l(gProfileLock);
        gLastProfile = path;
    }
    return ok;
}

// Takes the same route as WriteSystemProfile with its own text and pictures, and leaves the last
// profile path alone.
bool WriteSystemProfileForTest(const std::string& path, const std::string& textSource, int32_t lineHeight, int32_t columns,
                               long tail, int32_t screens) {
    PROFILE_INPUT input = MakeProfileInput();
    input.overrideSource = textSource;
    input.overrideLineHeight = lineHeight;
    input.overrideColumns = columns;
    input.overrideTail = tail;
    input.screens = screens;
    for (int32_t k = 0; k < screens; ++k) {
        ORV_OUTPUT_PICTURE p;
        p.width = 4;
        p.height = 3;
        // Each byte of picture k, alpha included, is 60 * (k + 1): 60, 120, 180 and 240 for the
        // four that can be shown, so the pages can be told apart.
        p.rgba.assign(4 * 3 * 4, static_cast<uint8_t>(60 * (k + 1)));
        input.pictures.push_back(p);
    }
    const bool ok = WriteProfileDocument(path, input);
    std::error_code ec;
    fs::remove_all(input.folder, ec);
    return ok;
}

void PrintSystemProfile() {
    if (platform::ToolboxStarted()) {
        // Cancel (1) or OK (2); without the template the report goes ahead.
        const short item = platform::RunAlert(2330, {});
        if (item == 1) return;
    }
    // Built here and not in the job, so the name carries the time of the request.
    const std::string path = ApplicationFolder() + "/" + NameNow("Profile %04d%02d%02d_%02d%02d.pdf");
    printToLog(kLogWrite, kLogStartup, 0, 0, "Writing System Profile... '%s'\n", path.c_str());
    // A full rescan first: the profile lists the library as it is now, written afresh.
    OrvaneIIIFindLibraryFiles(1, 0);
    // Output 0's picture as drawn: read back by the render task for the next frames.
    const bool capturing = GetOutputCaptureEnabled();
    // The earlier setting is kept in `capturing`, and the job switches capture off again only if
    // it was off before.
    SetOutputCaptureEnabled(true);
    // Read after capture is on: a picture with a higher frame number was therefore taken after
    // this request.
    const uint32_t asked = GetOrvaneOutputFrameCount();
    // Captured by value, because this function returns while the job may still be waiting.
    PostStatsJob([path, capturing, asked] {
        // Waits up to two seconds, looking every 20 ms. If no newer picture comes, for instance
        // because nothing is being rendered, the profile is written all the same.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        ORV_OUTPUT_PICTURE p;
        while (std::chrono::steady_clock::now() < until && !(GetOutputZeroPicture(&p) && p.frame > asked))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!capturing) SetOutputCaptureEnabled(false);
        if (WriteSystemProfile(path)) printToLog(kLogWrite, kLogStartup, 0, 0, "System Profile written: '%s'\n", path.c_str());
    });
}

std::string GetLastProfilePath() {
    std::lock_guard<std::mutex> l(gProfileLock);
    return gLastProfile;
}

}  // namespace orv
