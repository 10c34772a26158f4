/*
 * Logs what the renderer, the displays and their EDID blocks report, measures refresh periods, and
 * runs a synthetic frame clock for each output. DumpOpenGLInfo queries the driver and keeps its
 * video memory figure, which FindTextureSize later publishes as the total, so the dump has to come
 * first. MeasureScreenRefreshRate times the beam position of each preview window, clears the
 * clocks' periods and logs the EDIDs. InitDisplayLink starts the clocks, whose ticks reach
 * DisplayLinkOutputCallback; there the chosen output's ticks are divided down to wake the draw
 * loop.
 */
#include "outputs/display_info.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/logs.h"
#include "core/util.h"
#include "engine/render.h"
#include "outputs/stages.h"
#include "platform/display/edid_source.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

// Indexed by output number. The clocks' callbacks keep pointers to these records, which the fixed
// array never moves.
std::array<ORV_DISPLAY_LINK, kMaxOutputs> theDisplayLinks;
std::atomic<int32_t> accelerateOnByDefault{1};
std::atomic<int32_t> totalVideoMemoryMB{0};
// The renderer's video memory as its driver told it (MB); -1 until one did.
std::atomic<int32_t> gQueriedVideoMemoryMB{-1};
// The frame clock of a display that tells no refresh rate runs at this rate.
constexpr int32_t kAssumedRefreshHz = 60;
// Guards gEdidRoot, which may be set on one thread while GetEDID copies it on another.
std::mutex gEdidRootLock;
std::string gEdidRoot = "/sys/class/drm";

// Stands in when no beam reader is set. Its constant 0 makes a measurement give up after four
// readings and return 0.0.
int32_t NoBeam(uint32_t) { return 0; }
uint64_t NowMicroseconds() { return MicrosecondCounterNow(); }
std::atomic<BeamPositionReader> gBeam{NoBeam};
std::atomic<MicrosecondReader> gMicros{NowMicroseconds};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 511 characters is cut off, as the buffer also holds the terminator.
std::string Format(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

}  // namespace

// ---- Renderer log ------------------------------------------------------------------------------
int32_t AccelerateDefaultForRenderer(const char* renderer, int32_t current) {
    // Looks for the table's entries anywhere in the renderer string. One holding 9000 gives 0, one
    // holding 9600 gives 1, and a string that matches nothing, or null, keeps the current value.
    // If several entries match, the one later in the table decides.
    if (!renderer) return current;
    static const char* kCards[] = {"8500", "9000", "9200", "9600", "9800", "X800",  "X850",  "9650",
                                   "9700", "6800", "6600", "7800", "4500", "X1600", "X1900", "7300"};
    int32_t v = current;
    for (const char* card : kCards)
        if (std::strstr(renderer, card)) v = std::strcmp(card, "9000") == 0 ? 0 : 1;
    return v;
}

int32_t GetAccelerateOnByDefault() { return accelerateOnByDefault.load(); }
int32_t GetTotalGraphicsMemoryMB() { return totalVideoMemoryMB.load(); }
// Stays false until a driver has reported a figure above zero, which tells a real total from the 0
// that stands for unknown.
bool IsTotalGraphicsMemoryKnown() { return gQueriedVideoMemoryMB.load() > 0; }

