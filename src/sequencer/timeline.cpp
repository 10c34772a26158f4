/*
 * Draws a cue list against time as boxes under a ruler, and turns presses, drags and drops on them
 * back into cue times. TheTimeline is the shared state: rectangles, scroll, scale, start and
 * cursor. UTLDraw leads to UTLXDraw, whose cue pass runs first because it sets Start, Length and
 * the cues' positions, which the ruler, scroll bar and hit test then read. Edits change cue starts
 * and ask for a repaint through RedrawTimeline, while TimelineNullProcess moves the cursor between
 * them. One pixel stands for Scale frames, at 120 frames a second, and lists with relative times
 * get no boxes.
 */
#include "sequencer/timeline.h"

#include <atomic>
#include <algorithm>
#include <cstdio>

#include "core/prefs.h"
#include "devices/framework/device_table.h"
#include "devices/framework/timecode.h"
#include "sequencer/cue_searches.h"
#include "sequencer/cuelist_window.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/playbar.h"
#include "sequencer/queues.h"
#include "sequencer/seams.h"
#include "sequencer/seq_log.h"
#include "shell/eventloop.h"
#include "shell/filedialogs.h"
#include "shell/keyboard.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/Menus.h"
#include "shell/window/ScrollBarPanes.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/TimecodeEditors.h"

