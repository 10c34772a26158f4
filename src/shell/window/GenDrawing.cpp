// Generic drawing operations on the current port.
#include "shell/window/GenDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>

#include "core/colour.h"
#include "shell/fonts.h"
#include "core/logs.h"

namespace orv {

namespace {

namespace draw = platform::draw;

// The drawing operations here go to whichever port is current when they are called, so a caller
// sets the port first. It may be null, which is why they test it before drawing.
platform::Port* P() { return platform::CurrentPort(); }

void SetRGB(cairo_t* cr, uint32_t rgb, double alpha = 1.0) {
    draw::SetSourceRGBA(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// Relative luminance of a colour (0xRRGGBB) as the eye sees it, 0 to 1.
double Luminance(uint32_t rgb) {
    // Turns an sRGB channel into linear light: a straight segment near black, a power curve above
    // it. The weights below add up to 1, so black gives 0 and white gives 1.
    auto channel = [](uint32_t v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}

// Runs from 1 for equal luminance to 1.05 / 0.05 = 21 for black against white. The order of the
// two colours does not matter.
double ContrastRatio(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Small text needs this much contrast with what is behind it to be read at a glance.
constexpr double kReadableContrast = 4.5;

// The text colour of a box, darkened (on a light fill) or lightened (on a dark one), its hue
// kept, until it stands out from the fill. Some panels asked for pale green on light grey,
// which nobody could read.
uint32_t ReadableOn(uint32_t text, uint32_t fill) {
    if (ContrastRatio(text, fill) >= kReadableContrast) return text;
    // Goes toward the extreme that contrasts more. The two ratios multiply to 21, so the larger is
    // at least about 4.58, which is above the 4.5 wanted: one of black and white can always serve.
    const uint32_t toward = ContrastRatio(0x000000, fill) >= ContrastRatio(0xFFFFFF, fill) ? 0x000000 : 0xFFFFFF;
    // Moves in steps of 5 percent and stops at the first mix that is readable, which keeps the
    // result as near the asked colour as the steps allow. A channel of 0x80 going toward black is
    // 0x60 after five steps. Step 20 equals the extreme itself.
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        uint32_t mixed = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const double from = (text >> shift) & 0xFF, to = (toward >> shift) & 0xFF;
            mixed |= static_cast<uint32_t>(std::lround(from + (to - from) * t)) << shift;
        }
        if (ContrastRatio(mixed, fill) >= kReadableContrast) return mixed;
    }
    return toward;
}

// Missing resources are logged once per id.
void LogMissing(const char* what, short id) {
    // The set lives as long as the program. Its key holds the kind as well as the number, so a
    // picture and an icon with the same number are each logged.
    static std::set<std::pair<std::string, short>> seen;
    if (seen.insert({what, id}).second)
        printToLog(kLogWrite, kLogStartup, 0, 0, "DRAWING - missing %s %d", what, id);
}

// A PostScript name of the font table as a face and style for Pango.
void FaceFromPostscript(const std::string& ps, std::string* face, short* style) {
    *style = 0;
    // Splits at the first dash: "Helvetica-BoldOblique" gives the family "Helvetica" and a suffix
    // that sets both bold and italic. A name with no dash keeps a plain style.
    std::string f = ps;
    auto dash = f.find('-');
    std::string suffix;
    if (dash != std::string::npos) {
        suffix = f.substr(dash + 1);
        f = f.substr(0, dash);
    }
    if (suffix.find("Bold") != std::string::npos) *style |= platform::kStyleBold;
    if (suffix.find("Oblique") != std::string::npos || suffix.find("Italic") != std::string::npos)
        *style |= platform::kStyleItalic;
    if (suffix.find("Condensed") != std::string::npos) *style |= platform::kStyleCondensed;
    // The whole name picks the face ("Futura-CondensedMedium" is a narrow face, not Futura's).
    short fam = platform::FindFontFamily(ps);
    // The part before the dash is tried only when the full name has no family; if that fails too,
    // DejaVu Sans is used with the style bits already found.
    if (!fam) fam = platform::FindFontFamily(f);
    *face = fam ? platform::FontFamilyFace(fam) : std::string("DejaVu Sans");
}

// A font of the font table (by number) as Pango draws it.
struct TextFont {
    std::string face;
    float size = 12;
    short style = 0;
};

// The font table gives the PostScript name and size for the number, and FaceFromPostscript turns
// that name into the face and style.
TextFont FontForDrawing(short font) {
    std::string name;
    TextFont f;
    GetFontDPostscriptFontNameSize(font, &name, &f.size);
    FaceFromPostscript(name, &f.face, &f.style);
    return f;
}

// A box given with its width or height negative (boxes given upward) as a positive one.
CGRect Positive(double x, double y, double w, double h) {
    // A box at y 50 with height -30 becomes one at y 20 with height 30, covering the same area.
    CGRect r;
    r.x = static_cast<float>(std::min(x, x + w));
    r.y = static_cast<float>(std::min(y, y + h));
    r.width = static_cast<float>(std::fabs(w));
    r.height = static_cast<float>(std::fabs(h));
    return r;
}

// Cache for icons 128 to 327, indexed by the number less 128. The second array records that a
// lookup was made, so a missing icon, whose pointer stays null, is not searched for again.
std::array<const platform::PictureResource*, 200> LoadedIcons{};
std::array<bool, 200> IconLooked{};

}  // namespace

namespace {
InterfaceKitButtonsSeam gInterfaceKitButtons;
}  // namespace

// Hands out the one shared object by reference, the same one DrawOpacityAppTestButton draws
// through.
InterfaceKitButtonsSeam& InterfaceKitButtons() { return gInterfaceKitButtons; }

void addRoundedRectToPath(cairo_t* context, CGRect rect, float ovalWidth, float ovalHeight) {
    if (!context) return;
    // A zero oval means square corners, and must be handled here because both sizes are divisors
    // below.
    if (ovalWidth == 0 || ovalHeight == 0) {
        draw::Rectangle(context, rect.x, rect.y, rect.width, rect.height);
        return;
    }
    // In units of one oval width across and one oval height up, corners are arcs of radius 1: the
    // corners are quarter ellipses whose radii are the oval's width and height themselves. The
    // path starts in the middle of the right edge and runs anticlockwise (in a y-up space).
    draw::Save(context);
    draw::Translate(context, rect.x, rect.y);
    // A box of 30 by 12 with an oval of 3 becomes 10 by 4 units, and an arc of radius 1 is then 3
    // pixels wide. Cairo joins each arc to the previous point with a line, which draws the
    // straight edges.
    draw::Scale(context, ovalWidth, ovalHeight);
    const double fw = rect.width / ovalWidth, fh = rect.height / ovalHeight;
    draw::MoveTo(context, fw, fh / 2);
    draw::Arc(context, fw - 1, fh - 1, 1, 0, M_PI / 2);
    draw::Arc(context, 1, fh - 1, 1, M_PI / 2, M_PI);
    draw::Arc(context, 1, 1, 1, M_PI, 3 * M_PI / 2);
    draw::Arc(context, fw - 1, 1, 1, 3 * M_PI / 2, 2 * M_PI);
    draw::ClosePath(context);
    // Leaving the scaled space before anything is stroked also keeps the line width from being
    // scaled with the corners.
    draw::Restore(context);  // the path stays, built in the scaled space
}

void fillRoundedRect(cairo_t* context, CGRect rect, float ovalWidth, float ovalHeight) {
    if (!context) return;
    // Clears any path left on the context, which would otherwise be filled together with this one.
    draw::NewPath(context);
    addRoundedRectToPath(context, rect, ovalWidth, ovalHeight);
    draw::Fill(context);
}

void strokeRoundedRect(cairo_t* context, CGRect rect, float ovalWidth, float ovalHeight) {
    if (!context) return;
    draw::NewPath(context);
    addRoundedRectToPath(context, rect, ovalWidth, ovalHeight);
    draw::Stroke(context);
}

// A code whose top byte is zero is a palette index; other codes go to FHColourToRGB unchanged. The
// result is 0xRRGGBB, made from the upper 8 bits of each 16-bit channel.
uint32_t ColourCodeToRGB(uint32_t code) {
    // An index past the palette (some texts of the cue-list windows ask for 97) draws in colour 0,
    // the white of texts on the dark grounds: left as black it was text nobody could read.
    if ((code >> 24) == 0 && code >= kColourPaletteSize) code = 0;
    RGBColor c;
    FHColourToRGB(code, &c);
    return (static_cast<uint32_t>(c.red >> 8) << 16) | (static_cast<uint32_t>(c.green >> 8) << 8) | (c.blue >> 8);
}

// The arguments run left, top, right, bottom while Rect stores top, left, bottom, right, so the
// initializer reorders them.
void SetQuickRect(Rect* r, short left, short top, short right, short bottom) {
    if (r) *r = Rect{top, left, bottom, right};
}
void SetQuickRectSized(Rect* r, short left, short top, short width, short height) {
    if (r) *r = Rect{top, left, static_cast<short>(top + height), static_cast<short>(left + width)};
}

void EraseCRect(Rect* r, long, uint32_t colour) {
    if (r && P()) P()->FillRect(*r, ColourCodeToRGB(colour));
}

// With useColour zero the colour code is ignored and the port's foreground colour is used.
void FrameColourRect(Rect* r, long useColour, uint32_t colour) {
    if (!r || !P()) return;
    P()->FrameRectColour(*r, useColour ? ColourCodeToRGB(colour) : P()->ForeColour());
}

void InvertCRect(Rect* r, long useColour, uint32_t highlight, uint32_t background) {
    platform::Port* p = P();
    if (!r || !p) return;
    if (!useColour) {
        p->InvertRect(*r);
        return;
    }
    // HiliteRect takes its two colours from the port, so they are swapped in for the call and put
    // back after it; otherwise later drawing on the port would inherit them.
    uint32_t back = p->BackColour(), hil = p->HiliteColour();
    p->SetBackColour(ColourCodeToRGB(background));
    p->SetHiliteColour(ColourCodeToRGB(highlight));
    p->HiliteRect(*r);
    p->SetBackColour(back);
    p->SetHiliteColour(hil);
}

void RealFrameRect(Rect* r) {
    if (!r || !P()) return;
    // Enlarges a copy by one pixel to the right and down, so the caller's rectangle does not
    // change: edges 10 and 20 are framed as 10 and 21.
    Rect x = *r;
    x.right = static_cast<short>(x.right + 1);
    x.bottom = static_cast<short>(x.bottom + 1);
    P()->FrameRect(x);
}

// The last two numbers are distances from the start, not an end point: 10, 20, 5, 0 draws from 10,
// 20 to 15, 20. DrawStraightLine2 takes both end points.
void DrawStraightLine(short h, short v, short dh, short dv, uint32_t colour) {
    if (P()) P()->Line(h, v, h + dh, v + dv, ColourCodeToRGB(colour));
}

void DrawStraightLine2(short fromH, short fromV, short toH, short toV, uint32_t colour) {
    if (P()) P()->Line(fromH, fromV, toH, toV, ColourCodeToRGB(colour));
}

// The low 16 bits of the mode choose the placement, and bit 0x10000 turns on the extra clip. The
// answer is the picture's width, or 0 when it is missing.
short GenDrawPicture(short id, uint32_t mode, Rect* r, Rect* clip) {
    const platform::PictureResource* pic = platform::FindPicture(id);
    platform::Port* p = P();
    if (!pic) {
        LogMissing("picture", id);
        return 0;
    }
    // The width is still answered without a port, so a caller can measure a picture without
    // drawing it.
    if (!p) return pic->width;
    Rect at = r ? *r : Rect{};
    short left = 0, top = 0;
    switch (mode & 0xFFFF) {
        case 1:
            // Bottom-right corner with a 2-pixel margin: a right edge of 100 and a width of 16 put
            // the left at 82.
            left = static_cast<short>(at.right - pic->width - 2);
            top = static_cast<short>(at.bottom - pic->height - 2);
            break;
        case 2:
            left = at.left;
            top = at.top;
            break;
        case 3:
            // The right and bottom are subtracted from the left and top. DrawColourIcon passes
            // zeros for them, which makes this a plain top-left placement.
            left = static_cast<short>(at.left - at.right);
            top = static_cast<short>(at.top - at.bottom);
            break;
        default: break;
    }
    platform::Region saved = p->Clip();
    if ((mode & 0x10000) && clip) {
        // Intersecting with the current clip can only narrow it, so the picture cannot spill
        // outside what the port already allowed. The saved clip is put back after the drawing.
        platform::Region c = saved;
        c.Intersect(*clip);
        p->SetClip(c);
    }
    p->DrawPicture(id, platform::MakeRect(left, top, left + pic->width, top + pic->height));
    p->SetClip(saved);
    return pic->width;
}

// The picture is a strip of equal cells. The whole strip is drawn shifted left, and a clip one
// cell wide and 20 pixels high lets only the wanted cell show. A negative index draws nothing.
void DrawCharUsingPicture(short id, short h, short v, short cellWidth, signed char index) {
    if (index < 0 || !P()) return;
    const platform::PictureResource* pic = platform::FindPicture(id);
    if (!pic) {
        LogMissing("picture", id);
        return;
    }
    platform::Port* p = P();
    platform::Region saved = p->Clip();
    platform::Region c = saved;
    c.Intersect(platform::MakeRect(h, v, h + cellWidth, v + 20));
    p->SetClip(c);
    // Cell 3 of width 12 at h 100 puts the strip's left at 64, so that cell covers 100 to 112.
    int left = h - index * cellWidth;
    p->DrawPicture(id, platform::MakeRect(left, v, left + pic->width, v + pic->height));
    p->SetClip(saved);
}

void DrawTextUsingPicture(short id, short h, short v, short cellWidth, const char* text) {
    if (!text) return;
    for (int i = 0; text[i]; ++i) {
        char c = text[i];
        // Cells 0 to 9 are the digits, 11 is the colon, and any other character uses cell 10.
        signed char cell = (c >= '0' && c <= '9') ? static_cast<signed char>(c - '0') : (c == ':' ? 11 : 10);
        DrawCharUsingPicture(id, static_cast<short>(h + i * cellWidth), v, cellWidth, cell);
    }
}

void GEN_DRAWING_DEBUG(uint32_t flags, const char* format, ...) {
    // Tests the same flags word that styles the box, so tracing is switched on box by box.
    if (!(flags & 0x1000)) return;
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
}

double TextBoxFillOpacity(uint32_t flags) {
    // Only a single opacity bit has an effect: two together, such as 0x108, match no case and give
    // a solid fill.
    switch (flags & (0x8 | 0x100 | 0x200 | 0x400)) {
        case 0x8: return 0.5;
        case 0x100: return 0.75;
        case 0x200: return 0.25;
        case 0x400: return 0.9;
        default: return 1.0;
    }
}

// Takes the font last set, so the caller sets one first. Only the rectangle's top-left corner is
// used, so the text is neither wrapped nor cut at its right edge. Flag 0x4 picks the selected
// colour here, whereas in the box functions it rounds the corners.
void DrawGenText(uint32_t flags, const char* text, Rect* r, uint32_t colour, uint32_t selectedColour, uint32_t,
                 uint32_t) {
    platform::Port* p = P();
    if (!p || !r || !text || !*text) return;
    std::string name;
    float size = 12;
    GetLastDFontPostscriptFontNameSize(&name, &size);
    std::string face;
    short style;
    FaceFromPostscript(name, &face, &style);
    cairo_t* cr = p->BeginVector();
    draw::ResetClip(cr);
    // The vector context gets its clip by hand from the port. Only the bounds are taken, so a clip
    // region of several pieces counts as one rectangle.
    Rect cb = p->Clip().Bounds();
    draw::Rectangle(cr, cb.left, cb.top, cb.Width(), cb.Height());
    draw::Clip(cr);
    SetRGB(cr, ColourCodeToRGB((flags & 0x4) ? selectedColour : colour));
    platform::DrawTextAt(cr, face, size, style, r->left, r->top, text);
    p->EndVector();
}

void DrawGenCGText(uint32_t flags, const char* text, Rect* r, uint32_t colour, uint32_t selectedColour, uint32_t a,
                   uint32_t b) {
    DrawGenText(flags, text, r, colour, selectedColour, a, b);
}

// Paints in a fixed order, each layer over the last: fill (0x1), frame (0x2), top and left line
// (0x10), bottom and right line (0x20), then the text. The top and left line uses the line colour,
// the bottom and right one the text colour.
void DrawGenCGTextBox(uint32_t flags, const char* text, short font, Rect* r, uint32_t textColour,
                      uint32_t fillColour, uint32_t lineColour) {
    platform::Port* p = P();
    if (!p || !r) return;
    cairo_t* cr = p->BeginVector();
    draw::Save(cr);
    double x = 0, y = 0, w = 0, h = 0;
    if (!(flags & 0x80)) {
        x = r->left;
        y = r->top;
        w = r->Width();
        h = r->Height();
        GEN_DRAWING_DEBUG(flags, "shifting CTM x %f y %f \n", 0.0, static_cast<double>(p->Height()));
    }
    draw::ResetClip(cr);
    // Flag 0x40 drops the port's clip; with 0x800 as well the box itself becomes the clip. Without
    // 0x40 the bounds of the port's clip apply.
    if ((flags & 0x40) && (flags & 0x800)) {
        GEN_DRAWING_DEBUG(flags, "cg clip rect %f %f %f %f\n", x, y, w, h);
        draw::Rectangle(cr, x, y, w, h);
        draw::Clip(cr);
    } else if (flags & 0x40) {
        GEN_DRAWING_DEBUG(flags, "no clip\n");
    } else {
        Rect cb = p->Clip().Bounds();
        GEN_DRAWING_DEBUG(flags, "intersect clip bounds rect %f %f %f %f\n", double(cb.left), double(cb.top),
                          double(cb.Width()), double(cb.Height()));
        draw::Rectangle(cr, cb.left, cb.top, cb.Width(), cb.Height());
        draw::Clip(cr);
    }
    double radius = (flags & 0x4) ? 3 : 0;
    if (flags & 0x1) {
        GEN_DRAWING_DEBUG(flags, "fill %f %f %f %f\n", x, y, w, h);
        SetRGB(cr, ColourCodeToRGB(fillColour), TextBoxFillOpacity(flags));
        fillRoundedRect(cr, Positive(x, y, w, h), static_cast<float>(radius), static_cast<float>(radius));
    }
    draw::SetLineWidth(cr, 1);
    if (flags & 0x2) {
        GEN_DRAWING_DEBUG(flags, "stroke %f %f %f %f\n", x, y, w, h);
        SetRGB(cr, ColourCodeToRGB(lineColour));
        // A 1-pixel line is centred on its path, so the half-pixel inset makes it fill whole
        // pixels. A box at 20 that is 10 wide is stroked from 20.5 to 29.5, covering pixels 20 to
        // 29.
        strokeRoundedRect(cr, Positive(x + 0.5, y + 0.5, w - 1, h - 1), static_cast<float>(radius),
                          static_cast<float>(radius));
    }
    if (flags & 0x10) {
        GEN_DRAWING_DEBUG(flags, "hilite top %f %f %f %f\n", x, y, w, h);
        SetRGB(cr, ColourCodeToRGB(lineColour));
        draw::MoveTo(cr, x + 0.5, y + h);
        draw::LineTo(cr, x + 0.5, y + 0.5);
        draw::LineTo(cr, x + w, y + 0.5);
        draw::Stroke(cr);
    }
    if (flags & 0x20) {
        GEN_DRAWING_DEBUG(flags, "hilite bottom %f %f %f %f\n", x, y, w, h);
        SetRGB(cr, ColourCodeToRGB(textColour));
        draw::MoveTo(cr, x, y + h - 0.5);
        draw::LineTo(cr, x + w - 0.5, y + h - 0.5);
        draw::LineTo(cr, x + w - 0.5, y);
        draw::Stroke(cr);
    }
    if (text && *text) {
        const TextFont f = FontForDrawing(font);
        // The text is placed from the bottom of the rectangle, whatever its height: a bottom of 40
        // and a size of 12 give 35.
        double tx = r->left + 3, ty = r->bottom + 1 - f.size / 2;
        GEN_DRAWING_DEBUG(flags, "text %f %f\n", tx, ty);
        // On a box of its own (filled whole), the text is kept readable against the fill.
        const bool ownFill = (flags & 0x1) && TextBoxFillOpacity(flags) >= 1.0;
        const uint32_t rgb = ColourCodeToRGB(textColour);
        SetRGB(cr, ownFill ? ReadableOn(rgb, ColourCodeToRGB(fillColour)) : rgb);
        platform::DrawTextAt(cr, f.face, f.size, f.style, tx, ty, text);
    }
    // Drops the clip and line width set above before the context is handed back.
    draw::Restore(cr);
    p->EndVector();
}

// Works like DrawGenCGTextBox but takes a floating-point box in y-up coordinates and sets no clip
// of its own after the reset. Of the opacity bits only 0x8 counts here.
void DrawRealGenCGTextBox(uint32_t flags, const char* text, short font, CGRect* box, uint32_t textColour,
                          uint32_t fillColour, uint32_t lineColour) {
    platform::Port* p = P();
    if (!p || !box) return;
    cairo_t* cr = p->BeginVector();
    draw::ResetClip(cr);
    // The box is in a y-up space whose origin is the port's top-left (unless 0x80: the port's
    // bottom-left, as the caller set it up).
    double oy = (flags & 0x80) ? p->Height() : 0;
    // In a port 200 high with flag 0x80, a box at y 30 with height 20 gives y 170 and h -20, so
    // its top edge is at 150.
    double x = box->x, y = oy - box->y, w = box->width, h = -box->height;
    // The box as the port sees it (top-left corner, positive sizes), whichever way its height
    // points: the highlights keep their meaning (top and left edges, bottom and right edges).
    const double left = std::min(x, x + w), top = std::min(y, y + h);
    const double aw = std::fabs(w), ah = std::fabs(h);
    const double radius = (flags & 0x4) ? 3 : 0;
    if (flags & 0x1) {
        SetRGB(cr, ColourCodeToRGB(fillColour), (flags & 0x8) ? 0.5 : 1.0);
        fillRoundedRect(cr, Positive(left, top, aw, ah), static_cast<float>(radius), static_cast<float>(radius));
    }
    draw::SetLineWidth(cr, 1);
    if (flags & 0x2) {
        SetRGB(cr, ColourCodeToRGB(lineColour));
        strokeRoundedRect(cr, Positive(left + 0.5, top + 0.5, aw - 1, ah - 1), static_cast<float>(radius),
                          static_cast<float>(radius));
    }
    if (flags & 0x10) {
        SetRGB(cr, ColourCodeToRGB(lineColour));
        draw::MoveTo(cr, left + 0.5, top + ah);
        draw::LineTo(cr, left + 0.5, top + 0.5);
        draw::LineTo(cr, left + aw, top + 0.5);
        draw::Stroke(cr);
    }
    if (flags & 0x20) {
        SetRGB(cr, ColourCodeToRGB(textColour));
        draw::MoveTo(cr, left, top + ah - 0.5);
        draw::LineTo(cr, left + aw - 0.5, top + ah - 0.5);
        draw::LineTo(cr, left + aw - 0.5, top);
        draw::Stroke(cr);
    }
    if (text && *text) {
        const TextFont f = FontForDrawing(font);
        const uint32_t rgb = ColourCodeToRGB(textColour);
        SetRGB(cr, (flags & 0x1) && !(flags & 0x8) ? ReadableOn(rgb, ColourCodeToRGB(fillColour)) : rgb);
        // Uses the box's own origin, not the sorted top-left corner: with a positive height the
        // text starts at the bottom edge.
        platform::DrawTextAt(cr, f.face, f.size, f.style, x, y, text);
    }
    p->EndVector();
}

// The box is a start point and a distance, measured up from the port's bottom. In a port 100 high,
// y 10 with height 5 runs from 90 to 85.
void DrawRealGenCGLine(void*, CGRect* box, uint32_t colour) {
    platform::Port* p = P();
    if (!p || !box) return;
    cairo_t* cr = p->BeginVector();
    double h = p->Height();
    SetRGB(cr, ColourCodeToRGB(colour));
    draw::SetLineWidth(cr, 0.3);
    draw::MoveTo(cr, box->x, h - box->y);
    draw::LineTo(cr, box->x + box->width, h - (box->y + box->height));
    draw::Stroke(cr);
    p->EndVector();
}

void DrawGenHiliteBox(short mode, short boxFlags, uint32_t fillColour, uint32_t frameColour, short tl,
                      uint32_t tlColour, short br, uint32_t brColour, Rect* rp) {
    platform::Port* p = P();
    if (!p || !rp) return;
    Rect r = *rp;
    uint32_t fore = p->ForeColour(), back = p->BackColour();
    // Mode 0 ignores the colour arguments and works in the port's own colours. Its flag 0x4 draws
    // a bar 2 pixels high along the bottom.
    if (mode == 0) {
        if (boxFlags & 0x10) p->EraseRect(r);
        if (boxFlags & 0x8) p->FrameRect(r);
        if (boxFlags & 0x4) p->FillRect(platform::MakeRect(r.left, r.bottom - 2, r.right, r.bottom), fore);
        return;
    }
    // The order matters: the inset fill (0x2) leaves the frame visible, while the full fill (0x1)
    // is drawn later and covers it.
    if (boxFlags & 0x20) p->FrameRectColour(r, ColourCodeToRGB(frameColour));
    if (boxFlags & 0x2) {
        Rect in = r;
        in.Inset(1, 1);
        p->FillRect(in, ColourCodeToRGB(fillColour));
    }
    if (boxFlags & 0x1) p->FillRect(r, ColourCodeToRGB(fillColour));
    uint32_t c = ColourCodeToRGB(tlColour);
    // In both edge masks 1 is the top, 2 the left, 4 the right and 8 the bottom.
    if (tl & 0x1) p->Line(r.left, r.top, r.right - 1, r.top, c);
    if (tl & 0x2) p->Line(r.left, r.top, r.left, r.bottom - 1, c);
    if (tl & 0x8) p->Line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, c);
    if (tl & 0x4) p->Line(r.right - 1, r.top, r.right - 1, r.bottom - 1, c);
    c = ColourCodeToRGB(brColour);
    // These edges are drawn second and stop one pixel short of the top-right and bottom-left
    // corners. With tl 3 and br 12, the usual bevel, those two corner pixels keep the first
    // colour.
    if (br & 0x1) p->Line(r.left, r.top, r.right - 2, r.top, c);
    if (br & 0x2) p->Line(r.left, r.top, r.left, r.bottom - 2, c);
    if (br & 0x8) p->Line(r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1, c);
    if (br & 0x4) p->Line(r.right - 1, r.top + 1, r.right - 1, r.bottom - 1, c);
    p->SetForeColour(fore);
    p->SetBackColour(back);
}

void DrawOpacityAppTestButton(uint32_t flags, long id, uint32_t, short, Rect* r, uint32_t, uint32_t, uint32_t) {
    platform::Port* p = P();
    if (!p || !r) return;
    cairo_t* cr = p->BeginVector();
    // Moves the origin to the rectangle's corner, so the button is drawn from 0, 0 and needs only
    // its width and height.
    draw::Translate(cr, r->left, r->top);
    InterfaceKitButtons().DrawVectorButton(cr, id, flags, r->Width(), r->Height());
    p->EndVector();
}

// Numbers below 128 and from 328 to 4999 give null without a log entry. Those from 5000 are looked
// up on each call and do not use the cache.
const platform::PictureResource* GetColourIcon(short id) {
    if (id < 128 || id > 327) {
        // The devices' icons are numbered from 5000: an icon of the number, else its picture.
        if (id < 5000) return nullptr;
        if (const platform::PictureResource* icon = platform::FindIcon(id)) return icon;
        return platform::FindPicture(id);
    }
    std::size_t k = static_cast<std::size_t>(id - 128);
    if (!IconLooked[k]) {
        IconLooked[k] = true;
        LoadedIcons[k] = platform::FindIcon(id);
        if (!LoadedIcons[k]) LogMissing("icon", id);
    }
    return LoadedIcons[k];
}

// Flag 0x1 draws at the icon's own size, writes the resulting rectangle back to the caller and
// answers the width. Without it the icon is fitted to the rectangle and the answer is 0.
short DrawColourIcon(short id, Rect* r, short flags) {
    if (!r) return 0;
    Rect anchor = *r;
    if (flags & 0x4) {
        // Anchors the icon near the bottom-right corner. Without flag 0x1 it fills the 7 by 6
        // pixels left there.
        anchor.left = static_cast<short>(r->right - 7);
        anchor.top = static_cast<short>(r->bottom - 6);
    }
    if (id >= 5000 && platform::FindIcon(id) == nullptr) {
        // The right and bottom must be zero, because placement 3 subtracts them. On this path the
        // caller's rectangle is not updated, even with flag 0x1.
        Rect at{anchor.top, anchor.left, 0, 0};
        return GenDrawPicture(id, 3, &at, nullptr);
    }
    const platform::PictureResource* icon = GetColourIcon(id);
    if (!icon || !P()) return 0;
    Rect dst{anchor.top, anchor.left, r->bottom, r->right};
    if (flags & 0x1) {
        dst.right = static_cast<short>(anchor.left + icon->width);
        dst.bottom = static_cast<short>(anchor.top + icon->height);
        *r = dst;
    }
    P()->DrawIcon(id, dst);
    return (flags & 0x1) ? icon->width : 0;
}

short CustomViewIcon(short op, const CUSTOM_VIEW_ICON_ARGS& a) {
    if (op == 0) {
        if (!a.r) return 0;
        // A copy, because DrawColourIcon with flag 0x1 would overwrite the caller's rectangle with
        // the icon's size.
        Rect r = *a.r;
        DrawColourIcon((a.flags & a.mask) ? a.iconWhenSet : a.iconWhenClear, &r, 0x1);
        return 0;
    }
    if (op == 1) {
        // Waits for the release first, so the flag flips once per click. The flip is an exclusive
        // or: flags 5 with mask 4 become 1, and the next click makes them 5 again. The answer 1 is
        // given even when there is no flag to change.
        platform::WaitButtonRelease();
        if (a.flagsPtr) *a.flagsPtr = static_cast<short>(*a.flagsPtr ^ a.mask);
        return 1;
    }
    return 0;
}

}  // namespace orv
