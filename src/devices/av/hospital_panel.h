// The hospital client's panel: the ports, the information pane, the six buttons with their lamps
// and cue lists, the mode and a blank cue. Made from dialog 287 and the picture of the same number
// in resources/ui/netpanels.txt; without the window toolkit nothing opens.
//
// Main thread only.
#pragma once

#include <string>

namespace orv {

struct WINDOWDEF;

enum : short { kMCHPanelDialog = 287 };
enum : short {
    kKTItemPort = 1, kKTItemSensor, kKTItemInfo, kKTItemMode, kKTItemBlank, kKTItemFirstButton,
    kKTItemFirstLamp = kKTItemFirstButton + 6, kKTItemFirstList = kKTItemFirstLamp + 6, kKTItemSpacer = kKTItemFirstList + 6,
    kKTItemGround
};

WINDOWDEF* MCHWindowDef();
short OpenMCHPanel();
short MCHPanelHeight();
// The information pane's text: "Playlist- %s  Clip- %ld".
std::string MCHInfoText();
// A cue-list pane's text: "CueList : %s" or "no Cue List".
std::string MCHCueListText(int button);
void MCHPanelIdle(short flags);
void ResetMCHPanelForTests();

}  // namespace orv
