// The machine control device's web panel and control panel.
#include "remote/machine_panel.h"

#include <array>
#include <cstring>
#include <thread>

#include "control/artnet.h"
#include "core/util.h"
#include "devices/framework/device_table.h"
#include "platform/machine/machine.h"
#include "remote/http_server.h"
#include "remote/machine.h"
#include "remote/remote_seams.h"
#include "remote/web_panels.h"

namespace orv {
namespace {

constexpr const char* kBuildLabel = "OrvaneTZ";
constexpr int kPixelMapUniverses = 300;
constexpr int kMixes = 32;
constexpr int kLayers = 32;

struct WEB_SETTING_BUTTON {
    const char* text;
    int32_t command;
    bool (*selected)();
};
struct WEB_SETTING_GROUP {
    const char* label;
    std::array<WEB_SETTING_BUTTON, 3> buttons;
    int count;
};
const WEB_SETTING_GROUP kWebSettingGroups[] = {
    {"Remote Preview",
     {{{"Sync Only", 71, [] { return GetRemoteBroadcastMode() == 2; }},
       {"Layers Info", 70, [] { return GetRemoteBroadcastMode() == 1; }},
       {"Off", 72, [] { return GetRemoteBroadcastMode() == 0; }}}},
     3},
    {"Accept Remote Preset",
     {{{"On", 24, [] { return TheOIB.acceptPresets.load() != 0; }}, {"Off", 25, [] { return TheOIB.acceptPresets.load() == 0; }}}},
     2},
    {"Edge Blend - global setup", {{{"On", 10, [] { return false; }}, {"Off", 11, [] { return false; }}}}, 2},
    {"Send Remote Preset",
     {{{"On", 26, [] { return TheOIB.sendPresets.load() != 0; }}, {"Off", 27, [] { return TheOIB.sendPresets.load() == 0; }}}},
     2},
};

void WebButton(std::FILE* f, const char* query, const char* label) {
    std::fprintf(f, "<button style=\"width:65;height:65\" onClick=\"window.location='/commands/%s'\"><b>%s</b></button>", query, label);
}

std::string SystemVersionText() {
    int major = 0, minor = 0, third = 0;
    std::sscanf(platform::machine::KernelRelease().c_str(), "%d.%d.%d", &major, &minor, &third);
    char text[256];
    std::snprintf(text, sizeof text, "%.2lX.%.1lX.%.1lX", static_cast<unsigned long>(major & 0xFF),
                  static_cast<unsigned long>(minor & 0xF), static_cast<unsigned long>(third & 0xF));
    return text;
}

std::string SystemLineText(const std::string& version) {
    char processor[128] = {};
    GetProcessorType(processor, sizeof processor);
    const unsigned processors = std::thread::hardware_concurrency();
    const long memoryMB = platform::machine::PhysicalMemoryBytes() / (1024L * 1024L);
    char text[256];
    std::snprintf(text, sizeof text, "OS %s %s x%u %.0fMhz %ldMB", version.c_str(), processor, processors, 0.0, memoryMB);
    return text;
}

}  // namespace

std::string MachineCapacitiesLine() {
    char text[256];
    std::snprintf(text, sizeof text, "%s %d DMX Universes - %d Mixes - %d Layers - %d Fixtures", kBuildLabel, kPixelMapUniverses,
                  kMixes, kLayers, RemoteStatus().GetNumPixelMapUnitSlots());
    return text;
}

std::string MachineNetworkStatusText() {
    char text[256] = {};
    RemoteStatus().GetNetworkConnectionInfo(text, static_cast<int32_t>(sizeof text));
    return text;
}

void WriteMachineWebPanel(int16_t unit, std::FILE* f) {
    if (f == nullptr) return;
    InsertHTMLDeviceCommandButton(f, HTMLEscape(GetOrvaneName()).c_str(), 0, 0, 0, 0, 0, 5);
    InsertHTMLDeviceCommandButton(f, HTMLEscape(MachineNetworkStatusText()).c_str(), 0, 0, 0, 0, 0, 5);
    std::fprintf(f, "<p></p>");
    InsertHTMLDeviceCommandButton(f, HTMLEscape(MachineCapacitiesLine()).c_str(), 0, 0, 0, 0, 0, 5);
    std::fprintf(f, "<p></p>");
    const std::string version = SystemVersionText();
    InsertHTMLDeviceCommandButton(f, version.c_str(), 0, 0, 0, 0, 0, 5);
    InsertHTMLDeviceCommandButton(f, HTMLEscape(SystemLineText(version)).c_str(), 0, 0, 0, 0, 0, 5);
    std::fprintf(f, "<p></p>");
    char div[64];
    std::snprintf(div, sizeof div, "panel_%d_%d", kMachineControlDevice, unit);
    for (const WEB_SETTING_GROUP& g : kWebSettingGroups) {
        InsertHTMLDeviceCommandButton(f, g.label, 0, 0, 0, 0, 0, 7);
        for (int i = 0; i < g.count; ++i) {
            const WEB_SETTING_BUTTON& b = g.buttons[static_cast<size_t>(i)];
            InsertHTMLDeviceCommandButtonWithUpdateDiv(f, b.text, kMachineControlDevice, unit, b.command, 0, b.selected() ? 1 : 0, 11,
                                                       div);
        }
        std::fprintf(f, "<p></p>");
    }
    WebButton(f, "?restartcomputer=1", "Restart Computer");
    WebButton(f, "?shutdowncomputer=1", "Shutdown Computer");
    WebButton(f, "?sleepcomputer=1", "Sleep Computer");
    std::fprintf(f, "<p></p>");
    WebButton(f, "?quitapp=1", "Quit App");
    WebButton(f, "?restartapp=1", "Restart App");
    std::fprintf(f, "<p></p>");
    std::fprintf(f, "<div id=\"allmachines\"><p>All machines ...</p>");
    WebButton(f, "?SyncNowA=1&machines=all", "Sync Now A");
    WebButton(f, "?SyncNowB=1&machines=all", "Sync Now B");
    WebButton(f, "?SyncNowC=1&machines=all", "Sync Now C");
    std::fprintf(f, "<p></p>");
    WebButton(f, "?gotofullscreen1=1&machines=all", "Goto Full Screen 1");
    WebButton(f, "?gotofullscreen2=1&machines=all", "Goto Full Screen 2");
    WebButton(f, "?exitfullscreen1=1&machines=all", "Exit Full Screen 1");
    WebButton(f, "?exitfullscreen2=1&machines=all", "Exit Full Screen 2");
    std::fprintf(f, "<p></p>");
    WebButton(f, "?FullScanFiles=1&machines=all", "Full Scan Files");
    WebButton(f, "?QuickScanFiles=1&machines=all", "Quick Scan Files");
    std::fprintf(f, "<p>No gui</p>");
    WebButton(f, "?FullScanFiles=1&machines=all&dialog=OFF", "Full Scan Files - no gui");
    WebButton(f, "?QuickScanFiles=1&machines=all&dialog=OFF", "Quick Scan Files - no gui");
    std::fprintf(f, "<p></p></div>");
    InsertHTMLCustomMenuPrologue(f, 0, kMachineControlDevice, unit, 500, 0, nullptr, nullptr);
    MakeFPSMenu(1, nullptr, f, TheOIB.updateSpeedCode.load());
    InsertHTMLCustomMenuEpilogue(f);
}

}  // namespace orv
