#include "hud/kit/multi_hud.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "colourfx/editors.h"
#include "core/logs.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/mix_lock.h"
#include "hud/kit/scroll_views.h"
#include "layers/planes.h"
#include "outputs/mix_screens.h"
#include "outputs/output_window.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/WindowContents.h"

namespace orv {
namespace {

constexpr const char* kMixTitles[36] = {
    "Mix 1",  "Mix 2",  "Mix 3",  "Mix 4",  "Mix 5",  "Mix 6",  "Mix 7",  "Mix 8",  "Mix 9",
    "Mix 10", "Mix 11", "Mix 12", "Mix 13", "Mix 14", "Mix 15", "Mix 16", "Mix 17", "Mix 18",
    "Mix 19", "Mix 20", "Mix 21", "Mix 22", "Mix 23", "Mix 24", "Mix 25", "Mix 26", "Mix 27",
    "Mix 28", "Mix 29", "Mix 30", "Mix 31", "Mix 32", "Mix 33", "Mix 34", "Mix 35", "Mix 36"};

MULTI_HUD_WINDOW Row(int32_t id, const char* title, int32_t kind, int16_t w, int16_t h, uint32_t flags,
                     int16_t priority) {
    MULTI_HUD_WINDOW r;
    r.id = id, r.title = title, r.kind = kind, r.width = w, r.height = h, r.flags = flags, r.priority = priority;
    return r;
}

std::array<MULTI_HUD_WINDOW, kMultiHudRows> InitialRows() {
    std::array<MULTI_HUD_WINDOW, kMultiHudRows> t;
    t[0] = Row(12, "Stats", 6, 520, 476, 0x84, 2);  // six 80-wide tabs from x 20
    t[1] = Row(11, "Screen", 6, 320, 320, 0x84, 2);
    t[2] = Row(19, "DMX Artnet", 6, 600, 500, 0x94, 2);
    t[3] = Row(20, "Layers", 6, 688, 449, 0x2104, 2);
    t[4] = Row(288, "Mixes", 6, 380, 400, 0x2104, 2);
    for (int i = 0; i < 36; ++i)
        t[static_cast<size_t>(5 + i)] = Row(512 + i, kMixTitles[i], 8, 320, 240, i < 16 ? 0x50174 : 0x50170, 4);
    t[41] = Row(13, "pixel Mixes", 6, 570, 350, 0x114, 2);
    t[42] = Row(14, "Libraries", 6, 600, 400, 0x214, 2);
    // The inputs window opens wide enough for the live inputs' and the control inputs' tabs.
    t[43] = Row(81, "Inputs", 6, 640, 420, 0x214, 2);
    t[44] = Row(80, "Screen Select", 7, 120, 250, 0x20068, 5);
    t[45] = Row(96, "", 3, 436, 400, 0x44068, 0);
    return t;
}

std::array<MULTI_HUD_WINDOW, kMultiHudDialogRows> InitialDialogs() {
    return {Row(256, "Gamma Edit", 6, 320, 370, 0x8080, 6), Row(274, "Frame Buffer Control", 6, 750, 520, 0x8080, 6),
            Row(257, "Frame Buffer Control", 6, 650, 530, 0x8080, 6)};
}

struct MULTI_HUD {
    std::recursive_mutex lock;
    std::array<MULTI_HUD_WINDOW, kMultiHudRows> rows = InitialRows();
    std::array<MULTI_HUD_WINDOW, kMultiHudDialogRows> dialogs = InitialDialogs();
    std::vector<MULTI_HUD_WINDOW*> list;  // multiHUD_windowLinkedList: bottom first
    bool built = false;
    std::array<uint8_t, kMultiHudOutputs> lastHudOn{};
    std::array<std::array<int32_t, 2>, kMultiHudOutputs> outputSize{};
    float mouseX = -1e6f, mouseY = -1e6f;  // saveCurrentMousePos
    std::array<std::array<float, 2>, kMultiHudOutputs> lastClick{};
};
// Made before main, so the seam map lists it.
HudPixelMapSeam gPixelMap;

MULTI_HUD& Hud() {
    static MULTI_HUD hud;
    return hud;
}

bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }

// After the topmost node whose priority is not higher than the window's; first when none is.
void InsertInOrder(std::vector<MULTI_HUD_WINDOW*>& list, MULTI_HUD_WINDOW* w) {
    auto at = list.begin();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->priority <= w->priority) {
            at = it.base();
            break;
        }
    list.insert(at, w);
}

void EnsureBuilt(MULTI_HUD& h) {
    if (h.built) return;
    h.list.clear();
    for (MULTI_HUD_WINDOW& r : h.rows) {
        if (r.flags & kHudWinDisabled) continue;
        if (r.id >= kHudIDFirstMix + 32 && r.id <= kHudIDLastMix) continue;  // mixes 33 and up
        InsertInOrder(h.list, &r);
    }
    h.built = true;
}

void bringToFront(MULTI_HUD& h, MULTI_HUD_WINDOW* w) {
    auto it = std::find(h.list.begin(), h.list.end(), w);
    if (it == h.list.end()) return;
    h.list.erase(it);
    InsertInOrder(h.list, w);
}

