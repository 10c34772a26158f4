/*
 * Draws a HUD window with three tabs (Art-Net nodes found, the output routing table, incoming DMX
 * values) and carries out the clicks made in it. ArtnetWindowKind pairs the two entry points. The
 * draw function registers click boxes carrying an id and a value, and the click function decodes
 * these and changes either the page state or the port mapping table, which the next draw reads
 * again. Tab and value source are shared by the outputs, while the displayed universe and the
 * scroll position are kept per output. Poll replies are read through one sorted copy, so the node
 * list and the destination menu follow the same order.
 */
#include "hud/pages/artnet_page.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/artnet.h"
#include "control/usb_dmx.h"
#include "core/logs.h"
#include "core/util.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/page_seams.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/DialogItems.h"

namespace orv {
namespace {

// Bounds both the rows of the mapping table and the universes a row can target, so valid numbers
// run from 0 to 299. DoUniverseMenu spells out 299 in its clamp and has to follow a change here.
constexpr int32_t kOutputUniverses = 300;
constexpr int32_t kRowHeight = 18;
// Comes back in the high word of the pop-up's result, which is how both menus tell a real choice
// from none.
constexpr short kTemporaryMenuID = 2336;
// Destination menu values share one number space: 0 to 4 are fixed choices, 50 asks for the
// address editor, and 1000 + i is the i-th sorted node. The ranges must not overlap.
constexpr int32_t kChoiceEditable = 50, kFirstNodeChoice = 1000;
// Holding either key while clicking a destination skips the menu and opens the address editor
// directly.
constexpr uint16_t kMenuModifiers = platform::kModShift | platform::kModControl;

// One value for the whole page, not one per output: choosing a tab on one output changes it on the
// others too.
std::atomic<int16_t> whichArtnetDisplay{0};
std::atomic<int16_t> whichDMXValueDisplay{0};
// The mapping row whose pop-up is open, or -1 for none. The menu functions set it around the
// tracking call and the row drawing highlights that row.
std::atomic<int16_t> clickUniverseMenu{-1};
std::atomic<int16_t> clickPortTypeMenu{-1};
std::array<std::atomic<int32_t>, kMultiHudOutputs> displayedUniverse{};

bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }
// Clamps before the cast, because converting a float outside the int16_t range is undefined in
// C++.
int16_t I16(float v) { return static_cast<int16_t>(std::clamp<float>(v, INT16_MIN, INT16_MAX)); }

uint32_t ReplyAddress(const uint8_t* reply) {
    return (static_cast<uint32_t>(reply[10]) << 24) | (static_cast<uint32_t>(reply[11]) << 16) |
           (static_cast<uint32_t>(reply[12]) << 8) | reply[13];
}

// The shared bounds check for code that edits a route: null means no table or a number outside 0
// to 299. The pointer leads into the table itself, so a write through it changes the route at
// once.
ONE_ARTNET_PORT_MAPPING* Mapping(int32_t universe) {
    ONE_ARTNET_PORT_MAPPING* maps = GetOutputPortMappings();
    if (!maps || universe < 0 || universe >= kOutputUniverses) return nullptr;
    return &maps[universe];
}

// A HUD point (output GL coordinates) as a global point, for pop-ups and the editor.
Point GlobalAt(int16_t output, float x, float y) { return MultiHUDPointToGlobal(output, x, y); }

void DrawText(int16_t font, uint32_t flags, uint32_t text, uint32_t fill, uint32_t outline, const char* s, float x,
              float y, float w, float h) {
    DrawColouredGLTextUsingTexture(font, flags, text, fill, outline, s, x, y, w, h);
}

// T is the top of the tab's content and y grows upwards, so lower rows subtract from it.
void DrawInterfacesTab(float T) {
    char status[256] = {};
    HudPagesPixelMap().GetNetworkConnectionInfo(status);
    DrawText(91, 0x41, 0x33B24CFF, 0x000000FF, 0, status, 10, T - 18, 400, 12);
    const ARTNET_POLL_RESULTS sorted = SortedPollReplies();
    const float hy = T - 45;
    DrawText(95, kGLTextFill, 0x000000FF, 0xE5E5007F, 0xFF0000FF, "Interfaces", 10, hy, 150, 16);
    DrawText(91, kGLTextFill, 0x000000FF, 0xE5E5007F, 0xFF0000FF, "Subnet", 170, hy, 38, 16);
    DrawText(91, kGLTextFill, 0x000000FF, 0xE5E5007F, 0xFF0000FF, "DMX Inputs", 210, hy, 119, 16);
    DrawText(91, kGLTextFill, 0x000000FF, 0xE5E5007F, 0xFF0000FF, "DMX Outputs", 330, hy, 119, 16);
    DrawText(91, kGLTextFill, 0x000000FF, 0xE5E5007F, 0xFF0000FF, "Status", 450, hy, 120, 16);
    if (sorted.count <= 0) {
        DrawText(98, 0, 0xF43300FF, 0x191900FF, 0xFF0000FF, "No Artnet interfaces found", 10, T - 65, 200, 16);
        return;
    }
    for (int i = 0; i < sorted.count; ++i) {
        const float y = T - 65 - static_cast<float>(kRowHeight * i);
        if (y < 0) break;  // rows below the window are not drawn
        // Declared inside the loop and zeroed on each pass, so a string left unwritten shows as
        // empty rather than as the previous node's text.
        char node[128] = {}, report[128] = {}, sw[128] = {}, in[128] = {}, out[128] = {};
        GetArtNetInfoStrings(sorted.replies[i], node, report, sw, in, out);
        BlankNonAsciiChars(report);
        DrawText(95, 0, 0x33E500FF, 0x337F00FF, 0xFF0000FF, node, 10, y, 150, 16);
        DrawText(91, 0, 0x33E500FF, 0, 0xFF0000FF, sw, 170, y, 30, 16);
        DrawText(91, kGLTextFill, 0x33E500FF, 0x193300FF, 0xFF0000FF, in, 210, y, 115, 16);
        DrawText(91, kGLTextFill, 0x33E500FF, 0x193300FF, 0xFF0000FF, out, 330, y, 115, 16);
        DrawText(91, 0, 0x33E500FF, 0, 0xFF0000FF, report, 450, y, 120, 16);
    }
}

// One grid of 512 values, 30 to a row, each row led by its first channel number.
void DrawValueGrid(const uint8_t* data, bool (*changed)(int), float valueX, float step, float valueW, float firstY,
                   float numberX, uint32_t numberFill, const char* format, bool numberFromFormat) {
    // 512 values at 30 to a row make 18 rows, the last holding just channels 511 and 512. Index
    // 31, for example, lands in column 1 of row 1.
    for (int c = 0; c < 512; ++c) {
        const int column = c % 30, row = c / 30;
        const float y = firstY - static_cast<float>(16 * row);
        char text[16];
        if (column == 0) {
            // Channel numbers count from 1, so the second row is led by 31. With numberFromFormat
            // the label takes the padding of the values: "%3u" gives it a leading space.
            std::snprintf(text, sizeof text, numberFromFormat ? format : "%u", static_cast<unsigned>(c + 1));
            DrawText(91, kGLTextFill, 0x001900FF, numberFill, 0, text, numberX, y, 22, 10);
        }
        std::snprintf(text, sizeof text, format, static_cast<unsigned>(data[c]));
        const bool lit = changed(c);
        DrawText(91, lit ? kGLTextFill : 0, lit ? 0x001900FF : 0x33E500FF, lit ? 0x33CCFFFF : 0, 0, text,
                 valueX + step * static_cast<float>(column), y, valueW, 10);
    }
}

// The Art-Net grid's copy of the universe drawn (render task only).
std::array<uint8_t, 512> gGridData{}, gGridChanged{};
// Reads the marks copied along with the values, so the highlights belong to the same moment as the
// numbers shown. The two functions below ask their input's own change query instead.
bool ArtnetChanged(int channel) { return channel >= 0 && channel < 512 && gGridChanged[static_cast<size_t>(channel)] != 0; }
bool OIBChanged(int channel) { return GetHasDMXChannelChanged(channel); }
bool PeperoniChanged(int channel) { return GetHasppDMXChannelChanged(channel); }

void DrawDMXValuesTab(int16_t output, float W, float T) {
    const int16_t source = whichDMXValueDisplay.load();
    // The order must match the kDMXValues constants: the index is compared with the current source
    // and is also sent as the click value that becomes the new source.
    static constexpr std::array<const char*, 3> kSources = {"Artnet", "OIB", "Peperoni"};
    for (int i = 0; i < 3; ++i) {
        const bool on = i == source;
        DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill | kGLTextOutline, on ? 0xFFFFFFFF : 0x00FF00FF,
                                               on ? 0x0000FFFF : 0x000000FF, 0x00FF00FF, kSources[static_cast<size_t>(i)],
                                               static_cast<int16_t>(30 + 110 * i), I16(T), 75, 14,
                                               kClickArtnetValueSource, i, 0);
    }
    DrawShadowedGLLine(0, 10, T - 7, W - 20, 0);
    if (source == kDMXValuesArtnet) {
        // The caller has already checked output, so it can index the array directly here.
        const int32_t U = displayedUniverse[static_cast<size_t>(output)].load();
        int32_t packets = 0;
        InetAddress sender;
        int16_t physical = 0;
        GetArtNetUniverseInfo(static_cast<int16_t>(U), &packets, &sender, &physical);
        char info[160];
        std::snprintf(info, sizeof info, "Universe %d - Port %d - Count %ld - Address %u.%u.%u.%u", U, physical,
                      static_cast<long>(packets), (sender.host >> 24) & 0xFF, (sender.host >> 16) & 0xFF,
                      (sender.host >> 8) & 0xFF, sender.host & 0xFF);
        DrawText(91, kGLTextFill, 0xE53300FF, 0x19194CFF, 0, info, 10, T - 30, 350, 14);
        // Ninety selector buttons in three rows of 30. Universe 31 sits at x = 10 + 20 * 1 = 30
        // and y = T - 55 - 16. A red outline marks the universe displayed, and a bright fill one
        // with input.
        for (int u = 0; u < 90; ++u) {
            char text[8];
            std::snprintf(text, sizeof text, "%d", u);
            const bool fresh = GetHaveArtNetInputUniverse(static_cast<int16_t>(u));
            DrawColouredGLTextUsingTextureClickBox(91, fresh ? 3u : 2u, fresh ? 0x001900FF : 0x33E500FF,
                                                   fresh ? 0x33CCFFFF : 0x337F00FF, u == U ? 0xFF0000FF : 0x9900004C,
                                                   text, static_cast<int16_t>(10 + 20 * (u % 30)),
                                                   I16(T - 55 - static_cast<float>(16 * (u / 30))), 18, 10,
                                                   kClickArtnetInputUniverse, u, 0);
        }
        // One read of the universe: its values and change marks copied together under the
        // node's lock (the receive task writes them).
        if (GetArtNetUniverseDataCopy(static_cast<int16_t>(U), gGridData.data(), gGridChanged.data()))
            DrawValueGrid(gGridData.data(), &ArtnetChanged, 30, 18, 21, T - 123, 10, 0xCC7F7FFF, "%u", false);
        return;
    }
    const bool oib = source == kDMXValuesOIB;
    // An unknown source leaves just the source buttons and the line under them.
    if (source != kDMXValuesOIB && source != kDMXValuesPeperoni) return;
    DrawText(100, 0, 0xFFFFFFFF, 0, 0, DMXValueSourceLine(source).c_str(), 50, T - 30, W, 12);
    const uint8_t* data = oib ? getDMXOIBpInputDataUpdate() : getDMXPepperonipInputDataUpdate();
    // Without input data the status line above still appears, and the grid is left out.
    if (data) DrawValueGrid(data, oib ? &OIBChanged : &PeperoniChanged, 25, 20, 20, T - 57, 5, 0x33CCFFFF, "%3u", true);
}

}  // namespace

