// TheTrackList: the cue lists of the show and their "Track_List" section.
#include "sequencer/tracklist.h"
#include "sequencer/sequence_list_window.h"

#include "sequencer/cuelist_window.h"
#include "sequencer/seq_options.h"
#include "sequencer/timeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/util.h"
#include "sequencer/cueline.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/fileref.h"
#include "sequencer/framework_glue.h"
#include "sequencer/playbar.h"
#include "sequencer/queues.h"
#include "sequencer/seams.h"
#include "sequencer/system_clock.h"
#include "sequencer/show.h"
#include "sequencer/showfile.h"
#include "sequencer/textfield.h"

namespace orv {
namespace {

LINKEDLIST TheTrackList{kListSubLists | kListExtraRecords, static_cast<int16_t>(sizeof(TRACK_DEF)),
                        CompareTrackNumbers, DeleteTheTrack, TrackLinkedListMessages};

// A switch of the current list asked for on the tick, carried out on the main thread.
TRACK_DEF* gPendingSwitch = nullptr;

// The load cursor: the list that the following "@" and "?" lines belong to, and the position
// in its envelope (in values).
TRACK_DEF* gCursor = nullptr;
// Saving uses this position too: message 16 rewinds it, 17 asks whether values remain and 18
// writes a line. It moves by a full line each time, so it can end above the count: 70 values take
// it to 30, 60 and 90.
int32_t gEnvelopePosition = 0;
bool gRegistered = false;

// Writer and reader must agree on this number. The reader moves on by it whatever a line held, so
// a show saved with another value would load its envelope at the wrong positions.
constexpr int32_t kEnvelopeValuesPerLine = 30;
// One value per tick: a day of ticks is more than any show holds.
constexpr int32_t kMaxEnvelopeValues = 24 * 60 * 60 * 120;

std::string TrimLineEnd(const char* text) {
    std::string s = text != nullptr ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

void WriteTime(std::string& out, const ENCODED_SMPTE_FRAME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%d:%d:%d:%d", t.hours, t.mins, t.secs, t.frames);
    out += text;
}

// While set, list lines carry playing state 0: the state is not part of the show (it is not
// read back), so playing a list does not count as a change to save.
thread_local bool tComparing = false;

// The order of the fields must match ReadElementLine. After number and name, an absolute list with
// Flags 128, clock source 2, timeline option 1 and NextCueShow 3 gives ",ABS,128,2,0,1,3," when
// stopped, then three times and the envelope count.
void ElementLine(const TRACK_DEF* list, char* text) {
    std::string line = EncodeTextField(list->Number, 200);
    line += ',';
    line += EncodeTextField(list->Name, 200);
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, ",%s,%d,%d,%d,%d,%d,", GetIsTrackRelative(list) ? "REL" : "ABS",
                  list->Flags, list->ClockSource, tComparing ? 0 : list->PlayingState, list->TimelineOption,
                  list->NextCueShow);
    line += numbers;
    for (int i = 0; i < 3; ++i) {
        WriteTime(line, list->TimelineTimes[i]);
        line += ',';
    }
    line += std::to_string(list->EnvelopeCount);
    // The caller's buffer must hold kListLineBufferSize bytes; a longer line is cut and still ends
    // in a null character.
    std::snprintf(text, kListLineBufferSize, "%s", line.c_str());
}

// Splits off the text up to the next comma (or the end) of `rest`.
std::string TakeField(std::string& rest, bool* found) {
    // With "5,Main" the first call returns "5" and leaves "Main", with found true; the second
    // returns "Main", leaves nothing and sets found to false. Without a comma, substr takes the
    // whole rest.
    const std::size_t comma = rest.find(',');
    std::string field = rest.substr(0, comma);
    *found = comma != std::string::npos;
    rest = *found ? rest.substr(comma + 1) : std::string();
    return field;
}

// The node is made before its line is parsed and handed to InsertNode last, because the list sorts
// by number and the number is known only then.
void ReadElementLine(const char* text) {
    if (AddNode(3, 0, &TheTrackList, nullptr) == 0 || TheTrackList.lastAdded == nullptr) {
        ShowLoadWarning("cue list skipped: no more cue lists can be added");
        // Without a cursor the cue and envelope lines that follow are dropped instead of being
        // added to the list loaded before.
        gCursor = nullptr;
        return;
    }
    LISTNODE* node = TheTrackList.lastAdded;
    TRACK_DEF* list = NodeTrack(node);
    *list = TRACK_DEF{};
    gCursor = list;
    gEnvelopePosition = 0;

    std::string rest = TrimLineEnd(text);
    bool more = false;
    const std::string number = TakeField(rest, &more);
    // A lone "*" stands for an empty text and is tested before decoding.
    list->Number = mystrdupNONULL(number == "*" ? "" : DecodeTextField(number.c_str()).c_str());
    std::string name;
    bool relative = false;
    if (more) {
        name = TakeField(rest, &more);
        list->Name = mystrdupNONULL(name == "*" ? "" : DecodeTextField(name.c_str()).c_str());
    }
    // Only remembered here: the flags read below replace the whole Flags field, so the mode is
    // applied after them, once the cue list exists.
    if (more)
        relative = TakeField(rest, &more) == "REL";
    if (more) {
        // Zeroed first, because sscanf stops at the first field that does not match; a shorter
        // line leaves the remaining numbers at 0.
        int v[17] = {};
        long envelope = 0;
        std::sscanf(rest.c_str(), "%d,%d,%d,%d,%d,%d:%d:%d:%d,%d:%d:%d:%d,%d:%d:%d:%d,%ld", &v[0], &v[1], &v[2],
                    &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15],
                    &v[16], &envelope);
        list->Flags = static_cast<uint16_t>(v[0]);
        list->ClockSource = static_cast<int16_t>(v[1]);
        // The saved state, v[2], is read only to keep the later fields in place. A list loads
        // stopped, and EndOfLoading starts those marked kTrackPlayOnLoad.
        list->PlayingState = kTrackStopped;
        list->TimelineOption = static_cast<int16_t>(v[3]);
        list->NextCueShow = static_cast<int16_t>(v[4]);
        // The times begin at v[5], four numbers each: the second one (i = 1) is v[9] to v[12].
        for (int i = 0; i < 3; ++i)
            list->TimelineTimes[i] = ENCODED_SMPTE_FRAME{static_cast<int16_t>(v[5 + 4 * i]), static_cast<int16_t>(v[6 + 4 * i]),
                                                         static_cast<int16_t>(v[7 + 4 * i]), static_cast<int16_t>(v[8 + 4 * i])};
        // Checked while the count is still a long, before it is narrowed to 32 bits and used as an
        // allocation size. A refused count becomes 0, so no envelope is allocated and
        // ReadEnvelopeLine ignores the lines that follow.
        if (envelope < 0 || envelope > kMaxEnvelopeValues) {
            ShowLoadWarning("envelope of %ld values skipped (at most %d)", envelope, kMaxEnvelopeValues);
            envelope = 0;
        }
        list->EnvelopeCount = static_cast<int32_t>(envelope);
    }
    if (list->EnvelopeCount > 0) {
        // One spare value follows the envelope, because a saved line carries one byte beyond its
        // own values. For 31 values this is 64 bytes: the last line starts at byte 60 and reads
        // bytes 60 to 62. Zero filling leaves values without a line at 0.
        const std::size_t bytes = (static_cast<std::size_t>(list->EnvelopeCount) + 1) * 2;
        list->Envelope = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (list->Envelope == nullptr) {
            SetOutOfMemoryWarning();
            DialogSeam().StopAlert(("Not enough Application memory to create CD envelope. Need " +
                                    std::to_string(bytes) + " bytes")
                                       .c_str());
            // The count must not promise values that have no buffer behind them.
            list->EnvelopeCount = 0;
        }
    }
    AllocateCueListSpaceForTrack(list);
    SetTrackRelativeMode(list, relative);
    InsertNode(&TheTrackList, node);
}

// Adds a parsed cue to the cursor list without copying its texts (the list takes them over).
void AddLoadedCue(THE_SEQ_CUE* cue) {
    // The caller has checked that the cursor and its cue list exist.
    LINKEDLIST* cues = gCursor->Cues;
    if (cue->DeviceType < 0 || cue->DeviceType > 88)
        ShowLoadWarning("cue for device %d, which does not exist: kept, never sent", cue->DeviceType);
    // Shows are written in order: a cue at or after the last one loaded goes straight after it
    // (what the sorted insert would do, without walking the list).
    LISTNODE* last = cues->lastAdded;
    // The short way needs the last added cue to be the tail. In a relative list CueStart is a
    // delay and says nothing about position, so file order decides. In an absolute list a cue at
    // 10 s after another at 10 s is appended too, which keeps equal times in file order.
    int16_t added = 0;
    if (last != nullptr && last->next == nullptr &&
        (GetIsTrackRelative(gCursor) || TimeCompare(NodeCue(last), cue) <= 0))
        added = AddNode(2, 0, cues, cue, last);
    else
        added = AddNode(0, 0, cues, cue);
    if (added == 0) {
        ShowLoadWarning("cue skipped: cue list %s holds its maximum of %d cues",
                        gCursor->Number != nullptr ? gCursor->Number : "*", kMaxListElements);
        // A refused cue still owns its texts, so they are released here; after a successful add
        // they belong to the list.
        DeleteTheSeqCue(cue);
    }
}

// Needs a position below the count, which message 18 checks. With 70 values and the position at
// 60, count is 10 and 21 bytes are written, starting at byte 120 of the envelope.
void EnvelopeLine(char* text) {
    const TRACK_DEF* list = gCursor;
    const int32_t first = gEnvelopePosition;
    const int32_t count = std::min(kEnvelopeValuesPerLine, list->EnvelopeCount - first);
    // The bytes of the line's values and the first byte of the value after the last one.
    const std::size_t bytes = static_cast<std::size_t>(count) * 2 + 1;
    BlockToString(text, list->Envelope + static_cast<std::size_t>(first) * 2,
                  list->Envelope + static_cast<std::size_t>(first) * 2 + bytes);
    gEnvelopePosition += kEnvelopeValuesPerLine;
}

void ReadEnvelopeLine(const char* text) {
    TRACK_DEF* list = gCursor;
    if (list == nullptr || list->Envelope == nullptr || gEnvelopePosition >= list->EnvelopeCount)
        return;
    uint8_t* first = list->Envelope + static_cast<std::size_t>(gEnvelopePosition) * 2;
    // The limit includes the spare value, to leave room for the extra byte of the last line. In
    // earlier lines that byte is the first one of the next line's values, and the next line writes
    // it again.
    uint8_t* end = list->Envelope + (static_cast<std::size_t>(list->EnvelopeCount) + 1) * 2;
    StringToBlock(text, first, end);
    gEnvelopePosition += kEnvelopeValuesPerLine;
}

// EndLoadCueLists comes first because it creates a list when the show held none, and the loop then
// covers that one too. NextCue can be set only now, when the cues are in place.
void EndOfLoading() {
    EndLoadCueLists();
    for (LISTNODE* n = GetFirstNode(&TheTrackList); n != nullptr; n = GetNextNode(n)) {
        TRACK_DEF* list = NodeTrack(n);
        list->NextCue = GetFirstNode(list->Cues);
        if ((list->Flags & kTrackPlayOnLoad) != 0)
            list->PlayingState = kTrackPlaying;
    }
}

}  // namespace

