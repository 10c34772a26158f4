// The preset cue device and the preset trigger.
#include "library/preset_devices.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "core/prefs.h"
#include "devices/framework/device_table.h"
#include "devices/framework/services.h"
#include "engine/media_server_device.h"
#include "library/library_seams.h"
#include "library/library_window_ui.h"
#include "library/presets.h"
#include "devices/framework/cell_drawing.h"
#include "platform/toolbox/toolbox.h"
#include "shell/fonts.h"
#include "shell/window/GridList.h"
#include "shell/window/WindowContents.h"

namespace orv {
namespace {

// These numbers index the source names kept in presets.cpp, where 7 reads "Cue List" and 4 reads
// "DMX Single Channel".
constexpr int16_t kSourceCueList = 7;
constexpr int16_t kSourceDMXChannel = 4;
// No preset has this number, so after a re-arm the next preset value differs from it and fires.
constexpr int16_t kRearmed = -1;
// Target 0 stands for this computer, so the target menu has 21 items, 0 to 20.
constexpr int32_t kMaxTargetId = 20;
constexpr short kPresetDeviceIcon = 153;

// GetpNumPresetTriggers hands out the address of this variable, so it must stay a static and not
// become a local or a temporary.
int16_t numPresetTriggers = 1;
// The preset the trigger fired last, or kRearmed. It lets a channel that keeps sending the same
// level fire once.
std::atomic<int16_t> currentPresetOutput{kRearmed};

std::string PresetName(int16_t preset) {
    // GetOrvaneIIIPresetName may write 255 characters and the closing NUL, so the buffer can't be
    // smaller. A preset without a name gives an empty string.
    char name[256] = {};
    return GetOrvaneIIIPresetName(preset, name) ? name : "";
}

// Offers a pull-down built by `menu` and stores the choice; 1 when one was chosen.
short PullDown(short (*menu)(short, THE_SEQ_CUE*, short, char*), THE_SEQ_CUE* cue, void* cell) {
    std::vector<std::string> items;
    // Operation 0 answers the last item and not a count, hence the inclusive loop: 20 gives 21
    // target items.
    const short last = menu(0, cue, 0, nullptr);
    for (short item = 0; item <= last; ++item) {
        char text[300] = {};
        menu(1, cue, item, text);
        items.emplace_back(text);
    }
    // Texts are asked for from item 0, but the current value and the choice count from 1. Picking
    // "Preset ID - 5", the sixth item, answers 6, and operation 3 stores 5.
    const short chosen = DevicePopUp(items, menu(2, cue, 0, nullptr), cell);
    // An answer outside the list leaves the cue as it was.
    if (chosen < 1 || chosen > static_cast<short>(items.size())) return 0;
    menu(3, cue, chosen, nullptr);
    return 1;
}

}  // namespace

int32_t ClickIntoCell(const void* cell) {
    // OrvaneIIIPresetEditTypeAt takes this 0 as a click on the preset when the kind is 2 or 8.
    if (cell == nullptr || !platform::ToolboxStarted() || platform::CurrentPort() == nullptr) return 0;
    // The cell is window-local and the mouse position global, so a copy is converted; the caller's
    // rectangle stays unchanged.
    Rect r = *static_cast<const Rect*>(cell);
    LocalToGlobalRect(&r);
    return platform::MouseGlobal().h - r.left;
}

void RegisterOrvIIIPresetDevice() {
    CONTROL_DEVICE d{};
    d.ControlOut = OrvaneIIIPresetControlOut;
    d.CommandString = OrvaneIIIPresetCommandString;
    d.SubCommandString = DefaultSubCommandString;
    d.DeviceString = OrvIIIPresetDeviceString;
    d.EditType = OrvaneIIIPresetEditType;
    d.SpecialData = DefaultSpecialData;
    d.InputProcess = DefaultInputProcess;
    d.InputParse = DefaultInputParse;
    d.NewInputParse = DefaultInputParse;
    d.commandCount = 2;
    RegisterDevice(kPresetCueDeviceType, &d, 0);
}

short OrvaneIIIPresetControlOut(THE_SEQ_CUE* cue) {
    // The preset is queued here and runs when CheckForPresetCommandsMP next empties the queue. The
    // queue refuses numbers outside 0-799.
    if (cue != nullptr && cue->Command == 1) PutPresetInCommandBuffer(kSourceCueList, static_cast<int16_t>(cue->Data1));
    return 1;
}

char* OrvaneIIIPresetCommandString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr) return text;
    if (cue == nullptr) {
        text[0] = 0;
        return text;
    }
    const int16_t preset = static_cast<int16_t>(cue->Data1);
    // With a current draw item the row is drawn here, `text` is emptied and the answer is null.
    // Callers must therefore not read the answer as a string unchecked.
    if (DRAWGRIDITEM* item = GetCurrentDrawItem()) {
        // The preset and its name, then "EDIT", which opens the cue editor on the preset.
        char label[300];
        std::snprintf(label, sizeof label, "Preset %d - %s", preset + 1, PresetName(preset).c_str());
        const bool editing = ULMEditingSomethingInList(2, 0) != 0 && (cue->Flags & 1) != 0;
        SetDFont(16);
        GenericCommandStringDraw(item, 2, 0xff000000, editing ? 55 : 0xffbec396, 0, 180, label);
        // The 180 and 185 in these two calls go with the limit of 179 that
        // OrvaneIIIPresetEditTypeAt tests; change them together.
        GenericCommandStringDraw(item, 1, 0xff000000, 0xff96c878, 185, 50, "EDIT");
        text[0] = '\0';
        return nullptr;
    }
    std::snprintf(text, 300, " %d - %s", preset + 1, PresetName(preset).c_str());
    return text;
}

