// The network video scaler's panel (one strip per unit: the unit number, the connection, the
// input buttons, the activity lights, the page tabs and the information pane) and its login
// dialog. Without the window toolkit nothing opens and the device works as before.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

namespace orv {

struct WINDOWDEF;

enum : short { kImageProPanelDialog = 288, kImageProLoginDialog = 289 };

// The panel's items.
enum : short {
    kEdjeItemNumber = 1, kEdjeItemConnection, kEdjeItemInput1, kEdjeItemInput2, kEdjeItemInput3, kEdjeItemInput4,
    kEdjeItemInLight, kEdjeItemOutLight, kEdjeItemTab1, kEdjeItemTab2, kEdjeItemTab3, kEdjeItemTab4, kEdjeItemTabOut,
    kEdjeItemInfo, kEdjeItemSpacer, kEdjeItemGround
};
// The login dialog's items.
enum : short { kLoginOK = 1, kLoginCancel, kLoginAddress, kLoginUser, kLoginPassword };

WINDOWDEF* ImageProWindowDef();
short OpenImageProPanel();
short ImageProPanelHeight();
bool ImageProLightLit(short unit, bool output);
// The connection pane's text: "%s %s" with the address and "ONLINE" or "N/A".
std::string ImageProConnectionText(short unit);
// The information pane's lines of the unit's selected page ("label value" each).
std::vector<std::string> ImageProInfoLines(short unit);
// The login dialog of a unit; 1 when left with OK.
short EditAdtecLoginOptions(short unit);
// The panel's refresh on the interface timer.
void ImageProPanelIdle(short flags);
void ResetImageProPanelForTests();

}  // namespace orv
