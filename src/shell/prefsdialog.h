// The application settings of the preferences dialog: a fixed table that ties each setting to a
// key in preference file 20, to a control of the dialog and to the setter of the module that owns
// the setting. At start-up every setting is read and handed to its setter before any device
// starts; the dialog shows and edits the same table; OK and the shut-down write it back.
//
// Setters take (operation, value): 1 current value, 2 apply, 3 store, 4 stored value,
// 5 supported (non-zero enables the control), 7 default value, 8 largest number offered.
#pragma once

#include <cstdint>
#include <string>

#include "core/attrkeys.h"
#include "core/seam.h"
#include "shell/window/WindowTypes.h"

namespace orv {

using AppPreferenceSetter = long (*)(short operation, long value);

// The setters of the modules above the shell. An unfilled setter answers 0 to everything: its
// setting is unsupported here, its control disabled and its key not written.
struct AppPreferenceSettersSeam : SeamTable {
    AppPreferenceSettersSeam() : SeamTable("AppPreferenceSetters", Subsystem::Shell) {}
    SeamFn<long(short, long)> RemotePresetIDMode{this, "RemotePresetIDMode"};
    SeamFn<long(short, long)> KeyboardOverrideMode{this, "KeyboardOverrideMode"};
    SeamFn<long(short, long)> SetLFGInputSize{this, "SetLFGInputSize"};
    SeamFn<long(short, long)> SetTZOutputMode{this, "SetTZOutputMode"};
    SeamFn<long(short, long)> SetMaxOrvLayers{this, "SetMaxOrvLayers"};
    SeamFn<long(short, long)> SetMaxOrvMixes{this, "SetMaxOrvMixes"};
    SeamFn<long(short, long)> SetMaxDMXInputs{this, "SetMaxDMXInputs"};
    SeamFn<long(short, long)> SetMaxActiveVideoInputs{this, "SetMaxActiveVideoInputs"};
    SeamFn<long(short, long)> SetLFGMaxActiveVideoInputs{this, "SetLFGMaxActiveVideoInputs"};
    SeamFn<long(short, long)> SavePresetMode{this, "SavePresetMode"};
    SeamFn<long(short, long)> SetLFGDirectMode{this, "SetLFGDirectMode"};
    SeamFn<long(short, long)> SetLFGBlueCutMode{this, "SetLFGBlueCutMode"};
    SeamFn<long(short, long)> BlurMode{this, "BlurMode"};
    SeamFn<long(short, long)> FrameStoreMode{this, "FrameStoreMode"};
    SeamFn<long(short, long)> FrameStoreSizeMode{this, "FrameStoreSizeMode"};
    SeamFn<long(short, long)> MultiProcessingOpenGLMode{this, "MultiProcessingOpenGLMode"};
    SeamFn<long(short, long)> SetTimecodeDisplayFPS{this, "SetTimecodeDisplayFPS"};
    // The frame store's record sizes (an attribute-key table accessor).
    SeamFn<const PREFS_ATTRIBUTE_KEY_VALUE*(unsigned long selector, unsigned long* count)>
        GetVideoInputRecordKeysAutoInit{this, "GetVideoInputRecordKeysAutoInit"};
};
AppPreferenceSettersSeam& AppPreferenceSetters();

struct GRID_VIEW;

// The list of the preferences dialog: the control-panel kinds and their instance counts, kept by
// the device framework above the shell.
struct PrefsDialogViewsSeam : SeamTable {
    PrefsDialogViewsSeam() : SeamTable("PrefsDialogViews", Subsystem::Shell) {}
    SeamFn<GRID_VIEW*()> GetPreferencesView{this, "GetPreferencesView"};
    // After OK: the counts edited in the list are saved.
    SeamFn<void()> SaveEditableControlPanelCounts{this, "SaveEditableControlPanelCounts"};
};
PrefsDialogViewsSeam& PrefsDialogViews();

enum : uint32_t {
    kPrefPopUp = 0x01,         // a pop-up of the table's menu texts (control value = row + 1)
    kPrefApplyOnSave = 0x02,   // the setter gets the new value when the dialog saves
    kPrefCheckBox = 0x04,      // the control value is the row itself
    kPrefEnabledBySetter = 0x08,
    kPrefNumberPopUp = 0x20,   // a pop-up of 1 to the setter's largest number
    kPrefNeedsRestart = 0x40,
    kPrefSaveSetterValue = 0x80,
};
enum : int32_t { kPrefKindInteger = 2, kPrefKindKeyText = 4 };

struct ONE_APP_PREFERENCE {
    uint32_t flags = 0;
    int32_t tab = 1;
    const char* signature = "";
    int32_t controlID = 1000;
    int32_t kind = kPrefKindKeyText;
    const char* key = "";
    const PREFS_ATTRIBUTE_KEY_VALUE* values = nullptr;
    int32_t rowCount = 0;
    AppPreferenceSetter setter = nullptr;
    AttributeKeysAccessor tableFunction = nullptr;
    // Run-time state.
    std::string currentKeyText;
    int32_t currentIndex = 0;
    int32_t currentValue = 0;
    int32_t controlValue = 0;
    bool controlEnabled = true;
};

// The 19 rows (tests read them).
ONE_APP_PREFERENCE* AppPreferenceRows(int* count);

void LoadAppPreferences();
void SaveAppPreferences();
void AppStartupLoadAppPreferencesForPreferenceDialog();
void AppStartupSaveAppPreferencesForPreferenceDialog();
void FindAttributekeySetControl(ONE_APP_PREFERENCE* row);
uint8_t GetAttributeFromControl(ONE_APP_PREFERENCE* row);

// Opens the preferences dialog (the application menu's "Preferences ..."). Answers 1 when it
// closed with OK.
short DoTestPreferencesDialog();
// The open dialog (null when none) and the dialog item of a row's control (tests script it).
DialogPtr PreferencesDialog();
short PreferenceControlItem(const char* signature);
// What the next run of the dialog does instead of waiting for the user (tests): called on every
// pass with the open dialog; answers the item to act on (1 OK, 2 Cancel, a control) or 0.
using PreferencesDialogScript = short (*)(DialogPtr dialog, int pass);
void SetPreferencesDialogScript(PreferencesDialogScript script);

// The settings this module owns.
long OpenWhiteMode(short operation, long value);
long SetStartupDelay(short operation, long seconds);
// A mouse click or key press ends the start-up delay.
bool TakeStartupDelayEvent();

// Pops up the rows of an attribute-key table as a menu at the top-right of `where`; answers 1
// with the chosen row's value in *value, 0 when nothing was chosen (the value is left).
uint8_t SimpleMenuFromAttributeKeys(const PREFS_ATTRIBUTE_KEY_VALUE* rows, unsigned long count, long appendFlags,
                                    int* value, const Rect* where);
uint8_t SimpleMenuFromAttributeAutoInit(AttributeKeysAccessor tableFunction, long appendFlags, int* value,
                                        const Rect* where);

}  // namespace orv
