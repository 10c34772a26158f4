// The window toolbox: windows placed in global screen coordinates with an update region, dialog
// templates with numbered items, a drawing port drawn with Cairo, text through Pango/fontconfig,
// an input event queue with polled mouse state for tracking loops, timers, cursors, a menu model
// with a drawn menu bar and pop-up menus, scroll bars, a one-line edit field, nested modal loops
// and in-application drags.
//
// Two backends sit behind this one interface, chosen by a setting at start:
//  - offscreen: every window is a Cairo image surface; input comes from a scripted timeline of
//    positions, buttons, keys and ticks that is replayed deterministically (tests, headless runs);
//  - sdl: the same surfaces shown in real windows on an X11 display, input read from SDL.
//
// Everything here runs on the main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;

namespace orv::platform {

// ---------------------------------------------------------------------------------------------
// Geometry: points are (vertical, horizontal); rectangles top, left, bottom, right, y downward.

struct TbPoint {
    short v = 0;
    short h = 0;
};

struct TbRect {
    short top = 0;
    short left = 0;
    short bottom = 0;
    short right = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(TbPoint p) const { return p.h >= left && p.h < right && p.v >= top && p.v < bottom; }
    void Offset(int dh, int dv) {
        left = static_cast<short>(left + dh);
        right = static_cast<short>(right + dh);
        top = static_cast<short>(top + dv);
        bottom = static_cast<short>(bottom + dv);
    }
    void Inset(int dh, int dv) {
        left = static_cast<short>(left + dh);
        right = static_cast<short>(right - dh);
        top = static_cast<short>(top + dv);
        bottom = static_cast<short>(bottom - dv);
    }
    bool operator==(const TbRect&) const = default;
};

TbRect MakeRect(int left, int top, int right, int bottom);
TbRect SectRects(const TbRect& a, const TbRect& b);  // empty (all zero) when they do not meet
TbRect UnionRects(const TbRect& a, const TbRect& b);

// A set of pixels made of rectangles (update regions, clip regions).
class Region {
public:
    Region();
    explicit Region(const TbRect& r);
    Region(const Region& other);
    Region& operator=(const Region& other);
    ~Region();
    void Clear();
    void SetRect(const TbRect& r);
    void Add(const TbRect& r);
    void Add(const Region& r);
    void Subtract(const TbRect& r);
    void Intersect(const TbRect& r);
    void Intersect(const Region& r);
    void Offset(int dh, int dv);
    bool Empty() const;
    bool Contains(TbPoint p) const;
    TbRect Bounds() const;
    std::vector<TbRect> Rects() const;
    cairo_region_t* raw() const { return region_; }

private:
    cairo_region_t* region_;
};

// ---------------------------------------------------------------------------------------------
// Events.

enum TbEventKind : short {
    kEvNull = 0,
    kEvMouseDown = 1,
    kEvMouseUp = 2,
    kEvKeyDown = 3,
    kEvKeyUp = 4,
    kEvAutoKey = 5,
    kEvUpdate = 6,
    kEvActivate = 8,
    kEvMouseMoved = 15,
    kEvMouseWheel = 16,  // message: the wheel's steps as a signed number (positive away from the user)
    kEvQuit = 20,        // the application was asked to quit (window manager, signal, time limit)
    kEvCloseRequest = 21, // the window manager's close button of a window (message: the window)
    kEvResume = 22,       // the application became the active one (one of its windows has the focus)
    kEvSuspend = 23       // another application became the active one
};

// Modifier bits of an event and of the polled keyboard state.
enum : uint16_t {
    kModButtonUp = 0x80,  // set while the mouse button is up
    kModCommand = 0x100,
    kModShift = 0x200,
    kModCapsLock = 0x400,
    kModOption = 0x800,
    kModControl = 0x1000
};

// Character codes of the special keys in key events (low byte of the message).
enum : uint8_t {
    kChEnter = 3,
    kChBackspace = 8,
    kChTab = 9,
    kChReturn = 13,
    kChEscape = 27,
    kChLeft = 28,
    kChRight = 29,
    kChUp = 30,
    kChDown = 31,
    kChDelete = 127
};

class Window;

// Key codes in key events name the key's position, whatever the keyboard layout: the numbering
// the program's key tables use (the key-patch keys: "1" is 18, "Q" 12, "A" 0, "Z" 6; space 49,
// Return 36, Escape 53, keypad 0 82). The code of the key that types `ch` on a US keyboard
// (letters in either case); 0xFF when no key types it.
uint8_t KeyCodeForCharacter(uint8_t ch);
constexpr uint8_t kNoKeyCode = 0xFF;

struct TbEvent {
    short what = kEvNull;
    std::uintptr_t message = 0;  // keys: character in the low byte, key code in the next; update
                                 // and activate: the window (see EventWindow)
    uint32_t when = 0;           // ticks (1/60 s)
    TbPoint where;               // global coordinates
    uint16_t modifiers = 0;
};

// Called with true when the application becomes the active one and false when another one does,
// from whichever event wait takes the event (the main loop, a modal dialog, a tracking loop),
// before the event is handed on. Empty: nothing is called.
void SetApplicationActivationHandler(std::function<void(bool active)> handler);

// The steps of a wheel event (positive: turned away from the user, scrolling up).
inline long WheelDelta(const TbEvent& e) { return static_cast<long>(static_cast<std::intptr_t>(e.message)); }

Window* EventWindow(const TbEvent& e);
std::uintptr_t WindowMessage(Window* w);

// ---------------------------------------------------------------------------------------------
// Drawing port: a Cairo image surface with QuickDraw-like pen, colours, clip and text state.
// All coordinates are local to the port; pixels are exact (no anti-aliasing) except for the
// vector context and text.

enum class PenPattern : uint8_t { kBlack, kGray, kLightGray, kDarkGray, kWhite };

enum TextMode : short { kTextOr = 1, kTextCopy = 0, kTextXor = 2, kTextBic = 3 };

// Text style bits.
enum : short { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleCondensed = 32, kStyleExtended = 64 };

class Port {
public:
    Port(int width, int height);
    // A port drawing into another surface (a PDF page, say), which it keeps a reference to;
    // nothing is painted first. Pixel read-back answers 0 on surfaces that are not images.
    Port(cairo_surface_t* surface, int width, int height);
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    TbRect Bounds() const { return MakeRect(0, 0, width_, height_); }
    void Resize(int width, int height);  // keeps the pixels that still fit; new area is white

