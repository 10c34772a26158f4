/*
 * Draws the statistics tabs and the output's own window, and carries out the clicks made on them.
 * A draw function reads the shared state, draws it and registers click boxes with an id and
 * values; a later click brings these back to HUDClickStatsHUDLog or HUDClickPerformanceTabs, which
 * change that state for the next draw. The hardware list is filled by a background thread, which
 * skips its runs when nobody has asked for the list lately. Art-Net packets are timed under a lock
 * of their own, and the graph choices go to the preferences through a save and load pair.
 */
#include "hud/pages/stats_tabs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "control/artnet.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/gl_widgets.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/interface_images.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/performance_tests.h"
#include "hud/pages/stats_window.h"
#include "library/media_library.h"
#include "liveinput/render_timers.h"
#include "outputs/screen_gamma.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/machine/machine.h"
#include "platform/toolbox/toolbox.h"
#include "remote/machine.h"
#include "shell/prefsdialog.h"
#include "shell/window/Menus.h"

namespace orv {

// Gives the same text for whatever index is asked. It is cut to fit `size` with its terminator,
// and a null buffer or a size below 1 is left untouched.
void NotActiveReaderText(int32_t, char* text, int32_t size) {
    if (text && size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", "Not active");
}

// The table is made on first use, so it can be reached from another static initialiser without
// depending on the order of those.
StatsClocksSeam& StatsClocks() {
    static StatsClocksSeam table;
    return table;
}

namespace {

// Made before main, so the seam map lists the table.
[[maybe_unused]] const StatsClocksSeam& gStatsClocksAtStart = StatsClocks();

// The output number indexes state kept per output, so the pages and click handlers check it before
// they touch any of that.
bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }
// Drops the fraction: 12.9 becomes 12.
int16_t I16(float v) { return static_cast<int16_t>(v); }

// Returns a reference into the output's own settings, so assigning to it changes the stored value
// and not a copy.
int32_t& PageSetting(int16_t output, const char* key) {
    return GetHudOutputSettings(output).pages[static_cast<size_t>(HudPageSettingIndex(key))];
}

// A menu of (text, reference) rows at the output's last click; the chosen reference or -1.
// `literal`: the texts are shown as they are (a "/" or "(" in a name is no menu mark).
long PopUpReferenceMenu(int16_t output, const std::vector<std::pair<std::string, long>>& items, long current = -1,
                        bool literal = false) {
    // Returns -1 for no menu and no choice alike, so callers accept only results from 0 up and the
    // references they pass have to be in that range.
    if (!platform::ToolboxStarted() || items.empty()) return -1;
    MenuHandle menu = platform::NewMenu(2329, "");
    if (!menu) return -1;
    for (const auto& [text, reference] : items)
        AppendCMenuWithRefCon(literal ? long{kAppendLiteral} : 0L, menu, text.c_str(), reference, reference == current ? 1 : 0);
    // The menu opens on a rectangle of no size at the click, given in global coordinates.
    const Point at = MultiHUDLastClickToGlobal(output);
    Rect where{};
    where.left = where.right = at.h;
    where.top = where.bottom = at.v;
    short chosen = 0;
    long reference = -1;
    // `chosen` counts from 0 and menu items from 1, hence the + 1. The reference is read before
    // the menu is disposed of, since it is stored in the menu.
    if (EditSimpleMenuFromHandle(menu, &chosen, &where)) reference = GetMenuItemRefConOf(menu, static_cast<short>(chosen + 1));
    platform::DisposeMenu(menu);
    return reference;
}

// ---- Logs -------------------------------------------------------------------------------------

constexpr int32_t kClickLogScroller = 2067, kClickLogChoose = 2068, kClickLogClear = 2069, kClickLogOnOff = 2070,
                  kClickLogWrite = 2071;

// The line height of font texture 116, or 24 while it has no usable glyph table. This keeps the
// value above 0, as the callers divide by it.
float LogLineHeight() {
    const ONEGL_IMAGE_TEXTURE& font = GetGLImageTexture(116);
    return (font.glyphTable && font.glyphTable->lineHeight > 0) ? static_cast<float>(font.glyphTable->lineHeight) : 24.0f;
}

// Control bytes would draw as gaps or garble a line: they show as blanks.
std::string Printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

}  // namespace

// Draws a log from the top of the rectangle downwards; y grows upwards, so each line subtracts its
// height. A list log scrolls and gets a slider, the other kind simply shows what fits. A null log
// or one without lines draws nothing.
void drawLogInRect(int16_t output, ONE_LOG* log, const CGRect& rect) {
    if (!log || !ValidOutput(output)) return;
    const std::size_t count = GetLogLineCount(log);
    if (count == 0) return;
    const float line = LogLineHeight();
    float y = rect.y + rect.height - line;
    if (log->storageKind == kLogKindList) {
        // Only whole rows count: a height of 200 at 24 a line gives 8.
        const auto rows = static_cast<int32_t>(rect.height / line);
        // The last valid position leaves a full page: 50 lines and 8 rows allow 0 to 42. A log
        // with fewer lines than rows stays at 0.
        int32_t position = std::clamp(log->scrollPosition.load(), 0, std::max<int32_t>(0, static_cast<int32_t>(count) - rows));
        // A negative row count is raised to 0 before the cast, since as an unsigned size it would
        // become huge.
        const std::vector<std::string> lines = CopyLogLines(log, static_cast<std::size_t>(position), static_cast<std::size_t>(std::max(rows, 0)));
        for (const std::string& text : lines) {
            DrawColouredGLTextUsingTexture(116, kGLTextFill, 0xFFFFFFFF, 0x191919FF, 0, Printable(text).c_str(), rect.x + 5,
                                           y, rect.width - 16, 12);
            y -= line;
        }
        DrawGLVerticalSlider(0, I16(rect.x + rect.width - 16), I16(rect.y + 16), 16, I16(rect.height - 16), 0,
                             static_cast<int32_t>(count), rows, &position, static_cast<uint32_t>(output),
                             kClickLogScroller, static_cast<int32_t>(log->id), 0);
        // Stores the clamped position, so when a log has become shorter its stored position
        // follows.
        log->scrollPosition = position;
    } else {
        // A ring shows its newest records first, as many as fit.
        const auto rows = static_cast<std::size_t>(std::max(0.0f, (rect.height - line) / line) + 1);
        // The first record goes at the top, and the loop ends at the first line that would start
        // below the rectangle. A height of 200 at 24 a line asks for 8 records.
        for (const std::string& text : CopyLogLines(log, 0, rows)) {
            if (y < rect.y) break;
            DrawColouredGLTextUsingTexture(116, kGLTextFill, 0xFFFFFFFF, 0x191919FF, 0, Printable(text).c_str(), rect.x + 5,
                                           y, rect.width - 16, 12);
            y -= line;
        }
    }
}

// Returns 1 whether or not the id names a log; drawLogInRect copes with the null.
int32_t drawLogIDInRect(int16_t output, uint32_t id, const CGRect& rect) {
    drawLogInRect(output, findLog(id), rect);
    return 1;
}

// Draws a header row with the log's name and buttons, then the log itself in the area beneath. The
// buttons carry the log id as their value, so a click acts on the log that was shown when it was
// drawn.
void HUDStatsLogging(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const float W = s.local.width, H = s.local.height;
    DrawTexturedGLRect(0, 54, 2, I16(H - 70), I16(W), 30, 0xFFFFFFB2);
    const uint32_t id = theShownLogID.load();
    ONE_LOG* log = findLog(id);
    const char* name = GetAutoInitAtrributeValueStringFromValue(&GetLogTypeKeysAutoInit, static_cast<int32_t>(id));
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, name ? name : "", 35, I16(H - 66), 120, 30, 95, 95,
                                                            kClickLogChoose, static_cast<int32_t>(id), 0);
    // Without a log the flags count as 0: the switch reads On and there is no Clear button.
    const uint32_t flags = log ? log->flags.load() : 0;
    // The label names the present state and the click reverses it.
    if (flags & kLogFlagOff)
        DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill, 0x00FF00FF, 0x000000FF, 0, "Off", 185, I16(H - 64), 40, 12,
                                               kClickLogOnOff, static_cast<int32_t>(id), 0);
    else
        DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill, 0x000000FF, 0xFF0000FF, 0, "On", 185, I16(H - 64), 40, 12,
                                               kClickLogOnOff, static_cast<int32_t>(id), 0);
    // The place of the write button depends on whether Clear is there: it is drawn at x + 70,
    // which is 325 without Clear and 395 with it.
    int16_t x = 255;
    if (flags & kLogFlagClearable) {
        DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill, 0x000000FF, 0xFF0000FF, 0, "Clear", x, I16(H - 64), 40,
                                               12, kClickLogClear, static_cast<int32_t>(id), 0);
        x = 325;
    }
    DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill, 0x000000FF, 0x4CE500FF, 0, "write", I16(x + 70), I16(H - 64),
                                           40, 12, kClickLogWrite, static_cast<int32_t>(id), 0);
    const CGRect area{0, 0, W - 18, std::floor(H - 66)};
    DrawColouredGLCGRect(0x19004C66, area);
    // Drawing and click boxes are clipped separately, so that rows outside the area are neither
    // seen nor clickable. Both clips have to be reset afterwards, or they would also cut what is
    // drawn next.
    SetSubClipRect(output, &area);
    SetGLClickBoxClip(&area);
    drawLogInRect(output, log, CGRect{0, 0, W - 18, std::floor(H - 66)});
    ResetGLClickBoxClip();
    ResetSubClipRect(output);
}

