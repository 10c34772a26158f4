// The HTML writers of the devices' web control panels (command buttons, menus, script key
// lists) and the list of web template tags with their handlers. Every control sends five
// numbers joined by commas to "/commands/" through the page script: device, unit, command, the
// first data value and 0.
#pragma once

#include <cstdint>
#include <cstdio>

namespace orv {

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

}  // namespace orv
