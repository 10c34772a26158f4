// The control panels of the 9-pin decks, the disc players, the video switchers, the routers and
// the repeaters. Each kind has one panel window that shows one unit at a time (the kind's current
// unit); the devices window draws one row per unit from it. The panes are made from the kind's
// dialog template and ground picture in resources/ui/avpanels.txt; without the window toolkit
// (or the template) nothing opens and the devices work as before.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "devices/framework/cue.h"

namespace orv {

struct WINDOWDEF;

// Dialog templates (and, with the same numbers, the ground pictures) of the panels. Each panel's
// last item (the spacer) spans the whole panel and has no pane: the panel's width in the devices
// window's rows is its own, its right edge the ground's.
enum : short {
    kSonyPanelDialog = 2269,
    kLV4300PanelDialog = 2276,
    kLV4300ClipDialog = 220,
    kExtronPanelDialog = 273,
    kRouterPanelDialog = 2053,
    kRepeaterPanelDialog = 2054
};

// The deck panel's items.
enum : short {
    kSonyItemNumber = 1, kSonyItemPort, kSonyItemPoll, kSonyItemTime, kSonyItemRewind, kSonyItemPlay, kSonyItemFF,
    kSonyItemStop, kSonyItemEject, kSonyItemGoto, kSonyItemJogBack, kSonyItemJogForward, kSonyItemVarispeed,
    kSonyItemInLight, kSonyItemOutLight, kSonyItemFrameRate, kSonyItemDMX, kSonyItemSpacer, kSonyItemGround
};
// The disc player panel's items.
enum : short {
    kLDVItemNumber = 1, kLDVItemPort, kLDVItemStart, kLDVItemStatus, kLDVItemFrameBack, kLDVItemPlay,
    kLDVItemFrameForward, kLDVItemPause, kLDVItemEject, kLDVItemGoto, kLDVItemClip, kLDVItemDiscMode, kLDVItemStill,
    kLDVItemPoll, kLDVItemInLight, kLDVItemOutLight, kLDVItemSpacer, kLDVItemGround
};
// The clip options dialog's items.
enum : short {
    kClipOK = 1, kClipCancel, kClipStopCheck, kClipTitle, kClipSpeedCheck, kClipTest, kClipSpeed, kClipStart,
    kClipSearchCheck, kClipStop, kClipPlayCheck, kClipReverseCheck
};
// The switcher panel's items: 4 to 19 the destinations 1 to 16.
enum : short {
    kExtronItemType = 1, kExtronItemPort, kExtronItemLight, kExtronItemFirstDest, kExtronItemNumber = 20,
    kExtronItemSpacer, kExtronItemGround
};
// The router and repeater panels' items.
enum : short {
    kRouterItemSourceLight = 1, kRouterItemSource, kRouterItemDestLight, kRouterItemNumber, kRouterItemDest,
    kRouterItemSpacer, kRouterItemGround
};

// Each kind's panel window (device records point at it), the height of one unit's row, and the
// opening of its window (1 when open).
WINDOWDEF* SonyWindowDef();
WINDOWDEF* LV4300WindowDef();
WINDOWDEF* ExtronWindowDef();
WINDOWDEF* RouterWindowDef();
WINDOWDEF* RepeaterWindowDef();
short AVPanelRowHeight(short dialogID);
short OpenAVPanel(WINDOWDEF* panel);

// The current unit of each kind (operations 1 and 4 get it, 2 and 3 set it).
short SetCurrentSony(short op, short unit);
short CurrentLDVDisplayed(short op, short unit);
short SetCurrentEditSwitcher(short op, short unit);
short SetCurrentEditRouter(short op, short unit);
short SetCurrentEditRepeater(short op, short unit);

// The texts the panes draw (the tests read them too).
// The deck's last time reply as "%2d:%2d:%2d:%2d".
const char* SonyPanelTimeText(short deck, char* text);
// The DMX status pane's lines, top to bottom ("DMX OFF" alone when no DMX input drives the deck).
int SonyDMXStatusLines(short deck, char lines[6][32]);
// The status display: "Frame", the frame text and the reply text.
const char* LV4300StatusLine(short player, char* text);
const char* LV4300DiscModeName(short mode);

// The disc player's clip options dialog on a cue (a copy is edited; Test sends it at once). 1 when
// left with OK (the cue then holds the options), else 0.
short LV4300ClipEditOptions(THE_SEQ_CUE* cue);
// The panel's own cue (kept between presses, so a clip's options stay on the panel).
THE_SEQ_CUE* LV4300PanelCue();

// The command cells of the player's and the deck's cues (kinds 2 and 8): a click 100 points or
// more into a player's Goto Frame or Clip cell opens the clip options (a Goto Frame becoming a
// clip that searches), 120 or more into a deck's Goto Frame cell edits its time in place;
// elsewhere the command menu. 1 when the cue changed. False (0) without a window.
short EditLV4300CommandCell(short kind, THE_SEQ_CUE* cue, void* rect);
short EditSonyCommandCell(short kind, THE_SEQ_CUE* cue, void* rect);

// The interface timer's pass over the panel windows shown on their own.
void AVPanelsIdle(short flags);

// Closes the panel windows and forgets the shown states (tests).
void ResetAVPanelsForTests();
void ResetDeckPanelsForTests();

}  // namespace orv
