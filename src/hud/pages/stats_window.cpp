/*
 * Draws the statistics window's frame and the whole of its first tab, and answers the window's
 * clicks. HUDScreenPerformance2 draws the title and tabs, then hands the body to the page that the
 * output's tab setting names. HUDScreenDrawStats1 walks a table built once by BuildTimerTypes,
 * where a row's code and flags decide how its value is read and drawn. Drawing registers click
 * boxes that carry an id and a value; HUDClickPerformance2 turns them back into changes that the
 * next draw reads. Scroll position and chosen tab live in the per-output HUD settings, the value
 * mode in gPageState.
 */
#include "hud/pages/stats_window.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "core/util.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/gl_widgets.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/stats_tabs.h"
#include "hud/pages/timing_log.h"
#include "hud/pages/uptime.h"
#include "liveinput/hardware_probe.h"
#include "liveinput/render_timers.h"
#include "outputs/display_info.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/machine/machine.h"
#include "platform/toolbox/toolbox.h"
#include "remote/remote_seams.h"
#include "shell/menus.h"

namespace orv {
namespace {

constexpr int32_t kTabs = 6;
// The labels go through snprintf as format strings with the argument 1, so the first one reads
// "Stats 1". A literal percent sign in a label must be doubled. The order must match the switch in
// HUDScreenPerformance2, since the index is the tab number stored in the setting.
constexpr const char* kTabLabels[kTabs] = {"Stats %d", "Logs", "Graphs", "Hardware", "Testing", "DMX Graph"};
constexpr int16_t kRowHeight = 14;
// Longest bar in drawing units. One unit stands for one millisecond in the timer rows and for one
// percent in the lower block, so a 230 ms timer stops at 195.
constexpr float kBarCap = 195.0f;
constexpr uint32_t kSubTimerColour[4] = {0xCC19CCFF, 0xCC1919FF, 0x19CCCCFF, 0xCCCC19FF};

// A row of the lower block. The type picks the drawing branch in DrawLowerBlock: 0 to 2
// percentages, 3 frame counts, 10 the buttons, the rest beam rows.
struct PERFORMANCE_TYPE {
    int16_t type;
    const char* label;
};
// Array order is drawing order from the top down, not type order, which is why type 3 stands after
// type 9. LowerBlockRows must agree with this list: 11 entries in all, 4 of them (types 0, 1, 2
// and 10) shown without a modifier key.
constexpr PERFORMANCE_TYPE kPerformanceTypes[11] = {
    {0, "Graphics"}, {1, "Movies"}, {2, "Timing"}, {4, "Bm 1"}, {5, "Bm 2"}, {6, "Bm 3"},
    {7, "Bm 4"},     {8, "Bm 5"},   {9, "Bm 6"},   {3, "Frames"}, {10, "Log"},
};

// Flag bits as the drawing code reads them: 0x01 the value follows the chosen mode, 0x04 separate
// average and last bars, 0x08 another colour once a frame period is reached, 0x10 a peak is kept,
// 0x20 the last bar is split into four sub-times. The two final numbers are the least outputs and
// layers needed for the row to show.
std::array<ONE_TIMER_TYPE, kTimerTypeRows> BuildTimerTypes() {
    std::array<ONE_TIMER_TYPE, kTimerTypeRows> t{};
    size_t n = 0;
    auto add = [&](const char* name, int code, int flags, int minOut, int minLayers) {
        // A row past the table's size is dropped without notice, so kTimerTypeRows has to grow
        // along with a new row.
        if (n < t.size())
            t[n++] = ONE_TIMER_TYPE{name, static_cast<int16_t>(code), static_cast<uint16_t>(flags),
                                    static_cast<int16_t>(minOut), static_cast<int16_t>(minLayers)};
    };
    const char* info[] = {"App", "IP", "Features", "Build", "Mac", "Quicktime", "Card", "Renderer", "Screen 1", "Screen 2"};
    // Codes run from 5001 for "App" to 5010 for "Screen 2". InformationText depends on the screens
    // being consecutive from 5009, so a name inserted into this list would shift them.
    for (int i = 0; i < 10; ++i) add(info[i], 5001 + i, 0, 1, 1);
    add("Screen 3", 5011, 0, 3, 1);
    add("Screen 4", 5012, 0, 4, 1);
    add("Playback fps", 5015, 0, 1, 1);
    add("Uptime", 5000, 0, 1, 1);
    add("Movie total fps", 5020, 0, 1, 1);
    add("Draw MP", 0, 0x1D, 1, 1);
    add("Output 1", 1, 0x1D, 1, 1);
    add("Output 2", 2, 0x1D, 2, 1);
    add("Output 3", 3, 0x1D, 3, 1);
    add("Output 4", 4, 0x1D, 4, 1);
    add("HUD1", 7, 0x1D, 1, 1);
    add("HUD2", 8, 0x1D, 1, 1);
    add("HUD3", 9, 0x1D, 3, 1);
    add("HUD4", 10, 0x1D, 4, 1);
    add("MPDelay", 13, 0x1D, 1, 1);
    add("Master Loop", 14, 0x15, 1, 1);
    add("Swap1", 15, 0x15, 1, 1);
    add("Swap2", 16, 0x15, 1, 1);
    add("Swap3", 17, 0x15, 3, 1);
    add("Swap4", 18, 0x15, 4, 1);
    add("MVC", 21, 0x1D, 1, 1);
    const char* misc[] = {"DMX Read", "Gui Draw", "DL1", "Read Pixels", "convert", "Artnet", "Artnet Input", "Artnet Output"};
    // Paired with misc by index. The codes are not in sequence, so both arrays have to be
    // reordered together.
    const int miscCodes[] = {22, 23, 135, 24, 132, 131, 133, 134};
    for (int i = 0; i < 8; ++i) add(misc[i], miscCodes[i], 0x15, 1, 1);
    add("Remote", 25, 0x01, 1, 1);
    add("VideoIn idle", 130, 0x05, 1, 1);
    add("VideoIn Text", 138, 0x05, 1, 1);
    add("MTC1", 5016, 0, 1, 1);
    add("MTC2", 5017, 0, 1, 1);
    add("SMPTE Audio L", 5018, 0, 1, 1);
    add("SMPTE Audio R", 5019, 0, 1, 1);
    // The row labels of the layers live as long as the table.
    static char movNames[80][16];
    // k runs on through the three loops: 32 play, 32 load and 16 audio names fill the 80 slots
    // exactly. Raising a loop limit needs a larger movNames.
    int k = 0;
    for (int l = 0; l < 32; ++l, ++k) {
        std::snprintf(movNames[k], sizeof movNames[k], "mov %d play", l + 1);
        // The layer number is also the least layer count: "mov 5 play" has code 30 and shows once
        // there are five layers.
        add(movNames[k], 26 + l, 0x3D, 1, l + 1);
    }
    for (int l = 0; l < 32; ++l, ++k) {
        std::snprintf(movNames[k], sizeof movNames[k], "mov %d load", l + 1);
        add(movNames[k], 62 + l, 0x02, 1, l + 1);
    }
    for (int l = 0; l < 16; ++l, ++k) {
        std::snprintf(movNames[k], sizeof movNames[k], "mov %d audio", l + 1);
        add(movNames[k], 94 + l, 0x1D, 1, l + 1);
    }
    return t;
}

std::array<STATS_PAGE_STATE, kMultiHudOutputs> gPageState{};
// -1 reads the real keyboard; 0 or more forces the answer of StatsModifierHeld.
std::atomic<int32_t> gModifierOverride{-1};

// The cached information texts (render task only).
struct INFO_CACHE {
    // Indexed by code minus 5000, so the 21 slots cover codes 5000 to 5020.
    bool made[21] = {};
    char text[21][256] = {};
};
INFO_CACHE gInfo;

// Returns a reference into the output's settings, so a caller that assigns through it, or passes
// its address to the slider, changes the setting itself.
int32_t& PageSetting(int16_t output, const char* key) {
    return GetHudOutputSettings(output).pages[static_cast<size_t>(HudPageSettingIndex(key))];
}

bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }
int16_t I16(float v) { return static_cast<int16_t>(v); }

bool RowShown(const ONE_TIMER_TYPE& r, int32_t outputs, int32_t layers) {
    return outputs >= r.minOutputs && layers >= r.minLayers;
}

// The frame period of output 0 in milliseconds, used for the windows of all outputs; a stored
// 16667 gives 16.667. Without output 0 it is 0, which DrawTimerRow takes as "no limit known".
float FramePeriodMs() {
    const ONEGLOUTPUT* o0 = GetGLOutput(0);
    return o0 ? o0->framePeriod * 0.001f : 0.0f;
}

// Layers whose parameter cannot be read are left out of the sum, so they add nothing to "Movie
// total fps".
float TotalLayerRate() {
    float total = 0;
    const int16_t layers = GetNumOrv3Layers();
    for (int16_t l = 0; l < layers; ++l) {
        float v = 0;
        if (GetOrvIIIParamForCueEdit(l, 41, &v, nullptr)) total += v;
    }
    return total;
}

// glGetString answers null when it fails, for instance with no current context, and a null must
// not reach a %s. The empty string stands in for it.
const char* GLString(uint32_t name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// The text of an information row; cached rows are built once.
void InformationText(int16_t code, char* text, size_t size) {
    const int index = code - 5000;
    // The cached texts are those of the program, the machine and the graphics card. Network,
    // uptime, screens, rates and time code can change while the window is open, so they are built
    // anew on each call.
    const bool cached = code == 5001 || (code >= 5003 && code <= 5008);
    if (cached && index >= 0 && index < 21 && gInfo.made[index]) {
        std::snprintf(text, size, "%s", gInfo.text[index]);
        return;
    }
    // A code without a case, or a reader that writes nothing, then leaves an empty text and not
    // the caller's old bytes.
    text[0] = 0;
    switch (code) {
        // The length is passed as an int16_t, so it is capped at 256 first; a size above 32767
        // would not survive the cast.
        case 5000: GetUptimeString(text, static_cast<int16_t>(std::min<size_t>(size, 256)), true); break;
        case 5001: std::snprintf(text, size, "%s %s", "OrvaneTZ", platform::machine::Architecture().c_str()); break;
        case 5002: RemoteStatus().GetNetworkConnectionInfo(text, static_cast<int32_t>(size)); break;
        case 5003:
            std::snprintf(text, size, "%d Univ-%d Mixes-%d Layers-%d Fixtures", 300, 32, 32,
                          static_cast<int>(RemoteStatus().GetNumPixelMapUnitSlots()));
            break;
        // The date and time at which this source file was compiled, so they move only when it is
        // rebuilt.
        case 5004: std::snprintf(text, size, "Build Date: %s, %s", __DATE__, __TIME__); break;
        case 5005: {
            char kernel[256] = {};
            char processor[256] = {};
            GetProcessorType(processor, sizeof processor);
            // Memory is whole mebibytes: 17179869184 bytes print as 16384MB. hardware_concurrency
            // may answer 0 when the count is unknown, which prints as x0.
            std::snprintf(text, size, "OS %s %s x%u %s %ldMB - %s", platform::machine::KernelRelease().c_str(),
                          processor, std::thread::hardware_concurrency(),
                          platform::machine::ProcessorClockText(platform::machine::ProcessorClockMHz()).c_str(),
                          platform::machine::PhysicalMemoryBytes() / (1024L * 1024L),
                          GetKernelMode(kernel) == 2 ? "64Bit kernel" : "32Bit kernel");
            break;
        }
        case 5006: std::snprintf(text, size, "%s", "-"); break;  // no QuickTime on this system
        case 5007:
            // A driver that tells no video memory shows "unknown", not a measured 0.
            if (IsTotalGraphicsMemoryKnown())
                std::snprintf(text, size, "%s %dMB vram", GLString(GL_VENDOR), GetTotalGraphicsMemoryMB());
            else
                std::snprintf(text, size, "%s unknown vram", GLString(GL_VENDOR));
            break;
        case 5008: std::snprintf(text, size, "%s", GLString(GL_RENDERER)); break;
        case 5009: case 5010: case 5011: case 5012: case 5013: case 5014: {
            // Code 5009 is screen 0, so 5011 asks for screen 2. Codes 5013 and 5014 have no row in
            // the table but can be asked for through StatsInformationText.
            const auto screen = static_cast<int16_t>(code - 5009);
            int32_t w = 0, h = 0, hz = 0, depth = 0;
            GetStageScreenParameters(screen, &w, &h, &hz, &depth);
            // With a known rate the text gives the screen's stated rate first and the display
            // link's rate in brackets.
            if (hz > 0)
                std::snprintf(text, size, "%ldx%ld %ldHz(%3.3fHz) %ldBit", static_cast<long>(w), static_cast<long>(h),
                              static_cast<long>(hz), static_cast<double>(GetDisplayLinkRefreshRate(screen, 1)),
                              static_cast<long>(depth));
            else  // the display tells no rate: its frame clock's assumed rate is no measurement either
                std::snprintf(text, size, "%ldx%ld unknown Hz %ldBit", static_cast<long>(w), static_cast<long>(h),
                              static_cast<long>(depth));
            break;
        }
        case 5015: std::snprintf(text, size, "%.3f fps", static_cast<double>(getGLUpdateFramesPerSecond())); break;
        // The reader number is the offset from the first code of the pair: 5017 asks for MIDI
        // reader 1, and 5019 below for audio reader 1.
        case 5016: case 5017: StatsClocks().GetMTCReaderText(code - 5016, text, static_cast<int32_t>(size)); break;
        case 5018: case 5019: StatsClocks().GetSMPTEReaderText(code - 5018, text, static_cast<int32_t>(size)); break;
        case 5020: std::snprintf(text, size, "%.2f fps", static_cast<double>(TotalLayerRate())); break;
        default: break;
    }
    // Stored after the switch, when the text is complete; later calls return from the check at the
    // top until ResetStatsPages clears the flag.
    if (cached && index >= 0 && index < 21) {
        std::snprintf(gInfo.text[index], sizeof gInfo.text[index], "%s", text);
        gInfo.made[index] = true;
    }
}

// The value a timer row shows, in milliseconds (a rate in starts per second).
float TimerRowValue(const ONE_TIMER_TYPE& r, int32_t mode) {
    const int16_t t = r.code;
    // Rows without 0x01, such as "mov 1 load", ignore the mode and show the last time. The timers
    // count microseconds, hence the factor 0.001.
    if (!(r.flags & 0x01)) return glPerformanceGetTimeNoAverage(t) * 0.001f;
    switch (mode) {
        case 1: return glPerformanceGetTime(t) * 0.001f;
        // A row that keeps no peak shows 0.0 in this mode instead of some other figure: "Remote"
        // (0x01) does, "MVC" (0x1D) shows its peak.
        case 2: return (r.flags & 0x10) ? glPerformanceGetPeakTime(t) * 0.001f : 0.0f;
        case 3: return glPerformanceGetTimerFPS(t);
        default: return glPerformanceGetTimeNoAverage(t) * 0.001f;
    }
}

// Negative values give an empty bar, and values above 195 a full one.
float Bar(float v) { return std::clamp(v, 0.0f, kBarCap); }

// Draws name, value and bars of a timer. The value box carries the row's code, and a click on it
// moves the whole page to the next mode, not just this row.
void DrawTimerRow(const ONE_TIMER_TYPE& r, int32_t mode, float x0, float y, float periodMs) {
    char text[64];
    std::snprintf(text, sizeof text, "%3s", r.name);
    DrawColouredGLTextUsingTexture(95, kGLTextFill, 0xFFFFFFFF, 0x191919FF, 0, text, x0 + 5, y, 80, 12);
    const float value = TimerRowValue(r, mode);
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    // The fill colour tells a mode-dependent figure (average, peak or rate) from the plain last
    // time.
    const uint32_t fill = ((r.flags & 0x01) && mode != 0) ? 0x19194CFF : 0x194C19FF;
    DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill, 0x4C99FFFF, fill, 0, text, I16(x0 + 85), I16(y), 35, 12,
                                           kClickStatsValueMode, r.code, 0);
    const float bx = x0 + 122;
    if (r.flags & 0x04) {
        const float average = glPerformanceGetTime(r.code) * 0.001f;
        // With a period of 16.667 ms an average of 17 ms changes colour and one of 16 ms does not.
        // The test for a period above 0 keeps every bar from counting as over when the period is
        // unknown.
        const bool overAverage = (r.flags & 0x08) && periodMs > 0 && average >= periodMs;
        // The bars stack upwards from y: peak 2 high, last time 4, average 4. All start at the
        // same x, so they compare directly.
        DrawColouredGLRect(overAverage ? 0x9919E5FF : 0x99194CFF, bx, y + 6, Bar(average), 4);
        if (r.flags & 0x20) {
            float previous = 0;
            for (int s = 0; s < 4; ++s) {
                // Sub-times are running totals, so a segment is the difference to the one before:
                // 3, 5, 9 and 12 ms draw widths 3, 2, 4 and 3, starting at 0, 3, 5 and 9.
                const float split = glPerformanceGetSubTimeNoAverage(r.code, static_cast<int16_t>(s)) * 0.001f;
                const float from = Bar(previous);
                // The width is also limited to the room left, so the segments together never pass
                // the cap: from 190 to 210 ms the segment starts at 190 and is 5 wide, not 20. A
                // total smaller than the one before gives width 0.
                DrawColouredGLRect(kSubTimerColour[s], bx + from, y + 2, std::min(Bar(split - previous), kBarCap - from), 4);
                previous = split;
            }
        } else {
            const float last = glPerformanceGetTimeNoAverage(r.code) * 0.001f;
            const bool overLast = (r.flags & 0x08) && periodMs > 0 && last >= periodMs;
            DrawColouredGLRect(overLast ? 0x1999E5FF : 0x33994CFF, bx, y + 2, Bar(last), 4);
        }
        if (r.flags & 0x10) DrawColouredGLRect(0x333399FF, bx, y, Bar(glPerformanceGetPeakTime(r.code) * 0.001f), 2);
    } else {
        // Rows without 0x04 get one bar of the number shown, so in mode 3 its length stands for
        // starts per second.
        DrawColouredGLRect(0x33994CFF, bx, y + 2, Bar(value), 6);
    }
}

void DrawInfoRow(const ONE_TIMER_TYPE& r, float x0, float y) {
    char label[64];
    std::snprintf(label, sizeof label, "%3s", r.name);
    DrawColouredGLTextUsingTexture(91, kGLTextFill, 0xFFCCFFFF, 0x191926FF, 0, label, x0 + 5, y, 80, 12);
    char text[256];
    InformationText(r.code, text, sizeof text);
    // The code travels with the click box, so HUDClickPerformance2 can tell a screen row from the
    // others.
    DrawColouredGLTextUsingTextureClickBox(96, kGLTextFill, 0x334CE5FF, 0x191933FF, 0, text, I16(x0 + 90), I16(y), 400,
                                           12, kClickStatsInfo, r.code, 0);
}

const uint32_t kButtonText = 0xFFFFB2FF, kButtonFill = 0x190C19FF, kButtonFrame = 0x33FF19CC;

// The rows of the lower block shown now: Graphics, Movies, Timing and Log always, the beam rows
// and Frames only while a modifier key is held.
int32_t LowerBlockRows(bool modifier) { return modifier ? 11 : 4; }

// Baseline of the lower block's first row: the block ends 30 above the window's bottom, so
// "Make Profile" (10 below the last row) lies inside the window.
float LowerBlockTop(bool modifier) { return std::max(100.0f, 30.0f + kRowHeight * (LowerBlockRows(modifier) - 1)); }

void DrawLowerBlock(int16_t output, float x0, int32_t mode, bool modifier) {
    const ONEGLOUTPUT* o0 = GetGLOutput(0);
    // With a modifier the first of 11 rows sits at 170 and the last at 30. Without one the sum is
    // 72, so the minimum of 100 applies and the four rows sit at 100, 86, 72 and 58.
    float y = LowerBlockTop(modifier);
    for (const PERFORMANCE_TYPE& p : kPerformanceTypes) {
        if (p.type >= 3 && p.type != 10 && !modifier) continue;  // skipped rows take no place
        char text[128];
        if (p.type <= 2) {
            DrawColouredGLTextUsingTexture(95, kGLTextFill, 0xFFFFB2FF, 0x331919FF, 0, p.label, x0 + 5, y, 80, 12);
            // Mode 0 passes false and the other three modes pass true, so average, peak and rate
            // share one figure here. The bar colour below follows the same split.
            const float v = glPerformanceGetOverall(p.type, mode != 0);
            std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(v));
            DrawColouredGLTextUsingTexture(95, kGLTextFill, 0x4C4CFFFF, 0x19334CFF, 0, text, x0 + 85, y, 35, 12);
            DrawColouredGLRect(mode != 0 ? 0x99334CFF : 0x33994CFF, x0 + 122, y + 2, Bar(v), 6);
        } else if (p.type == 3) {
            DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill | kGLTextOutline, kButtonText, kButtonFill,
                                                   kButtonFrame, "Frames", I16(x0 + 5), I16(y), 80, 12,
                                                   kClickStatsFrames, 0, 0);
            // Both counters are read once into locals, so the two places that print the dropped
            // count agree even if the counters change meanwhile. With 2 waited and 58 played
            // frames the text is "1sec (2/60)".
            const long dropped1 = o0 ? o0->waitedFramesLastSecond.load() : 0;
            const long shown1 = o0 ? o0->playedFramesLastSecond.load() : 0;
            std::snprintf(text, sizeof text, "1sec (%ld/%ld)", dropped1, shown1 + dropped1);
            DrawColouredGLTextUsingTexture(95, kGLTextFill, 0xFFFFB2FF, 0x331919FF, 0, text, x0 + 85, y, 120, 12);
            // Here played frames come first and waited ones second, without a sum. A click on this
            // text calls ResetDropFrameCounter.
            std::snprintf(text, sizeof text, "total (%ld/%ld)", o0 ? static_cast<long>(o0->totalPlayedFrames.load()) : 0L,
                          o0 ? static_cast<long>(o0->totalWaitedFrames.load()) : 0L);
            DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill, 0xFFFFB2FF, 0x331919FF, 0, text, I16(x0 + 210),
                                                   I16(y), 120, 12, kClickStatsResetDrops, 0, 0);
        } else if (p.type == 10) {
            // Drawn 10 below the row's baseline and 16 high, at 48 without a modifier and at 20
            // with one.
            DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill | kGLTextOutline, kButtonText, kButtonFill,
                                                   kButtonFrame, "Make Profile", I16(x0 + 15), I16(y - 10), 80, 16,
                                                   kClickStatsProfile, 0, 0);
            // The log button appears only with a modifier. Its label comes from the state that
            // LogPerformanceFileOnOff answers for a first argument of 1, the same query the click
            // handler inverts.
            if (modifier)
                DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill | kGLTextOutline, kButtonText, kButtonFill,
                                                       kButtonFrame, LogPerformanceFileOnOff(1, false) ? "Stop Log" : "Start Log",
                                                       I16(x0 + 100), I16(y - 10), 80, 16, kClickStatsLog, 0, 0);
        } else {
            // The beam position of an output at its frame start; no output: 0.
            std::snprintf(text, sizeof text, "%3s  %ld", p.label, static_cast<long>(GetBeamTimingFudge()));
            // All six beam rows show the same offset after their label; dragging any of them
            // changes that one value.
            DrawColouredGLTextUsingTextureClickBox(95, kGLTextFill, 0xFFFFB2FF, 0x331919FF, 0, text, I16(x0 + 5), I16(y),
                                                   80, 12, kClickStatsBeam, 0, 0);
            const long beam = 0;  // no beam position is sampled on this system
            std::snprintf(text, sizeof text, "%ld", beam);
            DrawColouredGLTextUsingTexture(95, kGLTextFill, 0x4C4CFFFF, 0x19334CFF, 0, text, x0 + 85, y, 35, 12);
            DrawColouredGLRect(0x99334CFF, x0 + 122, y + 2, static_cast<float>(beam) * kBarCap / 2048.0f, 6);
        }
        y -= kRowHeight;
    }
    (void)output;
}

}  // namespace

