// The audio playback panels: the master (its name and two buttons) and one channel panel a
// channel (file, length, output, play time, transport, loop, mute, volume and level), made from
// resources/ui/audiopanels.txt. Without the window toolkit nothing opens and the channels work
// as before. Main thread only.
#pragma once

#include <string>

namespace orv {

struct WINDOWDEF;

constexpr short kCAChannelPanelDialog = 2380;
constexpr short kCAMasterPanelDialog = 2379;

enum : short {
    kCAItemPlay = 1, kCAItemStop, kCAItemGotoZero, kCAItemLength, kCAItemOutput, kCAItemTime, kCAItemFile,
    kCAItemVolume, kCAItemNumber, kCAItemLevel, kCAItemLoop, kCAItemMute, kCAItemSpacer, kCAItemGround
};

WINDOWDEF* CAChannelWindowDef();
WINDOWDEF* CAMasterWindowDef();
short CAPanelRowHeight(short dialogID);
short OpenCAPanel(WINDOWDEF* panel);
// Operations 1 and 4 answer the channel being drawn or clicked; 2 and 3 set it.
short SetCurrentEditChannel(short op, short channel);
// What the channel panel's items show (tests read them too).
std::string CAPanelItemText(short channel, short item);
// The interface timer's pass over the panels shown on their own.
void CAPanelsIdle(short flags);
void ResetCAPanelsForTests();

}  // namespace orv
