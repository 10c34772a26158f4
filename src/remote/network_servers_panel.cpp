/*
 * Draws the list of network servers with its toolbar and handles the clicks on it. Each frame
 * reads the server table afresh, so ping and push results show up without any notice being sent.
 * Drawing registers click boxes that carry an id and, for an address, the server's index;
 * HUDClickNetworkServers receives these and changes the table through its setters. The scroll
 * position gFirstRow is the one piece of state kept here, shared by the slider and the row loop.
 */
#include "remote/network_servers_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/util.h"
#include "devices/framework/net/bonjour.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/multi_hud.h"
#include "platform/toolbox/toolbox.h"
#include "remote/network_servers.h"
#include "shell/prefsdialog.h"
#include "shell/window/DialogItems.h"

namespace orv {

namespace {

constexpr int16_t kFont = 91;
constexpr uint32_t kOnText = 0xFFFFFFFF, kOnGround = 0x33994CFF;
constexpr uint32_t kOffText = 0x99B2FFFF, kOffGround = 0x19193FFF, kOutline = 0x4C4C4CFF;
constexpr uint32_t kLabel = 0xB2B2B2FF;
constexpr int16_t kRowHeight = 18, kButtonHeight = 15;
constexpr uint32_t kArrow = 0x4;

// The first server row shown (the list's scroller; render task and clicks).
int32_t gFirstRow = 0;

// thisMachine is tested first because such a server is online as well. Keep the order the same as
// in NetworkServerStatusText, or the dot and the text beside it disagree.
uint32_t StatusColour(const ONE_NETWORK_SERVER& s) {
    if (s.thisMachine) return 0xFFCC33FF;
    if (s.online) return 0x33FF4CFF;
    if (s.answered) return 0xFF9933FF;
    return 0x999999FF;
}

// A zero-size rectangle beside the mouse, where the pop-ups open.
Rect AtMouse(int16_t width = 0, int16_t height = 0) {
    const platform::TbPoint p = platform::MouseGlobal();
    return Rect{p.v, static_cast<short>(p.h + 5), static_cast<short>(p.v + height), static_cast<short>(p.h + 5 + width)};
}

}  // namespace

const char* NetworkServerStatusText(int32_t index) {
    const ONE_NETWORK_SERVER* s = GetNetworkServerInfo(index);
    if (!s || !s->address[0]) return "";
    if (s->thisMachine) return "this machine";
    if (s->online) return "online";
    if (s->answered) return "answered";
    // requestTime is set as a request is queued, so this also shows while the first ping is under
    // way. With both times at 0 nothing has been sent yet and the text stays empty.
    if (s->replyTime != 0 || s->requestTime != 0) return "no answer";
    return "";
}

void DrawNetworkServersPanel(int16_t output, float x, float y, float width, float height) {
    if (width < 100 || height < 40) return;
    const int16_t left = static_cast<int16_t>(x), top = static_cast<int16_t>(y + height - kRowHeight);
    const bool on = IsNetworkServerOn();
    const int32_t count = GetNetworkServerCount();
    char text[300];
    DrawColouredGLTextUsingTexture(kFont, 0, kLabel, 0, 0, "Network Servers", left + 4, top, 100, kButtonHeight);
    DrawColouredGLTextUsingTextureClickBox(kFont, 3, on ? kOnText : kOffText, on ? kOnGround : kOffGround, kOutline,
                                           on ? "Ping On" : "Ping Off", static_cast<int16_t>(left + 108), top, 60,
                                           kButtonHeight, kClickNetServerOnOff, 0, 0);
    if (count > 0) std::snprintf(text, sizeof text, "Servers %d", count);
    else std::snprintf(text, sizeof text, "Servers off");
    DrawColouredGLTextUsingTextureClickBox(kFont, 3 | kArrow, kOffText, kOffGround, kOutline, text,
                                           static_cast<int16_t>(left + 172), top, 90, kButtonHeight, kClickNetServerCount,
                                           0, 0);
    DrawColouredGLTextUsingTextureClickBox(kFont, 3 | kArrow, kOffText, kOffGround, kOutline, "Command",
                                           static_cast<int16_t>(left + 266), top, 80, kButtonHeight,
                                           kClickNetServerCommand, 0, 0);
    DrawColouredGLTextUsingTextureClickBox(kFont, 3 | kArrow, kOffText, kOffGround, kOutline, "Find",
                                           static_cast<int16_t>(left + 350), top, 60, kButtonHeight, kClickNetServerFind, 0,
                                           0);
    // The rows, newest state each frame; the scroller moves them by rows.
    const float listTop = static_cast<float>(top) - 4;
    // Upward y puts the list below the toolbar. A height of 200 at y 0 gives listTop 178 and 9
    // full rows; with 30 servers the first row can then be at most 21. The clamp runs each frame
    // because the count or the height may have shrunk since the last scroll.
    const int32_t rows = std::max(1, static_cast<int32_t>((listTop - y) / kRowHeight));
    gFirstRow = std::clamp(gFirstRow, 0, std::max(0, count - rows));
    DrawGLVerticalSlider(0, static_cast<int16_t>(x + width - 14), static_cast<int16_t>(y), 12,
                         static_cast<int16_t>(listTop - y), 0, std::max(count, rows), rows, &gFirstRow,
                         static_cast<uint32_t>(output), kClickNetServerScroll, 0, 0);
    const CGRect clip{x, y, width - 16, listTop - y};
    SetGLClickBoxClip(&clip);
    for (int32_t r = 0; r < rows && gFirstRow + r < count; ++r) {
        const int32_t i = gFirstRow + r;
        const ONE_NETWORK_SERVER* s = GetNetworkServerInfo(i);
        if (!s) break;
        const int16_t rowY = static_cast<int16_t>(listTop - (r + 1) * kRowHeight);
        std::snprintf(text, sizeof text, "%d", i + 1);
        DrawColouredGLTextUsingTexture(kFont, 0, kLabel, 0, 0, text, left + 4, rowY, 20, kButtonHeight);
        // i is the server's index and not the visible row, so a click finds the right slot when
        // the list is scrolled.
        DrawColouredGLTextUsingTextureClickBox(kFont, 3, s->address[0] ? kOnText : kOffText, kOffGround, kOutline,
                                               s->address[0] ? s->address : "(address)", static_cast<int16_t>(left + 26),
                                               rowY, 150, kButtonHeight, kClickNetServerAddress, i, 0);
        DrawColouredGLRect(StatusColour(*s), left + 180, rowY + 3, 9, 9);
        std::snprintf(text, sizeof text, "%s", NetworkServerStatusText(i));
        DrawColouredGLTextUsingTexture(kFont, 0, kLabel, 0, 0, text, left + 192, rowY, 80, kButtonHeight);
        // What the machine answered (its token and uptime) or the last push.
        std::snprintf(text, sizeof text, "%s", s->pushStatus[0] ? s->pushStatus : s->replyText);
        for (char* c = text; *c; ++c)
            if (*c == '\n' || *c == '\r') *c = ' ';
        // A panel 400 wide leaves 108 here; at a width of 312 or less the column is dropped, as it
        // would be 20 or narrower.
        const float rest = width - 16 - 276;
        if (rest > 20) DrawColouredGLTextUsingTexture(kFont, 0, kLabel, 0, 0, text, left + 276, rowY, rest, kButtonHeight);
    }
    // The clip has to be lifted again, or click boxes drawn later would keep the list's bounds.
    // The early break in the loop also ends up here.
    ResetGLClickBoxClip();
}

void HUDClickNetworkServers(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickId, long server, long part,
                            CGRect* box) {
    switch (clickId) {
    case kClickNetServerScroll:
    case kClickNetServerScrollPage: {
        float x = 0, y = 0;
        GetMultiHUDLastClick(output, &x, &y);
        // Page clicks are passed on under the scroller's own id too, the one the slider was drawn
        // with.
        HUDClickInGLScroller(output, kClickNetServerScroll, static_cast<int32_t>(server), static_cast<int32_t>(part), box, x, y);
        break;
    }
    case kClickNetServerAddress: {
        ONE_NETWORK_SERVER* s = GetNetworkServerInfo(static_cast<int32_t>(server));
        if (!s || !platform::ToolboxStarted()) break;
        char* editedAddress = mystrdupNONULL(s->address);
        Rect rect = AtMouse(100, 20);
        platform::PortSaver keep;
        platform::SetCurrentPort(nullptr);
        SetDialogEditFonts(4, 23, 0, 0);
        // Text handed to the callback is stored at once; if it is not acceptable the slot keeps
        // its last good address. Cutting at 255 characters keeps a long text within the limit,
        // where it would otherwise be refused for its length.
        EditNameWithUndo(&editedAddress, "Address", 0, &rect, [server](const char* text) {
            SetNetworkServerAddress(static_cast<int32_t>(server), std::string(text).substr(0, 255).c_str());
        });
        const std::string edited = editedAddress ? std::string(editedAddress).substr(0, 255) : std::string();
        freeNULLCheck(&editedAddress);
        // s points at the live slot, so this compares with what the callback stored. Equal text is
        // not set again, since that would reset the online state and force a new ping.
        if (edited != s->address) SetNetworkServerAddress(static_cast<int32_t>(server), edited.c_str());
        break;
    }
    case kClickNetServerCount: {
        int value = GetNetworkServerCount();
        const Rect at = AtMouse();
        // Lowering the count only hides the slots above it; their addresses remain and come back
        // when it is raised.
        if (SimpleMenuFromAttributeAutoInit(&GetOrvaneServerKeysAutoInit, 0, &value, &at)) SetNetworkServerCount(value);
        break;
    }
    case kClickNetServerCommand: {
        int value = 0;
        const Rect at = AtMouse();
        // This only leaves a request for DoNetworkServerStateMachine, which sends it at a later
        // pass and not while pings are off.
        if (SimpleMenuFromAttributeAutoInit(&GetNetworkServerCommandsAutoInit, 0, &value, &at) && value == 1)
            SetNetworkServerCommand(1);
        break;
    }
    case kClickNetServerOnOff: SetNetworkServerOn(!IsNetworkServerOn()); break;
    case kClickNetServerFind: {
        // The machines found on the network, for the operator to read; the choice fills nothing.
        int value = 0;
        const Rect at = AtMouse();
        SimpleMenuFromAttributeAutoInit(&GetOrvaneBonjourServerKeysAutoInit, 0, &value, &at);
        break;
    }
    default: break;
    }
}

}  // namespace orv
