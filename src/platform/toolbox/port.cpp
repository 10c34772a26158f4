// Regions, the drawing port over a Cairo image surface, and interface fonts through Pango.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>
#include <cairo.h>
#include <cctype>
#include <cmath>
#include <pango/pangocairo.h>

#include "platform/toolbox/internal.h"
#include "platform/toolbox/redraw_when_seen.h"

// Fontconfig, Pango, GLib and Cairo keep caches for the life of the process that leak checkers
// report at exit; the SDL video layer does the same with D-Bus, and Mesa's software driver keeps
// a block it allocates while compiling a display list. Only these libraries are named.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by name and reads one pattern per line. A pattern
    // matches a leak when a frame of its allocation stack lies in that library, so a block that
    // one of our calls had the library allocate is hidden as well.
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libcairo.so\nleak:libharfbuzz.so\nleak:libdbus-1.so\nleak:libX11.so\nleak:libSDL2\n"
           "leak:swrast_dri.so\n";
}

namespace orv::platform {

namespace {
// Before a window's pixels are read: what it held back while nobody saw it is drawn.
void BringUpToDate(Window* owner) {
    // A port without a window has no owner and is left alone. The test for an empty list spares
    // the call when nothing was held back, which matters because PixelAt comes through here for
    // each pixel it reads.
    if (owner != nullptr && !detail::State().staleRedraws.empty()) BringWindowUpToDate(owner);
}
}  // namespace

// Arguments come as left, top, right, bottom, while TbRect is filled as top, left, bottom, right.
// Swapping the two orders compiles without complaint. The ints are narrowed to short, so
// coordinates must lie within -32768 to 32767.
TbRect MakeRect(int left, int top, int right, int bottom) {
    return TbRect{static_cast<short>(top), static_cast<short>(left), static_cast<short>(bottom),
                  static_cast<short>(right)};
}

TbRect SectRects(const TbRect& a, const TbRect& b) {
    TbRect r = MakeRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                        std::min(a.bottom, b.bottom));
    // Rectangles that do not meet give an inverted result: spans 0 to 10 and 20 to 30 make left 20
    // and right 10. Callers get the zero rectangle instead of such leftovers.
    if (r.Empty()) return TbRect{};
    return r;
}

// An empty rectangle adds nothing, so that a zero rectangle does not stretch the union to the
// origin. When both are empty, b comes back as it stands.
TbRect UnionRects(const TbRect& a, const TbRect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return MakeRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom));
}

// ---------------------------------------------------------------------------------------------

namespace {
cairo_rectangle_int_t CR(const TbRect& r) {
    // An inverted rectangle gets zero width or height here, so Cairo takes it as empty and is not
    // handed a negative size.
    return cairo_rectangle_int_t{r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())};
}
}  // namespace

Region::Region() : region_(cairo_region_create()) {}
Region::Region(const TbRect& r) : region_(nullptr) {
    auto c = CR(r);
    region_ = cairo_region_create_rectangle(&c);
}
// A copy has a Cairo region of its own, so changing one Region leaves the other as it was.
Region::Region(const Region& o) : region_(cairo_region_copy(o.region_)) {}
Region& Region::operator=(const Region& o) {
    // Without this test, assigning a region to itself would release region_ and then copy from the
    // released memory.
    if (this != &o) {
        cairo_region_destroy(region_);
        region_ = cairo_region_copy(o.region_);
    }
    return *this;
}
Region::~Region() { cairo_region_destroy(region_); }
void Region::Clear() {
    cairo_region_destroy(region_);
    region_ = cairo_region_create();
}
void Region::SetRect(const TbRect& r) {
    cairo_region_destroy(region_);
    auto c = CR(r);
    region_ = cairo_region_create_rectangle(&c);
}
void Region::Add(const TbRect& r) {
    if (r.Empty()) return;
    auto c = CR(r);
    cairo_region_union_rectangle(region_, &c);
}
void Region::Add(const Region& r) { cairo_region_union(region_, r.region_); }
void Region::Subtract(const TbRect& r) {
    if (r.Empty()) return;
    auto c = CR(r);
    cairo_region_subtract_rectangle(region_, &c);
}
void Region::Intersect(const TbRect& r) {
    // There is no early return for an empty rectangle as in Add and Subtract: intersecting with
    // nothing must leave the region empty.
    auto c = CR(r);
    cairo_region_intersect_rectangle(region_, &c);
}
void Region::Intersect(const Region& r) { cairo_region_intersect(region_, r.region_); }
void Region::Offset(int dh, int dv) { cairo_region_translate(region_, dh, dv); }
bool Region::Empty() const { return cairo_region_is_empty(region_); }
bool Region::Contains(TbPoint p) const { return cairo_region_contains_point(region_, p.h, p.v); }
TbRect Region::Bounds() const {
    cairo_rectangle_int_t c;
    cairo_region_get_extents(region_, &c);
    return MakeRect(c.x, c.y, c.x + c.width, c.y + c.height);
}
// Cairo keeps a region as rectangles that do not overlap, and they are returned in that form. An
// L-shaped region comes back as two or more of them, an empty one as an empty vector.
std::vector<TbRect> Region::Rects() const {
    std::vector<TbRect> out;
    int n = cairo_region_num_rectangles(region_);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(region_, i, &c);
        out.push_back(MakeRect(c.x, c.y, c.x + c.width, c.y + c.height));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Fonts.

namespace {

// Measuring needs a context but no pixels, so one context over a single pixel is made at the first
// call and kept for the life of the process.
cairo_t* MeasureContext() {
    static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    static cairo_t* cr = cairo_create(s);
    return cr;
}

PangoFontDescription* Describe(const std::string& face, double size, short style) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, face.c_str());
    // An absolute size is in device units, not points, so the screen resolution does not alter it.
    // Size 12 becomes 12 * 1024 = 12288 Pango units; sizes below 1 count as 1.
    pango_font_description_set_absolute_size(d, std::max(1.0, size) * PANGO_SCALE);
    if (style & kStyleBold) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
    if (style & kStyleItalic) pango_font_description_set_style(d, PANGO_STYLE_OBLIQUE);
    if (style & kStyleCondensed) pango_font_description_set_stretch(d, PANGO_STRETCH_CONDENSED);
    // Set after condensed, so a style with both bits comes out expanded.
    if (style & kStyleExtended) pango_font_description_set_stretch(d, PANGO_STRETCH_EXPANDED);
    return d;
}

