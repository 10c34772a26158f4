// The sequence engine: chasing lists on the tick, hand steps, start/stop and the current list.
#include "sequencer/sequence_engine.h"
#include "sequencer/internal_device.h"

#include <atomic>

#include <cstdio>
#include <cstring>

#include "core/text_case.h"
#include "sequencer/framework_glue.h"
#include "sequencer/noteoff.h"
#include "sequencer/playbar.h"
#include "sequencer/tracklist.h"

namespace orv {
namespace {

// Both pointers are guarded by SequencerMutex and do not own their lists. ForgetTrack clears them
// when a list goes away.
TRACK_DEF* gCurrentList = nullptr;
TRACK_DEF* gPlayingThisCue = nullptr;
std::atomic<int16_t> gStopAllRequest{0};
std::atomic<int16_t> gStopAllAck{0};

bool Disabled(const THE_SEQ_CUE* cue) { return (cue->Flags & kCueDisabled) != 0; }

// Compares addresses and does not look inside `list`, so it can be asked about a list that has
// already been freed.
bool TrackInList(TRACK_DEF* list) {
    for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n))
        if (NodeTrack(n) == list)
            return true;
    return false;
}

// Sends one due cue of a list and moves past it when the device allows.
void FireAndMaybeAdvance(TRACK_DEF* list, LISTNODE* node) {
    THE_SEQ_CUE* cue = NodeCue(node);
    // The cue may itself have moved NextCue, for example by a jump. The second test keeps that new
    // position instead of overwriting it with the following cue.
    if (ProcessSequencerOutputWithJumps(list, cue) != 0 && list->NextCue == node)
        list->NextCue = GetNextNode(node);
}

}  // namespace

SequencerMutexType& SequencerMutex() {
    // Made on first use, so it is ready whatever the order of static initialisation. Functions
    // here take the lock again while holding it (StepSequence calls SetTrackTime, for one), so the
    // type must allow nested locking by the same thread.
    static SequencerMutexType mutex;
    return mutex;
}

// ---------------------------------------------------------------------------------------------
// Current list

TRACK_DEF* GetCurrentCueListTrack() {
    SeqLock lock(SequencerMutex());
    if (gCurrentList != nullptr && !TrackInList(gCurrentList))
        gCurrentList = nullptr;  // deleted meanwhile
    // Without a valid choice the first list becomes the current one, and the choice is remembered.
    if (gCurrentList == nullptr)
        gCurrentList = NodeTrack(GetFirstNode(GetTheTrackList()));
    return gCurrentList;
}

void SetCurrentCueListTrack(TRACK_DEF* list, GRID_VIEW* view) {
    SeqLock lock(SequencerMutex());
    // The view is stored only when the list changes. Setting the list that is already current
    // leaves its CueView alone.
    if (list != gCurrentList) {
        gCurrentList = list;
        if (list != nullptr)
            list->CueView = view;
    }
}

// ---------------------------------------------------------------------------------------------
// Firing

bool IsWaitPoint(const THE_SEQ_CUE* cue) { return ISWAITCOMMAND(cue) != 0; }

bool IsPlayCommand(const THE_SEQ_CUE* cue) { return ISPLAYCOMMAND(cue) != 0; }

// A non-zero answer tells the caller to move on to the next cue; 0 tells it to leave the position
// as it is. Null cues, disabled cues and device types outside 0 to 88 send nothing but answer 1,
// so they cannot hold up a list.
int16_t ProcessSequencerOutputWithJumps(TRACK_DEF* list, THE_SEQ_CUE* cue) {
    if (cue == nullptr)
        return 1;
    // Noted before the cue is sent, so that code run by the cue can ask GetTrackPlayingThisCue
    // which list it belongs to.
    SetTrackPlayingThisCue(list);
    if (Disabled(cue) || cue->DeviceType < 0 || cue->DeviceType > 88)
        return 1;
    return ProcessSequencerOutput(cue);
}

void SetTrackPlayingThisCue(TRACK_DEF* list) {
    SeqLock lock(SequencerMutex());
    gPlayingThisCue = list;
}

void ForgetTrack(const TRACK_DEF* list) {
    SeqLock lock(SequencerMutex());
    if (gCurrentList == list)
        gCurrentList = nullptr;
    if (gPlayingThisCue == list)
        gPlayingThisCue = nullptr;
}