LINKEDLIST* GetTheTrackList() { return &TheTrackList; }

// Applies to the calling thread only, so a comparison here does not change the lines that another
// thread is writing.
void SetTrackLinesForComparison(bool comparing) { tComparing = comparing; }

int16_t CompareTrackNumbers(const void* a, const void* b) {
    return static_cast<int16_t>(
        CompareCueNumbers(static_cast<const TRACK_DEF*>(a)->Number, static_cast<const TRACK_DEF*>(b)->Number));
}

// Frees what the record owns but not the record itself, so it serves list elements as well as the
// local record in CreateTrack. The pointers released directly are cleared afterwards, so a second
// call does not free them again.
void DeleteTheTrack(void* element) {
    auto* list = static_cast<TRACK_DEF*>(element);
    if (list == nullptr)
        return;
    // The places that may still refer to this list are told first, while its contents exist.
    ForgetTrack(list);
    ForgetListInCueWindow(list);
    // CheckIfTrackSwitched recognises a list by its address alone, and a list created later could
    // be given the address of this one.
    if (gPendingSwitch == list)
        gPendingSwitch = nullptr;
    freeNULLCheck(&list->Number);
    freeNULLCheck(&list->Name);
    if (list->Cues != nullptr) {
        // Two separate steps: first the cues, then the list header, which came from make_unique
        // and is therefore deleted through a unique_ptr. The envelope came from calloc or malloc
        // and goes to free.
        DeleteAllListElements(list->Cues);
        std::unique_ptr<LINKEDLIST> owned(list->Cues);  // the track owns its cue list
        list->Cues = nullptr;
    }
    std::free(list->Envelope);
    list->Envelope = nullptr;
    list->EnvelopeCount = 0;
    list->NextCue = nullptr;
}

