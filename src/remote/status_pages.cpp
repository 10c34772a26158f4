// The machine status pages and the system profile file.
#include "remote/status_pages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/folders.h"
#include "engine/media_server_device.h"
#include "outputs/display_info.h"
#include "outputs/output_device.h"
#include "outputs/stages.h"
#include "platform/machine/machine.h"
#include "remote/command_replies.h"
#include "remote/commands.h"
#include "remote/http_server.h"
#include "remote/machine.h"
#include "remote/remote_seams.h"
#include "remote/web_panels.h"
#include "remote/web_tasks.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Reports the machine's state as HTML pieces, as name=value text and as a profile text file. The
// page functions read live figures through RemoteStatus() and the output queries when called, and
// write them straight to the given stream. The profile goes another way: the Create commands hand
// a writer to the web tools' task, the writer runs system tools and replaces one text file, and
// the system profile page later prints that file. That file is the state the two writers and the
// page share, and its path comes from GetSystemProfilePath().
struct OVERALL_FIGURE {
    const char* name;
    int32_t type;
};
constexpr OVERALL_FIGURE kOverallFigures[] = {{"Graphics", 0}, {"Movies", 1}, {"Timing", 2}};
// Type 1000 is a marker that ProcessSimplePerformanceCommand tests for before it asks for a
// figure, so it must stay different from the real figure types.
constexpr OVERALL_FIGURE kSimpleFigures[] = {{"graphics", 0}, {"movies", 1}, {"timing", 2}, {"uptime", 1000}};

// The HUD of the second output has no timer of its own: it shows the first output's HUD timer.
constexpr RENDER_TIMER_ROW kFixedTimerRows[] = {
    {"Draw MP", 0, 1},       {"Draw\t Output 1", 1, 1}, {"Draw\t Output 2", 2, 1}, {"Draw\t HUD 1", 7, 1},
    {"Draw\t HUD 2", 7, 1},  {"MP delay", 13, 1},       {"Master Loop", 14, 1},    {"Swap 1", 15, 1},
    {"Swap 2", 16, 1},       {"video input idle", 130, 1}, {"video input texture", 138, 1},
};
// Caps the movie rows whatever the layer count; the last one, n = 32, reads timer 25 + 32 = 57.
constexpr int kMovieTimerRows = 32;

// Limits on what a tool may cost the one-at-a-time server.
constexpr int kToolTimeoutMs = 5000;
// 1048576 bytes. RunToolCapture gets it as the limit for one tool, and HardwareSensors uses it to
// stop taking in more monitors.
constexpr size_t kToolOutputBytes = 1 << 20;

// Turns a figure into a bar width from 0 to maximum. The negated test also sends NaN to 0, and
// comparing before the cast keeps a huge or infinite value from being converted to int, which
// would be undefined. With a maximum of 250, 16.7 gives 16, 300 gives 250 and -5 gives 0.
int LimitMax(double value, int maximum) {
    if (!(value > 0)) return 0;
    return value >= maximum ? maximum : static_cast<int>(value);
}

// The buffer starts zeroed, so the result is an empty string if the callee writes nothing.
std::string UptimeText() {
    char text[64] = {};
    RemoteStatus().GetUptimeString(text, static_cast<int32_t>(sizeof text));
    return text;
}

// Uses gmtime_r with its own tm because the profile writers can run on another task than the
// server, and gmtime's static result would be shared between them. Time 0 gives "Thu Jan 01 1970
// 00:00" and then the zone name.
std::string UtcNowText() {
    char text[64];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(text, sizeof text, "%a %b %d %Y %H:%M %Z", &utc);
    return text;
}