char* OrvIIIPresetDeviceString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr) return text;
    // A null cue counts as unit 0 and shows as local.
    const int unit = cue ? cue->DeviceID : 0;
    if (DRAWGRIDITEM* item = GetCurrentDrawItem()) {
        char label[64];
        if (unit == 0) std::snprintf(label, sizeof label, "Orvane Preset Local");
        else std::snprintf(label, sizeof label, "Orvane Preset ID %d", unit);
        SetDFont(18);
        GenericDeviceStringDrawWithIcon(item, 2, 0xff000000, 0xffc8c8c8, kPresetDeviceIcon, label);
        return nullptr;
    }
    if (unit == 0) std::snprintf(text, 64, "Orvane Preset Local");
    else std::snprintf(text, 64, "Orvane Preset ID %d", unit);
    return text;
}

short OrvaneIIIPresetEditTypeAt(short kind, THE_SEQ_CUE* cue, void* cell, int32_t cellX) {
    if (cue == nullptr) return 0;
    if (kind == 1 || kind == 7) return PullDown(whichOrvIIIPresetDevicePullDownMenu, cue, cell);
    if (kind == 2 || kind == 8) {
        if (cellX > 179) {
            // Opening the editor changes nothing in the cue, so the answer is 0. The null record
            // is fine because the edit command takes its preset from the table.
            RunOrvanePresetCommand(kPresetCmdEdit, static_cast<int16_t>(cue->Data1), 0, nullptr);
            return 0;
        }
        if (cellX < 120) return PullDown(whichOrvIIIPresetPullDownMenu, cue, cell);
    }
    return 0;
}

short OrvaneIIIPresetEditType(short kind, THE_SEQ_CUE* cue, void* cell) {
    // Measuring the click is kept apart from acting on it, so a caller can also pass a position of
    // its own.
    return OrvaneIIIPresetEditTypeAt(kind, cue, cell, ClickIntoCell(cell));
}

short whichOrvIIIPresetDevicePullDownMenu(short operation, THE_SEQ_CUE* cue, short item, char* text) {
    switch (operation) {
        case 0: return kMaxTargetId;
        case 1:
            if (text == nullptr) return 1;
            if (item == 0) std::snprintf(text, 300, "This Computer");
            else std::snprintf(text, 300, "Preset ID - %d", item);
            return 1;
        case 2: return static_cast<short>(cue ? cue->DeviceID + 1 : 1);
        case 3:
            // `item` counts from 1 here but from 0 in operation 1: item 1 stores 0 (this
            // computer), item 21 stores 20.
            if (cue && item >= 1 && item <= kMaxTargetId + 1) cue->DeviceID = static_cast<short>(item - 1);
            return 1;
        default: return 1;
    }
}

short whichOrvIIIPresetPullDownMenu(short operation, THE_SEQ_CUE* cue, short item, char* text) {
    switch (operation) {
        // The last index, 799 for 800 presets.
        case 0: return static_cast<short>(GetNumPresets() - 1);
        case 1:
            if (text) std::snprintf(text, 300, "Preset %d - %s", item + 1, PresetName(item).c_str());
            return 1;
        case 2: return static_cast<short>(cue ? cue->Data1 + 1 : 1);
        case 3:
            if (cue && item >= 1 && item <= GetNumPresets()) cue->Data1 = item - 1;
            return 1;
        default: return 1;
    }
}

long RemotePresetIDMode(long operation, unsigned long id) {
    switch (operation) {
        case 1: {
            int32_t stored = 0;
            GetIntegerPreferences(kPrefsSettings, "Application/RemotePresetID", &stored);
            return stored;
        }
        case 2:
            // `id` is unsigned, so a negative number passed in arrives as a huge one and fails
            // this single test too.
            if (id <= static_cast<unsigned long>(kMaxTargetId))
                SaveIntegerPreferences(kPrefsSettings, "Application/RemotePresetID", static_cast<int32_t>(id));
            return 0;
        case 5: return 1;
        default: return 0;
    }
}

bool OrvaneIIIPresetTriggerValue(int16_t unit, uint8_t value) {
    if (unit < 0 || unit >= GetNumOrv3Layers()) return false;
    if (value < 5) {
        currentPresetOutput.store(kRearmed);
        return false;
    }
    // Level 5 is preset 0 and level 255 is preset 250, so the one channel can't reach the presets
    // above that.
    const int16_t preset = static_cast<int16_t>(value - 5);
    // The exchange compares and stores in one step. Holding level 10 fires preset 5 once, and
    // moving on to 11 fires preset 6 without a re-arm between them.
    if (currentPresetOutput.exchange(preset) == preset) return false;
    PutPresetInCommandBuffer(kSourceDMXChannel, preset);
    char cue[32];
    // Cue texts count presets from 1: level 5 queues preset 0 and searches for "DMXPreset=1".
    std::snprintf(cue, sizeof cue, "DMXPreset=%d", preset + 1);
    LibrarySequencer().OrvanePresetSearchAllTracksForShowCueAndPlay(cue);
    return true;
}

const int16_t* GetpNumPresetTriggers() { return &numPresetTriggers; }

void ResetPresetTrigger() { currentPresetOutput.store(kRearmed); }

}  // namespace orv