// The meaning of text depends on the message. It is a line of text for most of them, but 9 stores
// a list pointer in it, 10 and 11 receive a TRACK_DEF pointer through it, and 14 receives a
// number.
int16_t TrackLinkedListMessages(int16_t message, char* text, void* element) {
    // A cue's show-file line reads only the cue it is given: the show writer hands in its own
    // copies of a list's cues and formats them without the sequencer lock, so the tick is not
    // held back while a large show is saved.
    if (message == kListMsgSubElementText)
        return CueLinkedListMessages(1, text, element);
    SeqLock lock(SequencerMutex());
    switch (message) {
        case 1:
        case 2:
            if (text != nullptr && element != nullptr) {
                ElementLine(static_cast<TRACK_DEF*>(element), text);
                // The list just written becomes the cursor, so messages 9, 17 and 18 that follow
                // work on its cues and envelope.
                gCursor = static_cast<TRACK_DEF*>(element);
            }
            return 1;
        case 3:
            ReadElementLine(text);
            return 0;
        case 4:
            if (text != nullptr)
                std::strcpy(text, "Track_List");
            return 0;
        case 5: {
            if (gCursor == nullptr || gCursor->Cues == nullptr)
                return 0;
            // A local record is enough: AddLoadedCue either passes its texts to the list or frees
            // them.
            THE_SEQ_CUE cue{};
            if (!LineToCue(text, &cue))
                ShowLoadWarning("cue line does not begin with a number: an empty cue was added");
            AddLoadedCue(&cue);
            return 0;
        }
        case 7:
            return CueLinkedListMessages(2, text, element);
        case 9:
            if (text != nullptr)
                *reinterpret_cast<LINKEDLIST**>(text) = gCursor != nullptr ? gCursor->Cues : nullptr;
            return 0;
        case 10:
            if (text != nullptr)
                gCursor = reinterpret_cast<TRACK_DEF*>(text);
            return 0;
        case 11: {
            auto* copy = static_cast<TRACK_DEF*>(element);
            const auto* source = reinterpret_cast<const TRACK_DEF*>(text);
            if (copy == nullptr || source == nullptr)
                return 0;
            *copy = *source;
            // The plain copy above duplicated the pointers as well, so each thing the source owns
            // is now replaced by a copy: number, name, cues and envelope.
            copy->Number = mystrdupNONULL(source->Number);
            copy->Name = mystrdupNONULL(source->Name);
            // The copy gets cues and an envelope of its own: sharing them would free them twice
            // when both lists are deleted.
            copy->Cues = nullptr;
            // Both pointed to nodes of the source's cue list, which can be deleted while the copy
            // lives on.
            copy->NextCue = copy->ShownNextCue = nullptr;
            AllocateCueListSpaceForTrack(copy);
            if (copy->Cues != nullptr) {
                copy->Cues->flags = source->Cues != nullptr ? source->Cues->flags : 0;
                for (LISTNODE* n = GetFirstNode(source->Cues); n != nullptr; n = GetNextNode(n))
                    AddNode(1, 1, copy->Cues, NodeCue(n));
            }
            copy->Envelope = nullptr;
            if (source->Envelope != nullptr && source->EnvelopeCount > 0) {
                const std::size_t bytes = (static_cast<std::size_t>(source->EnvelopeCount) + 1) * 2;
                // If memory runs out the copy simply has no envelope, and its count is set to 0 to
                // agree with that.
                copy->Envelope = static_cast<uint8_t*>(std::malloc(bytes));
                if (copy->Envelope != nullptr)
                    std::memcpy(copy->Envelope, source->Envelope, bytes);
                else
                    copy->EnvelopeCount = 0;
            }
            return 0;
        }
        case 13:
            EndOfLoading();
            return 0;
        // Mode 1 keeps the existing lists, so what is loaded next joins them; any other mode stops
        // playback and then deletes them. Either way the cursor is cleared, so a cue line ahead of
        // the first list line has nowhere to go.
        case 14: {
            PlayBarButtonPress(0);
            const long mode = reinterpret_cast<intptr_t>(text);
            if (mode != 1 && GetLinkedListElementCount(&TheTrackList) > 0) {
                StopAllSequences();
                DeleteAllListElements(&TheTrackList);
            }
            gCursor = nullptr;
            return 0;
        }
        case 16:
            gEnvelopePosition = 0;
            return 0;
        // Answers 1 as long as values remain from the current position; message 18 makes the same
        // test before it writes and moves on.
        case 17:
            return (gCursor != nullptr && gCursor->Envelope != nullptr && gEnvelopePosition < gCursor->EnvelopeCount)
                       ? 1
                       : 0;
        case 18:
            if (text != nullptr && gCursor != nullptr && gCursor->Envelope != nullptr &&
                gEnvelopePosition < gCursor->EnvelopeCount)
                EnvelopeLine(text);
            return 0;
        case 19:
            ReadEnvelopeLine(text);
            return 0;
        default:
            return 0;
    }
}