bool ShownOn(const MULTI_HUD_WINDOW& w, int16_t output) {
    return w.out[static_cast<size_t>(output)].visible || (w.flags & kHudWinAlwaysShown);
}

bool Contains(const CGRect& r, float x, float y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

void RequestClear(int16_t output) {
    if (ONEGLOUTPUT* o = GetGLOutput(output)) o->clearRequest = 1;
}

int32_t OutputHeight(int16_t output) { return Hud().outputSize[static_cast<size_t>(output)][1]; }

int16_t Clamp16(int32_t v, int32_t low, int32_t high) {
    if (v < low) v = low;
    if (v > high) v = high;
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// A freely placed window opened on an output where its foot or right side would lie past the
// output's edge (its default place starts at the output's centre) moves up or left so that all
// of it shows, as long as it fits; a window dragged there afterwards stays where it is put.
void KeepOpenedWindowOnOutput(MULTI_HUD_WINDOW& w, int16_t output) {
    if (w.kind != 6) return;
    const int32_t W = Hud().outputSize[static_cast<size_t>(output)][0], H = OutputHeight(output);
    MULTI_HUD_OUTPUT_STATE& s = w.out[static_cast<size_t>(output)];
    if (H > 0 && w.height > 0 && w.height <= H && s.y + H / 2 + w.height > H)
        s.y = Clamp16(H / 2 - w.height, -H / 2, H / 2 - 20);
    if (W > 0 && w.width > 0 && w.width <= W && s.x + W / 2 + w.width > W)
        s.x = Clamp16(W / 2 - w.width, 50 - W / 2 - w.width, W / 2 - 50);
}

// The rows of a full-screen output that the program's menu bar lies over: on the main screen (the
// first display) the bar stays over the output's top and takes the clicks there. 0 for a windowed
// output (its window opens below the bar) and on the other displays.
int32_t MenuBarRowsOnOutput(int16_t output, int32_t outputHeight) {
    const ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    if (!stage || !GetIsOrvaneIIIFullScreen(output) || stage->displayID.load() != 1) return 0;
    const int32_t bar = platform::MenuBarHeight();
    const float screenHeight = stage->displayBounds[3];
    if (screenHeight <= 0 || outputHeight <= 0) return bar;
    // The output's picture may be drawn at another size than the display's and scaled onto it.
    return static_cast<int32_t>(std::ceil(static_cast<float>(bar) * static_cast<float>(outputHeight) / screenHeight));
}

// The output window's content origin in global coordinates.
bool OutputOrigin(int16_t output, int* left, int* top) {
    // A full-screen output covers its display: the display's corner is the output's.
    if (const ONEORV3STAGE* stage = GetOrvaneIIIStage(output); stage && GetIsOrvaneIIIFullScreen(output)) {
        *left = static_cast<int>(stage->displayBounds[0]);
        *top = static_cast<int>(stage->displayBounds[1]);
        return true;
    }
    WINDOWDEF* wd = GetOrvaneIIIOutputWindowDef(output);
    if (!wd || !wd->dialog) return false;
    const platform::TbRect g = wd->dialog->GlobalBounds();
    *left = g.left, *top = g.top;
    return true;
}

// Follows the mouse while the button is held: moves (or resizes) the window on this output.
// `press` is where the button went down (global), when the click's event is known: the drag
// counts from there, also when the mouse had moved on before the press was taken.
void TrackWindow(int16_t output, MULTI_HUD_WINDOW* w, bool resize, int16_t minW, int16_t minH, int16_t maxW,
                 int16_t maxH, const platform::TbPoint* press = nullptr) {
    const platform::TbPoint start = press ? *press : platform::MouseGlobal();
    MULTI_HUD_OUTPUT_STATE& s = w->out[static_cast<size_t>(output)];
    const int16_t startX = s.x, startY = s.y, startW = w->width, startH = w->height;
    // The window follows the mouse while the button is held, and ends where the button was let go:
    // the release's own point counts, also when the moves before it were not all seen.
    const auto follow = [&](platform::TbPoint m) {
        std::lock_guard<std::recursive_mutex> lock(Hud().lock);
        // Closed while held (a remote command, another output's Screen Select): the drag ends
        // there, so the window opens again where it was and the rest of the drag moves nothing.
        if (!ShownOn(*w, output)) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "HUD window %d closed while being %s: left where it was",
                       static_cast<int>(w->id), resize ? "resized" : "dragged");
            return false;
        }
        if (resize) {
            w->width = Clamp16(startW + (m.h - start.h), minW, maxW);
            w->height = Clamp16(startH + (m.v - start.v), minH, maxH);
        } else {
            s.x = Clamp16(startX + (m.h - start.h), INT16_MIN, INT16_MAX);
            s.y = Clamp16(startY + (m.v - start.v), INT16_MIN, INT16_MAX);
        }
        return true;
    };
    bool open = true;
    while (open && platform::MouseButtonIsDown()) {
        open = follow(platform::MouseGlobal());
        RequestClear(output);
        platform::TbEvent e;
        if (platform::TakePendingEvent((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp), e)) {
            if (open && e.what == platform::kEvMouseUp) follow(e.where);
            RequestClear(output);
            return;
        }
    }
    if (open) {
        // The button went up while the window followed: the release's own point, not where the
        // mouse went after it (the moves after a release are read in the same pass).
        platform::TbEvent e;
        if (platform::TakePendingEvent(1u << platform::kEvMouseUp, e)) follow(e.where);
        else follow(platform::MouseGlobal());
        RequestClear(output);
    }
}

}  // namespace

