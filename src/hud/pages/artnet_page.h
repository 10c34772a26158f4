// The "DMX Artnet" HUD window (window 19): the Art-Net nodes the last poll found, the routing of
// the 300 output universes (on/off, destination, target universe, send state), and the live
// values of one DMX input source (an Art-Net input universe, the USB DMX interface box or the USB
// DMX widget). It reads and edits the Art-Net node's tables and sends nothing itself.
//
// Drawn on the render task; clicks, menus and the address editor run on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;
struct ARTNET_POLL_RESULTS;

// Tabs and sources.
enum : int16_t { kArtnetTabInterfaces = 0, kArtnetTabUniverseMap = 2, kArtnetTabDMXValues = 3 };
enum : int16_t { kDMXValuesArtnet = 0, kDMXValuesOIB = 1, kDMXValuesPeperoni = 2 };

// Click ids.
enum : int32_t {
    kClickArtnetInputUniverse = 8192,
    kClickArtnetTab = 8193,
    kClickArtnetMapScroller = 8194,
    kClickArtnetOutputOnOff = 8195,
    kClickArtnetDestination = 8196,
    kClickArtnetTargetUniverse = 8197,
    kClickArtnetValueSource = 8200,
};

// Draw and click functions of window 19.
void HUDScreenDMXInputArtNet(ONEGLOUTPUT* output);
void SetCurrentDisplayedArtNetUniverse(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID,
                                       long value1, long value2, CGRect* box);
void HUDSubScreenUniverseMapping(ONEGLOUTPUT* output);
MULTI_HUD_SCREENS ArtnetWindowKind();

// Poll replies in ascending order of their IPv4 address (bytes 10 to 13, first most significant).
int CompareReplies(const void* a, const void* b);
// A private copy of the poll list, its count held to 0..150, sorted.
ARTNET_POLL_RESULTS SortedPollReplies();

// The destination menu of an output universe: item texts and the value each carries (-1 for a
// separator).
struct ARTNET_MENU_ITEM {
    std::string text;
    int32_t value;
};
std::vector<ARTNET_MENU_ITEM> ArtnetPortTypeMenuItems(const ARTNET_POLL_RESULTS& sorted);
// What choosing `value` does to output universe `universe`; 10 for "Editable Unicast Address".
int32_t ApplyArtnetPortTypeChoice(int32_t universe, int32_t value, const ARTNET_POLL_RESULTS& sorted);
// A typed destination: four dotted decimal octets 0..255. True when stored (type 1 and the
// address); text that does not parse changes nothing and logs why.
bool ParseDottedIPv4(const char* text, uint32_t* address);
bool SetArtnetTypedAddress(int32_t universe, const char* text);
// The row text of a destination ("No output", "Artnet  a.b.c.d", "Entec  a.b.c.d", "N/A").
std::string ArtnetDestinationText(int32_t type, uint32_t address);
// The status line of the interface box or the widget on the DMX values tab.
std::string DMXValueSourceLine(int16_t source);
// The pop-ups (main thread).
int32_t DoArtnetPortTypeMenu(int16_t output, Point at, int32_t universe);
void DoUniverseMenu(int16_t output, Point at, int32_t universe);
// The typed-address editor; false when cancelled or refused.
bool EditArtnetUnicastAddress(int16_t output, Point at, int32_t universe);

// Page state (tests and the click function). The universe map's first row is the output's
// "HUD/multiHUD_universeMappingScroller" page setting, saved with the HUD.
int16_t GetArtnetDisplay();
int16_t GetDMXValueDisplay();
int32_t GetArtnetDisplayedUniverse(int16_t output);
int32_t& ArtnetMapFirstRow(int16_t output);
// The universe map rows drawn: the output universes of the visible rows, in order.
std::vector<int32_t> ArtnetVisibleMapRows(int16_t output, float height);
void ResetArtnetPage();

}  // namespace orv
