#include "sequencer/register.h"

#include "core/seam.h"
#include "devices/framework/services.h"
#include "shell/eventloop.h"
#include "shell/startup.h"
#include "sequencer/engine.h"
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
short RegisterList(LINKEDLIST* list) { return RegisterLoadSaveDataList(list); }

void FillDeviceFrameworkSeams() {
    SequencerServices services{};
    services.PlayBarTick = PlayBarTick;
    services.GetRealRecordTime = GetRealRecordTime;
    services.GetAbsoluteTime = GetAbsoluteTime;
    services.RegisterLoadSaveDataList = RegisterList;
    services.TSMenuCreate = TSMenuCreateForStartup;
    gSequencerServices.Install(services);
}

void FillShellSeams() {
    SequencerStartupServices startup{};
    startup.CreateCueManagementBuffers = CreateCueManagementBuffers;
    startup.MakeCueListsWindow = MakeCueListsWindowForStartup;
    startup.TSMenuCreate = TSMenuCreateForStartup;
    startup.LoadShowAtStartup = LoadShowForStartup;
    startup.ShutDownTheShow = ShutDownForQuit;
    gSequencerStartupServices.Install(startup);

    // The interface timer's work; other entries of the event loop's seam stay as installed.
    EventLoopServices loop = gEventLoopServices.get();
    loop.WriteOutTicks = WriteOutTicks;
    loop.CueWindowThread = CueWindowThread;
    gEventLoopServices.Install(loop);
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