// value1 is the id of the log, put into the click box by the page. For the scroller, value2 is
// handed on to the scroller code unchanged.
void HUDClickStatsHUDLog(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickId, long value1, long value2,
                         CGRect* box) {
    if (!ValidOutput(output)) return;
    const auto id = static_cast<uint32_t>(value1);
    switch (clickId) {
        case kClickLogScroller: {
            // The scroller moves the log's own position.
            ONE_LOG* log = findLog(id);
            if (!log) break;
            float cx = 0, cy = 0;
            GetMultiHUDLastClick(output, &cx, &cy);
            HUDClickInGLScroller(output, kClickLogScroller, static_cast<int32_t>(value1), static_cast<int32_t>(value2), box,
                                 cx, cy);
            int32_t* value = nullptr;
            uint32_t f = 0;
            int32_t mn = 0, mx = 0, pg = 0;
            float sc = 0;
            if (FindScrollerValuesForClick(static_cast<uint32_t>(output), kClickLogScroller, static_cast<int32_t>(value1), &f,
                                           &mn, &mx, &pg, &sc, &value) && value)
                log->scrollPosition = *value;
            break;
        }
        case kClickLogChoose: {
            std::vector<std::pair<std::string, long>> items;
            unsigned long count = 0;
            const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetLogTypeKeysAutoInit(0, &count);
            // The count comes back through the pointer, and a null table gives an empty menu,
            // which PopUpReferenceMenu answers with -1.
            for (unsigned long i = 0; rows && i < count; ++i)
                items.emplace_back(rows[i].menuText ? rows[i].menuText : "", rows[i].value);
            const long chosen = PopUpReferenceMenu(output, items, static_cast<long>(theShownLogID.load()));
            // The shown log changes only if the chosen id has a log; otherwise the present one
            // stays.
            if (chosen >= 0 && findLog(static_cast<unsigned long>(chosen))) theShownLogID = static_cast<uint32_t>(chosen);
            break;
        }
        case kClickLogClear: clearLog(id); break;
        case kClickLogOnOff: SetLogOff(id, !IsLogOff(id)); break;
        case kClickLogWrite: writeLogToFile(id); break;
        default: break;  // 2066 and 2072 do nothing
    }
}

// ---- Hardware monitor -----------------------------------------------------------------------

namespace {

// The state of the sensor tool and its thread. `lock` guards the lines, the tool name and the stop
// flag, which the thread and the drawing side share.
struct HARDWARE_MONITOR {
    std::mutex lock;
    std::vector<std::string> lines;  // line 0 the stamp
    std::string tool = "sensors";
    std::thread task;
    std::condition_variable wake;
    // Set under the lock, so the thread cannot check it and then miss the wake-up before it starts
    // to wait.
    bool stop = false;
    bool toolFound = false;
    // Destroying a std::thread that is still joinable ends the program, so the thread is stopped
    // and joined here. The lock is released before the join, because the thread needs it to wake
    // up and see the flag.
    ~HARDWARE_MONITOR() {
        {
            std::lock_guard<std::mutex> l(lock);
            stop = true;
        }
        wake.notify_all();
        if (task.joinable()) task.join();
    }
};
HARDWARE_MONITOR& Monitor() {
    static HARDWARE_MONITOR m;
    return m;
}
// The number of lines with the stamp included. Being atomic, it can be read by the page without
// waiting for the lock.
std::atomic<int32_t> hardwareSensorsCount{0};
// The output frame at which the count was last asked for. HardwareMonitorPass takes from it
// whether anyone is still looking.
std::atomic<uint32_t> lastReadTimeForHardware{0};
// Needed beside the frame number, because 0 is also a possible frame and would not mean "not asked
// yet".
std::atomic<bool> lastReadSet{false};

// A name with a slash is taken as a path; others are looked for in the PATH folders, or in
// /usr/bin and /bin when PATH is not set. The error code form keeps an unreadable folder from
// throwing and simply lets the search go on.
bool ToolOnPath(const std::string& tool) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (tool.find('/') != std::string::npos) return fs::is_regular_file(tool, ec);
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && fs::is_regular_file(fs::path(dir) / tool, ec)) return true;
    return false;
}

