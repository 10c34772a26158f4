// The cue editor's working state: which preset and which layer or mix it edits, on a copy of the
// preset (the edit preset) that OK writes back and Cancel drops. The modal dialog that shows the
// parameter grid is drawn with the window toolkit's panes; what is here is what it works on.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "library/presets.h"

namespace orv {

// Runs the editor on the cue's data (mode 3 for presets, 0 for layer cues): takes the preset the
// cue points to (a layer cue: its one block, as the layer it addresses) into the edit preset, adds
// the parameters the current effects use that it lacks, then runs the dialog. True when the
// dialog closed with OK; OK writes back the preset (and saves every preset) or the cue's block.
bool EditOrvaneIIICue(int16_t mode, THE_SEQ_CUE* cue);

// Inside the open editor (the dialog's actions, with the user's choice as argument):
// choose the layer (mode 0) or mix (mode 1) block shown; a layer cue offers only its own layer.
bool CueEditSelectBlock(int16_t mode, int16_t index);
// Set the entry of a listed parameter of the shown block (fade type, values, time); a layer entry
// is applied to the live layer at once. False when the block does not list the parameter.
bool CueEditSetEntry(int16_t parameter, const ONEORVANEIIICUEPARAMETER& entry);

// The entry of a listed parameter in the shown block (null when the block lacks it).
ONEORVANEIIICUEPARAMETER* CueEditEntry(int16_t parameter);
// Stores an edited entry back: the live layer follows, as with CueEditSetEntry.
bool CueEditEntryChanged(int16_t parameter);
// The dialog's buttons: 5 runs the edited copy, 6 resets the shown layer or mix to its defaults
// and captures it, 12 takes an active snapshot of the shown layer, 14 a snapshot of the shown
// layer or mix into the copy; others do nothing. True when the copy changed (redraw).
bool CueEditorButton(int16_t item);

// Closing: OK copies the edit preset back into the record the editor was opened on and saves all
// presets; Cancel drops the edit preset's changes.

// Tests: a function that stands in for the dialog while it is open (what the user does in it, then
// true for OK or false for Cancel); null for none.
using CueEditDialog = bool (*)();
void SetCueEditDialogForTests(CueEditDialog dialog);

// The dialog's title: "Edit Preset %d  ---- Layer %d" (or "---- Mix %d") with the preset and the
// layer or mix, both from 1.
std::string GetCueEditWindowTitle();

// One row of the editor's parameter grid.
struct CUE_EDIT_LIST_ROW {
    uint16_t flags;
    int16_t parameter;
    int16_t group;
    const char* name;
};
// The rows of the edited layer (or mix): every listed row of the cue-edit table of that kind
// whose parameter the current effects use, in table order.
const std::vector<CUE_EDIT_LIST_ROW>& GetCueEditParameterList();

// The fade-type menu of a parameter of that kind: the two-row table for parameters that can only
// snap, the whole table otherwise.
AttributeKeysAccessor CueFadeTypeMenuFor(int32_t kind, int32_t parameter);

// Whether the editor is open, and on what (preset, layer or mix, mode 0 layers 1 mixes).
bool CueEditorOpen();
void GetCueEditTarget(int16_t* preset, int16_t* index, int16_t* mode);

}  // namespace orv
