// The text resources of the interface: dialog templates, pictures, icons, cursors and menus,
// authored for this program in one small line format (see resources/ui/README.txt).
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/toolbox/internal.h"

namespace orv::platform {
namespace {

using detail::Res;

// Walks the line once. A # ends it only where a token would start, so one inside a word or a
// quoted string is kept. For example, button "OK" 10 20 70 40 # x gives six tokens, the second
// being a quote followed by OK.
std::vector<std::string> Tokenise(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        // The cast matters: isspace is undefined for negative values, which a plain char can hold
        // for bytes above 127.
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (std::isspace(c)) { ++i; continue; }
        if (c == '#') break;
        if (c == '"') {
            std::string t;
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    ++i;
                    // Only r and n have a meaning of their own after a backslash. Any other
                    // character stands for itself, which is how a quote or a backslash gets into a
                    // string.
                    t += line[i] == 'r' ? '\r' : (line[i] == 'n' ? '\n' : line[i]);
                } else {
                    t += line[i];
                }
                ++i;
            }
            // Steps over the closing quote. When the quote is missing, the string runs to the end
            // of the line and i ends one past its size, which still stops the outer loop.
            ++i;
            out.push_back("\"" + t);  // a leading quote marks a string token
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Takes the token only when all of it is a number. Base 0 lets strtol read the prefix: 0x10 is 16
// and 010 is 8. A quoted token fails on its leading quote, and *v is left alone on failure.
bool ToInt(const std::string& t, long* v) {
    if (t.empty()) return false;
    char* end = nullptr;
    long x = std::strtol(t.c_str(), &end, 0);
    if (*end != 0) return false;
    *v = x;
    return true;
}

// Removes the marker that Tokenise puts on quoted strings. A bare word passes unchanged, so a
// one-word title works without quotes.
std::string Str(const std::string& t) { return (!t.empty() && t[0] == '"') ? t.substr(1) : t; }

class Parser {
public:
    Parser(const std::string& origin) : origin_(origin) {}
    // Goes up when a resource enters its table, including one that replaces an earlier resource of
    // the same id.
    int count = 0;

    void Error(int line, const std::string& what) {
        ToolboxLog("TOOLBOX - resource " + origin_ + ":" + std::to_string(line) + ": " + what);
    }

    // Records which file defined this resource. Dialogs and alerts share one table, pictures,
    // icons, cursors and menus have one each. Loading the same file again is no clash; another
    // file defining the same one replaces it, and that is logged: one of them would otherwise
    // show where the other is meant.
    void NoteOrigin(const char* table, short id, int line) {
        // The key joins table and id, as in "dialog 128". Since emplace leaves an existing entry
        // alone, it->second still names the earlier file when the two are compared.
        const std::string key = std::string(table) + " " + std::to_string(id);
        auto [it, added] = Res().origins.emplace(key, origin_);
        if (added || it->second == origin_) return;
        Error(line, "duplicate " + key + ", already defined in " + it->second + "; this one replaces it");
        it->second = origin_;
    }

    // Reads left, top, right and bottom from t[at] on. *r is written only once all four are
    // numbers, and the caller drops its line when this answers false.
    bool Rect4(const std::vector<std::string>& t, std::size_t at, TbRect* r, int line) {
        long v[4];
        if (t.size() < at + 4) { Error(line, "missing rectangle"); return false; }
        for (int k = 0; k < 4; ++k)
            if (!ToInt(t[at + k], &v[k])) { Error(line, "bad number '" + t[at + k] + "'"); return false; }
        *r = MakeRect(v[0], v[1], v[2], v[3]);
        return true;
    }