// Built on the first call and the same object afterwards, so a change made through the reference
// is seen by later callers.
HudPagesPixelMapSeam& HudPagesPixelMap() {
    static HudPagesPixelMapSeam seam;
    return seam;
}

int CompareReplies(const void* a, const void* b) {
    const uint32_t x = ReplyAddress(static_cast<const uint8_t*>(a)), y = ReplyAddress(static_cast<const uint8_t*>(b));
    return x > y ? 1 : (x < y ? -1 : 0);
}

// Works on a copy, so the order in which nodes answered does not affect the rows. The count is
// clamped before sorting because it decides how much memory qsort touches.
ARTNET_POLL_RESULTS SortedPollReplies() {
    ARTNET_POLL_RESULTS copy = GetCurrentPollReplyResults();
    // A list that claims more replies than it holds is read as full.
    copy.count = static_cast<int16_t>(std::clamp<int>(copy.count, 0, kArtNetMaxPollReplies));
    // Replies are moved as raw blocks of kArtPollReplySize bytes, so that size must equal the
    // spacing of the array. Replies with equal addresses come out in no fixed order.
    std::qsort(copy.replies, static_cast<size_t>(copy.count), kArtPollReplySize, &CompareReplies);
    return copy;
}

// A position in this list plus one is the menu's item number, so separators must keep their slot.
// They carry the value -1, and the other values are understood by ApplyArtnetPortTypeChoice.
std::vector<ARTNET_MENU_ITEM> ArtnetPortTypeMenuItems(const ARTNET_POLL_RESULTS& sorted) {
    std::vector<ARTNET_MENU_ITEM> items = {{"No output", 0},
                                           {"(-", -1},
                                           {"Broadcast Artnet - 255.255.255.255", 1},
                                           {"Broadcast Artnet - 2.255.255.255", 2},
                                           {"Broadcast Artnet - 10.255.255.255", 3},
                                           {"Artnet Local Loopback test - 127.0.0.1", 4},
                                           {"Editable Unicast Address", kChoiceEditable},
                                           {"(-", -1}};
    // The list is a parameter and may not have come through SortedPollReplies, so its count is
    // limited again.
    const int count = std::clamp<int>(sorted.count, 0, kArtNetMaxPollReplies);
    for (int i = 0; i < count; ++i) {
        char label[128] = {};
        GetArtNetInfoStrings(sorted.replies[i], label, nullptr, nullptr, nullptr, nullptr);
        std::string text = std::string("Artnet -- ") + label;
        // No node label may act as a menu control character.
        for (char& c : text)
            if (std::strchr(";\r^!</(-", c) || static_cast<unsigned char>(c) < 0x20) c = ' ';
        // The value encodes the reply's index: the third node gets 1002, which is turned back into
        // index 2 when the choice is applied.
        items.push_back({text, kFirstNodeChoice + i});
    }
    return items;
}

