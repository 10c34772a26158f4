// Menu building, pop-ups and the pull-down value editor.
#include "shell/window/Menus.h"

#include <array>
#include <cstring>
#include <string>

#include "shell/fonts.h"
#include "shell/keyboard.h"

namespace orv {

// The table is made on the first call, so it can be filled from any static initializer, and all
// callers share it.
MenuHtmlSeam& MenuHtml() {
    static MenuHtmlSeam table;
    return table;
}

// The last PopUpWithFont result: menu ID in the high word, item number in the low word. It is 0
// while a menu is up and when nothing was chosen.
int32_t lastMenuItemSelected = 0;

namespace {

// The longest item text a menu takes, as the length byte of a Pascal string allows.
constexpr std::size_t kMaxItemText = 255;

std::string FromPascal(const unsigned char* p) {
    // The length comes from the first byte, not from a terminator, so the text may hold zero
    // bytes.
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutUtf8(std::string s, std::size_t limit) {
    if (s.size() <= limit) return s;
    // Steps back while the first byte cut off is a continuation byte. With a limit of 255 and a
    // two-byte character at 254 and 255, n goes to 254 and the whole character is dropped.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}

// Parses the menu metacharacters of an item text: "(" disables the item, "!c" marks it with c,
// "/c" gives the key c, "<s" a style and "^n" an icon (both read and dropped), ";" ends the item
// (the rest is ignored). A text that is only "-" (or "(-") is a separator.
platform::MenuItemDef ParseItem(const std::string& text) {
    platform::MenuItemDef it;
    if (text == "-" || text == "(-") {
        it.text.assign(1, '-');
        it.enabled = false;
        return it;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ';' || c == '\r') break;
        if (c == '(') { it.enabled = false; continue; }
        // A metacharacter at the very end has no argument and stays as text: "Save/S" gives "Save"
        // with key S, but "Save/" stays "Save/".
        if ((c == '!' || c == '/' || c == '<' || c == '^') && i + 1 < text.size()) {
            char arg = text[++i];
            // "^1" to "^9" set the icon to 257 to 265. Other icon arguments, and all styles, are
            // skipped without effect.
            if (c == '!') it.mark = arg;
            else if (c == '/') it.key = arg;
            else if (c == '^' && arg >= '1' && arg <= '9') it.icon = static_cast<short>(256 + arg - '0');
            continue;
        }
        out += c;
    }
    it.text = out;
    return it;
}

platform::MenuItemDef* Item(MenuHandle menu, short item) {
    // Item numbers start at 1. The pointer leads into the menu's vector and holds only until items
    // are added or removed.
    if (!menu || item < 1 || item > static_cast<short>(menu->items.size())) return nullptr;
    return &menu->items[item - 1];
}

void SetMark(platform::MenuItemDef* it, short mark) {
    // A negative mark leaves the item as parsed, so a "!c" mark survives; 0 clears it and any
    // positive value sets the check mark.
    if (it && mark >= 0) it->mark = mark ? kMenuCheckMark : 0;
}

// The window port's local coordinates to global ones (the current port, when it has a window).
Point ToGlobal(Point local) {
    platform::Port* port = platform::CurrentPort();
    if (port && port->Owner()) return port->Owner()->ToGlobal(local);
    return local;
}

// Where a pop-up of a field opens: over the field, its current item on the field's top-left
// corner (global). From the field's right edge, a wide field (a cue cell) had it open a column
// further on.
Point FieldCorner(const Rect& field) { return ToGlobal(Point{field.top, field.left}); }

// HTML text of an option: the web page must not take menu texts as markup.
std::string EscapeHtml(const char* text) {
    std::string out;
    // Works byte by byte; UTF-8 sequences pass unchanged because their bytes are never one of
    // these ASCII characters. A null text gives an empty string.
    for (const char* p = text; p && *p; ++p) {
        switch (*p) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += *p;
        }
    }
    return out;
}

// Whether more items remain: by list node, or by index up to count.
bool MoreItems(const PULLDOWNMENU& b, bool listMode) { return listMode ? b.listNode != nullptr : b.index <= b.count; }

void Advance(PULLDOWNMENU& b, bool listMode) {
    // The index moves in list mode too, so a callback can use the position along with the node.
    ++b.index;
    if (listMode && b.listNode) b.listNode = b.listNode->next;
}

// The shared body of the two interactive editors.
short RunPullDown(PULLDOWNMENU& b, PullDownCallback callback, bool withRefCons) {
    // The callback is driven by message numbers: 0 sets up the block, 4 may give a leading item, 1
    // gives each item's text, 5 its icon, 2 the current item, and 3 takes over the choice.
    // Everything passes through b, whose text points to a buffer that lives only during this call.
    if (!callback) return 0;
    std::array<char, kPullDownTextSize> text{};
    b.text = text.data();
    if (b.mode == 1) b.flags |= kPDHtml;
    // Used where the call ends before a menu is shown: it waits until the button is up, so the
    // same press is over when the caller goes on.
    auto release = [] {
        platform::WaitButtonRelease();
        return short{0};
    };
    if (!callback(0, &b)) return release();
    // Decided once, because listNode becomes null at the end of the list and MoreItems would then
    // fall back to comparing the index with count.
    const bool listMode = b.listNode != nullptr;

    MenuHandle menu = nullptr;
    bool temporary = false;
    // Message 0 may have filled in menu or menuID, so the menu is chosen only now: the caller's
    // own, an empty temporary one, or one from the list or resources.
    if (b.menu) {
        menu = b.menu;
        b.flags |= kPDCallerMenu;
    } else if (b.menuID == kTemporaryPullDownMenuID) {
        menu = platform::NewMenu(kTemporaryPullDownMenuID, "");
        temporary = true;
    } else {
        menu = LoadListedMenu(b.menuID);
        if (!menu) return release();
    }
    auto disposeTemporary = [&] {
        if (temporary) platform::DisposeMenu(menu);
        menu = nullptr;
    };

    text.fill(0);
    // This item comes before the indexed ones and moves their item numbers up by one. It has
    // refCon 0 and no mark.
    if (callback(4, &b)) {
        text.back() = 0;
        BlankMenuMetaCharacters(text.data());
        AppendCMenuWithRefCon(0, menu, text.data(), 0, 0);
    }
    bool abandoned = false;
    // Count is inclusive: a count of 3 asks for indexes 0 to 3, four items. An item the callback
    // declines is left out of the menu, but its index is still used up.
    for (b.index = 0; MoreItems(b, listMode); Advance(b, listMode)) {
        text.fill(0);
        if (withRefCons) {
            // Cleared each time, so an item whose callback sets neither does not inherit the
            // values of the one before.
            b.itemRefCon = 0;
            b.itemMark = 0;
        }
        if (callback(1, &b)) {
            // Ends the text even if the callback filled the whole buffer.
            text.back() = 0;
            if (!(b.flags & kPDKeepMetaCharacters)) BlankMenuMetaCharacters(text.data());
            if (withRefCons) {
                AppendCMenuWithRefCon(0, menu, text.data(), b.itemRefCon, static_cast<short>(b.itemMark != 0));
            } else {
                // Mark -1 keeps what the text itself asked for, which matters when
                // kPDKeepMetaCharacters lets "!c" through.
                AppendCMenuWithRefCon(0, menu, text.data(), 0, -1);
            }
            // The flag is not reset between items, so a callback that sets it must clear it for
            // the next enabled item. An empty text still adds an item, so the last entry is the
            // one just made.
            if (b.flags & kPDDisableItem) menu->items.back().enabled = false;
            short icon = callback(5, &b);
            if (icon > 0) menu->items.back().icon = icon;
        }
        // Checked after each item, so letting go during a long build gives up without opening the
        // menu.
        if (!platform::MouseButtonKnownDown()) {
            abandoned = true;
            break;
        }
    }
    if (abandoned) {
        if (temporary) disposeTemporary();
        return release();
    }
    platform::InsertMenuInList(menu);

    Point at = FieldCorner(b.rect);
    // A positive answer marks that item and opens with it over the field; a negative one marks it
    // but opens at the first item.
    short current = callback(2, &b);
    long result = PopUpWithFont(menu, at.v, at.h, current, GetBrixSystemFont(), 9);
    short answer = 0;
    // The high word is the menu ID, 0 when nothing was chosen. Item 3 of menu 130 comes back as
    // 130 * 65536 + 3 = 8519683.
    if ((result >> 16) != 0) {
        b.result = static_cast<int32_t>(result);
        // The choice may lie in a submenu, whose ID is then in the high word, so the refCon is
        // looked up there first.
        MenuHandle chosenIn = platform::ListedMenu(static_cast<short>(result >> 16));
        b.chosenRefCon = static_cast<int32_t>(GetMenuItemRefConOf(chosenIn ? chosenIn : menu, static_cast<short>(result & 0xFFFF)));
        // Sent after result and chosenRefCon are set and before a temporary menu is disposed, so
        // the callback can still use all of them.
        callback(3, &b);
        answer = 1;
    }
    // Taken out of the menu list before it is disposed, so the list does not keep a dead menu.
    if (temporary && !(b.flags & kPDCallerMenu)) {
        platform::DeleteMenuFromList(kTemporaryPullDownMenuID);
        disposeTemporary();
    }
    return answer;
}

}  // namespace

void BlankMenuMetaCharacters(char* text) {
    // Replaces in place, so the length stays the same: "Q-1 (old)" becomes "Q 1  old)". Without
    // this, ParseItem would cut a name at ";" or take "/" as a key.
    for (char* p = text; p && *p; ++p)
        if (std::strchr(";\r^!</(-", *p)) *p = ' ';
}

void DoAppendMenu(MenuHandle menu, long flags, const unsigned char* pText, long refCon, short mark) {
    if (!menu || !pText) return;
    std::string text = FromPascal(pText);
    platform::MenuItemDef it;
    if (flags & kAppendLiteral) it.text = text;  // the placeholder item then takes the real text
    else it = ParseItem(text);
    menu->items.push_back(it);
    platform::MenuItemDef& added = menu->items.back();
    // The refCon and mark are set after parsing, so a mark of 0 or more overrides one given by
    // "!c" in the text.
    added.refCon = static_cast<int32_t>(refCon);
    SetMark(&added, mark);
    if (flags & kAppendDisabled) added.enabled = false;
}

void AppendMenuWithRefCon(MenuHandle menu, const unsigned char* pText, long refCon, short mark) {
    DoAppendMenu(menu, 0, pText, refCon, mark);
}

void AppendCMenuWithRefCon(long flags, MenuHandle menu, const char* text, long refCon, short mark) {
    if (!text) return;
    // An empty text becomes a single space, so the item exists and later item numbers do not
    // shift. The cut to 255 bytes leaves room for the length byte in the 256-byte buffer.
    std::string s = *text ? CutUtf8(text, kMaxItemText) : std::string(" ");
    std::array<unsigned char, 256> p{};
    p[0] = static_cast<unsigned char>(s.size());
    std::memcpy(p.data() + 1, s.data(), s.size());
    DoAppendMenu(menu, flags, p.data(), refCon, mark);
}

void AppendCMenuOrHTMLWithRefCon(long flags, MenuHandle menu, std::FILE* html, const char* text, long refCon,
                                 short mark) {
    if (!text) return;
    if (menu) {
        std::string s = CutUtf8(text, kMaxItemText);
        std::array<unsigned char, 256> p{};
        p[0] = static_cast<unsigned char>(s.size());
        std::memcpy(p.data() + 1, s.data(), s.size());
        DoAppendMenu(menu, flags, p.data(), refCon, mark);
    }
    // The menu and the page are served independently, and either may be null. The page gets the
    // full text, without the 255-byte cut.
    if (html)
        MenuHtml().InsertHTMLCustomMenuItem(html, static_cast<int32_t>(refCon), 0, mark ? 2 : 0,
                                            EscapeHtml(text).c_str());
}

void AppendMenuSeparatorOrHTMLWithRefCon(long, MenuHandle menu, std::FILE* html) {
    if (menu) {
        // A Pascal string of length 2; ParseItem turns "(-" into a disabled separator, and mark -1
        // leaves it unmarked.
        const unsigned char sep[] = {2, '(', '-'};
        DoAppendMenu(menu, 0, sep, 0, -1);
    }
    if (html) MenuHtml().InsertHTMLCustomMenuItem(html, 0, 0, 1, "");
}

void AppendAfterItemCMenuWithRefCon(MenuHandle menu, short afterItem, const char* text, long refCon, short mark) {
    if (!menu || !text) return;
    // Position 0 inserts before the first item, and a number past the end appends. In a menu of 4
    // items, 9 becomes 4 and the new item is number 5.
    short at = std::max<short>(0, std::min<short>(afterItem, static_cast<short>(menu->items.size())));
    menu->items.insert(menu->items.begin() + at, ParseItem(CutUtf8(text, kMaxItemText)));
    // Looked up after the insertion, which may move the whole vector.
    platform::MenuItemDef* it = Item(menu, static_cast<short>(at + 1));
    it->refCon = static_cast<int32_t>(refCon);
    SetMark(it, mark);
}

long GetMenuItemRefConOf(MenuHandle menu, short item) {
    platform::MenuItemDef* it = Item(menu, item);
    // A missing item also gives 0, so callers cannot tell it from an item whose refCon is 0.
    return it ? it->refCon : 0;
}

MenuHandle LoadListedMenu(short menuID) {
    if (MenuHandle listed = platform::ListedMenu(menuID)) return listed;
    const platform::Menu* res = platform::FindMenuResource(menuID);
    if (!res) return nullptr;
    MenuHandle menu = platform::NewMenu(menuID, res->title);
    *menu = *res;
    // Listed before its submenus are loaded, so a submenu that refers back to this menu finds it
    // and the recursion ends.
    platform::InsertMenuInList(menu);
    for (const auto& it : res->items)
        if (it.submenu && it.submenu != menuID && !platform::ListedMenu(it.submenu)) LoadListedMenu(it.submenu);
    return menu;
}

long PopUpWithFont(MenuHandle menu, short top, short left, short item, short fontFamily, short fontSize) {
    if (!menu) return 0;
    // Key checking is off while the menu is up and is switched on again before the return; the
    // null test comes first so the two stay paired.
    KeyChecking(0);
    menu->fontFamily = fontFamily;
    menu->fontSize = fontSize;
    // Item 4 is marked and placed at the given point; -4 also marks item 4 but places item 1
    // there; 0 marks nothing.
    short marked = item > 0 ? item : (item < 0 ? static_cast<short>(-item) : 0);
    platform::MenuItemDef* mk = Item(menu, marked);
    char oldMark = mk ? mk->mark : 0;
    if (mk) mk->mark = kMenuCheckMark;
    short under = item > 0 ? item : (item < 0 ? 1 : 0);
    // Cleared first, so code running while the menu is up does not see the previous choice.
    lastMenuItemSelected = 0;
    lastMenuItemSelected = static_cast<int32_t>(platform::TrackPopUpMenuAt(*menu, Point{top, left}, under));
    // The menu may have been replaced while it was up only by its owner; the mark goes either way.
    if (mk && Item(menu, marked) == mk) mk->mark = oldMark;
    KeyChecking(1);
    return lastMenuItemSelected;
}

short FixedPullDownMenu(PULLDOWNMENU* initial, void* value, Rect* rect, PullDownCallback callback) {
    PULLDOWNMENU b;
    // Works on a copy, so the caller's block is not changed; the choice reaches the caller through
    // what the callback does with value.
    if (initial) b = *initial;
    b.value = value;
    if (rect) b.rect = *rect;
    b.menuID = kTemporaryPullDownMenuID;
    return RunPullDown(b, callback, false);
}

short FixedPullDownMenuUsingRefCon(void* value, Rect* rect, PullDownCallback callback) {
    PULLDOWNMENU b;
    b.value = value;
    if (rect) b.rect = *rect;
    // The block carries no menu chosen here; the callback can name one in message 0, before
    // RunPullDown reads menu and menuID.
    return RunPullDown(b, callback, true);
}

short FixedPullDownMenuHTML(PULLDOWNMENU* block, long selectedIndex, long, PullDownCallback callback) {
    if (!block || !callback) return 0;
    std::array<char, kPullDownTextSize> text{};
    block->text = text.data();
    if (block->mode == 1) block->flags |= kPDHtml;
    if (!callback(0, block)) return 0;
    if (block->menu) block->flags |= kPDCallerMenu;
    // Fixed before the loop for the same reason as in RunPullDown: the node is null once the list
    // ends.
    const bool listMode = block->listNode != nullptr;
    for (block->index = 0; MoreItems(*block, listMode); Advance(*block, listMode)) {
        text.fill(0);
        if (!callback(1, block)) continue;
        text.back() = 0;
        if (!(block->flags & kPDKeepMetaCharacters)) BlankMenuMetaCharacters(text.data());
        callback(5, block);
        // The option's value is the index, not an item number, so declined items leave gaps and
        // selectedIndex still matches.
        MenuHtml().InsertHTMLCustomMenuItem(block->htmlFile, block->index, 0, block->index == selectedIndex ? 2 : 0,
                                            EscapeHtml(text.data()).c_str());
    }
    // The buffer is local, while the block belongs to the caller.
    block->text = nullptr;
    return 0;
}

void InsertHTMLMenuItemsFromFixedPullDown(std::FILE* file, long selectedIndex, PullDownCallback callback) {
    PULLDOWNMENU b;
    // Mode 1 makes the call set kPDHtml, by which the callback can tell a page from a live menu.
    b.mode = 1;
    b.htmlFile = file;
    FixedPullDownMenuHTML(&b, selectedIndex, 0, callback);
}

namespace {

// A menu resource popped at a field's top-right corner with `item` marked; a menu that was not
// listed before is taken out of the list and disposed afterwards.
long PopSimpleMenu(short menuID, short item, const Rect& rect) {
    // Must be asked before LoadListedMenu, which adds the menu to the list itself.
    const bool wasListed = platform::ListedMenu(menuID) != nullptr;
    MenuHandle menu = LoadListedMenu(menuID);
    if (!menu) return 0;
    // This is the top-left corner of the field, in global coordinates.
    Point at = FieldCorner(rect);
    long result = PopUpWithFont(menu, at.v, at.h, item, GetBrixSystemFont(), 9);
    if (!wasListed) {
        platform::DeleteMenuFromList(menuID);
        platform::DisposeMenu(menu);
    }
    return result;
}

}  // namespace

short EditSimpleMenu(short menuID, short* value, Rect* rect) {
    if (!value || !rect) return 0;
    // The value counts from 0 and items from 1: a value of 2 marks item 3, and choosing item 5
    // stores 4. When nothing is chosen, the value stays as it was.
    long result = PopSimpleMenu(menuID, static_cast<short>(*value + 1), *rect);
    if ((result >> 16) == 0) return 0;
    *value = static_cast<short>((result & 0xFFFF) - 1);
    return 1;
}

long EditSimpleMenuLongReturn(short menuID, short* item, Rect* rect) {
    if (!item || !rect) return 0;
    // Here the item counts from 1 and is only read; the caller takes menu ID and item from the two
    // words of the answer.
    return PopSimpleMenu(menuID, *item, *rect);
}

short EditSimpleMenuFromHandle(MenuHandle menu, short* value, Rect* rect) {
    if (!menu || !value || !rect) return 0;
    // The menu is the caller's: it is neither disposed nor taken out of the menu list afterwards.
    platform::InsertMenuInList(menu);
    Point at = FieldCorner(*rect);
    long result = PopUpWithFont(menu, at.v, at.h, static_cast<short>(*value + 1), GetBrixSystemFont(), 9);
    if ((result >> 16) == 0) return 0;
    *value = static_cast<short>((result & 0xFFFF) - 1);
    return 1;
}

}  // namespace orv
