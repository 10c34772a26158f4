// The input queues of the sequencer and the insertion of cues into cue lists.
#include "sequencer/queues.h"

#include <atomic>
#include <mutex>

#include "core/lists.h"
#include "core/pools.h"
#include "devices/framework/settings.h"
#include "sequencer/framework_glue.h"
#include "sequencer/cueline.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/playbar.h"
#include "sequencer/seams.h"
#include "sequencer/tracklist.h"

namespace orv {
namespace {

// A ring of cues with a bound on waiting cues. The ring itself copies records under its own
// lock; the bound check and the write are made one step here so that producers on several
// threads cannot together overrun the ring (which would lose every waiting cue).
struct CueRing {
    CIRCULAR_QUEUE ring{kCueQueueCapacity, static_cast<int32_t>(sizeof(THE_SEQ_CUE))};
    // Held by whatever creates, fills or clears the ring, but not by Take. A take that slips in
    // between the count check and the write only lowers the count, so the bound still holds.
    std::mutex producers;
};

CueRing ControlPanelOutputBuffer;
CueRing BrixRemoteOutputBuffer;
CueRing ProcessedCueBuffer;
CueRing KeyboardKeysOutputBuffer;

// One total for all four rings. Each ring has its own mutex, so two producers can count at the
// same moment and the counter has to be atomic.
std::atomic<uint64_t> gRefusals{0};
// Holds a mode of InsertCueIntoCueList. The starting value 0 matches none of its cases, so nothing
// is inserted until a mode is chosen.
int16_t TrackInsertMode = 0;
bool gShowTimePending = false;

int Put(CueRing& q, const THE_SEQ_CUE* cue) {
    if (cue == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(q.producers);
    // Repeated on every put so that a producer may run before InitProcessedCueBuffer.
    InitQueue(&q.ring);
    // The ring reads as empty once it is a whole ring ahead, so at most capacity - 1 cues wait.
    if (GetQueueCount(&q.ring) >= static_cast<uint32_t>(kCueQueueCapacity - 1)) {
        // With a capacity of 400, a cue that finds 398 waiting becomes the 399th, and one that
        // finds 399 waiting is refused.
        gRefusals.fetch_add(1);
        return 0;
    }
    Queue(&q.ring, cue);
    return 1;
}

bool Take(CueRing& q, THE_SEQ_CUE* out) { return DeQueue(&q.ring, out) != 0; }

// Until the cue-list window answers, the cues' own selection marks are the selection.
LISTNODE* FirstMarkedCue(TRACK_DEF* list) {
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
        if ((NodeCue(n)->Flags & kCueSelected) != 0)
            return n;
    return nullptr;
}

// Adds a deep copy of `cue` after `after` (at the head when null). True when added.
bool AddCueAfter(TRACK_DEF* list, THE_SEQ_CUE* cue, LISTNODE* after) {
    return AddNode(2, 1, list->Cues, cue, after) != 0;
}

}  // namespace

void InitProcessedCueBuffer() {
    for (CueRing* q : {&ControlPanelOutputBuffer, &BrixRemoteOutputBuffer, &ProcessedCueBuffer,
                       &KeyboardKeysOutputBuffer}) {
        std::lock_guard<std::mutex> guard(q->producers);
        InitQueue(&q->ring);
    }
}

int PutCueInControlPanelOutputBuffer(const THE_SEQ_CUE* cue) { return Put(ControlPanelOutputBuffer, cue); }
int PutCueInBrixRemoteOutputBuffer(const THE_SEQ_CUE* cue) { return Put(BrixRemoteOutputBuffer, cue); }
int PutCueInProcessedCueBuffer(const THE_SEQ_CUE* cue) { return Put(ProcessedCueBuffer, cue); }

// Stamps the record time into the caller's cue, then queues it twice: the panel ring makes the
// tick fire it, the keyboard ring makes the main thread record it. The result speaks for the first
// ring only; a refusal by the second shows only in CueQueueRefusals.
int PutKeyInKeyboardInputBuffer(THE_SEQ_CUE* cue) {
    if (cue == nullptr)
        return 0;
    GetRealRecordTime(&cue->CueStart);
    const int queued = Put(ControlPanelOutputBuffer, cue);
    Put(KeyboardKeysOutputBuffer, cue);
    return queued;
}

// Queues the cue for firing and records it at once on the calling thread. The queue's answer is
// not used, so a cue refused by a full ring can still be recorded.
void ControlPanelButtonPress(THE_SEQ_CUE* cue) {
    if (cue == nullptr)
        return;
    PutCueInControlPanelOutputBuffer(cue);
    CueInputToCurrentCueList(kSourcePanel, cue);
}

void ControlPanelButtonPressAlwaysEcho(THE_SEQ_CUE* cue) { ControlPanelButtonPress(cue); }

void ControlPanelButtonPressSeqCue(int16_t device, int16_t unit, int16_t command, int16_t data1, int16_t data2) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = device;
    cue.DeviceID = unit;
    cue.Command = command;
    cue.Data1 = data1;
    cue.Data2 = data2;
    ControlPanelButtonPress(&cue);
}

uint64_t CueQueueRefusals() { return gRefusals.load(); }

void ClearCueQueuesForTests() {
    for (CueRing* q : {&ControlPanelOutputBuffer, &BrixRemoteOutputBuffer, &ProcessedCueBuffer,
                       &KeyboardKeysOutputBuffer}) {
        std::lock_guard<std::mutex> guard(q->producers);
        // The ring has to exist before it can be cleared, and a test may call this before anything
        // was queued.
        InitQueue(&q->ring);
        ClearQueue(&q->ring);
    }
    gRefusals.store(0);
}

// ---------------------------------------------------------------------------------------------
// Drains

void ReadMidiInputConvertToCues() {
    MIDICOMMAND message{};
    while (ReadMidiInBuffer(&message) != 0) {
        // A fresh cue for each message, so no field of one message carries over into the next.
        THE_SEQ_CUE cue{};
        if (SeqNewMidiInputProcess(&message, &cue) != 0)
            PutCueInProcessedCueBuffer(&cue);
    }
    ReadSerialInputToCues();
    THE_SEQ_CUE cue{};
    // The panel ring is emptied before the remote ring is looked at, so waiting panel cues fire
    // first. Each loop runs until its ring is empty, including cues queued while it runs.
    while (Take(ControlPanelOutputBuffer, &cue))
        ProcessSequencerOutputWithJumps(nullptr, &cue);
    while (Take(BrixRemoteOutputBuffer, &cue))
        ProcessSequencerOutputWithJumps(nullptr, &cue);
}

int DoMidiInputProcessing() {
    THE_SEQ_CUE cue{};
    while (Take(ProcessedCueBuffer, &cue)) {
        if ((cue.Flags & kCueFromInput) != 0) {
            // Cleared before the cue is inserted, so the recorded copy does not carry the input
            // flag.
            cue.Flags &= static_cast<uint16_t>(~kCueFromInput);
            GetEditType(4, &cue, nullptr);
        }
        CueInputToCurrentCueList(kSourceInput, &cue);
        SeqCaptureDecodedCue(&cue);
    }
    // These presses were also put in the panel ring, which fires them; here they are only
    // recorded.
    while (Take(KeyboardKeysOutputBuffer, &cue)) {
        CueInputToCurrentCueList(kSourceKeyPatch, &cue);
        SeqCaptureDecodedCue(&cue);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Recording and insertion

void CueInputToCurrentCueList(int16_t source, THE_SEQ_CUE* cue) {
    if (cue == nullptr)
        return;
    // InsertCueIntoCueList and ShowTime take the same mutex again further down this call, so it
    // must allow repeated locking by one thread.
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = GetCurrentCueListTrack();
    if (list == nullptr)
        return;
    // Mode 100 inserts at the list's running position. Mode 0 makes InsertCueIntoCueList return
    // without adding, so a list that is not recording stays unchanged.
    int16_t mode = list->PlayingState == kTrackRecording ? 100 : 0;
    if (GetEditType(6, cue, nullptr) != 0)
        mode = 0;
    InsertCueIntoCueList(mode, source, list, cue);
}

// Places a copy of the cue by mode: 1 after the selected cue, 2 before it, 3 at the end, 4 and 100
// by time. In an absolute list the start is a position in time; in a relative list it is a wait,
// so cues placed by position get zero there.
void InsertCueIntoCueList(int16_t mode, int16_t source, TRACK_DEF* list, THE_SEQ_CUE* cue) {
    if (list == nullptr || cue == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    if (list->Cues == nullptr)
        return;
    const bool relative = GetIsTrackRelative(list);
    const ENCODED_SMPTE_FRAME zero{};
    // The copy that goes into the list; the caller's cue is left as it was.
    THE_SEQ_CUE incoming = *cue;
    bool added = false;
    switch (mode) {
        case 1:
        case 2: {
            LISTNODE* selected = CueViewSeam().FirstSelectedCue(list);
            if (selected != nullptr) {
                // Taking the neighbour's start keeps an absolute list in time order: beside a cue
                // at 10 seconds, the new one also starts at 10 seconds.
                incoming.CueStart = relative ? zero : NodeCue(selected)->CueStart;
                // For mode 2 with the first cue selected there is no prior node, and the null
                // result puts the new cue at the head.
                LISTNODE* after = mode == 1 ? selected : GetPriorNode(selected);
                added = AddCueAfter(list, &incoming, after);
            } else if (GetLinkedListElementCount(list->Cues) == 0) {
                // An empty list has no neighbour to take a time from, so the cue keeps its own
                // start.
                added = AddCueAfter(list, &incoming, nullptr);
            } else if (source == kSourceDrop) {
                // Without a selection only a dropped cue is added, at the end. From other sources
                // nothing is added and no redraw is requested.
                LISTNODE* last = GetLastNode(list->Cues);
                incoming.CueStart = relative ? zero : NodeCue(last)->CueStart;
                added = AddCueAfter(list, &incoming, last);
            }
            break;
        }
        case 3: {
            LISTNODE* last = GetLastNode(list->Cues);
            if (last != nullptr)
                incoming.CueStart = relative ? zero : NodeCue(last)->CueStart;
            else if (relative)
                incoming.CueStart = zero;
            added = AddCueAfter(list, &incoming, last);
            break;
        }
        case 4:
        case 100: {
            if (source == kSourcePanel)
                incoming.CueStart = list->CurrentTime;
            if (!relative) {
                added = AddNode(0, 1, list->Cues, &incoming) != 0;
            } else if (list->NextCue != nullptr) {
                // CurrentTime is used as the wait since the previous cue. It must be copied before
                // it is zeroed: a cue recorded after 3 seconds gets a start of 3 seconds, and one
                // recorded 2 seconds later gets 2.
                incoming.CueStart = list->CurrentTime;
                list->CurrentTime = zero;
                added = AddCueAfter(list, &incoming, GetPriorNode(list->NextCue));
            } else if (GetLinkedListElementCount(list->Cues) > 0) {
                incoming.CueStart = list->CurrentTime;
                list->CurrentTime = zero;
                added = AddCueAfter(list, &incoming, GetLastNode(list->Cues));
            } else {
                // The first cue of a relative list has nothing to wait for, so the time run so far
                // is dropped.
                list->CurrentTime = zero;
                incoming.CueStart = zero;
                added = AddCueAfter(list, &incoming, nullptr);
            }
            break;
        }
        default:
            return;
    }
    if (added)
        ShowTime(1);
}

// Marks the caller's own cue as selected, so the inserted copy arrives selected. Mode 0 stands for
// the mode set with SetTrackInsertMode.
int CueInputAfterDrag(THE_SEQ_CUE* cue, int16_t mode) {
    if (cue == nullptr)
        return 0;
    cue->Flags |= kCueSelected;
    if (mode == 0)
        mode = TrackInsertMode;
    InsertCueIntoCueList(mode, kSourceDrop, GetCurrentCueListTrack(), cue);
    return 0;
}

// Items count from 1 and modes from 0, so item 4 sets mode 3. Answers the new mode when it changed
// and 0 when it did not; a change to mode 0 also answers 0.
int16_t SetTrackInsertMode(int16_t item) {
    SeqLock lock(SequencerMutex());
    const auto mode = static_cast<int16_t>(item - 1);
    if (mode != TrackInsertMode) {
        TrackInsertMode = mode;
        return mode;
    }
    return 0;
}

int16_t GetTrackInsertMode() {
    SeqLock lock(SequencerMutex());
    return TrackInsertMode;
}

// FirstMarkedCue is the default, so insertion beside a selection works before a window fills the
// seam.
SequencerCueViewSeam::SequencerCueViewSeam()
    : SeamTable("SequencerCueView", Subsystem::Sequencer), FirstSelectedCue{this, "FirstSelectedCue", &FirstMarkedCue} {}

namespace {
SequencerCueViewSeam gCueViewSeam;
}  // namespace
SequencerCueViewSeam& CueViewSeam() { return gCueViewSeam; }

// ---------------------------------------------------------------------------------------------
// Display requests and undo

namespace {

// Brings the list's last added cue into view: when it is not among the shown rows it becomes
// the top row.
void BringLastAddedCueIntoView(TRACK_DEF* list) {
    int16_t row = 0;
    if (list->Cues != nullptr && list->Cues->lastAdded != nullptr)
        FindNodeForDisplay(2, list->Cues, list->Cues->lastAdded, CueViewSeam().VisibleRows(list), &row);
}

// Keeps the playing list's next cue in view.
void FollowPlayback(TRACK_DEF* list) {
    const SequencerCueViewSeam& view = CueViewSeam();
    // MarkedCue remembers the cue last followed, so the list scrolls only when the next cue has
    // changed.
    if (list->NextCue != list->MarkedCue && list->Cues != nullptr) {
        const int16_t rows = view.VisibleRows(list);
        int16_t row = 0;
        if (FindNodeForDisplay(2, list->Cues, list->NextCue, rows, &row) != 0) {
            if (row != 0)
                view.RedrawView(list);  // it became the top row
        } else if (row > 2 && CueListScrolling(2) != 0) {
            // Scrolls just far enough to bring the cue to row 2: from row 5 it moves by 3.
            const int16_t by = static_cast<int16_t>(row - 2);
            const int16_t top = FindElementTopRowIndex(list->Cues);
            if (CueListScrolling(1) != 0) {
                ScrollLinkedList(false, list->Cues, top, rows, by);
                view.ScrollView(list, by);
            } else {
                for (int16_t i = 0; i < by; ++i) {
                    // The top row is read again on each pass because the previous step moved it.
                    ScrollLinkedList(false, list->Cues, FindElementTopRowIndex(list->Cues), rows, 1);
                    view.ScrollView(list, 1);
                }
            }
        }
        list->MarkedCue = list->NextCue;
    }
    view.MoveMarker(list, list->NextCue);
}

}  // namespace

// Op 1 only notes that a redraw is due, and op 2 carries it out. Several cues added between two
// calls of op 2 thus cost one redraw, and the thread that inserts does not draw.
void ShowTime(int16_t op) {
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = GetCurrentCueListTrack();
    if (list == nullptr)
        return;
    const SequencerCueViewSeam& view = CueViewSeam();
    switch (op) {
        case 1:
            gShowTimePending = true;
            break;
        case 2:
            if (gShowTimePending) {
                gShowTimePending = false;
                BringLastAddedCueIntoView(list);
                view.RedrawView(list);
                view.RedrawTimeline(2);
            }
            break;
        case 3:
            CueListFindCue(0, list, &list->CurrentTime);
            view.RedrawView(list);
            view.RedrawTimeline(2);
            break;
        case 4:
            FollowPlayback(list);
            break;
        case 5:
            view.RedrawTimeline(2);
            break;
        case 6:
            BringLastAddedCueIntoView(list);
            view.RedrawView(list);
            break;
        default:
            break;
    }
}

// Works on bits that may be combined: 8 swaps start and undo times, 1 forgets the marks, 2
// remembers the selected cues' starts, 4 refreshes the display. Each cue takes them in the order
// 8, 1, 2, so flags 3 replaces the old marks with new ones.
void MainCueListUndo(long flags) {
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = GetCurrentCueListTrack();
    if (list == nullptr)
        return;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) {
        THE_SEQ_CUE* cue = NodeCue(n);
        if ((flags & 8) != 0 && cue->UndoMark == 1) {
            // A swap rather than a copy, so a second call with 8 redoes the change: start 7 and
            // undo 10 become start 10 and undo 7, then back again.
            const ENCODED_SMPTE_FRAME t = cue->CueStart;
            cue->CueStart = cue->UndoTime;
            cue->UndoTime = t;
        }
        if ((flags & 1) != 0)
            cue->UndoMark = 0;
        if ((flags & 2) != 0 && (cue->Flags & kCueSelected) != 0) {
            cue->UndoTime = cue->CueStart;
            cue->UndoMark = 1;
        }
    }
    if ((flags & 4) != 0)
        ShowTime(3);
}

void SortCurrentTrack() {
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = GetCurrentCueListTrack();
    // In a relative list the order itself is the sequence and the starts are waits, so sorting by
    // start would scramble it.
    if (list != nullptr && !GetIsTrackRelative(list))
        ResortLinkedList(list->Cues);
}

int16_t SortCurrentTrackSelectedCues() {
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = GetCurrentCueListTrack();
    if (list == nullptr || GetIsTrackRelative(list))
        return 0;
    int selected = 0;
    LISTNODE* only = nullptr;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
        if ((NodeCue(n)->Flags & kCueSelected) != 0) {
            ++selected;
            // Ends up as the last selected cue, and is used only when the count is exactly one.
            only = n;
        }
    if (selected == 0)
        return 0;
    if (selected == 1)
        return ResortListNode(list->Cues, only) ? 1 : 4;
    ResortLinkedList(list->Cues);
    return 1;
}

}  // namespace orv
