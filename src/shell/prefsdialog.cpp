// The application settings and the preferences dialog.
#include "shell/prefsdialog.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Alerts.h"
#include "shell/window/DataBrowser.h"
#include "shell/window/DialogFilters.h"

namespace orv {

namespace {

// Settings reach the modules that own them through these setters. Loading matches a row's saved
// key text to a value and passes that to the row's setter. A click in the dialog changes only the
// row's control value, and saving turns that back into key text. The operations called here are 1
// to read the value, 2 to apply one, 5 to ask whether the setting can be used (0 disables the
// row), 7 for the value an integer setting takes when the file holds none, and 8 for the largest
// choice.
AppPreferenceSettersSeam gSetters;

constexpr short kPreferencesDialogID = 260;
constexpr short kFirstControlItem = 4;  // items 3 and 4 are the first row's label and control

long gOpenWhiteMode = 0;
long gStartupDelay = 0;
// Set only while the dialog runs. RowControl depends on it, so with null here loading still
// applies settings but touches no control, and rows saved from their controls are not written.
DialogPtr gPrefsWindow = nullptr;
PreferencesDialogScript gScript = nullptr;

using SetterEntry = SeamFn<long(short, long)>;

// A row and the setter it calls: a seam entry of another module, or one of this module's own.
struct RowSetter {
    // Each row of the table gives one of the two pointers. CallSetter tries the module's own
    // function first.
    SetterEntry* entry = nullptr;
    AppPreferenceSetter own = nullptr;
};

// The key text is what the preference file stores, the menu text is what the user sees, and the
// value is what the setter receives.
constexpr PREFS_ATTRIBUTE_KEY_VALUE Row(const char* key, const char* menu, int32_t value, uint32_t flags = 0) {
    PREFS_ATTRIBUTE_KEY_VALUE r;
    r.keyText = key;
    r.menuText = menu;
    r.value = value;
    r.flags = flags;
    return r;
}

const PREFS_ATTRIBUTE_KEY_VALUE kOpenWhite[] = {Row("USEFILES", "Use Files", 0, kAttrKeyDefault),
                                                Row("FORCEWHITE", "Force Open White", 1),
                                                Row("FORCEBLACK", "Force Black", 2)};
// No row carries the default flag, so the first one applies when nothing is saved.
const PREFS_ATTRIBUTE_KEY_VALUE kKeyboard[] = {
    Row("kKeyPatchOveride_OverwriteWithOrvane", "Over-ride keyboard with orvane", 0),
    Row("kKeyPatchOveride_UseKeypatchInShow", "Use keypatch in show file", 100)};
// The disabled "(-" row is the menu's dividing line, but it still counts as a position:
// "LFGNTSC320x240" is control value 4 although its setter value is 3.
const PREFS_ATTRIBUTE_KEY_VALUE kLFGSize[] = {Row("LFGPAL384x288", "LFG Pal 768x288 - deinterlaced", 0),
                                              Row("LFGPAL192x144", "LFG Pal 192x144", 2),
                                              Row("(-", "(-", -1, kAttrKeyDisabled),
                                              Row("LFGNTSC320x240", "LFG NTSC 320x240", 3),
                                              Row("LFGNTSC640x240", "LFG NTSC 640x480 -deinterlaced", 4),
                                              Row("LFGNTSC160x120", "LFG NTSC 160x120", 5)};
// The values are not positions: the fourth choice passes 10 to the setter.
const PREFS_ATTRIBUTE_KEY_VALUE kDmxOutput[] = {
    Row("kTZDMXOUTPUT_DontSendNoChange_15TickSpace", "No Change every 7 seconds", 0),
    Row("kTZDMXOUTPUT_DontSendNoChange_1Second", "No Change every 1 second", 1),
    Row("kTZDMXOUTPUT_DontSendNoChange_5Hz", "No Change 5Hz", 2),
    Row("kTZDMXOUTPUT_SendContinuously", "Continuous Artnet", 10)};
const PREFS_ATTRIBUTE_KEY_VALUE kSavePreset[] = {Row("SAVEPRESETATQUIT", "SAVEPRESETATQUIT", 0),
                                                 Row("SAVEONPRESETCLOSE", "SAVEONPRESETCLOSE", 1)};
const PREFS_ATTRIBUTE_KEY_VALUE kOnOff[] = {Row("OFF", "OFF", 0, kAttrKeyDefault), Row("ON", "ON", 1)};
const PREFS_ATTRIBUTE_KEY_VALUE kTimecodeFps[] = {Row("25", "25 fps", 25), Row("30", "30 fps", 30, kAttrKeyDefault)};
const PREFS_ATTRIBUTE_KEY_VALUE kStartupDelay[] = {Row("Off", "Off", 0, kAttrKeyDefault), Row("10", "10 secs", 10),
                                                   Row("30", "30 secs", 30)};

// "0" "None Disable", then "1" to "20".
const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 21>& RemotePresetIDs() {
    // Static, because the settings row keeps a pointer to its data. The key texts are literals for
    // the same reason: a string built in the loop would be gone when the table is read.
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 21> table = [] {
        static const char* const numbers[] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9", "10",
                                              "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};
        std::array<PREFS_ATTRIBUTE_KEY_VALUE, 21> t{};
        t[0] = Row("0", "None Disable", 0, kAttrKeyDefault);
        for (int i = 1; i <= 20; ++i) t[static_cast<size_t>(i)] = Row(numbers[i], numbers[i], i);
        return t;
    }();
    return table;
}

// The seam is asked at the time of the call, so the provider may be filled in after the settings
// table was built.
const PREFS_ATTRIBUTE_KEY_VALUE* FrameStoreSizes(unsigned long selector, unsigned long* count) {
    return AppPreferenceSetters().GetVideoInputRecordKeysAutoInit(selector, count);
}

// Takes the length from the array's type, so a pointer does not compile and a row added to a table
// is counted by itself.
template <size_t N>
constexpr int32_t Count(const PREFS_ATTRIBUTE_KEY_VALUE (&)[N]) {
    return static_cast<int32_t>(N);
}

// Two parallel lists: setters[i] belongs to rows[i], so both must grow together, as they do in
// add.
struct Table {
    std::vector<ONE_APP_PREFERENCE> rows;
    std::vector<RowSetter> setters;
};

// Built on the first call and not resized afterwards. Callers hold pointers into the rows and
// IndexOf measures the distance from the first one, so adding a row later could leave those
// pointers dangling.
Table& Rows() {
    static Table table = [] {
        Table t;
        // The rows keep the addresses of seam entries, not their functions. A module that fills
        // its entry after this table is built is still found.
        AppPreferenceSettersSeam& s = AppPreferenceSetters();
        auto add = [&](uint32_t flags, int32_t tab, const char* sig, int32_t kind, const char* key,
                       const PREFS_ATTRIBUTE_KEY_VALUE* values, int32_t count, RowSetter setter,
                       AttributeKeysAccessor tableFunction = nullptr) {
            ONE_APP_PREFERENCE r;
            r.flags = flags;
            r.tab = tab;
            r.signature = sig;
            r.kind = kind;
            r.key = key;
            r.values = values;
            r.rowCount = count;
            r.tableFunction = tableFunction;
            t.rows.push_back(r);
            t.setters.push_back(setter);
        };
        const int32_t text = kPrefKindKeyText, integer = kPrefKindInteger;
        // The order of these calls fixes the dialog items: row i has its control at item 4 + 2 ×
        // i. "Graphics/OpenWhiteMode" is item 4 and "startup/delay", the row with index 18, is
        // item 40. A row inserted in the middle moves every later row to another control.
        add(0x03, 1, "00Fi", text, "Graphics/OpenWhiteMode", kOpenWhite, Count(kOpenWhite), {nullptr, &OpenWhiteMode});
        add(0x03, 1, "psID", text, "Application/RemotePresetID", RemotePresetIDs().data(), 21, {&s.RemotePresetIDMode});
        add(0x03, 1, "kbOR", text, "Application/keyboardoveride", kKeyboard, Count(kKeyboard), {&s.KeyboardOverrideMode});
        add(0x4B, 2, "lfSZ", text, "VideoInput/LFGInputSize", kLFGSize, Count(kLFGSize), {&s.SetLFGInputSize});
        add(0x0B, 1, "pxOT", text, "Dotmura/dmxoutputmode", kDmxOutput, Count(kDmxOutput), {&s.SetTZOutputMode});
        add(0x6A, 1, "men1", integer, "Main/MaxLayers", nullptr, 0, {&s.SetMaxOrvLayers});
        add(0x6A, 1, "CTmx", integer, "Main/MaxMixes", nullptr, 0, {&s.SetMaxOrvMixes});
        add(0x6A, 1, "CTdx", integer, "Main/MaxDMXInputs", nullptr, 0, {&s.SetMaxDMXInputs});
        add(0x6A, 2, "VImx", integer, "VideoInput/MaxActiveInputs", nullptr, 0, {&s.SetMaxActiveVideoInputs});
        add(0x6A, 2, "lfCT", integer, "VideoInput/LFGMaxActiveInputs", nullptr, 0, {&s.SetLFGMaxActiveVideoInputs});
        add(0x06, 1, "PRsn", text, "Saving/SavePresetMode", kSavePreset, Count(kSavePreset), {&s.SavePresetMode});
        add(0x4E, 2, "lfgD", text, "VideoInput/LFGDirectEnable", kOnOff, Count(kOnOff), {&s.SetLFGDirectMode});
        add(0x0E, 2, "lfBl", text, "VideoInput/LFGBlueCut", kOnOff, Count(kOnOff), {&s.SetLFGBlueCutMode});
        add(0x0E, 1, "blUR", text, "BlurFX/Enable", kOnOff, Count(kOnOff), {&s.BlurMode});
        add(0x4E, 2, "frST", text, "Framestore/Enable", kOnOff, Count(kOnOff), {&s.FrameStoreMode});
        // Has no fixed table: FindAttributekeySetControl fetches the sizes through FrameStoreSizes
        // when it first needs them.
        add(0x4B, 2, "frSZ", text, "Framestore/sizes", nullptr, 0, {&s.FrameStoreSizeMode}, &FrameStoreSizes);
        add(0xCE, 1, "glMP", text, "OpenGL/xxxMultiprocessingEnable", kOnOff, Count(kOnOff),
            {&s.MultiProcessingOpenGLMode});
        add(0x0B, 1, "frDS", text, "TimecodeDisplay/framerate", kTimecodeFps, Count(kTimecodeFps),
            {&s.SetTimecodeDisplayFPS});
        add(0x0B, 1, "stDL", text, "startup/delay", kStartupDelay, Count(kStartupDelay), {nullptr, &SetStartupDelay});
        return t;
    }();
    return table;
}

// The row must be an element of the table itself. A copy would give a meaningless index.
size_t IndexOf(const ONE_APP_PREFERENCE* row) { return static_cast<size_t>(row - Rows().rows.data()); }

// Tests the entry at each call, because a seam entry may be filled in later than the table.
bool HasSetter(const ONE_APP_PREFERENCE* row) {
    const RowSetter& s = Rows().setters[IndexOf(row)];
    return s.own != nullptr || (s.entry != nullptr && s.entry->filled());
}

long CallSetter(const ONE_APP_PREFERENCE* row, short op, long value) {
    const RowSetter& s = Rows().setters[IndexOf(row)];
    if (s.own) return s.own(op, value);
    return s.entry ? (*s.entry)(op, value) : 0;
}

// Null when the dialog is not open or its window has gone. Callers use this to tell a load without
// a dialog from one that must also set controls.
platform::DialogItem* RowControl(const ONE_APP_PREFERENCE* row) {
    if (gPrefsWindow == nullptr || !platform::WindowAlive(gPrefsWindow)) return nullptr;
    return gPrefsWindow->Item(static_cast<short>(kFirstControlItem + 2 * IndexOf(row)));
}

// Falls back from the menu text to the key text and then to an empty string, so the result can go
// straight into a string.
const char* MenuText(const PREFS_ATTRIBUTE_KEY_VALUE& r) {
    return r.menuText ? r.menuText : r.keyText ? r.keyText : "";
}

// The text a row's pop-up button shows for a control value.
void ShowControlValue(ONE_APP_PREFERENCE* row) {
    platform::DialogItem* item = RowControl(row);
    if (item == nullptr) return;
    std::string title;
    if (row->flags & kPrefNumberPopUp) {
        // Zero leaves the title empty; it is the value a disabled row gets.
        if (row->controlValue > 0) title = std::to_string(row->controlValue);
    } else if (row->flags & kPrefPopUp) {
        // Pop-up values count from 1, so value 2 shows values[1]. A value outside the table leaves
        // the button blank.
        if (row->controlValue >= 1 && row->controlValue <= row->rowCount)
            title = MenuText(row->values[row->controlValue - 1]);
    }
    if (item->control != nullptr) {
        if (row->flags & kPrefCheckBox) platform::SetControlValue32(item->control, row->controlValue);
        else item->control->title = title;
        // 255 is the Toolbox's highlight state for an inactive control, 0 the normal one.
        item->control->hilite = row->controlEnabled ? 0 : 255;
    }
    item->text = title;
    item->enabled = row->controlEnabled;
}

}  // namespace

AppPreferenceSettersSeam& AppPreferenceSetters() { return gSetters; }

// The pointer leads into the live table, so a change made through it is seen by loading, saving
// and the dialog. The count may be null.
ONE_APP_PREFERENCE* AppPreferenceRows(int* count) {
    if (count) *count = static_cast<int>(Rows().rows.size());
    return Rows().rows.data();
}

// Operations 1 and 4 read the mode, 2 and 3 store it and answer the stored value. The rest answer
// 0.
long OpenWhiteMode(short operation, long value) {
    switch (operation) {
    case 1:
    case 4: return gOpenWhiteMode;
    case 2:
    case 3: gOpenWhiteMode = value; return value;
    default: return 0;
    }
}

// Only keeps the number of seconds; no waiting happens here. Storing answers 0, unlike
// OpenWhiteMode, and operation 5 answers 1 so that the row counts as usable.
long SetStartupDelay(short operation, long seconds) {
    switch (operation) {
    case 1: return gStartupDelay;
    case 2:
    case 3: gStartupDelay = seconds; return 0;
    case 5: return 1;
    default: return 0;
    }
}

// True only for a mouse press or a key press. The event is not handed on: the caller learns just
// that one came.
bool TakeStartupDelayEvent() {
    if (!platform::ToolboxStarted()) return false;
    // Waits up to one tick: the wait is what takes new input from the window system (a wait of
    // none only looks at the queue), and it keeps the delay's loop from spinning.
    platform::TbEvent e;
    if (!platform::NextEvent(e, 1)) return false;
    return e.what == platform::kEvMouseDown || e.what == platform::kEvKeyDown;
}

// Brings a row's index, key text and control into agreement. The first half works on the data
// alone and runs with or without a dialog; the second needs the row's control.
void FindAttributekeySetControl(ONE_APP_PREFERENCE* row) {
    // A table that comes back null leaves values null, so the next call asks for it again.
    if (row->values == nullptr && row->tableFunction != nullptr) {
        unsigned long count = 0;
        row->values = row->tableFunction(0, &count);
        row->rowCount = row->values ? static_cast<int32_t>(count) : 0;
    }
    if (row->values != nullptr && row->rowCount > 0) {
        // A text that no row has leaves currentIndex as it was.
        if (!row->currentKeyText.empty()) {
            for (int32_t i = 0; i < row->rowCount; ++i)
                if (row->values[i].keyText && row->currentKeyText == row->values[i].keyText) {
                    row->currentIndex = i;
                    break;
                }
        } else {
            // With no saved text the flagged default is taken, or the first row if none is
            // flagged. For the timecode rate that is index 1, so the key text becomes "30" and the
            // pop-up value 2.
            row->currentIndex = 0;
            for (int32_t i = 0; i < row->rowCount; ++i)
                if (row->values[i].flags & kAttrKeyDefault) {
                    row->currentIndex = i;
                    break;
                }
            const char* key = row->values[row->currentIndex].keyText;
            row->currentKeyText = key ? key : "";
        }
    }
    if (RowControl(row) == nullptr) return;
    if (row->flags & kPrefPopUp) {
        // The text is compared again because the search above may have found nothing. An unmatched
        // pop-up shows its first item.
        const bool matched = row->currentIndex >= 0 && row->currentIndex < row->rowCount &&
                             row->values[row->currentIndex].keyText &&
                             row->currentKeyText == row->values[row->currentIndex].keyText;
        row->controlValue = matched ? row->currentIndex + 1 : 1;
    } else if (row->flags & kPrefNumberPopUp) {
        // A number pop-up has no table to search, so its value comes from the setter.
        row->currentValue = static_cast<int32_t>(CallSetter(row, 1, 0));
        row->currentIndex = row->currentValue;
        row->controlValue = row->currentIndex;
    } else if (row->flags & kPrefCheckBox) {
        row->controlValue = row->currentIndex;
    }
    row->controlEnabled = true;
    // Rows with this flag are usable only if their setter answers operation 5 with something other
    // than 0. The 0 put in the control blanks a pop-up, and saving skips such a row when it reads
    // the control.
    if ((row->flags & kPrefEnabledBySetter) && CallSetter(row, 5, 0) == 0) {
        row->controlEnabled = false;
        row->controlValue = 0;
    }
    ShowControlValue(row);
}

// Copies the control's value into the row's index. It answers 0 when there is no control to read,
// which makes SaveAppPreferences skip the row.
uint8_t GetAttributeFromControl(ONE_APP_PREFERENCE* row) {
    if (RowControl(row) == nullptr) return 0;
    if (row->flags & (kPrefPopUp | kPrefNumberPopUp)) {
        row->currentIndex = row->controlValue - 1;
        return 1;
    }
    if (row->flags & kPrefCheckBox) {
        row->currentIndex = row->controlValue;
        return 1;
    }
    return 0;
}

// Safe to repeat: the dialog runs it on opening and again on Cancel. Each pass reads the file
// afresh and calls the setters with the result.
void LoadAppPreferences() {
    int count = 0;
    ONE_APP_PREFERENCE* rows = AppPreferenceRows(&count);
    for (int i = 0; i < count; ++i) {
        ONE_APP_PREFERENCE* row = &rows[i];
        if (row->kind == kPrefKindInteger) {
            // The setter's own value for operation 7 stands unless the file holds one.
            int32_t value = static_cast<int32_t>(CallSetter(row, 7, 0));
            int32_t stored = 0;
            if (GetIntegerPreferences(kPrefsSettings, row->key, &stored)) {
                value = stored;
                InitPrintfDEBUG_INIT("PREF %s -- %d\n", row->key, value);
            }
            FindAttributekeySetControl(row);
            CallSetter(row, 2, value);
            continue;
        }
        // One byte longer than the length passed and filled with zeros, so a text of the full 512
        // bytes is still terminated.
        char text[513] = {};
        if (GetCStringPreferences(kPrefsSettings, row->key, text, 512)) {
            row->currentKeyText = text;
            InitPrintfDEBUG_INIT("PREF %s -- %s\n", row->key, text);
        }
        // Must come before the setter call, since it finds the index and may fetch the table that
        // the call reads. A key missing from the file keeps the row's text from an earlier load.
        FindAttributekeySetControl(row);
        if (HasSetter(row) && row->values != nullptr && row->currentIndex >= 0 && row->currentIndex < row->rowCount)
            CallSetter(row, 2, row->values[row->currentIndex].value);
    }
}

// Rows flagged with kPrefSaveSetterValue store what their setter reports and need no dialog. The
// others are read from their controls and are written only while the dialog is open.
void SaveAppPreferences() {
    int count = 0;
    ONE_APP_PREFERENCE* rows = AppPreferenceRows(&count);
    for (int i = 0; i < count; ++i) {
        ONE_APP_PREFERENCE* row = &rows[i];
        if (row->kind == kPrefKindInteger) {
            if (row->flags & kPrefSaveSetterValue) {
                SaveIntegerPreferences(kPrefsSettings, row->key, static_cast<int32_t>(CallSetter(row, 1, 0)));
            } else if (GetAttributeFromControl(row)) {
                if (row->controlValue <= 0) continue;  // disabled: nothing to save
                if (row->flags & kPrefApplyOnSave) CallSetter(row, 2, row->controlValue);
                SaveIntegerPreferences(kPrefsSettings, row->key, row->controlValue);
            }
            continue;
        }
        if (row->flags & kPrefSaveSetterValue) {
            // Without a setter there is no current value, so what the file holds stays untouched.
            if (!HasSetter(row)) continue;
            const long current = CallSetter(row, 1, 0);
            // The setter reports a number but the file stores key text, so the table translates it
            // back. A timecode rate of 25 is looked up as the key "25".
            const char* key = row->values ? GetAtrributeValueStringFromValue(row->values, static_cast<unsigned long>(
                                                                                              row->rowCount),
                                                                             static_cast<int32_t>(current))
                                          : "N/A";
            SaveCStringPreferences(kPrefsSettings, row->key, key);
            continue;
        }
        if (!GetAttributeFromControl(row)) continue;
        // Pop-ups count from 1 and check boxes from 0. Pop-up value 2 and a ticked box both give
        // index 1, which is "ON" in the on/off table.
        const int32_t index = (row->flags & kPrefPopUp) ? row->controlValue - 1 : row->controlValue;
        if (((row->flags & kPrefPopUp) && row->controlValue == 0) || index < 0 || index >= row->rowCount ||
            row->values == nullptr)
            continue;
        if (!row->controlEnabled) continue;  // an unsupported setting is not written
        if (row->flags & kPrefApplyOnSave) CallSetter(row, 2, row->values[index].value);
        row->currentIndex = index;
        row->currentKeyText = row->values[index].keyText ? row->values[index].keyText : "";
        SaveCStringPreferences(kPrefsSettings, row->key, row->currentKeyText.c_str());
    }
}

void AppStartupLoadAppPreferencesForPreferenceDialog() { LoadAppPreferences(); }
void AppStartupSaveAppPreferencesForPreferenceDialog() { SaveAppPreferences(); }

// ---- the dialog ------------------------------------------------------------------------------------

DialogPtr PreferencesDialog() { return gPrefsWindow && platform::WindowAlive(gPrefsWindow) ? gPrefsWindow : nullptr; }

// Answers 0 for an unknown signature, which is no row's item. "psID", the second row, gives 6.
short PreferenceControlItem(const char* signature) {
    int count = 0;
    ONE_APP_PREFERENCE* rows = AppPreferenceRows(&count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(rows[i].signature, signature) == 0) return static_cast<short>(kFirstControlItem + 2 * i);
    return 0;
}

// While a script is set it supplies the hit for each pass of the dialog, and neither the pop-up
// menus nor the restart alert appear. Null gives the dialog back to the user.
void SetPreferencesDialogScript(PreferencesDialogScript script) { gScript = script; }

namespace {

// A click on a row's control: pop-ups offer their menu, check boxes toggle; changing a setting
// that needs a restart says so.
void ControlHit(short item) {
    // Item 8 gives index 2. Item 7 is that row's label: its odd distance from the first control
    // makes the test below reject it.
    const int index = (item - kFirstControlItem) / 2;
    int count = 0;
    ONE_APP_PREFERENCE* rows = AppPreferenceRows(&count);
    if (index < 0 || index >= count || (item - kFirstControlItem) % 2 != 0) return;
    ONE_APP_PREFERENCE* row = &rows[index];
    if (!row->controlEnabled) return;
    // Kept so that choosing the same item again does not bring up the restart alert.
    const int32_t before = row->controlValue;
    if (row->flags & kPrefCheckBox) {
        row->controlValue = row->controlValue ? 0 : 1;
    } else if (gScript == nullptr) {
        platform::Menu menu;
        menu.id = 2333;
        if (row->flags & kPrefNumberPopUp) {
            // A number pop-up has no table, so its menu runs from 1 to the largest value the
            // setter allows.
            const long largest = CallSetter(row, 8, 0);
            for (long n = 1; n <= largest; ++n) menu.items.push_back({std::to_string(n), 0, true, 0});
        } else {
            for (int32_t i = 0; i < row->rowCount; ++i)
                menu.items.push_back({MenuText(row->values[i]), 0, !(row->values[i].flags & kAttrKeyDisabled), 0});
        }
        const platform::DialogItem* control = RowControl(row);
        const platform::TbPoint at = gPrefsWindow->ToGlobal({control->rect.top, control->rect.left});
        // The low 16 bits of the answer are the item number, and 0 there means nothing was chosen.
        // Items count from 1, as controlValue does, so the number is stored unchanged.
        const long chosen = platform::TrackPopUpMenu(menu, at, static_cast<short>(row->controlValue));
        if ((chosen & 0xFFFF) != 0) row->controlValue = static_cast<int32_t>(chosen & 0xFFFF);
    } else {
        // A script chooses the next item of a pop-up, wrapping round.
        const int32_t last = (row->flags & kPrefNumberPopUp) ? static_cast<int32_t>(CallSetter(row, 8, 0)) : row->rowCount;
        // With three items, 1 goes to 2, 2 to 3 and 3 back to 1. An empty list leaves the value
        // alone.
        row->controlValue = last > 0 ? row->controlValue % last + 1 : row->controlValue;
    }
    ShowControlValue(row);
    if (row->controlValue != before && (row->flags & kPrefNeedsRestart) && gScript == nullptr)
        VaAlert(0, "%s", "You need to restart application after\nChanging this Preference");
}

}  // namespace

PrefsDialogViewsSeam& PrefsDialogViews() {
    static PrefsDialogViewsSeam seam;
    return seam;
}

namespace {

constexpr uint32_t kDeviceListSignature = 0x6465764C;  // 'devL'

// The data-browser list of control-panel kinds, when the dialog has one and a view is offered.
DataBrowserRef InstallCustomViews(DialogPtr d) {
    // Null when no view is offered or the list cannot be set up. The dialog then runs without the
    // list and does not save its counts.
    GRID_VIEW* view = PrefsDialogViews().GetPreferencesView();
    if (!view || ULMInitDataBrowserFromGridView(d, kDeviceListSignature, 0, view) != 0) return nullptr;
    return static_cast<DataBrowserRef>(view->dataBrowser);
}

}  // namespace

// Answers 1 when the settings were saved with item 1, and 0 for Cancel, a quit, a closed window or
// a dialog that could not be opened.
short DoTestPreferencesDialog() {
    if (!platform::ToolboxStarted()) return 0;
    platform::PortSaver keep;
    DialogPtr d = LOADDIALOG(kPreferencesDialogID, nullptr, -1);
    if (d == nullptr) return 0;
    // Must be set before the load below, or RowControl would find no window and the controls would
    // stay unfilled.
    gPrefsWindow = d;
    LoadAppPreferences();  // fills the controls and re-applies what the file holds
    DataBrowserRef devices = InstallCustomViews(d);
    d->Show();
    d->Select();
    short result = 0;
    for (int pass = 0;; ++pass) {
        platform::DrawDialogItems(d);
        const short hit = gScript ? gScript(d, pass) : RunDialogModal(d, nullptr);
        if (hit == 1) {
            // Runs while the window is still open, because most rows are saved from their
            // controls.
            SaveAppPreferences();
            if (devices) PrefsDialogViews().SaveEditableControlPanelCounts();
            result = 1;
            break;
        }
        // Tested before the row controls: the list's item number could otherwise be taken for a
        // row by ControlHit.
        if (devices && hit == devices->item) {
            DataBrowserClick(devices, d->ToLocal(platform::MouseGlobal()), platform::KeyModifiers());
            continue;
        }
        if (hit == 2) {
            // Cancel: what was loaded when the dialog opened applies again.
            gPrefsWindow = nullptr;
            // With the window already forgotten, this leaves the controls alone and only passes
            // the values to the setters again.
            LoadAppPreferences();
            break;
        }
        if (hit >= kFirstControlItem) ControlHit(hit);
        // These ways out neither save nor reload. The pass limit ends a script that never answers
        // 1 or 2.
        if (platform::QuitRequested() || !platform::WindowAlive(d) || (gScript && pass > 1000)) break;
    }
    gPrefsWindow = nullptr;
    // The window may have been closed during the loop, so it is disposed of only if it still
    // exists.
    if (platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
    return result;
}

// ---- attribute-key menus ----------------------------------------------------------------------------

uint8_t SimpleMenuFromAttributeKeys(const PREFS_ATTRIBUTE_KEY_VALUE* rows, unsigned long count, long,
                                    int* value, const Rect* where) {
    if (rows == nullptr || value == nullptr || !platform::ToolboxStarted()) return 0;
    platform::Menu menu;
    menu.id = 2333;
    // Holds one value for each item shown. With hidden rows left out, an item number is no longer
    // a table index: for values 5, 6 and 7 with the second hidden, item 2 must give 7.
    std::vector<int32_t> values;
    short selected = 0;
    for (unsigned long i = 0; i < count; ++i) {
        const PREFS_ATTRIBUTE_KEY_VALUE& r = rows[i];
        if (r.flags & kAttrKeyHidden) continue;
        menu.items.push_back(
            {MenuText(r), 0, !(r.flags & kAttrKeyDisabled), static_cast<char>((r.flags & kAttrKeyChecked) ? 0x12 : 0)});
        values.push_back(r.value);
        // The item count after the push is this row's item number, counted from 1. If two rows
        // share the current value, the later one is preselected; if none has it, 0 stays.
        if (r.value == *value && !(r.flags & kAttrKeyDisabled)) selected = static_cast<short>(menu.items.size());
    }
    // The menu opens at the rectangle's top right corner. The point is passed on as given, whereas
    // ControlHit converts its own to global coordinates first.
    const platform::TbPoint at = where ? platform::TbPoint{where->top, where->right} : platform::TbPoint{0, 0};
    const long chosen = platform::TrackPopUpMenu(menu, at, selected);
    const short item = static_cast<short>(chosen & 0xFFFF);
    // Nothing chosen gives item 0. The caller's value is then left unchanged and the answer is 0.
    if (item < 1 || item > static_cast<short>(values.size())) return 0;
    *value = values[static_cast<size_t>(item - 1)];
    return 1;
}

uint8_t SimpleMenuFromAttributeAutoInit(AttributeKeysAccessor tableFunction, long appendFlags, int* value,
                                        const Rect* where) {
    if (tableFunction == nullptr) return 0;
    unsigned long count = 0;
    // A null table is passed on as it is; SimpleMenuFromAttributeKeys answers 0 for it.
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = tableFunction(0, &count);
    return SimpleMenuFromAttributeKeys(rows, count, appendFlags, value, where);
}

}  // namespace orv