// Temperatures and fans the kernel's hardware monitors report (no serial numbers there).
std::string HardwareSensors() {
    std::string out;
    std::error_code ec;
    // With an error code, a machine that lacks this folder yields an empty loop and an empty text
    // instead of an exception.
    for (const fs::directory_entry& monitor : fs::directory_iterator("/sys/class/hwmon", ec)) {
        std::ifstream nameFile(monitor.path() / "name");
        std::string name;
        std::getline(nameFile, name);
        std::vector<std::string> readings;
        std::error_code ec2;
        for (const fs::directory_entry& e : fs::directory_iterator(monitor.path(), ec2)) {
            const std::string file = e.path().filename().string();
            // "_input" has 6 characters, so a length of at least 7 leaves a name in front of it
            // and keeps the compare offset from wrapping below zero. "temp1_input" passes and is
            // listed as "temp1".
            if (file.size() < 7 || file.compare(file.size() - 6, 6, "_input") != 0) continue;
            std::ifstream in(e.path());
            std::string value;
            if (std::getline(in, value)) readings.push_back(file.substr(0, file.size() - 6) + " = " + value);
        }
        // Directory order is unspecified; sorting gives the readings the same order in each
        // profile. It is an order by text, so "temp10" comes before "temp2".
        std::sort(readings.begin(), readings.end());
        out += name.empty() ? monitor.path().filename().string() : name;
        out += "\n";
        for (const std::string& r : readings) out += "  " + r + "\n";
        // Checked after a whole monitor, so its block is not cut in the middle and the text can
        // end somewhat above the limit.
        if (out.size() > kToolOutputBytes) break;
    }
    return out;
}

// One tool's output; empty when it does not start. The tools run without the user's own settings
// (a saved "top" layout could show whole command lines, which may hold secrets).
std::string ToolOutput(const std::vector<std::string>& argv) {
    static const std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
                                                         "HOME=/nonexistent", "LC_ALL=C", "TERM=dumb"};
    std::string out;
    bool cut = false;
    // Hands over the arguments as a vector, so no command line has to be quoted. A false result
    // drops whatever was captured; a result cut at the byte limit is kept and marked, so a reader
    // can tell it from a full one.
    if (!platform::machine::RunToolCapture(argv, kToolTimeoutMs, kToolOutputBytes, &out, &cut, &environment)) return {};
    if (cut) out += "\n(cut short)\n";
    return out;
}

// The process list: names only (never command lines, which may hold secrets).
std::string ProcessList() { return ToolOutput({"top", "-b", "-n", "1", "-w", "200"}); }

// Accepts a null file and answers false, so callers can pass the result of fopen unchecked. The
// body goes out with fwrite by its length, so percent signs in tool output are not taken as format
// codes.
bool WriteProfileSection(std::FILE* file, const char* heading, const std::string& body) {
    if (file == nullptr) return false;
    std::fprintf(file, "%s : %s\n\n", heading, UtcNowText().c_str());
    std::fwrite(body.data(), 1, body.size(), file);
    return true;
}

}  // namespace

int32_t ProcessRemoteInfo1Tag(const char*, std::FILE* page) {
    ProcessRemoteInfo1Command(page);
    return 0;
}

void ProcessRemoteInfo1Command(std::FILE* stream) {
    std::string name = GetOrvaneName();
    if (name.empty()) name = "no name";
    char padded[320];
    // Right-aligns the name in 30 columns. The width counts the escaped text, so an "&" in the
    // name takes up more than one of them.
    std::snprintf(padded, sizeof padded, "%30s", HTMLEscape(name).c_str());
    char network[64];
    const int32_t port = GetWebServerPort();
    if (port > 0) std::snprintf(network, sizeof network, "web server on port %d", port);
    else std::snprintf(network, sizeof network, "web server not listening");
    std::fprintf(stream, "<div id=\"uptime\">");
    InsertHTMLDeviceCommandButton(stream, padded, 0, 0, 0, 0, 0, 5);
    InsertHTMLDeviceCommandButton(stream, network, 0, 0, 0, 0, 0, 5);
    InsertHTMLDeviceCommandButton(stream, "uptime", 0, 0, 0, 0, 0, 5);
    InsertHTMLDeviceCommandButton(stream, UptimeText().c_str(), 0, 0, 0, 0, 0, 5);
    std::fprintf(stream, "</div>");
}

