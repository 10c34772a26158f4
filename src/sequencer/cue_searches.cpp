/*
 * Walks the cues of the show with a callback or a simple change, under the sequencer's lock, and
 * builds the cues that drags and go-to requests carry. StepSelectedCueStarts is a search with
 * change 32 and gets its sorting from there. A button drag runs MakeButtonDragCue first and then
 * SetUpDraggingTheSeqCue, which keeps a deep copy in one shared slot that DraggedCue reads.
 * FireGotoCue queues an internal cue whose label text stays in a static string.
 */
#include "sequencer/cue_searches.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/util.h"
#include "sequencer/cueline.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/internal_device.h"
#include "sequencer/key_patches.h"
#include "sequencer/queues.h"
#include "sequencer/seams.h"
#include "sequencer/tracklist.h"
#include "shell/keyboard.h"

namespace orv {
namespace {

// The cue of the drag in progress, with texts of its own.
THE_SEQ_CUE TheCueCopy{};
bool gHaveCopy = false;

// Frees the texts only when a copy was made, then empties the slot so that no freed pointer stays
// in it.
void FreeCopy() {
    if (gHaveCopy)
        DeleteTheSeqCue(&TheCueCopy);
    TheCueCopy = THE_SEQ_CUE{};
    gHaveCopy = false;
}

}  // namespace

int16_t SearchEveryCueList(CueTest fn) {
    if (fn == nullptr)
        return 0;
    SeqLock lock(SequencerMutex());
    int16_t any = 0;
    // The walk goes on after a hit, so a callback that changes cues reaches each one of them.
    for (LISTNODE* t = GetFirstNode(GetTheTrackList()); t != nullptr; t = GetNextNode(t))
        for (LISTNODE* n = GetFirstNode(NodeTrack(t)->Cues); n != nullptr; n = GetNextNode(n))
            if (fn(NodeCue(n)) != 0)
                any = 1;
    return any;
}

int16_t SearchAllCues(int16_t, int16_t sources, CueTest fn) {
    int16_t sum = 0;
    if (sources & 1)
        sum = static_cast<int16_t>(sum + SearchEveryCueList(fn));
    // The key patches' answer is cut to 0 or 1, so with sources 3 the sum runs from 0 to 2.
    if (sources & 2)
        sum = static_cast<int16_t>(sum + (SearchEveryKeyPatch(fn) ? 1 : 0));
    return sum;
}

int16_t SearchAllSelectedCuesCurrentSeq(int16_t change, int16_t device, long value, CueTest fn) {
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = GetCurrentCueListTrack();
    if (list == nullptr)
        return 0;
    int16_t count = 0;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) {
        THE_SEQ_CUE* cue = NodeCue(n);
        // Device 0 lets any device through; a cue that is skipped here is neither changed nor
        // counted.
        if ((cue->Flags & kCueSelected) == 0 || (device != 0 && cue->DeviceType != device))
            continue;
        const auto v = static_cast<int16_t>(value);
        switch (change) {
            case 1: cue->DeviceID = v; break;
            case 4: cue->Command = v; break;
            case 8: cue->Data1 = v; break;
            case 16: cue->Data2 = v; break;
            case 32:
            case static_cast<int16_t>(0x8000):  // the 16-bit flag as callers pass it
                if (fn != nullptr)
                    fn(cue);
                break;
            default: break;
        }
        ++count;
    }
    // A time change may move cues out of order.
    if (change == 32 && !GetIsTrackRelative(list))
        ResortLinkedList(list->Cues);
    return count;
}

