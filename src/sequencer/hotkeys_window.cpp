/*
 * Shows the current key patch as an on-screen keyboard and lets its cues be edited, dropped and
 * dragged. The window is a static table of panes: four chained one-row grids under one dialog item
 * and four patch selectors. The window shell calls back into KeyMessages and SelectorMessages,
 * which look up the patch and cue afresh on each call, so no cue pointer is kept here between
 * calls. A click on a key with a cue runs EditKeyDialog, which works on a copy and puts it in the
 * key's cue on OK.
 */
#include "sequencer/hotkeys_window.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "devices/framework/device_table.h"
#include "sequencer/cue_searches.h"
#include "sequencer/cueline.h"
#include "sequencer/key_patches.h"
#include "sequencer/queues.h"
#include "sequencer/track.h"
#include "shell/keyboard.h"
#include "shell/window/Alerts.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/ButtonSpacePanes.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

constexpr short kKeysItem = 1;
constexpr short kFirstSelector = 9;
constexpr short kSelectorCount = 4;

// Keyboard row 0-3 (the grid's own number) and column 1-10.
THE_SEQ_CUE* KeyCue(short row, short column, short* keyOut) {
    short key = 0;
    if (GetKeyChar(row, column, &key) == '\0') return nullptr;
    // The key index is handed out before the patch is looked at, so a caller gets it for a key
    // without a cue too. That is what lets a cue be dropped on an empty key.
    if (keyOut) *keyOut = key;
    KEY_PATCH* patch = GetCurrentKeyPatch();
    return patch != nullptr ? patch->keys[key] : nullptr;
}

// The cue text inside a key: its comment when it asks for it, else device and command.
void DrawCommandInButton(THE_SEQ_CUE* cue, const Rect& r) {
    if (cue == nullptr) return;
    char first[256] = {}, second[256] = {};
    if ((cue->Flags & kCueShowComment) && cue->Comment && *cue->Comment) {
        std::snprintf(first, sizeof first, "%s", cue->Comment);
    } else {
        GetDeviceString(cue, first);
        GetCommandString(cue, second);
    }
    Rect a = platform::MakeRect(r.left + 3, r.top + 16, r.right - 2, r.top + 28);
    Rect b = platform::MakeRect(r.left + 3, r.top + 28, r.right - 2, r.bottom);
    DrawGenCGTextBox(0x20, first, 20, &a, 0xff202020, 0, 0);
    DrawGenCGTextBox(0x20, second, 20, &b, 0xff505050, 0, 0);
}

// Answers the grid's messages for one key: 0 label, 1 pressed state, 2 drawing, 4 click, 9 whether
// a drag may be dropped, 10 the drop, 11 the start of a drag out. The unnamed argument is not
// needed, because each grid has a single row and `row` tells the grids apart.
short KeyMessages(short message, short row, short, short column, const BGMessage& m) {
    short key = 0;
    THE_SEQ_CUE* cue = KeyCue(row, column, &key);
    switch (message) {
    case 0:
        if (m.label != nullptr) std::snprintf(m.label, 4, "%s", GetKeyLabel(row, column).c_str());
        return 0;
    case 1: return (GetKeyState().down[key] & 2) ? 1 : 0;
    case 2: {
        if (m.rect == nullptr) return 0;
        Rect r = *m.rect;
        EraseCRect(&r, 0, (GetKeyState().down[key] & 2) ? 0xffb4c4e8 : 0xffe8e8e8);
        FrameColourRect(&r, 1, 0xff707070);
        const std::string text = GetKeyLabel(row, column);
        Rect c = platform::MakeRect(r.left + 4, r.top + 1, r.left + 20, r.top + 15);
        DrawGenCGTextBox(0x20, text.c_str(), 16, &c, 0xff000000, 0, 0);
        DrawCommandInButton(cue, r);
        return 0;
    }
    case 4:
        // An empty key ignores the click, since the dialog needs an existing cue to edit.
        if (cue != nullptr && m.rect != nullptr) {
            Rect r = *m.rect;
            EditKeyDialog(cue, &r);
            RedrawHotKeysWindow();
        }
        return 0;
    // Must accept the same drags as message 10, which casts the element to a THE_SEQ_CUE on the
    // strength of sourceKind 1.
    case 9: return m.drag != nullptr && m.drag->sourceKind == 1 ? 1 : 0;
    case 10:
        if (m.drag == nullptr || m.drag->sourceKind != 1 || m.drag->element == nullptr) return 0;
        SetKeyToCue(key, static_cast<const THE_SEQ_CUE*>(m.drag->element));
        return 1;
    case 11:
        if (cue == nullptr || m.drag == nullptr) return 0;
        SetUpDraggingTheSeqCue(m.drag, cue);
        return 1;
    default: return 0;
    }
}