int32_t ProcessRemoteInfo2Command(const char*, std::FILE*) { return 0; }
int32_t ProcessRemoteMachineInfoCommand(const char*, std::FILE*) { return 0; }

// Writes the mode and the measured refresh as two separate lines, since they come from separate
// queries: "No Screen" stays when the mode query fails, whatever the measurement says.
void ProcessRemoteOutputInfoCommand(int16_t output, std::FILE* page) {
    int32_t width = 0, height = 0, refresh = 0, bits = 0;
    char mode[128] = "No Screen";
    if (GetStageScreenParameters(output, &width, &height, &refresh, &bits))
        std::snprintf(mode, sizeof mode, "%ld x %ld %ldHz %ldBit", static_cast<long>(width), static_cast<long>(height),
                      static_cast<long>(refresh), static_cast<long>(bits));
    std::fprintf(page, "<p><small><b>Output %d</b>: %s</small></p><p></p>\n", output + 1, mode);
    // The period is in microseconds: 16667 gives 1000000 / 16667, shown as "60.00Hz - 16667". Zero
    // or less means there is no measurement and shows as 0 for both numbers, which also avoids the
    // division by zero.
    const double period = GetScreenMeasuredRefreshRate(output);
    const double hz = period > 0 ? 1000000.0 / period : 0.0;
    std::fprintf(page, "<p><small><b>Exact Refresh</b>: %3.2fHz - %5.0f</small></p><p></p>\n", hz, period > 0 ? period : 0.0);
}

void WriteOutputWebPanel(int16_t output, std::FILE* page) {
    if (page == nullptr || output < 0 || output >= 4) return;
    ProcessRemoteOutputInfoCommand(output, page);
    char area[32];
    // The name of the page block that the buttons below refresh. It has to match the name the
    // control page gives this output's block, or a click would leave the old state on show.
    std::snprintf(area, sizeof area, "panel_%d_%d", kOutputDevice, output);
    const bool fullScreen = GetIsOrvaneIIIFullScreen(output) != 0;
    InsertHTMLDeviceCommandButton(page, "Full Screen", 0, 0, 0, 0, 0, 7);
    // On and Off get opposite state flags from one reading, so just one of the pair shows as
    // active. Message 1 switches full screen on and 2 switches it off.
    InsertHTMLDeviceCommandButtonWithUpdateDiv(page, "On", kOutputDevice, output, 1, 0, fullScreen ? 1 : 0, 11, area);
    InsertHTMLDeviceCommandButtonWithUpdateDiv(page, "Off", kOutputDevice, output, 2, 0, fullScreen ? 0 : 1, 11, area);
    std::fprintf(page, "<p></p>");
    const bool hudOn = OutputDeviceServices().GetOrvaneHUDScreen(output) != 0;
    InsertHTMLDeviceCommandButton(page, "HUD", 0, 0, 0, 0, 0, 7);
    // The message numbers run the other way round here: 6 is On and 5 is Off.
    InsertHTMLDeviceCommandButtonWithUpdateDiv(page, "On", kOutputDevice, output, 6, 0, hudOn ? 1 : 0, 11, area);
    InsertHTMLDeviceCommandButtonWithUpdateDiv(page, "Off", kOutputDevice, output, 5, 0, hudOn ? 0 : 1, 11, area);
}

int32_t ProcessRemoteOutput1InfoCommand(const char*, std::FILE* page) {
    ProcessRemoteOutputInfoCommand(0, page);
    return 0;
}

int32_t ProcessRemoteOutput2InfoCommand(const char*, std::FILE* page) {
    ProcessRemoteOutputInfoCommand(1, page);
    return 0;
}