// Layouts are cached per context and font so that repeated text drawing stays cheap.
PangoLayout* LayoutFor(cairo_t* cr, const std::string& face, double size, short style, const std::string& text) {
    // The layout is made anew at each call and belongs to the caller, who releases it with
    // g_object_unref.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* d = Describe(face, size, style);
    // Pango copies the description, so it can be freed at once.
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (style & kStyleUnderline) {
        PangoAttrList* attrs = pango_attr_list_new();
        // The list takes over the underline attribute, and the layout takes its own reference to
        // the list, so the list reference is the one thing to release here. A new attribute spans
        // the whole text.
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    return layout;
}

// Texts that are not valid UTF-8 would be refused by Pango; replace such bytes.
std::string SafeUtf8(const std::string& s) {
    const char* end = nullptr;
    if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), &end)) return s;
    gchar* fixed = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

}  // namespace

double MeasureText(short family, short size, short style, const std::string& text) {
    return MeasureTextInFace(FontFamilyFace(family), size, style, text);
}

double MeasureTextInFace(const std::string& face, double size, short style, const std::string& text) {
    // Empty text has width 0 without the fonts being set up.
    if (text.empty()) return 0;
    detail::EnsureFontsReady();
    PangoLayout* l = LayoutFor(MeasureContext(), face, size, style, SafeUtf8(text));
    PangoRectangle logical;
    // The logical extent is the sum of the advances, so leading and trailing spaces count. The ink
    // extent would leave them out, and text placed after the string would sit too close.
    pango_layout_get_extents(l, nullptr, &logical);
    g_object_unref(l);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

void FontLineMetrics(short family, short size, short style, short* ascent, short* descent, short* leading) {
    detail::EnsureFontsReady();
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    PangoFontDescription* d = Describe(FontFamilyFace(family), size, style);
    PangoFontMetrics* m = pango_context_get_metrics(ctx, d, nullptr);
    // Ascent and descent round up so that no glyph row is cut, the height rounds to the nearest
    // pixel, and leading is what remains. With 11.2, 2.6 and 13.8 pixels these give 12, 3 and 14;
    // 14 - 12 - 3 is -1, so leading becomes 0. Without metrics the ascent is the size and the
    // other two are 0.
    int a = m ? (pango_font_metrics_get_ascent(m) + PANGO_SCALE - 1) / PANGO_SCALE : size;
    int de = m ? (pango_font_metrics_get_descent(m) + PANGO_SCALE - 1) / PANGO_SCALE : 0;
    int h = m ? (pango_font_metrics_get_height(m) + PANGO_SCALE / 2) / PANGO_SCALE : a + de;
    if (m) pango_font_metrics_unref(m);
    pango_font_description_free(d);
    g_object_unref(ctx);
    if (ascent) *ascent = static_cast<short>(a);
    if (descent) *descent = static_cast<short>(de);
    if (leading) *leading = static_cast<short>(std::max(0, h - a - de));
}

void MeasureCharWidths(short family, short size, short style, const char32_t* chars, std::size_t count, int16_t* out) {
    detail::EnsureFontsReady();
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    PangoFontDescription* d = Describe(FontFamilyFace(family), size, style);
    // The font is loaded once and asked for each character on its own. These widths therefore hold
    // no kerning, and unlike a layout this does not turn to another font for a character the font
    // lacks.
    PangoFont* font = pango_font_map_load_font(map, ctx, d);
    // The scaled font belongs to the PangoFont and is not released here; font must stay alive
    // until the loop is done.
    cairo_scaled_font_t* sf = font ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)) : nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = 0;
        char32_t c = chars[i];
        // Control characters, and all characters when no font could be loaded, keep the width 0
        // set above.
        if (!sf || c < 32) continue;
        // g_unichar_to_utf8 writes up to six bytes and no terminator. The zeroed buffer supplies
        // the one that the extents call needs.
        char buf[8] = {};
        g_unichar_to_utf8(static_cast<gunichar>(c), buf);
        cairo_text_extents_t ext;
        cairo_scaled_font_text_extents(sf, buf, &ext);
        out[i] = static_cast<int16_t>(std::lround(ext.x_advance));
    }
    if (font) g_object_unref(font);
    pango_font_description_free(d);
    g_object_unref(ctx);
}