namespace orv {

TIMELINE_DEF TheTimeline;

namespace {

// Rows are 22 pixels apart and boxes 20 high, which leaves a gap of 2 pixels between stacked
// boxes.
constexpr short kRowStep = 22;
constexpr short kBoxHeight = 20;
constexpr short kBoxWidth = 240;
constexpr short kScaleMenuID = 195;
constexpr short kSoundMenuID = 242;

// The pixel the cursor was last inverted at. It is kept apart from TheTimeline.Cursor because
// taking the cursor away must hit the place it was drawn, even when the time has moved on.
long gCursorDrawnAt = 0;
bool gCursorShown = false;
long gCursorDraws = 0;
uint32_t gLastIdleTicks = 0;

TRACK_DEF* Current() { return GetCurrentCueListTrack(); }

// True when the timeline can be painted: its window is recorded, still alive and the one the cue
// lists use, and the current list shows a timeline. Having no current list also counts as up, so
// an empty pane is still painted.
bool PaneUp() {
    WINDOWDEF* wd = GetCueListsWindowDef();
    return TheTimeline.Window != nullptr && wd->dialog == TheTimeline.Window && platform::WindowAlive(TheTimeline.Window) &&
           CueListsWindowVisible() && (Current() == nullptr || (Current()->Flags & kTrackShowTimeline));
}

// A null list counts as relative, so callers that stop on Relative need no null test of their own.
bool Relative(const TRACK_DEF* list) { return list == nullptr || GetIsTrackRelative(list); }

// Splits the pane into a ruler 33 pixels high, the cue area, and a 16 pixel strip at the bottom
// for the scroll bar and grow box. A pane 600 wide and 300 high at 0,0 gives a cue area from 34 to
// 284 and a scroll bar from 0 to 584.
void LayoutRects(TIMELINE_DEF* tl, const Rect& pane) {
    tl->PaneRect = pane;
    tl->RulerRect = platform::MakeRect(pane.left, pane.top, pane.right, pane.top + 33);
    tl->CueRect = platform::MakeRect(pane.left, pane.top + 34, pane.right, pane.bottom - 16);
    tl->ScrollRect = platform::MakeRect(pane.left, pane.bottom - 16, pane.right - 16, pane.bottom);
    tl->GrowRect = platform::MakeRect(pane.right - 16, pane.bottom - 16, pane.right, pane.bottom);
    tl->EnvelopeRect = tl->RulerRect;
    tl->EnvelopeRect.left = static_cast<short>(tl->EnvelopeRect.left + 1);
}

// The pane's port is current while these draw.
struct PanePort {
    // As a member it is built before the constructor body runs, so ahead of the switch to the
    // pane's port. Callers must test ok before drawing, since a pane that is not up leaves the
    // port unchanged.
    platform::PortSaver keep;
    bool ok = false;
    PanePort() {
        if (!PaneUp()) return;
        platform::SetCurrentPort(&TheTimeline.Window->GetPort());
        ok = true;
    }
};

void FormatTime(const ENCODED_SMPTE_FRAME& t, char* buffer, std::size_t size) {
    ConvertTickCountToTimeCodeString(&t, buffer, size);
}

// One box; false when it lies outside the drawable range.
bool DrawTimelineObject(THE_SEQ_CUE* cue, bool draw) {
    const TIMELINE_DEF& tl = TheTimeline;
    // TimelineX counts from the start of the timeline, so the scroll comes off to get a window
    // position.
    const long x = tl.CueRect.left + cue->TimelineX - tl.Scroll;
    if (x > tl.CueRect.right || x < -50) return false;
    // The width is set in the layout pass too, because FindCueAtPoint tests against it.
    cue->TimelineWidth = kBoxWidth;
    if (!draw) return true;
    platform::Port* port = platform::CurrentPort();
    if (port == nullptr) return true;
    // TimelineRow is the bottom edge of the box below the top of the cue area: row 22 covers 2 to
    // 22.
    const short y = static_cast<short>(tl.CueRect.top + cue->TimelineRow);
    // Boxes may reach past the cue area at the right or bottom. The clip keeps them off the
    // neighbouring panes and is put back at the end.
    const platform::Region saved = port->Clip();
    port->SetClipRect(tl.CueRect);
    Rect box = platform::MakeRect(static_cast<int>(x), y - kBoxHeight, static_cast<int>(x) + kBoxWidth, y);
    EraseCRect(&box, 0, 0xffedefee);
    Rect icon = platform::MakeRect(box.left + 4, box.top + 3, box.left + 18, box.top + 17);
    CUSTOM_VIEW_ICON_ARGS a;
    a.r = &icon;
    a.flags = static_cast<short>(cue->Flags);
    a.mask = kCueSelected;
    a.iconWhenSet = 150;  // 145 is the device setup's "off" cell
    a.iconWhenClear = 144;
    CustomViewIcon(0, a);
    if (cue->Flags & kCueSelected) FrameColourRect(&icon, 1, 0xff2060c0);
    char text[256] = {};
    Rect dev = platform::MakeRect(box.left + 20, box.top, box.left + 110, box.bottom);
    DrawGenCGTextBox(0x20, GetDeviceString(cue, text), 31, &dev, 33, 0, 0);
    Rect cmd = platform::MakeRect(box.left + 110, box.top, box.right, box.bottom);
    // The buffer is shared by both texts, so the device's text is cleared before the command is
    // asked for.
    text[0] = '\0';
    DrawGenCGTextBox(0x20, GetCommandString(cue, text), 31, &cmd, 33, 0, 0);
    DrawStraightLine2(box.left, box.top, box.left, box.bottom - 1, 0xffcfcfcf);
    DrawStraightLine2(box.right - 1, box.top, box.right - 1, box.bottom - 1, 0xffcfcfcf);
    DrawStraightLine2(box.left, box.bottom - 1, box.right - 1, box.bottom - 1, 0xff707070);
    DrawStraightLine2(box.left, box.bottom, box.right - 1, box.bottom, 0xffcfcfcf);
    port->SetClip(saved);
    return true;
}

// Lays out (and with `draw`, draws) every box of the current list.
void UTLXDrawCues(short mode, bool draw) {
    TIMELINE_DEF& tl = TheTimeline;
    TRACK_DEF* list = Current();
    // The cursor is drawn by inverting pixels, so it comes off before the boxes are painted and
    // goes back after them. Painting under it would make the next inversion leave a mark instead
    // of removing it.
    if (draw) DrawCurrentTimeCursor(1, 0);
    if (draw && (mode & 4)) EraseCRect(&tl.CueRect, 0, 0);
    if (list == nullptr) return;
    if (Relative(list)) {
        if (draw) {
            Rect r = platform::MakeRect(tl.CueRect.left + 10, tl.CueRect.top + 4, tl.CueRect.right, tl.CueRect.top + 24);
            DrawGenCGTextBox(0x20, "No timeline for relative times", 48, &r, 481, 0, 0);
        }
        return;
    }
    // Gives the list its time range if it has none yet. This comes before Start is read below,
    // since positions are measured from that start.
    UpdateTimelineTimes(list, 1);
    SeqLock lock(SequencerMutex());
    tl.Start = list->TimelineTimes[0];
    if (CompareFrames(&list->TimelineTimes[1], &tl.Start) < 0) {
        // An end before the start gives an empty range, so the length never goes negative.
        tl.Length = 0;
    } else {
        tl.Length = std::max<int32_t>(0, CueTimeToPixels(&tl.Start, &list->TimelineTimes[1]));
    }
    // Boxes that start close together are stacked downwards. Starts at 100, 130 and 200 get rows
    // 22, 44 and 22: 130 is only 30 past its neighbour, while 200 is 70 past and returns to the
    // top row.
    short row = kRowStep;
    long previousX = 0;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) {
        THE_SEQ_CUE* cue = NodeCue(n);
        cue->TimelineX = CueTimeToPixels(&tl.Start, &cue->CueStart);
        const long x = tl.CueRect.left + cue->TimelineX - tl.Scroll;
        if (x - previousX > 52) row = kRowStep;
        cue->TimelineRow = row;
        // A box outside the drawable range resets the comparison to 0, so the next one starting
        // beyond 52 is placed on the top row again.
        previousX = DrawTimelineObject(cue, draw) ? x : 0;
        // Once a row comes within 6 pixels of the bottom edge or passes it, the next box starts
        // over at the top.
        if (tl.CueRect.top + row > tl.CueRect.bottom - 6)
            row = kRowStep;
        else
            row = static_cast<short>(row + kRowStep);
    }
    if (draw) DrawCurrentTimeCursor(0, 0);
}

// Draws the sound's waveform behind the ruler, one vertical line per pixel between the two values
// stored for a frame. The values are centred on 128. In a ruler 33 high half is 16, so 255 reaches
// 15 pixels above the middle and 0 reaches 16 below it.
void DrawSoundEnvelope(TRACK_DEF* list) {
    const TIMELINE_DEF& tl = TheTimeline;
    platform::Port* port = platform::CurrentPort();
    if (port == nullptr) return;
    const platform::Region saved = port->Clip();
    port->SetClipRect(tl.EnvelopeRect);
    const Rect& r = tl.EnvelopeRect;
    DrawStraightLine2(r.left, r.top, r.right, r.top, 63);
    if (list != nullptr && !Relative(list) && list->Envelope != nullptr && list->EnvelopeCount > 0) {
        const int half = (r.bottom - r.top) / 2;
        ENCODED_SMPTE_FRAME at{};
        PixelsToCueTime(tl.Scroll, &at);
        // The envelope starts at the timeline's start, so the first index is the frame at the left
        // edge: a scroll of 240 at scale 2 begins at frame 480.
        long index = CueTimeToFrameCount(&tl.Start, &at);
        // Stops at the end of the envelope or of the pane, whichever comes first.
        for (int i = 0; i < r.right - r.left && index >= 0 && index < list->EnvelopeCount; ++i) {
            const int a = list->Envelope[index * 2] - 128;
            const int b = list->Envelope[index * 2 + 1] - 128;
            DrawStraightLine2(static_cast<short>(r.left + i), static_cast<short>(r.bottom - half - ((half * b) >> 7)),
                              static_cast<short>(r.left + i), static_cast<short>(r.bottom - half - ((half * a) >> 7)),
                              0xffc8c8c8);
            // One pixel covers Scale frames, so the frames between are passed over, not averaged.
            index += tl.Scale;
        }
    }
    port->SetClip(saved);
}

// Draws the background and waveform first, then marks 12 pixels apart over them. Every tenth mark
// is tall and carries its time, so labels stand 120 pixels apart; at scale 2 that is 240 frames,
// or 2 seconds.
void UTLXDrawSMPTEBar() {
    const TIMELINE_DEF& tl = TheTimeline;
    TRACK_DEF* list = Current();
    Rect ruler = tl.RulerRect;
    DrawGenHiliteBox(0, 0, 0xff173062, 0xff0a0a0a, 0, 0, 0, 0, &ruler);
    EraseCRect(&ruler, 0, 0xff173062);
    DrawSoundEnvelope(list);
    int tick = 0;
    for (int x = ruler.left + 1; x < ruler.right; x += 12, ++tick) {
        if (tick % 10 == 0) {
            DrawStraightLine2(static_cast<short>(x), static_cast<short>(ruler.top + 5), static_cast<short>(x),
                              static_cast<short>(ruler.bottom - 5), 0xff8cb9c2);
            ENCODED_SMPTE_FRAME t{};
            // A relative list has no start to count from, so its labels keep the zero time.
            if (!Relative(list)) PixelsToCueTime(tl.Scroll + x - ruler.left, &t);
            char text[64];
            FormatTime(t, text, sizeof text);
            Rect r = platform::MakeRect(x + 2, ruler.top + 4, x + 118, ruler.top + 18);
            DrawGenCGTextBox(0x20, text, 46, &r, 0xff003a8d, 0, 0);
        } else {
            DrawStraightLine2(static_cast<short>(x), static_cast<short>(ruler.bottom - 8), static_cast<short>(x),
                              static_cast<short>(ruler.bottom - 3), 0xff8cb9c2);
        }
    }
    DrawStraightLine2(ruler.left, static_cast<short>(ruler.bottom - 2), ruler.right, static_cast<short>(ruler.bottom - 2),
                      0xff558bb0);
}

// --- mouse ------------------------------------------------------------------------------------

// Pane methods get the event's point in the window's coordinates.
long PixelAt(short x) { return std::max<long>(0, TheTimeline.Scroll + x - TheTimeline.CueRect.left); }

// Sets the list's current time from a press on the ruler and follows the mouse until the button is
// up. The body runs at least once, so a plain click also sets the time.
void FindTimeAtPoint(EventRecord* e) {
    TRACK_DEF* list = Current();
    if (list == nullptr || Relative(list)) return;
    DialogPtr d = TheTimeline.Window;
    Point local = e->where;
    do {
        ENCODED_SMPTE_FRAME t{};
        RelPixelsToCueTime(PixelAt(local.h), &t);
        AddSmpteTime(&t, &t, &TheTimeline.Start);
        // The cue search and the time change happen only when the list offers a current time that
        // can be edited. The mouse time and the scroll are updated either way.
        if (GetEditableCurrentTime(list) != nullptr) {
            CueListFindCue(1, list, &t);
            SetTrackTime(list, &t, 0);
        }
        UTLShowCurrentMouseTimePosition(&TheTimeline, local.h);
        // Beyond either edge the overshoot is passed on as the distance to move, so the view
        // scrolls faster the further out the mouse is.
        if (local.h > TheTimeline.CueRect.right)
            UpdateTimeLine(1, static_cast<short>(local.h - TheTimeline.CueRect.right));
        else if (local.h < TheTimeline.CueRect.left)
            UpdateTimeLine(1, static_cast<short>(local.h - TheTimeline.CueRect.left));
        else
            UpdateTimeLine(0, 0);
        // Lets pending repaints happen inside this loop, which does not return to the caller until
        // the button is released.
        ApplUpdate(1);
        if (!platform::MouseButtonIsDown()) break;
        local = d->ToLocal(platform::MouseGlobal());
    } while (true);
}

// Finds the box under the point from the positions left by the last layout. On a hit it also sets
// ClickZone, which UTLMouseClick reads next.
LISTNODE* FindCueAtPoint(EventRecord* e, long* pixelOut) {
    TRACK_DEF* list = Current();
    if (list == nullptr) return nullptr;
    const Point local = e->where;
    const long pixel = TheTimeline.Scroll + local.h - TheTimeline.CueRect.left;
    const long y = local.v - TheTimeline.CueRect.top;
    *pixelOut = pixel;
    // Later cues are painted over earlier ones, so the search goes backwards to find the box that
    // is seen on top.
    for (LISTNODE* n = GetLastNode(list->Cues); n != nullptr; n = GetPriorNode(n)) {
        THE_SEQ_CUE* cue = NodeCue(n);
        if (cue->TimelineX <= pixel && pixel <= cue->TimelineX + cue->TimelineWidth &&
            cue->TimelineRow - kBoxHeight <= y && y <= cue->TimelineRow) {
            // The first 20 pixels, 0 to 19, are the icon and give zone 0, where a drag starts. The
            // rest is text and gives zone 1, where a press edits.
            TheTimeline.ClickZone = pixel - cue->TimelineX > 19 ? 1 : 0;
            return n;
        }
    }
    return nullptr;
}

// Shift toggles the one cue and leaves the others as they are; a plain click makes it the only
// selected cue.
void SelectTimelineObject(LISTNODE* hit, uint16_t modifiers) {
    TRACK_DEF* list = Current();
    THE_SEQ_CUE* cue = NodeCue(hit);
    if (list == nullptr || cue == nullptr) return;
    if (modifiers & platform::kModShift) {
        cue->Flags ^= kCueSelected;
    } else {
        for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) NodeCue(n)->Flags &= ~kCueSelected;
        cue->Flags |= kCueSelected;
    }
    UTLRedrawCues(1);
}