void DoMultiHUDResize(int16_t output, int32_t id, const EventRecord* event, int16_t minWidth, int16_t minHeight,
                      int16_t maxWidth, int16_t maxHeight) {
    if (!ValidOutput(output)) return;
    MULTI_HUD_WINDOW* w = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(Hud().lock);
        w = GetMultiHUDRow(MultiHUDScreenFindPageForID(id));
        if (!w) return;
        w->width = Clamp16(w->width, minWidth, maxWidth);
        w->height = Clamp16(w->height, minHeight, maxHeight);
    }
    if (platform::ToolboxStarted() && platform::MouseButtonIsDown())
        TrackWindow(output, w, true, minWidth, minHeight, maxWidth, maxHeight, event ? &event->where : nullptr);
    RequestClear(output);
}

namespace {

void DoMultiHUDDrag(int16_t output, MULTI_HUD_WINDOW* w, uint16_t modifiers, const platform::TbPoint* press = nullptr) {
    if (modifiers & platform::kModControl) {
        std::lock_guard<std::recursive_mutex> lock(Hud().lock);
        w->height = Clamp16(w->height, 0, OutputHeight(output) - 20);
        RequestClear(output);
        return;
    }
    TrackWindow(output, w, false, 0, 0, 0, 0, press);
}

// Size rules by id: the pixel mixes window kept on the output while pixel mapping is on (13);
// those of the windows a page may add with these ids: one column per layer (21), the
// projection-screen mix window kept on the output (97). A clamp raises to the lower bound first,
// so the upper bound wins when they cross.
void ApplySizeRule(MULTI_HUD_WINDOW* w, int32_t W, int32_t H) {
    const auto clamp = [](int32_t v, int32_t low, int32_t high) { return std::min(std::max(v, low), high); };
    if (w->id == kHudIDPixelMixes) {
        if (!HudPixelMap().GetIsDotmuraOn()) return;
        w->width = Clamp16(clamp(w->width, 150, W - 50), INT16_MIN, INT16_MAX);
        w->height = Clamp16(clamp(w->height, 150, H - 50), INT16_MIN, INT16_MAX);
    } else if (w->id == 21) {
        w->width = Clamp16(150 * GetNumOrv3Layers() + 20, INT16_MIN, INT16_MAX);
        w->height = 720;
    } else if (w->id == 97) {
        w->width = Clamp16(clamp(w->width, 150, W), INT16_MIN, INT16_MAX);
        w->height = Clamp16(clamp(w->height, 150, H - 5), INT16_MIN, INT16_MAX);
    }
}

// Where menus of a click at P (output GL coordinates) pop up: 5 pixels right of it, global.
Point MenuAnchor(int16_t output, float px, float py) {
    int left = 0, top = 0;
    OutputOrigin(output, &left, &top);
    Point p;
    p.h = static_cast<short>(static_cast<int>(px) + 5 + left);
    p.v = static_cast<short>(OutputHeight(output) - static_cast<int>(py) + top);
    return p;
}

// The page of the output's HUD that draws over the whole output (the older page table's rows with
// a draw function), or null. Its click boxes are kept under the page id with this bit.
constexpr uint32_t kHudPageOwnerBit = 0x40000000;
const HUD_PAGE_DEF* FullOutputPage(int16_t output, int32_t* id) {
    int16_t row = 0;
    if (!GetOrvaneHUDScreen(output, &row)) return nullptr;
    const HUD_PAGE_ROW* r = GetHUDPageRow(row);
    if (!r) return nullptr;
    const HUD_PAGE_DEF* page = HudPages().Find(r->id);
    if (!page || !page->draw) return nullptr;
    if (id) *id = r->id;
    return page;
}

// A click on no window: the full-output page under it takes it.
bool ClickOnPage(int16_t output, float px, float py, EventRecord* event, uint16_t modifiers) {
    int32_t id = 0;
    const HUD_PAGE_DEF* page = FullOutputPage(output, &id);
    if (!page || !page->click) return false;
    Point local;
    local.h = static_cast<short>(px);
    local.v = static_cast<short>(py);
    int32_t clickID = 0, a = 0, b = 0;
    CGRect box;
    if (!SearchCurrentClickBoxes(output, kHudPageOwnerBit | static_cast<uint32_t>(id), local, &clickID, &a, &b, &box) ||
        clickID == 0 || clickID == kClickIDWindowDrag || clickID == kClickIDWindowResize || clickID == kClickIDWindowClose)
        return false;
    MULTI_HUD_SCREENS window;
    window.title = page->title;
    EventRecord none;
    none.modifiers = modifiers;
    page->click(&window, output, event ? event : &none, clickID, a, b, &box);
    return true;
}

// The click at P (output GL coordinates) on this output.
bool ClickAt(int16_t output, float px, float py, EventRecord* event, uint16_t modifiers) {
    MULTI_HUD& h = Hud();
    std::unique_lock<std::recursive_mutex> lock(h.lock);
    EnsureBuilt(h);
    h.lastClick[static_cast<size_t>(output)] = {px, py};
    MULTI_HUD_WINDOW* hit = nullptr;
    for (auto it = h.list.rbegin(); it != h.list.rend(); ++it)
        if (ShownOn(**it, output) && Contains((*it)->out[static_cast<size_t>(output)].drawn, px, py)) {
            hit = *it;
            break;
        }
    if (!hit) {
        lock.unlock();
        return ClickOnPage(output, px, py, event, modifiers);
    }
    if (hit->priority != 0) bringToFront(h, hit);
    const CGRect origin = hit->out[static_cast<size_t>(output)].drawn;
    Point local;
    local.h = static_cast<short>(px - origin.x);
    local.v = static_cast<short>(py - origin.y);
    int32_t clickID = 0, a = 0, b = 0;
    CGRect box;
    if (!SearchCurrentClickBoxes(output, static_cast<uint32_t>(hit->id), local, &clickID, &a, &b, &box) ||
        clickID == 0)
        return true;
    box.x += origin.x, box.y += origin.y;
    switch (clickID) {
        case kClickIDWindowDrag:
            if (a == hit->id) {
                lock.unlock();
                DoMultiHUDDrag(output, hit, modifiers, event ? &event->where : nullptr);
            }
            RequestClear(output);
            break;
        case 82:
            if (MULTI_HUD_WINDOW* row = GetMultiHUDRow(a); row && ValidOutput(static_cast<int16_t>(b))) {
                uint8_t& v = row->out[static_cast<size_t>(b)].visible;
                v = v ? 0 : 1;
                if (v) {
                    KeepOpenedWindowOnOutput(*row, static_cast<int16_t>(b));
                    bringToFrontByHUD_ID(static_cast<int16_t>(b), row->id);
                }
            }
            RequestClear(output);
            break;
        case 83:
            if (ValidOutput(static_cast<int16_t>(b)))
                SetMultiHUDScreenOn(static_cast<int16_t>(b), a,
                                    !h.rows[static_cast<size_t>(MultiHUDScreenFindPageForID(a))].out[static_cast<size_t>(b)].visible);
            break;
        case kClickIDWindowClose:
            hit->out[static_cast<size_t>(output)].visible = 0;
            RequestClear(output);
            break;
        case kClickIDWindowResize:
            lock.unlock();
            TrackWindow(output, hit, true, 400, 350, 1800, 1600);
            RequestClear(output);
            break;
        case 256:
            // The render timers' queue of timed events on or off.
            lock.unlock();
            EngineStats().glPerformanceQueueOnOff(!EngineStats().glPerformanceGetQueueOnOff());
            break;
        case 257:
        case 258: {
            // A mix window's lock and layout menu, for this output or for the output the box names.
            lock.unlock();
            const int16_t target = clickID == 257 ? output : static_cast<int16_t>(b);
            if (ValidOutput(target)) DoMixLockMenu(target, a, MenuAnchor(output, px, py));
            RequestClear(output);
            break;
        }
        case 260:
            // A dialog's close box: the dialog leaves this output and its subject is cleared (the
            // colour FX editors' edited FX).
            lock.unlock();
            HUD_RemoveDialog(output, a);
            if (a == kColourKeyEditorPage || a == kGammaCurveEditorPage) CloseColourFXEditor(output);
            RequestClear(output);
            break;
        case 517:
            // A mix window grows up to the output's size plus its frame (the largest mix is the
            // output's own picture).
            lock.unlock();
            if (!GetMixPositionLock(static_cast<int16_t>(a))) {
                const auto& size = h.outputSize[static_cast<size_t>(output)];
                TrackWindow(output, hit, true, 32, 64, Clamp16(size[0] + 30, 32, INT16_MAX),
                            Clamp16(size[1] + 21, 64, INT16_MAX));
            }
            RequestClear(output);
            break;
        case 569: {
            lock.unlock();
            const Point at = MenuAnchor(output, px, py);
            Rect r{};
            r.left = r.right = at.h;
            r.top = r.bottom = at.v;
            DoStageOptionsMenu(static_cast<int16_t>(a), r);
            break;
        }
        case 570:
            lock.unlock();
            SetMixPositionLock(static_cast<int16_t>(a), b == 0);
            break;
        case 20491: {
            lock.unlock();
            const Point at = MenuAnchor(output, px, py);
            DoKelmarMixLockMenu(output, a, at.h, at.v);
            RequestClear(output);
            break;
        }
        case 512:
            lock.unlock();
            SetLayerVisibilityFromGUI(0, static_cast<int16_t>(a), 2);
            break;
        case kClickIDLayerOutputEnable:
            lock.unlock();
            SetOrvIIILayerOutputEnableFromGUI(static_cast<int16_t>(a), static_cast<int16_t>(b), 2);
            break;
        case kClickIDScrollView: {
            MULTI_HUD_SCREENS copy;
            if (const MULTI_HUD_SCREENS* kind = HudWindowKinds().Find(hit->id)) copy = *kind;
            lock.unlock();
            EventRecord none;
            none.modifiers = modifiers;
            HUDClickScrollView(&copy, output, event ? event : &none, clickID, a, b, &box);
            break;
        }
        default: {
            const MULTI_HUD_SCREENS* kind = HudWindowKinds().Find(hit->id);
            if (kind && kind->click) {
                MULTI_HUD_SCREENS copy = *kind;
                lock.unlock();
                EventRecord none;
                none.modifiers = modifiers;
                kind->click(&copy, output, event ? event : &none, clickID, a, b, &box);
            }
            break;
        }
    }
    return true;
}

// The event's position in output GL coordinates.
bool EventPoint(int16_t output, const EventRecord* event, float* x, float* y) {
    int left = 0, top = 0;
    if (!event || !OutputOrigin(output, &left, &top)) return false;
    *x = static_cast<float>(event->where.h - left);
    *y = static_cast<float>(OutputHeight(output) - (event->where.v - top));
    return true;
}

}  // namespace

