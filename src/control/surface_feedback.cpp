// The control surfaces' feedback: motor faders, lights, timecode display, LCD.
#include "control/midi_controller.h"

namespace orv {

void DoControllerMidiRealTimeControllers(short) {}

}  // namespace orv
