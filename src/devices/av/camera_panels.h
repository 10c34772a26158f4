// The panels of the camera control and slide projector devices (one strip per unit; made from
// the dialog templates 290 and 1031 in resources/ui/camerapanels.txt). Without the window
// toolkit nothing opens and the devices work as before. Main thread only.
#pragma once

namespace orv {

struct WINDOWDEF;

WINDOWDEF* CameraWindowDef();
WINDOWDEF* EktaWindowDef();
short OpenCameraPanel();
short OpenEktaPanel();
short CameraPanelHeight();
short EktaPanelHeight();
// The value cell of a camera cue (90 to 149 points into the command cell): a drag fader over the
// parameter's range, or its key menu. 1 when the value changed.
struct THE_SEQ_CUE;
short EditCameraCueValue(THE_SEQ_CUE* cue, void* rect);
// The interface timer's pass over the two panels shown on their own (lights, changed values).
void CameraPanelsIdle(short flags);
void ResetCameraPanelsForTests();

}  // namespace orv