const std::array<ONE_TIMER_TYPE, kTimerTypeRows>& TimerTypes() {
    // Built at the first call; the language makes this initialisation safe against two threads
    // arriving together. Later calls return the same table, so references to its rows stay valid.
    static const std::array<ONE_TIMER_TYPE, kTimerTypeRows> table = BuildTimerTypes();
    return table;
}

const char* TimerTypeName(int32_t timer) {
    // Stays null when no row has the code, so callers must check before printing.
    const char* name = nullptr;
    for (const ONE_TIMER_TYPE& r : TimerTypes())
        if (r.code == timer) name = r.name;
    return name;
}

STATS_PAGE_STATE& GetStatsPageState(int16_t output) {
    // An output outside the range gets the state of output 0, so the reference is valid for any
    // argument, but a write through it then changes output 0.
    return gPageState[static_cast<size_t>(ValidOutput(output) ? output : 0)];
}

// The override is asked first, so tests need no keyboard. Before the toolbox has started the
// answer is false and the key state is not read. Any one of the four modifier keys is enough.
bool StatsModifierHeld() {
    const int32_t forced = gModifierOverride.load();
    if (forced >= 0) return forced != 0;
    if (!platform::ToolboxStarted()) return false;
    return (platform::KeyModifiers() &
            (platform::kModCommand | platform::kModShift | platform::kModOption | platform::kModControl)) != 0;
}