void DumpOpenGLInfo() {
    // An empty extension string is taken to mean that there is no usable GL context; the stored
    // settings are then left as they were.
    const std::string ext = platform::GlExtensionString();
    if (ext.empty()) {
        StartupLogDetail("No OpenGL found - !!!\n - we arent going anywhere soon ");
        return;
    }
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? reinterpret_cast<const char*>(s) : "";
    };
    StartupLogDetail("GL_VENDOR = %s\n", str(GL_VENDOR));
    StartupLogDetail("GL_RENDERER = %s\n", str(GL_RENDERER));
    StartupLogDetail("GL_VERSION = %s\n", str(GL_VERSION));
    // Stored just when the driver gives a figure, so a later unknown answer does not wipe out an
    // earlier known one.
    if (const int mb = platform::GlRendererVideoMemoryMB(); mb > 0) {
        gQueriedVideoMemoryMB.store(mb);
        totalVideoMemoryMB.store(mb);
        StartupLogDetail("GL video memory = %dMB\n", mb);
    } else {
        StartupLogDetail("GL video memory = unknown\n");
    }
    accelerateOnByDefault.store(AccelerateDefaultForRenderer(str(GL_RENDERER), accelerateOnByDefault.load()));
    std::vector<std::string> names;
    size_t pos = 0;
    // Splits the list at spaces. Empty pieces, from doubled or trailing spaces, are dropped, so
    // they do not add to the count logged below.
    while (pos < ext.size()) {
        size_t end = ext.find(' ', pos);
        if (end == std::string::npos) end = ext.size();
        if (end > pos) names.push_back(ext.substr(pos, end - pos));
        pos = end + 1;
    }
    // Drops the three characters of the GL_ prefix; a name of three characters or fewer becomes
    // empty.
    auto strip = [](const std::string& n) { return n.size() > 3 ? n.substr(3) : std::string(); };
    // Two names go on each line, and an odd last one gets an empty second column: 5 names make 3
    // lines.
    for (size_t i = 0; i < names.size(); i += 2)
        StartupLogDetail("GL_EXTENSIONS --- %s %s\n", strip(names[i]).c_str(),
                             i + 1 < names.size() ? strip(names[i + 1]).c_str() : "");
    StartupLogDetail("GL_EXTENSIONS --- %d extensions\n", static_cast<int>(names.size()));
    auto has = [&](const char* n) { return ext.find(n) != std::string::npos; };
    StartupLogDetail("GL_EXT_texture_rectangle = %s\n", has("GL_EXT_texture_rectangle") ? "On" : "Off");
    StartupLogDetail("GL_APPLE_client_storage = %s\n", has("GL_APPLE_client_storage") ? "On" : "Off");
    StartupLogDetail("GL_APPLE_ycbcr_422 = %s\n", has("GL_APPLE_ycbcr_422") ? "On" : "Off");
    StartupLogDetail("GL_APPLE_pixel_buffer = %s\n", has("GL_APPLE_pixel_buffer") ? "Yes" : "No");
    // Two elements, because GL_MAX_VIEWPORT_DIMS writes both a width and a height; the other
    // queries fill just the first.
    GLint v[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, v);
    StartupLogDetail("GL_MAX_TEXTURE_SIZE = %ld\n", static_cast<long>(v[0]));
    // A query the driver rejects leaves the array untouched, so it is cleared first to keep the
    // previous answer from being logged under the next name.
    v[0] = 0;
    glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, v);
    StartupLogDetail("GL_MAX_RECTANGLE_TEXTURE_SIZE_EXT = %ld\n", static_cast<long>(v[0]));
    v[0] = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, v);
    StartupLogDetail("GL_MAX_TEXTURE_UNITS_ARB = %ld\n", static_cast<long>(v[0]));
    StartupLogDetail("GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_APPLE = %ld\n", 0L);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, v);
    StartupLogDetail("GL_MAX_VIEWPORT_DIMS = %ld\n", static_cast<long>(v[0]));
    StartupLogDetail("GL_MIN_PBUFFER_VIEWPORT_DIMS_APPLE = %ld\n", 0L);
    // Empties GL's error flags, so that a query rejected above is not blamed on a later call.
    while (glGetError() != GL_NO_ERROR) {
    }
}

int32_t ShowScreenInformation() {
    const auto displays = platform::ListGlDisplays();
    if (!displays.empty()) {
        // The first display listed is logged as the main one.
        const auto& m = displays.front();
        StartupLogDetail("CG --- Main display bounds %.1f %.1f %.1f %.1f\n", static_cast<double>(m.x),
                             static_cast<double>(m.y), static_cast<double>(m.width), static_cast<double>(m.height));
        StartupLogDetail("CG --- Main display size %ld %ld\n", static_cast<long>(m.width), static_cast<long>(m.height));
    }
    // At most ten displays are described; FindTextureSize below goes through all of them.
    for (size_t i = 0; i < displays.size() && i < 10; ++i) {
        const auto& d = displays[i];
        const int n = static_cast<int>(i);
        StartupLogDetail("CG --- Display %d bounds %.1f %.1f %.1f %.1f refresh %ldHz\n", n, static_cast<double>(d.x),
                             static_cast<double>(d.y), static_cast<double>(d.width), static_cast<double>(d.height),
                             static_cast<long>(d.refreshHz));
        StartupLogDetail("CG --- Display %d bounds size %ld %ld %ld bitsPerPixel\n", n, static_cast<long>(d.width),
                             static_cast<long>(d.height), static_cast<long>(d.bitsPerPixel));
        // One bit per display: display 3 has mask 8.
        StartupLogDetail("CG --- Display %d display mask %lx\n", n, 1UL << i);
        StartupLogDetail("CGDisplay  --- Display Index %d  size %ld %ld %ldHz %ldBit\n", 0, static_cast<long>(d.width),
                             static_cast<long>(d.height), static_cast<long>(d.refreshHz), static_cast<long>(d.bitsPerPixel));
    }
    return FindTextureSize();
}