    // A line-by-line state machine. Outside a block, a line opens one (a cursor is complete at
    // once); inside, each line adds to dlg, pic or menu until "end" stores it. A bad line inside a
    // block is logged and skipped while the block stays open. A bad header opens no block, so the
    // lines of its body and its "end" are then reported as well.
    void Parse(const std::string& text) {
        std::istringstream in(text);
        std::string raw;
        int n = 0;
        int blockLine = 0;  // where the open block began
        enum { kNone, kDialog, kPicture, kIcon, kMenu } block = kNone;
        DialogTemplate dlg;
        PictureResource pic;
        Menu menu;
        while (std::getline(in, raw)) {
            ++n;
            auto t = Tokenise(raw);
            if (t.empty()) continue;
            const std::string& k = t[0];
            if (k == "end") {
                // The tables are filled only here, by a copy of the finished block, so a half-read
                // dialog, picture or menu is never found by a lookup. The commas keep the three
                // steps in one statement of the else-if chain.
                if (block == kDialog) Res().dialogs[dlg.id] = dlg, ++count, NoteOrigin("dialog", dlg.id, blockLine);
                else if (block == kPicture) Res().pictures[pic.id] = pic, ++count, NoteOrigin("picture", pic.id, blockLine);
                else if (block == kIcon) Res().icons[pic.id] = pic, ++count, NoteOrigin("icon", pic.id, blockLine);
                else if (block == kMenu) Res().menus[menu.id] = menu, ++count, NoteOrigin("menu", menu.id, blockLine);
                else Error(n, "'end' outside a block");
                block = kNone;
                continue;
            }
            if (block == kNone) {
                blockLine = n;
                long id = 0;
                if (t.size() < 2 || !ToInt(t[1], &id)) { Error(n, "expected '" + k + " ID'"); continue; }
                if (k == "dialog" || k == "alert") {
                    // Starts from a fresh template, or the items of the dialog before would carry
                    // over into this one.
                    dlg = DialogTemplate{};
                    dlg.id = static_cast<short>(id);
                    dlg.style = k == "alert" ? WindowStyle::kAlert : WindowStyle::kDialog;
                    // Seven tokens are the keyword, the id, the title and four numbers, as in
                    // dialog 128 "Open" 10 20 300 200. Options therefore start at index 7.
                    if (t.size() < 7) { Error(n, "dialog needs a title and a rectangle"); continue; }
                    dlg.title = Str(t[2]);
                    if (!Rect4(t, 3, &dlg.bounds, n)) continue;
                    // Options apply in the order written, so "plain" on an alert overrides the
                    // style set from the keyword. A default= or cancel= without a proper number
                    // falls through to the last branch and is logged as unknown; the dialog still
                    // opens.
                    for (std::size_t i = 7; i < t.size(); ++i) {
                        long v;
                        if (t[i] == "visible") dlg.visible = true;
                        else if (t[i] == "document") dlg.style = WindowStyle::kDocument;
                        else if (t[i] == "plain") dlg.style = WindowStyle::kPlain;
                        else if (t[i].rfind("default=", 0) == 0 && ToInt(t[i].substr(8), &v)) dlg.defaultItem = static_cast<short>(v);
                        else if (t[i].rfind("cancel=", 0) == 0 && ToInt(t[i].substr(7), &v)) dlg.cancelItem = static_cast<short>(v);
                        else Error(n, "unknown dialog option '" + t[i] + "'");
                    }
                    block = kDialog;
                } else if (k == "picture" || k == "icon") {
                    // Pictures and icons are built in the same variable and take the same drawing
                    // commands. Only the block kind tells "end" which table to fill.
                    pic = PictureResource{};
                    pic.id = static_cast<short>(id);
                    long w = 0, h = 0;
                    if (t.size() < 4 || !ToInt(t[2], &w) || !ToInt(t[3], &h) || w <= 0 || h <= 0) {
                        Error(n, "picture needs a width and a height");
                        continue;
                    }
                    pic.width = static_cast<short>(w);
                    pic.height = static_cast<short>(h);
                    block = k == "icon" ? kIcon : kPicture;
                } else if (k == "cursor") {
                    // A cursor is a single line: it is stored here and takes no "end".
                    CursorResource c;
                    c.id = static_cast<short>(id);
                    c.shape = t.size() > 2 ? Str(t[2]) : "arrow";
                    Res().cursors[c.id] = c;
                    ++count;
                    NoteOrigin("cursor", c.id, n);
                } else if (k == "menu") {
                    menu = Menu{};
                    menu.id = static_cast<short>(id);
                    menu.title = t.size() > 2 ? Str(t[2]) : "";
                    block = kMenu;
                } else {
                    Error(n, "unknown resource kind '" + k + "'");
                }
                // Goes to the next line, so that a header is not also read as the first line of
                // the block it just opened.
                continue;
            }
            if (block == kDialog) {
                DialogItem it;
                // Index of the last token before the rectangle: the text or resource id at 1, or
                // the keyword itself at 0 for user and list. So a button has its rectangle at
                // tokens 2 to 5 and options from 6; a user item has them at 1 to 4 and from 5.
                std::size_t at = 1;
                if (k == "button") it.kind = ItemKind::kButton;
                else if (k == "checkbox") it.kind = ItemKind::kCheckBox;
                else if (k == "radio") it.kind = ItemKind::kRadio;
                else if (k == "scrollbar") it.kind = ItemKind::kControl;
                else if (k == "static") { it.kind = ItemKind::kStaticText; it.enabled = false; }
                else if (k == "edit") it.kind = ItemKind::kEditText;
                else if (k == "secret") { it.kind = ItemKind::kEditText; it.masked = true; }
                else if (k == "user" || k == "list") { it.kind = ItemKind::kUser; at = 0; }
                else if (k == "icon" || k == "picture") {
                    it.kind = k == "icon" ? ItemKind::kIcon : ItemKind::kPicture;
                    long id;
                    if (t.size() < 2 || !ToInt(t[1], &id)) { Error(n, "item needs a resource id"); continue; }
                    it.resourceId = static_cast<short>(id);
                    it.enabled = false;
                    at = 1;  // the rectangle follows the resource id
                } else { Error(n, "unknown item kind '" + k + "'"); continue; }
                // Token 1 of an icon or picture item is its id, read above. The other kinds must
                // give a text here, though "" will do, since its marker still makes it a token.
                if (at == 1 && it.kind != ItemKind::kIcon && it.kind != ItemKind::kPicture) {
                    if (t.size() < 2) { Error(n, "item needs a text"); continue; }
                    it.text = Str(t[1]);
                }
                // An item with a bad rectangle is left out without a gap, so those after it move
                // up one place in the list.
                if (!Rect4(t, at + 1, &it.rect, n)) continue;
                for (std::size_t i = at + 5; i < t.size(); ++i) {
                    if (t[i] == "disabled") it.enabled = false;
                    else if (t[i] == "enabled") it.enabled = true;
                    else if (t[i].rfind("sig=", 0) == 0 && t[i].size() == 8) {
                        // Shifts in the four characters after "sig=", the first ending up highest:
                        // sig=ABCD gives 0x41424344 in the low 32 bits. Any other length is
                        // reported as an unknown option.
                        for (int q = 0; q < 4; ++q) it.signature = (it.signature << 8) | static_cast<unsigned char>(t[i][4 + q]);
                    } else if (t[i].rfind("id=", 0) == 0) it.controlId = static_cast<short>(std::atoi(t[i].c_str() + 3));
                    else Error(n, "unknown item option '" + t[i] + "'");
                }
                dlg.items.push_back(it);
            } else if (block == kPicture || block == kIcon) {
                PictureCommand c;
                long colour = 0;
                // The colour comes first in every drawing command, so it is read before the
                // command's kind is looked at.
                if (t.size() < 2 || !ToInt(t[1], &colour)) { Error(n, "drawing command needs a colour"); continue; }
                c.rgb = static_cast<uint32_t>(colour) & 0xFFFFFF;
                if (k == "fill" || k == "frame" || k == "oval" || k == "line") {
                    c.op = k == "fill" ? PictureCommand::kFill
                         : k == "frame" ? PictureCommand::kFrame
                         : k == "oval" ? PictureCommand::kOval : PictureCommand::kLine;
                    long v[4];
                    bool ok = t.size() >= 6;
                    // Stops at the first bad number, and v is used only when all four were read.
                    for (int q = 0; ok && q < 4; ++q) ok = ToInt(t[2 + q], &v[q]);
                    if (!ok) { Error(n, "bad drawing command"); continue; }
                    if (c.op == PictureCommand::kLine) c.r = TbRect{short(v[1]), short(v[0]), short(v[3]), short(v[2])};
                    else c.r = MakeRect(v[0], v[1], v[2], v[3]);
                } else if (k == "text") {
                    c.op = PictureCommand::kText;
                    long h, v, size;
                    if (t.size() < 6 || !ToInt(t[2], &h) || !ToInt(t[3], &v) || !ToInt(t[4], &size)) {
                        Error(n, "bad text command");
                        continue;
                    }
                    // A text has a position but no extent, so both corners hold the same point.
                    c.r = TbRect{short(v), short(h), short(v), short(h)};
                    c.size = static_cast<short>(size);
                    c.text = Str(t[5]);
                } else { Error(n, "unknown drawing command '" + k + "'"); continue; }
                pic.commands.push_back(c);
            } else if (block == kMenu) {
                if (k != "item" || t.size() < 2) { Error(n, "expected 'item \"text\"'"); continue; }
                MenuItemDef it;
                it.text = Str(t[1]);
                for (std::size_t i = 2; i < t.size(); ++i) {
                    if (t[i] == "disabled") it.enabled = false;
                    else if (t[i].rfind("key=", 0) == 0 && t[i].size() == 5) it.key = t[i][4];
                    else if (t[i] == "checked") it.mark = kCheckMark;
                    else if (t[i].rfind("icon=", 0) == 0) it.icon = static_cast<short>(std::atoi(t[i].c_str() + 5));
                    else if (t[i].rfind("submenu=", 0) == 0) it.submenu = static_cast<short>(std::atoi(t[i].c_str() + 8));
                    else Error(n, "unknown menu item option '" + t[i] + "'");
                }
                menu.items.push_back(it);
            }
        }
        // The open block is dropped here, not stored. With an "end" missing further up, the next
        // header was read as a line of the block still open.
        if (block != kNone) Error(n, "block not closed with 'end'");
    }

private:
    std::string origin_;
};

// The resource of this id in one of the tables, or null.
template <typename Table>
const typename Table::mapped_type* Find(const Table& table, short id) {
    // The pointer leads to the table's own entry, not to a copy, so the caller must not free it.
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace

// Answers how many resources were stored. Faulty lines are only logged, so 0 can mean an empty
// text or one with nothing usable.
int LoadUiResourceText(const std::string& text, const std::string& origin) {
    Parser p(origin);
    p.Parse(text);
    return p.count;
}

int LoadUiResources(const std::string& folder) {
    namespace fs = std::filesystem;
    // Passing ec keeps the filesystem calls from throwing. If stepping through the folders fails,
    // the walk ends and the files found so far are still loaded.
    std::error_code ec;
    int total = 0;
    if (!fs::is_directory(folder, ec)) {
        ToolboxLog("TOOLBOX - no interface resources folder " + folder);
        return 0;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".txt") files.push_back(it->path());
    }
    // Directory order is unspecified, and a later file replaces what an earlier one defined.
    // Sorting fixes the winner: if a.txt and b.txt in one folder both define dialog 128, b.txt's
    // stays.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        // Binary mode passes the bytes on as they are. A carriage return before the line feed
        // counts as white space in Tokenise and drops out there.
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        total += LoadUiResourceText(ss.str(), f.filename().string());
    }
    return total;
}

// Finds alerts too, since they share the table with dialogs.
const DialogTemplate* FindDialogTemplate(short id) { return Find(Res().dialogs, id); }
const PictureResource* FindPicture(short id) { return Find(Res().pictures, id); }
// Icons have the same type as pictures but their own table, so icon 5 and picture 5 can both
// exist.
const PictureResource* FindIcon(short id) { return Find(Res().icons, id); }
const CursorResource* FindCursor(short id) { return Find(Res().cursors, id); }
const Menu* FindMenuResource(short id) { return Find(Res().menus, id); }

}  // namespace orv::platform