// Builds two tables, the overall percentages and then the render timers in milliseconds. Each row
// has a label and a bar whose width is the figure itself in pixels, limited to the 250 of its
// cell.
void ProcessPerformanceCommand(std::FILE* stream) {
    // The rows are put together in memory and written in one go: the layers page carries this
    // table with some fifty rows, and a formatted write for each piece showed in its time.
    std::string out;
    out.reserve(16384);
    auto integer = [&out](int n) {
        char digits[16];
        out.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
    };
    // "%.0f": the same digits, rounded half to even as printf does.
    auto whole = [&out](double v) {
        // The largest finite double has 309 digits before the point, so 400 holds any value that
        // to_chars is given here. Infinity and NaN go to snprintf instead.
        char digits[400];
        if (!std::isfinite(v)) {
            out.append(digits, static_cast<size_t>(std::snprintf(digits, sizeof digits, "%.0f", v)));
            return;
        }
        out.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 0).ptr - digits));
    };
    auto bar = [&](int width) {
        out += "<p class=\"indicatorbg\" style=\"width: ";
        integer(width);
        out += "px; border: 1px solid #000; background: #fff; color: #000\">  </p>";
    };
    out += "<table border=1 cellspacing=0 cellpadding=0 >\n";
    for (const OVERALL_FIGURE& f : kOverallFigures) {
        const double v = RemoteStatus().glPerformanceGetOverall(f.type, 1);
        out += "<tr><td height=16\twidth=100 bgcolor=\"#e8e8e8\" valign=center>";
        out += f.name;
        out += ' ';
        whole(v);
        out += "%</td>\n<td height=16 width=250 bgcolor=\"#e8e8e8\" valign=center>";
        bar(LimitMax(v, 250));
        out += "</p></td>\n</tr>\n";
    }
    out += "</table>\n<table border=1 cellspacing=0 cellpadding=0 >\n";
    const int32_t layers = GetNumOrv3Layers();
    auto row = [&](std::string_view name, int32_t timer) {
        // Timers count in microseconds. A reading of 16700 becomes 16.7, which the label rounds to
        // "17ms" while the bar is cut to 16 pixels.
        const double ms = RemoteStatus().glPerformanceGetTime(timer) * 0.001;
        out += "<tr><td height=20 width=100 bgcolor=\"#e8e8e8\" valign=center>";
        out += name;
        out += " - ";
        whole(ms);
        out += "ms</td>\n<td height=20 width=250 bgcolor=\"#e8e8e8\" valign=center>";
        bar(LimitMax(ms, 250));
        out += "</p></td>\n</tr>\n";
    };
    for (const RENDER_TIMER_ROW& r : kFixedTimerRows)
        if (layers >= r.minimumLayers) row(r.name, r.timer);
    // One row for each layer, up to the cap, with timers following the layer number: layer 1 reads
    // timer 26, layer 2 timer 27. With no layers there are no movie rows.
    for (int32_t n = 1; n <= kMovieTimerRows && n <= layers; ++n) {
        char name[32] = "mov ";
        const size_t length = static_cast<size_t>(std::to_chars(name + 4, name + 20, n).ptr - name);
        // Copies five characters without a terminator; the view passed to row() carries the length
        // instead. For n = 12, length is 6 and the view covers the 11 characters of "mov 12 play".
        std::memcpy(name + length, " play", 5);
        row(std::string_view(name, length + 5), 25 + n);
    }
    out += "</table>\n";
    std::fwrite(out.data(), 1, out.size(), stream);
}

// One "name=value" line for each figure, such as "graphics=42%". The names and the format are what
// a monitoring script parses, so changing them breaks such readers.
void ProcessSimplePerformanceCommand(std::FILE* stream) {
    for (const OVERALL_FIGURE& f : kSimpleFigures) {
        if (f.type == 1000) std::fprintf(stream, "%s=%s\n", f.name, UptimeText().c_str());
        else std::fprintf(stream, "%s=%.0f%%\n", f.name, static_cast<double>(RemoteStatus().glPerformanceGetOverall(f.type, 1)));
    }
}

