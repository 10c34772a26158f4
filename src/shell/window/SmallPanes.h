// Small pane types (grow box 4, split bar or background box 11, custom 15, window bar 17) and
// the scroll actions shared by scroll bars and lists.
#pragma once

#include <cstdint>

#include "shell/window/WindowContents.h"

namespace orv {

struct USERSPLIT_DEF {
    uint16_t flags = 0;      // 0x2 split bar; 0x8 no erase; 0x10 fill colour / tiled frame
    short settingsID = 0;    // 'lusw' record keeping the offset; 0 none
    short offset = 0;
    uint16_t boxFlags = 0;
    uint32_t fillColour = 0;
    uint32_t frameColour = 0;
    uint16_t topLeftFlags = 0;
    uint32_t topLeftColour = 0;
    uint16_t bottomRightFlags = 0;
    uint32_t bottomRightColour = 0;
    short framePicture = 0;
};

struct USERCUSTOM_DEF {
    void (*draw)(WDLISTITEM*, DialogPtr) = nullptr;
    void (*click)(WDLISTITEM*, DialogPtr, EventRecord*) = nullptr;
    void (*open)(WDLISTITEM*, DialogPtr) = nullptr;
    void (*size)(WDLISTITEM*, Rect*) = nullptr;
    // A drag over or dropped on the pane (stages of DRAGRECORD); answers 1 when it takes it.
    short (*receiveDrag)(WDLISTITEM*, EventRecord*, DRAGRECORD*) = nullptr;
};

struct WINDOWBAR_DEF {
    DialogPtr dialog = nullptr;
    Rect rect;
};

short GIInitMethods(MPANE_METHODS* m);
void GIDraw(WDLISTITEM* pane, DialogPtr dialog);
short GIMouseMoved(WDLISTITEM* pane, EventRecord* e);
short GIMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
void ULMGIDraw(Rect* r);
short ULMGIMouseClick(DialogPtr dialog, EventRecord* e);

short USWInitMethods(MPANE_METHODS* m);
void USWDraw(WDLISTITEM* pane, DialogPtr dialog);
short USWMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
short USWMouseMoved(WDLISTITEM* pane, EventRecord* e);
void USWOpen(WDLISTITEM* pane, DialogPtr dialog);
short USWClose(WDLISTITEM* pane);

short UCustomInit(MPANE_METHODS* m);
void CustomDraw(WDLISTITEM* pane, DialogPtr dialog);
short CustomMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
void CustomOpen(WDLISTITEM* pane, DialogPtr dialog);
void CustomSize(WDLISTITEM* pane, Rect* r);
short CustomReceiveDrag(WDLISTITEM* pane, EventRecord* e, DRAGRECORD* drag);

short UWBInitMethods(MPANE_METHODS* m);
void UWBDraw(WDLISTITEM* pane, DialogPtr dialog);
void GetCloseBoxRect(WINDOWBAR_DEF* bar, Rect* r);
short UWBMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
void UWBOpen(WDLISTITEM* pane, DialogPtr dialog);

// Scroll actions.
using ControlActionProc = void (*)(ControlHandle control, short part);
void SetUpScrollUPPS();
ControlActionProc NewControlActionUPP(ControlActionProc proc);
void DefaultScrollGlue(ControlHandle control, short part);
void ULMUCDefaultScrollGlue(ControlHandle control, short part);
void ULMUCDefaultHorizScrollGlue(ControlHandle control, short part);
void ULMSimple_UCDefaultScrollGlue(ControlHandle control, short part);
extern ControlActionProc DefaultScrollGlueUPP;
extern ControlActionProc ULMUCDefaultScrollGlueUPP;
extern ControlActionProc ULMUCDefaultHorizScrollGlueUPP;
extern ControlActionProc ULMSimple_UCDefaultScrollGlueUPP;

// The list panes scroll by their own rules; the libraries that build them fill these in. Until
// then the plain scroll bar steps by itself and the list scroll actions do nothing.
struct ListScrollSeam : SeamTable {
    ListScrollSeam() : SeamTable("ListScroll", Subsystem::Shell) {}
    SeamFn<void(ControlHandle control, short part)> ULMControlScroll{this, "ULMControlScroll"};
    SeamFn<void(ControlHandle control, short part)> ULMUCControlScroll{this, "ULMUCControlScroll"};
    SeamFn<void(ControlHandle control, short part)> ULMUCHorizControlScroll{this, "ULMUCHorizControlScroll"};
    SeamFn<void(ControlHandle control, short part)> ULMSimple_UCControlScroll{this, "ULMSimple_UCControlScroll"};
    SeamFn<void(ControlHandle control, short part)> TimelineHorizControlScroll{this, "TimelineHorizControlScroll"};
};
ListScrollSeam& ListScroll();

}  // namespace orv