// Writes a menu choice into the universe's route. It returns 10 when the caller should open the
// address editor, in which case nothing has been changed, and 0 otherwise. An invalid universe or
// an unknown value also gives 0 and leaves the table alone.
int32_t ApplyArtnetPortTypeChoice(int32_t universe, int32_t value, const ARTNET_POLL_RESULTS& sorted) {
    if (value == kChoiceEditable) return 10;
    ONE_ARTNET_PORT_MAPPING* m = Mapping(universe);
    if (!m) return 0;
    // Indexed by the menu value and held first octet highest: entry 2, 0x02FFFFFF, is
    // 2.255.255.255. Entry 0 just fills the slot, as value 0 is handled separately.
    static constexpr std::array<uint32_t, 5> kFixed = {0, 0xFFFFFFFF, 0x02FFFFFF, 0x0AFFFFFF, 0x7F000001};
    if (value == 0) {
        // The address is kept, so the editor still offers it if the route is edited later.
        m->type = 0;
    } else if (value >= 1 && value <= 4) {
        m->directAddress = kFixed[static_cast<size_t>(value)];
        m->type = 1;
    } else if (value >= kFirstNodeChoice && value - kFirstNodeChoice < std::clamp<int>(sorted.count, 0, kArtNetMaxPollReplies)) {
        // The index is meaningful only in the list the menu was built from, so the caller must
        // pass that same sorted copy.
        m->directAddress = ReplyAddress(sorted.replies[value - kFirstNodeChoice]);
        m->type = 1;
    }
    return 0;
}