// Logs the displays as graphics devices and stores the total video memory. The name does not tell
// this: no texture size is looked up, and the return value is 0 in all cases.
int32_t FindTextureSize() {
    const auto displays = platform::ListGlDisplays();
    StartupLogDetail("AGL -- version %d.%ld\n", 1, 0L);
    StartupLogDetail("AGL -- %d graphics devices found\n", static_cast<int>(displays.size()));
    // The displays share the one renderer of our contexts: its video memory (from the driver's
    // query at the first context) is counted once; a driver that tells none counts 0.
    const long queried = gQueriedVideoMemoryMB.load() > 0 ? gQueriedVideoMemoryMB.load() : 0L;
    int renderers = 0;
    for (size_t i = 0; i < displays.size(); ++i) {
        const auto& d = displays[i];
        // The order is top, left, bottom, right: a 1920 x 1080 display at the origin logs 0 0 1080
        // 1920.
        StartupLogDetail("AGL -- graphics device %d ( %d %d %d %d ) \n", static_cast<int>(i), d.y, d.x, d.y + d.height,
                             d.x + d.width);
        StartupLogDetail("AGL -- %s  %ld %ldMB textureMemory %ldMB videoMemory MPsafe %s\n",
                             d.accelerated ? "Accelerated Context" : "Software Render", 0L, queried, queried, "Yes");
        ++renderers;
    }
    StartupLogDetail("AGL -- %d renderers found\n", renderers);
    // The figure is not multiplied by the number of displays: two displays on a 512 MB renderer
    // store 512. An unknown figure stores 0.
    totalVideoMemoryMB.store(static_cast<int32_t>(queried));
    StartupLogDetail("AGL -- total video memory %ldMB\n", queried);
    return 0;
}