// Does nothing when the list already has cues, so callers may use it without checking first.
void AllocateCueListSpaceForTrack(TRACK_DEF* list) {
    if (list == nullptr || list->Cues != nullptr)
        return;
    // Owned by the track from here on; DeleteTheTrack releases it.
    list->Cues = std::make_unique<LINKEDLIST>(LINKEDLIST{0, static_cast<int16_t>(sizeof(THE_SEQ_CUE)), TimeCompare,
                                                         DeleteTheSeqCue, CueLinkedListMessages})
                     .release();
}

// The list is built in a local record. When AddNode succeeds, the node takes over its texts and
// cue list, so nothing is freed; on each way out before that, DeleteTheTrack releases them.
// Returns null when the dialog is cancelled or the list cannot be added.
TRACK_DEF* CreateTrack(int16_t ask, const char* name) {
    TRACK_DEF list{};
    char number[32];
    {
        SeqLock lock(SequencerMutex());
        // With three lists present the new one is proposed as "0.3". The lock covers just this
        // count and is released before the dialog.
        std::snprintf(number, sizeof number, "0.%d", GetLinkedListElementCount(&TheTrackList));
    }
    AllocateCueListSpaceForTrack(&list);
    list.Number = mystrdupNONULL(number);
    list.Name = mystrdupNONULL(name);
    // The options dialog confirms a new list where it can open; the dialog runs without the
    // sequencer's lock, since the tick goes on meanwhile.
    if (ask != 0 && SequenceOptionsDialogAvailable() && DoChangeSequenceDialog(0, &list) == 0) {
        DeleteTheTrack(&list);
        return nullptr;
    }
    SeqLock lock(SequencerMutex());
    if (AddNode(0, 0, &TheTrackList, &list) == 0) {
        DeleteTheTrack(&list);
        return nullptr;
    }
    return NodeTrack(TheTrackList.lastAdded);
}