// Runs the tool: a fixed argument vector, at most 5 s and 1 MB; line 0 the time of the run.
void RunHardwareTool() {
    // The name is copied so that the lock is free during the run, which may take five seconds; the
    // page reads its lines under the same lock.
    std::string tool;
    {
        std::lock_guard<std::mutex> l(Monitor().lock);
        tool = Monitor().tool;
    }
    std::string out;
    bool truncated = false;
    const bool ran = platform::machine::RunToolCapture({tool}, 5000, 1 << 20, &out, &truncated);
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d.%d.%d %dh%d:%d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min,
                  t.tm_sec);
    // The stamp is there even if the tool did not start, so after the first run the list has at
    // least one line.
    std::vector<std::string> lines{stamp};
    if (ran) {
        std::size_t start = 0;
        // Cuts the output into lines until kHardwareLines is reached, the stamp included. Each
        // line keeps at most 255 bytes, and a last line without a line end is taken too.
        while (start < out.size() && lines.size() < kHardwareLines) {
            std::size_t end = out.find('\n', start);
            if (end == std::string::npos) end = out.size();
            lines.push_back(Printable(out.substr(start, std::min<std::size_t>(end - start, 255))));
            start = end + 1;
        }
        if (truncated && lines.size() < kHardwareLines) lines.emplace_back("(cut short)");
    }
    // The new list is built outside the lock and swapped in whole, so a reader sees the old run or
    // the new one but no mixture.
    std::lock_guard<std::mutex> l(Monitor().lock);
    Monitor().lines = std::move(lines);
    hardwareSensorsCount = static_cast<int32_t>(Monitor().lines.size());
}

}  // namespace

// An empty name goes back to "sensors". A thread already running picks up the new name at its next
// run.
void SetHardwareMonitorTool(const std::string& tool) {
    std::lock_guard<std::mutex> l(Monitor().lock);
    Monitor().tool = tool.empty() ? "sensors" : tool;
}

// The preference wins over the name held by the monitor. It is read on each call, so a changed
// preference shows here without a new setup.
std::string HardwareMonitorTool() {
    char tool[512] = {};
    if (GetCStringPreferences(kPrefsSettings, "hardwareMonitorTool", tool, sizeof tool) && tool[0]) return tool;
    std::lock_guard<std::mutex> l(Monitor().lock);
    return Monitor().tool;
}

// The first pass runs unasked, so there is something to show. Later ones run only if the count was
// asked for within the last 900 frames: asked at frame 1000, the tool still runs at 1899 and no
// longer at 1900. Returns whether it ran.
bool HardwareMonitorPass(bool firstPass) {
    const uint32_t frame = GetOrvaneOutputFrameCount();
    const bool seen = lastReadSet.load() && frame < lastReadTimeForHardware.load() + 900;
    if (!firstPass && !seen) return false;
    RunHardwareTool();
    return true;
}

// Starts the thread once; a second call returns while it exists. Without the tool no thread is
// started and the log says so. The result is 0 in each case.
int32_t SetupHardwareMonitoring() {
    HARDWARE_MONITOR& m = Monitor();
    char tool[512] = {};
    // Done before the lock is taken: SetHardwareMonitorTool locks the same mutex, which the same
    // thread must not lock twice.
    if (GetCStringPreferences(kPrefsSettings, "hardwareMonitorTool", tool, sizeof tool) && tool[0])
        SetHardwareMonitorTool(tool);
    std::lock_guard<std::mutex> l(m.lock);
    if (m.task.joinable()) return 0;
    m.toolFound = ToolOnPath(m.tool);
    if (!m.toolFound) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Hardware monitor: no \"%s\" tool found\n", m.tool.c_str());
        return 0;
    }
    m.stop = false;
    // The monitor is a static object whose destructor joins the thread, so the reference stays
    // valid for as long as the thread runs.
    m.task = std::thread([&m] {
        bool first = true;
        auto deadline = std::chrono::steady_clock::now();
        for (;;) {
            // The deadline moves on from the last deadline and not from the end of the run. A run
            // of 4 seconds is followed by a wait of 26, so the rhythm stays at 30.
            deadline += std::chrono::seconds(30);
            // Called without the lock, since the run takes it itself.
            HardwareMonitorPass(first);
            first = false;
            std::unique_lock<std::mutex> lk(m.lock);
            // The condition is checked again on each wake-up: a chance wake-up goes back to
            // waiting, a set stop flag ends the thread at once, and reaching the deadline leads to
            // the next pass.
            if (m.wake.wait_until(lk, deadline, [&] { return m.stop; })) return;
        }
    });
    return 0;
}

// Ends the thread and empties the list, so that SetupHardwareMonitoring can start afresh. It may
// have to wait for a tool run under way.
void StopHardwareMonitoring() {
    HARDWARE_MONITOR& m = Monitor();
    {
        std::lock_guard<std::mutex> l(m.lock);
        m.stop = true;
    }
    m.wake.notify_all();
    if (m.task.joinable()) m.task.join();
    // Cleared only after the join; from here on the thread can no longer put lines back.
    std::lock_guard<std::mutex> l(m.lock);
    m.stop = false;
    m.lines.clear();
    hardwareSensorsCount = 0;
    lastReadSet = false;
    lastReadTimeForHardware = 0;
}

// Asking for the count also marks the list as wanted and so keeps the tool running. The frame is
// stored before the flag, so a pass that sees the flag finds the frame as well.
int32_t GetHWSensorCount() {
    lastReadTimeForHardware = GetOrvaneOutputFrameCount();
    lastReadSet = true;
    return hardwareSensorsCount.load();
}

// Returns a copy made under the lock. The list may have become shorter since the count was read,
// so a number beyond its end gives an empty text.
std::string GetHWSensorString(int32_t n) {
    std::lock_guard<std::mutex> l(Monitor().lock);
    if (n < 0 || n >= kHardwareLines || static_cast<std::size_t>(n) >= Monitor().lines.size()) return {};
    return Monitor().lines[static_cast<std::size_t>(n)];
}