// Follows the mouse until the button is released; answers the horizontal move plus the scroll
// made meanwhile, or 0 when released outside the cue area.
long DragTimelineCueRect(THE_SEQ_CUE* cue, EventRecord* e) {
    DialogPtr d = TheTimeline.Window;
    const Point start = e->where;
    // The view can scroll during the drag, so the distance is the mouse's move plus the scroll
    // made since the press. A mouse moved by 40 while the view scrolled by 120 gives 160.
    const int32_t startScroll = TheTimeline.Scroll;
    Point now = start;
    while (platform::MouseButtonIsDown()) {
        now = d->ToLocal(platform::MouseGlobal());
        if (now.h > TheTimeline.CueRect.right) UpdateTimeLine(2, static_cast<short>(now.h - TheTimeline.CueRect.right));
        if (now.h < TheTimeline.CueRect.left) UpdateTimeLine(2, static_cast<short>(now.h - TheTimeline.CueRect.left));
        // Where the left edge of the box would land, in timeline pixels. TimelineX itself stays
        // unchanged until the move is made.
        const long left = cue->TimelineX + (now.h - start.h) + (TheTimeline.Scroll - startScroll);
        UTLShowCurrentMouseTimePosition(&TheTimeline, static_cast<short>(TheTimeline.RulerRect.left + left - TheTimeline.Scroll));
        DrawCurrentTimeCursor(2, left);
    }
    // Read once more after the release, since the last position seen in the loop may be older.
    now = d->ToLocal(platform::MouseGlobal());
    DrawCurrentTimeCursor(2, gCursorDrawnAt);  // takes the drag's cursor away
    DrawCurrentTimeCursor(0, 0);
    if (!TheTimeline.CueRect.Contains(now)) return 0;
    return (now.h - start.h) + (TheTimeline.Scroll - startScroll);
}