bool ParseDottedIPv4(const char* text, uint32_t* address) {
    if (!text) return false;
    uint32_t result = 0;
    const char* p = text;
    while (*p == ' ') ++p;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (*p != '.') return false;
            ++p;
        }
        // The loop takes up to four digits so that "1234" is caught by the length test, while the
        // cap keeps value far from overflowing on a long run of digits.
        int digits = 0, value = 0;
        while (*p >= '0' && *p <= '9' && digits < 4) value = value * 10 + (*p++ - '0'), ++digits;
        if (digits == 0 || digits > 3 || value > 255) return false;
        // Earlier octets move up a byte each time, so the first one typed ends in the highest
        // byte.
        result = (result << 8) | static_cast<uint32_t>(value);
    }
    while (*p == ' ') ++p;
    // Anything left after the trailing spaces, such as a fifth octet or a port, rejects the whole
    // text.
    if (*p != 0) return false;
    if (address) *address = result;
    return true;
}

// Stores a typed address and returns whether it was accepted. Success also sets type 1, so typing
// an address turns a "No output" row into an Art-Net route.
bool SetArtnetTypedAddress(int32_t universe, const char* text) {
    ONE_ARTNET_PORT_MAPPING* m = Mapping(universe);
    if (!m) return false;
    uint32_t address = 0;
    // A typo must not turn into the broadcast address: the entry keeps its destination.
    if (!ParseDottedIPv4(text, &address)) {
        // The log gets at most 39 characters of the typed text, with non-ASCII characters blanked,
        // and a null text is logged as empty.
        char shown[40] = {};
        std::snprintf(shown, sizeof shown, "%s", text ? text : "");
        BlankNonAsciiChars(shown);
        printToLog(kLogWrite, kLogStartup, 0, 0, "Artnet output %d: \"%s\" is not an IPv4 address; route unchanged\n",
                   universe, shown);
        return false;
    }
    m->directAddress = address;
    m->type = 1;
    return true;
}

