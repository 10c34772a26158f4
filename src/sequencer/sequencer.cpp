/*
 * Connects the sequencer to the device framework, the application shell and the event loop by
 * filling in their tables of functions. RegisterSequencer builds the first two tables from
 * scratch, sets the play bar's clock, and extends the event loop's table. Small adapters stand in
 * where a function's signature does not match its table.
 */
#include "sequencer/sequencer.h"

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

// These adapters fit the signatures the tables expect: LoadShowAtStartup's int result is dropped,
// and ShutDownTheShow takes its saving code as uint32_t and has its answer narrowed to short.
void TSMenuCreateForStartup() { TSMenuCreate(); }
void LoadShowForStartup() { LoadShowAtStartup(); }
short ShutDownForQuit(unsigned long saving) { return static_cast<short>(ShutDownTheShow(static_cast<uint32_t>(saving))); }
void MakeCueListsWindowForStartup() { MakeStatusWindow(); }
short RegisterList(LINKEDLIST* list) { return RegisterLoadSaveDataList(list); }

}  // namespace

void RegisterSequencer() {
    SequencerServices services{};
    services.PlayBarTick = PlayBarTick;
    services.GetRealRecordTime = GetRealRecordTime;
    services.GetAbsoluteTime = GetAbsoluteTime;
    services.RegisterLoadSaveDataList = RegisterList;
    services.TSMenuCreate = TSMenuCreateForStartup;
    gSequencerServices.Install(services);

    SequencerStartupServices startup{};
    startup.CreateCueManagementBuffers = CreateCueManagementBuffers;
    startup.MakeCueListsWindow = MakeCueListsWindowForStartup;
    startup.TSMenuCreate = TSMenuCreateForStartup;
    startup.LoadShowAtStartup = LoadShowForStartup;
    startup.ShutDownTheShow = ShutDownForQuit;
    gSequencerStartupServices.Install(startup);

    // The machine's own clock is the wall clock of the play bar (tests give their own).
    SetSequencerSystemClock(SequencerSystemClock{});

    // The interface timer's work; other entries of the event loop's seam stay as installed.
    EventLoopServices loop = gEventLoopServices.get();
    // loop is a copy, so nothing changes for the event loop until Install hands the whole table
    // back.
    loop.WriteOutTicks = WriteOutTicks;
    loop.CueWindowThread = CueWindowThread;
    gEventLoopServices.Install(loop);
}

}  // namespace orv
