// The cue editor's state and its opening and closing steps.
#include "library/cue_editor.h"

#include <atomic>
#include <cstdio>

#include "core/logs.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/controllers.h"
#include "library/cue_edit_table.h"
#include "library/cue_editor_window.h"

namespace orv {
namespace {

// Counted from 0, unlike the window title, which adds 1.
int16_t currentEditPreset = 0;
// Holds the mix index instead while editParameterMode is 1, so the two must be read together.
int16_t currentEditLayer = 0;
int16_t editParameterMode = 0;  // 0 layers, 1 mixes
// One opening sets at most one of this and gEditedBlock, and FinishCueEdit clears both, so no
// pointer into the caller's cue is kept after the dialog.
ONEORVANE_PRESET* gEditedRecord = nullptr;  // what OK writes the edit preset back into
ONE_CUE_PARAMETER_BLOCK* gEditedBlock = nullptr;  // a layer cue's block: OK writes back only it
bool gEditorOpen = false;
std::vector<CUE_EDIT_LIST_ROW> TheCueEditParameterLinkedList;
std::atomic<CueEditDialog> gDialogForTests{nullptr};

// Call it after currentEditLayer is set, as the lookup is made for that index. The value fetched
// is dropped: a row is kept when the lookup succeeds and its label is not empty.
void UpdateEditParametersToList(int32_t kind) {
    TheCueEditParameterLinkedList.clear();
    for (const ONE_CUE_EDIT_PARAMETER& row : GetCueEditParameterTable()) {
        if (row.kind != kind || (row.flags & kCueEditHidden)) continue;
        float value = 0.0f;
        std::string label;
        if (!GetOrvIIIParamForCueEdit(currentEditLayer, row.parameter, &value, &label) || label.empty()) continue;
        TheCueEditParameterLinkedList.push_back(CUE_EDIT_LIST_ROW{static_cast<uint16_t>(row.flags),
                                                                  static_cast<int16_t>(row.parameter),
                                                                  static_cast<int16_t>(row.editorGroup), row.name});
    }
}

// The modal dialog; where it cannot be shown (no toolkit, no template) the editor closes as if
// Cancel had been pressed, and says so once.
bool RunCueEditDialog() {
    // A test dialog goes before the window, so tests need no toolkit.
    if (CueEditDialog dialog = gDialogForTests.load()) return dialog();
    int16_t ok = 0;
    // The return value says whether a window was shown, while the button comes back in ok. A
    // Cancel is therefore not logged as a missing dialog.
    if (RunCueEditWindow(&ok)) return ok != 0;
    static bool told = false;
    if (!told) {
        told = true;
        printToLog(kLogWrite, kLogStartup, 0, 0, "Cue editor: no dialog to show yet; closed without changes");
    }
    return false;
}

// With Cancel neither copy below is made. With OK the record must take the edit preset before
// SaveAllPresets, or the save would run before the edits had reached it.
void FinishCueEdit(bool ok) {
    gEditorOpen = false;
    if (ok && gEditedRecord != nullptr) {
        *gEditedRecord = *GetEditPreset();
        hasThisPresetGotAnyData(currentEditPreset);  // the preset list's layer marks follow
        SaveAllPresets();
    }
    // currentEditLayer is still the cue's own layer here, because CueEditSelectBlock refuses
    // another target while gEditedBlock is set.
    if (ok && gEditedBlock != nullptr) {
        const ONEORVANE_PRESET& edit = *GetEditPreset();
        *gEditedBlock = edit.layers[static_cast<size_t>(currentEditLayer)];
    }
    gEditedRecord = nullptr;
    gEditedBlock = nullptr;
}

}  // namespace

// Wraps the record in a temporary cue, whose mode 3 takes the whole-preset path of
// EditOrvaneIIICue. The layer is checked here, before it becomes the DeviceID that selects the
// first block shown.
bool EditOrvanePreset(int16_t preset, int16_t layer, ONEORVANE_PRESET* record) {
    if (layer < 0 || layer >= kPresetBlocks) return false;
    THE_SEQ_CUE cue{};
    cue.DeviceType = 60;
    cue.DeviceID = layer;
    cue.Command = 1;
    cue.Data1 = preset;
    cue.SpecialCueData = record;
    return EditOrvaneIIICue(3, &cue);
}

bool EditOrvaneIIICue(int16_t mode, THE_SEQ_CUE* cue) {
    if (cue == nullptr) return false;
    cue->Command = 1;
    currentEditPreset = cue->Data1;
    currentEditLayer = cue->DeviceID;
    editParameterMode = 0;
    UpdateEditParametersToList(kCueEditLayer);
    gEditedRecord = nullptr;
    gEditedBlock = nullptr;
    ONEORVANE_PRESET& edit = *GetEditPreset();
    if (mode == 0) {
        // A layer cue: its one block, shown as the layer it addresses; nothing else is touched.
        if (currentEditLayer < 0 || currentEditLayer >= kPresetBlocks) return false;
        // Without a block the dialog still opens, on an empty one filled with defaults, and OK
        // then has nothing to write back to.
        gEditedBlock = static_cast<ONE_CUE_PARAMETER_BLOCK*>(cue->SpecialCueData);
        edit = ONEORVANE_PRESET{};
        if (gEditedBlock != nullptr) edit.layers[static_cast<size_t>(currentEditLayer)] = *gEditedBlock;
        CheckForMissingOrNewParametersInCue(&edit, kCueEditLayer, currentEditLayer);
    } else {
        gEditedRecord = static_cast<ONEORVANE_PRESET*>(cue->SpecialCueData);
        if (gEditedRecord != nullptr) {
            edit = *gEditedRecord;
            // Layer blocks are completed up to the count GetNumOrv3Layers gives, capped at the
            // blocks a preset has; mix blocks are completed throughout. Layer blocks past that
            // count keep just the entries they came with.
            const int32_t layers = GetNumOrv3Layers();
            for (int16_t layer = 0; layer < layers && layer < kPresetBlocks; ++layer)
                CheckForMissingOrNewParametersInCue(&edit, kCueEditLayer, layer);
            for (int16_t mix = 0; mix < kPresetBlocks; ++mix) CheckForMissingOrNewParametersInCue(&edit, kCueEditMix, mix);
        }
    }
    // Set after the edit preset is filled and before the dialog runs, since the entry and button
    // functions below refuse to work while it is false.
    gEditorOpen = true;
    const bool ok = RunCueEditDialog();
    FinishCueEdit(ok);
    return ok;
}

// Choosing the target already shown is allowed, and is how the window rebuilds its rows after a
// new effect or file has changed which parameters have labels.
bool CueEditSelectBlock(int16_t mode, int16_t index) {
    if (!gEditorOpen || index < 0 || index >= kPresetBlocks || (mode != 0 && mode != 1)) return false;
    if (gEditedBlock != nullptr && (mode != 0 || index != currentEditLayer)) return false;  // a layer cue has one block
    editParameterMode = mode;
    currentEditLayer = index;
    UpdateEditParametersToList(mode == 0 ? kCueEditLayer : kCueEditMix);
    return true;
}

bool CueEditSetEntry(int16_t parameter, const ONEORVANEIIICUEPARAMETER& entry) {
    if (!gEditorOpen) return false;
    const int16_t kind = editParameterMode == 0 ? kCueEditLayer : kCueEditMix;
    ONEORVANEIIICUEPARAMETER* slot = FindListParameter(GetEditPreset(), currentEditLayer, kind, parameter);
    if (slot == nullptr) return false;
    *slot = entry;
    // The copied entry may carry another number. If 5 replaced 18 here, the next FindListParameter
    // call for 18 would miss this slot.
    slot->parameterNumber = parameter;
    // The editor drives the live layer while it is open.
    if (editParameterMode == 0 && entry.fadeType != 0) SetOrvIIIParamFromCue(currentEditLayer, slot);
    return true;
}

ONEORVANEIIICUEPARAMETER* CueEditEntry(int16_t parameter) {
    if (!gEditorOpen) return nullptr;
    const int16_t kind = editParameterMode == 0 ? kCueEditLayer : kCueEditMix;
    return FindListParameter(GetEditPreset(), currentEditLayer, kind, parameter);
}

// The caller has already changed the entry through the pointer from CueEditEntry, so nothing is
// copied here. Mix entries, and layer entries set to "Off", are not sent to the live side.
bool CueEditEntryChanged(int16_t parameter) {
    ONEORVANEIIICUEPARAMETER* slot = CueEditEntry(parameter);
    if (slot == nullptr) return false;
    if (editParameterMode == 0 && slot->fadeType != 0) SetOrvIIIParamFromCue(currentEditLayer, slot);
    return true;
}

bool CueEditorButton(int16_t item) {
    if (!gEditorOpen) return false;
    ONEORVANE_PRESET* edit = GetEditPreset();
    const bool layers = editParameterMode == 0;
    switch (item) {
        case 5: RunOrvanePresetCommand(kPresetCmdRunGiven, 0, currentEditLayer, edit); return false;
        case 6: {
            // Layer and mix parameters have separate number ranges, 0 to 81 and 100 to 231.
            // Numbers without a default are skipped.
            const int32_t first = layers ? 0 : 100, last = layers ? 81 : 231;
            for (int32_t p = first; p <= last; ++p) {
                int32_t value = 0;
                if (GetOrvIIIParamDefaultControlValue(static_cast<uint32_t>(p), &value))
                    SetOrvIIIParamFromController(currentEditLayer, p, value);
            }
            ONE_CUE_PARAMETER_BLOCK& block =
                layers ? edit->layers[static_cast<size_t>(currentEditLayer)] : edit->mixes[static_cast<size_t>(currentEditLayer)];
            // Reads the live values back, so it must follow the loop; run earlier, it would
            // capture the values from before the reset. The captured entries have fade type 0.
            GetCurrentOrvaneIIIValuesToCue(currentEditLayer, layers ? kCueEditLayer : kCueEditMix, &block);
            return true;
        }
        case 12:
            if (!layers) return false;
            RunOrvanePresetCommand(kPresetCmdActiveSnapshotLayerGiven, 0, currentEditLayer, edit);
            return true;
        case 14:
            RunOrvanePresetCommand(layers ? kPresetCmdSnapshotLayerGiven : kPresetCmdSnapshotMixGiven, 0, currentEditLayer, edit);
            return true;
        default: return false;
    }
}

// Preset 4 with layer 0 gives "Edit Preset 5  ---- Layer 1".
std::string GetCueEditWindowTitle() {
    char title[96];
    std::snprintf(title, sizeof title, editParameterMode == 0 ? "Edit Preset %d  ---- Layer %d" : "Edit Preset %d  ---- Mix %d",
                  currentEditPreset + 1, currentEditLayer + 1);
    return title;
}

// The next CueEditSelectBlock clears and refills this vector, so pointers to its rows must not be
// kept across a change of target.
const std::vector<CUE_EDIT_LIST_ROW>& GetCueEditParameterList() { return TheCueEditParameterLinkedList; }

AttributeKeysAccessor CueFadeTypeMenuFor(int32_t kind, int32_t parameter) {
    const ONE_CUE_EDIT_PARAMETER* row = FindCueEditParameter(kind, parameter);
    // A parameter that is not in the table gets the whole menu.
    return row && (row->flags & kCueEditSnapOnly) ? &GetCueSnapFadeTypeKeysAutoInit : &GetCueFadeTypeKeysAutoInit;
}

bool CueEditorOpen() { return gEditorOpen; }

// Passing null brings the real window back.
void SetCueEditDialogForTests(CueEditDialog dialog) { gDialogForTests.store(dialog); }

void GetCueEditTarget(int16_t* preset, int16_t* index, int16_t* mode) {
    if (preset) *preset = currentEditPreset;
    if (index) *index = currentEditLayer;
    if (mode) *mode = editParameterMode;
}

}  // namespace orv