BUTTONGRID MakeRow(short row) {
    BUTTONGRID g;
    g.id = row;
    g.columns = 10;
    g.rows = 1;
    // The step of 46 is the cell height of 44 plus the gap of 2, and each row is shifted 14
    // further right like a real keyboard. Row 2 thus starts at 4 + 92 = 96 down and 4 + 28 = 32
    // across.
    g.verticalOffset = static_cast<short>(4 + row * 46);
    g.horizontalOffset = static_cast<short>(4 + row * 14);
    g.horizontalGap = 2;
    g.verticalGap = 2;
    g.cellWidth = 74;
    g.cellHeight = 44;
    g.flags = kBGCustomDraw | kBGDragOut;
    g.callback = KeyMessages;
    g.buttonTemplate.style = 2;  // a plain key look; the cells draw themselves
    return g;
}
std::array<BUTTONGRID, 4> gKeyRows = {MakeRow(0), MakeRow(1), MakeRow(2), MakeRow(3)};

// The patch a selector button names: the one at its position in the list.
KEY_PATCH* PatchAt(short position) {
    // Gives null when the list has fewer patches than `position` needs, and the selector's label
    // is then just a space.
    LISTNODE* n = GetFirstNode(GetTheKeyPatchList());
    for (short i = 0; n != nullptr && i < position; ++i) n = GetNextNode(n);
    return n != nullptr ? static_cast<KEY_PATCH*>(n->element()) : nullptr;
}

// `code` is the dialog item number 9 to 12. Message 1 is a click, 5 asks whether the patch is
// selected, and 8 asks for the label, where item 9 stands for position 0 in the patch list.
short SelectorMessages(short message, short code, const UBMessage& m) {
    switch (message) {
    case 1:
        PatchSelected(0, code);
        if (WINDOWDEF* wd = GetHotKeysWindowDef(); wd->dialog != nullptr) WDWindowRedraw(wd);
        return 1;
    case 5: return PatchSelected(5, code);
    case 8:
        if (m.text != nullptr) {
            KEY_PATCH* p = PatchAt(static_cast<short>(code - kFirstSelector));
            std::snprintf(m.text, 256, "%s %s", p && p->number ? p->number : "", p && p->name ? p->name : "");
        }
        return 1;
    default: return 0;
    }
}

BUTTON_DEF Selector(short item) {
    BUTTON_DEF b;
    b.code = item;
    b.callback = SelectorMessages;
    b.flags = kUBAskSelected | kUBAskLabel | kUBHoverHilite | kUBInvalAfterClick | kUBTextColour;
    b.font = 31;
    // A filled box: the other patches dark with white text, the selected one light grey with black
    // text. The plain look showed the selected patch's text white on the white window ground.
    b.style = 9;
    b.textColour = 0;
    b.selectedTextColour = 1;
    return b;
}
std::array<BUTTON_DEF, kSelectorCount> gSelectors = {Selector(9), Selector(10), Selector(11), Selector(12)};

std::array<WDLISTITEM, 5> gPanes = {{
    {kKeysItem, 9, 0, &gKeyRows[0].head, 0, 0, 0, 0},
    {9, 1, 0, &gSelectors[0], 0, 0, 0, 0},
    {10, 1, 0, &gSelectors[1], 0, 0, 0, 0},
    {11, 1, 0, &gSelectors[2], 0, 0, 0, 0},
    {12, 1, 0, &gSelectors[3], 0, 0, 0, 0},
}};

