// The control-panel windows of the MIDI and timecode devices: one window per instance, made from
// the kind's dialog template in resources/ui, whose items are drawn and clicked by the device's
// own pane functions for that window's instance. The windows open only where the window toolkit
// runs and the template exists; an interface-timer pass redraws what changed.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/window/WindowTypes.h"

namespace orv {

// Dialog templates of the panels (resources/ui/midi.txt).
enum : short {
    kMSCPanelDialog = 2260,
    kMSCRenumberDialog = 2261,
    kMSCTriggerPanelDialog = 2279,
    kStandardMidiPanelDialog = 2025,
    kMTCReaderPanelDialog = 2028,
    kSMPTEPanelDialog = 2280,
    kMMCPanelDialog = 2290,
    kMTCWriterPanelDialog = 2291,
    kMidiTriggerPanelDialog = 2292,
    kMidiTriggerConditionDialog = 2293,
    kMSCCueDialog = 150,
    kMSCSetDialog = 152,
    kMSCListDialog = 188,
};

struct THE_SEQ_CUE;
struct WINDOWDEF;
struct MidiPanelPane {
    short item;                                      // dialog item, from 1
    void (*draw)(short unit, Rect r);                // draws the item for the instance
    void (*click)(short unit, Rect r, EventRecord* e);  // null: the item takes no clicks
    // A cue dropped on the item (null: the item takes no drops); the cue is the drag's.
    void (*drop)(short unit, const THE_SEQ_CUE& cue) = nullptr;
};

struct MidiPanelKind {
    short dialogID;
    const char* titleFormat;  // "%d": the instance from 1
    std::vector<MidiPanelPane> panes;
    // The interface-timer pass for one instance: redraw what changed (may be null).
    void (*update)(short unit);
};

// The panel the kind's rows in the devices window draw from: one hidden dialog for every instance,
// whose current instance the devices window sets before it draws or clicks a row. The same pointer
// for the whole run (a device record's window); null only when more kinds ask than it keeps.
WINDOWDEF* MidiPanelRowDef(const MidiPanelKind* kind);
// The height of a kind's row: down to the lowest item of its panel's template, so that the whole
// panel shows; `fallback` without the template (headless runs).
short MidiPanelRowHeight(short dialogID, short fallback);
// The row panel of a kind by its dialog template (the kinds of midi_device_panels.cpp).
WINDOWDEF* MidiPanelRowWindow(short dialogID);

// Opens one window per instance (up to 20) of the kind; answers how many are open. Opening again
// keeps the windows already open.
short OpenMidiPanels(const MidiPanelKind* kind, short count);
// Redraws one item of an instance's window (nothing when it is not open).
void RedrawMidiPanelItem(const MidiPanelKind* kind, short unit, short item);
bool IsMidiPanelOpen(const MidiPanelKind* kind, short unit);
// The window of an instance's panel by the kind's dialog template; null when it is not open.
DialogPtr GetMidiPanelWindow(short dialogID, short unit);
// Closes every panel window (the toolkit's restart and tests).
void CloseAllMidiPanels();
// The idle pass over every open panel.
void MidiPanelsIdle(short flags);

// The MSC output's renumbering question for an instance's new device ID: "Change Cues" moves
// every MSC cue with the old ID too, "ID Only" changes the instance, Cancel nothing. Answers the
// mode it applied (1, 2, or 0).
int AskAndRenumberMSCDevice(short unit, short newID);

// A press on a pane whose value can also be dragged out as a cue, followed while the button is
// held: Released (a click), DraggedOut (the pointer left the pane) or, for a pane that opens a
// vertical fader, Moved (the pointer went up or down within the pane's column: the fader takes
// over). The pane's rect is in the current window's coordinates.
enum class PanePress { Released, DraggedOut, Moved };
PanePress FollowPanePress(Rect r, bool faderPane);
// Drags a cue out of a panel so that it can be dropped into a cue list (the drag carries a copy).
void DragCueOutOfPanel(const THE_SEQ_CUE& cue, Rect r);

// The MIDI trigger's condition dialog for one slot of an instance: each choice is applied to the
// slot at once (OK and Cancel both just close it). Answers 1 for OK, 0 otherwise.
short EditMidiTriggerCondition(short unit, int slot);

// Where in a cue-list cell the click that opened its editor was, from the cell's left edge (0
// without a window).
short MidiCellClickOffset(const Rect& cell);

// The cue-list cell editors (the devices' EditType for messages 1, 2, 7 and 8): the device cell
// chooses the instance, the command cell's left part the command and its right part the data
// (MSC cue number, list, SET pair and FIRE macro; the Locate time; the zero times; the trigger
// slot). Each answers the change code (0 when nothing changed).
short EditMSCCueCell(short message, THE_SEQ_CUE* cue, void* rect);
short EditMMCCueCell(short message, THE_SEQ_CUE* cue, void* rect);
short EditMTCReaderCueCell(short message, THE_SEQ_CUE* cue, void* rect);
short EditSMPTEReaderCueCell(short message, THE_SEQ_CUE* cue, void* rect);
short EditMidiTriggerCueCell(short message, THE_SEQ_CUE* cue, void* rect);

// The "Edit MSC Cue" dialog on a cue's text: its number, list and path fields; OK applies them as
// the cue dialog does (ApplyMSCCueDialog). Answers 1 for OK, 0 for Cancel or without the toolkit.
short DoChangeMSCCueDialog(THE_SEQ_CUE* cue);
// The MSC list dialog on a list command's list text (OK stores it: 1), and the SET dialog on a SET
// cue's control number and value (each 0 to 16383; OK stores the pair: 1). 0 for Cancel or
// without the toolkit.
short EditMSCList(THE_SEQ_CUE* cue);
short MSCSetDialog(THE_SEQ_CUE* cue);

// A pop-up of text items at the field; answers the 1-based item chosen, 0 for none.
short PopUpMidiChoice(const std::vector<std::string>& items, short current, Rect r);

// The panels of each device kind, opened by the kind's init function.
void OpenMSCPanels(short count);
void OpenMSCTriggerPanels(short count);
void OpenStandardMidiPanels(short count);
void OpenMTCReaderPanels(short count);
void OpenSMPTEPanels(short count);
void OpenMMCPanels(short count);
void OpenMTCWriterPanels(short count);
void OpenMidiTriggerPanels(short count);

}  // namespace orv