// 1 acts as a held key, 0 as none held, and a negative value returns to the real keyboard.
void SetStatsModifierOverride(int32_t held) { gModifierOverride = held; }

void SizeStatsWindow(int16_t, int16_t* width, int16_t* height) {
    // Six 80-wide tabs from x 20 and the 516-wide graphs need 520.
    if (width && *width < 520) *width = 520;
    // At a local height of 300 the list has 134 units, nine whole rows, and while a modifier is
    // held 64 units, four rows.
    if (height && *height < 300) *height = 300;
}

// Draws the scrolling list and the lower block. The order matters: count the visible rows, clamp
// the scroll position, clip, draw the rows, lift the clip, then draw slider and lower block, which
// lie outside the list area.
void HUDScreenDrawStats1(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const float W = s.local.width, H = s.local.height;
    const float x0 = 5;
    STATS_PAGE_STATE& st = GetStatsPageState(output);
    int32_t& scroll = PageSetting(output, "HUD/multiHUD_StatsScroller");
    const bool modifier = StatsModifierHeld();
    // Outputs in use: the stages that have a display (at least the first).
    const int32_t outputs = std::max<int32_t>(1, GetOrvaneIIIStageCount()), layers = GetNumOrv3Layers();
    const auto& table = TimerTypes();
    int32_t visible = 0;
    for (const ONE_TIMER_TYPE& r : table) visible += RowShown(r, outputs, layers) ? 1 : 0;
    // The list area: from above the lower block to under the tab bar.
    const float bottom = LowerBlockTop(modifier) + 24, top = H - 42;
    // In a very low window the top falls below the bottom; the height then stays 0 instead of
    // going negative.
    const float areaH = std::max(0.0f, top - bottom);
    const int32_t page = static_cast<int32_t>(areaH / kRowHeight);
    // Positions count visible rows: the scroller's items are the rows shown.
    scroll = std::clamp(scroll, 0, std::max(0, visible - page));
    const CGRect area{0, bottom, W - 18, areaH};
    SetSubClipRect(output, &area);
    // Rows at the edge are cut by the drawing clip; the click boxes need the same limit, or the
    // hidden part of a row could take clicks meant for the lower block.
    SetGLClickBoxClip(&area);
    float y = H - 56;
    // Grid lines every 10 units from the bars' left edge, that is every 10 ms, up to 190 and so
    // just inside the bar cap.
    for (int j = 1; j <= 19; ++j)
        DrawColouredGLRect(0x19197FCC, x0 + 122 + 10.0f * static_cast<float>(j), bottom, 1, y + 12 - bottom);
    const float periodMs = FramePeriodMs();
    int32_t seen = 0;
    for (const ONE_TIMER_TYPE& r : table) {
        if (!RowShown(r, outputs, layers)) continue;
        // Counts visible rows only, matching the slider's units; with a scroll of 3 the fourth
        // visible row is the first one drawn.
        if (seen++ < scroll) continue;
        // Stops at the first row wholly below the area. A row that still reaches into it is drawn
        // and cut by the clip.
        if (y < bottom - kRowHeight) break;
        // Timer codes in the table end at 138 and information codes start at 5000, so this limit
        // separates the two kinds.
        if (r.code < 147) DrawTimerRow(r, st.valueMode, x0, y, periodMs);
        else DrawInfoRow(r, x0, y);
        y -= kRowHeight;
    }
    // Both clips must be lifted before the slider and the lower block are drawn, as these lie to
    // the right of and below the clipped area.
    ResetGLClickBoxClip();
    ResetSubClipRect(output);
    DrawGLVerticalSlider(0, I16(W - 18), I16(bottom), 16, I16(areaH), 0, visible, page, &scroll,
                         static_cast<uint32_t>(output), kClickStatsScroller, 0, 0);
    DrawLowerBlock(output, x0, st.valueMode, modifier);
}