TRACK_DEF* MakeNewTrack() { return CreateTrack(1, "New Sequence"); }

TRACK_DEF* CreateAFirstTrack() {
    // CreateTrack takes the same lock again, so the sequencer's mutex has to allow nested locking
    // by one thread.
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = CreateTrack(0, "The First CueList");
    // The first list in sorted order becomes current; that is the new one when there was none
    // before.
    SetCurrentCueListTrack(NodeTrack(GetFirstNode(&TheTrackList)), nullptr);
    return list;
}

// Also runs after deletions, from DeleteSequence: it creates a list when none is left and
// otherwise makes the first one current.
int EndLoadCueLists() {
    SeqLock lock(SequencerMutex());
    SetCurrentCueListTrack(nullptr, nullptr);
    if (GetLinkedListElementCount(&TheTrackList) == 0) {
        CreateAFirstTrack();
    } else {
        TRACK_DEF* first = NodeTrack(GetFirstNode(&TheTrackList));
        SetCurrentCueListTrack(first, first->CueView);
        AllocateCueListSpaceForTrack(first);
    }
    return 0;
}

// Mode 0 deletes the selected lists without asking; modes 1 (all) and 2 (the current one) ask
// first and return 0 when refused. The result is 1 when something was deleted.
int16_t DeleteSequence(int16_t mode) {
    SeqLock lock(SequencerMutex());
    bool deleted = false;
    if (mode == 0) {
        LISTNODE* n = GetFirstNode(&TheTrackList);
        while (n != nullptr) {
            // Fetched before the deletion, since the node may no longer exist afterwards.
            LISTNODE* next = GetNextNode(n);
            // The call must stand to the left of the "||". With deleted first, the test would be
            // settled after one success and the other selected lists would stay.
            if ((NodeTrack(n)->Flags & kTrackSelected) != 0)
                deleted = DeleteListNode(&TheTrackList, n) != 0 || deleted;
            n = next;
        }
    } else if (mode == 1) {
        if (!DialogSeam().ConfirmDelete("Delete All Cue Lists ?"))
            return 0;
        DeleteAllListElements(&TheTrackList);
        deleted = true;
        ClearQuorlaShowFile();
    } else if (mode == 2) {
        TRACK_DEF* current = GetCurrentCueListTrack();
        if (current == nullptr || !DialogSeam().ConfirmDelete("Delete Current Cue List ?"))
            return 0;
        for (LISTNODE* n = GetFirstNode(&TheTrackList); n != nullptr; n = GetNextNode(n))
            if (NodeTrack(n) == current) {
                // Leaves the loop at once, because n is no longer valid for GetNextNode.
                deleted = DeleteListNode(&TheTrackList, n) != 0;
                break;
            }
    }
    // The current list may be among those deleted, so a current list is chosen anew.
    if (deleted)
        EndLoadCueLists();
    return deleted ? 1 : 0;
}

// Looks for the number as exact text, so "1" does not find "1.0", and acts on the first match.
// Modes 1 to 4 also switch to, start, stop or auto-locate the list; other modes only find it. The
// cue matters to mode 1 alone.
TRACK_DEF* FindSequence(int16_t mode, const char* number, THE_SEQ_CUE* cue) {
    if (number == nullptr)
        return nullptr;
    SeqLock lock(SequencerMutex());
    for (LISTNODE* n = GetFirstNode(&TheTrackList); n != nullptr; n = GetNextNode(n)) {
        TRACK_DEF* list = NodeTrack(n);
        if (list->Number == nullptr || std::strcmp(list->Number, number) != 0)
            continue;
        switch (mode) {
            case 1: InteruptSwitchTrack(list, cue); break;
            case 2: StartSequence(list); break;
            case 3: StopSequence(list); break;
            case 4: ExecuteAllAutoLocateCues(list); break;
            default: break;
        }
        return list;
    }
    return nullptr;
}

// Makes sure that a cue list exists and registers the track list for loading and saving once,
// however often it is called.
int MakeStatusWindow() {
    SeqLock lock(SequencerMutex());
    if (GetLinkedListElementCount(&TheTrackList) == 0)
        CreateAFirstTrack();
    if (!gRegistered) {
        gRegistered = true;
        RegisterLoadSaveDataList(&TheTrackList);
    }
    return 0;
}

void ExportCueListAsText() {}

