// The world the pixel-mapping tests start from: a fresh application folder, the program's wiring
// (every library registered as the program registers them), and the pixel-line panel kind
// started as start-up starts it (declared, enabled, initialised, its settings loaded).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pixelmap/pixel_mapping.h"

namespace orvtest {

class OladPeer;

// `settings` (may be empty) is written as the application folder's settings file first; the
// resources folder is app/Resources.
void StartPixelMapWorld(const std::filesystem::path& app, const std::string& settingsXml = {});
void ClearPixelMapWorld();

// A settings file (property list) holding these integer keys.
std::string SettingsWithIntegers(const std::vector<std::pair<std::string, long>>& keys);

// A canvas of W x H pixels for the sampling tests; every pixel starts as (x mod 256, y mod 256,
// (x + y) mod 256) so that each sample says where it was taken.
struct TestCanvas {
    std::vector<orv::ONE_BGRA_EXT_PIXEL> pixels;
    TestCanvas();
    orv::PixelCanvas canvas() const;
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b);
};
// The position code TestCanvas puts at (x, y).
inline uint8_t CodeR(int x) { return static_cast<uint8_t>(x & 255); }
inline uint8_t CodeG(int y) { return static_cast<uint8_t>(y & 255); }

// Places one unit in slot `slot` of the live table and publishes the units and lookup.
orv::ONE_EDIT_PIXELUNIT& PlaceUnit(int slot, int32_t kind, int x, int y, int orientation, int universe, int channel);
// Runs the frame step's sampling (and sending) over a canvas with master intensity `master`.
void SampleFrame(const TestCanvas& canvas, int master = 255);
// Channel `c` of universe `u` of the last frame.
uint8_t Channel(int u, int c);
bool UniverseInUse(int u);

// Opens our Art-Net node inside the peer's namespace: it holds only a loopback interface, so the
// node binds all its addresses with the loopback-only rewrite off. True when the node is open.
bool StartArtNetNodeInside(const OladPeer& peer);
// Turns the loopback-only rewrite back on if StartArtNetNodeInside turned it off.
void RestoreLoopbackOnly();
// Records the universes `universes` ("0,1,2") with ola_recorder inside the peer's namespace into
// `file` for `seconds` while the frame step samples `canvas`; the last levels seen per universe.
std::map<int, std::vector<int>> RecordUniverses(const OladPeer& peer, const std::filesystem::path& file,
                                                const std::string& universes, const TestCanvas& canvas, int seconds);

}  // namespace orvtest