// ---- EDID ----------------------------------------------------------------------------------------
int parse_edid(const uint8_t* e, std::vector<std::string>* lines) {
    // Turns a 128-byte EDID block into the text lines of a monitor section. The caller must supply
    // all 128 bytes. Lines are appended to whatever the vector already holds, and a null vector
    // still gets the result code. The result is 1 for a null block, a bad checksum or a wrong
    // header, otherwise 0; the last two do not stop the parsing.
    std::vector<std::string> scratch;
    std::vector<std::string>& out = lines ? *lines : scratch;
    if (!e) return 1;
    int result = 0;
    unsigned sum = 0;
    // The block's last byte is chosen so that all 128 add up to a multiple of 256: a sum of 512
    // passes, 513 fails.
    for (int i = 0; i < 128; ++i) sum += e[i];
    if (sum % 256 == 0) {
        out.push_back("EDID checksum passed.\n");
    } else {
        out.push_back("EDID checksum failed - data is corrupt. Continuing anyway.\n");
        result = 1;
    }
    static const uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    if (std::memcmp(e, kHeader, 8) != 0) {
        out.push_back("first bytes don't match EDID version 1 header\n");
        out.push_back("do not trust output (if any).\n");
        result = 1;
    }
    out.push_back(Format("\t# EDID version %d revision %d\n", e[18], e[19]));
    out.push_back("Section \"Monitor\"\n");
    // Three letters packed as 5-bit numbers, with 1 for A, across two bytes. Bytes 04 43 hold 1, 2
    // and 3 and give ABC; the middle letter straddles the byte boundary.
    char maker[4] = {static_cast<char>(((e[8] & 0x7C) >> 2) + '@'),
                     static_cast<char>((((e[8] & 0x03) << 3) | ((e[9] & 0xE0) >> 5)) + '@'),
                     static_cast<char>((e[9] & 0x1F) + '@'), 0};
    std::string name;
    // Four descriptors of 18 bytes start at offsets 54, 72, 90 and 108. A first byte of 0 marks
    // one that holds text or limits; the others are read as timings in the last loop. The name is
    // looked for in a loop of its own, because it must be known before the Identifier line is
    // written.
    for (int d = 0; d < 4; ++d) {
        const uint8_t* b = e + 54 + 18 * d;
        if (b[0] != 0) continue;
        out.push_back(Format("\t# Block type: 2:%x 3:%x\n", b[2], b[3]));
        // Type FC carries the monitor name in bytes 5 to 17, ended by a newline when shorter than
        // 13 characters. The first name that is not empty is kept.
        if (b[2] == 0 && b[3] == 0xFC && name.empty()) {
            for (int i = 5; i < 18 && b[i] != '\n' && name.size() < 13; ++i) name.push_back(static_cast<char>(b[i]));
        }
    }
    // Without a name, the maker and the two product bytes in stored order identify the monitor:
    // ABC with bytes 34 12 gives ABC:3412.
    if (name.empty()) name = Format("%s:%02x%02x", maker, e[10], e[11]);
    out.push_back(Format("\tIdentifier \"%s\"\n", name.c_str()));
    out.push_back(Format("\tVendorName \"%s\"\n", maker));
    out.push_back(Format("\tModelName \"%s\"\n", name.c_str()));
    for (int d = 0; d < 4; ++d) {
        const uint8_t* b = e + 54 + 18 * d;
        // Type FD holds the limits: the vertical range in Hz, the horizontal range in kHz and the
        // highest dot clock in steps of 10 MHz, so 17 means 170 MHz.
        if (b[0] != 0 || b[2] != 0 || b[3] != 0xFD) continue;
        out.push_back(Format("\tHorizSync %u-%u\n", b[7], b[8]));
        out.push_back(Format("\tVertRefresh %u-%u\n", b[5], b[6]));
        if (b[9] == 255) out.push_back("\t# Max dot clock not given\n");
        else out.push_back(Format("\t# Max dot clock (video bandwidth) %u MHz\n", static_cast<unsigned>(b[9]) * 10));
        if (b[10] != 0) out.push_back("\t# EDID version 3 GTF given: contact author\n");
    }
    out.push_back(Format("\t# DPMS capabilities: Active off:%s  Suspend:%s  Standby:%s\n\n", (e[24] & 0x20) ? "yes" : "no",
                         (e[24] & 0x40) ? "yes" : "no", (e[24] & 0x80) ? "yes" : "no"));
    for (int d = 0; d < 4; ++d) {
        const uint8_t* b = e + 54 + 18 * d;
        if (b[0] == 0) continue;
        // The clock is stored low byte first in units of 10 kHz: bytes 02 3A are 14850, or 148.5
        // MHz. The largest value, 65535, gives 655350000, which still fits 32 bits.
        const unsigned clock = (b[0] | (b[1] << 8)) * 10000u;  // Hz
        // Each 12-bit size has its low 8 bits in one byte and its high 4 bits in half of a shared
        // byte. With b[2] = 80, b[3] = 18 and b[4] = 71 in hex, the active width is 780 hex, or
        // 1920, and the blanking 118 hex, or 280.
        const unsigned hActive = b[2] | ((b[4] & 0xF0) << 4), hBlank = b[3] | ((b[4] & 0x0F) << 8);
        const unsigned vActive = b[5] | ((b[7] & 0xF0) << 4), vBlank = b[6] | ((b[7] & 0x0F) << 8);
        // The top two bits of each sync offset and width are gathered in b[11]; the horizontal
        // values thus have 10 bits and the vertical ones 6.
        const unsigned hOffset = b[8] | ((b[11] & 0xC0) << 2), hWidth = b[9] | ((b[11] & 0x30) << 4);
        const unsigned vOffset = (b[10] >> 4) | ((b[11] & 0x0C) << 2), vWidth = (b[10] & 0x0F) | ((b[11] & 0x03) << 4);
        const unsigned hTotal = hActive + hBlank, vTotal = vActive + vBlank;
        out.push_back(Format("\tMode \t\"%ux%u\"\n", hActive, vActive));
        // Pixels per second over pixels per frame: 148500000 / (2200 x 1125) is 60 Hz, and over
        // the line length alone 67.5 kHz. Totals of zero give 0 instead of a division by zero.
        const double vfreq = (hTotal && vTotal) ? static_cast<double>(clock) / (static_cast<double>(hTotal) * vTotal) : 0.0;
        const double hfreq = hTotal ? static_cast<double>(clock) / (hTotal * 1000.0) : 0.0;
        out.push_back(Format("\t# vfreq %3.3fHz, hfreq %6.3fkHz\n", vfreq, hfreq));
        out.push_back(Format("\t\tDotClock\t%f\n", clock / 1000000.0));
        // Active end, sync start, sync end and total, each counted from the line's start: 1920
        // active, offset 88, width 44 and total 2200 print as 1920 2008 2052 2200.
        out.push_back(Format("\t\tHTimings\t%u %u %u %u\n", hActive, hActive + hOffset, hActive + hOffset + hWidth, hTotal));
        out.push_back(Format("\t\tVTimings\t%u %u %u %u\n", vActive, vActive + vOffset, vActive + vOffset + vWidth, vTotal));
        const bool interlaced = (b[17] & 0x80) != 0, separate = (b[17] & 0x18) == 0x18;
        // The Flags line is left out unless the mode is interlaced or both bits of 18 hex are set.
        if (interlaced || separate) {
            std::string flags = "\t\tFlags\t";
            if (interlaced) flags += "\"Interlace\" ";
            if (separate) {
                flags += (b[17] & 0x04) ? "\"+HSync\" " : "\"-HSync\" ";
                flags += (b[17] & 0x02) ? "\"+VSync\"" : "\"-VSync\"";
            }
            out.push_back(flags + "\n");
        }
        out.push_back("\tEndMode\n");
    }
    out.push_back("EndSection\n");
    return result;
}