// Builds the text from the bits of NextCueShow, using ShownNextCue as last set by
// UpdateDisplayedCue. With bits 1 and 0x10 set, a cue numbered ">5" with the comment "Go" gives "5
// Go ". It takes no lock, so that cue must stay in its list meanwhile.
char* GetTrackShowNext_s(const TRACK_DEF* list, char* text, std::size_t size) {
    if (text == nullptr || size == 0)
        return text;
    text[0] = '\0';
    if (list == nullptr || list->ShownNextCue == nullptr)
        return text;
    THE_SEQ_CUE* cue = NodeCue(list->ShownNextCue);
    std::string out;
    // Drops one leading ">", keeps at most 255 characters and adds a space, even after an empty
    // part.
    auto part = [&](const char* t) {
        std::string s = t != nullptr ? t : "";
        if (!s.empty() && s[0] == '>')
            s.erase(0, 1);
        out += s.substr(0, 255);
        out += ' ';
    };
    char buffer[512];
    if (list->NextCueShow & 1)
        part(cue->CueNumber);
    if (list->NextCueShow & 2) {
        buffer[0] = '\0';
        ConvertTickCountToTimeCodeString(&cue->CueStart, buffer);
        part(buffer);
    }
    if (list->NextCueShow & 4) {
        buffer[0] = '\0';
        part(GetCommandString(cue, buffer));
    }
    if (list->NextCueShow & 8) {
        buffer[0] = '\0';
        part(GetSubTypeString(cue, buffer));
    }
    if ((list->NextCueShow & 0x10) && cue->Comment != nullptr)
        part(cue->Comment);
    std::snprintf(text, size, "%s", out.c_str());
    return text;
}

// Replaces each time by its distance from the cue before. Cues at 10, 12 and 15 s give a base of
// 10 s and delays of 0, 2 and 3 s. An empty list gets a base of zero.
bool ConvertCueListToRelativeTimes(TRACK_DEF* list) {
    if (list == nullptr || GetIsTrackRelative(list) || !DialogSeam().ConfirmRelativeTimes())
        return false;
    SeqLock lock(SequencerMutex());
    // The first cue's time becomes the base; each cue then waits from the one before it.
    LISTNODE* first = GetFirstNode(list->Cues);
    list->baseTime = first != nullptr ? NodeCue(first)->CueStart : ENCODED_SMPTE_FRAME{};
    ENCODED_SMPTE_FRAME previous = list->baseTime;
    for (LISTNODE* n = first; n != nullptr; n = GetNextNode(n)) {
        THE_SEQ_CUE* cue = NodeCue(n);
        // The old time is kept because the subtraction overwrites CueStart, while the next cue
        // still has to be measured from it.
        const ENCODED_SMPTE_FRAME at = cue->CueStart;
        SubtractSmpteTime(&cue->CueStart, &at, &previous);
        previous = at;
    }
    SetTrackRelativeMode(list, true);
    list->CurrentTime = ENCODED_SMPTE_FRAME{};
    return true;
}

// The reverse of the conversion above: a base of 10 s with delays of 0, 2 and 3 s gives 10, 12 and
// 15 s. The dialog edits a local copy of the base, so cancelling leaves the list unchanged.
bool ConvertCueListToAbsoluteTimes(TRACK_DEF* list) {
    if (list == nullptr || !GetIsTrackRelative(list))
        return false;
    ENCODED_SMPTE_FRAME base = list->baseTime;
    if (!DialogSeam().AbsoluteBaseTime(&base))
        return false;
    SeqLock lock(SequencerMutex());
    list->baseTime = base;
    ENCODED_SMPTE_FRAME at = list->baseTime;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) {
        THE_SEQ_CUE* cue = NodeCue(n);
        const ENCODED_SMPTE_FRAME delay = cue->CueStart;
        AddSmpteTime(&at, &at, &delay);
        cue->CueStart = at;
    }
    SetTrackRelativeMode(list, false);
    return true;
}

void ClearTrackListForTests() {
    SeqLock lock(SequencerMutex());
    DeleteAllListElements(&TheTrackList);
    SetCurrentCueListTrack(nullptr, nullptr);
    gCursor = nullptr;
}

}  // namespace orv