HudPixelMapSeam& HudPixelMap() { return gPixelMap; }

std::unique_lock<std::recursive_mutex> LockMultiHUD() { return std::unique_lock<std::recursive_mutex>(Hud().lock); }

MULTI_HUD_WINDOW* GetMultiHUDRow(int32_t row) {
    if (row < 0 || row >= kMultiHudRows) return nullptr;
    return &Hud().rows[static_cast<size_t>(row)];
}

MULTI_HUD_WINDOW* GetMultiHUDDialogRow(int32_t row) {
    if (row < 0 || row >= kMultiHudDialogRows) return nullptr;
    return &Hud().dialogs[static_cast<size_t>(row)];
}

int32_t MultiHUDScreenFindPageForID(int32_t id) {
    for (int32_t i = 0; i < kMultiHudRows; ++i)
        if (Hud().rows[static_cast<size_t>(i)].id == id) return i;
    return 0;
}

bool GetIsMultiHUDScreenOn(int16_t output, int32_t id) {
    if (!ValidOutput(output)) return false;
    std::lock_guard<std::recursive_mutex> lock(Hud().lock);
    for (int32_t i = kMultiHudRows - 1; i >= 0; --i) {
        const MULTI_HUD_WINDOW& r = Hud().rows[static_cast<size_t>(i)];
        if (r.id == id) return ShownOn(r, output);
    }
    return false;
}