void SetEdidSourceRoot(const std::string& root) {
    // The new folder takes effect at the next GetEDID; a read already under way goes on with its
    // own copy.
    std::lock_guard<std::mutex> lock(gEdidRootLock);
    gEdidRoot = root;
}

void GetEDID() {
    std::string root;
    {
        // The lock is held just for the copy, so a setter does not wait for the folder to be read.
        std::lock_guard<std::mutex> lock(gEdidRootLock);
        root = gEdidRoot;
    }
    const auto list = platform::ReadDrmEdids(root);
    for (int output = 0; output < 2; ++output) {
        StartupLogDetail("--- EDID display %d \n", output);
        // Two outputs get a heading, but the dump and the parse follow only where the list has an
        // entry at that position.
        if (static_cast<size_t>(output) >= list.size()) continue;
        // A shorter EDID is padded with zeros and a longer one cut to its first 128 bytes, so
        // parse_edid gets the full block it requires.
        uint8_t block[128] = {};
        std::memcpy(block, list[static_cast<size_t>(output)].bytes.data(),
                    std::min<size_t>(128, list[static_cast<size_t>(output)].bytes.size()));
        for (int row = 0; row < 8; ++row) {
            std::string line;
            for (int i = 0; i < 16; ++i) line += Format("%02X ", block[row * 16 + i]);
            StartupLogDetail("%s \n", line.c_str());
        }
        std::vector<std::string> lines;
        parse_edid(block, &lines);
        for (const auto& l : lines) StartupLogDetail("%s", l.c_str());
    }
}

// ---- Refresh measurement -------------------------------------------------------------------------
void SetRefreshMeasurementSources(BeamPositionReader beam, MicrosecondReader clock) {
    // Null brings back the built-in reader, so the stored pointers are never null and can be
    // called without a check.
    gBeam.store(beam ? beam : NoBeam);
    gMicros.store(clock ? clock : NowMicroseconds);
}

