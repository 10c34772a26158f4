// Generic drawing for panes, control panels and report pages: rectangles, lines, pictures and
// colour icons, digits from a picture strip, text and text boxes. Everything draws into the
// current port in its local coordinates; colours are colour codes. Main thread only.
#pragma once

#include <cstdint>

#include "core/seam.h"
#include "shell/window/WindowTypes.h"

typedef struct _cairo cairo_t;

namespace orv {

struct CGRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// Colour code to 0xRRGGBB (white, colour 0, for an index past the palette; black for any other
// code that is not a colour).
uint32_t ColourCodeToRGB(uint32_t code);

void SetQuickRect(Rect* r, short left, short top, short right, short bottom);
void SetQuickRectSized(Rect* r, short left, short top, short width, short height);
void EraseCRect(Rect* r, long unused, uint32_t colour);
void FrameColourRect(Rect* r, long useColour, uint32_t colour);
void InvertCRect(Rect* r, long useColour, uint32_t highlight, uint32_t background);
void RealFrameRect(Rect* r);
void DrawStraightLine(short h, short v, short dh, short dv, uint32_t colour);
void DrawStraightLine2(short fromH, short fromV, short toH, short toV, uint32_t colour);
short GenDrawPicture(short id, uint32_t mode, Rect* r, Rect* clip);
void DrawCharUsingPicture(short id, short h, short v, short cellWidth, signed char index);
void DrawTextUsingPicture(short id, short h, short v, short cellWidth, const char* text);

void DrawGenText(uint32_t flags, const char* text, Rect* r, uint32_t colour, uint32_t selectedColour, uint32_t,
                 uint32_t);
void DrawGenCGText(uint32_t flags, const char* text, Rect* r, uint32_t colour, uint32_t selectedColour, uint32_t,
                   uint32_t);
void DrawGenCGTextBox(uint32_t flags, const char* text, short font, Rect* r, uint32_t textColour,
                      uint32_t fillColour, uint32_t lineColour);
void DrawRealGenCGTextBox(uint32_t flags, const char* text, short font, CGRect* box, uint32_t textColour,
                          uint32_t fillColour, uint32_t lineColour);
void DrawRealGenCGLine(void* unused, CGRect* box, uint32_t colour);

// Rectangles with elliptical corners in a vector drawing context (the text boxes' soft corners,
// on screen and in PDF pages). The corners are quarter ellipses of the oval's width and height;
// an oval width or height of 0 gives square corners. The path starts in the middle of the right
// edge and runs anticlockwise in a y-up space. Fill and stroke begin a new path.
void addRoundedRectToPath(cairo_t* context, CGRect rect, float ovalWidth, float ovalHeight);
void fillRoundedRect(cairo_t* context, CGRect rect, float ovalWidth, float ovalHeight);
void strokeRoundedRect(cairo_t* context, CGRect rect, float ovalWidth, float ovalHeight);
void DrawGenHiliteBox(short mode, short boxFlags, uint32_t fillColour, uint32_t frameColour, short topLeftFlags,
                      uint32_t topLeftColour, short bottomRightFlags, uint32_t bottomRightColour, Rect* r);
void DrawOpacityAppTestButton(uint32_t flags, long id, uint32_t, short, Rect* r, uint32_t, uint32_t, uint32_t);
[[gnu::format(printf, 2, 3)]] void GEN_DRAWING_DEBUG(uint32_t flags, const char* format, ...);
// The fill opacity the text-box flags choose.
double TextBoxFillOpacity(uint32_t flags);

// Colour icons (ids 128 to 327, cached at first use) and, from 5000 up, the devices' icons: an
// icon of the number, else the picture of the number drawn as one.
const platform::PictureResource* GetColourIcon(short id);
short DrawColourIcon(short id, Rect* r, short flags);

struct CUSTOM_VIEW_ICON_ARGS {
    Rect* r = nullptr;
    short flags = 0;           // op 0
    short* flagsPtr = nullptr;  // op 1
    short iconWhenSet = 0;
    short iconWhenClear = 0;
    short mask = 0;
};
short CustomViewIcon(short op, const CUSTOM_VIEW_ICON_ARGS& args);

// The interface kit draws its vector buttons for the test backgrounds.
struct InterfaceKitButtonsSeam : SeamTable {
    InterfaceKitButtonsSeam() : SeamTable("InterfaceKitButtons", Subsystem::Shell) {}
    SeamFn<void(cairo_t* cr, long id, uint32_t flags, double width, double height)> DrawVectorButton{
        this, "DrawVectorButton"};
};
InterfaceKitButtonsSeam& InterfaceKitButtons();

}  // namespace orv