    // Colours are 0xRRGGBB.
    void SetForeColour(uint32_t rgb) { fore_ = rgb & 0xFFFFFF; }
    void SetBackColour(uint32_t rgb) { back_ = rgb & 0xFFFFFF; }
    uint32_t ForeColour() const { return fore_; }
    uint32_t BackColour() const { return back_; }
    void SetHiliteColour(uint32_t rgb) { hilite_ = rgb & 0xFFFFFF; }
    uint32_t HiliteColour() const { return hilite_; }
    void SetPenPattern(PenPattern p) { pattern_ = p; }
    PenPattern GetPenPattern() const { return pattern_; }
    void SetPenSize(int w, int h) { penW_ = w; penH_ = h; }
    void MoveTo(int h, int v) { pen_ = {static_cast<short>(v), static_cast<short>(h)}; }
    TbPoint Pen() const { return pen_; }
    void LineTo(int h, int v);   // in the fore colour with the pen pattern; both end points drawn
    void Line(int h1, int v1, int h2, int v2, uint32_t rgb);

    void FillRect(const TbRect& r, uint32_t rgb);    // exact pixels, through the clip
    void PaintRect(const TbRect& r);                 // fore colour, pen pattern
    void EraseRect(const TbRect& r);                 // back colour
    void FrameRect(const TbRect& r);                 // 1-pixel (pen size) frame inside r
    void FrameRectColour(const TbRect& r, uint32_t rgb);
    void InvertRect(const TbRect& r);                // every pixel's colour inverted
    // Moves the pixels inside r by (dh, dv); what moves out of r is lost, what is uncovered keeps
    // its old pixels until redrawn. Ignores the clip.
    void ScrollRect(const TbRect& r, int dh, int dv);
    void HiliteRect(const TbRect& r);                // swaps back colour and hilite colour
    void FrameRoundRect(const TbRect& r, int radius);
    void PaintRoundRect(const TbRect& r, int radius);

    // Clip: the drawing is clipped to this region intersected with the port bounds.
    void SetClipRect(const TbRect& r);
    void SetClip(const Region& r);
    const Region& Clip() const { return clip_; }
    void ResetClip() { SetClipRect(MakeRect(-32000, -32000, 32000, 32000)); }

    // Text state.
    void SetTextFamily(short family) { family_ = family; }
    void SetTextSize(short size) { size_ = size; }
    void SetTextStyle(short style) { style_ = style; }
    void SetTextMode(short mode) { mode_ = mode; }
    short TextFamily() const { return family_; }
    short TextSize() const { return size_; }
    short TextStyle() const { return style_; }
    short TextModeValue() const { return mode_; }
    // Draws UTF-8 text with its baseline starting at the pen and advances the pen.
    void DrawString(const std::string& text);
    int StringWidth(const std::string& text) const;

    // Resources drawn into a rectangle (scaled to it). False when the resource does not exist.
    bool DrawPicture(short id, const TbRect& dst);
    bool DrawIcon(short id, const TbRect& dst);
    void CopyFrom(const Port& src, const TbRect& srcRect, const TbRect& dstRect);
    // 32-bit pixels (B, G, R, unused in memory: the port's own layout) drawn scaled into dst.
    // rowBytes must be the port layout's stride for the width (width x 4).
    void DrawPixels32(const uint8_t* pixels, int width, int height, int rowBytes, const TbRect& dst);
    // Direct writing of the port's pixels (4 bytes a pixel in the layout above, Stride() a row):
    // the memory to write into, and the report of the rectangle written (which counts as drawn).
    uint8_t* PixelsForWriting();
    void PixelsWritten(const TbRect& r);