int32_t SetMultiHUDScreenOn(int16_t output, int32_t id, bool on) {
    if (!ValidOutput(output) || !GetGLOutput(output)) return 0;
    {
        std::lock_guard<std::recursive_mutex> lock(Hud().lock);
        // An id no window has changes nothing: the row lookup falls back to row 0, and a stray id
        // (a web request, a stored page number) used to switch "Stats" on.
        const int32_t row = MultiHUDScreenFindPageForID(id);
        if (Hud().rows[static_cast<size_t>(row)].id != id) return 0;
        MULTI_HUD_WINDOW& w = Hud().rows[static_cast<size_t>(row)];
        if (on && !w.out[static_cast<size_t>(output)].visible) KeepOpenedWindowOnOutput(w, output);
        w.out[static_cast<size_t>(output)].visible = on ? 1 : 0;
        if (on) bringToFrontByHUD_ID(output, id);
    }
    RequestClear(output);
    return 0;
}

int32_t ResetHUDPosition(int16_t output, int32_t id) {
    if (!ValidOutput(output)) return 0;
    std::lock_guard<std::recursive_mutex> lock(Hud().lock);
    for (MULTI_HUD_WINDOW& r : Hud().rows)
        if (r.id == id) r.out[static_cast<size_t>(output)].x = 100, r.out[static_cast<size_t>(output)].y = 100;
    return 0;
}

int32_t SetHUDPresetPosition(int16_t output, int32_t id, uint32_t fields, const CGRect* rect) {
    if (!ValidOutput(output) || !rect) return 0;
    std::lock_guard<std::recursive_mutex> lock(Hud().lock);
    for (MULTI_HUD_WINDOW& r : Hud().rows) {
        if (r.id != id) continue;
        MULTI_HUD_OUTPUT_STATE& s = r.out[static_cast<size_t>(output)];
        if (fields & 0x2) s.x = static_cast<int16_t>(rect->x);
        if (fields & 0x1) s.y = static_cast<int16_t>(rect->y);
        if (fields & 0x4) r.width = static_cast<int16_t>(rect->width);
        if (fields & 0x8) r.height = static_cast<int16_t>(rect->height);
    }
    return 0;
}

int32_t GetHUDPosition(int16_t output, int32_t id, CGRect* rect) {
    if (!ValidOutput(output) || !rect) return 0;
    std::lock_guard<std::recursive_mutex> lock(Hud().lock);
    for (const MULTI_HUD_WINDOW& r : Hud().rows)
        if (r.id == id)
            *rect = CGRect{static_cast<float>(r.out[static_cast<size_t>(output)].x),
                           static_cast<float>(r.out[static_cast<size_t>(output)].y), static_cast<float>(r.width),
                           static_cast<float>(r.height)};
    return 0;
}

