/*
 * Makes the outputs a device that cues can control, and loads and saves their settings.
 * PreviewRealTimeControlOut copies cues from any thread into SPreviewBuffer; PreviewNullProcess
 * drains them on the main thread through PreviewControl, which carries out the commands.
 * PreviewDeviceMessages answers the framework's load, save and shut-down messages for each output.
 * InitOrvaneIIIPreviewDevice has to run first, because it creates the queue and registers these
 * functions.
 */
#include "outputs/output_device.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "core/attrkeys.h"
#include "core/logs.h"
#include "core/pools.h"
#include "core/prefs.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/settings.h"
#include "engine/render.h"
#include "outputs/display_info.h"
#include "outputs/output_capture.h"
#include "outputs/output_panel_buttons.h"
#include "outputs/output_window.h"
#include "outputs/stages.h"
#include "platform/toolbox/toolbox.h"

namespace orv {
namespace {

OutputDeviceSeam gServices;

// The cue queue: ten copies of cues, filled from any thread, drained on the main thread.
uint8_t cursorVisible = 1;  // main thread

SLINKEDLIST SPreviewBuffer{static_cast<int16_t>(sizeof(THE_SEQ_CUE)), kOutputCueQueueSize, nullptr};

// Indexed by command number, so blank entries have to stay in place. Commands 13 to 16, 19 and 20
// are blank here although PreviewControl acts on them.
constexpr const char* kCommandNames[kOutputDeviceCommandCount] = {
    "",        "Full Screen On", "Full Screen Off", "HUD Scroll Plus", "HUD Scroll Minus", "HUD Off", "HUD On",
    "HUD Page -", "HUD Page +", "", "", "", "", "", "", "", "", "", "", "", "",
};

// The output types as the start-up log line names them.
const PREFS_ATTRIBUTE_KEY_VALUE theStageOutputOptionsAttributes[] = {
    {"No Output", nullptr, 0},
    {"Mixed All Layers", nullptr, 101},
    {"Widescreen Left", nullptr, 102},
    {"Widescreen Right", nullptr, 103},
    {"2x2 FX", nullptr, 12},
};

// Each key is stored with the output number as its index. Values already saved under a string are
// no longer found once that string changes.
constexpr const char* kKeySetPreset = "TheOutputState/SetPresetAtStartup";
constexpr const char* kKeyAntiAlias = "TheOutputState/antiAliasingLevel";
constexpr const char* kKeyWidth = "TheOutputState/fullScreenWidthAtStartup";
constexpr const char* kKeyHeight = "TheOutputState/fullScreenHeightAtStartup";
constexpr const char* kKeyGotoFull = "TheOutputState/gotoFullScreenAtStartup";
constexpr const char* kKeySetSize = "TheOutputState/setFullScreenSizeAtStartup";
constexpr const char* kKeyHud = "TheOutputState/hudONOFFState";
constexpr const char* kKeyType = "TheOutputState/OrvIIIStageOutputOptions";
constexpr const char* kKeyDisplayIndex = "TheOutputState/theStageOutputIndexForDisplayID";
constexpr const char* kKeyName = "TheOutputState/outputWindowName";
constexpr const char* kKeyGammaPreset = "TheOutputState/CurrentGammaPreset";
constexpr const char* kKeyWhichFull = "TheOutputState/whichFullScreen";

// Only rows of kind 2 count, so the value of any other kind of row is not accepted as an output
// type.
bool IsOutputMenuValue(int16_t value) {
    for (const ORV_OUTPUT_MENU_ROW& row : GetOutputMenu())
        if (row.kind == 2 && row.value == value) return true;
    return false;
}

// Reads a signed big-endian number whatever the machine's byte order: bytes 0x00 0x65 give 101.
int16_t BE16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
// The bytes are widened to unsigned before shifting, so a first byte of 0x80 or more does not
// shift into the sign of an int.
int32_t BE32(const uint8_t* p) {
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

// Reads into a local first, so a missing key leaves the field with the value it had. The field's
// type sets the size that is asked for, so changing a field's type changes how its key is read.
template <typename T>
bool GetKey(const char* key, int16_t output, T* field) {
    T value{};
    if (!GetIntegerWithKeyIndexPreferences(kPrefsSettings, key, output, static_cast<int>(sizeof(T)), &value))
        return false;
    *field = value;
    return true;
}

void EnterFullScreenCommand(int16_t output) {
    OrvaneIIIEnterFullScreen(output);
}

void LeaveFullScreenCommand(int16_t output) {
    // Asked before leaving, since afterwards the answer is lost. An output that was already in its
    // window does not touch the cursor shape.
    const bool wasFull = GetIsOrvaneIIIFullScreen(output) != 0;
    OrvaneIIILeaveFullScreen(output);
    if (wasFull && platform::ToolboxStarted()) platform::SetCursorShape(1);  // back to the arrow
}

}  // namespace

OutputDeviceSeam& OutputDeviceServices() { return gServices; }

void InitOrvaneIIIPreviewDevice() {
    InitPrintfDEBUG_INIT("Outputs: %d displays\n", static_cast<int>(CountOrvaneIIIGDevices()));
    ShowScreenInformation();
    // The queue has to exist before RegisterDevice makes PreviewRealTimeControlOut reachable.
    CreateSLinkedList(&SPreviewBuffer);
    cursorVisible = 1;
    CONTROL_DEVICE record{};
    record.ControlOut = PreviewRealTimeControlOut;
    record.CommandString = PreviewCommandString;
    record.DeviceString = PreviewDeviceString;
    record.EditType = PreviewEditType;
    record.NullProcess = PreviewNullProcess;
    record.DeviceMessages = PreviewDeviceMessages;
    record.commandCount = kOutputDeviceCommandCount;
    record.deviceNumber = kOutputDevice;
    record.window = GetOutputPanelWindowDef();
    RegisterDevice(kOutputDevice, &record, 0);
    for (int16_t output = 0; output < GetNumPreviewWindows(); ++output) AddDeviceControlPanel(kOutputDevice, output);
    // Each output's window is the window its GL context draws into (made with the render
    // engine's contexts); the stage records start with it open.
    for (int16_t output = 0; output < GetNumPreviewWindows(); ++output) {
        GetOrvaneIIIOutputWindowDef(output);
        ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
        stage->windowVisible.store(1);
        stage->showButtonDirty = 1;
    }
    SetStagesToFirstTwoScreens();
    StartOutputCapture();
    OpenOutputPanelWindow();
}

// Returns 1 only when the cue was queued, not when its command has been carried out. A null cue,
// an output out of range and a full queue all return 0.
short PreviewRealTimeControlOut(THE_SEQ_CUE* cue) {
    if (!cue) return 0;
    // Checks against the fixed maximum only. A cue for an output without a window is still queued
    // here and is dropped later by PreviewControl.
    if (cue->DeviceID < 0 || cue->DeviceID >= kMaxOutputs) {
        printToLogDeferred(kLogWrite, kLogCommands, "Output device: cue for output %d refused (outputs are 1 to 4)",
                           cue->DeviceID + 1);
        return 0;
    }
    // Only the numbers travel: the texts and data blocks stay with the cue that owns them.
    THE_SEQ_CUE copy = *cue;
    // The copy is used later, when the owner may have changed or freed these, so PreviewControl
    // must not expect them.
    copy.CueNumber = copy.Comment = copy.Macro_s = copy.Macro2_s = copy.Macro3_s = nullptr;
    copy.SpecialCueData = nullptr;
    copy.InputRange = nullptr;
    copy.ScratchPort = nullptr;
    if (MakeFreeNodeActive(&SPreviewBuffer, &copy) == nullptr) {
        // A full queue refuses the cue; it is not reported done.
        printToLogDeferred(kLogWrite, kLogCommands, "Output device: queue full, cue %d for output %d refused",
                           cue->Command, cue->DeviceID + 1);
        return 0;
    }
    return 1;
}

// Updates the pointer first, then runs the queued cues, then writes the capture. A full-screen cue
// run in this pass therefore affects the pointer's visibility in the next one.
short PreviewNullProcess() {
    // The pointer is hidden while every output with a display is full screen and no HUD is on.
    int16_t fullScreen = 0, hudsOn = 0;
    for (int16_t output = 0; output < GetNumPreviewWindows(); ++output) {
        if (GetIsOrvaneIIIFullScreen(output)) ++fullScreen;
        if (gServices.GetOrvaneHUDScreen(output)) ++hudsOn;
    }
    const int16_t displays = GetOrvaneIIIStageCount();
    // With two displays, two full-screen outputs and no HUD hide the pointer; one HUD brings it
    // back. The test for more than 0 displays matters because 0 full-screen outputs would
    // otherwise equal 0 displays.
    if (displays > 0 && fullScreen == displays && hudsOn == 0) {
        // cursorVisible remembers the last request, so ShowOutputCursor is called only on a change
        // and not on every pass.
        if (cursorVisible == 1) {
            gServices.ShowOutputCursor(0);
            cursorVisible = 0;
        }
    } else if (cursorVisible == 0) {
        gServices.ShowOutputCursor(1);
        cursorVisible = 1;
    }
    THE_SEQ_CUE cue{};
    while (TakeFirstActiveSNode(&SPreviewBuffer, &cue)) PreviewControl(&cue);
    WriteOutputCaptureIfNew();
    return 0;
}

// Returns 1 for ignored cues too, so the result does not tell whether anything was done. The
// stages are refreshed even when the cue is null.
short PreviewControl(const THE_SEQ_CUE* cue) {
    SetStagesToFirstTwoScreens();
    if (!cue) return 1;
    const int16_t u = cue->DeviceID;
    const int16_t command = cue->Command;
    if (u < 0 || u >= GetNumPreviewWindows() || command < 1 || command > 20) return 1;
    switch (command) {
        case 1: EnterFullScreenCommand(u); break;
        case 2: LeaveFullScreenCommand(u); break;
        case 3: gServices.ScrollHUDSubPage(u, 1); break;
        case 4: gServices.ScrollHUDSubPage(u, -1); break;
        case 5: gServices.SetHUDOnOff(u, 0); break;
        case 6: gServices.SetHUDOnOff(u, 1); break;
        // The names of 7 and 8 read the other way round from what they do.
        case 7: gServices.ScrollHUDPage(u, 1); break;
        case 8: gServices.ScrollHUDPage(u, -1); break;
        // These four share one handler, which gets the command number to tell them apart.
        case 13: case 14: case 15: case 16: gServices.KelmarScreenCommands(1, command, u); break;
        // 19 and 20 differ only in the last argument and do not use the cue's output.
        case 19: gServices.SetMixLocked(0, 0); break;
        case 20: gServices.SetMixLocked(0, 1); break;
        default: break;
    }
    return 1;
}

// Leaves an empty string for a null cue or a command outside the table. The buffer needs at least
// 17 bytes, for "HUD Scroll Minus" and its end.
char* PreviewCommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (!buffer) return buffer;
    buffer[0] = 0;
    if (cue && cue->Command >= 0 && cue->Command < kOutputDeviceCommandCount)
        std::strcpy(buffer, kCommandNames[cue->Command]);
    return buffer;
}

// Needs a buffer of at least 64 bytes. A null cue reads as output 1.
char* PreviewDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (!buffer) return buffer;
    std::snprintf(buffer, 64, " Orvane  Output %d", (cue ? cue->DeviceID : 0) + 1);
    return buffer;
}