namespace {

std::atomic<bool> gPlainLinesDirectly{true};

// Printable ASCII on one line, without underline: the text a layout would lay out as one
// left-to-right line of shaped runs, with no tabs, breaks or reordering to do.
bool IsPlainLine(short style, const std::string& text) {
    // Underlining is a layout attribute, which DrawPlainLine does not apply.
    if (style & kStyleUnderline) return false;
    // Multi-byte UTF-8 characters consist of bytes from 0x80 up, so any of them sends the text to
    // the layout. This is also why DrawPlainLine can be given the text without SafeUtf8.
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// One text context per thread, brought up to date with the drawing context at each use, and the
// last font description asked for: report pages draw thousands of lines in a few fonts.
struct PlainLineCache {
    PangoContext* context = nullptr;
    PangoFontDescription* font = nullptr;
    std::string face;
    double size = -1;
    short style = -1;
    // Runs when the thread that owns the cache ends.
    ~PlainLineCache() {
        if (font) pango_font_description_free(font);
        if (context) g_object_unref(context);
    }
};

// The line drawn from its shaped runs directly: the same itemising, shaping and glyph drawing a
// one-line layout does, without the layout's line breaking and bookkeeping. The baseline is the
// tallest run's ascent, as the layout's. False when the runs cannot be drawn this way.
bool DrawPlainLine(cairo_t* cr, const std::string& face, double size, short style, double x, double y,
                   const std::string& text) {
    thread_local PlainLineCache cache;
    if (!cache.context) cache.context = pango_cairo_create_context(cr);
    else pango_cairo_update_context(cr, cache.context);
    // Face, size and style together are the key of the cached description. The null test covers a
    // thread's first line.
    if (!cache.font || cache.face != face || cache.size != size || cache.style != style) {
        if (cache.font) pango_font_description_free(cache.font);
        cache.font = Describe(face, size, style);
        cache.face = face;
        cache.size = size;
        cache.style = style;
        // The context keeps its own copy of the description, so it still holds when the next line
        // asks for the same font and this block is passed over.
        pango_context_set_font_description(cache.context, cache.font);
    }
    const int length = static_cast<int>(text.size());
    GList* items = pango_itemize(cache.context, text.data(), 0, length, nullptr, nullptr);
    // Positions are rounded just when the context asks for it, so that the widths agree with those
    // of a layout on the same context.
    PangoShapeFlags flags = pango_context_get_round_glyph_positions(cache.context) ? PANGO_SHAPE_ROUND_POSITIONS
                                                                                  : PANGO_SHAPE_NONE;
    struct Run {
        PangoItem* item;
        PangoGlyphString* glyphs;
        int width;
    };
    std::vector<Run> runs;
    bool ok = true;
    int ascent = 0;
    for (GList* i = items; i; i = i->next) {
        auto* item = static_cast<PangoItem*>(i->data);
        // An odd level means a right-to-left run, which the pen below, moving from left to right,
        // cannot place. The loop goes on even so, in order that each glyph string gets into runs
        // and is freed at the end.
        if (item->analysis.level % 2 != 0 || !item->analysis.font) ok = false;
        PangoGlyphString* glyphs = pango_glyph_string_new();
        // The whole text goes along with the run, since shaping may depend on the characters
        // either side of it.
        pango_shape_with_flags(text.data() + item->offset, item->length, text.data(), length, &item->analysis, glyphs,
                               flags);
        PangoRectangle logical;
        pango_glyph_string_extents(glyphs, item->analysis.font, nullptr, &logical);
        // Extents are measured from the baseline with y pointing down, so the top is negative.
        // Runs with y of -11264 and -12288 give an ascent of 12288 units, or 12 pixels.
        ascent = std::max(ascent, -logical.y);
        runs.push_back(Run{item, glyphs, logical.width});
    }
    // Nothing has been drawn before this point. When the answer is false, DrawTextAt can draw the
    // whole text with a layout without doubling any of it.
    if (ok) {
        const double baseline = static_cast<double>(ascent) / PANGO_SCALE;
        // Where the layout puts its line: the layout's top at y - baseline, the line's baseline
        // at that top plus the ascent in text units.
        const double top = y - baseline;
        double pen = 0;
        for (const Run& r : runs) {
            // The pen is kept in Pango units and divided at each use. Runs 5120 and 3072 units
            // wide start at x and x + 5, and the pen ends at 8192 units, 8 pixels on.
            cairo_move_to(cr, x + pen / PANGO_SCALE, top + static_cast<double>(ascent) / PANGO_SCALE);
            // With its text, so that a document keeps the characters behind ligatures.
            PangoGlyphItem run{};
            run.item = r.item;
            run.glyphs = r.glyphs;
            pango_cairo_show_glyph_item(cr, text.c_str(), &run);
            pen += r.width;
        }
    }
    // The glyph strings are not part of the items, so both are freed, whether or not the line was
    // drawn.
    for (const Run& r : runs) pango_glyph_string_free(r.glyphs);
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
    return ok;
}

}  // namespace

// When off, DrawTextAt sends all text through a layout. The flag guards no other data, which is
// why a relaxed read of it is enough.
void DrawPlainTextLinesDirectly(bool on) { gPlainLinesDirectly.store(on); }

void DrawTextAt(cairo_t* cr, const std::string& face, double size, short style, double x, double y,
                const std::string& text) {
    if (text.empty()) return;
    detail::EnsureFontsReady();
    // The tests run from cheap to costly, and the last one does the drawing. Only when it succeeds
    // is the work finished; in the other cases the layout below takes over.
    if (gPlainLinesDirectly.load(std::memory_order_relaxed) && IsPlainLine(style, text) &&
        DrawPlainLine(cr, face, size, style, x, y, text))
        return;
    PangoLayout* l = LayoutFor(cr, face, size, style, SafeUtf8(text));
    double baseline = static_cast<double>(pango_layout_get_baseline(l)) / PANGO_SCALE;
    // The caller gives the baseline, but Cairo shows a layout from its top edge. With y at 100 and
    // a baseline 12 pixels below the top, the layout starts at 88.
    cairo_move_to(cr, x, y - baseline);
    pango_cairo_show_layout(cr, l);
    g_object_unref(l);
}

// ---------------------------------------------------------------------------------------------
// Port.

Port::Port(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height)) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    cr_ = cairo_create(surface_);
    // This holds for cr_ alone, so rectangles and lines get hard edges. BeginVector makes a
    // context with Cairo's default antialiasing, and that is what smooths text and rounded
    // corners.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    ResetClip();
}