// Also creates the folder, so a mere page view can make it. A failure to create it is not reported
// here: the path is still returned, and the later fopen or read then fails.
std::string GetSystemProfilePath() {
    char documents[2048];
    if (!GetUserHomeDirectoryDocumentsPath(documents, sizeof documents)) return {};
    const std::string folder = std::string(documents) + "/Orvane Documents";
    std::error_code ec;
    fs::create_directories(folder, ec);  // a fresh machine has none yet
    return folder + "/profile.txt";
}

int32_t ProcessRemoteSystemProfileCommand(const char*, std::FILE* page) {
    std::fprintf(page, "<form action=\"/commands/?CreateSystemProfile\" method=get>\n");
    // The name of the button matters, not only the form's action: a browser that submits a GET
    // form replaces the query in the action with the form's fields, so this field is what puts
    // CreateSystemProfile in the request.
    std::fprintf(page, "<input type=submit name=\"CreateSystemProfile\" value=\"Create System Profile\">\n");
    std::fprintf(page, "</form>\n");
    std::fprintf(page, "<table border=1 cellspacing=0 cellpadding=0 >\n\r<tr>\n\r<td bgcolor=\"#e8e8e8\" valign=center>\n");
    const std::string path = GetSystemProfilePath();
    if (!path.empty()) {
        std::fprintf(page, "<pre>");
        // The tools' lines are shown as text, never as markup.
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) std::fprintf(page, "%s\n", HTMLEscape(line.substr(0, 49999)).c_str());
        std::fprintf(page, "</pre>");
    }
    std::fprintf(page, "</td>\n\r</tr>\n\r</table>\n\r");
    return 0;
}

// Replaces the profile with three sections. The hardware tools run before the file is opened,
// while the sensors and the process list are gathered with it open.
void WriteSystemProfileFile() {
    const std::string path = GetSystemProfilePath();
    if (path.empty()) return;
    std::string hardware = ToolOutput({"lscpu"});
    // These options leave out -n, so the machine's network name does not get into the profile.
    hardware += ToolOutput({"uname", "-srvmo"});
    hardware += ToolOutput({"free", "-m"});
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::fopen(path.c_str(), "w"), &std::fclose};
    // Covers the failed fopen as well: the section writer answers false for a null file, and the
    // slower steps below are skipped. unique_ptr does not call fclose on null.
    if (!WriteProfileSection(file.get(), "System Profile created", hardware)) return;
    WriteProfileSection(file.get(), "\nHardware sensors list", HardwareSensors());
    WriteProfileSection(file.get(), "\nCurrent processes", ProcessList());
}

// The tools take seconds: they run on the web tools' task, which answers the request when they
// are done, so the web server serves other requests meanwhile.
int32_t ProcessRemoteCreateSystemProfileCommand(const char*, std::FILE*, const HTTP_INPUT_COMMANDS*) {
    // When the task does not take the work, it is done right here, and this call then lasts as
    // long as the tools do.
    if (!AnswerWebRequestWhenDone(&WriteSystemProfileFile)) WriteSystemProfileFile();
    return 0;
}

namespace {
// Writes to the same path as the full profile and opens it with "w", so a process list replaces
// the profile and the other way round. The profile page shows whichever was written last.
void WriteSystemTopFile() {
    debugWebPageLoading("HTTP:: pipe go %d\n", 1);
    const std::string processes = ProcessList();
    const std::string path = GetSystemProfilePath();
    // The list is collected before the file is opened, so when top gives nothing the previous file
    // stays as it was.
    if (!processes.empty() && !path.empty()) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::fopen(path.c_str(), "w"), &std::fclose};
        WriteProfileSection(file.get(), "CPU usage at ", processes);
    }
    debugWebPageLoading("HTTP:: pipe stop %d\n", 0);
}
}  // namespace

int32_t ProcessRemoteCreateSystemTopCommand(const char*, std::FILE*, const HTTP_INPUT_COMMANDS*) {
    if (!AnswerWebRequestWhenDone(&WriteSystemTopFile)) WriteSystemTopFile();
    return 0;
}

}  // namespace orv