TRACK_DEF* GetTrackPlayingThisCue() {
    SeqLock lock(SequencerMutex());
    return gPlayingThisCue;
}

// ---------------------------------------------------------------------------------------------
// Hand steps

void SetTrackTime(TRACK_DEF* list, const ENCODED_SMPTE_FRAME* time, int16_t) {
    if (list == nullptr || time == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    // A relative list counts its time from the last cue fired, so whatever time is asked for, it
    // starts again at zero.
    if (GetIsTrackRelative(list)) {
        list->CurrentTime = ENCODED_SMPTE_FRAME{};
        return;
    }
    if (GetEditableCurrentTime(list) != nullptr) {
        // The copy makes both stores below get the same value even if `time` points into the list
        // itself.
        const ENCODED_SMPTE_FRAME t = *time;
        SetEditableCurrentTime(list, &t);
        // PreviousTime follows so that the next chase does not take this change for a clock jump
        // and reposition the list.
        list->PreviousTime = t;
    }
}

void SetTrackTimeToThisCue(TRACK_DEF* list, const THE_SEQ_CUE* cue) {
    if (cue != nullptr)
        SetTrackTime(list, &cue->CueStart, 0);
}

void StepSequence(TRACK_DEF* list, int16_t mode, LISTNODE* node) {
    // The lock covers the whole step, so the tick cannot chase the list halfway through. A null
    // list means the current one, and `node` is used by modes 5 and 7 alone.
    SeqLock lock(SequencerMutex());
    if (list == nullptr)
        list = GetCurrentCueListTrack();
    if (list == nullptr)
        return;
    switch (mode) {
        case 1: {  // go
            LISTNODE* next = list->NextCue;
            if (next == nullptr)
                return;
            // The time is set before the cue is sent. The other way round, it would overwrite a
            // time the cue had set by jumping.
            SetTrackTimeToThisCue(list, NodeCue(next));
            FireAndMaybeAdvance(list, next);
            return;
        }
        case 3: {  // continue
            LISTNODE* next = list->NextCue;
            // The next cue is fired by hand because a wait point left in place would make the
            // chase stop the list again at once. A play command is left for the chase to reach.
            if (next != nullptr && !IsPlayCommand(NodeCue(next))) {
                SetTrackTimeToThisCue(list, NodeCue(next));
                FireAndMaybeAdvance(list, next);
            }
            SetTrackPlayingState(list, kTrackPlaying);
            return;
        }
        case 5:  // jump
            if (node != nullptr) {
                list->NextCue = node;
                SetTrackTimeToThisCue(list, NodeCue(node));
            }
            return;
        case 6: {  // rewind
            LISTNODE* first = GetFirstNode(list->Cues);
            // Written directly as well, because SetTrackTimeToThisCue changes nothing when the
            // clock's time is not editable.
            list->CurrentTime = first != nullptr ? NodeCue(first)->CueStart : ENCODED_SMPTE_FRAME{};
            if (first != nullptr) {
                list->NextCue = first;
                SetTrackTimeToThisCue(list, NodeCue(first));
            } else {
                list->NextCue = nullptr;
            }
            return;
        }
        case 7:  // jump, stopping first when the target waits
            if (node != nullptr) {
                if (IsWaitPoint(NodeCue(node)))
                    SetTrackPlayingState(list, kTrackStopped);
                list->NextCue = node;
                SetTrackTimeToThisCue(list, NodeCue(node));
            }
            return;
        case 8: {  // locate to zero
            // A relative list keeps its next cue here and only its time goes back to zero.
            if (!GetIsTrackRelative(list))
                list->NextCue = GetFirstNode(list->Cues);
            const ENCODED_SMPTE_FRAME zero{};
            SetTrackTime(list, &zero, 0);
            return;
        }
        case 9: {  // back
            LISTNODE* next = list->NextCue;
            if (next == nullptr)
                return;
            LISTNODE* before = GetPriorNode(next);
            if (before == nullptr)
                return;
            // The position moves back before the cue is sent and does not advance afterwards, so
            // repeated steps walk backwards one cue at a time. The time follows only if the cue
            // did not answer 0, which keeps a jump the cue made.
            list->NextCue = before;
            if (ProcessSequencerOutputWithJumps(list, NodeCue(before)) != 0)
                SetTrackTimeToThisCue(list, NodeCue(before));
            return;
        }
        default:
            return;
    }
}

// Mode 2 returns the index of the next cue. Modes 0 and 1 place NextCue by time and return 0; they
// stop at the first cue not earlier than `time`, so the cues must be in time order. With cues at
// 1, 5 and 10 seconds and a time of 7, mode 1 picks 10 and mode 0 picks 5. At exactly 5 both pick
// 5, and at 12 both leave no next cue. Before the first cue, both pick the first.
int16_t CueListFindCue(int16_t mode, TRACK_DEF* list, const ENCODED_SMPTE_FRAME* time) {
    if (list == nullptr)
        return 0;
    SeqLock lock(SequencerMutex());
    if (mode == 2)
        return list->NextCue != nullptr ? static_cast<int16_t>(GetListNodeIndex(list->Cues, list->NextCue)) : 0;
    if ((mode != 0 && mode != 1) || time == nullptr)
        return 0;
    LISTNODE* node = GetFirstNode(list->Cues);
    while (node != nullptr && CompareFrames(&NodeCue(node)->CueStart, time) < 0)
        node = GetNextNode(node);
    if (node == nullptr) {
        list->NextCue = nullptr;  // every cue is earlier: at the end
        return 0;
    }
    if (mode == 1 || CompareFrames(&NodeCue(node)->CueStart, time) == 0) {
        list->NextCue = node;
        return 0;
    }
    LISTNODE* before = GetPriorNode(node);
    list->NextCue = before != nullptr ? before : node;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Start and stop

void StartSequence(TRACK_DEF* list) {
    if (list == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    // Current and previous time are cleared together, so the first chase does not see a jump.
    list->CurrentTime = ENCODED_SMPTE_FRAME{};
    list->PreviousTime = ENCODED_SMPTE_FRAME{};
    list->StartTime = ENCODED_SMPTE_FRAME{};
    list->NextCue = GetFirstNode(list->Cues);
    // Asks ChaseRelative to zero the time again when it reaches the first enabled cue, so time
    // that passes before then does not count.
    if (GetIsTrackRelative(list))
        list->Flags |= kTrackRestartRelative;
    SetTrackPlayingState(list, kTrackPlaying);
}

void StopSequence(TRACK_DEF* list) {
    if (list == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    // NextCue is kept, so play can resume from here. StopEveryList below clears it, and a list
    // stopped that way must be positioned again before it fires anything.
    SetTrackPlayingState(list, kTrackStopped);
}

namespace {
void StopEveryList() {
    SeqLock lock(SequencerMutex());
    for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n)) {
        NodeTrack(n)->PlayingState = kTrackStopped;
        NodeTrack(n)->NextCue = nullptr;
    }
}
}  // namespace

// Every list access is made under SequencerMutex, so stopping every list here is as safe as
// asking the tick to do it, and it cannot wait on a tick that is not running (or that is
// itself waiting for the caller's lock). Notes still sounding are released at once.
void StopAllSequences() {
    // Lowered first and raised last, so a 1 means that the lists are stopped and the notes
    // released.
    gStopAllAck.store(0);
    StopEveryList();
    ReleaseAllPendingNoteOffs();
    gStopAllAck.store(1);
}

// A stop-all asked of the tick by raising the request flag (kept for callers that only set
// the flag) is served here, first in each play-bar tick after input.
void CueListMessagesFromNonInterupt() {
    if (gStopAllRequest.load() == 0)
        return;
    StopEveryList();
    ReleaseAllPendingNoteOffs();
    // Set before the request is cleared, so whoever sees the request drop finds the work done.
    gStopAllAck.store(1);
    gStopAllRequest.store(0);
}

void ExecuteAllAutoLocateCues(TRACK_DEF* list) {
    if (list == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    // The internal device ignores its list-switching commands while these run.
    InternalAutoLocate(0);
    // Sends the cues in list order whatever their times. The answers are not used, and the loop
    // itself does not move NextCue.
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
        ProcessSequencerOutput(NodeCue(n));
    InternalAutoLocate(1);
}

// ---------------------------------------------------------------------------------------------
// Chasing

void ChaseSequenceList() {
    SeqLock lock(SequencerMutex());
    // 1 for the first list of the tick and 0 after it, which lets the clock functions tell where a
    // new tick begins.
    int16_t first = 1;
    for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n)) {
        TRACK_DEF* list = NodeTrack(n);
        const int16_t state = GetTrackPlayingState(list);
        if (state == kTrackPlaying || state == kTrackRecording) {
            // The clocks are brought up to date before the chase, so cues are compared with this
            // tick's time.
            AdjustInternalRealTimeClocks(first, list);
            AdjustOtherClocks(first, list);
            if (ChaseTheTrack(list) != 0 && (list->Flags & kTrackStopAtEnd) != 0)
                SetTrackPlayingState(list, kTrackStopped);
        } else {
            // A stopped list still follows its external clock, but its cues are not chased.
            AdjustOtherClocks(first, list);
        }
        first = 0;
    }
}

namespace {

// Fires the cues that have come due, first repositioning the list if its clock has jumped. Five
// seconds or more ahead of the previous tick, or any step back, counts as a jump. With a previous
// time of 10 seconds, 15 is a forward jump and 9 a backward one, while at 14 the cues in between
// are fired in order. Returns 1 when no next cue is left.
int16_t ChaseAbsolute(TRACK_DEF* list) {
    ENCODED_SMPTE_FRAME limit{};
    const ENCODED_SMPTE_FRAME fiveSeconds{0, 0, 5, 0};
    AddSmpteTime(&limit, &list->PreviousTime, &fiveSeconds);
    const bool forward = CompareFrames(&list->CurrentTime, &limit) >= 0;
    const bool backward = !forward && CompareFrames(&list->CurrentTime, &list->PreviousTime) < 0;
    if (forward || backward) {
        SeqCaptureMTCErrors(&list->PreviousTime, forward ? 7 : 8);
        SeqCaptureMTCErrors(&list->CurrentTime, forward ? 7 : 8);
    }
    // Updated only after the comparisons above, which need the old value.
    list->PreviousTime = list->CurrentTime;
    if (forward || backward)
        CueListFindCue((list->Flags & kTrackJumpToPrevious) != 0 ? 0 : 1, list, &list->CurrentTime);

    const bool locating = list->Locating != 0;
    // Limits how many cues one tick may send. NextCue stays on the first unsent cue, so the rest
    // follow on later ticks.
    int budget = locating ? kLocatingCuesPerTick : kAbsoluteCuesPerTick;
    bool located = false;
    while (list->NextCue != nullptr) {
        LISTNODE* node = list->NextCue;
        THE_SEQ_CUE* cue = NodeCue(node);
        // Tested before the cue's time is compared, so the list stops as soon as a wait point is
        // next, even if its time is still ahead. NextCue stays on it.
        if (IsWaitPoint(cue)) {
            // The list now shows the wait point's time. The clock moved there by itself, not by
            // a jump, so PreviousTime follows: otherwise the next play would see a jump and
            // reposition past the wait point.
            list->CurrentTime = cue->CueStart;
            list->PreviousTime = cue->CueStart;
            SetTrackPlayingState(list, kTrackStopped);
            located = true;
            break;
        }
        if (budget <= 0)
            break;
        const int cmp = CompareFrames(&cue->CueStart, &list->CurrentTime);
        if (cmp > 0) {
            located = true;
            break;
        }
        --budget;
        if (ProcessSequencerOutputWithJumps(list, cue) == 0)
            break;  // the cue repositioned its own list
        if (list->NextCue == node)
            list->NextCue = GetNextNode(node);
        // A locate ends at the first cue exactly on the time. Later cues with the same time are
        // sent from the next tick on.
        if (locating && cmp == 0) {
            located = true;
            break;
        }
    }
    // If the budget ran out, or a cue moved the list, before the target was reached, Locating
    // stays set and the next tick carries on.
    if (locating && (located || list->NextCue == nullptr)) {
        DeviceAutoLocate(1);
        list->Locating = 0;
    }
    return list->NextCue == nullptr ? 1 : 0;
}

// Here CueStart is the delay since the cue before, because the time returns to zero after each cue
// fired. Cues with starts of 0, 2 and 3 seconds therefore fire at 0, 2 and 5 seconds. Several zero
// delays in a row fire in the same tick, up to the limit.
int16_t ChaseRelative(TRACK_DEF* list) {
    list->PreviousTime = list->CurrentTime;
    int fired = 0;
    while (list->NextCue != nullptr && fired < kRelativeCuesPerTick) {
        LISTNODE* node = list->NextCue;
        THE_SEQ_CUE* cue = NodeCue(node);
        // A disabled cue is passed without resetting the time or using up the limit, so its own
        // delay is not waited for.
        if (Disabled(cue)) {
            list->NextCue = GetNextNode(node);
            continue;
        }
        if ((list->Flags & kTrackRestartRelative) != 0) {
            list->CurrentTime = ENCODED_SMPTE_FRAME{};
            list->Flags &= static_cast<uint16_t>(~kTrackRestartRelative);
        }
        if (IsWaitPoint(cue)) {
            // NextCue stays on the wait point. The restart flag makes the next enabled cue count
            // from zero once play resumes, not from the moment of the stop.
            list->CurrentTime = ENCODED_SMPTE_FRAME{};
            SetTrackPlayingState(list, kTrackStopped);
            list->Flags |= kTrackRestartRelative;
            break;
        }
        if (CompareFrames(&cue->CueStart, &list->CurrentTime) > 0)
            break;
        // Counted before sending, so a cue that keeps jumping back to itself cannot hold the tick
        // in this loop.
        ++fired;
        if (ProcessSequencerOutputWithJumps(list, cue) != 0) {
            if (list->NextCue == node)
                list->NextCue = GetNextNode(node);
            list->CurrentTime = ENCODED_SMPTE_FRAME{};
        }
    }
    // 1 at the end of the list, which ChaseSequenceList uses to stop lists with the stop-at-end
    // flag.
    return list->NextCue == nullptr ? 1 : 0;
}

}  // namespace

int16_t ChaseTheTrack(TRACK_DEF* list) {
    if (list == nullptr)
        return 1;
    SeqLock lock(SequencerMutex());
    return GetIsTrackRelative(list) ? ChaseRelative(list) : ChaseAbsolute(list);
}

// ---------------------------------------------------------------------------------------------
// Show cues by label

int16_t FindLXCue(int16_t mode, TRACK_DEF* list, const char* cueNumber, const char* listNumber) {
    SeqLock lock(SequencerMutex());
    // A list number takes precedence over `list`. If no list has that number the search fails and
    // does not fall back to the current list.
    if (listNumber != nullptr)
        list = FindSequence(5, listNumber, nullptr);
    else if (list == nullptr)
        list = GetCurrentCueListTrack();
    if (list == nullptr)
        return 0;
    // Ignores case. A cue without a number does not match, and neither does a null label.
    auto matches = [&](LISTNODE* n) {
        const THE_SEQ_CUE* cue = NodeCue(n);
        return cue->CueNumber != nullptr && cueNumber != nullptr && CompareNoCase(cue->CueNumber, cueNumber) == 0;
    };
    auto goStep = [&] { StepSequence(list, 3, nullptr); };
    switch (mode) {
        case 0:
        case 1: {
            LISTNODE* found = nullptr;
            // The cue the list stands on is tried first, so among duplicate numbers it wins over
            // earlier ones. Otherwise the first in list order is taken.
            if (list->NextCue != nullptr && matches(list->NextCue))
                found = list->NextCue;
            for (LISTNODE* n = GetFirstNode(list->Cues); found == nullptr && n != nullptr; n = GetNextNode(n))
                if (matches(n))
                    found = n;
            if (found == nullptr)
                return 0;
            const THE_SEQ_CUE* cue = NodeCue(found);
            // A jump cue that names itself would jump to itself for ever: leave it.
            if (cue->Macro2_s != nullptr && CompareNoCase(cue->Macro2_s, cueNumber) == 0)
                return 1;
            // Mode 0 stops after positioning; mode 1 also sends the cue and plays on.
            StepSequence(list, 5, found);
            if (mode == 1)
                goStep();
            return 1;
        }
        case 2: {
            LISTNODE* node = list->NextCue;
            if (node == nullptr)
                return 0;
            // Walks back to the third wait point, where standing between two wait points counts as
            // one already passed. For W1 A W2 B W3 with W3 next, the count runs 1 at W3, 2 at W2
            // and 3 at W1. With B next it starts at 1 and also reaches 3 at W1. Play then goes on
            // from W1, so A is played again.
            int count = IsWaitPoint(NodeCue(node)) ? 0 : 1;
            for (LISTNODE* n = node; n != nullptr; n = GetPriorNode(n)) {
                if (IsWaitPoint(NodeCue(n)) && ++count == 3) {
                    StepSequence(list, 5, n);
                    goStep();
                    return 0;
                }
                // Too few wait points: the list goes back to its first cue. If that is a wait
                // point the list is placed on it without playing.
                if (GetPriorNode(n) == nullptr) {
                    StepSequence(list, 5, n);
                    if (!IsWaitPoint(NodeCue(n)))
                        goStep();
                    return 0;
                }
            }
            return 0;
        }
        case 3:
            goStep();
            return 0;
        case 4: {
            float target = 0;
            // Reads at most five characters, so "12.345" is taken as 12.34. Text that is not a
            // number finds nothing.
            if (cueNumber == nullptr || std::sscanf(cueNumber, "%5f", &target) != 1)
                return 0;
            for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) {
                float value = 0;
                const char* number = NodeCue(n)->CueNumber;
                if (number == nullptr || std::sscanf(number, "%f", &value) != 1)
                    continue;
                if (value == target) {
                    StepSequence(list, 5, n);
                    goStep();
                    return 1;
                }
                // Takes the cue before the first larger number, so the cue numbers should rise
                // through the list. With cues 1, 2 and 5, a target of 3 plays from 2. A target of
                // 0.5 has nothing before 1, so the scan goes on to 2 and plays from 1. A target
                // above every number finds nothing.
                if (value > target && GetPriorNode(n) != nullptr) {
                    StepSequence(list, 5, GetPriorNode(n));
                    goStep();
                    return 1;
                }
            }
            return 0;
        }
        case 50:
            // Unlike mode 1, this takes the first match from the top, whatever cue is next, and
            // plays it even if its Macro2_s names itself.
            for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
                if (matches(n)) {
                    StepSequence(list, 5, n);
                    goStep();
                    return 1;
                }
            return 0;
        default:
            return 0;
    }
}

