// The control surfaces' feedback (motor faders, lights, timecode display, LCD) and the MIDI input
// modifiers.
#include "control/midi_controller.h"

namespace orv {

void DoControllerMidiRealTimeControllers(short) {}

void SendMidiNotesToMidiControllers(short, short, short, short) {}

}  // namespace orv