// Only columns 2 and 8 can be edited, and both open the command list. The result is 1 when
// EditCommandFromCommandList returns non-zero.
short PreviewEditType(short column, THE_SEQ_CUE* cue, void* rect) {
    if (!cue) return 0;
    switch (column) {
        case 2:
        case 8:
            return EditCommandFromCommandList(cue, rect, 0, 0) ? 1 : 0;
        default:
            return 0;
    }
}

// Reads the keyed settings, falls back to the older binary records where the keys are missing,
// then applies the result to the stage. Fields found in neither keep the values they had.
void LoadOutputSettings(int16_t output) {
    ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    if (!s) return;
    uint8_t setPreset = s->setPresetAtStartup;
    // SaveOutputSettings writes this key every time, so its absence means that the output has no
    // keyed settings yet. Only the found result is used here; the value itself is read into the
    // stage further down.
    const bool foundSetPreset = GetKey(kKeySetPreset, output, &setPreset);
    GetKey(kKeyAntiAlias, output, &s->antiAliasLevel);
    GetKey(kKeyWidth, output, &s->fullScreenWidthAtStartup);
    GetKey(kKeyHeight, output, &s->fullScreenHeightAtStartup);
    GetKey(kKeyGotoFull, output, &s->gotoFullScreenAtStartup);
    GetKey(kKeySetSize, output, &s->setFullScreenSizeAtStartup);
    GetKey(kKeyHud, output, &s->hudOnOff);
    // The type is held in a local until it has been checked, and reaches the stage only through
    // SetStageOutputType.
    int16_t type = s->outputType.load();
    GetKey(kKeyType, output, &type);
    GetKey(kKeyDisplayIndex, output, &s->useDisplayIndex);
    char name[31] = {};
    if (GetCStringWithKeyIndexPreferences(kPrefsSettings, kKeyName, output, name, 30))
        std::snprintf(s->outputWindowName, sizeof s->outputWindowName, "%s", name);
    if (!foundSetPreset) {
        // Settings of an older version: one record per output, big-endian, of exactly this size.
        SettingsBlock old = LoadSettingsResourceEndian(SettingsType("ovPr"), static_cast<short>(kOutputRecordID + output), 0);
        // The fixed offsets below hold only for a record of this size, so any other size is
        // ignored and the current values stay.
        if (old && old->size() == kOutputRecordSize) {
            const uint8_t* p = old->data();
            type = BE16(p + 2);
            s->antiAliasLevel = BE16(p + 4);
            s->gotoFullScreenAtStartup = p[6];
            s->setFullScreenSizeAtStartup = p[7];
            s->fullScreenWidthAtStartup = BE32(p + 8);
            s->fullScreenHeightAtStartup = BE32(p + 12);
            s->hudOnOff = BE32(p + 20);
            std::memcpy(s->outputWindowName, p + 24, 30);
            // The 30 copied bytes may be name text right to the end, so the terminator is set by
            // hand.
            s->outputWindowName[30] = 0;
        }
    }
    // A type that the output menu does not offer becomes "Mixed All Layers" (101) on output 0 and
    // "No Output" (0) on the others.
    if (!IsOutputMenuValue(type)) type = output == 0 ? 101 : 0;
    gServices.SetHUDOnOff(output, static_cast<uint8_t>(s->hudOnOff & 0xFF));
    SetStageOutputType(output, type);
    StartupLogDetail(
        "PREFS Stage/%d Anti-alias=\"%d\" fullScreenWidth=\"%d\" fullScreenHeight=\"%d\" gotoFullScreenAtStartup=\"%s\" "
        "setFullScreenSizeAtStartup=\"%d\" HUD=\"%s\" outputType=\"%s\"\n",
        output, s->antiAliasLevel, static_cast<int>(s->fullScreenWidthAtStartup),
        static_cast<int>(s->fullScreenHeightAtStartup), GetAttributeTrueFalseString(s->gotoFullScreenAtStartup),
        s->setFullScreenSizeAtStartup, GetAttributeTrueFalseString(s->hudOnOff & 0xFF),
        GetAtrributeValueStringFromValue(theStageOutputOptionsAttributes, std::size(theStageOutputOptionsAttributes),
                                         type));
    // Holding a modifier key while the settings load keeps every output in its window.
    const bool modifierHeld = platform::ToolboxStarted() &&
                              (platform::KeyModifiers() & (platform::kModCommand | platform::kModShift |
                                                                  platform::kModOption | platform::kModControl));
    // Sends command 1 as a cue instead of entering full screen directly, the same command that
    // PreviewControl handles.
    if (!modifierHeld && s->gotoFullScreenAtStartup) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kOutputDevice;
        cue.DeviceID = output;
        cue.Command = 1;
        ProcessSequencerOutput(&cue);
    }
    // This time the value goes into the stage. If the key is missing, the flag and the gamma
    // preset come from a second older record: the flag in byte 0, the preset in bytes 2 and 3.
    const bool foundAgain = GetKey(kKeySetPreset, output, &s->setPresetAtStartup);
    GetKey(kKeyGammaPreset, output, &s->currentGammaPreset);
    if (!foundAgain) {
        SettingsBlock old =
            LoadSettingsResourceEndian(SettingsType("ovSS"), static_cast<short>(kOutputGammaRecordID + output), 0);
        if (old && old->size() == kOutputGammaRecordSize) {
            s->setPresetAtStartup = (*old)[0];
            s->currentGammaPreset = BE16(old->data() + 2);
        }
    }
    // The preset number is loaded either way, but the gamma table is touched only when the
    // start-up flag is set.
    if (s->setPresetAtStartup) gServices.UpdateScreenGammaTable(3, output, s->currentGammaPreset);
    StartupLogDetail("PREFS Stage/%d setGammaPresetAtStartup=\"%s\" gammaPreset=\"%d\"\n", output,
                         GetAttributeTrueFalseString(s->setPresetAtStartup), s->currentGammaPreset);
}