WINDOWDEF MakeHotKeysWindowDef() {
    // Links the rows in their final place in the array, because the chain holds addresses of its
    // elements. The pane table names just row 0, and the shell reaches rows 1 to 3 through `next`.
    for (std::size_t i = 0; i + 1 < gKeyRows.size(); ++i) gKeyRows[i].head.next = &gKeyRows[i + 1].head;
    WINDOWDEF wd;
    wd.dialogID = kHotKeysDialogID;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault | kWDHideOnClose;
    wd.paneCount = static_cast<short>(gPanes.size());
    wd.panes = gPanes.data();
    wd.title = "Hot keys";
    wd.windowID = kHotKeysDialogID;
    return wd;
}
// Must stay below gKeyRows and gPanes: objects in one source file are initialized from top to
// bottom, and this one links the first and points to the second.
WINDOWDEF HotKeysWindowDef = MakeHotKeysWindowDef();

void ShowCueTexts(DialogPtr d, THE_SEQ_CUE* cue) {
    char text[256] = {};
    SetDialogCText(d, 3, GetDeviceString(cue, text));
    // Emptied between calls because a device's string function may leave the buffer as it was, as
    // InternalCommandString does for a command without a name.
    text[0] = '\0';
    SetDialogCText(d, 4, GetCommandString(cue, text));
    text[0] = '\0';
    SetDialogCText(d, 5, GetSubTypeString(cue, text));
}

}  // namespace

WINDOWDEF* GetHotKeysWindowDef() { return &HotKeysWindowDef; }

void OpenHotKeysWindow() {
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(kHotKeysDialogID) == nullptr) return;
    WDOpenWindow(&HotKeysWindowDef);
}

void RedrawHotKeysWindow() {
    WINDOWDEF* wd = &HotKeysWindowDef;
    if (wd->dialog == nullptr || !platform::WindowAlive(wd->dialog) || !WDIsWindowVisible(wd->dialog)) return;
    WDRedrawWindowItem(wd, kKeysItem, 1);
    for (short item = kFirstSelector; item < kFirstSelector + kSelectorCount; ++item) WDRedrawWindowItem(wd, item, 1);
}

short EditKeyDialog(THE_SEQ_CUE* cue, Rect*) {
    if (cue == nullptr || !platform::ToolboxStarted()) return 0;
    platform::PortSaver keepPort;
    DialogPtr d = LOADDIALOG(kKeyEditDialogID, nullptr, -1);
    if (d == nullptr) return 0;
    // Its pop-ups open at its items: item rectangles are in the dialog's port.
    platform::SetCurrentPort(&d->GetPort());
    d->Show();
    d->Select();
    THE_SEQ_CUE copy = *cue;
    // The assignment alone leaves both cues pointing at the same texts. The deep copy gives `copy`
    // its own, so either cue can be deleted without harming the other.
    CueLinkedListMessages(kListMsgDeepCopy, reinterpret_cast<char*>(cue), &copy);
    ShowCueTexts(d, &copy);
    SetControl(d, 6, (copy.Flags & kCueShowComment) != 0);
    SetDialogCText(d, 7, copy.Comment ? copy.Comment : "");
    SetDefaultEditText(d, 7);
    short item = 0;
    for (;;) {
        item = RunDialogModal(d, FilterProcUPP);
        // Item 1 is OK; item 2 and results of zero or less end the dialog as a cancel.
        if (item == 1 || item == 2 || item <= 0) break;
        if (item >= 3 && item <= 5) {
            Rect r;
            GetItemRect(d, item, &r);
            // Items 3, 4 and 5 map to edit operations 1, 2 and 3, so a click on item 4 edits the
            // command. An edit can change the other texts as well, so all three are shown again.
            if (GetEditType(static_cast<short>(item - 2), &copy, &r) != 0) ShowCueTexts(d, &copy);
        } else if (item == 6) {
            copy.Flags ^= kCueShowComment;
            SetControl(d, 6, (copy.Flags & kCueShowComment) != 0);
        } else if (item == 9) {
            PutCueInControlPanelOutputBuffer(&copy);
        }
    }
    short answer = 0;
    if (item == 1) {
        // The comment field is read on OK and not before. Then the old contents are released and
        // the copy is assigned into the same THE_SEQ_CUE, so the patch's pointer to it stays
        // valid. The texts now belong to `cue`, so `copy` must not be deleted on this path.
        GetDialogCText(d, 7, true, &copy.Comment);
        DeleteTheSeqCue(cue);
        *cue = copy;
        answer = 1;
    } else {
        DeleteTheSeqCue(&copy);
    }
    platform::DisposeToolboxWindow(d);
    return answer;
}

}  // namespace orv