// Shows one page of the tool's lines and a slider. Asking for the count on each draw is what keeps
// the thread collecting while the page is open.
void HUDScreenDrawHardware(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const float W = s.local.width, H = s.local.height;
    const int32_t n = GetHWSensorCount();
    if (n < 1) {
        DrawColouredGLTextUsingTexture(95, kGLTextFill, 0xFFFFFFFF, 0x191919FF, 0, "Hardware monitor not avaialable", 10,
                                       H - 81, 350, 12);
        DrawColouredGLTextUsingTexture(95, kGLTextFill, 0xFFFFFFFF, 0x191919FF, 0,
                                       "Install lm-sensors (https://github.com/lm-sensors/lm-sensors)", 10, H - 106, 350, 12);
        return;
    }
    // Keeps 42 points free at the top and 24 at the bottom, the same range that the slider covers.
    const CGRect area{0, 24, W - 18, H - 42 - 24};
    SetSubClipRect(output, &area);
    int32_t& scroll = PageSetting(output, "HUD/multiHUD_StatsHWScroller");
    // Whole lines of 14 points: a height of 346 gives (346 - 66) / 14 = 20.
    const auto page = static_cast<int32_t>((H - 66) / 14);
    // The clamp writes into the stored setting. 50 lines at 20 a page allow 0 to 30, and a list
    // that fits the page stays at 0.
    scroll = std::clamp(scroll, 0, std::max(0, n - page));
    float y = H - 56;
    for (int32_t k = 0; k < page; ++k) {
        const int32_t line = scroll + k;
        if (line < n)
            DrawColouredGLTextUsingTexture(95, kGLTextFill, 0xFFFFFFFF, 0x191919FF, 0, GetHWSensorString(line).c_str(), 10,
                                           y, 400, 12);
        y -= 14;
    }
    ResetSubClipRect(output);
    DrawGLVerticalSlider(0, I16(W - 18), 24, 16, I16(H - 42 - 24), 0, n, page, &scroll, static_cast<uint32_t>(output),
                         kClickHardwareScroller, 0, 0);
}

// ---- Graphs, Testing and DMX Graph ------------------------------------------------------------

namespace {

// The four performance graphs: the page adds the samples, clicks choose the timer and type, and
// these two choices are what the preferences keep.
std::array<ONE_GRAPH, 4> theGraphs{};
// theTestLayerCount holds the number of layers less one, so 0 means one layer. The page and the
// test start add the 1 back.
std::atomic<int32_t> theTestUniverse{0}, theTestUniverseChannel{0}, theTestFolder{0}, theTestLayerCount{0};
// The `value` of the chosen row of kLayerTestTypes.
std::atomic<int32_t> currentLayerTest{0};
// A ring with one sample per pixel of width. fpsQueueHead is the next place to write, which is
// also the oldest sample.
std::array<float, 256> fpsQueue{};
int32_t fpsQueueHead = 0;
uint32_t fpsQueueLastFrame = 0;
// Unlike the frame rate ring, this one moves its head before it writes, so artnetQueueHead points
// at the newest sample.
std::array<uint16_t, 512> artnetQueue{};
int32_t artnetQueueHead = 0;
uint32_t artnetQueueLastFrame = 0;

// The kinds of layer test. The two extra numbers are the layer play mode and the file index mode
// handed out by the getters below: value 5 gives 1 and 1. Rows without a keyText are menu
// separators, and their values 3 and 7 must not become the current test.
const PREFS_ATTRIBUTE_KEY_VALUE kLayerTestTypes[] = {
    {"Layers Forwards - One File", "A Layers Forwards - One File", 0, 0, {0, 0}},
    {"Layers FWD-BACK - One File", "B Layers FWD-BACK - One File", 1, 0, {1, 0}},
    {"Layers Random - One File", "C Layers Random - One File", 2, 0, {2, 0}},
    {nullptr, "(-", 3, 0, {0, 0}},
    {"Layers Forwards - Increment File", "D Layers Forwards - Increment File", 4, 0, {0, 1}},
    {"Layers FWD-BACK - Increment File", "E Layers FWD-BACK - Increment File", 5, 0, {1, 1}},
    {"Layers Random - Increment File", "F Layers Random - Increment File", 6, 0, {2, 1}},
    {nullptr, "(-", 7, 0, {0, 0}},
    {"Layers increment count - Increment File", "G Layers increment count - Increment File", 8, 0, {3, 1}},
};

// Falls back to the first row when no real row has the value, so the keyText of the result is
// never null.
const PREFS_ATTRIBUTE_KEY_VALUE& CurrentTestRow() {
    const int32_t v = currentLayerTest.load();
    for (const auto& r : kLayerTestTypes)
        if (r.keyText && r.value == v) return r;
    return kLayerTestTypes[0];
}

// The lines include both edges: 12 over a width of 256 stand 256 / 11 = 23.3 apart, the last one
// at the far edge. Both counts have to be at least 2, as the spacing divides by one less.
void DrawGrid(float x0, float base, float width, float height, int vertical, int horizontal) {
    for (int k = 0; k < vertical; ++k)
        DrawColouredGLRect(0x19004C99, x0 + static_cast<float>(k) * width / static_cast<float>(vertical - 1), base, 1, height);
    for (int k = 0; k < horizontal; ++k)
        DrawColouredGLRect(0x004C1999, x0, base + static_cast<float>(k) * height / static_cast<float>(horizontal - 1), width, 1);
}

void Panel(float x, float y, float w, float h) {
    DrawColouredGLRect(0x191919E5, x, y, w, h);
    DrawColouredGLRectOutline(0x00FF00FF, x, y, w, h);
}

// Dots and bars of a graph as one batch of quads.
void DrawSamples(float x0, float base, const float* values, int count, int first, float cap, bool bars, uint32_t dot) {
    // Sends out the rectangles queued so far before drawing with GL directly. Otherwise the panel
    // and grid could be drawn later and cover the samples.
    FlushHudBatch();
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    auto quad = [](float x, float y, float w, float h) {
        glVertex2f(x, y);
        glVertex2f(x + w, y);
        glVertex2f(x + w, y + h);
        glVertex2f(x, y + h);
    };
    // `first` is the oldest sample, so time runs from left to right. With 256 samples and first
    // 10, the left edge shows sample 10 and the right edge sample 9. The clamp keeps each dot
    // between the base line and the cap.
    for (int l = 0; l < count; ++l) {
        const float v = std::clamp(values[(first + l) % count], 0.0f, cap);
        if (bars) {
            SetGLColourRGBA(0x19004C99);
            quad(x0 + static_cast<float>(l), base, 1, v);
        }
        SetGLColourRGBA(dot);
        quad(x0 + static_cast<float>(l), base + v, bars ? 2.0f : 1.0f, bars ? 2.0f : 1.0f);
    }
    glEnd();
}

}  // namespace

// Returns the live graph, so changes through the pointer show at the next draw; null for an index
// outside 0 to 3.
ONE_GRAPH* GetPerformanceGraph(int32_t g) { return (g >= 0 && g < 4) ? &theGraphs[static_cast<size_t>(g)] : nullptr; }