void HUDScreenPerformance2(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const float W = s.local.width, H = s.local.height;
    DrawColouredGLTextUsingTextureClickBox(98, 0, 0xFFFFFFFF, 0, 0, "Stats", 20, I16(H - 14), I16(W), 12,
                                           kClickIDWindowDrag, static_cast<int32_t>(s.windowID), 0);
    // The area below the title carries the drag id as well, so both title and body register as
    // places to move the window by.
    const CGRect drag{0, 0, W, H - 14};
    AddCGRectGLClickBox(&drag, kClickIDWindowDrag, static_cast<int32_t>(s.windowID), 0);
    DrawDefaultWindowCloseBox(output);
    DrawTexturedGLRect(0, 54, 2, I16(H - 40), I16(W), 24, 0xFFFFFFB2);
    // A reference, so the default case of the switch below can repair a stored number that names
    // no tab.
    int32_t& tab = PageSetting(output, "HUD/multiHUD_whichStatsHUD");
    for (int32_t i = 0; i < kTabs; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, kTabLabels[i], 1);
        const bool selected = tab == i;
        // Tab i starts at 20 + 80 * i, the last one at 420, ending at 500. Its index goes into the
        // click box and comes back as value1 in HUDClickPerformance2.
        DrawColouredGLSelectTabUsingTextureClickBox(91, selected ? 0x80 : 0, selected ? 0x000000FF : 0x00FF00FF, 0, 0,
                                                    label, I16(20 + 80 * i), I16(H - 40), 80, 20, 0, 0,
                                                    kClickStatsTab, i, 0);
    }
    switch (tab) {
        case 0: HUDScreenDrawStats1(o); break;
        case 1: HUDStatsLogging(o); break;
        case 2: HUDScreenPerformanceGraph(o); break;
        case 3: HUDScreenDrawHardware(o); break;
        case 4: HUDScreenDrawTests(o); break;
        case 5: HUDScreenDMXDrawTests(o); break;
        default: tab = 0; break;  // nothing this frame; the Stats tab from the next
    }
    DrawDefaultWindowResizeBox(output);
}

