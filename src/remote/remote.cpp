#include "remote/remote.h"

#include <cstdio>

#include "devices/framework/net/bonjour.h"
#include "library/library_seams.h"
#include "remote/machine.h"
#include "remote/remote_seams.h"
#include "remote/web_remote.h"
#include "sequencer/engine.h"
#include "shell/startup.h"

namespace orv {
namespace {

void NoRelayCommand(int16_t) {}
void NoRelayPreset(int32_t, int32_t, int32_t) {}
void NoPixelMap(int16_t, uint8_t) {}
void NoEdgeBlend(int16_t, int16_t, int16_t) {}
void NoVideoInput(int16_t, int16_t) {}
void NoAction() {}
long NoXmlMessages(short, APP_PREFS_FILES*) { return 0; }

void MakeMachinePanel() { MakeOrvaneControlWindow(); }
void MakeWebPanel() { MakeWebRemote2ControlWindow(); }
void QueuePresetForOthers(int32_t preset, int32_t v2, int32_t v3) {
    gRemoteRelayServices->OrvaneMachineQueueUpPresetCommand(preset, v2, v3);
}

void MachineNameForDiscovery(char* text, int size) {
    if (text && size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", GetOrvaneName().c_str());
}

bool PresetShowCue(const char* text) { return OrvanePresetSearchAllTracksForShowCueAndPlay(text) != 0; }

}  // namespace

ServiceSeam<RemoteRelayServices> gRemoteRelayServices("IP remote relay", RemoteRelayServices{NoRelayCommand, NoRelayPreset});
ServiceSeam<MachineCommandServices> gMachineCommandServices(
    "machine commands: pixel mapping, edge blends, video inputs",
    MachineCommandServices{NoPixelMap, NoEdgeBlend, NoVideoInput, NoAction, NoAction});
ServiceSeam<MachineSettingsServices> gMachineSettingsServices(
    "machine settings: media file settings, exact maps, shaders, network servers, hardware monitor",
    MachineSettingsServices{NoAction, NoAction, NoXmlMessages, NoXmlMessages, NoAction, NoAction, NoAction, NoAction,
                            NoAction, NoAction, NoAction});

void RegisterRemote() {
    RemoteStartupServices startup{};
    startup.MakeOrvaneControlWindow = MakeMachinePanel;
    startup.MakeWebRemote2ControlWindow = MakeWebPanel;
    gRemoteStartupServices.Install(startup);

    LibraryRemoteServices settings{};
    settings.isRemotePresetSendEnabled = isRemotePresetSendEnabled;
    settings.isRemotePresetAcceptEnabled = isRemotePresetAcceptEnabled;
    settings.OrvaneMachineQueueUpPresetCommand = QueuePresetForOthers;
    gLibraryRemoteServices.Install(settings);

    BonjourRemoteServices discovery{};
    discovery.GetOrvaneName = MachineNameForDiscovery;
    gBonjourRemoteServices.Install(discovery);

    LibrarySequencerServices cues{};
    cues.OrvanePresetSearchAllTracksForShowCueAndPlay = PresetShowCue;
    gLibrarySequencerServices.Install(cues);
}

}  // namespace orv
