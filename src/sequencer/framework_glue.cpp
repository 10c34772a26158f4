/*
 * Forwards sequencer calls to the device framework unchanged, apart from the serial reader, which
 * turns waiting input messages into queued cues.
 */
#include "sequencer/framework_glue.h"

#include "devices/framework/capture.h"
#include "devices/framework/input.h"
#include "devices/framework/ports.h"
#include "devices/framework/serialports.h"
#include "devices/framework/services.h"
#include "sequencer/queues.h"
#include "sequencer/seams.h"

namespace orv {

// Time errors and cues decoded from input go to the capture monitor.
void SeqCaptureMTCErrors(ENCODED_SMPTE_FRAME* time, short code) { CaptureMTCErrors(time, code); }
void SeqCaptureDecodedCue(THE_SEQ_CUE* cue) { CaptureDecodedCue(cue); }

short SeqNewMidiInputProcess(MIDICOMMAND* message, THE_SEQ_CUE* cue) { return NewMidiInputProcess(message, cue); }

// Drains all waiting messages in one call. `made` is tested apart from the loop condition because
// a message can be consumed without giving a cue.
void ReadSerialInputToCues() {
    const SequencerInputSeam& seam = InputSeam();
    THE_SEQ_CUE cue{};
    int16_t made = 0;
    while (seam.NextSerialInputCue(&cue, &made) != 0) {
        if (made != 0)
            PutCueInProcessedCueBuffer(&cue);
        // Cleared so that no field of this message's cue is carried into the next.
        cue = THE_SEQ_CUE{};
        made = 0;
    }
}

void SeqPollSerialPorts() { CheckOSXSerialPortInputs(); }
void SeqTCPIPIdle() { CheckForTCPIPNullProcess(); }

void SeqMidiDataOut(const unsigned char* bytes, short count, void* port) {
    unsigned char status = 0;
    MidiDataOutpDevice(bytes, &status, count, static_cast<SERIALDEVICE*>(port));
}

}  // namespace orv