// Answers a click for one output. Two id ranges belong to the other tabs and are passed on before
// the switch, so an id handled in the switch must lie outside 2056 to 2072.
void HUDClickPerformance2(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                          long value2, CGRect* box) {
    if (!ValidOutput(output)) return;
    STATS_PAGE_STATE& st = GetStatsPageState(output);
    float cx = 0, cy = 0;
    GetMultiHUDLastClick(output, &cx, &cy);
    const auto id = static_cast<int32_t>(clickId);
    if (id >= 2066 && id <= 2072) {
        HUDClickStatsHUDLog(window, output, event, clickId, value1, value2, box);
        return;
    }
    if (id >= 2056 && id <= 2065) {
        HUDClickPerformanceTabs(window, output, event, clickId, value1, value2, box);
        return;
    }
    switch (id) {
        case kClickStatsResetDrops: ResetDropFrameCounter(); break;
        // Steps through last, average, peak and rate, then back to last: 0, 1, 2, 3, 0. The mode
        // is kept per output, so windows on different outputs can differ.
        case kClickStatsValueMode: st.valueMode = st.valueMode >= 3 ? 0 : st.valueMode + 1; break;
        case kClickStatsFrames: ChooseMenuPerformanceTestAtClick(output); break;
        case kClickStatsBeam: {
            // Dragging up or down moves the beam-timing offset until the button is released.
            const int32_t start = GetBeamTimingFudge();
            const platform::TbPoint from = platform::MouseGlobal();
            // Holds the caller until the drag ends. A pending button event also ends it, which
            // catches a release followed by a quick new press between two looks at the button.
            while (platform::MouseButtonIsDown()) {
                platform::TbEvent e;
                if (platform::TakePendingEvent((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp), e)) break;
                // Computed from the starting offset and not added up step by step, so returning
                // the mouse to its starting height restores the old value. From 100, a move from v
                // 300 to 280 gives 80.
                SetBeamTimingFudge(start + (platform::MouseGlobal().v - from.v));
            }
            break;
        }
        case kClickStatsInfo:
            // value1 is the row's code; the screen rows measure the refresh rate again, and clicks
            // on other information rows do nothing.
            if (value1 >= 5009 && value1 <= 5014) MeasureScreenRefreshRate();
            break;
        // Asks for the present state with 1 and sets the opposite with 2.
        case kClickStatsLog: LogPerformanceFileOnOff(2, !LogPerformanceFileOnOff(1, false)); break;
        case kClickStatsProfile: MenuActions().PrintSystemProfile(); break;
        case kClickStatsTab: PageSetting(output, "HUD/multiHUD_whichStatsHUD") = static_cast<int32_t>(value1); break;
        case kClickStatsScroller:
        case kClickHardwareScroller:
            // The Stats and Hardware lists share this path; the click id tells the scroller which
            // one moved, and cx and cy are where the click fell.
            HUDClickInGLScroller(output, id, static_cast<int32_t>(value1), static_cast<int32_t>(value2), box, cx, cy);
            break;
        default: break;
    }
}

void ResetStatsPages() {
    gPageState = {};
    // Emptying the cache makes the next draw ask the machine and the graphics driver again.
    gInfo = INFO_CACHE{};
    gModifierOverride = -1;
    for (int16_t o = 0; o < kMultiHudOutputs; ++o) {
        PageSetting(o, "HUD/multiHUD_whichStatsHUD") = 0;
        PageSetting(o, "HUD/multiHUD_StatsScroller") = 0;
        PageSetting(o, "HUD/multiHUD_StatsHWScroller") = 0;
    }
}

void StatsInformationText(int16_t code, char* text, size_t size) {
    // InformationText writes a terminating zero at once, so a null buffer or a size of 0 has to be
    // turned away here.
    if (text && size > 0) InformationText(code, text, size);
}

}  // namespace orv
