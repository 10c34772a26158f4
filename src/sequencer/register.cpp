#include "sequencer/register.h"

#include "core/seam.h"
#include "devices/framework/services.h"
#include "shell/eventloop.h"
#include "shell/startup.h"
#include "sequencer/cue_searches.h"
#include "sequencer/engine.h"
#include "sequencer/internal_device.h"
#include "sequencer/key_patches.h"
#include "shell/keyboard.h"
#include "sequencer/noteoff.h"
#include "sequencer/playbar.h"
#include "sequencer/seams.h"
#include "sequencer/show.h"
#include "sequencer/showfile.h"
#include "sequencer/tracklist.h"

namespace orv {
namespace {

void TSMenuCreateForStartup() { TSMenuCreate(); }
void LoadShowForStartup() { LoadShowAtStartup(); }
short ShutDownForQuit(unsigned long saving) { return static_cast<short>(ShutDownTheShow(static_cast<uint32_t>(saving))); }
void MakeCueListsWindowForStartup() { MakeStatusWindow(); }
void MakeKeyboardControlWindowForStartup() { MakeKeyboardControlWindow(); }
short SelectedCuesChange(short change, short device, long value) {
    return SearchAllSelectedCuesCurrentSeq(change, device, value, nullptr);
}
short RegisterList(LINKEDLIST* list) { return RegisterLoadSaveDataList(list); }

void FillShellSeams() {
    SeamFiller fill(Subsystem::Sequencer);
    SequencerStartupSeam& startup = SequencerStartup();
    fill(startup.CreateCueManagementBuffers, &CreateCueManagementBuffers);
    fill(startup.TSMenuCreate, &TSMenuCreateForStartup);
    fill(startup.LoadShowAtStartup, &LoadShowForStartup);
    fill(startup.ShutDownTheShow, &ShutDownForQuit);
    RegisterPanelKind(kPanelCueLists, &MakeCueListsWindowForStartup, Subsystem::Sequencer);
    RegisterPanelKind(kPanelKeyboardControl, &MakeKeyboardControlWindowForStartup, Subsystem::Sequencer);
    // The computer keyboard fires the selected key patch's cues.
    fill(KeyHooks().QuorlaPresetButton, &KeyboardPressFromScanCode);

    // The interface timer's work.
    fill(EventLoopWork().WriteOutTicks, &WriteOutTicks);
    fill(EventLoopWork().CueWindowThread, &CueWindowThread);
}

void FillDeviceFrameworkSeams() {
    SeamFiller fill(Subsystem::Sequencer);
    SequencerServicesSeam& services = SequencerServices();
    fill(services.PlayBarTick, &PlayBarTick);
    fill(services.GetRealRecordTime, &GetRealRecordTime);
    fill(services.GetAbsoluteTime, &GetAbsoluteTime);
    fill(services.InitInternalDevice, &InitInternalDevice);
    fill(services.SearchAllSelectedCuesCurrentSeq, &SelectedCuesChange);
    fill(services.RegisterLoadSaveDataList, &RegisterList);
    fill(services.TSMenuCreate, &TSMenuCreateForStartup);
}

// The sequencer's own dialog table: the shell below it has the save-before-closing question;
// the other dialogs (alerts, confirmations, file choosers) have no window yet and keep their
// defaults. The table stays a seam so that a test can answer the dialogs in a user's place.
void FillSequencerSeams() {
    SeamFiller fill(Subsystem::Sequencer);
    fill(DialogSeam().ShutDownDialogue, &ShutDownDialogueItem);
}

}  // namespace

void RegisterSequencer() {
    FillDeviceFrameworkSeams();
    FillShellSeams();
    FillSequencerSeams();
}

}  // namespace orv