// Shifts the selected cues by the time that the distance stands for: 60 pixels at scale 2 are 120
// frames, one second. Cues are stopped at zero and snapped one by one, so the spacing between them
// can change.
void MoveSelectedCues(long pixels) {
    TRACK_DEF* list = Current();
    if (list == nullptr || pixels == 0) return;
    {
        SeqLock lock(SequencerMutex());
        ENCODED_SMPTE_FRAME delta{};
        // The conversion gets the distance without its sign, and the direction is applied to the
        // tick count below.
        RelPixelsToCueTime(pixels < 0 ? -pixels : pixels, &delta);
        const int64_t step = TimeToTicks(delta);
        for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) {
            THE_SEQ_CUE* cue = NodeCue(n);
            if (!(cue->Flags & kCueSelected)) continue;
            const int64_t t = TimeToTicks(cue->CueStart) + (pixels < 0 ? -step : step);
            cue->CueStart = TicksToTime(std::max<int64_t>(0, t));
            UTLQuantiseTime(&cue->CueStart);
        }
    }
    // New starts can break the list's time order, which the layout and UpdateTimelineTimes rely
    // on, so the list is sorted before the redraw.
    SortCurrentTrackSelectedCues();
    RedrawTimeline(2);
}

// Tests the areas in turn. The grow box and scroll bar come before the test for relative lists so
// that they work for those too, while the ruler and boxes need absolute times.
short UTLMouseClick(WDLISTITEM*, DialogPtr dialog, EventRecord* e) {
    TIMELINE_DEF& tl = TheTimeline;
    if (e == nullptr || dialog == nullptr) return 0;
    const Point local = e->where;
    TRACK_DEF* list = Current();
    if (tl.GrowRect.Contains(local)) return ULMGIMouseClick(dialog, e);
    if (tl.ScrollRect.Contains(local)) {
        ULMUCMouseClick(3, &tl, tl.ScrollBar, dialog, e);
        return 1;
    }
    if (Relative(list)) return 0;
    if (tl.RulerRect.Contains(local)) {
        FindTimeAtPoint(e);
        return 0;
    }
    if (!tl.CueRect.Contains(local)) return 0;
    long pixel = 0;
    LISTNODE* hit = FindCueAtPoint(e, &pixel);
    if (hit == nullptr) return 0;
    THE_SEQ_CUE* cue = NodeCue(hit);
    SelectTimelineObject(hit, e->modifiers);
    if (tl.ClickZone == 0) {
        // Taken before the drag, so that undo holds the starts as they were.
        MainCueListUndo(1);
        const long moved = DragTimelineCueRect(cue, e);
        if (moved != 0) MoveSelectedCues(moved);
    } else {
        const long boxLeft = tl.CueRect.left + cue->TimelineX - tl.Scroll;
        // Picks the column to edit. A press 100 pixels into the box gives 98 and edits the device;
        // one at 150 gives 148 and edits the command. Under 20 nothing opens.
        const long d = local.h - boxLeft - 2;
        if (local.h - boxLeft >= 20 && d >= 20) {
            const short y = static_cast<short>(tl.CueRect.top + cue->TimelineRow);
            Rect r = d < 110 ? platform::MakeRect(static_cast<int>(boxLeft), y - kBoxHeight, static_cast<int>(boxLeft) + 110, y)
                             : platform::MakeRect(static_cast<int>(boxLeft) + 110, y - kBoxHeight, static_cast<int>(boxLeft) + 260, y);
            if (GetEditType(d < 110 ? 1 : 2, cue, &r) != 0) RedrawTimeline(2);
        }
    }
    UpdateCueListInWindow();
    return 0;
}

short UTLMouseMoved(WDLISTITEM*, EventRecord* e) {
    if (e == nullptr || TheTimeline.Window == nullptr || Relative(Current())) return 0;
    const Point local = e->where;
    UTLShowCurrentMouseTimePosition(&TheTimeline, local.h);
    if (TheTimeline.CueRect.Contains(local) && TheTimeline.ClickZone == 1) return 280;
    return 0;
}

short UTLEventFocus(short message, WDLISTITEM*, const FocusArgs& args) {
    // Passes the value on to the cue list pane, so this message acts on the list even while the
    // timeline has the focus.
    if (message == 7) ULMEditKey(GetTrackCuesList(), static_cast<short>(args.value));
    return 0;
}

// Takes a cue dragged in from elsewhere. Stage 2 only shows where it would land; stage 4 inserts
// it at that time.
short UTLReceiveDrag(WDLISTITEM*, EventRecord* e, DRAGRECORD* drag) {
    TRACK_DEF* list = Current();
    if (drag == nullptr || e == nullptr || drag->sourceKind != 1 || drag->element == nullptr || Relative(list)) return 0;
    // The payload's first two bytes, low byte first, are the distance from the mouse to the left
    // edge of what is dragged. Taking it off places the edge, not the pointer.
    const short grab = static_cast<short>(drag->payload[0] | (drag->payload[1] << 8));
    const Point local = e->where;
    if (drag->stage == 2) {
        UTLShowCurrentMouseTimePosition(&TheTimeline, static_cast<short>(local.h - grab));
        DrawCurrentTimeCursor(2, TheTimeline.Scroll + local.h - grab - TheTimeline.CueRect.left);
        return 1;
    }
    if (drag->stage != 4) return 0;
    MainCueListUndo(1);
    // The time is changed on a copy, so the dragged element keeps its own start.
    THE_SEQ_CUE copy = *static_cast<THE_SEQ_CUE*>(drag->element);
    const long pixel = TheTimeline.Scroll + local.h - grab - TheTimeline.CueRect.left;
    // Dropped left of the timeline's start, the cue gets time zero, not the start of the timeline.
    if (pixel < 0) {
        copy.CueStart = ENCODED_SMPTE_FRAME{};
    } else {
        PixelsToCueTime(pixel, &copy.CueStart);
    }
    UTLQuantiseTime(&copy.CueStart);
    InsertCueIntoCueList(4, 3, list, &copy);
    ShowTime(2);
    return 1;
}

