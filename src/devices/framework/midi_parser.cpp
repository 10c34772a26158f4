#include "devices/framework/midi_parser.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <mutex>
#include <vector>

#include "core/pools.h"
#include "core/util.h"
#include "devices/framework/services.h"

namespace orv {

namespace {

CIRCULAR_QUEUE MidiInBuffer{};
std::once_flag gMidiInOnce;
// Producers take this around their room check and write, so two of them cannot both see the
// last free place; the reader only frees places and needs no part in it.
std::mutex gMidiInProducers;
std::atomic<uint64_t> gMidiInRefusals{0};

// SysEx areas live until exit (devices keep pointers into them in queued commands).
std::mutex gSysexMutex;
std::vector<std::unique_ptr<unsigned char[]>> gSysexAreas;

void Now(ENCODED_SMPTE_FRAME* time) { SequencerServices().GetRealRecordTime(time); }

void QueueCommand(PARSEMIDIIN* r) { MidiInputCommand(&r->command); }

long RingSize(const SYSEXINBUFFER* ring) { return static_cast<long>(ring->last - ring->start) + 1; }

}  // namespace

void InitMidiInBuffers() {
    std::call_once(gMidiInOnce, [] { InitQueueTestInit(&MidiInBuffer, kMidiInQueueSize, sizeof(MIDICOMMAND)); });
}

void MidiInputCommand(const MIDICOMMAND* command) {
    InitMidiInBuffers();
    if (command == nullptr) return;
    std::lock_guard<std::mutex> guard(gMidiInProducers);
    // The ring reads as empty once a writer is a whole ring ahead, so at most capacity - 1
    // commands may wait: the newest is refused and counted rather than losing all the unread.
    if (GetQueueCount(&MidiInBuffer) >= static_cast<uint32_t>(kMidiInQueueSize - 1)) {
        gMidiInRefusals.fetch_add(1);
        return;
    }
    Queue(&MidiInBuffer, command);
}

uint64_t MidiInQueueRefusals() { return gMidiInRefusals.load(); }

short ReadMidiInBuffer(MIDICOMMAND* out) {
    InitMidiInBuffers();
    return static_cast<short>(DeQueue(&MidiInBuffer, out));
}

void ClearMidiInBuffer() {
    InitMidiInBuffers();
    std::lock_guard<std::mutex> guard(gMidiInProducers);
    ClearQueue(&MidiInBuffer);
}

unsigned char* InitSysexBuffer(SYSEXINBUFFER* ring, long size) {
    if (ring == nullptr || ring->start != nullptr || size <= 0) return nullptr;
    std::unique_ptr<unsigned char[]> area;
    try {
        area = std::make_unique<unsigned char[]>(static_cast<size_t>(size));  // zeroed
    } catch (const std::bad_alloc&) {
    }
    if (!area) {
        SetOutOfMemoryWarning();
        return nullptr;
    }
    ring->start = area.get();
    ring->last = area.get() + size - 1;
    ring->write = area.get();
    std::lock_guard<std::mutex> lock(gSysexMutex);
    gSysexAreas.push_back(std::move(area));
    return ring->start;
}

void FreeSysexBuffer(SYSEXINBUFFER* ring) {
    if (ring == nullptr || ring->start == nullptr) return;
    std::lock_guard<std::mutex> lock(gSysexMutex);
    for (auto it = gSysexAreas.begin(); it != gSysexAreas.end(); ++it)
        if (it->get() == ring->start) {
            gSysexAreas.erase(it);
            break;
        }
    *ring = SYSEXINBUFFER{};
}

void SetNextByteFromSysExBuffer(SYSEXINBUFFER* ring) {
    if (ring == nullptr || ring->start == nullptr) return;
    ring->write = (ring->write >= ring->last) ? ring->start : ring->write + 1;
}

unsigned char* GetNextByteFromSysExBuffer(SYSEXINBUFFER* ring, unsigned char* position) {
    if (ring == nullptr || ring->start == nullptr || position < ring->start || position > ring->last) return nullptr;
    return position == ring->last ? ring->start : position + 1;
}

short ParseMidiIn(PARSEMIDIIN* r) {
    if (r == nullptr) return 0;
    const int b = r->byte & 0xFF;
    MIDICOMMAND& c = r->command;

    if (b >= 0x80) {
        // System real-time bytes may come between any two bytes of another message (a clock
        // every 1/96 beat): they leave the message being assembled and its running status alone.
        if (b >= 0xF8) return 0;
        c.sourceKind = static_cast<uint8_t>(r->sourceKind & 0xFF);
        c.portIndex = r->portIndex;
        r->status = static_cast<int16_t>(b & 0xF0);
        if (r->status == 0xF0) {
            switch (b) {
            case 0xF1:  // time-code quarter frame: its data byte is dropped, then the message goes on
                r->savedState = r->runningState;
                r->runningState = kMidiStateQuarterFrame;
                break;
            case 0xF0:
                Now(&c.recordTime);
                r->runningState = kMidiStateSysEx;
                if (r->sysex == nullptr) r->runningState = kMidiStateNone;
                else if (r->sysex->start != nullptr) c.sysexStart = r->sysex->write;
                r->count = 0;
                break;
            case 0xF7:
                if (r->runningState == kMidiStateSysEx && r->count > 0) {
                    c.kind = kMidiSysEx;
                    c.data1 = r->count;
                    QueueCommand(r);
                }
                r->count = 0;
                r->runningState = kMidiStateNone;
                break;
            default:  // song position, song select, tune request, undefined
                r->runningState = kMidiStateNone;
                break;
            }
            return 0;
        }
        c.channel = static_cast<uint8_t>(b & 0x0F);
        switch (r->status) {
        case 0x90: r->runningState = kMidiStateNoteOn; break;
        case 0x80: r->runningState = kMidiStateNoteOff; break;
        case 0xC0: r->runningState = kMidiStateProgram; break;
        case 0xB0: r->runningState = kMidiStateControl; break;
        case 0xA0: r->runningState = kMidiStatePolyPressure; break;
        case 0xE0: r->runningState = kMidiStatePitchBend; break;
        default: r->runningState = kMidiStateNone; break;  // channel pressure is not used
        }
        if (r->status != 0xC0) r->count = 0;
        return 0;
    }

    switch (r->runningState) {
    case kMidiStateNone:
        break;
    case kMidiStateNoteOn:
    case kMidiStateNoteOff:
        r->count++;
        if (r->count == 1) {
            Now(&c.recordTime);
            c.data1 = static_cast<int16_t>(b);
        } else {
            c.data2 = static_cast<int16_t>(b);
            c.noteStatus = r->runningState;
            SequencerServices().GetAbsoluteTime(&c.absoluteTime);
            c.kind = (r->runningState == kMidiStateNoteOff || b == 0) ? kMidiNoteOff : kMidiNoteOn;
            QueueCommand(r);
            r->count = 0;
        }
        break;
    case kMidiStateProgram:
        Now(&c.recordTime);
        c.kind = kMidiProgramChange;
        c.data1 = static_cast<int16_t>(b);
        QueueCommand(r);
        r->runningState = kMidiStateNone;
        break;
    case kMidiStateQuarterFrame:
        r->runningState = r->savedState;
        break;
    case kMidiStateSysEx:
        if (r->sysex != nullptr && r->sysex->start != nullptr) {
            // A message longer than the ring would overwrite its own start: it is dropped
            // whole rather than queued with wrapped-over bytes.
            if (r->count >= RingSize(r->sysex) || r->count >= INT16_MAX) {
                r->runningState = kMidiStateNone;
                r->count = 0;
                break;
            }
            r->count++;
            *r->sysex->write = static_cast<unsigned char>(b);
            SetNextByteFromSysExBuffer(r->sysex);
        }
        break;
    case kMidiStateControl:
    case kMidiStatePolyPressure:
        r->count++;
        if (r->count == 1) {
            Now(&c.recordTime);
            c.data1 = static_cast<int16_t>(b);
        } else {
            c.kind = (r->runningState == kMidiStateControl) ? kMidiControlChange : kMidiPolyPressure;
            c.data2 = static_cast<int16_t>(b);
            QueueCommand(r);
            r->count = 0;
        }
        break;
    case kMidiStatePitchBend:
        r->count++;
        if (r->count == 1) {
            Now(&c.recordTime);
            c.data1 = static_cast<int16_t>(b);
        } else {
            c.kind = kMidiPitchBend;
            c.data1 = static_cast<int16_t>(c.data1 + (b & 0x7F) * 128);
            QueueCommand(r);
            r->count = 0;
        }
        break;
    default:
        r->count = 0;
        r->runningState = kMidiStateNone;
        break;
    }
    return 0;
}

}  // namespace orv
