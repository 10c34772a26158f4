// The interface font table and the small drawing and input helpers.
#include "shell/fonts.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>

#include "core/logs.h"
#include "core/textcodec.h"

namespace orv {

namespace {

// Keeps the numbered font table, turns an index into text settings on the current drawing port,
// and adds small helpers for text, clipping, menus and the mouse. The constant rows are copied
// into DFonts at start-up. MeasureAll fills in family ids and character widths the first time a
// font is applied or searched for, while ResolvePostscript handles the PostScript names on its own
// path, once, because another thread may ask for them. SetDFont applies a row and records its
// index for the last-font queries. The drawing helpers act on the current port and draw nothing
// without one, so callers set the port first.
constexpr uint16_t B = 1, I = 2, C = 32;

// A row's position in kRows is its font index, and panes and dialogs store that index, so
// inserting or reordering rows would change the fonts they draw with. Plain pointers and numbers
// let the table be constexpr.
struct Row {
    const char* family;
    const char* ps;
    int16_t size;
    uint16_t style;
};

// index: family name, PostScript name, size, style
constexpr Row kRows[kDFontCount] = {
    {"chicago", "Helvetica", 12, 0}, {"chicago", "Helvetica", 12, 0}, {"chicago", "Helvetica", 9, 0},
    {"chicago", "Helvetica-Bold", 10, B}, {"chicago", "Helvetica", 12, 0},
    {"helvetica", "Helvetica", 3, 0}, {"helvetica", "Helvetica", 4, 0}, {"helvetica", "Helvetica", 4, C},
    {"helvetica", "Helvetica-Bold", 4, B}, {"helvetica", "Helvetica", 5, 0}, {"helvetica", "Helvetica-Bold", 5, B},
    {"helvetica", "Helvetica", 5, C}, {"helvetica", "Helvetica", 6, 0}, {"helvetica", "Helvetica-Bold", 6, B},
    {"helvetica", "Helvetica", 8, 0}, {"helvetica", "Helvetica-Bold", 8, B}, {"helvetica", "Helvetica", 9, 0},
    {"helvetica", "Helvetica-Oblique", 9, I}, {"helvetica", "Helvetica-Bold", 9, B},
    {"helvetica", "Helvetica-Bold", 12, B}, {"helvetica", "Helvetica", 9, C}, {"helvetica", "Helvetica", 10, 0},
    {"helvetica", "Helvetica-Bold", 10, B}, {"helvetica", "Helvetica", 12, 0}, {"helvetica", "Helvetica", 14, 0},
    {"helvetica", "Helvetica", 20, 0}, {"helvetica", "Helvetica", 36, 0}, {"helvetica", "Helvetica", 36, I},
    {"helvetica", "Helvetica", 9, 0},
    {"geneva", "Geneva", 6, 0}, {"geneva", "Geneva", 8, 0}, {"geneva", "Geneva", 9, 0}, {"geneva", "Geneva", 9, B},
    {"geneva", "Geneva", 10, 0}, {"geneva", "Geneva", 10, B}, {"geneva", "Geneva", 12, 0}, {"geneva", "Geneva", 12, B},
    {"geneva", "Geneva", 14, 0}, {"geneva", "Geneva", 9, 0}, {"geneva", "Geneva", 10, B},
    {"times", "Times", 8, 0}, {"times", "Times", 9, 0}, {"times", "Times", 9, B}, {"times", "Times", 10, 0},
    {"monaco", "Monaco", 6, 0}, {"monaco", "Monaco", 8, 0}, {"monaco", "Monaco", 9, 0}, {"monaco", "Monaco", 10, 0},
    {"monaco", "Monaco", 12, 0}, {"monaco", "Monaco", 20, 0}, {"monaco", "Monaco", 30, 0}, {"monaco", "Monaco", 9, B},
    {"monaco", "Monaco", 24, 0}, {"monaco", "Monaco", 36, 0},
    {"courier", "Courier", 4, 0}, {"courier", "Courier", 5, 0}, {"courier", "Courier", 6, 0}, {"courier", "Courier", 8, 0},
    {"courier", "Courier", 9, 0}, {"courier", "Courier", 9, B}, {"courier", "Courier", 10, 0},
    {"courier", "Courier", 24, 0}, {"courier", "Courier", 36, 0},
    {"geneva", "Geneva", 9, 0}, {"helvetica", "Helvetica", 9, 0},
    {"Futura", "Futura-Medium", 6, 0}, {"Futura", "Futura-Medium", 8, 0}, {"Futura", "Futura-Medium", 9, 0},
    {"Futura", "Futura-Medium", 12, 0}, {"Futura", "Futura-Medium", 14, 0}, {"Futura", "Futura-Medium", 20, 0},
    {"Futura", "Futura-Medium", 36, 0},
    {"Futura", "Futura-CondensedExtraBold", 9, B}, {"Futura", "Futura-CondensedExtraBold", 12, B},
    {"Futura", "Futura-CondensedExtraBold", 14, B}, {"Futura", "Futura-CondensedExtraBold", 20, B},
    {"Futura", "Futura-CondensedExtraBold", 36, B},
    {"Futura", "Futura-CondensedMedium", 9, C}, {"Futura", "Futura-CondensedMedium", 12, C},
    {"Futura", "Futura-CondensedMedium", 14, C}, {"Futura", "Futura-CondensedMedium", 20, C},
    {"Lucida Grande", "Lucida Grande", 9, 0}, {"Lucida Grande", "Lucida Grande", 12, 0},
    {"Lucida Grande", "Lucida Grande", 14, 0}, {"Lucida Grande", "Lucida Grande", 20, 0},
    {"Gill Sans", "GillSans-Light", 9, 0}, {"Gill Sans", "GillSans-Light", 12, 0},
    {"Gill Sans", "GillSans-Light", 14, 0}, {"Gill Sans", "GillSans-Light", 20, 0},
    {"Gill Sans", "Gill Sans", 9, 0}, {"Gill Sans", "Gill Sans", 12, 0}, {"Gill Sans", "Gill Sans", 14, 0},
    {"Gill Sans", "Gill Sans", 20, 0},
    {"Helvetica", "Helvetica Neue UltraLight", 9, 0}, {"Helvetica", "Helvetica Neue UltraLight", 12, 0},
    {"Helvetica", "Helvetica Neue UltraLight", 14, 0}, {"Helvetica", "Helvetica Neue UltraLight", 20, 0},
    {"Helvetica", "Helvetica Neue Light", 9, 0}, {"Helvetica", "Helvetica Neue Light", 12, 0},
    {"Helvetica", "Helvetica Neue Light", 14, 0}, {"Helvetica", "Helvetica Neue Light", 20, 0},
    {"Helvetica", "Helvetica Neue", 9, 0}, {"Helvetica", "Helvetica Neue", 12, 0},
    {"Helvetica", "Helvetica Neue", 14, 0}, {"Helvetica", "Helvetica Neue", 20, 0},
    {"Helvetica", "Apple LiGothic", 9, 0},
    {"Arial", "Arial", 36, 0}};

// Copies the four constant columns only. Until they are resolved, the family id stays 0, the
// PostScript family id stays -1 and the widths stay zero.
std::array<DFONT, kDFontCount> MakeTable() {
    std::array<DFONT, kDFontCount> t{};
    for (std::size_t i = 0; i < kDFontCount; ++i) {
        t[i].familyName = kRows[i].family;
        t[i].postscriptName = kRows[i].ps;
        t[i].size = kRows[i].size;
        t[i].style = kRows[i].style;
    }
    return t;
}

bool gMeasured = false;
std::once_flag gPostscriptResolved;  // the HUD asks from the render task, the windows from main
// Index of the row SetDFont applied last. It is 0 until the first successful call and afterwards
// holds 1 to 106, so it can index DFonts without a check.
std::atomic<short> gLastDFont{0};

// One line per name of the table (family and PostScript names alike, case aside), the first time
// it is resolved: the face that draws it (as fc-match gives it with the program's font file), or
// that nothing serves it.
void ReportFamily(const std::string& name) {
    static std::mutex lock;
    static std::set<std::string> reported;
    std::string key = name;
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    {
        // The lock covers only the set of names, not the font lookup below. Whoever inserts the
        // key first goes on to report it; "Helvetica" and "helvetica" give the same key, so the
        // second one returns here.
        std::lock_guard<std::mutex> hold(lock);
        if (!reported.insert(key).second) return;
    }
    const platform::FontMatch m = platform::MatchFontName(name);
    char line[512];
    if (m.served)
        std::snprintf(line, sizeof line, "FONT - %s drawn in \"%s\" \"%s\" (%s)", name.c_str(), m.face.c_str(),
                      m.style.c_str(), m.pattern.c_str());
    else  // a family name drawn in the default face, a PostScript name answered as "Helvetica"
        std::snprintf(line, sizeof line, "FONT - missing font - %s", name.c_str());
    // The text goes in as an argument and not as the format, since a font name or pattern may
    // contain a percent sign.
    StartupLogDetail("%s", line);
}

// Resolves every row's family and measures its 256 character widths (Mac OS Roman bytes).
void MeasureAll() {
    // Runs once for the whole program, so a row changed later would not be measured again.
    if (gMeasured) return;
    gMeasured = true;
    std::array<char32_t, 256> chars{};
    // One conversion table from byte to code point serves the measuring of all rows, so entry b of
    // a row's widths belongs to Mac OS Roman byte b.
    for (int b = 0; b < 256; ++b) chars[b] = MacRomanToCodePoint(static_cast<unsigned char>(b));
    for (std::size_t i = 0; i < kDFontCount; ++i) {
        DFONT& f = DFonts[i];
        f.familyId = platform::FindFontFamily(f.familyName);
        ReportFamily(f.familyName);
        // Rows that share family, size and style share widths.
        bool copied = false;
        // Looks only at earlier rows, whose widths are already filled in. Row 1 repeats row 0
        // (chicago, 12, plain) and so copies its widths instead of measuring 256 characters again.
        for (std::size_t k = 0; k < i && !copied; ++k) {
            if (DFonts[k].familyId == f.familyId && DFonts[k].size == f.size && DFonts[k].style == f.style) {
                f.widths = DFonts[k].widths;
                copied = true;
            }
        }
        if (!copied)
            platform::MeasureCharWidths(f.familyId, f.size, static_cast<short>(f.style), chars.data(), 256, f.widths.data());
        f.measured = 1;
    }
}

// Every row's PostScript name resolves through the program's font file to a face; the row keeps
// that face's family id (0: nothing serves it, and the name falls back to "Helvetica").
void ResolvePostscript() {
    // A second thread arriving during the loop waits here until it has finished, so neither caller
    // reads a row that is half resolved.
    std::call_once(gPostscriptResolved, [] {
        for (auto& f : DFonts) {
            // A row without a PostScript name gets 0, the same value as a name nothing serves, so
            // readers have one case to test.
            f.postscriptFamilyId = f.postscriptName.empty() ? 0 : platform::FindFontFamily(f.postscriptName);
            if (!f.postscriptName.empty()) ReportFamily(f.postscriptName);
        }
    });
}

// Null when no port is current, which is why the callers below test the result before using it.
platform::Port* Port() { return platform::CurrentPort(); }

}  // namespace

std::array<DFONT, kDFontCount> DFonts = MakeTable();

void SetDFont(short index) {
    // Index 0 is refused here, although the lookup functions accept it. A refused index leaves
    // both the port and the last index as they were.
    if (index <= 0 || static_cast<std::size_t>(index) >= kDFontCount) return;
    // Has to come before the row is used, because its family id is 0 until the table has been
    // measured.
    MeasureAll();
    const DFONT& f = DFonts[index];
    SetFont(f.size, f.familyId, static_cast<short>(f.style));
    gLastDFont = index;
}

short GetLastDFont() { return gLastDFont; }

void SetFont(short size, short family, short style) {
    platform::Port* p = Port();
    if (!p) return;
    p->SetTextSize(size);
    p->SetTextFamily(family);
    p->SetTextStyle(style);
}

// Saves the port's text state for a later SetFontD. The values are narrowed to 8 bits, so a size
// of 300 would come back as 44. Without a port the struct keeps its earlier contents.
void GetFontD(SAVED_FONT_STATE* s) {
    platform::Port* p = Port();
    if (!s || !p) return;
    s->family = static_cast<uint8_t>(p->TextFamily());
    s->size = static_cast<uint8_t>(p->TextSize());
    s->style = static_cast<uint8_t>(p->TextStyle());
    s->mode = static_cast<uint8_t>(p->TextModeValue());
}

// Puts back the text mode as well, which SetFont does not touch. The port current now receives the
// state, so it should be the one GetFontD read.
void SetFontD(const SAVED_FONT_STATE* s) {
    platform::Port* p = Port();
    if (!s || !p) return;
    p->SetTextFamily(s->family);
    p->SetTextSize(s->size);
    p->SetTextStyle(s->style);
    p->SetTextMode(s->mode);
}

// Null outputs are skipped, and an index out of range writes nothing, so the caller should preset
// its variables. This does not trigger measuring: the family id reads 0 until SetDFont or
// FindFontD has run with a valid index.
void GetFontDInfo(short index, short* family, short* size, short* style) {
    if (index < 0 || static_cast<std::size_t>(index) >= kDFontCount) return;
    const DFONT& f = DFonts[index];
    if (family) *family = f.familyId;
    if (size) *size = f.size;
    if (style) *style = static_cast<short>(f.style);
}

// Finds the same family in another size, and returns the given index when the table has no such
// row. Style is not compared and the first match wins: from row 18 (helvetica 9 bold), size 12
// gives row 19, which is bold, provided chicago resolves to another family id.
short FindFontD(short index, short size) {
    if (index < 0 || static_cast<std::size_t>(index) >= kDFontCount) return index;
    MeasureAll();
    int16_t family = DFonts[index].familyId;
    for (std::size_t i = 0; i < kDFontCount; ++i)
        if (DFonts[i].familyId == family && DFonts[i].size == size) return static_cast<short>(i);
    return index;
}

void GetFontDPostscriptFontNameSize(short index, std::string* name, float* size) {
    // A bad index falls back to row 0, so the outputs are filled in anyway, with size 12.
    if (index < 0 || static_cast<std::size_t>(index) >= kDFontCount) index = 0;
    ResolvePostscript();
    const DFONT& f = DFonts[index];
    if (name) *name = f.postscriptFamilyId ? f.postscriptName : std::string("Helvetica");
    if (size) *size = static_cast<float>(f.size);
}

void GetLastDFontPostscriptFontNameSize(std::string* name, float* size) {
    // Unlike the function above, this resolves nothing and gives the row's PostScript name as
    // written, even where no face serves it. Before the first SetDFont it describes row 0.
    const DFONT& f = DFonts[gLastDFont.load()];
    if (name) *name = f.postscriptName.empty() ? std::string("Helvetica") : f.postscriptName;
    if (size) *size = static_cast<float>(f.size);
}

// Row 3 is chicago 10 bold, with the PostScript name Helvetica-Bold.
short GetBrixSystemFont() { return 3; }

short MakeThemeATSUIStyle(short themeFont, std::unique_ptr<ThemeTextStyle>* style) {
    if (!style) return -50;
    // Emptied first, so that none of the failures below leaves an earlier style in the caller's
    // hands.
    style->reset();
    struct Theme {
        short id;
        const char* family;
        double size;
        short bits;
    };
    static constexpr Theme kThemes[] = {
        {kThemeSystemFont, "system", 13, 0},        {kThemeSmallSystemFont, "system", 11, 0},
        {kThemeSmallEmphasizedSystemFont, "system", 11, 1}, {kThemeViewsFont, "system", 12, 0},
        {kThemeEmphasizedSystemFont, "system", 13, 1}, {kThemeApplicationFont, "helvetica", 12, 0},
        {kThemeLabelFont, "system", 10, 0},         {kThemeMenuTitleFont, "system", 14, 0},
        {kThemeMenuItemFont, "system", 14, 0}};
    const Theme* t = nullptr;
    for (const auto& x : kThemes)
        if (x.id == themeFont) t = &x;
    if (!t) return -50;
    auto made = std::make_unique<ThemeTextStyle>();
    short fam = platform::FindFontFamily(t->family);
    if (!fam) return -43;  // the partly made style is dropped
    made->face = platform::FontFamilyFace(fam);
    made->size = t->size;
    // The bits are 1 bold, 2 italic, 4 underline, 32 condensed and 64 extended. The small
    // emphasized system font has bits 1, so it comes out at 11 points and bold.
    made->bold = t->bits & 1;
    made->italic = t->bits & 2;
    made->underline = t->bits & 4;
    made->condensed = t->bits & 32;
    made->extended = t->bits & 64;
    *style = std::move(made);
    return 0;
}

// ---------------------------------------------------------------------------------------------

short CheckDrawText(const std::string& text, short width) {
    platform::Port* p = Port();
    if (!p || text.empty()) return 0;
    // The whole string is measured first, so text that fits is drawn in one call and the character
    // loop is skipped.
    if (p->StringWidth(text) <= width) {
        p->DrawString(text);
        return static_cast<short>(text.size());
    }
    // Add character widths until the sum passes the width at character i; draw i - 1 of them.
    int sum = 0;
    std::size_t pos = 0, i = 0;
    std::size_t cut = 0;
    while (pos < text.size()) {
        // The next character starts after any UTF-8 continuation bytes (10xxxxxx), so a character
        // of two bytes is measured as one and never split.
        std::size_t next = pos + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        sum += p->StringWidth(text.substr(pos, next - pos));
        if (sum > width) break;
        pos = next;
        ++i;
    }
    // One character fewer than fits is drawn, so at least two must fit. With characters 10 wide
    // and a width of 35, the sums 10, 20 and 30 pass and 40 stops the loop at i = 3, so two are
    // drawn and 2 is returned.
    if (i < 2) return 0;
    // Byte length of the first i - 1 characters.
    std::size_t chars = 0;
    while (cut < text.size() && chars < i - 1) {
        ++cut;
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
        ++chars;
    }
    p->DrawString(text.substr(0, cut));
    return static_cast<short>(i - 1);
}

// The result is never null, even without a port; its port is then null and disposing of it does
// nothing. Nested clips must be disposed of in reverse order, or an outer clip is overwritten by
// an inner one's saved region.
std::unique_ptr<CLIP_STATE> CreateClipToRectRgn(const TbRect& rect) {
    auto s = std::make_unique<CLIP_STATE>();
    s->port = Port();
    if (!s->port) return s;
    s->saved = s->port->Clip();
    // Intersecting with the saved region means the clip can only shrink, so drawing stays inside
    // what was allowed before.
    platform::Region r = s->saved;
    r.Intersect(rect);
    s->port->SetClip(r);
    return s;
}

void DisposeClipToRectRgn(std::unique_ptr<CLIP_STATE> state) {
    if (!state || !state->port) return;
    // The saved clip goes back only while the port it came from is still the current one.
    if (state->port == Port()) state->port->SetClip(state->saved);
}

// Replaces the port's clip with the overlap of the two rectangles. The old clip is neither
// intersected nor saved, so a caller that needs it must keep it.
void SectClipToRectRgn(const TbRect& a, const TbRect& b) {
    if (platform::Port* p = Port()) p->SetClipRect(platform::SectRects(a, b));
}

void InvalCurrentPortRect() {
    platform::Port* p = Port();
    // A port without an owning window has nothing to invalidate.
    if (p && p->Owner()) p->Owner()->Invalidate(p->Bounds());
}

void GetOrigin(TbPoint* point) {
    if (!point) return;
    platform::Port* p = Port();
    TbRect b = p ? p->Bounds() : TbRect{};
    point->v = b.top;
    point->h = b.left;
}

// The differences are b minus a: from 100 wide to 120 wide gives 20, and a shrinking rectangle
// gives a negative number.
void SizeDiffRect(const TbRect& a, const TbRect& b, short* dw, short* dh) {
    if (dw) *dw = static_cast<short>(b.Width() - a.Width());
    if (dh) *dh = static_cast<short>(b.Height() - a.Height());
}

TbRect GetMenuRectFromMouseWhere(TbPoint global) {
    TbPoint local = global;
    platform::Port* p = Port();
    if (p && p->Owner()) local = p->Owner()->ToLocal(global);
    // The result is an empty rectangle 5 pixels right of the mouse: local h 40, v 30 gives left
    // and right 45, top and bottom 30. Without an owning window the global point is used as it is.
    local.h = static_cast<short>(local.h + 5);
    return TbRect{local.v, local.h, local.v, local.h};
}

void ChangeCursor(short id) { platform::SetCursorShape(id); }

uint32_t GetKeyboardModifiers() {
    return platform::KeyModifiers() & (platform::kModCommand | platform::kModShift | platform::kModCapsLock |
                                       platform::kModOption | platform::kModControl);
}

void WaitMouseButtonUp() { platform::WaitButtonRelease(); }

// Each item from first to last takes the next flag: negative leaves its mark alone, 0 clears it,
// positive sets it. With first 4, last 6 and flags 1, 0, -1, item 4 is marked, 5 cleared and 6
// untouched. The result is 7, the item after the range, even if the flags run out early.
short MarkMenus(platform::Menu* menu, char mark, short first, short last, std::initializer_list<short> flags) {
    auto f = flags.begin();
    for (short item = first; item <= last; ++item) {
        if (f == flags.end()) break;
        short flag = *f++;
        // The flag has been taken by now, so an item that is skipped does not shift the flags of
        // those after it.
        if (!menu || item < 1 || item > static_cast<short>(menu->items.size()) || flag < 0) continue;
        menu->items[item - 1].mark = flag == 0 ? 0 : mark;
    }
    return static_cast<short>(last + 1);
}

void MoveMouseToPoint(const TbPoint* point) {
    if (point) platform::WarpMouse(*point);
}

void BringThisApplicationToTheFront() {
    if (platform::Window* w = platform::FrontToolboxWindow()) w->Select();
}

void GetMouseMoveFromEvent(MOUSE_NUDGE* n) {
    if (!n) return;
    // Only changed is reset on each call. ended is set here but never cleared, so the caller
    // clears it before a new round.
    n->changed = 0;
    platform::TbEvent e;
    constexpr uint32_t mask = (1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp) |
                              (1u << platform::kEvKeyDown) | (1u << platform::kEvAutoKey);
    // With no key or button event waiting, the point follows the mouse, and the round ends once
    // the button is up.
    if (!platform::TakePendingEvent(mask, e)) {
        n->mouse = platform::MouseGlobal();
        n->changed = 1;
        if (!platform::MouseButtonIsDown()) n->ended = 1;
        return;
    }
    n->mouse = e.where;
    if (e.what == platform::kEvMouseDown || e.what == platform::kEvMouseUp) {
        n->ended = 1;
        return;
    }
    // Key presses move the pair chosen by bit 1 of flags in steps of 1: character 28 takes x from
    // 10 to 9, and 30 takes y from 10 to 11. Other keys return with changed still 0.
    bool second = n->flags & 2;
    float& x = second ? n->x2 : n->x1;
    float& y = second ? n->y2 : n->y1;
    switch (static_cast<uint8_t>(e.message & 0xFF)) {
        case 28: x -= 1; break;
        case 31: y -= 1; break;
        case 29: x += 1; break;
        case 30: y += 1; break;
        default: return;
    }
    n->changed = 1;
}

}  // namespace orv
