// Text panes (type 6) -- the toolkit's labels, status texts, time displays and check boxes, or
// content drawn by the owner -- and picture panes (type 8), which show one of two pictures and
// can act as a picture button. Main thread only.
#pragma once

#include <cstdint>

#include "shell/window/WindowContents.h"

namespace orv {

// Text pane flags.
enum : uint16_t {
    kUTCustom = 0x1,
    kUTSelected = 0x2,
    kUTDoubleClick = 0x4,
    kUTFramed = 0x8,
    kUTClickMessage = 0x10,
    kUTInert = 0x20,
    kUTCheckBox = 0x40,
    kUTColour = 0x80,
    kUTToggle = 0x100,
    kUTAskSelected = 0x200,
    kUTAskText = 0x400,
    kUTOwnColours = 0x800,
    kUTCustomBackground = 0x1000,
    kUTNoErase = 0x2000
};

constexpr uint32_t kUTDoubleClickTicks = 15;
constexpr std::size_t kUTTextSize = 300;

// What a text pane message carries besides the code: 1 rect; 2 rect; 3 rect and event; 4 the
// selected value to write; 5 text (300 bytes) and rect; 6 colour (flag 0x80), selected (flag
// 0x2) and rect.
struct UTMessage {
    short code = 0;
    Rect* rect = nullptr;
    EventRecord* event = nullptr;
    short* selected = nullptr;
    char* text = nullptr;
    short colour = 0;
    short isSelected = 0;
};
// 1 custom drawing, 2 a second click within 15 ticks, 3 a click (bit 0x1 of the answer: redraw),
// 4 selected state asked, 5 text asked, 6 custom background.
using UTCallback = short (*)(short message, const UTMessage& m);

struct USERTEXT_DEF {
    short code = 0;
    uint16_t flags = 0;
    int8_t font = 0;
    const char* text = nullptr;
    UTCallback callback = nullptr;
    uint32_t textColour = 0;
    uint32_t backgroundColour = 0;
    Rect rect;
};

short UTInitMethods(MPANE_METHODS* m);
void UTOpen(WDLISTITEM* pane, DialogPtr dialog);
void UTSize(WDLISTITEM* pane, Rect* r);
void UTDraw(WDLISTITEM* pane, DialogPtr dialog);
void UTXDraw(USERTEXT_DEF* def);
short UTSelect(USERTEXT_DEF* def, short state);
short UTMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
void UTXDrawCustomForeground(DialogPtr dialog, USERTEXT_DEF* def);

// Picture pane flags.
enum : uint16_t { kUPSelected = 0x1, kUPNoTrackHilite = 0x2, kUPClickable = 0x4, kUPHidden = 0x200 };

// 1 pressed, 2 released inside (with flag 0x2: released anywhere).
using UPCallback = short (*)(short message, short code, Rect* r);

struct USERPICT_DEF {
    short picture = 0;
    short selectedPicture = 0;
    short code = 0;
    uint16_t flags = 0;
    short extraHeight = 0;
    UPCallback callback = nullptr;
    short pictureHandle = 0;  // the picture last loaded for drawing (0 none)
    DialogPtr dialog = nullptr;
    short item = 0;
    Rect rect;
};

short UPInitMethods(MPANE_METHODS* m);
void UPOpen(WDLISTITEM* pane, DialogPtr dialog);
void UPDraw(WDLISTITEM* pane, DialogPtr dialog);
void UPXDraw(USERPICT_DEF* def, short selected);
short UPMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
short UPGetHeight(USERPICT_DEF* def);
short UPDefaultButtonMessage(short message, short code, Rect* r);

}  // namespace orv
