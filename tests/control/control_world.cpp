/*
 * Brings the process-wide state behind the control tests to a known start and takes it down again.
 * The reset points the settings at a fresh folder and empties the seams and registries first, so
 * that the registrations after it begin from nothing, and sizes the input slots last. The other
 * two functions open the Art-Net node inside a peer's network namespace and put the loopback-only
 * policy back.
 */
#include "control_world.h"

#include <cstdlib>

#include "control/artnet.h"
#include "core/prefs.h"
#include "platform/net/netpolicy.h"
#include "support/olad_peer.h"
#include "control/control_seams.h"
#include "control/dmx_input_device.h"
#include "control/dmx_registry.h"
#include "control/register.h"
#include "control/usb_dmx.h"
#include "devices/framework/device_table.h"
#include "support/engine_test_support.h"
#include "engine/media_server_device.h"
#include "engine/seams.h"
#include "remote/register.h"
#include "remote/web_panels.h"
#include "support/settings_folder.h"

namespace orvtest {

void ResetControlWorld(const std::filesystem::path& app, int16_t dmxInputs) {
    UseFreshSettingsFolder(app, app);
    ResetEngineState();
    orv::ResetControlSeams();
    orv::ResetArtNetForTest();
    orv::ResetDMXInputRegistryForTest();
    orv::ClearWebMetaCommandsForTests();
    // The program's registration: the web server writes the inputs' web panels.
    orv::RegisterControl();
    orv::RegisterRemote();
    orv::InitDeviceList();
    orv::CONTROL_DEVICE layer{};
    // GetDeviceInfoFromIndex accepts a personality only when its owner is in the device table, so
    // type 60 is entered here with a zeroed record.
    orv::RegisterDevice(60, &layer, 0);
    orv::SetNumOrvInstances(32);  // layer panels: the unit count of the layer personalities
    orv::RegisterOrvaneIIIDMXInput();
    orv::SetNumDMXInputsForTest(dmxInputs);
}

void ClearControlWorld() {
    orv::ShutdownOIB();
    orv::ResetArtNetForTest();
    orv::SetNumDMXInputsForTest(0);
    orv::SetNumOrvInstances(0);
    orv::ResetDMXInputRegistryForTest();
    orv::ResetDeviceListForTests();
    orv::ResetControlSeams();
    orv::ResetEngineSeams();
    orv::ClearWebMetaCommandsForTests();
    orv::ResetPreferencesStore();
    orv::SetApplicationFolders("");
}

bool StartArtNetNodeInside(const OladPeer& peer) {
    const bool ok = peer.RunInside([] {
        unsetenv("ORVANETZ_LOOPBACK_ONLY");
        orv::platform::net::ReloadNetworkPolicy();
        orv::SaveCStringPreferences(orv::kPrefsSettings, "Artnet/bindAddress", "0.0.0.0");
        orv::SaveCStringPreferences(orv::kPrefsSettings, "Artnet/broadcastAddress", "127.255.255.255");
        orv::SaveCStringPreferences(orv::kPrefsSettings, "Artnet/nodeAddress", "127.0.0.1");
        orv::SetArtNetPortForTest(orv::kArtNetPort, orv::kArtNetPort);
        orv::InitialiseArtNet();
        orv::ArtNetStartupRemotePorts();
    });
    // Success inside the namespace is not enough: the node must exist and be open. The pointer
    // test stands first so that a missing node is not dereferenced.
    return ok && orv::GetArtNetNode() && orv::GetArtNetNode()->IsOpen();
}

void RestoreLoopbackOnly() {
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    orv::platform::net::ReloadNetworkPolicy();
}

}  // namespace orvtest