namespace orv {
namespace {
// Collects activity bits until message 1 of ShowTrackActivity hands them out and clears them.
int16_t gPendingActivity = 0;
uint32_t gLastActivityRefresh = 0;
bool gActivityEverRefreshed = false;
}  // namespace

// Compares the list with its Shown fields, brings those up to date and returns a bit for each kind
// of difference. A change is therefore reported once, and a caller that drops the result loses it;
// FlagUpdateTrackInfo adds it to the pending bits.
int16_t UpdateDisplayedCue(TRACK_DEF* list) {
    if (list == nullptr)
        return 0;
    SeqLock lock(SequencerMutex());
    int16_t activity = 0;
    const int16_t count = GetLinkedListElementCount(list->Cues);
    if (count != list->ShownCueCount) {
        list->ShownCueCount = count;
        activity |= kActivityCount;
    }
    const int16_t state = GetTrackPlayingState(list);
    if (state != list->ShownPlayingState || list->Locating != list->ShownLocating ||
        list->ClockSource != list->ShownClockSource) {
        list->ShownPlayingState = state;
        list->ShownLocating = list->Locating;
        list->ShownClockSource = list->ClockSource;
        activity |= kActivityStatus;
    }
    const ENCODED_SMPTE_FRAME& now = list->CurrentTime;
    ENCODED_SMPTE_FRAME& shown = list->ShownTime;
    const bool playing = state != kTrackStopped;
    // Ticks count only while the list is not playing. Playing at 0:0:5:40 stores 0:0:5:0, and
    // nothing more is reported within that second. Stopping at 0:0:5:70 then differs in its ticks,
    // so the exact time is shown.
    if (now.hours != shown.hours || now.mins != shown.mins || now.secs != shown.secs ||
        (!playing && now.frames != shown.frames)) {
        shown = now;
        if (playing)
            shown.frames = 0;  // a playing list's time is redrawn once a second
        activity |= kActivityTime;
    }
    // The shown cue follows only while some part of it is to be displayed.
    if (list->NextCueShow != 0 && list->ShownNextCue != list->NextCue) {
        list->ShownNextCue = list->NextCue;
        activity |= kActivityNextCue;
    }
    return activity;
}

void FlagUpdateTrackInfo() {
    SeqLock lock(SequencerMutex());
    for (LISTNODE* n = GetFirstNode(&TheTrackList); n != nullptr; n = GetNextNode(n))
        gPendingActivity = static_cast<int16_t>(gPendingActivity | UpdateDisplayedCue(NodeTrack(n)));
}

// Messages 2, 4, 8 and 16 add their own value as a pending bit. Message 1 gathers the changes of
// the lists and returns the pending bits, at least 30 ticks apart; calls in between return 0 and
// keep what is pending.
int16_t ShowTrackActivity(int16_t message) {
    SeqLock lock(SequencerMutex());
    if (message == 2 || message == 4 || message == 8 || message == 16) {
        gPendingActivity = static_cast<int16_t>(gPendingActivity | message);
        return 0;
    }
    if (message != 1)
        return 0;
    const uint32_t now = SystemClock().TickCount();
    // The unsigned difference stays right when the tick count wraps: 5 after 4294967290 is 11
    // ticks. The flag lets the first call through whatever the count is.
    if (gActivityEverRefreshed && now - gLastActivityRefresh < 30)
        return 0;
    gActivityEverRefreshed = true;
    gLastActivityRefresh = now;
    FlagUpdateTrackInfo();
    const int16_t pending = gPendingActivity;
    gPendingActivity = 0;
    return pending;
}

}  // namespace orv