// Averages the gaps between neighbouring stamps, in microseconds. A stamp of 0 means not taken.
// Gaps outside 10000 to 20000, that is refresh rates outside 50 to 100 Hz, are dropped: stamps
// 1000000, 1016667 and 1050000 give gaps of 16667 and 33333, and the mean is 16667. With no usable
// gap the result is 0.0.
double MeanRefreshPeriodFromStamps(const uint64_t* stamps, int count) {
    double total = 0.0;
    int n = 0;
    for (int j = 0; j + 1 < count; ++j) {
        if (stamps[j] == 0 || stamps[j + 1] == 0) continue;
        // Converted before subtracting, so a clock that steps back gives a negative gap, which the
        // range test drops, and not a huge unsigned one.
        const double d = static_cast<double>(stamps[j + 1]) - static_cast<double>(stamps[j]);
        if (d > 10000.0 && d < 20000.0) {
            total += d;
            ++n;
        }
    }
    return n ? total / n : 0.0;
}

int32_t GetOutputDisplayBeamPosition(int16_t output) { return gBeam.load()(GetDisplayIDForStage(output)); }

double MeasureScreenRefreshFrameRate(int16_t output) {
    const BeamPositionReader beam = gBeam.load();
    const MicrosecondReader micros = gMicros.load();
    StartupLogDetail("PW (%.3f)-- Begin measure refresh screen %d\n", getFloatTimeSecsNow(), output);
    uint64_t stamps[30] = {};
    int zeros = 0;
    bool running = true;
    const uint32_t display = GetDisplayIDForStage(output);
    for (int j = 0; j < 30 && running; ++j) {
        for (;;) {
            const int32_t line = beam(display);
            if (line == 0) {
                StartupLogDetail("PW (%.3f)-- Beam position ZERO %d\n", getFloatTimeSecsNow(), zeros);
                // Zero readings are counted over the whole measurement, not per stamp. The fourth
                // one ends it, and the stamps taken so far are still averaged.
                if (++zeros > 3) {
                    running = false;
                    break;
                }
                continue;
            }
            if (line >= 10 && line <= 20) {
                stamps[j] = micros();
                const uint64_t start = stamps[j];
                // Waits a millisecond so that the beam leaves the window before the next poll;
                // otherwise one refresh could be stamped twice. At 67.5 kHz the 11 lines last
                // about 163 microseconds.
                while (micros() - start <= 1000) {
                }
                break;
            }
        }
    }
    StartupLogDetail("PW (%.3f) -- End measure refresh screen %d \n", getFloatTimeSecsNow(), output);
    return MeanRefreshPeriodFromStamps(stamps, 30);
}

void MeasureScreenRefreshRate() {
    for (int16_t o = 0; o < GetNumPreviewWindows(); ++o) {
        ONEORV3STAGE* s = GetOrvaneIIIStage(o);
        s->measuredRefreshPeriod = MeasureScreenRefreshFrameRate(o);
        StartupLogDetail("CG Display %d -- measured refresh %.2f\n", o, s->measuredRefreshPeriod);
    }
    // Clearing the periods makes each running clock's next tick read its period afresh.
    ResetDisplayLinkDisplayedRefresh();
    GetEDID();
}

double GetScreenMeasuredRefreshRate(int16_t output) {
    ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    // The value is the measured period in microseconds, not a rate in Hz; it is 0.0 when the
    // output has no stage or the measurement found nothing.
    return s ? s->measuredRefreshPeriod : 0.0;
}

// ---- Display links -------------------------------------------------------------------------------
ORV_DISPLAY_LINK* GetDisplayLinkRecord(int16_t output) {
    if (output < 0 || output >= kMaxOutputs) return nullptr;
    return &theDisplayLinks[static_cast<size_t>(output)];
}

void DisplayLinkOutputCallback(ORV_DISPLAY_LINK* record) {
    // Called at each tick of a record's clock. It refills a period that was reset to 0 and, for
    // the output chosen to drive drawing, counts ticks towards the next frame.
    if (!record) return;
    if (record->refreshPeriod.load() == 0.0 && record->displayLink)
        record->refreshPeriod.store(record->displayLink->refreshPeriodSeconds());
    int32_t screen = 0, divider = 3;
    // Ticks of the other outputs stop here, so a single clock wakes the draw loop.
    if (!UsingWhichDisplayLinkSemaphore(&screen, &divider) || screen != record->outputIndex) return;
    // The count has to reach the divider before the tick that fires, so a frame is due every
    // divider + 1 ticks: with 3, a 60 Hz clock draws at 15 frames per second, and with 0 each tick
    // draws.
    if (record->refreshCount.load() >= divider) {
        SetDrawLoopSemaphore();
        record->refreshCount.store(0);
    } else {
        record->refreshCount.fetch_add(1);
    }
}