// Gives the status line for the two USB sources. Other sources, Art-Net included, yield an empty
// string.
std::string DMXValueSourceLine(int16_t source) {
    if (source == kDMXValuesOIB)
        return std::string("USB OIB DMX Input : ") + (IsOIBVornInterfaceOpen() ? "OIB OK" : "No OIB");
    if (source == kDMXValuesPeperoni)
        return std::string("Peperoni DMX Input : ") + (havePepperoniInterface() ? "Peperoni OK" : "No Peperoni");
    return "";
}

std::string ArtnetDestinationText(int32_t type, uint32_t a) {
    char text[64];
    switch (type) {
        case 0: return "No output";
        case 1:
        case 2:
            std::snprintf(text, sizeof text, "%s  %u.%u.%u.%u", type == 1 ? "Artnet" : "Entec", (a >> 24) & 0xFF,
                          (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
            return text;
        default: return "N/A";
    }
}

int16_t GetArtnetDisplay() { return whichArtnetDisplay.load(); }
int16_t GetDMXValueDisplay() { return whichDMXValueDisplay.load(); }
int32_t GetArtnetDisplayedUniverse(int16_t output) {
    return ValidOutput(output) ? displayedUniverse[static_cast<size_t>(output)].load() : 0;
}
// Returns a reference so the slider can move the stored position in place. An invalid output gets
// a shared dummy, so writing through the result never touches another output's settings.
int32_t& ArtnetMapFirstRow(int16_t output) {
    static int32_t none = 0;
    if (!ValidOutput(output)) return none;
    // Kept with the output's other page settings (saved with the HUD).
    return GetHudOutputSettings(output).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUD_universeMappingScroller"))];
}

// Repeats the row arithmetic of HUDSubScreenUniverseMapping and must change with it. At H = 500,
// (500 - 60) / 18 gives 24 rows; with the first row at 290, only 290 to 299 are returned. A height
// below 60 gives none.
std::vector<int32_t> ArtnetVisibleMapRows(int16_t output, float H) {
    std::vector<int32_t> rows;
    const int32_t N = std::max(0, static_cast<int32_t>(H - 60) / kRowHeight);
    const int32_t F = std::max(0, ArtnetMapFirstRow(output));
    for (int32_t i = 0; i < N; ++i)
        if (F + i < kOutputUniverses) rows.push_back(F + i);
    return rows;
}

// Puts the page state back to its start, including the scroll positions kept in the HUD settings.
// The routes in the mapping table are not touched.
void ResetArtnetPage() {
    whichArtnetDisplay = 0;
    whichDMXValueDisplay = 0;
    clickUniverseMenu = -1;
    clickPortTypeMenu = -1;
    for (auto& u : displayedUniverse) u = 0;
    for (int16_t o = 0; o < kMultiHudOutputs; ++o) ArtnetMapFirstRow(o) = 0;
}

// Draws the visible part of the routing table. A row that is off shows just its switch; one that
// is on adds destination and target universe, and for type 1 the sending state as well.
void HUDSubScreenUniverseMapping(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE ds = GetHudDrawState(output);
    const float W = ds.local.width, H = ds.local.height, T = H - 60;
    const int32_t N = std::max(0, static_cast<int32_t>(H - 60) / kRowHeight);
    // Refers to the stored scroll position, so the correction of a negative value persists and the
    // slider below can update it.
    int32_t& first = ArtnetMapFirstRow(output);
    if (first < 0) first = 0;
    ONE_ARTNET_PORT_MAPPING* maps = GetOutputPortMappings();
    // Rows stay inside the list area: never over the scroller or the header.
    glEnable(GL_SCISSOR_TEST);
    // The scissor works in framebuffer coordinates and needs the viewport origin added, while the
    // click clip below takes local ones. Both describe the same area and must change together, or
    // hidden parts of a row could still be clicked.
    glScissor(static_cast<GLint>(ds.viewport.x + 15), static_cast<GLint>(ds.viewport.y + 10),
              static_cast<GLsizei>(std::max(0.0f, W - 31)), static_cast<GLsizei>(std::max(0.0f, H - 24)));
    const CGRect clip{15, 10, W - 31, H - 24};
    SetGLClickBoxClip(&clip);
    // Without a table no rows are drawn, but the clean-up and the slider after the loop still run.
    for (int32_t i = 0; maps && i < N; ++i) {
        const int32_t u = first + i;
        if (u >= kOutputUniverses) continue;
        const float y = T - static_cast<float>(kRowHeight * i);
        const ONE_ARTNET_PORT_MAPPING& m = maps[u];
        const bool on = m.onOff != 0;
        char text[64];
        std::snprintf(text, sizeof text, "Output %d", u);
        DrawColouredGLTextUsingTextureClickBox(91, on ? 0x41u : 0x21u, 0xFFCCFFFF, on ? 0x1919A5FF : 0x191926FF, 0,
                                               text, 20, I16(y), 80, 16, kClickArtnetOutputOnOff, u, 0);
        if (!on) continue;
        const int32_t type = m.type;
        if (type == 1) {
            // Clamped for the status queries alone; the universe button further down shows the
            // stored number.
            const auto target = static_cast<int16_t>(std::clamp(m.universe, 0, kOutputUniverses - 1));
            const bool sent = GetHaveArtNetOutputUniverse(target);
            const int16_t error = GetHaveArtNetOutputError(target);
            // Dark when nothing was sent, whatever the error value; otherwise red on an error and
            // green without one.
            DrawColouredGLRect(!sent ? 0x191919E5 : (error ? 0xCC1919FF : 0x19FF19FF), 380, y + 4, 8, 8);
            // The first reason for silence that applies replaces the packet count, from the widest
            // switch down to the blackout.
            if (!HudPagesPixelMap().GetIsDotmuraOn()) std::snprintf(text, sizeof text, "Dotmura Output OFF");
            else if (!HudPagesPixelMap().GetIsDotmuraDMXOutputOn()) std::snprintf(text, sizeof text, "DMX Output OFF");
            else if (HudPagesPixelMap().GetInBlackout()) std::snprintf(text, sizeof text, "BLACKOUT");
            else std::snprintf(text, sizeof text, "%u", GetHaveArtNetOutputCount(target));
            DrawText(91, 0, 0x7FCC33CC, 0x193526FF, 0, text, 415, y, 105, 12);
            if (error) {
                if (error == -3264) std::snprintf(text, sizeof text, "No network");
                else if (error == -3263) std::snprintf(text, sizeof text, "No device");
                else std::snprintf(text, sizeof text, "err=%d", error);
                DrawText(91, 0, 0x19CC33CC, 0x193526FF, 0, text, 465, y, 80, 12);
            }
        }
        const bool destinationOpen = clickPortTypeMenu.load() == u;
        DrawColouredGLTextUsingTextureClickBox(91, destinationOpen ? 0x41u : 1u, 0xFFCCFFFF,
                                               destinationOpen ? 0x1919A5FF : 0x193526FF, 0,
                                               ArtnetDestinationText(type, m.directAddress).c_str(), 110, I16(y), 120,
                                               16, kClickArtnetDestination, u, 0);
        const bool universeOpen = clickUniverseMenu.load() == u;
        std::snprintf(text, sizeof text, "Universe %d", m.universe);
        DrawColouredGLTextUsingTextureClickBox(91, universeOpen ? 0x41u : 1u, 0xFFCCFFFF,
                                               universeOpen ? 0x1919A5FF : 0x351926FF, 0, text, 245, I16(y), 120, 16,
                                               kClickArtnetTargetUniverse, u, 0);
    }
    // Both clips have to be lifted before the slider, which lies at the right edge outside the
    // list area. Left in place, they would also cut whatever is drawn next.
    ResetGLClickBoxClip();
    glDisable(GL_SCISSOR_TEST);
    DrawGLVerticalSlider(0, I16(W - 18), 16, 16, I16(H - 60), 0, kOutputUniverses, N, &first,
                         static_cast<uint32_t>(output), kClickArtnetMapScroller, 0, 0);
}

// Draws the frame shared by the tabs, then hands over to the selected one. An invalid output stops
// it before the per-output arrays are reached.
void HUDScreenDMXInputArtNet(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE ds = GetHudDrawState(output);
    const float W = ds.local.width, H = ds.local.height;
    const auto windowID = static_cast<int32_t>(ds.windowID);
    const CGRect body{0, 0, W, H - 14};
    // The drag area spans the body below the title line, so the tabs and buttons registered after
    // it overlap it.
    AddCGRectGLClickBox(&body, kClickIDWindowDrag, windowID, 0);
    DrawColouredGLTextUsingTextureClickBox(100, 0, 0xFFFFFFFF, 0, 0, "DMX Artnet", 20, I16(H - 14), I16(W), 12,
                                           kClickIDWindowDrag, 19, 0);
    DrawDefaultWindowCloseBox(output);
    DrawDefaultWindowResizeBox(output);
    // One value drives both lamps: bit 0 lights the blue square and bit 4 the green one.
    const uint32_t activity = GetGlobalArtnetActivity();
    DrawColouredGLRect((activity & 0x1) ? 0x3333FFFF : 0x191919E5, 100, H - 12, 8, 8);
    DrawColouredGLRect((activity & 0x10) ? 0x19FF19FF : 0x191919E5, 110, H - 12, 8, 8);
    DrawTexturedGLRect(8, 54, 2, I16(H - 42), I16(W), 24, 0xFFFFFFB2);
    // Read once, so the highlighted tab and the content drawn agree even if a click changes the
    // tab in between.
    const int16_t tab = whichArtnetDisplay.load();
    static constexpr std::array<std::pair<const char*, int16_t>, 3> kTabs = {
        {{"Interfaces", kArtnetTabInterfaces}, {"Universe Map", kArtnetTabUniverseMap}, {"DMX values", kArtnetTabDMXValues}}};
    // The click value is the tab constant, not the position in the array, so reordering the tabs
    // does not alter what a click selects.
    for (size_t i = 0; i < kTabs.size(); ++i)
        DrawColouredGLSelectTabUsingTextureClickBox(91, tab == kTabs[i].second ? 0x80u : 0u, 0xFFFFFFFF, 0, 0,
                                                    kTabs[i].first, static_cast<int16_t>(30 + 120 * i), I16(H - 44),
                                                    120, 20, 30, 5, kClickArtnetTab, kTabs[i].second, 0);
    const float T = H - 60;
    switch (tab) {
        case kArtnetTabInterfaces: DrawInterfacesTab(T); break;
        case kArtnetTabUniverseMap: HUDSubScreenUniverseMapping(o); break;
        case kArtnetTabDMXValues: DrawDMXValuesTab(output, W, T); break;
        default: break;
    }
}

// Runs the destination menu for one route and applies the choice. It passes on the 10 that asks
// for the address editor; a cancelled menu, a separator or an invalid universe gives 0.
int32_t DoArtnetPortTypeMenu(int16_t, Point at, int32_t universe) {
    if (!Mapping(universe)) return 0;
    clickPortTypeMenu = static_cast<int16_t>(universe);
    // This one snapshot serves both the menu and the choice, so a node answering while the menu is
    // open cannot shift the indexes.
    const ARTNET_POLL_RESULTS sorted = SortedPollReplies();
    const std::vector<ARTNET_MENU_ITEM> items = ArtnetPortTypeMenuItems(sorted);
    platform::Menu menu;
    menu.id = kTemporaryMenuID;
    for (const ARTNET_MENU_ITEM& item : items) {
        platform::MenuItemDef def;
        // "(-" is a separator line, which the menus draw from "-".
        def.text = item.value < 0 ? "-" : item.text;
        def.enabled = item.value >= 0;
        def.refCon = item.value;
        menu.items.push_back(def);
    }
    const long chosen = platform::TrackPopUpMenu(menu, at, 0);
    // Cleared before the result is checked, so the early returns cannot leave the row highlighted.
    clickPortTypeMenu = -1;
    const long item = chosen & 0xFFFF;
    if ((chosen >> 16) != kTemporaryMenuID || item < 1 || item > static_cast<long>(items.size())) return 0;
    const int32_t value = items[static_cast<size_t>(item - 1)].value;
    if (value < 0) return 0;
    return ApplyArtnetPortTypeChoice(universe, value, sorted);
}

// Lets the user pick the target universe of one route. Without a valid choice the route keeps its
// universe.
void DoUniverseMenu(int16_t, Point at, int32_t universe) {
    ONE_ARTNET_PORT_MAPPING* m = Mapping(universe);
    if (!m) return;
    clickUniverseMenu = static_cast<int16_t>(universe);
    platform::Menu menu;
    menu.id = kTemporaryMenuID;
    for (int i = 0; i < kOutputUniverses; ++i) {
        platform::MenuItemDef def;
        def.text = "Artnet Universe " + std::to_string(i);
        def.mark = i == m->universe ? platform::kCheckMark : 0;
        menu.items.push_back(def);
    }
    // The third argument is a one-based item, so universe 5 passes 6. The clamp keeps it within
    // the menu when the stored number is out of range.
    const long chosen = platform::TrackPopUpMenu(menu, at, static_cast<short>(std::clamp(m->universe, 0, 299) + 1));
    clickUniverseMenu = -1;
    const long item = chosen & 0xFFFF;
    // Item numbers start at 1 and universes at 0: item 6 stores universe 5.
    if ((chosen >> 16) == kTemporaryMenuID && item >= 1 && item <= kOutputUniverses)
        m->universe = static_cast<int32_t>(item - 1);
}

// Opens a text editor at the clicked point, filled with the route's present address, and returns
// true only when a valid address was stored.
bool EditArtnetUnicastAddress(int16_t, Point at, int32_t universe) {
    ONE_ARTNET_PORT_MAPPING* m = Mapping(universe);
    if (!m) return false;
    char current[32];
    const uint32_t a = m->directAddress;
    std::snprintf(current, sizeof current, "%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    // The editor takes the address of this pointer and may leave a different string behind, so the
    // text is an allocated copy and is released through the same pointer after parsing.
    char* text = mystrdupNONULL(current);
    Rect box{};
    box.left = at.h, box.top = at.v;
    box.right = static_cast<short>(at.h + 100), box.bottom = static_cast<short>(at.v + 20);
    const short ok = EditNameWithUndo(&text, nullptr, 0, &box);
    // The short circuit matters: an edit that was not confirmed is neither parsed nor logged as a
    // bad address.
    const bool stored = ok == 1 && SetArtnetTypedAddress(universe, text);
    freeNULLCheck(&text);
    return stored;
}

// Receives the id and values that the draw functions attached to their click boxes. Values are
// range-checked before being stored, and route numbers are checked by Mapping.
void SetCurrentDisplayedArtNetUniverse(MULTI_HUD_SCREENS*, int16_t output, EventRecord* event, long clickID,
                                       long value1, long value2, CGRect* box) {
    if (!ValidOutput(output)) return;
    float cx = 0, cy = 0;
    GetMultiHUDLastClick(output, &cx, &cy);
    const auto v1 = static_cast<int32_t>(value1);
    switch (clickID) {
        case kClickArtnetInputUniverse:
            // The accepted range is wider than the 90 buttons drawn, so other callers can select
            // universes up to 254.
            if (v1 >= 0 && v1 <= 254) displayedUniverse[static_cast<size_t>(output)] = v1;
            return;
        case kClickArtnetTab:
            if (v1 == kArtnetTabInterfaces || v1 == kArtnetTabUniverseMap || v1 == kArtnetTabDMXValues)
                whichArtnetDisplay = static_cast<int16_t>(v1);
            return;
        case kClickArtnetMapScroller:
            HUDClickInGLScroller(output, kClickArtnetMapScroller, v1, static_cast<int32_t>(value2), box, cx, cy);
            return;
        case kClickArtnetOutputOnOff:
            // Flips the switch between 0 and 1. The destination and universe stay, so turning the
            // row back on restores its route.
            if (ONE_ARTNET_PORT_MAPPING* m = Mapping(v1)) m->onOff ^= 1;
            return;
        case kClickArtnetDestination: {
            const Point at = GlobalAt(output, cx, cy);
            // With Shift or Control held, the || skips the menu altogether. Otherwise the menu
            // runs first, and the editor follows only when it returns 10.
            if ((event && (event->modifiers & kMenuModifiers)) || DoArtnetPortTypeMenu(output, at, v1) == 10)
                EditArtnetUnicastAddress(output, at, v1);
            return;
        }
        case kClickArtnetTargetUniverse: DoUniverseMenu(output, GlobalAt(output, cx, cy), v1); return;
        case kClickArtnetValueSource:
            if (v1 >= kDMXValuesArtnet && v1 <= kDMXValuesPeperoni) whichDMXValueDisplay = static_cast<int16_t>(v1);
            return;
        default: return;
    }
}

// Describes the window to the HUD. The two functions belong together, since the click function
// decodes the ids and values the draw function registers. The width of 600 leaves room for the
// Art-Net grid, which ends at 30 + 18 * 29 + 21 = 573.
MULTI_HUD_SCREENS ArtnetWindowKind() {
    MULTI_HUD_SCREENS row;
    row.draw = &HUDScreenDMXInputArtNet;
    row.click = &SetCurrentDisplayedArtNetUniverse;
    row.kind = 6;
    row.width = 600;
    row.height = 500;
    row.title = "DMX Artnet";
    row.priority = 2;
    return row;
}

}  // namespace orv