    // A vector drawing context with the port's clip applied; anti-aliased. End it with
    // EndVector. Coordinates are those of the port unless the caller transforms them.
    cairo_t* BeginVector();
    void EndVector();

    // Reading pixels back (tests, screenshots) and writing them out.
    uint32_t PixelAt(int h, int v) const;  // 0xRRGGBB; 0 outside
    bool SavePng(const std::string& path) const;
    cairo_surface_t* Surface() const { return surface_; }
    const unsigned char* Data() const;
    int Stride() const;

    // The owning window, if any.
    Window* Owner() const { return owner_; }
    void SetOwner(Window* w) { owner_ = w; }

    // Number of drawing calls made into this port (tests use it to see that something drew).
    uint64_t DrawCount() const { return draws_; }

private:
    void ApplyClip(cairo_t* cr) const;
    void SetSourcePattern(cairo_t* cr, uint32_t rgb) const;
    int width_, height_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    cairo_t* vector_ = nullptr;
    uint32_t fore_ = 0x000000, back_ = 0xFFFFFF, hilite_ = 0x99CCFF;
    PenPattern pattern_ = PenPattern::kBlack;
    int penW_ = 1, penH_ = 1;
    TbPoint pen_;
    Region clip_;
    short family_ = 0, size_ = 12, style_ = 0, mode_ = kTextOr;
    Window* owner_ = nullptr;
    uint64_t draws_ = 0;
};

// The current port of all drawing calls; never null after InitToolbox (a 1x1 scratch port).
void SetCurrentPort(Port* p);
Port* CurrentPort();
// Drawing off the main thread (a report's PDF pages on a worker) goes to a port of the thread's
// own: while a scope is held, CurrentPort, SetCurrentPort and PortSaver on that thread work on
// the thread's port (SetCurrentPort(nullptr) returns to the scope's), and the windows' current
// port, which the main thread draws with, is left alone.
class ThreadPortScope {
public:
    explicit ThreadPortScope(Port* p);
    ~ThreadPortScope();
    ThreadPortScope(const ThreadPortScope&) = delete;
    ThreadPortScope& operator=(const ThreadPortScope&) = delete;

private:
    bool savedOwn_;
    Port* savedPort_;
    Port* savedBase_;
};
// Keeps and restores the current port around a block.
class PortSaver {
public:
    PortSaver() : saved_(CurrentPort()) {}
    ~PortSaver() { SetCurrentPort(saved_); }
    PortSaver(const PortSaver&) = delete;
    PortSaver& operator=(const PortSaver&) = delete;

private:
    Port* saved_;
};

// ---------------------------------------------------------------------------------------------
// Fonts: the classic family names of the interface ("helvetica", "geneva", "monaco", ...) and the
// PostScript names of the font table ("HelveticaNeue-Bold") map to installed faces through the
// program's fontconfig file (resources/fonts/orvanetz-fonts.conf), which this process loads before
// its first font work; nothing is installed in the user's or the system's configuration.
// Family ids are ours, from 1; 0 is "not found".

// The file to load instead of the one found beside the program (ORVANETZ_RESOURCES, or a
// "resources" folder next to or above the program); only before the first font work.
void SetFontConfigurationFile(const std::string& path);
// The file in use; empty when none was found or it did not load (the system's rules apply).
std::string FontConfigurationFile();

// A name as a fontconfig pattern: "Futura-CondensedExtraBold" is "Futura:condensed:extrabold",
// "Helvetica Neue UltraLight" is "Helvetica Neue:extralight".
std::string FontPatternForName(const std::string& name);
struct FontMatch {
    std::string pattern;  // what was matched (FontPatternForName)
    std::string face;     // family of the face fontconfig gives
    std::string style;    // its style name ("Bold", "Regular")
    bool served = false;  // the face is the family asked or one the configuration names for it,
                          // not a fallback of the system
};
// Resolves a family or PostScript name as `fc-match` does with the program's file (cached).
FontMatch MatchFontName(const std::string& name);

short FindFontFamily(const std::string& name);          // 0 when no installed face serves it
std::string FontFamilyFace(short family);               // the fontconfig family used to draw it
// True when fontconfig has a face of exactly this family or PostScript name installed.
bool IsFontInstalled(const std::string& name);
// Width in pixels of UTF-8 text in a family, size and style.
double MeasureText(short family, short size, short style, const std::string& text);
// The same for a fontconfig face named as DrawTextAt takes it.
double MeasureTextInFace(const std::string& face, double size, short style, const std::string& text);
// Ascent, descent and leading (whole pixels) of a family at a size and style.
void FontLineMetrics(short family, short size, short style, short* ascent, short* descent, short* leading);
// Advance widths (rounded pixels) of single characters, fast enough for whole tables.
void MeasureCharWidths(short family, short size, short style, const char32_t* chars, std::size_t count, int16_t* out);
// Tests: whether plain one-line texts are drawn from their shaped runs (the default) or, as every
// other text, through a full text layout; both must give the same pixels.
void DrawPlainTextLinesDirectly(bool on);
// Draws UTF-8 text at a baseline point in a Cairo context (vector text of the interface).
void DrawTextAt(cairo_t* cr, const std::string& face, double size, short style, double x, double y,
                const std::string& text);

// Paths, clip and colour in the Cairo context a port hands out (BeginVector), for the drawing
// code above this layer, which does not name Cairo itself. Each is the Cairo call of that name.
namespace draw {
void SetSourceRGBA(cairo_t* cr, double red, double green, double blue, double alpha);
void SetLineWidth(cairo_t* cr, double width);
void Rectangle(cairo_t* cr, double x, double y, double width, double height);
void NewSubPath(cairo_t* cr);
void Arc(cairo_t* cr, double xc, double yc, double radius, double angle1, double angle2);
void MoveTo(cairo_t* cr, double x, double y);
void LineTo(cairo_t* cr, double x, double y);
void ClosePath(cairo_t* cr);
void Fill(cairo_t* cr);
void Stroke(cairo_t* cr);
void Clip(cairo_t* cr);
void ResetClip(cairo_t* cr);
void Save(cairo_t* cr);
void Restore(cairo_t* cr);
void Translate(cairo_t* cr, double x, double y);
void Scale(cairo_t* cr, double sx, double sy);
// The current point in user space; false when the path has none.
bool CurrentPoint(cairo_t* cr, double* x, double* y);
void NewPath(cairo_t* cr);
}  // namespace draw

// ---------------------------------------------------------------------------------------------
// Controls: scroll bars and push buttons / check boxes of dialogs.

enum class ControlKind : uint8_t { kScrollBar, kPushButton, kCheckBox, kRadio };

// Part codes of a control hit.
enum : short {
    kPartButton = 10,
    kPartCheckBox = 11,
    kPartUpArrow = 20,
    kPartDownArrow = 21,
    kPartPageUp = 22,
    kPartPageDown = 23,
    kPartThumb = 129
};

struct Control {
    ControlKind kind = ControlKind::kScrollBar;
    Window* owner = nullptr;
    TbRect bounds;
    std::string title;
    int32_t value = 0, minimum = 0, maximum = 0, viewSize = 0;
    std::uintptr_t reference = 0;
    bool visible = true;
    short hilite = 0;  // part shown pressed; 255 inactive
    // Counts of writes to the range, for callers that must not flicker.
    uint32_t rangeWrites = 0;
    // What a turn of the mouse wheel over the control's window does: called with the up or down
    // arrow's part once per step of the wheel. Empty: the wheel leaves the control alone.
    std::function<void(Control*, short part)> wheel;
};

using ControlAction = std::function<void(Control*, short part)>;

// Controls are owned by their window.
Control* NewControl(Window* w, ControlKind kind, const TbRect& bounds, const std::string& title, int32_t value,
                    int32_t minimum, int32_t maximum, std::uintptr_t reference);
void DisposeControl(Control* c);
void SetControlRange(Control* c, int32_t value, int32_t minimum, int32_t maximum);
void SetControlValue32(Control* c, int32_t value);
void MoveSizeControl(Control* c, const TbRect& r);
void DrawControlNow(Control* c);
// Part of the control under a local point, 0 when none.
short ControlPartAt(const Control* c, TbPoint local);
// The visible control and its part under a local point of the window.
short FindControlUnder(Window* w, TbPoint local, Control** found);
// Tracks the mouse while the button is held: the action (when given) runs repeatedly while the
// pointer stays in the pressed part; the thumb follows the pointer. Answers the part under the
// pointer at release (0 when released outside).
short TrackControlPart(Control* c, TbPoint startLocal, const ControlAction& action);

// ---------------------------------------------------------------------------------------------
// Windows and dialogs.

enum class ItemKind : short {
    kUser = 0,
    kButton = 4,
    kCheckBox = 5,
    kRadio = 6,
    kControl = 7,  // a scroll bar
    kStaticText = 8,
    kEditText = 16,
    kIcon = 32,
    kPicture = 64
};

struct DialogItem {
    ItemKind kind = ItemKind::kUser;
    TbRect rect;
    std::string text;
    short resourceId = 0;
    bool enabled = true;
    Control* control = nullptr;  // buttons, check boxes, scroll bars
    // A control's identity (template options sig=XXXX id=N): its four-character signature and number.
    uint32_t signature = 0;
    short controlId = 0;
    // One-line edit field state.
    std::size_t caret = 0;
    std::size_t selStart = 0, selEnd = 0;
    // A password field: drawn as one '*' per character, never as its text.
    bool masked = false;
    // A user item's drawing procedure, run by DrawDialogItems with the window's port current.
    std::function<void(Window* w, short item)> userDraw;
};

enum class WindowStyle : uint8_t { kDocument, kDialog, kAlert, kPlain };

// Window parts answered by WindowPartAt.
enum : short {
    kPartDesktop = 0,
    kPartMenuBar = 1,
    kPartSystem = 2,
    kPartContent = 3,
    kPartDrag = 4,
    kPartGrow = 5,
    kPartClose = 6,
    kPartZoomIn = 7,
    kPartZoomOut = 8
};

class Window {
public:
    Window(int id, const TbRect& globalContent, const std::string& title, WindowStyle style);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int Id() const { return id_; }
    Port& GetPort() { return *port_; }
    const Port& GetPort() const { return *port_; }
    TbRect GlobalBounds() const { return global_; }  // the content in global coordinates
    TbRect LocalBounds() const { return MakeRect(0, 0, global_.Width(), global_.Height()); }
    TbRect TitleBarGlobal() const;                   // empty for plain windows
    WindowStyle Style() const { return style_; }

