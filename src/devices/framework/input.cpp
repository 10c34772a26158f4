/*
 * Hands each received byte to the device instances of the published snapshot, and each finished
 * MIDI command back to the instance whose device and unit it carries. ParseMidiByteForBinding runs
 * ParseMidiIn on state kept in the binding, which queues complete messages. ConvertMidiInputToCues
 * later drains that queue through NewMidiInputProcess.
 */
#include "devices/framework/input.h"

#include <cstring>

#include "devices/framework/device_table.h"
#include "devices/framework/midiports.h"
#include "devices/framework/services.h"

namespace orv {

namespace {

// An unlisted kind gives -1, which the caller's kind >= 0 test rejects before port numbers are
// compared.
int16_t SourceKindOfPort(int16_t portKind) {
    switch (portKind) {
    case kPortNone: return kSourceOldSerial;
    case kPortIP: return kSourceIP;
    case kPortMidi: return kSourceMidi;
    case kPortSerial: return kSourceSerial;
    default: return -1;
    }
}

}  // namespace

void NewParseSerialIn(PARSEMIDIIN* record) {
    if (record == nullptr) return;
    CaptureServices().CaptureSerialBytesIn(record);
    auto snap = GetDeviceTableSnapshot();
    if (!snap || !snap->present) return;
    for (const auto& inst : snap->instances) {
        if (inst.device < 0 || inst.device > kLastDevice) continue;
        const CONTROL_DEVICE& s = snap->slots[inst.device];
        if (s.NewInputParse == nullptr) continue;
        // One record serves all instances, so the unit is rewritten before each call; it ends up
        // in the command and routes it back.
        record->unit = inst.unit;
        s.NewInputParse(record);
    }
}

bool ParseInputIsForThisDevice(const PARSEMIDIIN* record, const SERIALDEVICE* binding) {
    if (record == nullptr || binding == nullptr) return false;
    const int16_t kind = SourceKindOfPort(binding->InputOutputType);
    if (kind >= 0 && kind == record->sourceKind && binding->UseSerialPort == record->portIndex) return true;
    // An off binding waiting for its MIDI endpoint hears it once the endpoint is listed.
    return binding->InputOutputType == kPortOff && binding->awaitedKind == kPortMidi && record->sourceKind == kSourceMidi &&
           binding->uniqueID != 0 && GetOSXMidiPortUniqueID(record->portIndex) == binding->uniqueID;
}

short NewMidiInputProcess(MIDICOMMAND* command, THE_SEQ_CUE* cue) {
    if (command == nullptr) return 0;
    auto snap = GetDeviceTableSnapshot();
    if (!snap || !snap->present) return 0;
    for (const auto& inst : snap->instances) {
        if (inst.device != command->device || inst.unit != command->unit) continue;
        if (inst.device < 0 || inst.device > kLastDevice) continue;
        const CONTROL_DEVICE& s = snap->slots[inst.device];
        if (s.InputProcess == nullptr) continue;
        // The first matching instance with an InputProcess settles the answer; later ones are not
        // asked.
        return s.InputProcess(command, cue);
    }
    return 0;
}

void InitSerialBuffers() {
    InitMidiInBuffers();
    AVDeviceServices().InitSerialInBuffers();
}

short ParseMidiByteForBinding(const PARSEMIDIIN* record, SERIALDEVICE* binding, short device, SYSEXINBUFFER* sysex) {
    if (!ParseInputIsForThisDevice(record, binding)) return 0;
    // Only the per-byte fields are copied: count, runningState and savedState must survive between
    // calls, or a three-byte note-on would never complete.
    PARSEMIDIIN& p = binding->parser;
    p.sourceKind = record->sourceKind;
    p.byte = record->byte;
    p.portIndex = record->portIndex;
    p.unit = record->unit;
    // Set before parsing, because ParseMidiIn queues the command as soon as its last byte arrives.
    p.command.device = device;
    p.command.unit = record->unit;
    p.sysex = sysex;
    ParseMidiIn(&p);
    return 1;
}

int ConvertMidiInputToCues(MadeCueSink sink, void* context) {
    int made = 0;
    MIDICOMMAND command;
    while (ReadMidiInBuffer(&command)) {
        THE_SEQ_CUE cue{};
        // A command answered with 0 is already off the queue and is dropped uncounted.
        if (NewMidiInputProcess(&command, &cue) != 0) {
            ++made;
            if (sink) sink(&cue, context);
        }
    }
    return made;
}

}  // namespace orv
