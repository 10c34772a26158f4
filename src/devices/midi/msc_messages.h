// MIDI Show Control messages: the commands and their names, the command-format table, the cue
// text (number, list and path joined by ':'), the time and SET encodings, the whole outgoing
// System Exclusive message of a cue, and the decoders that complete a received one.
//
// Pure functions over cues and byte buffers; no device state except the last output cue text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"

namespace orv {

constexpr short kMSCDevice = 2;          // device slot of MSC cues
constexpr short kMSCCommandCount = 21;   // command numbers 1 .. 20
constexpr size_t kMSCMessageBuffer = 512;

enum : short {
    kMSCGo = 1,
    kMSCStop = 2,
    kMSCResume = 3,
    kMSCTimedGo = 4,
    kMSCLoad = 5,
    kMSCSet = 6,
    kMSCFire = 7,
    kMSCAllOff = 8,
    kMSCRestore = 9,
    kMSCReset = 10,
    kMSCGoOff = 11,
    kMSCGoJam = 16,
    kMSCStandbyPlus = 17,
    kMSCStandbyMinus = 18,
    kMSCSeqPlus = 19,
    kMSCSeqMinus = 20
};

// The SET cue's attached block: two 14-bit numbers.
struct MSC_SETPARAMETER {
    int16_t control;
    int16_t value;
};

// The command's name, or null for numbers without one (12 to 15, outside 1 to 20).
const char* MSCCommandName(short command);
bool IsMSCCueCommand(short command);   // 1, 2, 3, 4, 5, 11, 16
bool IsMSCListCommand(short command);  // 17 to 20

// Command formats.
struct MSC_COMMAND_FORMAT {
    const char* name;
    int8_t code;
    int8_t menuItem;
};
constexpr int kMSCCommandFormats = 56;
extern const MSC_COMMAND_FORMAT MSCLightingCommandFormats[kMSCCommandFormats];
void InitCommandFormatTable();
short LookupMenuId(short code);             // 1 when the code has no row
short CommandFormatMenuLookup(short item);  // 127 when no row has that item
const char* GetCommandFormatString(short code);  // "All Types" when the code has no row

// Encoders. MakeShowControlCue writes 00 for every ':' and answers the count (0 for null).
void MakeShowControlTime(const ENCODED_SMPTE_FRAME* time, unsigned char out[5]);
short MakeShowControlCue(const char* text, unsigned char* out);
void MakeShowControlSet(const MSC_SETPARAMETER* set, unsigned char out[4]);

// The complete message of a cue sent through an instance with that command format; empty when
// nothing is to be sent (a SET without set data). The message never exceeds the 512-byte buffer:
// a text that would make it longer is cut. Bytes of a text at or above 0x80 are not sent (they
// would end the System Exclusive early). Records the last output cue text as sending does.
std::vector<uint8_t> BuildMSCMessage(const THE_SEQ_CUE& cue, short commandFormat);

// The last cue or list text sent with a text (empty until then).
void SetLastMSCOutputCue(unsigned long id, const char* text);
const char* GetLastMSCOutputCue();

// Cue text forms.
void MakeCueListPath(char** text, const char* number, const char* list, const char* path);
void ParseMSCCueListPath(const char* text, char** number, char** list, char** path);

// Received messages. The bytes between F0 and F7 (first the 7F) make a cue of device 2 when the
// header is valid and its device ID equals the instance's; the data bytes are copied into the
// cue (Macro_s holds them raw, Data2 their count, Flags bit 3 set) so that completion does not
// depend on the receive ring. Answers 1 when a cue was made.
short MSCCueFromSysEx(const uint8_t* bytes, long count, short instanceID, short unit, THE_SEQ_CUE* cue);
// Completion of such a cue: the texts, time and set block from its data bytes.
void MidiShowControlPostParseProcess(THE_SEQ_CUE* cue);

// The SET cue's special data: 1 copy, 2 release, 3 from text "[%d$%d]", 4 to text (a new
// text the caller frees, as for every device).
void* MSCSpecialData(short message, THE_SEQ_CUE* cue, char* text);

}  // namespace orv