    void Show();
    void Hide();
    bool Visible() const { return visible_; }
    void Select();  // brings to the front and activates
    void MoveTo(int globalH, int globalV);
    void Resize(int width, int height);  // invalidates the new area
    void SetTitle(const std::string& t);
    const std::string& Title() const { return title_; }
    void SetReference(std::uintptr_t r) { reference_ = r; }
    std::uintptr_t Reference() const { return reference_; }
    void SetKind(short k) { kind_ = k; }
    short Kind() const { return kind_; }
    bool HasCloseBox() const { return style_ == WindowStyle::kDocument; }
    bool HasZoomBox() const { return style_ == WindowStyle::kDocument; }
    bool Zoomed() const { return zoomed_; }
    void SetZoomed(bool z) { zoomed_ = z; }
    TbRect UnzoomedBounds() const { return unzoomed_; }
    void SetUnzoomedBounds(const TbRect& r) { unzoomed_ = r; }

    // Local <-> global.
    TbPoint ToLocal(TbPoint global) const;
    TbPoint ToGlobal(TbPoint local) const;

    // Update region (local coordinates).
    void Invalidate(const TbRect& r);
    void Invalidate(const Region& r);
    void Validate(const TbRect& r);
    void ValidateAll() { update_.Clear(); }
    const Region& UpdateRegion() const { return update_; }
    // Shows the surface on screen (sdl backend); the offscreen backend does nothing.
    void Present();