int32_t EnableDisableMultiHUDScreen(int32_t id, bool enable) {
    std::lock_guard<std::recursive_mutex> lock(Hud().lock);
    for (MULTI_HUD_WINDOW& r : Hud().rows)
        if (r.id == id) {
            if (enable) r.flags &= ~kHudWinDisabled;
            else r.flags |= kHudWinDisabled;
            break;
        }
    return 1;
}

void HUD_InsertDialog(int16_t output, int32_t id) {
    if (!ValidOutput(output)) return;
    MULTI_HUD& h = Hud();
    std::lock_guard<std::recursive_mutex> lock(h.lock);
    EnsureBuilt(h);
    for (MULTI_HUD_WINDOW& d : h.dialogs)
        if (d.id == id) {
            d.out[static_cast<size_t>(output)].visible = 1;
            InsertInOrder(h.list, &d);
            return;
        }
}

void HUD_RemoveDialog(int16_t output, int32_t id) {
    if (!ValidOutput(output)) return;
    MULTI_HUD& h = Hud();
    std::lock_guard<std::recursive_mutex> lock(h.lock);
    for (auto it = h.list.rbegin(); it != h.list.rend(); ++it)
        if ((*it)->id == id) {
            (*it)->out[static_cast<size_t>(output)].visible = 0;
            h.list.erase(std::next(it).base());
            return;
        }
}

void SetMixLayerVisibility(bool raise) {
    MULTI_HUD& h = Hud();
    std::lock_guard<std::recursive_mutex> lock(h.lock);
    EnsureBuilt(h);
    const auto isMix = [](const MULTI_HUD_WINDOW* w) { return w->id >= kHudIDFirstMix && w->id <= kHudIDLastMix; };
    std::vector<MULTI_HUD_WINDOW*> cut;
    for (auto it = h.list.rbegin(); it != h.list.rend() && cut.size() < 32; ++it)
        if (isMix(*it)) cut.push_back(*it);
    for (MULTI_HUD_WINDOW* w : cut) {
        h.list.erase(std::find(h.list.begin(), h.list.end(), w));
        w->priority = raise ? 4 : 2;
    }
    // Back in after the topmost node of no higher priority that is not a mix window of a higher
    // id: the mix windows end in ascending id order.
    for (MULTI_HUD_WINDOW* w : cut) {
        auto at = h.list.begin();
        for (auto it = h.list.rbegin(); it != h.list.rend(); ++it)
            if ((*it)->priority <= w->priority && (!isMix(*it) || (*it)->id <= w->id)) {
                at = it.base();
                break;
            }
        h.list.insert(at, w);
    }
}

void SetKelmarHUDVisibility(bool raise) {
    MULTI_HUD& h = Hud();
    std::lock_guard<std::recursive_mutex> lock(h.lock);
    EnsureBuilt(h);
    std::vector<MULTI_HUD_WINDOW*> cut;
    for (auto it = h.list.rbegin(); it != h.list.rend(); ++it)
        if ((*it)->id == kHudIDProjectionMix) cut.push_back(*it);
    for (MULTI_HUD_WINDOW* w : cut) {
        h.list.erase(std::find(h.list.begin(), h.list.end(), w));
        w->priority = raise ? 5 : 2;
    }
    for (MULTI_HUD_WINDOW* w : cut) InsertInOrder(h.list, w);
}

void RequestMultiHUDClear(int16_t output) {
    if (ValidOutput(output)) RequestClear(output);
}

void bringToFrontByHUD_ID(int16_t, int32_t id) {
    MULTI_HUD& h = Hud();
    std::lock_guard<std::recursive_mutex> lock(h.lock);
    EnsureBuilt(h);
    for (auto it = h.list.rbegin(); it != h.list.rend(); ++it)
        if ((*it)->id == id) {
            bringToFront(h, *it);
            return;
        }
}

bool MultiHUDTestMouseInRect(int16_t output, int16_t x, int16_t y, int16_t w, int16_t h) {
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    float mx, my;
    {
        std::lock_guard<std::recursive_mutex> lock(Hud().lock);
        mx = Hud().mouseX, my = Hud().mouseY;
    }
    return Contains(CGRect{s.viewport.x + x, s.viewport.y + y, static_cast<float>(w), static_cast<float>(h)}, mx, my);
}

void RebuildMultiHUDWindowList() {
    std::lock_guard<std::recursive_mutex> lock(Hud().lock);
    Hud().built = false;
    EnsureBuilt(Hud());
}

int32_t GetMultiHUDWindowListIDs(int32_t* ids, int32_t capacity) {
    MULTI_HUD& h = Hud();
    std::lock_guard<std::recursive_mutex> lock(h.lock);
    EnsureBuilt(h);
    int32_t n = 0;
    for (const MULTI_HUD_WINDOW* w : h.list)
        if (n < capacity && ids) ids[n++] = w->id;
    return static_cast<int32_t>(h.list.size());
}

void ResetMultiHUD() {
    MULTI_HUD& h = Hud();
    std::lock_guard<std::recursive_mutex> lock(h.lock);
    h.rows = InitialRows();
    h.dialogs = InitialDialogs();
    h.list.clear();
    h.built = false;
    h.lastHudOn.fill(0);
    h.mouseX = h.mouseY = -1e6f;
}

