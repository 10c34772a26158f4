// Keyboard dispatch, the one undoable action, and drag-and-drop between the program's panes.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/seam.h"
#include "shell/window/WindowTypes.h"

namespace orv {

struct LISTNODE;

extern short InteruptKeysEnabled;

// Key presses the higher libraries see before the focused pane: the first hook may take the key
// (non-zero), then the second hears it unless it was taken.
struct KeyHooksSeam : SeamTable {
    KeyHooksSeam() : SeamTable("KeyHooks", Subsystem::Shell) {}
    SeamFn<uint8_t(EventRecord*)> dotmuraPresetButtonOveride{this, "dotmuraPresetButtonOveride"};
    SeamFn<uint8_t(EventRecord*)> QuorlaPresetButton{this, "QuorlaPresetButton"};
};
KeyHooksSeam& KeyHooks();

uint8_t KeyChecking(short op);
void DoKeyPress(EventRecord* e);
short CheckAbort(short ignored);
short InteruptCheckForSpaceBar();

// Undo.
struct UNDO {
    const char* text = nullptr;  // shown after "Undo "
    void (*undo)() = nullptr;
};
extern UNDO* pTheUndo;
extern short UndoState;
short SetUndo(UNDO* u, void (*fn)());
short ClearUndo();
const char* UndoAvailable();
void Undo();
short IsUndo();

// Drag stages.
enum : short { kDragEntered = 1, kDragOver = 2, kDragLeaving = 3, kDragDropped = 4 };

struct DRAGRECORD {
    short reserved = 0;
    short stage = 0;
    short sourceKind = 0;  // pane type of the source (2 for a grid-list row)
    short sourceID = 0;
    std::array<uint8_t, 32> payload{};
    void* element = nullptr;  // the dragged thing (a grid-list row's LISTNODE)
};

// The reference block of the drag handlers: a 4-byte prefix and the current drag's record.
struct DRAG_REF_BLOCK {
    std::array<uint8_t, 4> prefix{};
    DRAGRECORD record;
};
extern DRAG_REF_BLOCK gDragRefBlock;

short DoDragManagerDrag(DRAGRECORD* record, Rect* bounds);
short MyInitDragManager();

}  // namespace orv