namespace orv {

void TrackStatusMenuChoice(TRACK_DEF* list, int16_t item) {
    if (list == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    switch (item) {
        case 1: SetTrackPlayingState(list, kTrackPlaying); break;
        case 2: SetTrackPlayingState(list, kTrackStopped); break;
        // Items 3 and 4 stop the list before the step and play it afterwards, so the step works on
        // a list that is not running.
        case 3:
            SetTrackPlayingState(list, kTrackStopped);
            StepSequence(list, 6, nullptr);
            SetTrackPlayingState(list, kTrackPlaying);
            break;
        case 4:
            SetTrackPlayingState(list, kTrackStopped);
            StepSequence(list, 8, nullptr);
            SetTrackPlayingState(list, kTrackPlaying);
            break;
        case 5: StopSequence(list); break;
        case 6: StepSequence(list, 6, nullptr); break;
        case 7: StepSequence(list, 3, nullptr); break;
        case 8:
        case 9: StepSequence(list, 1, nullptr); break;
        case 11: list->TimelineOption = 1; break;
        case 12: list->TimelineOption = 0; break;
        default: break;
    }
}

void TrackDisplayMenuChoice(TRACK_DEF* list, int16_t item) {
    // The order of the menu is not the order of the bits: item 3 switches 0x40 and item 5 switches
    // 4. The range check below keeps item - 1 inside the table.
    static constexpr int16_t kBits[7] = {1, 2, 0x40, 0x20, 4, 8, 0x10};
    if (list == nullptr || item < 1 || item > 7)
        return;
    SeqLock lock(SequencerMutex());
    list->NextCueShow = static_cast<int16_t>(list->NextCueShow ^ kBits[item - 1]);
}

}  // namespace orv

namespace orv {
namespace {
// Means something only while gSwitchHasCue is set; it holds the numbers of the asking cue and none
// of its texts.
THE_SEQ_CUE gSwitchCue{};
bool gSwitchHasCue = false;
constexpr int16_t kSwitchToListCommand = 11;
}  // namespace

// Only records the request, which CheckIfTrackSwitched carries out later. A second request before
// then replaces the first, and a null list cancels it.
void InteruptSwitchTrack(TRACK_DEF* list, const THE_SEQ_CUE* cue) {
    SeqLock lock(SequencerMutex());
    gPendingSwitch = list;
    gSwitchHasCue = cue != nullptr;
    if (cue != nullptr) {
        gSwitchCue = *cue;
        // Only the numbers are kept: the asking cue's texts belong to its list.
        gSwitchCue.CueNumber = gSwitchCue.Comment = gSwitchCue.Macro_s = gSwitchCue.Macro2_s = gSwitchCue.Macro3_s = nullptr;
        gSwitchCue.SpecialCueData = nullptr;
    }
}

// The request is cleared before it is examined, so it is tried once whether or not it can be met.
// Returns true only when a switch was made.
bool CheckIfTrackSwitched() {
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = gPendingSwitch;
    gPendingSwitch = nullptr;
    if (list == nullptr)
        return false;
    // The pointer is compared but not followed until it has been found in the track list.
    bool known = false;
    for (LISTNODE* n = GetFirstNode(&TheTrackList); n != nullptr; n = GetNextNode(n))
        known = known || NodeTrack(n) == list;
    if (!known || list == GetCurrentCueListTrack())
        return false;
    // Only a cue of device type 0 with the switch command controls position and play state; any
    // other request is a plain change of list.
    const bool switchCue = gSwitchHasCue && gSwitchCue.DeviceType == 0 && gSwitchCue.Command == kSwitchToListCommand;
    if (switchCue)
        PlayBarButtonPress(20);
    if (ChangeToTrack(list) == 0)
        SetCurrentCueListTrack(list, list->CueView);
    if (switchCue) {
        switch (gSwitchCue.Data1 & 0xFF) {
            case 1: StepSequence(list, 6, nullptr); break;
            case 2:
                list->CurrentTime = ENCODED_SMPTE_FRAME{};
                PlayBarButtonPress(13);
                break;
            default: break;
        }
        // The high byte of Data2 picks the play button and the low byte of Data1 above picks the
        // position. A Data2 of 256 gives 1 and presses button 18; values other than 0 and 1 press
        // nothing here.
        switch ((gSwitchCue.Data2 >> 8) & 0xFF) {
            case 0: PlayBarButtonPress(20); break;
            case 1: PlayBarButtonPress(18); break;
            default: break;
        }
    }
    return true;
}

// A pending switch is carried out before the refresh calls, so they already work with the new
// current list.
void CueWindowThread(int16_t) {
    DoMidiInputProcessing();
    ShowTime(2);
    ShowTime(4);
    if (CheckIfTrackSwitched())
        UpdateTracksAfterSequenceChangeWindow();
    RefreshSequenceListWindow();
    KeyTrackOfPlayButtons();
    CheckCueWindowTitle();
    TimelineNullProcess();
}

}  // namespace orv

namespace orv {
namespace {
int16_t gPasteMode = kPasteAfter;
}  // namespace

// Ops 1 and 4 return the mode, 2 and 3 set it. A mode outside kPasteBefore to kPastePlaced is
// ignored and the old one stays.
int16_t CuePasteMode(int16_t op, int16_t mode) {
    switch (op) {
        case 1:
        case 4:
            return gPasteMode;
        case 2:
        case 3:
            if (mode >= kPasteBefore && mode <= kPastePlaced)
                gPasteMode = mode;
            return 0;
        default:
            return 0;
    }
}

int16_t ListCustomPaste(GRID_VIEW*, int16_t mode, LINKEDLIST* source, LINKEDLIST* destination,
                        CuePlaceFunction place) {
    // Pasting a list into itself is refused: the loop would walk the same list that it is adding
    // to.
    if (source == nullptr || destination == nullptr || source == destination)
        return 0;
    SeqLock lock(SequencerMutex());
    LISTNODE* selected = nullptr;
    for (LISTNODE* n = GetFirstNode(destination); n != nullptr && selected == nullptr; n = GetNextNode(n))
        if ((NodeCue(n)->Flags & kCueSelected) != 0)
            selected = n;
    const bool empty = GetFirstNode(destination) == nullptr;
    const bool positional = mode == kPasteBefore || mode == kPasteAfter;
    // Pasting before or after needs a selected cue to start from; only an empty destination can do
    // without one.
    if (positional && selected == nullptr && !empty)
        return 0;
    if (mode == kPastePlaced && place == nullptr)
        return 0;
    if (!positional && mode != kPasteMerge && mode != kPastePlaced)
        return 0;
    // Cues pasted beside the selected one take its time, so an absolute list stays in time order:
    // cues of 3 and 8 s pasted after one at 20 s both start at 20 s. In a relative list they keep
    // their own delays.
    const ENCODED_SMPTE_FRAME at = selected != nullptr ? NodeCue(selected)->CueStart : ENCODED_SMPTE_FRAME{};
    const bool takeTime = !GetIsTrackRelative(GetCurrentCueListTrack());
    // Modes 1 and 2 insert after `insertAfter` (null: at the head), which then follows each
    // pasted cue so that they keep their order.
    LISTNODE* insertAfter = selected;
    if (mode == kPasteBefore && selected != nullptr)
        insertAfter = GetPriorNode(selected);
    for (LISTNODE* n = GetFirstNode(source); n != nullptr; n = GetNextNode(n)) {
        if (mode == kPastePlaced) {
            place(source, destination, n);
            continue;
        }
        // An empty destination has no selected cue to take a time from, so the cues go in with
        // their own times, as in a merge.
        if (mode == kPasteMerge || empty) {
            AddNode(0, 1, destination, NodeCue(n));
            continue;
        }
        if (AddNode(2, 1, destination, NodeCue(n), insertAfter) == 0)
            break;  // no memory: what was pasted stays
        // Moves along with the paste: A and B after S give S, A, B. Staying at S would reverse
        // them.
        insertAfter = destination->lastAdded;
        if (takeTime)
            NodeCue(insertAfter)->CueStart = at;
    }
    return 0;
}

}  // namespace orv
