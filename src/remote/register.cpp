#include "remote/register.h"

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

void MakeMachinePanel() { MakeOrvaneControlWindow(); }
void MakeWebPanel() { MakeWebRemote2ControlWindow(); }
void QueuePresetForOthers(int32_t preset, int32_t v2, int32_t v3) {
    gRemoteRelayServices->OrvaneMachineQueueUpPresetCommand(preset, v2, v3);
}

void MachineNameForDiscovery(char* text, int size) {
    if (text && size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", GetOrvaneName().c_str());
}

bool PresetShowCue(const char* text) { return OrvanePresetSearchAllTracksForShowCueAndPlay(text) != 0; }

void FillShellSeams() {
    RegisterPanelKind(kPanelOrvaneControl, &MakeMachinePanel, Subsystem::Remote);
    RegisterPanelKind(kPanelWebRemote2, &MakeWebPanel, Subsystem::Remote);
}

void FillDeviceFrameworkSeams() {
    SeamFiller fill(Subsystem::Remote);
    fill(BonjourRemote().GetOrvaneName, &MachineNameForDiscovery);
}

void FillLibrarySeams() {
    LibraryRemoteServices settings{};
    settings.isRemotePresetSendEnabled = isRemotePresetSendEnabled;
    settings.isRemotePresetAcceptEnabled = isRemotePresetAcceptEnabled;
    settings.OrvaneMachineQueueUpPresetCommand = QueuePresetForOthers;
    gLibraryRemoteServices.Install(settings);

    LibrarySequencerServices cues{};
    cues.OrvanePresetSearchAllTracksForShowCueAndPlay = PresetShowCue;
    gLibrarySequencerServices.Install(cues);
}

}  // namespace

void RegisterRemote() {
    FillShellSeams();
    FillDeviceFrameworkSeams();
    FillLibrarySeams();
}

}  // namespace orv
