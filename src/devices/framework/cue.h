// The cue: one show-control action addressed to a device slot, a unit of that device and a
// command with its values and times. The same record travels through cue lists, key patches,
// triggers, control-panel presses and every queue between the threads, always copied by
// value. The sequencer owns what cues mean; the device framework carries them to devices.
#pragma once

#include <cstdint>

#include "devices/framework/timecode.h"

namespace orv {

// Flags bits.
enum : uint16_t {
    kCueSelected = 0x1,    // transient selection mark of the list windows
    kCueDisabled = 0x2,    // never sent, never a wait point
    kCueWaitPoint = 0x4,   // the list stops before this cue
    kCueFromInput = 0x8,   // made from input, not yet completed by its device
    kCueShowComment = 0x20
};

struct THE_SEQ_CUE {
    uint16_t Flags;
    int16_t DeviceType;  // device slot 0..88; anything else makes the cue inert
    int16_t DeviceID;    // unit, 0-based
    int16_t InputUnit;   // the input instance that produced the cue; not saved
    int16_t Command;
    int16_t Data1;
    int16_t Data2;
    int16_t Data3;
    int16_t Data4;
    int32_t lData5;
    int32_t lData6;
    int32_t lData7;
    int32_t lData8;
    ENCODED_SMPTE_FRAME CueStart;
    ENCODED_SMPTE_FRAME CueEnd;
    int16_t ExtraData[8];  // device-defined, saved with the cue
    char* CueNumber;       // the five texts are heap strings owned by the cue, or null
    char* Comment;
    char* Macro_s;
    char* Macro2_s;
    char* Macro3_s;
    void* SpecialCueData;  // created, copied and freed only by the device's SpecialData operation
    int16_t* InputRange;   // optional {minimum, maximum, value}
    // Working values of input producers and of the I/O capture monitor; not saved.
    int32_t ScratchValue;
    int32_t ScratchDurations[3];  // microseconds
    double ScratchTimeStamp;      // microseconds
    void* ScratchPort;            // the port record a byte was written to
    int16_t SpareData;            // saved in the cue's line; nothing reads it
    // Timeline layout kept while drawing; not saved.
    int32_t TimelineX;
    int16_t TimelineRow;
    int16_t TimelineWidth;
    int16_t UndoMark;             // 1 when UndoTime holds a copy of CueStart
    ENCODED_SMPTE_FRAME UndoTime;
};

}  // namespace orv
