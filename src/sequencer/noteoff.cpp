/*
 * Sends MIDI note-offs and fires cues when their time on the absolute clock has passed. Notes and
 * cues enter pools that are meant to be ordered by off time, and CheckNoteOffList, given the
 * current time, takes entries from the front until it meets one that is not yet due. Held input
 * notes work the other way round: AddToNoteOnList stores a note-on, and the matching note-off
 * later removes it and yields the note's length. CreateCueManagementBuffers sets up the pools, so
 * it comes before any of this.
 */
#include "sequencer/noteoff.h"

#include <atomic>

#include "devices/framework/ports.h"
#include "sequencer/framework_glue.h"
#include "sequencer/playbar.h"
#include "sequencer/queues.h"

namespace orv {

SLINKEDLIST NoteOffBuffer{sizeof(NOTEOFFBUFFER), kNoteOffCapacity, CompareTimes};
SLINKEDLIST NoteInputBuffer{sizeof(MIDICOMMAND), kHeldNoteCapacity, NoNoteSort};
SLINKEDLIST CommandOffBuffer{sizeof(COMMANDOFF_ENTRY), kCommandOffCapacity, CompareOffTimes};

namespace {

void PortWriter(const unsigned char* bytes, int16_t count, void* port) {
    SeqMidiDataOut(bytes, count, port);
}
// Atomic, so the writer can be swapped while another thread is sending; a null writer passed to
// SetMidiOffWriter puts PortWriter back.
std::atomic<MidiOffWriter> gWriter{PortWriter};
std::atomic<uint64_t> gNoteOffOverflows{0};
std::atomic<uint64_t> gCommandOffRefusals{0};

}  // namespace

void PlayNoteWithTimedOff(SERIALDEVICE* port, uint8_t channel, uint8_t note, uint8_t velocity,
                          const ENCODED_SMPTE_FRAME& length) {
    const uint8_t on[3] = {static_cast<uint8_t>(0x90 + channel), note, velocity};
    MidiDataOutpDevice(on, nullptr, 3, port);
    ENCODED_SMPTE_FRAME now{}, off{};
    GetAbsoluteTime(&now);
    // The off time is fixed from the clock as read after the note-on went out. The entry keeps the
    // bare port pointer, so the port has to outlive the wait.
    AddSmpteTime(&off, &now, &length);
    const bool noLength = length == ENCODED_SMPTE_FRAME{};
    PutInpNoteOffBuffer(note, channel, noLength ? velocity : 0, 1, port, &off);
}

void SetMidiOffWriter(MidiOffWriter writer) { gWriter.store(writer != nullptr ? writer : PortWriter); }

void CreateCueManagementBuffers() {
    CreateSLinkedList(&NoteOffBuffer);
    CreateSLinkedList(&NoteInputBuffer);
    CreateSLinkedList(&CommandOffBuffer);
    InitProcessedCueBuffer();
}

int16_t CompareTimes(const void* a, const void* b) {
    return static_cast<int16_t>(CompareFrames(&static_cast<const NOTEOFFBUFFER*>(a)->offTime,
                                              &static_cast<const NOTEOFFBUFFER*>(b)->offTime));
}

int16_t CompareOffTimes(const void* a, const void* b) {
    return static_cast<int16_t>(CompareFrames(&static_cast<const COMMANDOFF_ENTRY*>(a)->offTime,
                                              &static_cast<const COMMANDOFF_ENTRY*>(b)->offTime));
}

// Gives the same answer for every pair, so a held note's place in its list does not depend on its
// pitch or time.
int16_t NoNoteSort(const void*, const void*) { return -1; }

void SendOffNote(const NOTEOFFBUFFER* entry) {
    // An entry with bit 0 clear is dropped without sending anything, even when it has come due.
    if (entry == nullptr || (entry->flags & 1) == 0)
        return;
    // The masks keep both data bytes below 0x80, so neither can be taken for a status byte.
    // Channel 2, note 60, velocity 64 becomes 82 3C 40 in hex.
    const unsigned char bytes[3] = {static_cast<unsigned char>(0x80 + (entry->channel & 0x0F)),
                                    static_cast<unsigned char>(entry->note & 0x7F),
                                    static_cast<unsigned char>(entry->velocity & 0x7F)};
    gWriter.load()(bytes, 3, entry->port);
}

void PutInpNoteOffBuffer(int16_t note, int16_t channel, int16_t velocity, int16_t flags, void* port,
                         const ENCODED_SMPTE_FRAME* offTime) {
    NOTEOFFBUFFER entry;
    entry.note = static_cast<uint8_t>(note);
    entry.channel = static_cast<uint8_t>(channel);
    entry.velocity = static_cast<uint8_t>(velocity);
    entry.port = port;
    entry.flags = flags;
    // Without an off time the entry keeps the default time, which puts it at the front of the
    // queue.
    if (offTime != nullptr)
        entry.offTime = *offTime;
    // A full pool sends the note-off at once rather than leave the note hanging.
    if (MakeFreeNodeActive(&NoteOffBuffer, &entry) == nullptr) {
        gNoteOffOverflows.fetch_add(1);
        SendOffNote(&entry);
    }
}

int PutCueInCommandOffBuffer(const THE_SEQ_CUE* cue, const ENCODED_SMPTE_FRAME* offTime) {
    if (cue == nullptr || offTime == nullptr)
        return 0;
    COMMANDOFF_ENTRY entry;
    entry.cue = *cue;
    entry.offTime = *offTime;
    if (MakeFreeNodeActive(&CommandOffBuffer, &entry) != nullptr)
        return 1;
    // Counts only a full pool; the null arguments above also answer 0 but are not counted.
    gCommandOffRefusals.fetch_add(1);
    return 0;
}

void CheckCommandOffList(const ENCODED_SMPTE_FRAME* now) {
    if (now == nullptr)
        return;
    COMMANDOFF_ENTRY entry;
    // The comparison is strict: an entry due at exactly `now` stays until a later tick.
    while (PeekFirstActiveSNode(&CommandOffBuffer, &entry) && CompareFrames(&entry.offTime, now) < 0) {
        // The take fills `entry` again, so what is fired is what was removed.
        if (!TakeFirstActiveSNode(&CommandOffBuffer, &entry))
            break;
        PutCueInControlPanelOutputBuffer(&entry.cue);
    }
}

void CheckNoteOffList(const ENCODED_SMPTE_FRAME* now) {
    if (now == nullptr)
        return;
    // Both lists are checked against the same `now`, so one call per tick serves them both.
    CheckCommandOffList(now);
    NOTEOFFBUFFER entry;
    while (PeekFirstActiveSNode(&NoteOffBuffer, &entry) && CompareFrames(&entry.offTime, now) < 0) {
        if (!TakeFirstActiveSNode(&NoteOffBuffer, &entry))
            break;
        SendOffNote(&entry);
    }
}

uint64_t NoteOffPoolOverflows() { return gNoteOffOverflows.load(); }
uint64_t CommandOffRefusals() { return gCommandOffRefusals.load(); }

void ReleaseAllPendingNoteOffs() {
    NOTEOFFBUFFER entry;
    // Off times are ignored here, but SendOffNote still honours bit 0. Waiting command-offs stay
    // in their own list.
    while (TakeFirstActiveSNode(&NoteOffBuffer, &entry))
        SendOffNote(&entry);
}

MIDICOMMAND* AddToNoteOnList(const MIDICOMMAND* message) {
    if (message == nullptr)
        return nullptr;
    return static_cast<MIDICOMMAND*>(MakeFreeNodeActive(&NoteInputBuffer, message));
}

// Velocity and time play no part in the match, since a note-off carries its own.
int16_t FindNoteValue(const MIDICOMMAND* a, const MIDICOMMAND* b) {
    return (a->channel == b->channel && a->sourceKind == b->sourceKind && a->data1 == b->data1) ? 1 : 0;
}

// Each output may be null and is written only when a held note matches; on a result of 0 they keep
// their old values.
int16_t SetNoteLengthFromNoteOnList(const MIDICOMMAND* noteOff, int16_t* velocity, ENCODED_SMPTE_FRAME* start,
                                    ENCODED_SMPTE_FRAME* length) {
    if (noteOff == nullptr)
        return 0;
    int16_t found = 0;
    WalkActiveSNodes(&NoteInputBuffer, [&](void* element) {
        const auto* held = static_cast<const MIDICOMMAND*>(element);
        if (FindNoteValue(held, noteOff) == 0)
            return SWalk::keep;
        if (start != nullptr)
            *start = held->recordTime;
        if (velocity != nullptr)
            *velocity = static_cast<int16_t>(held->data2);
        if (length != nullptr)
            SubtractSmpteTime(length, &noteOff->recordTime, &held->recordTime);
        found = 1;
        // One note-off releases one held note, so a second note-on of the same pitch waits for its
        // own note-off. The outputs are copied first because the node goes back to the pool here.
        return SWalk::removeAndStop;
    });
    return found;
}

void ClearNoteListsForTests() {
    while (TakeFirstActiveSNode(&NoteOffBuffer, nullptr)) {
    }
    while (TakeFirstActiveSNode(&NoteInputBuffer, nullptr)) {
    }
    while (TakeFirstActiveSNode(&CommandOffBuffer, nullptr)) {
    }
}

}  // namespace orv