// Reads the graph's timer in the way its type asks. It also repairs the graph: an invalid timer or
// type is set to 0 in the graph itself.
float PerformanceGraphValue(ONE_GRAPH* graph) {
    if (!graph) return 0;
    // A stored timer outside the table would read outside it: timer 0.
    if (graph->whichTimer < 0 || graph->whichTimer >= kNumRenderTimers) graph->whichTimer = 0;
    // Types 0 to 2 are times multiplied by 0.001, so 16700 becomes 16.7; type 3 is a frame rate
    // and is taken as it is.
    switch (graph->timerType) {
        case 0: return glPerformanceGetTimeNoAverage(graph->whichTimer) * 0.001f;
        case 1: return glPerformanceGetTime(graph->whichTimer) * 0.001f;
        case 2: return glPerformanceGetPeakTime(graph->whichTimer) * 0.001f;
        case 3: return glPerformanceGetTimerFPS(graph->whichTimer);
        default: graph->timerType = 0; return 0;
    }
}

void HUDScreenPerformanceGraph(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const float H = s.local.height;
    const float x0 = 5;
    float y = H - 56;
    // Four graphs of 100 px need 616 px; a lower window draws them lower, the values scaled.
    const float pitch = std::clamp((H - 60) / 4.0f, 60.0f, 140.0f);
    // The 30 are what a graph uses besides its plot: 20 for the pull-downs, 4 below them and 6
    // after the plot. A window height of 460 gives a pitch of 100 and a plot of 70.
    const float gh = pitch - 30;
    const uint32_t frame = GetOrvaneOutputFrameCount();
    for (int32_t g = 0; g < 4; ++g) {
        ONE_GRAPH& graph = theGraphs[static_cast<size_t>(g)];
        y -= 20;
        const float value = PerformanceGraphValue(&graph);
        graph.name = TimerTypeName(graph.whichTimer);
        char text[64];
        std::snprintf(text, sizeof text, "%d  %s", graph.whichTimer, graph.name ? graph.name : "");
        DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, text, I16(x0), I16(y), 200, 16, 95, 95, 2062, g, 0);
        std::snprintf(text, sizeof text, "%d", graph.timerType);
        DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, text, I16(x0 + 220), I16(y), 180, 16, 95, 95, 2063, g,
                                                                0);
        y -= 4;
        // Takes one sample per output frame, even if the page is drawn on several outputs in that
        // frame. After the write, index stands on the oldest sample, which is what DrawSamples
        // wants as its start.
        if (frame > graph.lastFrame) {
            graph.samples[static_cast<size_t>(graph.index)] = value;
            graph.index = static_cast<int16_t>((graph.index + 1) % 512);
            graph.lastFrame = frame;
        }
        Panel(x0 - 2, y - gh - 2, 516, gh + 4);
        for (int k = 0; k < 12; ++k)
            DrawColouredGLRect(0x19004C99, x0 + static_cast<float>(k) * 512.0f / 11.0f, y - gh, 1, gh);
        for (int k = 0; k < 12; ++k)
            DrawColouredGLRect(0x004C1999, x0, y - gh + static_cast<float>(k) * gh / 11.0f, 512, 1);
        // A scaled copy, so the stored samples keep their real values when the window height
        // changes. 100 fills the plot: in a plot 110 high, a sample of 50 is drawn at 55, and
        // larger values stop at the top.
        std::array<float, 512> scaled;
        for (size_t i = 0; i < scaled.size(); ++i) scaled[i] = std::min(graph.samples[i], 100.0f) * gh / 100.0f;
        DrawSamples(x0, y - gh, scaled.data(), 512, graph.index, gh, true, 0xB2000099);
        y -= gh + 6;
    }
}

// Shows the test settings, the start or stop button, the drop counts and a graph of the total
// frame rate. The pull-downs and buttons only register ids here; HUDClickPerformanceTabs acts on
// them.
void HUDScreenDrawTests(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const float H = s.local.height;
    const float x0 = 5;
    float y = H - 56 - 15;
    char text[160];
    const PREFS_ATTRIBUTE_KEY_VALUE& row = CurrentTestRow();
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, row.keyText, I16(x0), I16(y), 300, 20, 95, 95, 2064, 0, 0);
    y -= 25;
    std::snprintf(text, sizeof text, "%d", theTestFolder.load());
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, text, I16(x0), I16(y), 220, 20, 95, 95, 2056, 0, 0);
    DrawColouredGLTextUsingTexture(95, 0, 0xFFFFFFFF, 0, 0, "Test Folder", x0 + 225, y + 4, 100, 12);
    y -= 25;
    std::snprintf(text, sizeof text, "%d", theTestLayerCount.load() + 1);
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, text, I16(x0), I16(y), 220, 20, 95, 95, 2057, 0, 0);
    DrawColouredGLTextUsingTexture(95, 0, 0xFFFFFFFF, 0, 0, "Number of Layers", x0 + 225, y + 4, 100, 12);
    y -= 30;
    // The button has a different id in each state, 2059 to stop and 2058 to start, so the click
    // handler need not ask whether a test is running.
    if (IsPerformanceTestRunning())
        DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill | kGLTextOutline, 0x191933FF, 0x19FF33FF, 0x33FF19CC,
                                               "Running...", I16(x0 + 15), I16(y), 80, 16, 2059, 0, 0);
    else
        DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill | kGLTextOutline, 0xFFFFB2FF, 0x190C19FF, 0x33FF19CC,
                                               "Run tests", I16(x0 + 15), I16(y), 80, 16, 2058, 0, 0);
    // Adds up parameter 41 over the layers; a layer for which the call fails adds nothing.
    float total = 0;
    for (int16_t l = 0; l < GetNumOrv3Layers(); ++l) {
        float v = 0;
        if (GetOrvIIIParamForCueEdit(l, 41, &v, nullptr)) total += v;
    }
    std::snprintf(text, sizeof text, "%.2f TOTAL fps", static_cast<double>(total));
    DrawColouredGLTextUsingTexture(95, 0, 0xFFFFFFFF, 0, 0, text, x0 + 105, y, 80, 16);
    const uint32_t frame = GetOrvaneOutputFrameCount();
    // Samples at most every sixth frame: after frame 100 the next is 106. The 256 samples so cover
    // at least 1536 frames.
    if (frame > fpsQueueLastFrame + 5) {
        fpsQueue[static_cast<size_t>(fpsQueueHead)] = total;
        fpsQueueHead = (fpsQueueHead + 1) % 256;
        fpsQueueLastFrame = frame;
    }
    y -= 20;
    // The counts are those of output 0, whichever output shows the page, and zeros if there is no
    // such output.
    const ONEGLOUTPUT* o0 = GetGLOutput(0);
    const long dropped1 = o0 ? o0->waitedFramesLastSecond.load() : 0, shown1 = o0 ? o0->playedFramesLastSecond.load() : 0;
    const long droppedT = o0 ? o0->totalWaitedFrames.load() : 0, shownT = o0 ? o0->totalPlayedFrames.load() : 0;
    // Nothing shown or dropped yet: 0 %, not 0 / 0.
    const double percent = (shownT + droppedT) > 0 ? static_cast<double>(droppedT) * 100.0 / static_cast<double>(shownT + droppedT) : 0.0;
    // The second number of each pair is shown and dropped frames together: 5 dropped and 95 shown
    // print as ( 5 / 100 ), which is 5.00%.
    std::snprintf(text, sizeof text, "Drop frames: 1sec ( %ld / %ld ) -- total ( %ld / %ld ) %3.2f%%", dropped1,
                  shown1 + dropped1, droppedT, shownT + droppedT, percent);
    DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill, 0x4C66FFFF, 0x19194CFF, 0, text, I16(x0 + 15), I16(y), 250, 16,
                                           kClickStatsResetDrops, 0, 0);
    y -= 20;
    Panel(x0 - 2, y - 258, 260, 260);
    DrawGrid(x0, y - 256, 256, 256, 12, 12);
    // One point of height per frame a second, cut at 256.
    DrawSamples(x0, y - 256, fpsQueue.data(), 256, fpsQueueHead, 256, true, 0xB2000099);
}

