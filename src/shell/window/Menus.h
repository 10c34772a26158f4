// Menu building for the toolkit and its callers: items that carry a reference value (refcon) and
// a check mark, pop-ups at a screen point in a given font, and the pull-down value editor whose
// callback describes the items one at a time, says which one is current and applies the choice.
// The same callbacks also write their items as HTML options for the web control panels.
// Pop-ups report menu id * 65536 + item; menu id 20000 is the editor's temporary menu.
// Main thread only; pop-ups are modal.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/lists.h"
#include "core/seam.h"
#include "shell/window/WindowTypes.h"

namespace orv {

using MenuHandle = platform::Menu*;

constexpr short kTemporaryPullDownMenuID = 20000;
constexpr char kMenuCheckMark = platform::kCheckMark;

// Pull-down flags.
enum : uint16_t {
    kPDKeepMetaCharacters = 0x1,
    kPDDisableItem = 0x2,
    kPDCallerMenu = 0x4,
    kPDHtml = 0x8
};

// Appender flags.
enum : long { kAppendLiteral = 0x1, kAppendDisabled = 0x2 };

// The request block the editor and its callback share for one call.
struct PULLDOWNMENU {
    int32_t mode = 0;        // 0 interactive; 1 writing HTML
    short count = 0;         // highest item index when items go by index
    void* value = nullptr;   // the value being edited (the callback's own)
    uint16_t flags = 0;
    Rect rect;               // the edited field, local coordinates
    LISTNODE* listNode = nullptr;  // set by message 0: one item per node
    short menuID = kTemporaryPullDownMenuID;
    short index = 0;         // 0-based index of the item being produced
    char* text = nullptr;    // 256-byte buffer for the item (or title) text
    int32_t result = 0;      // menu id * 65536 + item of the choice
    int32_t chosenRefCon = 0;
    int32_t current = 0;     // the callback's own; by habit the 1-based current item
    MenuHandle menu = nullptr;  // a menu the callback supplies in message 0
    int32_t itemRefCon = 0;  // refcon variant: refcon and mark of the item being added
    int32_t itemMark = 0;
    std::FILE* htmlFile = nullptr;
};
constexpr std::size_t kPullDownTextSize = 256;

// Messages: 0 start (answer 0: no pull-down), 4 title (non-zero: add it first), 1 item at
// index (non-zero: add it), 5 icon of the item just added (above 0: icon id), 2 current item
// (1-based, 0 none), 3 the choice was made (result and chosen refcon set).
using PullDownCallback = short (*)(short message, PULLDOWNMENU* block);

// The web panels' option writer (value, second value, flags 1 disabled / 2 selected, text).
struct MenuHtmlSeam : SeamTable {
    MenuHtmlSeam() : SeamTable("MenuHtml", Subsystem::Shell) {}
    SeamFn<void(std::FILE* file, int32_t value, int32_t second, int32_t flags, const char* text)>
        InsertHTMLCustomMenuItem{this, "InsertHTMLCustomMenuItem"};
};
MenuHtmlSeam& MenuHtml();

// The program-wide result of the last pop-up: menu id * 65536 + item, 0 when nothing was chosen.
extern int32_t lastMenuItemSelected;

// Appending. Texts are UTF-8; length-prefixed texts are Pascal strings (first byte the length).
void DoAppendMenu(MenuHandle menu, long flags, const unsigned char* pText, long refCon, short mark);
void AppendMenuWithRefCon(MenuHandle menu, const unsigned char* pText, long refCon, short mark);
void AppendCMenuWithRefCon(long flags, MenuHandle menu, const char* text, long refCon, short mark);
void AppendCMenuOrHTMLWithRefCon(long flags, MenuHandle menu, std::FILE* html, const char* text, long refCon,
                                 short mark);
void AppendMenuSeparatorOrHTMLWithRefCon(long flags, MenuHandle menu, std::FILE* html);
void AppendAfterItemCMenuWithRefCon(MenuHandle menu, short afterItem, const char* text, long refCon, short mark);
// The refcon of item (from 1); 0 for a missing item.
long GetMenuItemRefConOf(MenuHandle menu, short item);
// Replaces ";", return, "^", "!", "<", "/", "(" and "-" by blanks.
void BlankMenuMetaCharacters(char* text);

// A menu resource made into a run-time menu and put in the menu list, its submenus too (null when
// there is no such resource). Stays until disposed.
MenuHandle LoadListedMenu(short menuID);

// Popping up.
long PopUpWithFont(MenuHandle menu, short top, short left, short item, short fontFamily, short fontSize);
short FixedPullDownMenu(PULLDOWNMENU* initial, void* value, Rect* rect, PullDownCallback callback);
short FixedPullDownMenuUsingRefCon(void* value, Rect* rect, PullDownCallback callback);
short FixedPullDownMenuHTML(PULLDOWNMENU* block, long selectedIndex, long ignored, PullDownCallback callback);
// Writes a whole web menu: the prologue is the caller's, then the options, then the epilogue.
void InsertHTMLMenuItemsFromFixedPullDown(std::FILE* file, long selectedIndex, PullDownCallback callback);
short EditSimpleMenu(short menuID, short* value, Rect* rect);
long EditSimpleMenuLongReturn(short menuID, short* item, Rect* rect);
short EditSimpleMenuFromHandle(MenuHandle menu, short* value, Rect* rect);

}  // namespace orv