void UTLDraw(WDLISTITEM* pane, DialogPtr dialog) {
    if (pane == nullptr || dialog == nullptr) return;
    // Recorded before the test below, because PaneUp compares this window with the one the cue
    // lists use.
    TheTimeline.Window = dialog;
    LayoutRects(&TheTimeline, WDPaneRect(dialog, pane));
    TheTimeline.Flags |= 1;
    if (!PaneUp()) return;
    UTLXDraw(&TheTimeline);
    ULMGIDraw(&TheTimeline.GrowRect);
}

void UTLOpen(WDLISTITEM* pane, DialogPtr dialog) {
    if (pane == nullptr || dialog == nullptr) return;
    TheTimeline.Window = dialog;
    LayoutRects(&TheTimeline, WDPaneRect(dialog, pane));
    TheTimeline.ScrollBar = ULMUCOpen(dialog, &TheTimeline.ScrollRect);
}

void UTLSize(WDLISTITEM*, Rect* r) {
    if (r == nullptr) return;
    // The rectangles come first, since the scroll bar is then sized to the new one.
    LayoutRects(&TheTimeline, *r);
    if (TheTimeline.ScrollBar != nullptr) ULMUCSized(TheTimeline.ScrollBar, &TheTimeline.ScrollRect);
    if (TheTimeline.Window != nullptr) TheTimeline.Window->Invalidate(*r);
}

// The scroll bar's action: units of 120 pixels.
void HorizScrollGlue(ControlHandle control, short part) {
    TIMELINE_DEF& tl = TheTimeline;
    if (tl.Scroll < 0 || tl.Scroll > tl.Length) return;
    long step = 0;
    switch (part) {
    case platform::kPartUpArrow: step = -1; break;
    case platform::kPartDownArrow: step = 1; break;
    case platform::kPartPageUp: step = -(tl.CueRect.right - tl.CueRect.left) / 120; break;
    case platform::kPartPageDown: step = (tl.CueRect.right - tl.CueRect.left) / 120; break;
    // The thumb gives a position in units, so the current unit comes off to make it a step like
    // the others. At scroll 250 a thumb value of 5 gives 5 - 2 = 3 units and scrolls to 610.
    case platform::kPartThumb: step = (control != nullptr ? control->value : 0) - tl.Scroll / 120; break;
    default: return;
    }
    // Kept between 0 and Length, and a step that changes nothing asks for no redraw.
    const int32_t scroll = std::clamp<int32_t>(static_cast<int32_t>(tl.Scroll + step * 120), 0, tl.Length);
    if (scroll != tl.Scroll) {
        tl.Scroll = scroll;
        RedrawTimeline(2);
    }
}

