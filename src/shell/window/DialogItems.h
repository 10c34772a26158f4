// Small operations on the items of a dialog (texts and numbers in and out, check boxes,
// enabling) and the in-place editors: a one-field dialog laid exactly over a rectangle of another
// window (a list cell, a display field) to edit a number, a number within limits, a float within
// limits or a name with undo. The editors share dialog 259: item 1 OK, 2 Cancel, 3 the field.
// Main thread only; the editors run nested modal waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "shell/window/WindowTypes.h"

namespace orv {

constexpr short kInPlaceDialogID = 259;
constexpr std::size_t kDialogTextMax = 255;     // the characters an item shows
constexpr std::size_t kDialogTextBuffer = 256;  // the buffer GetDialogCText fills without a size

extern short TextEditFontNumber;
extern short TextEditFontSize;

short SetDialogEditFonts(short flags, short fontIndex, short family, short size);
short InstallDefaultButton(DialogPtr dialog, short item);
short GetItemRect(DialogPtr dialog, short item, Rect* out);
short SetControl(DialogPtr dialog, short item, bool value);
short GetControl(DialogPtr dialog, short item);
short ToggleControl(DialogPtr dialog, short item);
short SetDialogCText(DialogPtr dialog, short item, const char* text);
// heap false: copies into `destination` (a char buffer of kDialogTextBuffer bytes); heap true:
// `destination` is a char** whose string is replaced (an empty text gives null).
short GetDialogCText(DialogPtr dialog, short item, bool heap, void* destination);
short GetDialogCTextWithMaxLen(DialogPtr dialog, short item, bool heap, void* destination, short length);
short SetDefaultEditText(DialogPtr dialog, short item);
short DialogItemEnableDisable(DialogPtr dialog, short item, bool enable);
// Kinds: 1 short "%d", 2 long "%ld", 3 float "%f" written "%.2f", 4 short from 1 to 512 (written
// empty), 5 unsigned short "%lu". Answers 1 when the text was taken.
short GetDialogNumber(DialogPtr dialog, short item, short kind, void* destination);
short SetDialogNumber(DialogPtr dialog, short item, short kind, const void* source);

// Separator lines and frames: an enabled user item gets a procedure that draws a 1-pixel line
// along its top edge or a frame round it, in colour code 2 (other items are left alone).
short InstallLine(DialogPtr dialog, short item);
short InstallBox(DialogPtr dialog, short item);
void DrawLineInItem(DialogPtr dialog, short item);
void DrawBoxInItem(DialogPtr dialog, short item);

// Controls of a window found by their four-character code (number 0). A null window or a code no
// control has does nothing (answers 0).
platform::DialogItem* GetControlByID(WindowPtr window, uint32_t code, short number = 0);
short SetNIBDialogCEditText(WindowPtr window, uint32_t code, const char* text);
// mode 1: copies into `destination` (a buffer of at least 32768 bytes); mode 2: `destination`
// is a char** whose string is replaced as GetDialogCText does; other modes only test.
short GetNIBDialogCEditText(WindowPtr window, uint32_t code, short mode, void* destination);
short SetNIBControl(WindowPtr window, uint32_t code, short value);
short GetNIBControl(WindowPtr window, uint32_t code);
short EnableNIBControl(WindowPtr window, uint32_t code, bool enable);
short Draw1NIBControl(WindowPtr window, uint32_t code);
// Marks the item's (or control's) bounds for redrawing in its window.
void InvalidateControl(WindowPtr window, const platform::DialogItem* item);

void SizeDialogToRect(DialogPtr dialog, Rect* rect);
short SizeDialogItemToRectFromFont(DialogPtr dialog, short item, Rect* rect, short flags, const char* text);

short EditNumber(short* value, Rect* rect);
short EditNumberWithLimits(short ignored, long* value, Rect* rect, long minimum, long maximum);
short EditFloatWithLimits(short ignored, float* value, Rect* rect, float minimum, float maximum);
// Edits *name in place over `rect` (OK replaces it, Cancel leaves it). With `apply`, the edit can
// be undone: Undo and Redo hand the text before and after the edit to `apply`, which puts it
// back into the caller's own field (the editor keeps copies of both texts, never the caller's
// address, which need not outlive the call).
short EditNameWithUndo(char** name, const char* undoText, short ignored, Rect* rect,
                       std::function<void(const char* text)> apply = nullptr);

}  // namespace orv
