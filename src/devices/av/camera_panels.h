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
// The interface timer's pass over the two panels shown on their own (lights, changed values).
void CameraPanelsIdle(short flags);
void ResetCameraPanelsForTests();

}  // namespace orv
