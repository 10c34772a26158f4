// Button panes (type 1): a static BUTTON_DEF per button whose behaviour (what a click does,
// whether it is selected, custom drawing, drag and drop, hover feedback) is delegated to one
// message callback. Device panels also call UBXDrawSelect to show a button in a forced state.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "shell/window/WindowContents.h"

namespace orv {

// Button flags.
enum : uint32_t {
    kUBSelected = 0x1,
    kUBToggle = 0x2,
    kUBCustomDraw = 0x20,
    kUBInvalAfterClick = 0x80,
    kUBAskSelected = 0x200,
    kUBAskLabel = 0x400,
    kUBReportMoves = 0x800,
    kUBTextColour = 0x1000,
    kUBCentred = 0x4000,
    kUBHoverHilite = 0x8000,
    kUBBeforeDraw = 0x10000,
    kUBCharColour = 0x20000,
    kUBDragOut = 0x40000,
    kUBInert = 0x80000,
    kUBBicSelected = 0x100000,
    kUBBevel = 0x200000,
    kUBNoErase = 0x400000,
    kUBDragWithModifier = 0x800000,
    kUBNoRedrawAfterClick = 0x1000000
};

// What a button message carries besides its number and the button's code; which fields are
// meaningful depends on the message (rect for most, `where` for 0, 1, 2 and 15, `value` the
// new state of 7 or flag 0x20000 for 3, `selected` for 3 and 4, `text` the 256-byte label
// buffer of 8, `drag` for 12, 13 and 14).
struct UBMessage {
    Rect* rect = nullptr;
    Point where;
    long modifiers = 0;
    long value = 0;
    short selected = 0;
    char* text = nullptr;
    DRAGRECORD* drag = nullptr;
};
using UBCallback = short (*)(short message, short code, const UBMessage& m);

struct BUTTON_DEF {
    short code = 0;  // usually the dialog item number of the pane
    short font = 0;
    const char* text = nullptr;
    UBCallback callback = nullptr;
    uint32_t flags = 0;
    short style = 0;
    uint32_t reference = 0;
    short pictureA = 0;
    short pictureB = 0;
    short iconBOffset[2] = {0, 0};  // vertical, horizontal
    short selectedIconA = 0;
    short selectedIconB = 0;
    short selectedIconBOffset[2] = {0, 0};
    uint32_t textColour = 0;
    uint32_t selectedTextColour = 0;
    short selectedTextOffset[2] = {0, 0};
    Rect rect;
    Rect homeRect;
    short lineHeight = 0;
    uint32_t labelBackground = 0;
    uint32_t labelColour = 0;
    short paneDrawing = 0;
};

short UBInitMethods(MPANE_METHODS* m);
void UBOpen(WDLISTITEM* pane, DialogPtr dialog);
void UBDraw(WDLISTITEM* pane, DialogPtr dialog);
short UBMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
short UBMouseMoved(WDLISTITEM* pane, EventRecord* e);
short UBReceiveDrag(WDLISTITEM* pane, EventRecord* e, DRAGRECORD* drag);

void UBXOpen(BUTTON_DEF* b, DialogPtr dialog);
void UBXDrawSelect(BUTTON_DEF* b, short selected);
void UBXDraw(BUTTON_DEF* b);
short UBIsSelected(BUTTON_DEF* b);
void UBRedraw(DialogPtr dialog, BUTTON_DEF* b);
void UBXDrawCustomForeground(DialogPtr dialog, BUTTON_DEF* b, bool background);
short UBXMouseClick(BUTTON_DEF* b, DialogPtr dialog, Point where, long modifiers);
short UBTrackHilite(short kind, short message, short ignored, Rect* r);
void DrawTextInButton(BUTTON_DEF* b, short selected, const char* text, short length);
void SelectRect(Rect* r);
short UBDefaultButtonMessage(short message, short code, const UBMessage& m);

// The label part of a button text (before the first '#' or line break; empty for a text that
// begins with '#') and its help part.
std::string UBLabelText(const char* text);
std::string UBHelpText(const char* text);

}  // namespace orv