// Plots the value of one channel of a universe over time, with the newest sample at the left edge.
void HUDScreenDMXDrawTests(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const float H = s.local.height;
    const float x0 = 5;
    float y = H - 56 - 15;
    char text[32];
    std::snprintf(text, sizeof text, "%d", theTestUniverse.load());
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, text, I16(x0), I16(y), 220, 20, 95, 95, 2060, 0, 0);
    DrawColouredGLTextUsingTexture(95, 0, 0xFFFFFFFF, 0, 0, "Universe", x0 + 225, y + 4, 100, 12);
    y -= 25;
    // The channel is kept from 0 to 511 and shown from 1 to 512.
    std::snprintf(text, sizeof text, "%d", theTestUniverseChannel.load() + 1);
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, text, I16(x0), I16(y), 220, 20, 95, 95, 2061, 0, 0);
    DrawColouredGLTextUsingTexture(95, 0, 0xFFFFFFFF, 0, 0, "Channel", x0 + 225, y + 4, 100, 12);
    y -= 20;
    Panel(x0 - 2, y - 258, 516, 260);
    for (int i = 0; i < 12; ++i) DrawColouredGLRect(0x004C1999, x0, y - 256 + 23.0f * static_cast<float>(i), 512, 1);
    for (int j = 0; j < 22; ++j) DrawColouredGLRect(0x19004C99, x0 + 24.0f * static_cast<float>(j), y - 256, 1, 256);
    uint8_t* data = nullptr;
    // Without input data the empty panel stays and no sample is stored, so the curve does not drop
    // to zero for missing input.
    if (!GetArtNetUniverseInputData(static_cast<int16_t>(theTestUniverse.load()), &data) || !data) return;
    const uint32_t frame = GetOrvaneOutputFrameCount();
    // One sample per frame, however many outputs draw the page.
    if (frame != artnetQueueLastFrame) {
        artnetQueueHead = (artnetQueueHead + 1) % 512;
        artnetQueue[static_cast<size_t>(artnetQueueHead)] = data[std::clamp(theTestUniverseChannel.load(), 0, 511)];
        artnetQueueLastFrame = frame;
    }
    FlushHudBatch();
    glDisable(GL_TEXTURE_2D);
    SetGLColourRGBA(0xFFFFFFFF);
    glBegin(GL_QUADS);
    // Goes back in time from the head as x grows. Adding 512 keeps the index from going negative:
    // head 3 and e 5 give 510.
    for (int e = 0; e < 512; ++e) {
        const float v = artnetQueue[static_cast<size_t>((artnetQueueHead - e + 512) % 512)];
        const float x = x0 + static_cast<float>(e), yy = y - 256 + v;
        glVertex2f(x, yy);
        glVertex2f(x + 1, yy);
        glVertex2f(x + 1, yy + 1);
        glVertex2f(x, yy + 1);
    }
    glEnd();
}

// The references are the test numbers given to ChoosePerformanceTest: the playback rows use the
// number of layers less one, so 0 to 11, and 12 and 14 are the two special tests. 13 belongs to
// the separator.
void ChooseMenuPerformanceTestAtClick(int16_t output) {
    std::vector<std::pair<std::string, long>> items = {{"Playback One Layer", 0}, {"PLayback Two Layers", 1}};
    for (int i = 3; i <= 12; ++i) items.emplace_back("Playback " + std::to_string(i) + " Layers", i - 1);
    items.emplace_back("(-", 13);
    items.emplace_back("Test Visual FX", 14);
    items.emplace_back("Write All Internal Timings", 12);
    const long chosen = PopUpReferenceMenu(output, items);
    if (chosen >= 0) ChoosePerformanceTest(static_cast<int32_t>(chosen));
}