Port::Port(cairo_surface_t* surface, int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)) {
    // The port takes a reference of its own, which the destructor gives back; the caller keeps
    // theirs. Unlike the other constructor, this one does not paint the surface white, so what it
    // holds stays.
    surface_ = cairo_surface_reference(surface);
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    ResetClip();
}

Port::~Port() {
    // Still set when a BeginVector was not followed by EndVector.
    if (vector_) cairo_destroy(vector_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Port::Resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == width_ && height == height_) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The old picture is laid at the top left over white, so enlarging adds white at the right and
    // bottom, and shrinking cuts off there. This must come before the old surface is released.
    // clip_ is not touched, so drawing remains bounded by the region set earlier.
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    surface_ = s;
    cr_ = cr;
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    width_ = width;
    height_ = height;
}

void Port::ApplyClip(cairo_t* cr) const {
    // Cairo can only narrow a clip, so the old one is dropped before clip_ is applied. An empty
    // region leaves an empty path, and nothing is drawn. cairo_rectangle adds to the current path,
    // so callers must apply the clip before they build the path they want to draw.
    cairo_reset_clip(cr);
    for (const auto& r : clip_.Rects()) cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    cairo_clip(cr);
}

static void SetRGB(cairo_t* cr, uint32_t rgb) {
    // The colour is 0xRRGGBB: 0x3366CC has channels 51, 102 and 204, which become 0.2, 0.4 and
    // 0.8.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// A closed path round the box with corners of `radius`, at most half the shorter side.
static void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, int radius) {
    // A box of 40 by 10 with radius 8 gets 5, since larger arcs would cross each other. The new
    // subpath keeps the first arc from being joined by a line to an earlier point.
    double rad = std::min<double>(radius, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - rad, y + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr, x + w - rad, y + h - rad, rad, 0, M_PI / 2);
    cairo_arc(cr, x + rad, y + h - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr, x + rad, y + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Port::SetSourcePattern(cairo_t* cr, uint32_t rgb) const {
    if (pattern_ == PenPattern::kBlack) { SetRGB(cr, rgb); return; }
    if (pattern_ == PenPattern::kWhite) { SetRGB(cr, back_); return; }
    // An 8x8 dither of the colour over the background.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
    cairo_t* t = cairo_create(tile);
    SetRGB(t, back_);
    cairo_paint(t);
    SetRGB(t, rgb);
    // The number of the tile's four pixels that take the colour; the rest stay background. The
    // first two in px lie on a diagonal, so gray is a checkerboard of single pixels.
    int on = pattern_ == PenPattern::kGray ? 2 : (pattern_ == PenPattern::kDarkGray ? 3 : 1);
    const int px[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    for (int i = 0; i < on; ++i) { cairo_rectangle(t, px[i][0], px[i][1], 1, 1); }
    cairo_fill(t);
    cairo_destroy(t);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    // The tile repeats from the port's origin, not from the shape being filled, so neighbouring
    // fills join without a seam. Nearest filtering keeps the two colours from blending.
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_surface_destroy(tile);
}

void Port::FillRect(const TbRect& r, uint32_t rgb) {
    if (r.Empty()) return;
    // A sign that pixels may have changed, not a count of calls: DrawString raises it once itself
    // and once more through BeginVector.
    ++draws_;
    ApplyClip(cr_);
    SetRGB(cr_, rgb);
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    cairo_fill(cr_);
}

void Port::PaintRect(const TbRect& r) {
    if (r.Empty()) return;
    ++draws_;
    ApplyClip(cr_);
    // Here the pen pattern counts, whereas FillRect lays down its colour solid.
    SetSourcePattern(cr_, fore_);
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    cairo_fill(cr_);
}

void Port::EraseRect(const TbRect& r) { FillRect(r, back_); }

void Port::FrameRectColour(const TbRect& r, uint32_t rgb) {
    if (r.Empty()) return;
    ++draws_;
    ApplyClip(cr_);
    SetRGB(cr_, rgb);
    // The bars lie inside the rectangle. A pen larger than the rectangle is cut to its size: a pen
    // of 6 by 6 on a box 10 wide and 4 high gives w = 6 and h = 4.
    int w = std::min(penW_, r.Width()), h = std::min(penH_, r.Height());
    cairo_rectangle(cr_, r.left, r.top, r.Width(), h);
    cairo_rectangle(cr_, r.left, r.bottom - h, r.Width(), h);
    cairo_rectangle(cr_, r.left, r.top, w, r.Height());
    cairo_rectangle(cr_, r.right - w, r.top, w, r.Height());
    cairo_fill(cr_);
}

void Port::FrameRect(const TbRect& r) { FrameRectColour(r, fore_); }

void Port::InvertRect(const TbRect& r) {
    if (r.Empty()) return;
    ++draws_;
    ApplyClip(cr_);
    // The difference from white turns each channel into 255 minus itself, so 0x3366CC becomes
    // 0xCC9933 and a second call brings it back. cr_ lives on between calls, so the normal
    // operator must be restored afterwards.
    cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    cairo_fill(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
}

void Port::ScrollRect(const TbRect& r, int dh, int dv) {
    TbRect c = SectRects(r, Bounds());
    if (c.Empty() || (dh == 0 && dv == 0)) return;
    // With a shift as large as the rectangle no pixel stays inside it, so nothing is moved. In a
    // smaller shift the strip left behind keeps its old pixels, and redrawing it is up to the
    // caller.
    if (std::abs(dh) >= c.Width() || std::abs(dv) >= c.Height()) return;
    ++draws_;
    // Cairo must finish pending drawing before the bytes are touched directly, and must be told
    // afterwards that they changed. The move goes by the rectangle and the port's bounds; clip_
    // has no part in it.
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    int width = c.Width() - std::abs(dh);
    // With c from 0 to 10 and dh = 3, seven columns move from 0 to 3; with dh = -3 they move from
    // 3 to 0.
    int srcLeft = dh >= 0 ? c.left : c.left - dh;
    int dstLeft = dh >= 0 ? c.left + dh : c.left;
    int rows = c.Height() - std::abs(dv);
    for (int i = 0; i < rows; ++i) {
        // Walk away from the destination so no source row is overwritten before it moves.
        int k = dv > 0 ? rows - 1 - i : i;
        // For a height of 10 and dv = 2, row 7 goes to 9 first and row 0 to 2 last. With dv = -2,
        // row 2 goes to 0 first. In a purely sideways move source and destination share a row and
        // overlap, hence memmove.
        int srcV = (dv >= 0 ? c.top : c.top - dv) + k;
        int dstV = srcV + dv;
        std::memmove(data + dstV * stride + dstLeft * 4, data + srcV * stride + srcLeft * 4,
                     static_cast<std::size_t>(width) * 4);
    }
    cairo_surface_mark_dirty(surface_);
}

void Port::HiliteRect(const TbRect& r) {
    TbRect c = SectRects(r, Bounds());
    if (c.Empty()) return;
    ++draws_;
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (int v = c.top; v < c.bottom; ++v) {
        auto* row = reinterpret_cast<uint32_t*>(data + v * stride);
        for (int h = c.left; h < c.right; ++h) {
            // Writing to the bytes bypasses Cairo's clip, so clip_ has to be asked for each pixel.
            if (!clip_.Contains(TbPoint{static_cast<short>(v), static_cast<short>(h)})) continue;
            // The top byte of an RGB24 pixel has no meaning and is masked off. Only exact matches
            // of the two colours are swapped, so text in other colours stays readable, and a
            // second call with the same colours undoes the first.
            uint32_t px = row[h] & 0xFFFFFF;
            if (px == back_) row[h] = 0xFF000000u | hilite_;
            else if (px == hilite_) row[h] = 0xFF000000u | back_;
        }
    }
    cairo_surface_mark_dirty(surface_);
}

void Port::FrameRoundRect(const TbRect& r, int radius) {
    if (r.Empty()) return;
    cairo_t* cr = BeginVector();
    SetRGB(cr, fore_);
    // On pixel centres, so the one-pixel line covers whole pixels inside the rectangle.
    RoundRectPath(cr, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1, radius);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    EndVector();
}

void Port::PaintRoundRect(const TbRect& r, int radius) {
    if (r.Empty()) return;
    cairo_t* cr = BeginVector();
    SetRGB(cr, fore_);
    // A fill covers the area between its edges, so whole coordinates are right here, without the
    // half pixel that the stroke in FrameRoundRect needs.
    RoundRectPath(cr, r.left, r.top, r.Width(), r.Height(), radius);
    cairo_fill(cr);
    EndVector();
}

void Port::Line(int h1, int v1, int h2, int v2, uint32_t rgb) {
    ++draws_;
    ApplyClip(cr_);
    SetRGB(cr_, rgb);
    // Every pixel of the line, both end points included, as the pen draws it.
    int dh = std::abs(h2 - h1), dv = -std::abs(v2 - v1);
    int sh = h1 < h2 ? 1 : -1, sv = v1 < v2 ? 1 : -1, err = dh + dv;
    // A straight line is one rectangle. From (2, 5) to (8, 5) with a pen of one pixel it starts at
    // 2 and is 7 wide, so the last pixel is included. A thicker pen extends to the right and
    // downwards.
    if (h1 == h2 || v1 == v2) {
        cairo_rectangle(cr_, std::min(h1, h2), std::min(v1, v2), std::abs(h2 - h1) + penW_, std::abs(v2 - v1) + penH_);
    } else {
        for (int guard = 0; guard < 100000; ++guard) {
            cairo_rectangle(cr_, h1, v1, penW_, penH_);
            if (h1 == h2 && v1 == v2) break;
            // err decides which way to step. From (0, 0) to (3, 1), dh is 3, dv is -1 and err
            // starts at 2; the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
            int e2 = 2 * err;
            if (e2 >= dv) { err += dv; h1 += sh; }
            if (e2 <= dh) { err += dh; v1 += sv; }
        }
    }
    // The pen marks form one path and are filled together, so places where they overlap are
    // painted once.
    cairo_fill(cr_);
}

void Port::LineTo(int h, int v) {
    // Lines are solid: the gray patterns draw in the foreground colour, and just the white pattern
    // changes it.
    Line(pen_.h, pen_.v, h, v, pattern_ == PenPattern::kWhite ? back_ : fore_);
    MoveTo(h, v);
}

// The new clip takes effect at the next ApplyClip. A context already handed out by BeginVector
// keeps the clip it started with.
void Port::SetClipRect(const TbRect& r) { clip_.SetRect(r); }
void Port::SetClip(const Region& r) { clip_ = r; }

void Port::DrawString(const std::string& text) {
    if (text.empty()) return;
    ++draws_;
    std::string face = FontFamilyFace(family_);
    double w = MeasureText(family_, size_, style_, text);
    cairo_t* cr = BeginVector();
    if (mode_ == kTextCopy) {
        SetRGB(cr, back_);
        // The box behind copied text is estimated from the size: size 10 with the baseline at 100
        // covers 90 to 103.
        cairo_rectangle(cr, pen_.h, pen_.v - size_, w, size_ * 1.3);
        cairo_fill(cr);
    }
    // White under the difference operator inverts what lies below the glyphs. The operator goes
    // away with this context in EndVector and need not be set back.
    if (mode_ == kTextXor) cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    SetRGB(cr, mode_ == kTextXor ? 0xFFFFFF : (mode_ == kTextBic ? back_ : fore_));
    DrawTextAt(cr, face, size_, style_, pen_.h, pen_.v, text);
    EndVector();
    // The pen moves on by the rounded width, the same figure StringWidth returns, so the next
    // string continues where this one ended.
    pen_.h = static_cast<short>(pen_.h + std::lround(w));
}

int Port::StringWidth(const std::string& text) const {
    return static_cast<int>(std::lround(MeasureText(family_, size_, style_, text)));
}

bool Port::DrawPicture(short id, const TbRect& dst) {
    const PictureResource* p = FindPicture(id);
    // An unknown id draws nothing and leaves draws_ as it was.
    if (!p) return false;
    ++draws_;
    ApplyClip(cr_);
    detail::RenderPicture(cr_, *p, dst);
    return true;
}

bool Port::DrawIcon(short id, const TbRect& dst) {
    const PictureResource* p = FindIcon(id);
    if (!p) return false;
    ++draws_;
    ApplyClip(cr_);
    detail::RenderPicture(cr_, *p, dst);
    return true;
}

void Port::CopyFrom(const Port& src, const TbRect& s, const TbRect& d) {
    if (s.Empty() || d.Empty()) return;
    // The source's window may still hold back drawing; copying first would take stale pixels.
    BringUpToDate(src.Owner());
    ++draws_;
    cairo_surface_flush(src.surface_);
    ApplyClip(cr_);
    cairo_save(cr_);
    cairo_rectangle(cr_, d.left, d.top, d.Width(), d.Height());
    cairo_clip(cr_);
    cairo_translate(cr_, d.left, d.top);
    cairo_scale(cr_, static_cast<double>(d.Width()) / s.Width(), static_cast<double>(d.Height()) / s.Height());
    // The source is shifted so that its corner s lands on the corner of d. With s at (10, 10), 10
    // wide, and d at (100, 50), 20 wide, the scale is 2 and source column 15 lands on 110. The
    // clip to d is needed because cairo_paint fills all it may reach.
    cairo_set_source_surface(cr_, src.surface_, -s.left, -s.top);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void Port::DrawPixels32(const uint8_t* pixels, int width, int height, int rowBytes, const TbRect& d) {
    if (pixels == nullptr || width <= 0 || height <= 0 || d.Empty() || rowBytes < width * 4) return;
    // Rows must be exactly as long as Cairo lays them out, for instance 400 bytes for 100 pixels.
    // Any other layout is passed over without drawing.
    if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width) != rowBytes) return;
    ++draws_;
    cairo_surface_t* image = cairo_image_surface_create_for_data(const_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24,
                                                                 width, height, rowBytes);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return;
    }
    ApplyClip(cr_);
    cairo_save(cr_);
    cairo_rectangle(cr_, d.left, d.top, d.Width(), d.Height());
    cairo_clip(cr_);
    cairo_translate(cr_, d.left, d.top);
    if (d.Width() != width || d.Height() != height)
        cairo_scale(cr_, static_cast<double>(d.Width()) / width, static_cast<double>(d.Height()) / height);
    cairo_set_source_surface(cr_, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_FAST);
    // The operator, the scale and the source are all set after cairo_save. Restoring therefore
    // also lets go of the image, so cr_ does not keep hold of the caller's pixels, which are
    // borrowed and not copied.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(image);
}

uint8_t* Port::PixelsForWriting() {
    // Pair this with PixelsWritten once the bytes are changed, or Cairo may go on using what it
    // knew of the old ones. Writes through this pointer are not clipped, and held-back drawing is
    // not brought up to date first.
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

void Port::PixelsWritten(const TbRect& r) {
    ++draws_;
    cairo_surface_mark_dirty_rectangle(surface_, r.left, r.top, r.Width(), r.Height());
}

cairo_t* Port::BeginVector() {
    // One vector context exists at a time, and the port owns it. The pointer returned stops being
    // valid at the next BeginVector or at EndVector, so callers must not destroy it or keep it.
    if (vector_) cairo_destroy(vector_);
    vector_ = cairo_create(surface_);
    ApplyClip(vector_);
    ++draws_;
    return vector_;
}

void Port::EndVector() {
    if (vector_) {
        cairo_destroy(vector_);
        vector_ = nullptr;
    }
}

uint32_t Port::PixelAt(int h, int v) const {
    // Points outside the port read as 0, which is also the value of black.
    if (h < 0 || v < 0 || h >= width_ || v >= height_) return 0;
    BringUpToDate(owner_);
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    if (!data) return 0;  // not an image (a PDF page)
    int stride = cairo_image_surface_get_stride(surface_);
    return reinterpret_cast<const uint32_t*>(data + v * stride)[h] & 0xFFFFFF;
}

bool Port::SavePng(const std::string& path) const {
    BringUpToDate(owner_);
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

const unsigned char* Port::Data() const {
    // The pointer belongs to the surface, so a Resize to another size makes it invalid; Stride
    // must be read again then too.
    BringUpToDate(owner_);
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}
int Port::Stride() const { return cairo_image_surface_get_stride(surface_); }

namespace detail {

void RenderPicture(cairo_t* cr, const PictureResource& p, const TbRect& dst) {
    cairo_save(cr);
    // Commands are in the picture's own coordinates, and the clip is set before scaling, so
    // nothing a picture draws can leave dst.
    cairo_rectangle(cr, dst.left, dst.top, dst.Width(), dst.Height());
    cairo_clip(cr);
    cairo_translate(cr, dst.left, dst.top);
    if (dst.Width() != p.width || dst.Height() != p.height)
        cairo_scale(cr, static_cast<double>(dst.Width()) / p.width, static_cast<double>(dst.Height()) / p.height);
    for (const auto& c : p.commands) {
        SetRGB(cr, c.rgb);
        switch (c.op) {
            case PictureCommand::kFill:
                cairo_rectangle(cr, c.r.left, c.r.top, c.r.Width(), c.r.Height());
                cairo_fill(cr);
                break;
            case PictureCommand::kFrame:
                cairo_rectangle(cr, c.r.left, c.r.top, c.r.Width(), 1);
                cairo_rectangle(cr, c.r.left, c.r.bottom - 1, c.r.Width(), 1);
                cairo_rectangle(cr, c.r.left, c.r.top, 1, c.r.Height());
                cairo_rectangle(cr, c.r.right - 1, c.r.top, 1, c.r.Height());
                cairo_fill(cr);
                break;
            case PictureCommand::kOval:
                // A unit circle under this scale becomes the oval. Restoring before the fill is
                // possible because Cairo's path is not part of the saved state.
                cairo_save(cr);
                cairo_translate(cr, c.r.left + c.r.Width() / 2.0, c.r.top + c.r.Height() / 2.0);
                cairo_scale(cr, c.r.Width() / 2.0, c.r.Height() / 2.0);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
                cairo_fill(cr);
                break;
            case PictureCommand::kLine:
                // Half a unit puts the line on pixel centres when the picture is drawn at its own
                // size.
                cairo_move_to(cr, c.r.left + 0.5, c.r.top + 0.5);
                cairo_line_to(cr, c.r.right + 0.5, c.r.bottom + 0.5);
                cairo_set_line_width(cr, 1);
                cairo_stroke(cr);
                break;
            case PictureCommand::kText:
                // The top of the rectangle serves as the text's baseline, since that is what
                // DrawTextAt takes as y.
                DrawTextAt(cr, "DejaVu Sans", c.size, 0, c.r.left, c.r.top, c.text);
                break;
        }
    }
    cairo_restore(cr);
}

}  // namespace detail
namespace draw {
void SetSourceRGBA(cairo_t* cr, double red, double green, double blue, double alpha) {
    cairo_set_source_rgba(cr, red, green, blue, alpha);
}
void SetLineWidth(cairo_t* cr, double width) { cairo_set_line_width(cr, width); }
void Rectangle(cairo_t* cr, double x, double y, double width, double height) { cairo_rectangle(cr, x, y, width, height); }
void NewSubPath(cairo_t* cr) { cairo_new_sub_path(cr); }
void Arc(cairo_t* cr, double xc, double yc, double radius, double angle1, double angle2) {
    cairo_arc(cr, xc, yc, radius, angle1, angle2);
}
void MoveTo(cairo_t* cr, double x, double y) { cairo_move_to(cr, x, y); }
void LineTo(cairo_t* cr, double x, double y) { cairo_line_to(cr, x, y); }
void ClosePath(cairo_t* cr) { cairo_close_path(cr); }
// As in Cairo itself, Fill, Stroke and Clip use up the current path, so it must be built again for
// a second operation.
void Fill(cairo_t* cr) { cairo_fill(cr); }
void Stroke(cairo_t* cr) { cairo_stroke(cr); }
void Clip(cairo_t* cr) { cairo_clip(cr); }
// On a context from BeginVector this also drops the port's own clip. To take back a temporary
// clip, put it between Save and Restore.
void ResetClip(cairo_t* cr) { cairo_reset_clip(cr); }
void Save(cairo_t* cr) { cairo_save(cr); }
void Restore(cairo_t* cr) { cairo_restore(cr); }
void Translate(cairo_t* cr, double x, double y) { cairo_translate(cr, x, y); }
void Scale(cairo_t* cr, double sx, double sy) { cairo_scale(cr, sx, sy); }
bool CurrentPoint(cairo_t* cr, double* x, double* y) {
    // Without a current point, x and y are left untouched, so callers must look at the result
    // before using them.
    if (!cairo_has_current_point(cr)) return false;
    cairo_get_current_point(cr, x, y);
    return true;
}
void NewPath(cairo_t* cr) { cairo_new_path(cr); }
}  // namespace draw

}  // namespace orv::platform
