// The HTML writers of the devices' web control panels (command buttons, menus, script key
// lists) and the list of web template tags with their handlers. Every control sends five
// numbers joined by commas to "/commands/" through the page script: device, unit, command, the
// first data value and 0.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "devices/framework/device_table.h"
#include "shell/window/Menus.h"

namespace orv {

struct PREFS_ATTRIBUTE_KEY_VALUE;

// ---- the control-panels section of the pages ----
// The device kinds whose panels the pages show, with the title above their table.
struct WEB_CONTROL_PANEL {
    int32_t device;
    const char* title;  // HTML
};
// The row of a device kind, or null when the kind has no web panel.
const WEB_CONTROL_PANEL* FindWebControlPanelForDevice(int32_t device);
// One instance's panel as a table row: its division "panel_DEVICE_UNIT" holds what the device
// writes for device message 6. Nothing for a device without a row or without messages.
void WriteOneControlPanelToWeb(std::FILE* stream, const CONTROL_DEVICE& device, short unit);
// The "$TZCP" section from a published device table: for each device kind with a row, in the
// device-kind list's order, its title and a table of its instances' panels (the kind's own
// panel when it has no instance).
void WriteControlPanelsSection(std::FILE* stream, const DEVICE_TABLE_SNAPSHOT& table);

// ---- template tags ----
using WebTagHandler = int32_t (*)(const char* tag, std::FILE* file);
// Appends a tag row (a copy of the name; the flags are kept, not read). An empty or null name,
// or a null handler, is refused: false.
bool AddWebMetaCommand(const char* name, WebTagHandler handler, int32_t flags);
// Runs, in list order, every row whose name starts `text` (ignoring case) with (text, stream).
// Answers how many ran.
int32_t ProcessWebCommand(const char* text, std::FILE* stream);
// Whether a row of exactly this name is in the list.
bool HasWebMetaCommand(const char* name);
// Empties the tag list (tests).
void ClearWebMetaCommandsForTests();

// A press of a web panel control: "device,unit,command,data1,data5" becomes a control-panel cue
// sent by the next play-bar tick. Nothing unless the text holds exactly five numbers.
int32_t ProcessWebControlPanelInput(const char* numbers, const char* name);

// ---- element ids of the page being written ----
// Both counters back to 1: called once per page, before its body.
void ResetIDCountersForWebPage();
int32_t GetCurrentDOMButtonID();
int32_t GetNextDOMButtonID();  // the counter, then adds one
int32_t GetNextDOMMenuID();    // the counter, then adds one

// ---- controls ----
// One element of a device's panel in the given style (a form button, a button, a span, a
// division, or a button that shows its command's reply in the element `divId`).
void InsertHTMLDeviceCommandButtonWithUpdateDiv(std::FILE* stream, const char* label, int32_t device, int32_t unit,
                                                int32_t command, int32_t data1, int32_t on, int32_t style,
                                                const char* divId);
void InsertHTMLDeviceCommandButton(std::FILE* stream, const char* label, int32_t device, int32_t unit, int32_t command,
                                   int32_t data1, int32_t on, int32_t style);
// A menu: the form and select element (a null name or class is written as "none"), its options
// (value and second value joined by a comma; flags 2 selected, 1 disabled) and its end.
void InsertHTMLCustomMenuPrologue(std::FILE* stream, int32_t ignored, int32_t device, int32_t unit, int32_t command,
                                  int32_t ignoredToo, const char* name, const char* cssClass);
void InsertHTMLCustomMenuItem(std::FILE* stream, int32_t value, int32_t second, int32_t flags, const char* text);
void InsertHTMLCustomMenuEpilogue(std::FILE* stream);
// A script that defines `name` as an object whose "keys" member is the array of the key texts
// (a null text is written as null inside its quotes).
void WriteInlineJavascriptPreferenceKeyTexts(std::FILE* stream, const char* name, const char* const* keys,
                                             int32_t count);

// Flags of WriteInlineJavascriptPreferenceKeys: what each entry of the array holds.
enum : uint32_t {
    kJSKeyText = 1,       // member key_s: the key text
    kJSMenuText = 2,      // member text: the menu text
    kJSValue = 4,         // member value
    kJSFlags = 8,         // members flags and userflags1 .. userflags4
    kJSKeyTextOnly = 0x10 // the key text alone, as a string (no object)
};
// An attribute-key table as a script that defines `name` as { "keys" : [ entries ] }. Every text
// is written as a script string (ScriptStringEscape: quotes, backslashes, "<" and line ends
// escaped), so no stored text can end the script or the string.
void WriteInlineJavascriptPreferenceKeys(std::FILE* stream, const char* name, const PREFS_ATTRIBUTE_KEY_VALUE* rows,
                                         int32_t count, uint32_t flags);

// A menu whose options are a pull-down editor's items (the item equal to `current` selected).
void InsertHTMLMenuFromFixedPullDown(std::FILE* stream, int32_t ignored, int32_t current, PullDownCallback callback,
                                     int32_t device, int32_t unit, int32_t command, int32_t ignoredToo, const char* name);

// A horizontal slider 0..200 (YUI) that sends its value as the command's first data value.
void InsertYUISliderOnPage(int32_t ignored, int32_t ignoredToo, std::FILE* stream, int32_t ignored3, int32_t ignored4,
                           int32_t device, int32_t unit, int32_t command, int32_t initial, const char* label);
// A button that opens a YUI menu of the items in the script value `itemsSource`; an item sends
// its value as the command's first data value.
void InsertYUIMenuOnPage(int32_t ignored, int32_t ignoredToo, std::FILE* stream, int32_t ignored3,
                         const char* itemsSource, int32_t device, int32_t unit, int32_t command, int32_t ignored4,
                         const char* label);

// Inline style rules: "selector { rules }" and "#id { rules }".
void InsertInlineCSSGeneralStyle(std::FILE* stream, const char* selector, const char* rules);
void InsertInlineCSSIDStyle(std::FILE* stream, const char* id, const char* rules);

}  // namespace orv