// Handles the clicks of the graph, test and DMX pages. Most ids open a menu whose current row is
// marked, and a menu left without a choice gives -1 and changes nothing.
void HUDClickPerformanceTabs(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickId, long value1, long,
                             CGRect*) {
    std::vector<std::pair<std::string, long>> items;
    switch (clickId) {
        case 2056: {
            // The library folders as every library pull-down lists them: those with files, and
            // the current one even when empty.
            const long current = theTestFolder.load();
            for (int16_t library = 0; library <= 255; ++library) {
                std::string name;
                orvaneIIIFolderGetLibraryName(&name, library);
                char text[300];
                // 254 and 255 stand for the layer or mix and the video input and are no folders,
                // so no files are counted for them.
                const int32_t files = library < 254 ? CountLibraryFilesInThisFolder(library) : 0;
                if (library == 254) std::snprintf(text, sizeof text, "%s", "254 Use Layer / Mix");
                else if (library == 255) std::snprintf(text, sizeof text, "%s", "255 Video Input");
                else if (files > 0) std::snprintf(text, sizeof text, " %d %s -- %d items", library, name.c_str(), files);
                else if (library == current) std::snprintf(text, sizeof text, " %d %s", library, name.c_str());
                else continue;
                items.emplace_back(text, library);
            }
            // Shown literally, because a folder name may contain characters that a menu would read
            // as marks.
            const long v = PopUpReferenceMenu(output, items, current, true);
            if (v >= 0) theTestFolder = static_cast<int32_t>(v);
            break;
        }
        case 2057: {
            // Offers at least one row even when there are no layers. The reference is the count
            // less one, as theTestLayerCount keeps it.
            for (int i = 1; i <= std::max<int>(1, GetNumOrv3Layers()); ++i) items.emplace_back(std::to_string(i), i - 1);
            const long v = PopUpReferenceMenu(output, items, theTestLayerCount.load());
            if (v >= 0) theTestLayerCount = static_cast<int32_t>(v);
            break;
        }
        case 2058:
            // Reset first, so that the total drop count on the page covers this test alone.
            ResetDropFrameCounter();
            DoLayerPerformanceTestsForFolder(static_cast<int16_t>(theTestFolder.load()),
                                             static_cast<int16_t>(theTestLayerCount.load() + 1));
            break;
        case 2059: StopPerformanceTests(); break;
        case 2060: {
            for (int i = 0; i < 256; ++i) items.emplace_back(std::to_string(i), i);
            const long v = PopUpReferenceMenu(output, items, theTestUniverse.load());
            // SetTestUniverse sets both values, so the channel is passed back unchanged here, as
            // the universe is in the next case.
            if (v >= 0) SetTestUniverse(static_cast<int32_t>(v), theTestUniverseChannel.load());
            break;
        }
        case 2061: {
            for (int i = 0; i < 512; ++i) items.emplace_back(std::to_string(i + 1), i);
            const long v = PopUpReferenceMenu(output, items, theTestUniverseChannel.load());
            if (v >= 0) SetTestUniverse(theTestUniverse.load(), static_cast<int32_t>(v));
            break;
        }
        case 2062:
        case 2063: {
            // value1 is the graph's index as the drawing loop put it into the click box; an index
            // outside the four is ignored.
            ONE_GRAPH* graph = GetPerformanceGraph(static_cast<int32_t>(value1));
            if (!graph) break;
            if (clickId == 2062) {
                for (int i = 0; i < kNumRenderTimers; ++i) {
                    const char* name = TimerTypeName(i);
                    // The labels count from 1 while the reference is the timer's own index from 0.
                    items.emplace_back(std::to_string(i + 1) + " " + (name ? name : ""), i);
                }
                const long v = PopUpReferenceMenu(output, items, graph->whichTimer);
                if (v >= 0) graph->whichTimer = static_cast<int16_t>(v);
            } else {
                for (int i = 0; i < 4; ++i) items.emplace_back(std::to_string(i + 1) + " ", i);
                const long v = PopUpReferenceMenu(output, items, graph->timerType);
                if (v >= 0) graph->timerType = static_cast<int16_t>(v);
            }
            break;
        }
        case 2064: {
            // Both separators get reference 3. The check below turns that away along with 7, so a
            // separator cannot become the current test.
            for (const auto& r : kLayerTestTypes) items.emplace_back(r.menuText, r.keyText ? r.value : 3);
            const long v = PopUpReferenceMenu(output, items, currentLayerTest.load());
            if (v >= 0 && v != 3 && v != 7) currentLayerTest = static_cast<int32_t>(v);
            break;
        }
        case 2065: ClearArtnetInputLog(); break;
        default: break;
    }
}

// Keeps the timer and type of each graph and the kind of layer test, but not the samples. The test
// folder, layer count, universe and channel are not saved.
void SavePerformanceGraphs() {
    for (int32_t g = 0; g < 4; ++g) {
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "graph/whichTimer", g, theGraphs[static_cast<size_t>(g)].whichTimer);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "graph/timerType", g, theGraphs[static_cast<size_t>(g)].timerType);
    }
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "tests/currentLayerTest", 0, currentLayerTest.load());
}

// The counterpart of SavePerformanceGraphs with the same keys and indexes. A value that is not
// found leaves the present setting.
void LoadPerformanceGraphs() {
    for (int32_t g = 0; g < 4; ++g) {
        int32_t v = 0;
        ONE_GRAPH& graph = theGraphs[static_cast<size_t>(g)];
        // A stored timer outside 0..145 or a type outside 0..3 would read outside the tables: 0.
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "graph/whichTimer", g, 4, &v))
            graph.whichTimer = static_cast<int16_t>((v >= 0 && v < kNumRenderTimers) ? v : 0);
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "graph/timerType", g, 4, &v))
            graph.timerType = static_cast<int16_t>(v);  // a bad type reads 0 once and becomes 0
    }
    int32_t v = 0;
    // Goes through SetCurrentLayerTest, so a stored number without a matching row ends up as the
    // first test.
    if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "tests/currentLayerTest", 0, 4, &v)) SetCurrentLayerTest(v);
}

// The getters read the current row on each call, so they follow a change of test at once. Test
// value 6 gives play mode 2 and file index mode 1.
int32_t GetCurrentTestLayerPlayMode() { return CurrentTestRow().extra[0]; }
int32_t GetCurrentTestFileIndexMode() { return CurrentTestRow().extra[1]; }
const char* GetCurrentTestFileIndexModeName_s() { return CurrentTestRow().keyText; }
// Accepts only the value of a real row, so callers may pass a number straight from the
// preferences.
void SetCurrentLayerTest(int32_t value) {
    for (const auto& r : kLayerTestTypes)
        if (r.keyText && r.value == value) {
            currentLayerTest = value;
            return;
        }
    currentLayerTest = 0;  // a value no row has (a separator, a bad file): the first row
}
int32_t GetCurrentLayerTest() { return currentLayerTest.load(); }
// Takes the channel as an index from 0. Out of range values go to the nearest end: universe 300
// becomes 255 and channel 600 becomes 511.
void SetTestUniverse(int32_t universe, int32_t channel) {
    theTestUniverse = std::clamp(universe, 0, 255);
    theTestUniverseChannel = std::clamp(channel, 0, 511);
}
// Takes a real count of layers and stores it less one: 4 is kept as 3, and 0 or less counts as one
// layer. The folder is stored as given.
void SetTestFolderAndLayers(int32_t folder, int32_t layers) {
    theTestFolder = folder;
    theTestLayerCount = std::max(0, layers - 1);
}

// ---- Art-Net input timing ---------------------------------------------------------------------

namespace {
// One record for each of the universes 0 to 3; the timing and clearing functions change them under
// artnetLogLock.
std::array<ONE_ARTNET_INPUT_LOG, 4> theArtnetInputLog{};
std::mutex artnetLogLock;
// A steady clock does not jump when the system time is set, which would falsify the intervals.
uint64_t RealMicroseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}
// The time source as a pointer, so tests can put in their own clock; it is atomic because it may
// be changed while packets arrive.
std::atomic<uint64_t (*)()> gArtnetClock{&RealMicroseconds};
}  // namespace