void StepSelectedCueStarts(const ENCODED_SMPTE_FRAME& step, bool add) {
    static ENCODED_SMPTE_FRAME gStep{};
    static bool gAdd = true;
    // CueTest is a plain function pointer, so the lambda below cannot capture anything: step and
    // direction reach it through these statics.
    gStep = step;
    gAdd = add;
    SearchAllSelectedCuesCurrentSeq(32, 0, 0, [](THE_SEQ_CUE* cue) -> int16_t {
        const ENCODED_SMPTE_FRAME from = cue->CueStart;
        if (gAdd) {
            AddSmpteTime(&cue->CueStart, &from, &gStep);
        } else if (CompareFrames(&from, &gStep) <= 0) {
            // A step as long as the start, or longer, gives zero: a start of 5 seconds moved 8
            // seconds earlier becomes 0, not a negative time.
            cue->CueStart = ENCODED_SMPTE_FRAME{};
        } else {
            SubtractSmpteTime(&cue->CueStart, &from, &gStep);
        }
        return 1;
    });
    if (TRACK_DEF* list = GetCurrentCueListTrack()) CueViewSeam().RedrawView(list);
}

void SetUpDraggingTheSeqCue(DRAGRECORD* drag, const THE_SEQ_CUE* cue) {
    if (cue == nullptr)
        return;
    // The new copy is finished before FreeCopy runs, because `cue` may be the slot itself, whose
    // texts FreeCopy is about to free.
    THE_SEQ_CUE copy = *cue;
    CueLinkedListMessages(kListMsgDeepCopy, reinterpret_cast<char*>(const_cast<THE_SEQ_CUE*>(cue)), &copy);
    FreeCopy();
    TheCueCopy = copy;
    gHaveCopy = true;
    if (drag != nullptr) {
        drag->sourceKind = 1;  // a cue
        drag->payload.fill(0);  // grab offset 0
        drag->element = &TheCueCopy;
    }
}

const THE_SEQ_CUE* DraggedCue() { return gHaveCopy ? &TheCueCopy : nullptr; }
void ClearDraggedCueForTests() { FreeCopy(); }

bool MakeButtonDragCue(int16_t button, bool gotoDialog, THE_SEQ_CUE* out) {
    if (out == nullptr)
        return false;
    int16_t command = 0;
    if (gotoDialog)
        command = kInternalGotoCue;
    else
        switch (button) {
            case kDragClockSource: command = kInternalSetClock; break;
            case kDragCueList: command = kInternalOpen; break;
            case kDragStop: command = kInternalStop; break;
            case kDragRecord: command = kInternalRecord; break;
            case kDragStart: command = kInternalPlayAtCue; break;
            default: return false;
        }
    *out = THE_SEQ_CUE{};
    out->DeviceType = kInternalDeviceNumber;
    out->Command = command;
    SeqLock lock(SequencerMutex());
    const TRACK_DEF* list = GetCurrentCueListTrack();
    // The list number is duplicated under the lock, so the cue's text does not depend on the list
    // staying alive or keeping its number.
    out->Macro_s = mystrdupNONULL(list != nullptr && list->Number != nullptr ? list->Number : "");
    return true;
}

std::vector<std::string> ShowCueLabels(const char* listNumber) {
    std::vector<std::string> labels;
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = listNumber != nullptr && listNumber[0] != '\0' ? FindSequence(5, listNumber, nullptr)
                                                                      : GetCurrentCueListTrack();
    if (list == nullptr)
        return labels;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
        if (const char* label = NodeCue(n)->CueNumber; label != nullptr)
            labels.emplace_back(label, strnlen(label, 30));
    return labels;
}

void FireGotoCue(const char* label) {
    if (label == nullptr || label[0] == '\0')
        return;
    // The queue copies the cue by value: its label lives here until the next go-to replaces it
    // (the queue is sent within a play-bar tick).
    static std::string lastLabel;
    // Copied before the cue points at it, so the caller's text may go away after the call.
    lastLabel = label;
    THE_SEQ_CUE cue{};
    cue.DeviceType = kInternalDeviceNumber;
    cue.Command = kInternalGotoCue;
    cue.Macro2_s = lastLabel.data();
    PutCueInControlPanelOutputBuffer(&cue);
}

}  // namespace orv