// May be called again: an output that already has a clock keeps it, and the clock is restarted if
// it was stopped.
void InitDisplayLink() {
    const int16_t count = GetOrvaneIIIStageCount();
    for (int16_t o = 0; o < count; ++o) {
        ORV_DISPLAY_LINK& r = theDisplayLinks[static_cast<size_t>(o)];
        if (r.displayLink) {
            // A link stopped at an engine shut-down runs again when the engine restarts.
            if (!r.active && r.displayLink->Start()) {
                r.active = 1;
                r.refreshPeriod.store(r.displayLink->refreshPeriodSeconds());
            }
            continue;
        }
        int32_t w = 0, h = 0, hz = 0, bpp = 0;
        GetStageScreenParameters(o, &w, &h, &hz, &bpp);
        ORV_DISPLAY_LINK* self = &r;
        // Set before the clock exists, because the callback compares it with the chosen screen.
        r.outputIndex = o;
        // A display that tells no rate (0 Hz) still gets a frame clock, at the common rate.
        if (hz <= 0) StartupLogDetail("DL %d display tells no refresh rate - clock at %d Hz\n", o, kAssumedRefreshHz);
        r.displayLink = std::make_unique<platform::SyntheticDisplayLink>(hz > 0 ? hz : kAssumedRefreshHz,
                                                                         [self] { DisplayLinkOutputCallback(self); });
        r.created = r.displayLink ? 1 : 0;
        StartupLogDetail("DL %d Init = %s - %ld\n", o, r.created ? "YES" : "NO", r.created ? 0L : -1L);
        if (!r.displayLink) continue;
        r.active = 1;
        r.displayLink->Start();
        r.refreshPeriod.store(r.displayLink->refreshPeriodSeconds());
        const double p = r.refreshPeriod.load();
        StartupLogDetail("DL%d refresh = %.8f %2.3f\n", o, p, p > 0 ? 1.0 / p : 0.0);
        r.startTime = getFloatTimeSecsNow();
        r.started = 1;
        StartupLogDetail("DL%d time = %.8f\n", o, 1.0);
    }
}

// The clock objects are kept; clearing active is what lets InitDisplayLink start them again.
void StopDisplayLink() {
    for (auto& r : theDisplayLinks) {
        if (!r.displayLink) continue;
        r.displayLink->Stop();
        r.active = 0;
    }
}

float GetDisplayLinkRefreshRate(int16_t output, int32_t divider) {
    ORV_DISPLAY_LINK* r = GetDisplayLinkRecord(output);
    if (!r) return 0.0f;
    const double p = r->refreshPeriod.load();
    if (p <= 0.0) return 0.0f;
    // Matches the callback's count of divider + 1 ticks per frame: a period of 1/60 s with divider
    // 1 gives 30. The result is 0 while the period is unknown, as after a reset and before the
    // next tick.
    return static_cast<float>(1.0 / (p * (divider + 1)));
}

void ResetDisplayLinkDisplayedRefresh() {
    const int16_t count = GetOrvaneIIIStageCount();
    for (int16_t o = 0; o < count && o < kMaxOutputs; ++o) theDisplayLinks[static_cast<size_t>(o)].refreshPeriod.store(0.0);
}

void ResetDisplayLinkOutputCountTiming() {
    const int16_t count = GetOrvaneIIIStageCount();
    // Starts the count again, so the next frame comes a full divider + 1 ticks from here.
    for (int16_t o = 0; o < count && o < kMaxOutputs; ++o) theDisplayLinks[static_cast<size_t>(o)].refreshCount.store(0);
}

int32_t GetActiveDisplayCountForPDFOutput() {
    const size_t n = platform::ListGlDisplays().size();
    // The count is capped at 4, however many displays are connected.
    return static_cast<int32_t>(n > 4 ? 4 : n);
}

}  // namespace orv
