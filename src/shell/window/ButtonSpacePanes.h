// Button space panes (type 9): a chain of elements drawn relative to the pane's top-left corner
// -- button grids, texts and boxes. A button grid is a matrix of equal cells that all look like
// one template button; one callback answers for every cell by row and column. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "shell/window/ButtonPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

// Element kinds.
enum : short { kSpaceRoot = 0, kSpaceButtonGrid = 1, kSpaceText = 2, kSpaceBox = 3 };

// The head of every element.
struct CSPACE_DEF {
    CSPACE_DEF* next = nullptr;
    short kind = kSpaceRoot;
    Rect rect;
};

// Grid flags.
enum : uint8_t {
    kBGCustomDraw = 0x01,
    kBGDoublePress = 0x02,
    kBGTemplateLabel = 0x08,
    kBGDragOut = 0x10,
    kBGCharColour = 0x20
};

// The ticks a double-press grid waits for the second press.
constexpr uint32_t kBGDoublePressTicks = 11;

// What a grid message carries besides (id, row, column): label (4 bytes) for 0, rect for 0 and
// 2 to 8, drag for 9 to 11.
struct BGMessage {
    char* label = nullptr;
    Rect* rect = nullptr;
    DRAGRECORD* drag = nullptr;
};
// 0 label of a default cell, 1 state (non-zero selected), 2 custom drawing, 3 press (below 0
// ignore; 0 drawn unselected at release; other stays selected), 4 release, 5 double press, 6 key
// down, 7 key up, 8 label over the template look, 9 drag over (non-zero: drop target), 10 drop
// (non-zero: redraw), 11 the pressed pointer left the cell (non-zero: drag the filled record).
using BGCallback = short (*)(short message, short id, short row, short column, const BGMessage& m);

struct BUTTONGRID {
    CSPACE_DEF head{nullptr, kSpaceButtonGrid, {}};
    short id = 0;
    uint8_t columns = 0;
    uint8_t rows = 0;
    short verticalOffset = 0;
    short horizontalOffset = 0;
    uint8_t horizontalGap = 0;
    uint8_t verticalGap = 0;
    uint8_t cellWidth = 0;
    uint8_t cellHeight = 0;
    uint8_t unused = 0;
    uint8_t flags = 0;
    BGCallback callback = nullptr;
    BUTTON_DEF buttonTemplate;
};

struct SPACETEXT {
    CSPACE_DEF head{nullptr, kSpaceText, {}};  // rect top, left: the baseline start from the pane's top-left
    const unsigned char* text = nullptr;       // length-prefixed
    int8_t font = 0;
    uint8_t backgroundColour = 0;  // 0 keeps the port's colours
    uint8_t textColour = 0;
};

// Box flags.
enum : uint8_t { kBoxPaneRect = 0x1, kBoxDoubleFrame = 0x2, kBoxFilled = 0x4 };

struct SPACEBOX {
    CSPACE_DEF head{nullptr, kSpaceBox, {}};  // rect relative to the pane's top-left
    uint8_t flags = 0;
};

// One row per element kind: draw, click, drag (null: none).
struct USLookupRow {
    void (*Draw)(DialogPtr dialog, short item, CSPACE_DEF* element);
    short (*Click)(CSPACE_DEF* element, EventRecord* e);
    short (*Drag)(CSPACE_DEF* element, EventRecord* e, DRAGRECORD* drag);
};
extern const std::array<USLookupRow, 4> USLookup;

short USInitMethods(MPANE_METHODS* m);
void USOpen(WDLISTITEM* pane, DialogPtr dialog);
void USDraw(WDLISTITEM* pane, DialogPtr dialog);
short USMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
short USReceiveDrag(WDLISTITEM* pane, EventRecord* e, DRAGRECORD* drag);

void DrawButtonGrid(DialogPtr dialog, short item, BUTTONGRID* grid);
short DoButtonPress(BUTTONGRID* grid, EventRecord* e);
short USButtonReceiveDrag(BUTTONGRID* grid, EventRecord* e, DRAGRECORD* drag);
void DrawSpaceText(DialogPtr window, short item, SPACETEXT* text);
void DrawSpaceBox(DialogPtr dialog, short item, SPACEBOX* box);
void DrawSpaceRoot(DialogPtr dialog, short item, CSPACE_DEF* element);
short NullClick(CSPACE_DEF* element, EventRecord* e);

void GetButtonRect(BUTTONGRID* grid, Rect* r, short row, short column);
void FindButton(BUTTONGRID* grid, Point where, short* row, short* column);
short ButtonPressAction(short message, BUTTONGRID* grid, short row, short column);
void DrawButton(BUTTONGRID* grid, short row, short column, short selected);
short USBGKeyButtonPress(BUTTONGRID* grid, short message, short row, short column);
void USBGRedrawButton(BUTTONGRID* grid, short row, short column);

}  // namespace orv