// Writes every value, zeros included, under the keys that LoadOutputSettings reads.
void SaveOutputSettings(int16_t output) {
    ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    if (!s) return;
    // The HUD can be switched by cues after loading, so its present state is fetched before it is
    // saved.
    s->hudOnOff = gServices.GetOrvaneHUDScreen(output);
    // Written as a constant 0; LoadOutputSettings does not read it.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kKeyWhichFull, output, 0);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kKeyType, output, s->outputType.load());
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kKeyAntiAlias, output, s->antiAliasLevel);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kKeyGotoFull, output, s->gotoFullScreenAtStartup);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kKeySetSize, output, s->setFullScreenSizeAtStartup);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kKeyWidth, output, s->fullScreenWidthAtStartup);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kKeyHeight, output, s->fullScreenHeightAtStartup);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kKeyHud, output, s->hudOnOff);
    SaveCStringWithKeyIndexPreferences(kPrefsSettings, kKeyName, output, s->outputWindowName);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kKeyDisplayIndex, output, s->useDisplayIndex);
    // Once this key exists, the next load no longer looks at the older records.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kKeySetPreset, output, s->setPresetAtStartup);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kKeyGammaPreset, output, s->currentGammaPreset);
}

// Passes the load and save steps on to the HUD, colour shader and gamma preset services, with 1
// for load and 5 for save, around the outputs' own settings. Other messages return 0.
short PreviewDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    switch (message) {
        case kDeviceMsgLoadSettings:
            gServices.MultiHUDPersistentPrefs(1);
            gServices.ColourShaderPreferencesMessages(1);
            SetStagesToFirstTwoScreens();
            // Comes before the outputs, because LoadOutputSettings may already apply a gamma
            // preset.
            gServices.ScreenGammaPresetsMessages(1);
            for (int16_t output = 0; output < kMaxOutputs; ++output) LoadOutputSettings(output);
            InitDisplayLink();
            return 0;
        // Falls through into the save case, so shutting down also saves, after the display link
        // and the capture have stopped.
        case kDeviceMsgShutDown:
            for (int16_t output = 0; output < kMaxOutputs; ++output) {
                ONEORV3STAGE* s = GetOrvaneIIIStage(output);
                if (s->windowWasVisible) s->windowVisible.store(1);
            }
            StopDisplayLink();
            StopOutputCapture();
            [[fallthrough]];
        case kDeviceMsgSaveSettings:
            gServices.MultiHUDPersistentPrefs(5);
            gServices.ColourShaderPreferencesMessages(5);
            for (int16_t output = 0; output < kMaxOutputs; ++output) SaveOutputSettings(output);
            gServices.ScreenGammaPresetsMessages(5);
            return 0;
        // The row is as high as picture 281; without that picture the answer is 0.
        case kDeviceMsgRowHeight: {
            const platform::PictureResource* picture = platform::FindPicture(281);
            return picture && picture->height > 0 ? static_cast<short>(picture->height) : 0;
        }
        case kDeviceMsgWebPanel:
            if (args && args->unit >= 0 && args->unit < kMaxOutputs)
                gServices.WriteOutputWebPanel(args->unit, args->stream);
            return 0;
        default:
            return 0;
    }
}

uint8_t GetOutputCursorVisible() { return cursorVisible; }

int GetQueuedOutputCueCount() { return GetActiveSNodeCount(&SPreviewBuffer); }

void ClearOutputCueQueue() {
    THE_SEQ_CUE cue{};
    // Taking a cue out is all the work, so the body is empty and none of the commands are carried
    // out.
    while (TakeFirstActiveSNode(&SPreviewBuffer, &cue)) {
    }
}

}  // namespace orv