bool MultiHUDGlobalToOutput(int16_t output, Point global, float* x, float* y) {
    if (!ValidOutput(output) || !x || !y) return false;
    int left = 0, top = 0;
    const bool window = OutputOrigin(output, &left, &top);
    *x = static_cast<float>(global.h - left);
    *y = static_cast<float>(OutputHeight(output) - (global.v - top));
    return window;
}

Point MultiHUDOutputToGlobal(int16_t output, Point local) {
    int left = 0, top = 0;
    if (ValidOutput(output)) OutputOrigin(output, &left, &top);
    local.h = static_cast<short>(local.h + left);
    local.v = static_cast<short>(local.v + top);
    return local;
}

Point MultiHUDPointToGlobal(int16_t output, float x, float y, float dx) {
    int32_t height = 0;
    GetMultiHUDOutputSize(output, nullptr, &height);
    Point local;
    local.h = static_cast<short>(x + dx);
    local.v = static_cast<short>(static_cast<float>(height) - y);
    return MultiHUDOutputToGlobal(output, local);
}

Point MultiHUDLastClickToGlobal(int16_t output, float dx) {
    float x = 0, y = 0;
    GetMultiHUDLastClick(output, &x, &y);
    return MultiHUDPointToGlobal(output, x, y, dx);
}

void GetMultiHUDOutputSize(int16_t output, int32_t* width, int32_t* height) {
    const bool ok = ValidOutput(output);
    if (width) *width = ok ? Hud().outputSize[static_cast<size_t>(output)][0] : 0;
    if (height) *height = ok ? OutputHeight(output) : 0;
}

void GetMultiHUDLastClick(int16_t output, float* x, float* y) {
    if (!ValidOutput(output)) return;
    std::lock_guard<std::recursive_mutex> lock(Hud().lock);
    if (x) *x = Hud().lastClick[static_cast<size_t>(output)][0];
    if (y) *y = Hud().lastClick[static_cast<size_t>(output)][1];
}

void SetMultiHUDOutputSize(int16_t output, int32_t width, int32_t height) {
    if (!ValidOutput(output)) return;
    std::lock_guard<std::recursive_mutex> lock(Hud().lock);
    Hud().outputSize[static_cast<size_t>(output)] = {width, height};
}

CGRect PlaceMultiHUDWindow(int32_t kind, int16_t w, int16_t h, int16_t* x, int16_t* y, int32_t W, int32_t H) {
    int32_t left = (W - w) / 2, top = (H - h) / 2, right = W - (W - w) / 2, bottom = H - (H - h) / 2;
    switch (kind) {
        case 2: top = 5, bottom = h + 5; break;
        case 3: top = H - h + 5, bottom = H + 5; break;
        case 5: left = 10, right = W - 10, top = H - h + 5, bottom = H + 15; break;
        case 6:
            *x = Clamp16(*x, 50 - W / 2 - w, W / 2 - 50);
            *y = Clamp16(*y, -H / 2, H / 2 - 20);
            left = *x + W / 2, top = *y + H / 2, right = left + w, bottom = top + h;
            break;
        case 7: left = 5, right = w + 5, top = H - h + 5, bottom = H + 5; break;
        case 8: left = *x, top = *y, right = *x + w, bottom = *y + h; break;
        default: left += *x, right += *x, top += *y, bottom += *y; break;
    }
    return CGRect{static_cast<float>(left), static_cast<float>(H - bottom), static_cast<float>(right - left),
                  static_cast<float>(bottom - top)};
}

