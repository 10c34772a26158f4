/*
 * Brings the process-wide pixel-mapping state to a known start for a test and clears it again
 * afterwards. Between the two, PlaceUnit fills the live unit table and publishes it, SampleFrame
 * runs the sampler over a test picture, and Channel and UniverseInUse read what that frame
 * produced. For tests over a real network, a node is opened inside a peer's namespace and an
 * outside recorder listens while frames are sampled. Everything works on the same globals, so a
 * world must be started before units are placed, and StartArtNetNodeInside is to be paired with
 * RestoreLoopbackOnly.
 */
#include "pixelmap_world.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "control/artnet.h"
#include "control/control_seams.h"
#include "control/dmx_registry.h"
#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "core/seam.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "engine/render.h"
#include "hud/kit/hud_tables.h"
#include "layers/geometry_fx.h"
#include "pixelmap/pixel_line_device.h"
#include "shell/startup.h"
#include "platform/net/netpolicy.h"
#include "support/olad_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace orvtest {

void StartPixelMapWorld(const std::filesystem::path& app, const std::string& settingsXml) {
    std::filesystem::create_directories(app / "Resources");
    // With no text given, a settings file already in the folder is kept, which is what lets a test
    // save, start again and read its own values back.
    if (!settingsXml.empty()) WriteFile(app / "RerIzizi__Settings.xml", settingsXml);
    UseFreshSettingsFolder(app, app / "Resources");
    // A start may follow another without a clear between them, so the registries are emptied here
    // before WireProgram fills them again.
    orv::ResetAllSeams();
    orv::ClearFrameSteps();
    orv::PanelKinds().Clear();
    orv::GeometryDrawRows().Clear();
    orv::HudWindowKinds().Clear();
    orv::ResetArtNetForTest();
    orv::ResetDMXInputRegistryForTest();
    orv::ResetDarerIzuzaForTest();
    orv::ResetPixelUnitKindsForTest();
    orv::SetNetworkInterfaceReader(nullptr);
    orv::ResetControlPanelRegistry();
    orv::InitDeviceList();
    // The program's registration.
    orv::WireProgram(orv::WiringOptions{false});
    // Start-up: the kind declares itself, the enable table counts it, its init runs, then the
    // devices load their settings.
    const orv::PanelKindRow* kind = orv::PanelKinds().Find(orv::kPanelPixelLine);
    if (kind) kind->make();
    orv::LoadControlPanelEnablePrefs();
    orv::OpenControlPanelWindows();
    orv::GetDevicesPreferences();
}

// Besides the resets a start makes, this drops the device list and the stored preferences, so the
// next test does not see the values of this one.
void ClearPixelMapWorld() {
    orv::ResetArtNetForTest();
    orv::ResetDMXInputRegistryForTest();
    orv::ResetDarerIzuzaForTest();
    orv::ResetPixelUnitKindsForTest();
    orv::SetNetworkInterfaceReader(nullptr);
    orv::ResetDeviceListForTests();
    orv::ResetControlPanelRegistry();
    orv::PanelKinds().Clear();
    orv::GeometryDrawRows().Clear();
    orv::HudWindowKinds().Clear();
    orv::ClearFrameSteps();
    orv::ResetAllSeams();
    orv::ResetPreferencesStore();
    orv::SetApplicationFolders("");
}

std::string SettingsWithIntegers(const std::vector<std::pair<std::string, long>>& keys) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    // Keys go in as they are, without XML escaping, so they must not contain characters such as &
    // or <.
    for (const auto& [key, value] : keys)
        xml += "\t<key>" + key + "</key>\n\t<integer>" + std::to_string(value) + "</integer>\n";
    return xml + "</dict>\n</plist>\n";
}

TestCanvas::TestCanvas() : pixels(static_cast<size_t>(orv::kDotmuraCanvasWidth) * orv::kDotmuraCanvasHeight) {
    // Pixels are stored row by row, at y * width + x, with 255 first and then red, green and blue.
    // Pixel (300, 10) gets 44, 10 and 54, since 300 and 310 wrap at 256.
    for (int y = 0; y < orv::kDotmuraCanvasHeight; ++y)
        for (int x = 0; x < orv::kDotmuraCanvasWidth; ++x)
            pixels[static_cast<size_t>(y) * orv::kDotmuraCanvasWidth + x] = {255, CodeR(x), CodeG(y),
                                                                               static_cast<uint8_t>((x + y) & 255)};
}

orv::PixelCanvas TestCanvas::canvas() const {
    orv::PixelCanvas c;
    // The canvas only points into this object's pixels, so the TestCanvas has to outlive it.
    c.pixels = pixels.data();
    return c;
}

void TestCanvas::Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    pixels[static_cast<size_t>(y) * orv::kDotmuraCanvasWidth + x] = {255, r, g, b};
}