    // Dialog items, numbered from 1.
    std::vector<DialogItem>& Items() { return items_; }
    DialogItem* Item(short n);
    short ItemCount() const { return static_cast<short>(items_.size()); }
    short ItemAt(TbPoint local) const;  // the last item (highest number) containing the point, 0 none
    short defaultItem = 1;
    short cancelItem = 0;
    short focusItem = 0;                 // the edit item with the keyboard focus, 0 none
    std::vector<std::unique_ptr<Control>>& Controls() { return controls_; }
    bool isDialog = false;               // built from a dialog template
    short templateId = 0;
    bool appModal = false;
    bool updatePending = false;  // an update event is due for the update region
    uint64_t presentedDraws = ~0ull;

private:
    int id_;
    TbRect global_;
    std::string title_;
    WindowStyle style_;
    bool visible_ = false;
    bool zoomed_ = false;
    TbRect unzoomed_;
    std::uintptr_t reference_ = 0;
    short kind_ = 0;
    std::unique_ptr<Port> port_;
    Region update_;
    std::vector<DialogItem> items_;
    std::vector<std::unique_ptr<Control>> controls_;
};

// A window with no template.
Window* NewToolboxWindow(const TbRect& globalContent, const std::string& title, WindowStyle style, bool inFront);
// A dialog built from template `id` of the UI resources; null when no such template (then
// *error, when given, is -192, the resource-not-found code). The dialog starts hidden unless the
// template says visible.
Window* NewDialogFromTemplate(short id, bool inFront, short* error = nullptr);
void DisposeToolboxWindow(Window* w);
bool WindowAlive(const Window* w);  // false once disposed (events for closed windows are dropped)
Window* FrontToolboxWindow();       // the front visible window
std::vector<Window*> WindowsFrontToBack();
// The part of the screen under a global point and the window there.
short WindowPartAt(TbPoint global, Window** which);
// The message of a mouse-down pressed on a window the toolbox does not own (an output's GL window
// stacked over the toolbox's windows): it is on none of the toolbox's windows, whatever lies below.
constexpr std::uintptr_t kMouseDownOnOtherWindow = 1;
// The part under a mouse-down event: the desktop for one pressed on another window, else WindowPartAt.
short MouseDownPart(const TbEvent& e, Window** which);
// Tracking of the window frame: dragging by the title bar (kept inside `limit`), pressing the
// close or zoom box (true when released inside it), and dragging the size (answers the new
// height << 16 | width, 0 when unchanged; limits: top/left minimum height/width, bottom/right
// maximum).
void TrackWindowDrag(Window* w, TbPoint startGlobal, const TbRect& limit);
bool TrackWindowBox(Window* w, TbPoint startGlobal, short part);
long TrackWindowGrow(Window* w, TbPoint startGlobal, const TbRect& sizeLimits);
// Zooms to the main screen below the menu bar (zoom out) or back to the remembered bounds.
void ZoomWindowTo(Window* w, bool zoomOut);
// The dialog's own handling of one event (what a modal wait does with it): draws on update,
// tracks buttons and check boxes, types into edit fields. True with *item when an item was hit.
bool HandleDialogEvent(Window* dialog, TbEvent& e, short* item);
// Draws the dialog's own items (static texts, edit fields, icons, pictures, controls).
void DrawDialogItems(Window* w, const Region* area = nullptr);
void DrawAllControls(Window* w);
void DrawGrowBox(Window* w);
// Activates the window's keyboard focus on an edit item (selecting its text).
void SelectEditItem(Window* w, short item);
void SetItemText(Window* w, short item, const std::string& text);
std::string GetItemText(Window* w, short item);
// The item of a window whose control identity is (signature, id); 0 when there is none.
short FindItemByControlID(Window* w, uint32_t signature, short id);
// Applies one typed key to the focused edit item: printable characters replace the selection,
// backspace and delete remove, left and right move the caret. True when the key was used.
bool EditItemKey(Window* w, const TbEvent& e);

// ---------------------------------------------------------------------------------------------
// Screens.

struct ScreenInfo {
    TbRect bounds;
    bool main = false;
};
std::vector<ScreenInfo> Screens();
TbRect MainScreenBounds();
short MenuBarHeight();  // 22 on every backend

// ---------------------------------------------------------------------------------------------
// Resources: dialog templates, menus, pictures, icons and cursors from the text files of a folder
// (every *.txt file under it). Loading again replaces what is known.

struct PictureCommand {
    enum Op : uint8_t { kFill, kFrame, kLine, kText, kOval } op = kFill;
    uint32_t rgb = 0;
    TbRect r;  // for lines: (top, left) start, (bottom, right) end
    short size = 9;
    std::string text;
};

struct PictureResource {
    short id = 0;
    short width = 0, height = 0;
    std::vector<PictureCommand> commands;
};

struct DialogTemplate {
    short id = 0;
    std::string title;
    TbRect bounds;  // global
    WindowStyle style = WindowStyle::kDialog;
    bool visible = false;
    short defaultItem = 1, cancelItem = 0;
    std::vector<DialogItem> items;
};

struct MenuItemDef {
    std::string text;
    char key = 0;
    bool enabled = true;
    char mark = 0;        // kCheckMark shows a check mark; another non-zero character is shown as it is
    int32_t refCon = 0;   // the owner's value for the item
    short icon = 0;       // colour icon shown left of the text; 0 none
    short submenu = 0;    // id of a listed menu that opens beside the item; 0 none
};
constexpr char kCheckMark = 0x12;

struct Menu {
    short id = 0;
    std::string title;
    bool enabled = true;
    std::vector<MenuItemDef> items;
    short fontFamily = 0;  // 0: the toolbox's menu face
    short fontSize = 0;    // 0: 12 points
};

struct CursorResource {
    short id = 0;
    std::string shape;  // arrow, ibeam, crosshair, hand, sizens, sizewe, sizeall, wait, no
};

// Loads the resource files; answers how many resources were read. Errors go to the log sink.
int LoadUiResources(const std::string& folder);
// Parses one resource text (tests); `origin` names it in error lines.
int LoadUiResourceText(const std::string& text, const std::string& origin);
const DialogTemplate* FindDialogTemplate(short id);
const PictureResource* FindPicture(short id);
const PictureResource* FindIcon(short id);
const CursorResource* FindCursor(short id);
const Menu* FindMenuResource(short id);

// ---------------------------------------------------------------------------------------------
// Menus: the menu bar drawn across the top of the main screen, and pop-up menus.

void ClearMenuBar();
void InsertMenuIntoBar(const Menu& m);
Menu* MenuInBar(short id);
std::vector<Menu>& MenuBarMenus();
void DrawTheMenuBar();
Port* MenuBarPort();  // the drawn menu bar (tests read its pixels)
Port* MenuOverlayPort();  // the open menu while a menu is tracked, else null
// Tracks the mouse through the menu bar from a click; answers menu id * 65536 + item (0 none).
long TrackMenuBar(TbPoint global);
// Pops up a menu with its top-left at a global point, moved as little as needed to lie on the
// main screen; answers menu id * 65536 + item (0 none). A menu taller than the space below the
// menu bar fills it and scrolls: by the mouse wheel, or while the pointer rests on the arrow in
// its top or bottom row. Opened while the button is up (after a click), a pop-up stays open until
// the next press: its release over an item chooses it; a press outside or a key closes it.
long TrackPopUpMenu(const Menu& m, TbPoint globalTopLeft, short currentItem);
// One item of a pop-up list: its text, whether it can be chosen and whether it shows a check mark.
struct PopUpListItem {
    std::string text;
    bool enabled = true;
    bool checked = false;
};
// Pops `items` up as menu `id` with its top-left at a global point; answers the index (from 0) of
// the item chosen, or -1 when none was.
int TrackPopUpList(short id, const std::vector<PopUpListItem>& items, short left, short top);
// Pops up a menu so that item `underPoint` lies at a global point (0: the menu's top-left at the
// point), kept on the main screen. Items with a submenu open that listed menu beside them while
// pointed at; a choice there answers the submenu's id * 65536 + its item.
long TrackPopUpMenuAt(const Menu& m, TbPoint global, short underPoint);
// The menu as the last TrackPopUpMenu or TrackPopUpMenuAt showed it and where (global), for
// screenshots and tests.
const Menu& LastPopUpMenu();
TbRect LastPopUpBounds();
short LastPopUpFirstShown();  // the item (0-based) in its top row when it closed
int LastPopUpRowHeight();     // the height of each of its rows

// Menus made at run time, owned by the toolbox until disposed (or the toolbox stops).
Menu* NewMenu(short id, const std::string& title);
void DisposeMenu(Menu* m);  // also takes it out of the menu list; null: nothing
bool MenuAlive(const Menu* m);
// The menu list: the pop-up menus and submenus known by id while inserted. A menu inserted with
// the id of a listed one replaces it in the list.
void InsertMenuInList(Menu* m);
void DeleteMenuFromList(short id);
Menu* ListedMenu(short id);  // null when no listed menu has that id
// The menu-bar command for a Command-key equivalent; 0 none.
long MenuKeyCommand(char key);

// ---------------------------------------------------------------------------------------------
// Cursor.

void SetCursorShape(short id);  // 1 = the arrow; other ids name cursor resources
short CurrentCursorShape();
// Hides the cursor until the pointer moves or ShowCursorAgain (nested calls need as many shows).
void HideCursorUntilMoved();
void ShowCursorAgain();
bool CursorHidden();

// ---------------------------------------------------------------------------------------------
// Time, input and the event queue.

uint32_t Ticks();       // 1/60 s since the toolbox started (scripted clock on the offscreen backend)
double NowSeconds();
// Waits up to `sleepTicks` for the next event; fires due timers meanwhile. Answers false with a
// null event when none came. Update events are made for visible windows with a non-empty update
// region when no input is pending.
bool NextEvent(TbEvent& e, uint32_t sleepTicks);
// Takes the next pending event of the given kinds without waiting (no timers, no updates).
bool TakePendingEvent(uint32_t kindMask, TbEvent& e);
void PostToolboxEvent(const TbEvent& e);
void FlushEvents(uint32_t kindMask);
// The button, pointer and modifier keys as of the input the program has taken from the queue
// (every way an event leaves it: NextEvent, TakePendingEvent, FlushEvents), never as the
// backend last saw them: a press taken late still reads as held, at its own point and with its
// own modifiers, until its release is taken or tracked.
// Polled state for tracking loops: each call looks ahead in the queue past mouse moves to the
// next press or release (one a call), without taking them. On the offscreen backend each poll
// lets the scripted clock run one tick, so scripted drags and releases happen during tracking.
bool MouseButtonIsDown();
// The button state as last seen, without letting time pass (loops that must not advance the clock).
bool MouseButtonKnownDown();
TbPoint MouseGlobal();
uint16_t KeyModifiers();
void WarpMouse(TbPoint global);
// The character (Unicode) the current keyboard layout puts on the key at virtual key code
// `keyCode` (the key positions of the program's key tables); 0 when the backend knows no layout
// (headless runs) or the key gives no character.
uint32_t KeyCharacterForKeyCode(uint8_t keyCode);
// Waits until the button is up (removing the mouse-up event); answers the release point.
TbPoint WaitButtonRelease();

// Timers on the main thread, fired between events.
int AddTimer(double firstSeconds, double intervalSeconds, std::function<void()> fn);
void RemoveTimer(int id);

// The application loop: runs `handler` for every event until QuitEventLoop or the time limit
// (seconds from now; <= 0 none). Nested calls quit innermost first.
void RunEventLoop(const std::function<void(const TbEvent&)>& handler, double runForSeconds);
void QuitEventLoop();
// True once the outermost loop was asked to quit, a termination signal arrived, or the
// application's time limit passed; modal loops end with their cancel item then.
bool QuitRequested();
// The application's time limit, counted from now (<= 0: none). It also ends modal waits that
// happen before the application loop runs (an alert during start-up in a headless run).
void SetApplicationTimeLimit(double secondsFromNow);
// Asks every loop, modal ones included, to end. Safe to call from a signal handler.
void RequestQuitFromSignal();
// True once the connection to the display broke (the X server went away). The toolbox then asks
// the application to quit, as a termination signal does. Every thread checks it before it goes
// into the display library (windows, GL windows, the clipboard): after a loss nothing more is
// asked of the server, and what was made on it is left to the end of the process.
bool DisplayConnectionLost();
// Watches the display connection of SDL's video system once it is up (the GL layer's windows
// share it with the toolbox's): its loss then sets the flag above and goes to the handler below.
// Called before SDL's video system is brought up too, for the connections it opens meanwhile.
void WatchDisplayConnection();
// Called once, on the thread that noticed the loss, which then never returns into the display
// library (it would block or crash there): the handler must see to it that the process ends.
// Without a handler that thread carries on and later display calls fail as they may.
void SetDisplayLostHandler(void (*handler)());

// ---------------------------------------------------------------------------------------------
// Modal dialogs.

// Filter: (dialog, event, item) -> handled; when true the modal call returns with *item.
using ModalFilter = std::function<bool(Window*, TbEvent&, short*)>;
// Runs one modal wait: answers the item hit. With no filter, Return and Enter press the default
// item and Escape and Command-period the cancel item (when set). Returns the cancel item (or 0)
// when the application is quitting.
short RunModalDialog(Window* dialog, const ModalFilter& filter);
// Shows alert template `id` with ^0..^3 replaced by the texts, runs it modally and answers the
// item pressed; -1 when the template is missing.
short RunAlert(short id, const std::array<std::string, 4>& params, const ModalFilter& filter = nullptr);

// ---------------------------------------------------------------------------------------------
// In-application drag and drop.

enum : short { kDragEnterWindow = 1, kDragInWindow = 2, kDragLeaveWindow = 3 };
struct DragHandlers {
    // message, window, pointer position (global)
    std::function<short(short, Window*, TbPoint)> tracking;
    std::function<short(Window*, TbPoint)> receive;
};
void SetDragHandlers(const DragHandlers& h);
bool DragHandlersInstalled();
// Runs a drag from the current mouse position until the button is released; answers 0 when a
// window received it, -128 (cancelled) when it was released over no window of ours.
short RunAppDrag(const TbRect& outlineGlobal);
TbPoint DragMouse();  // the pointer during a drag

// ---------------------------------------------------------------------------------------------
// Start and stop; backends; scripted input.

struct ToolboxSettings {
    std::string backend = "offscreen";  // "offscreen" or "sdl"
    bool scriptedClock = true;          // offscreen: time runs only as the script and waits say
    int screenWidth = 1024, screenHeight = 768;
    std::string resourcesFolder;        // empty: no resources loaded
};

// Reads ORVANETZ_TOOLBOX ("offscreen"/"sdl") over the given default; "sdl" falls back to
// offscreen (logged) when no display can be opened.
ToolboxSettings ToolboxSettingsFromEnvironment(const std::string& defaultBackend);
bool InitToolbox(const ToolboxSettings& s);
void ShutdownToolbox();
bool ToolboxStarted();
std::string ToolboxBackendName();

// Log lines of the toolbox go through this sink (default: standard error).
void SetToolboxLogSink(std::function<void(const std::string&)> sink);
void ToolboxLog(const std::string& line);

// Scripted input of the offscreen backend; times are absolute milliseconds of the scripted clock.
struct ScriptStep {
    enum Kind : uint8_t { kMove, kDown, kUp, kKeyDown, kKeyUp, kTick, kSuspend, kResume, kWheel } kind = kTick;
    double atMs = 0;
    TbPoint where;  // global
    uint8_t ch = 0;
    uint8_t keyCode = kNoKeyCode;  // scripted keys without one take KeyCodeForCharacter(ch)
    uint16_t modifiers = 0;
    int16_t wheel = 0;  // kWheel: the steps turned
    bool otherWindow = false;  // kDown: pressed on a window the toolbox does not own (a GL output)
};
void ScriptInput(const ScriptStep& s);
// Convenience: a click (down then up 30 ms later), a typed key (down, up 20 ms later; held for
// `holdMs` it auto-repeats like a real key), a drag along points.
void ScriptClick(double atMs, TbPoint global, uint16_t modifiers = 0);
void ScriptKey(double atMs, uint8_t ch, uint16_t modifiers = 0, double holdMs = 20);
void ScriptDrag(double atMs, const std::vector<TbPoint>& path, double stepMs = 20);
void ScriptWheel(double atMs, int16_t steps);
// The same timeline as text, one step a line: "MS move H V", "MS down H V", "MS up H V",
// "MS click H V", "MS key C [cmd] [shift] [option] [control] [hold=MS]" (C one character or
// return, enter, escape, tab, backspace, delete, left, right, up, down), "MS suspend" and
// "MS resume" (another application becomes active, this one again), "MS wheel N" (the mouse
// wheel turned N steps, negative towards the user) and "MS tick"; '#' starts a comment. Answers the number of steps read, or -1 with *error naming the bad line.
// A headless run reads the file named by ORVANETZ_INPUT_SCRIPT and replays it on the real clock.
int LoadInputScript(const std::string& text, std::string* error = nullptr);
double ScriptNowMs();      // the scripted clock
bool ScriptDone();         // no step left
void AdvanceScriptClock(double ms);  // lets time pass with no input (fires nothing by itself)

}  // namespace orv::platform