void SetMultiHUDWindowGLState(int16_t output) {
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE& ds = GetHudDrawState(output);
    const CGRect r = ds.viewport;
    FlushHudBatch();
    glViewport(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.width),
               static_cast<GLsizei>(r.height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, r.width, 0, r.height, -1, 1);
    glScalef(ds.scale, ds.scale, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The layers' colour FX leave their program kind enabled: the windows draw with plain
    // texturing, or every texture would come out as the program's colour.
    if (const uint32_t fragment = GetglFragmentTextureMode()) glDisable(fragment);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
}

void OrvaneIIIMultiHUD(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    int32_t W = o->bufferRect.width, H = o->bufferRect.height;
    if (W <= 0 || H <= 0) W = static_cast<int32_t>(o->viewport.width), H = static_cast<int32_t>(o->viewport.height);
    if (W <= 0 || H <= 0) return;
    SetMultiHUDOutputSize(output, W, H);
    AgeKeptHudTexts();
    InitClickBoxDraw(output);
    const bool fullScreen = GetIsOrvaneIIIFullScreen(output);
    const bool hudOn = GetOrvaneHUDScreen(output, nullptr);
    const int32_t menuBarRows = MenuBarRowsOnOutput(output, H);

    // Everything the windows change is put back afterwards: the output's own drawing goes on with
    // the state it had (matrix mode, texture unit and bindings included).
    FlushHudBatch();
    GLint activeTexture = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    MULTI_HUD& h = Hud();
    {
        std::lock_guard<std::recursive_mutex> lock(h.lock);
        EnsureBuilt(h);
        // The output's HUD page, when it draws over the whole output (the FX choosers), under the
        // windows.
        int32_t pageID = 0;
        if (const HUD_PAGE_DEF* page = hudOn ? FullOutputPage(output, &pageID) : nullptr) {
            HUD_DRAW_STATE& ds = GetHudDrawState(output);
            ds.viewport = CGRect{0, 0, static_cast<float>(W), static_cast<float>(H)};
            ds.local = ds.viewport;
            ds.windowID = kHudPageOwnerBit | static_cast<uint32_t>(pageID);
            ds.scale = 1;
            SetMultiHUDWindowGLState(output);
            SetDrawingScreenClickBoxDraw(output, ds.windowID);
            page->draw(o);
        }
        int32_t listed = 0;
        for (const MULTI_HUD_WINDOW* w : h.list) listed += (w->flags & kHudWinListed) ? 1 : 0;
        const std::vector<MULTI_HUD_WINDOW*> list = h.list;
        for (MULTI_HUD_WINDOW* w : list) {
            MULTI_HUD_OUTPUT_STATE& s = w->out[static_cast<size_t>(output)];
            bool draw;
            if (!fullScreen) draw = w->flags & kHudWinWindowedOutput;
            else if (hudOn) draw = ShownOn(*w, output);
            else draw = s.visible && (w->flags & kHudWinShownWhenHudOff);
            if (!draw) continue;
            if (w->id == kHudIDScreenSelect) w->height = static_cast<int16_t>(25 * (listed + 2));
            ApplySizeRule(w, W, H);
            const MULTI_HUD_SCREENS* kind = HudWindowKinds().Find(w->id);
            if (kind && kind->size) kind->size(output, &w->width, &w->height);
            // A mix window's title bar and controls stay clear of the menu bar: a place under it
            // (the first place, 0, 0, among them) moves just below it, and is kept so.
            if (w->kind == 8 && s.y < menuBarRows) s.y = Clamp16(menuBarRows, 0, H);
            const CGRect r = PlaceMultiHUDWindow(w->kind, w->width, w->height, &s.x, &s.y, W, H);
            s.drawn = r;
            HUD_DRAW_STATE& ds = GetHudDrawState(output);
            ds.viewport = r;
            ds.local = CGRect{0, 0, r.width, r.height};
            ds.windowID = static_cast<uint32_t>(w->id);
            ds.scale = 1;
            SetMultiHUDWindowGLState(output);
            // The window's kit drawing in batches where its page allows it (flushed at the end).
            HudBatching batching(kind && kind->batchedDrawing);
            if (!(w->flags & kHudWinNoTitle))
                DrawTexturedGLRect(0, 13, 0, static_cast<int16_t>(r.height - 16), static_cast<int16_t>(r.width), 16,
                                   0xFFFFFFF2);
            if (!(w->flags & kHudWinNoBackground))
                DrawColouredGLRect((w->flags & kHudWinGreen) ? 0x112611D8 : 0x191933D8, 0, 0, r.width, r.height - 16);
            SetDrawingScreenClickBoxDraw(output, static_cast<uint32_t>(w->id));
            if (kind && kind->draw) kind->draw(o);
            DrawColouredGLRect(0xFFFFFFFF, 0, 0, 0, 0);
        }
        if (h.lastHudOn[static_cast<size_t>(output)] != (hudOn ? 1 : 0)) {
            o->clearRequest = 1;
            h.lastHudOn[static_cast<size_t>(output)] = hudOn ? 1 : 0;
        }
    }
    FlushHudBatch();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    glActiveTexture(static_cast<GLenum>(activeTexture));
    EndClickBoxDraw(output);
}

short MultiHudGLWindowClick(int16_t output, EventRecord* event) {
    if (!ValidOutput(output) || !event || event->what != mouseDown || !GetOrvaneHUDScreen(output, nullptr)) return 1;
    float x = 0, y = 0;
    if (EventPoint(output, event, &x, &y)) ClickAt(output, x, y, event, event->modifiers);
    return 1;
}

short MultiHUDDesktopClick(EventRecord* event) {
    if (!event) return 0;
    for (int16_t output = 0; output < kMultiHudOutputs; ++output) {
        const ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
        if (!stage || !GetIsOrvaneIIIFullScreen(output)) continue;
        const float x = event->where.h - stage->displayBounds[0], y = event->where.v - stage->displayBounds[1];
        if (x < 0 || y < 0 || x >= stage->displayBounds[2] || y >= stage->displayBounds[3]) continue;
        MultiHudGLWindowClick(output, event);
        return 1;
    }
    return 0;
}

bool MultiHUDClickAt(int16_t output, float x, float y, uint16_t modifiers) {
    if (!ValidOutput(output) || !GetOrvaneHUDScreen(output, nullptr)) return false;
    return ClickAt(output, x, y, nullptr, modifiers);
}

void MultHUDGLWindowMouseMoved(int16_t output, EventRecord* event) {
    if (!ValidOutput(output) || !GetOrvaneHUDScreen(output, nullptr)) return;
    float x = 0, y = 0;
    if (!EventPoint(output, event, &x, &y)) return;
    MULTI_HUD& h = Hud();
    std::lock_guard<std::recursive_mutex> lock(h.lock);
    for (auto it = h.list.rbegin(); it != h.list.rend(); ++it)
        if (ShownOn(**it, output)) h.mouseX = x, h.mouseY = y;
}

}  // namespace orv