orv::ONE_EDIT_PIXELUNIT& PlaceUnit(int slot, int32_t kind, int x, int y, int orientation, int universe, int channel) {
    orv::ONE_EDIT_PIXELUNIT& u = orv::TheDarerIzuza.units[slot];
    // Starts from an empty unit, so nothing of an earlier one in this slot remains.
    u = orv::ONE_EDIT_PIXELUNIT{};
    u.kind = kind;
    // The id is compared as well, so a row found for some other kind does not lend its size; the
    // counts then keep their defaults.
    if (const orv::PIXELUNIT_KIND* k = orv::FindUnitType(kind); k && k->id == kind) {
        u.xCount = static_cast<int16_t>(k->width);
        u.yCount = static_cast<int16_t>(k->height);
    }
    u.xStart = static_cast<int16_t>(x);
    u.yStart = static_cast<int16_t>(y);
    u.orientation = orientation;
    u.startUniverse = static_cast<int16_t>(universe);
    u.startChannel = static_cast<int16_t>(channel);
    u.unitID = static_cast<uint16_t>(slot + 1);
    // Comes last because the lookup is built from the fields above. A caller that moves the unit
    // through the returned reference has to rebuild it again.
    orv::ReInitialiseDevicePixelBufferLookup();
    return u;
}

void SampleFrame(const TestCanvas& canvas, int master) {
    orv::SampleAndSendDotmuraUniverses(*orv::GetDotmuraSnapshot(), canvas.canvas(), master);
}

// Universes lie one after another, 512 channels each, so channel 5 of universe 2 is at 1029.
uint8_t Channel(int u, int c) { return orv::GetDotmuraOutputBuffer()[static_cast<size_t>(u) * 512 + c]; }
bool UniverseInUse(int u) { return orv::GetDotmuraUniverseInUse()[u] != 0; }

namespace {
bool gPolicyChanged = false;
}

bool StartArtNetNodeInside(const OladPeer& peer) {
    const bool ok = peer.RunInside([&] {
        // The variable has to be gone before the policy is reloaded, and the policy reloaded
        // before the node opens its socket. The flag is set in between, so RestoreLoopbackOnly
        // works even if the node fails to open.
        unsetenv("ORVANETZ_LOOPBACK_ONLY");
        orv::platform::net::ReloadNetworkPolicy();
        gPolicyChanged = true;
        orv::SaveCStringPreferences(orv::kPrefsSettings, "Artnet/bindAddress", "0.0.0.0");
        orv::SaveCStringPreferences(orv::kPrefsSettings, "Artnet/broadcastAddress", "127.255.255.255");
        orv::SaveCStringPreferences(orv::kPrefsSettings, "Artnet/nodeAddress", "127.0.0.1");
        orv::SetArtNetPortForTest(orv::kArtNetPort, orv::kArtNetPort);
        orv::ArtNetStartupRemotePorts();
    });
    // RunInside succeeding is not enough, as the node may still have failed to bind.
    return ok && orv::GetArtNetNode() && orv::GetArtNetNode()->IsOpen();
}

void RestoreLoopbackOnly() {
    if (!gPolicyChanged) return;
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    orv::platform::net::ReloadNetworkPolicy();
    gPolicyChanged = false;
}

std::map<int, std::vector<int>> RecordUniverses(const OladPeer& peer, const std::filesystem::path& file,
                                                const std::string& universes, const TestCanvas& canvas, int seconds) {
    std::error_code ec;
    // An old recording must not be taken for the new one if the recorder writes nothing.
    std::filesystem::remove(file, ec);
    std::atomic<bool> done{false};
    int status = 0;
    std::string said;
    // RunProgram blocks until the recorder ends, so it gets its own thread while this one keeps
    // producing frames to record.
    std::thread recorder([&] {
        status = RunProgram(peer.InNs({"ola_recorder", "--record", file.string(), "--universes", universes,
                                       "--duration", std::to_string(seconds)}),
                            seconds + 3.0, &said);
        done.store(true);
    });
    // The recorder is cut off at seconds + 3 and the loop at seconds + 5, so frames normally last
    // as long as the recorder does.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 5);
    while (!done.load() && std::chrono::steady_clock::now() < end) {
        SampleFrame(canvas);  // one frame of the render task
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // `status` and `said` are plain variables written by the thread, so they may be read only
    // after the join.
    recorder.join();
    // A failing recorder says why, with olad's own log, in the test's output.
    if (status != 0)
        std::fprintf(stderr, "ola_recorder ended with %d:\n%s\nolad log:\n%s\n", status, said.c_str(), peer.log().c_str());
    // Lines "<universe> <v1>,<v2>,..." between delay lines.
    std::map<int, std::vector<int>> last;
    std::istringstream in(ReadFile(file));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int universe = -1;
        std::string values;
        // A delay line has a single number, so the second read fails and the line is skipped.
        if (!(words >> universe >> values) || values.find(',') == std::string::npos) continue;
        std::vector<int> v;
        std::istringstream list(values);
        for (std::string item; std::getline(list, item, ',');) v.push_back(std::atoi(item.c_str()));
        // Later lines replace earlier ones, so "1 10,20,30" leaves {10, 20, 30} for universe 1
        // unless another line for it follows. A universe that was never recorded has no entry.
        last[universe] = v;
    }
    return last;
}

}  // namespace orvtest