void ShowCursorAt(long pixel) {
    platform::Port* port = platform::CurrentPort();
    const TIMELINE_DEF& tl = TheTimeline;
    if (port == nullptr) return;
    const long x = tl.CueRect.left + pixel - tl.Scroll;
    if (x < tl.CueRect.left || x > tl.CueRect.right) return;
    const platform::Region saved = port->Clip();
    port->SetClipRect(tl.CueRect);
    port->InvertRect(platform::MakeRect(static_cast<int>(x), tl.CueRect.top + 1, static_cast<int>(x) + 2, tl.CueRect.bottom - 1));
    port->SetClip(saved);
    ++gCursorDraws;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

short UTLInitMethods(MPANE_METHODS* m) {
    if (m == nullptr) return 0;
    m->Draw = UTLDraw;
    m->MouseClick = UTLMouseClick;
    m->Open = UTLOpen;
    m->Size = UTLSize;
    m->EventFocus = UTLEventFocus;
    m->MouseMoved = UTLMouseMoved;
    m->ReceiveDrag = UTLReceiveDrag;
    return 1;
}

void SetUpUTLScrollUPP() {}

void UTLUCDefaultHorizScrollGlue(ControlHandle control, short part) { HorizScrollGlue(control, part); }

// Frames from a to b, negative when b is earlier. A difference of 2 seconds and 30 frames is 2 *
// 120 + 30 = 270.
int32_t CueTimeToFrameCount(const ENCODED_SMPTE_FRAME* a, const ENCODED_SMPTE_FRAME* b) {
    if (a == nullptr || b == nullptr) return 0;
    ENCODED_SMPTE_FRAME d{};
    SubtractSmpteTime(&d, b, a);
    bool negate = false;
    // Negative hours mark a difference below zero. It is then taken the other way round so that
    // the fields can be added up as positive numbers, and the sign goes back on at the end.
    if (d.hours < 0) {
        SubtractSmpteTime(&d, a, b);
        negate = true;
    }
    int32_t count = 0;
    if (d.frames > 0) count += d.frames;
    if (d.secs > 0) count += 120 * d.secs;
    if (d.mins > 0) count += 7200 * d.mins;
    if (d.hours > 0) count += 432000 * d.hours;
    return negate ? -count : count;
}

// Drops part pixels: 270 frames at scale 2 are 135 pixels, at scale 4 they are 67. A scale of zero
// or less is read as 1 to keep the division valid.
int32_t CueTimeToPixels(const ENCODED_SMPTE_FRAME* a, const ENCODED_SMPTE_FRAME* b) {
    const int16_t scale = TheTimeline.Scale > 0 ? TheTimeline.Scale : 1;
    return CueTimeToFrameCount(a, b) / scale;
}

// Gives a length of time, not a position; PixelsToCueTime adds the timeline's start to make it
// one.
void RelPixelsToCueTime(long pixels, ENCODED_SMPTE_FRAME* out) {
    if (out == nullptr) return;
    FramesToTime(pixels * TheTimeline.Scale, out, kTicksPerSecond);
}

void PixelsToCueTime(long pixels, ENCODED_SMPTE_FRAME* out) {
    if (out == nullptr) return;
    ENCODED_SMPTE_FRAME rel{};
    RelPixelsToCueTime(pixels, &rel);
    AddSmpteTime(out, &rel, &TheTimeline.Start);
}

// Rounds to the snapping chosen: 1 to 12 frames, 2 to 60 frames, 3 to a whole second; other values
// leave the time alone.
void UTLQuantiseTime(ENCODED_SMPTE_FRAME* t) {
    if (t == nullptr) return;
    auto carry = [t] {
        // Rounding up can fill the second: with snap 1, 115 frames become 121 / 12 * 12 = 120,
        // which is carried as one second and 0 frames.
        if (t->frames >= kTicksPerSecond) {
            t->frames = static_cast<int16_t>(t->frames - kTicksPerSecond);
            AdjustMTC(t, 1, 1);  // one second more, carried into minutes and hours
            t->frames = 0;
        }
    };
    switch (TheTimeline.Snap) {
    case 1:
        t->frames = static_cast<int16_t>((t->frames + 6) / 12 * 12);
        carry();
        break;
    case 2:
        t->frames = static_cast<int16_t>((t->frames + 30) / 60 * 60);
        carry();
        break;
    case 3: {
        // Exactly half a second goes down, unlike the other snappings, where a half goes up.
        const bool up = t->frames > 60;
        t->frames = 0;
        if (up) {
            ENCODED_SMPTE_FRAME s = *t;
            s.frames = 0;
            AdjustMTC(&s, 1, 1);
            s.frames = 0;
            *t = s;
        }
        break;
    }
    default: break;
    }
}

// Gives a list without a range one that fits its cues: from the first cue's minute to five minutes
// past the last one's. Cues at 0:12:40 and 1:03:10 give 0:12 to 1:08. It takes the first and last
// nodes as earliest and latest, so the list must be in time order.
short UpdateTimelineTimes(TRACK_DEF* list, short redraw) {
    if (list == nullptr || Relative(list)) return 0;
    SeqLock lock(SequencerMutex());
    const ENCODED_SMPTE_FRAME zero{};
    // A range with either end set is kept, so times the user entered are not replaced. Since the
    // end made here is at least five minutes, a range is worked out only once.
    if (CompareFrames(&list->TimelineTimes[0], &zero) != 0 || CompareFrames(&list->TimelineTimes[1], &zero) != 0) return 0;
    LISTNODE* first = GetFirstNode(list->Cues);
    LISTNODE* last = GetLastNode(list->Cues);
    if (first == nullptr || last == nullptr) return 0;
    auto wholeMinutes = [](const ENCODED_SMPTE_FRAME& t) {
        const int m = t.hours * 60 + t.mins;
        return m > 0 ? m : 0;
    };
    const int start = wholeMinutes(NodeCue(first)->CueStart);
    const int end = wholeMinutes(NodeCue(last)->CueStart) + 5;
    list->TimelineTimes[0] = ENCODED_SMPTE_FRAME{static_cast<int16_t>(start / 60), static_cast<int16_t>(start % 60), 0, 0};
    list->TimelineTimes[1] = ENCODED_SMPTE_FRAME{static_cast<int16_t>(end / 60), static_cast<int16_t>(end % 60), 0, 0};
    // With a start of zero the start time shown is unchanged, so its item needs no redraw.
    if (redraw && start != 0) RedrawCueWindowItems({kCueItemStartTime});
    return 1;
}

// Message 3 saves the settings and message 5 loads them. A setting that is not stored keeps its
// present value.
void TimelineOptions(short message) {
    TIMELINE_DEF& tl = TheTimeline;
    if (message == 3) {
        SaveIntegerPreferences(kPrefsSettings, "TL/flags", tl.Flags);
        SaveIntegerPreferences(kPrefsSettings, "TL/timescale", tl.Scale);
        SaveIntegerPreferences(kPrefsSettings, "TL/snap", tl.Snap);
        SaveIntegerPreferences(kPrefsSettings, "TL/displayOptions", tl.DisplayOptions);
        return;
    }
    if (message != 5) return;
    int32_t v = 0;
    if (GetIntegerPreferences(kPrefsSettings, "TL/flags", &v)) tl.Flags = static_cast<int16_t>(v);
    if (GetIntegerPreferences(kPrefsSettings, "TL/timescale", &v)) {
        // A scale outside the table (a damaged file) would divide by zero or draw nonsense.
        if (std::find(std::begin(kTimelineScales), std::end(kTimelineScales), v) != std::end(kTimelineScales)) {
            tl.Scale = static_cast<int16_t>(v);
        } else {
            SeqLog("TL/timescale %d is not a timeline scale: 2 kept", static_cast<int>(v));
            tl.Scale = 2;
        }
    }
    if (GetIntegerPreferences(kPrefsSettings, "TL/snap", &v)) {
        if (v >= 0 && v <= 3) {
            tl.Snap = static_cast<int16_t>(v);
        } else {
            SeqLog("TL/snap %d is not a snapping: none", static_cast<int>(v));
            tl.Snap = 0;
        }
    }
    if (GetIntegerPreferences(kPrefsSettings, "TL/displayOptions", &v)) tl.DisplayOptions = static_cast<int16_t>(v);
}

void TimelineNullProcess() {
    if (!PaneUp()) return;
    TRACK_DEF* list = Current();
    // Another list has become current: the cursor is placed for it without scrolling, and the
    // whole pane is repainted.
    if (list != TheTimeline.ShownTrack) {
        TheTimeline.ShownTrack = list;
        UpdateTimeLine(3, 0);
        RedrawTimeline(2);
    }
    const uint32_t now = platform::Ticks();
    // Moves the cursor at most once in every 4 ticks. The unsigned difference stays right when the
    // tick counter wraps round.
    if (now - gLastIdleTicks > 3) {
        gLastIdleTicks = now;
        UpdateTimeLine(0, 0);
    }
}

namespace {
// Only a tally that orders no other data, so relaxed access is enough.
std::atomic<uint32_t> gTimelineRedraws{0};
}  // namespace

uint32_t TimelineRedrawsAskedFor() { return gTimelineRedraws.load(std::memory_order_relaxed); }

// Counts the request even when the pane is not up, then has the window repaint the item. The
// argument is not used.
void RedrawTimeline(short) {
    gTimelineRedraws.fetch_add(1, std::memory_order_relaxed);
    if (!PaneUp()) return;
    WDRedrawWindowItem(GetCueListsWindowDef(), kCueItemTimeline, 1);
}

void UTLRedrawCues(short mode) {
    PanePort port;
    if (!port.ok) return;
    // Bit 1 of the mode asks for the background to be cleared first. Without it the boxes are
    // painted over what is there, which is enough when only the selection changed.
    UTLXDrawCues(static_cast<short>((mode & 2) ? 4 : 0), true);
}

// Positions, rows and widths without any drawing, for callers that need them before the pane is
// painted.
void UTLLayoutCues() { UTLXDrawCues(0, false); }

void UTLXDraw(TIMELINE_DEF* tl) {
    if (tl == nullptr) return;
    UTLXDrawCues(4, true);
    UTLXDrawSMPTEBar();
    // The scroll bar works in units of 120 pixels, as HorizScrollGlue does. It is set last because
    // Length comes from the cue pass.
    if (tl->ScrollBar != nullptr) ULMUCSet32BitControllers(tl->ScrollBar, tl->Scroll / 120, 1, tl->Length / 120, 0);
}

// Mode 0 shows the cursor and mode 1 hides it, and both do nothing if that is already so, which
// keeps the inversions paired. Mode 2 inverts at a given pixel and flips the shown flag; mode 3
// inverts the last place without touching the flag.
void DrawCurrentTimeCursor(short mode, long pixel) {
    TIMELINE_DEF& tl = TheTimeline;
    switch (mode) {
    case 0:
        if (gCursorShown) return;
        ShowCursorAt(tl.Cursor);
        gCursorDrawnAt = tl.Cursor;
        gCursorShown = true;
        break;
    case 1:
        if (!gCursorShown) return;
        ShowCursorAt(gCursorDrawnAt);
        gCursorShown = false;
        break;
    case 2:
        ShowCursorAt(pixel);
        gCursorDrawnAt = pixel;
        gCursorShown = !gCursorShown;
        break;
    case 3: ShowCursorAt(gCursorDrawnAt); break;
    default: break;
    }
}

// Mode 0 takes the cursor from the list's current time and may scroll after it, and mode 3 does so
// without scrolling. Mode 1 moves the cursor by delta and brings it into view; mode 2 scrolls
// only.
void UpdateTimeLine(short mode, short delta) {
    TIMELINE_DEF& tl = TheTimeline;
    TRACK_DEF* list = Current();
    if (list == nullptr || Relative(list)) return;
    PanePort port;
    int32_t cursor = tl.Cursor;
    const int32_t width = tl.CueRect.right - tl.CueRect.left;
    bool redraw = false;
    switch (mode) {
    case 0:
    case 3: {
        const int32_t end = std::max<int32_t>(0, CueTimeToPixels(&tl.Start, &list->TimelineTimes[1]));
        // The cursor stays within the timeline even when the current time lies outside its range.
        cursor = std::clamp<int32_t>(CueTimeToPixels(&tl.Start, &list->CurrentTime), 0, end);
        // When the cursor leaves the visible part, the view jumps so that the cursor stands at the
        // left edge. This happens only for lists with automatic scrolling on.
        if (mode == 0 && (cursor < tl.Scroll || cursor > tl.Scroll + width) && (list->Flags & kTrackTimelineScrolls)) {
            tl.Scroll = cursor;
            redraw = true;
        }
        break;
    }
    case 1:
        cursor = std::max<int32_t>(0, tl.Cursor + delta);
        // Scrolls just far enough: 600 pixels wide at scroll 0, a cursor moved from 590 to 620
        // gives a scroll of 20.
        if (cursor > tl.Scroll + width) tl.Scroll = cursor - width;
        if (cursor < tl.Scroll) tl.Scroll = cursor;
        redraw = true;
        break;
    case 2: {
        const int32_t scroll = std::max<int32_t>(0, tl.Scroll + delta);
        redraw = scroll != tl.Scroll;
        tl.Scroll = scroll;
        break;
    }
    default: return;
    }
    // Hidden at the old place, moved, then shown at the new one. The position is stored even when
    // the pane is not up, so a later paint finds it current.
    if (cursor != tl.Cursor) {
        if (port.ok) DrawCurrentTimeCursor(1, 0);
        tl.Cursor = cursor;
        if (port.ok) DrawCurrentTimeCursor(0, 0);
    }
    if (redraw) RedrawTimeline(2);
}

// Shows the time at x in the ruler's left corner. Drags pass the left edge of the box in place of
// the mouse, so the time shown is the one the cue would get.
void UTLShowCurrentMouseTimePosition(TIMELINE_DEF* tl, short x) {
    if (tl == nullptr) return;
    ENCODED_SMPTE_FRAME t{};
    PixelsToCueTime(tl->Scroll + x - tl->RulerRect.left, &t);
    // The same time again draws nothing, which spares a repaint for each small mouse move.
    if (CompareFrames(&t, &tl->MouseTime) == 0) return;
    tl->MouseTime = t;
    PanePort port;
    if (!port.ok) return;
    Rect box = platform::MakeRect(tl->RulerRect.left, tl->RulerRect.top, tl->RulerRect.left + 90, tl->RulerRect.top + 15);
    char text[64];
    FormatTime(t, text, sizeof text);
    DrawGenCGTextBox(0x21, text, 46, &box, 0xffffffff, 0xff24488f, 0);
}

// Keeps the time at the left edge when the scale changes: 240 pixels at scale 2 are 480 frames,
// which at scale 4 are 120 pixels. A new scale of zero or less leaves the scroll alone.
int32_t ScrollForScale(int32_t scroll, int16_t oldScale, int16_t newScale) {
    if (newScale <= 0) return scroll;
    return scroll / newScale * oldScale;
}

// Items count from 1; one outside the table changes nothing and gives false.
bool ChooseTimelineScale(short item) {
    if (item < 1 || item > static_cast<short>(std::size(kTimelineScales))) return false;
    const int16_t scale = kTimelineScales[item - 1];
    // The scroll is converted first, while the old scale is still there to convert from.
    TheTimeline.Scroll = ScrollForScale(TheTimeline.Scroll, TheTimeline.Scale, scale);
    TheTimeline.Scale = scale;
    RedrawTimeline(2);
    return true;
}

short ScaleButtonMessages(short message, short, const UBMessage& m) {
    switch (message) {
    case 0: {
        if (m.rect == nullptr) return 0;
        const auto* at = std::find(std::begin(kTimelineScales), std::end(kTimelineScales), TheTimeline.Scale);
        // The menu counts from 0 and ChooseTimelineScale from 1, hence the 1 added below. A scale
        // not in the table opens the menu at its first entry.
        short value = at == std::end(kTimelineScales) ? 0 : static_cast<short>(at - std::begin(kTimelineScales));
        Rect r = *m.rect;
        if (EditSimpleMenu(kScaleMenuID, &value, &r) != 0) ChooseTimelineScale(static_cast<short>(value + 1));
        RedrawCueWindowItems({kCueItemScale});
        return 1;
    }
    case 3:
        if (m.rect != nullptr) EraseCRect(m.rect, 0, 46);
        return 0;
    case 4: {
        if (m.rect == nullptr) return 0;
        char text[32];
        // The text is the time between two labels of the ruler: 120 pixels of Scale frames, at 120
        // frames a second, are Scale seconds. Scale 5 reads "5 Seconds" and 120 reads "2 minutes".
        if (TheTimeline.Scale == 1)
            std::snprintf(text, sizeof text, "1 Second");
        else if (TheTimeline.Scale >= 60)
            std::snprintf(text, sizeof text, "%d minutes", TheTimeline.Scale / 60);
        else
            std::snprintf(text, sizeof text, "%d Seconds", TheTimeline.Scale);
        Rect r = *m.rect;
        r.left = static_cast<short>(r.left + 8);
        DrawGenCGTextBox(0x20, text, 31, &r, 97, 0, 0);
        return 0;
    }
    case 15:
    case 16: return UBTrackHilite(0, message, 0, m.rect);
    default: return 0;
    }
}

short LoadSoundButtonMessages(short message, short, const UBMessage& m) {
    if (message == 15 || message == 16) return UBTrackHilite(0, message, 0, m.rect);
    if (message != 0 || m.rect == nullptr) return 0;
    short value = 0;
    Rect r = *m.rect;
    if (EditSimpleMenu(kSoundMenuID, &value, &r) == 0) return 0;
    MainCueListUndo(1);
    TRACK_DEF* list = Current();
    if (list == nullptr) return 0;
    if (Relative(list)) {
        DialogSeam().StopAlert("Cant load waveform onto relative time track");
        return 0;
    }
    if (value == 0 && ClockSeam().LoadMovieEnvelopeIntoTrack(list)) {
        SeqLock lock(SequencerMutex());
        // The timeline starts at zero, where the envelope begins, and ends five minutes after the
        // sound: a sound of 3 minutes gives an end of 8 minutes.
        list->TimelineTimes[0] = ENCODED_SMPTE_FRAME{};
        ENCODED_SMPTE_FRAME end{};
        FramesToTime(list->EnvelopeCount, &end, kTicksPerSecond);
        const ENCODED_SMPTE_FRAME five{0, 5, 0, 0};
        AddSmpteTime(&list->TimelineTimes[1], &end, &five);
        TheTimeline.Scroll = 0;
    }
    UpdateTimeLine(0, 0);
    UpdateTimeLine(3, 0);
    RedrawTimeline(2);
    RedrawCueWindowItems({kCueItemStartTime});
    return 1;
}

short StartTimeButtonMessages(short message, short, const UBMessage& m) {
    TRACK_DEF* list = Current();
    switch (message) {
    case 1: {
        if (list == nullptr || m.rect == nullptr) return 0;
        const ENCODED_SMPTE_FRAME before = list->TimelineTimes[0];
        SMPTE_FIELDS t{before.hours, before.mins, before.secs, before.frames};
        Rect r = *m.rect;
        NewEditSMPTENumber(&t, 0, 46, &r);
        const ENCODED_SMPTE_FRAME after{t.hours, t.mins, t.secs, t.frames};
        if (CompareFrames(&before, &after) != 0) {
            {
                SeqLock lock(SequencerMutex());
                list->TimelineTimes[0] = after;
                // Only the hour of the end is changed, to one after the new start; its minutes and
                // seconds stay. A start of 2:00 with an end of 0:30 gives an end of 3:30.
                list->TimelineTimes[1].hours = static_cast<int16_t>(after.hours + 1);
            }
            // Set here and not left to the next paint, because the cursor updates below already
            // measure from it.
            TheTimeline.Start = after;
            TheTimeline.Scroll = 0;
            UpdateTimeLine(0, 0);
            UpdateTimeLine(3, 0);
            RedrawTimeline(2);
        }
        return 1;
    }
    case 3:
        if (m.rect != nullptr) EraseCRect(m.rect, 0, 1);
        return 0;
    case 4: {
        if (m.rect == nullptr || list == nullptr) return 0;
        char text[64];
        FormatTime(list->TimelineTimes[0], text, sizeof text);
        Rect r = *m.rect;
        r.left = static_cast<short>(r.left + 1);
        DrawGenCGTextBox(0x20, text, 46, &r, 97, 0, 0);
        return 0;
    }
    default: return 0;
    }
}

// Message 1 switches automatic scrolling for the current list, and message 5 reports it.
// UpdateTimeLine reads the flag in mode 0.
short TimeTextAutoScrollMessages(short message, short, const UBMessage&) {
    TRACK_DEF* list = Current();
    if (list == nullptr) return 0;
    if (message == 1) {
        list->Flags ^= kTrackTimelineScrolls;
        return 1;
    }
    if (message == 5) return (list->Flags & kTrackTimelineScrolls) ? 1 : 0;
    return 0;
}

// Returns the timeline and cursor state to their initial values. The count of redraws is kept, so
// tests must compare it with an earlier reading.
void ResetTimelineForTests() {
    TheTimeline = TIMELINE_DEF{};
    gCursorDrawnAt = 0;
    gCursorShown = false;
    gCursorDraws = 0;
    gLastIdleTicks = 0;
}

}  // namespace orv