// Records when a packet came in. Universe 0 is the reference: its interval runs from its own last
// packet, that of universes 1 to 3 from the last packet of universe 0, so theirs shows how far
// they lag behind it. Other universes are ignored.
void LogAndTimeArtnetInput(int32_t universe) {
    if (universe < 0 || universe > 3) return;
    // Read before the lock, so time spent waiting for it does not count as part of the interval.
    const uint64_t now = gArtnetClock.load()();
    std::lock_guard<std::mutex> l(artnetLogLock);
    ONE_ARTNET_INPUT_LOG& r = theArtnetInputLog[static_cast<size_t>(universe)];
    ONE_ARTNET_INPUT_LOG& u0 = theArtnetInputLog[0];
    ++r.packets;
    bool have = false;
    double interval = 0;
    if (universe == 0) {
        // Bit 1 means that universe 0 has a valid stamp. Its first packet only sets the bit, and
        // until then the other universes get no interval either, although their packets are
        // counted.
        if (r.flags & 1) {
            interval = static_cast<double>(now - r.stamp);
            have = true;
        } else {
            r.flags |= 1;
        }
    } else if (u0.flags & 1) {
        interval = static_cast<double>(now - u0.stamp);
        have = true;
    }
    if (have) {
        r.lastInterval = interval;
        r.largestInterval = std::max(r.largestInterval, interval);
        // Buckets are one millisecond wide: 22500 microseconds go into bucket 22. From 200 ms on
        // the packet counts as overflow.
        const auto bucket = static_cast<int64_t>(interval * 0.001);
        if (bucket >= 0 && bucket < 200) ++r.buckets[static_cast<size_t>(bucket)];
        else ++r.overflow;
    }
    // Stored last, since the interval above needs the earlier stamp. Only universe 0 moves it, as
    // the others measure against it.
    if (universe == 0) r.stamp = now;
}

void ClearArtnetInputLog() {
    std::lock_guard<std::mutex> l(artnetLogLock);
    for (ONE_ARTNET_INPUT_LOG& r : theArtnetInputLog) {
        r.packets = 0;
        r.stamp = 0;
        // With the bit cleared, the next packet of universe 0 starts a new series and is not
        // measured against the zeroed stamp.
        r.flags &= ~1u;
        r.lastInterval = r.largestInterval = 0;
        r.buckets = {};
    }
}

// Points at the live record; null for a universe outside 0 to 3.
const ONE_ARTNET_INPUT_LOG* GetArtnetInputLog(int32_t universe) {
    return (universe >= 0 && universe < 4) ? &theArtnetInputLog[static_cast<size_t>(universe)] : nullptr;
}

// Null puts the real clock back.
void SetArtnetInputClock(uint64_t (*clock)()) { gArtnetClock = clock ? clock : &RealMicroseconds; }

// ---- Screen window ----------------------------------------------------------------------------

void HUDScreenOutputNameNumber2(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const float W = s.local.width, H = s.local.height;
    char text[256];
    const std::string name = GetOrvaneName();
    if (name.empty()) std::snprintf(text, sizeof text, "This Computer : '%s'", "No Name");
    else std::snprintf(text, sizeof text, "This Computer : '%s'", name.c_str());
    DrawColouredGLTextUsingTextureClickBox(98, 0, 0xFFFFFFFF, 0, 0, text, 20, I16(H - 14), I16(W), 12, kClickIDWindowDrag,
                                           static_cast<int32_t>(s.windowID), 0);
    // Makes the whole window beneath the title line a handle for dragging, with the same id and
    // window as the title text.
    const CGRect drag{0, 0, W, H - 14};
    AddCGRectGLClickBox(&drag, kClickIDWindowDrag, static_cast<int32_t>(s.windowID), 0);
    DrawDefaultWindowCloseBox(output);
    DrawTexturedGLRect(0, 54, 2, I16(H - 58), I16(W), 40, 0xFFFFFFB2);
    DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill, 0x00FF00FF, 0x000000FF, 0, "Preset", I16(W - 50), I16(H - 14),
                                           40, 12, 12289, 0, 0);
    int32_t w = 0, h = 0, hz = 0, depth = 0;
    // The call doubles as the test for a screen: if it fails, the text reads "No Screen". Outputs
    // count from 0 and are shown from 1.
    if (GetStageScreenParameters(output, &w, &h, &hz, &depth))
        std::snprintf(text, sizeof text, "Screen %d  %ld x %ld %ldHz %ldBit", output + 1, static_cast<long>(w),
                      static_cast<long>(h), static_cast<long>(hz), static_cast<long>(depth));
    else
        std::snprintf(text, sizeof text, "%s", "No Screen");
    DrawColouredGLTextUsingTexture(100, 0, 0xFFFFFFFF, 0, 0, text, 20, H - 35, 250, 12);
    for (int i = 0; i < 12; ++i) {
        DrawColouredGLRect(0x0000194C, 5 + static_cast<float>(i) * 256.0f / 11.0f, 5, 1, 256);
        DrawColouredGLRect(0x0019194C, 5, 5 + static_cast<float>(i) * 256.0f / 11.0f, 256, 1);
    }
    // The queued grid has to be sent out before the direct GL drawing, so that the line comes to
    // lie on top of it.
    FlushHudBatch();
    glDisable(GL_TEXTURE_2D);
    SetGLColourRGBA(0x707219CC);
    // The diagonal is the curve that leaves values unchanged; where a gamma curve departs from it,
    // the preset alters the picture.
    glBegin(GL_LINES);
    glVertex2f(5, 5);
    glVertex2f(261, 261);
    glEnd();
    const int16_t preset = GetCurrentGammaPreset(output);
    if (preset >= 0 && preset < 20) {
        const SCREEN_GAMMA_TABLE* t = GetScreenGammaPresetIndex(preset);
        if (t && t->hasData) {
            // A count of 0 is read as 256, and longer tables are cut at 256, as the plot has one
            // point of width per sample.
            const uint32_t n = std::min<uint32_t>(t->sampleCount ? t->sampleCount : 256, 256);
            const float* curves[3] = {t->red, t->green, t->blue};
            const uint32_t colours[3] = {0xFF0000B2, 0x00FF00B2, 0x0000FFB2};
            // Each channel is drawn in its own colour. Values are held between 0 and 1 so the
            // curve stays in the grid: 0.5 lies at 5 + 128 = 133.
            for (int c = 0; c < 3; ++c)
                for (uint32_t i = 0; i < n; ++i)
                    DrawColouredGLRect(colours[c], 5 + static_cast<float>(i), 5 + 256 * std::clamp(curves[c][i], 0.0f, 1.0f), 2, 2);
        }
    }
}

// Puts the graphs, samples, test choices and Art-Net records back to their starting state; the
// saved preferences stay as they are.
void ResetStatsTabs() {
    theGraphs = {};
    fpsQueue = {};
    fpsQueueHead = 0;
    fpsQueueLastFrame = 0;
    artnetQueue = {};
    artnetQueueHead = 0;
    artnetQueueLastFrame = 0;
    currentLayerTest = 0;
    theTestUniverse = theTestUniverseChannel = theTestFolder = theTestLayerCount = 0;
    {
        // Held only for the records, in a block of its own, so that it is free again before the
        // steps below.
        std::lock_guard<std::mutex> l(artnetLogLock);
        theArtnetInputLog = {};
    }
    SetArtnetInputClock(nullptr);
    // Joins the monitor thread, so a reset can take as long as a tool run still under way.
    StopHardwareMonitoring();
}

}  // namespace orv
