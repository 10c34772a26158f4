// Modal dialog filters, the common dialog keys and the typed-text rules of edit fields.
// Every modal dialog runs through one of these filters: they keep the interface idle work and
// the redraw of other windows going while the dialog is up, give every dialog the same keys
// (Return and Enter press OK, Escape and Command-period Cancel) and reject characters an edit
// field does not take. Main thread only.
#pragma once

#include <cstdint>

#include "shell/window/WindowTypes.h"

namespace orv {

// (dialog, event, item) -> handled; when true the modal wait returns with *item.
using ModalFilterProc = bool (*)(DialogPtr dialog, EventRecord* e, short* item);

extern ModalFilterProc FilterProcUPP;
extern ModalFilterProc FilterProcNoUpdatingUPP;
extern ModalFilterProc FilterProcWith1SecondNullUpdateUPP;
extern ModalFilterProc FilterProcWith5SecondDisposeUPP;
extern ModalFilterProc FilterProcWithThreadUpdatingUPP;
extern ModalFilterProc FilterProcWithClickReturnUPP;
extern ModalFilterProc SpecialwDefFilterProcUPP;
extern ModalFilterProc FilterProcGiveMeMouseClicksOutsideDialogUPP;
extern ModalFilterProc MovableModalDialogUPP;       // never made
extern ModalFilterProc GuiLockoutMovableModalDialogUPP;

void SetUpModalDialogUPP();
bool FilterProc(DialogPtr, EventRecord*, short*);
bool FilterProcNoUpdating(DialogPtr, EventRecord*, short*);
bool FilterProcWith1SecondNullUpdate(DialogPtr, EventRecord*, short*);
bool FilterProcWith5SecondDispose(DialogPtr, EventRecord*, short*);
bool FilterProcWithThreadUpdating(DialogPtr, EventRecord*, short*);
bool FilterProcWithClickReturn(DialogPtr, EventRecord*, short*);
bool SpecialwDefFilterProc(DialogPtr, EventRecord*, short*);
bool FilterProcGiveMeMouseClicksOutsideDialog(DialogPtr, EventRecord*, short*);

// One modal wait on the dialog with a filter (null: the standard key handling).
short RunDialogModal(DialogPtr dialog, ModalFilterProc filter);

DialogPtr HasDialogEditText(DialogPtr dialog);
extern uint32_t ModalDialogDisposeCount;
uint32_t ResetModalDialogTickCountForDispose();
bool DoDialogKeyPress(DialogPtr dialog, EventRecord* e, short* item);

// Typed-text rules.
constexpr int32_t kTextRuleAttachMark = 12345678;
enum : short { kAlphaTextRule = 1, kNumberTextRule = 2 };
struct TEXTRULE {
    TEXTRULE* next = nullptr;
    short kind = 0;
    short item = 0;          // 1-based edit item
    int32_t attachMark = 0;  // 12345678 in the head of a chain attached to a plain dialog
};
struct NUMTEXTDEF {
    TEXTRULE rule;
    short flags = 0;  // 1 allows ".", 2 allows a space
};
struct ALPHATEXTDEF {
    TEXTRULE rule;
    short a = 0, b = 0;
    const char* text = nullptr;
};
short DoCustomDialogText(DialogPtr dialog, short ch);
short DoAlphaText(DialogPtr dialog, ALPHATEXTDEF* rule, short ch);
short DoNumberText(DialogPtr dialog, NUMTEXTDEF* rule, short ch);
void InstallCustomTextHandler(short mode, DialogPtr dialog, TEXTRULE* chain);

// The movable-modal loop.
extern short fakeButtonPress;
bool MovableModalDialog(DialogPtr dialog, ModalFilterProc ignored, short* item);
void MovableModalDialogMakeKeypress(short item);
short preFilterEvent(DialogPtr dialog, EventRecord* e, short* item);
short doMouseDialog(DialogPtr dialog, EventRecord* e);

}  // namespace orv