namespace {
char SearchAll(int16_t mode, const char* label) {
    if (label == nullptr)
        return 0;
    SeqLock lock(SequencerMutex());
    for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n)) {
        // Each list is looked up by its number, so of two lists with one number the first
        // in list order is the one searched (as everywhere lists are found by number).
        TRACK_DEF* list = NodeTrack(n);
        if (list->Number == nullptr || FindSequence(0, list->Number, nullptr) != list)
            continue;
        if (FindLXCue(mode, nullptr, label, list->Number) != 0) {
            // The list that answered becomes the current one and keeps its own view. Later lists
            // are not searched.
            SetCurrentCueListTrack(list, list->CueView);
            return 1;
        }
    }
    return 0;
}
}  // namespace

char SearchAllTracksForShowCueAndPlay(const char* label) { return SearchAll(1, label); }
char OrvanePresetSearchAllTracksForShowCueAndPlay(const char* label) { return SearchAll(50, label); }

// ---------------------------------------------------------------------------------------------
// Relative mode

bool GetIsTrackRelative(const TRACK_DEF* list) {
    return list != nullptr && (list->Flags & kTrackRelative) != 0;
}

// Changes only the marks, not the cue times, so a caller switching a list that already has cues
// must convert them itself.
void SetTrackRelativeMode(TRACK_DEF* list, bool relative) {
    if (list == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    if (relative) {
        // Relative starts are delays and need not rise, so the cue list is marked unsorted. The
        // chase counts these delays on the internal clock.
        list->Flags |= kTrackRelative;
        list->ClockSource = kClockInternal;
        if (list->Cues != nullptr)
            list->Cues->flags |= kListUnsorted;
    } else {
        // The clock source stays internal until a caller sets another one.
        list->Flags &= static_cast<uint16_t>(~kTrackRelative);
        if (list->Cues != nullptr)
            list->Cues->flags &= static_cast<int16_t>(~kListUnsorted);
    }
}

}  // namespace orv
