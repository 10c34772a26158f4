/*
 * Registers two fake control devices and logs the cues they are sent, each with the number of the
 * play-bar tick that sent it. SetUp installs the devices, empties the sequencer's shared state and
 * zeroes the log; a test then adds cues, calls Tick and reads the log through TheRecorder. The log
 * is one object shared by the whole process, so its own mutex guards it and SetUp has to clear it
 * between tests.
 */
#include "seq_fixture.h"

namespace seqtest {
namespace {

short RecordOut(THE_SEQ_CUE* cue) {
    Recorder& r = TheRecorder();
    std::lock_guard<std::mutex> g(r.lock);
    r.fired.push_back({cue->DeviceType, cue->Command, cue->Data1, r.tick});
    return 1;
}

short RepositionOut(THE_SEQ_CUE* cue) {
    RecordOut(cue);
    return 0;
}

char* Name(THE_SEQ_CUE*, char* buffer) {
    std::strcpy(buffer, "Recorder");
    return buffer;
}

}  // namespace

Recorder& TheRecorder() {
    static Recorder r;
    return r;
}

void InstallTestDevices() {
    InitDeviceList();  // an empty table: no device of an earlier test stays registered
    CONTROL_DEVICE record{};
    record.ControlOut = RecordOut;
    record.DeviceString = Name;
    record.CommandString = Name;
    record.commandCount = 2;
    RegisterDevice(kRecorder, &record, 0);
    CONTROL_DEVICE repositioner{};
    repositioner.ControlOut = RepositionOut;
    repositioner.commandCount = 2;
    RegisterDevice(kRepositioner, &repositioner, 0);
}

THE_SEQ_CUE MakeCue(long ticks, short id, short device) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = device;
    cue.Command = 1;
    cue.Data1 = id;
    cue.CueStart = TicksToTime(ticks);
    return cue;
}

void AddCue(TRACK_DEF* list, const THE_SEQ_CUE& cue) {
    SeqLock lock(SequencerMutex());
    ASSERT_EQ(AddNode(0, 1, list->Cues, &cue), 1);
}

void Tick(int n) {
    for (int i = 0; i < n; ++i) {
        {
            // Counting comes before the play-bar tick, so a cue sent by the first tick is logged
            // with 1. The inner scope drops the lock first, because RecordOut takes the same
            // non-recursive mutex from inside PlayBarTick and would deadlock.
            std::lock_guard<std::mutex> g(TheRecorder().lock);
            ++TheRecorder().tick;
        }
        PlayBarTick();
    }
}

void SequencerTest::SetUp() {
    InstallTestDevices();
    ResetSequencerSeams();
    CreateCueManagementBuffers();
    ClearCueQueuesForTests();
    ClearNoteListsForTests();
    ClearTrackListForTests();
    ResetPlayBarForTests();
    ResetShowStateForTests();
    ClearLoadSaveListForTests();
    TheRecorder().Clear();
    TheRecorder().tick = 0;
}

void SequencerTest::TearDown() {
    ClearTrackListForTests();
    ClearNoteListsForTests();
    ClearCueQueuesForTests();
    ClearLoadSaveListForTests();
    ResetSequencerSeams();
    ResetShowStateForTests();
}

TRACK_DEF* SequencerTest::NewList(const char* name) {
    TRACK_DEF* list = CreateTrack(0, name);
    EXPECT_NE(list, nullptr);
    return list;
}

}  // namespace seqtest
