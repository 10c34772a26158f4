// Pixel mapping: areas of output 0 (the pixel mixes) are read back every frame into one shared
// image, the DMX preview canvas; every placed fixture (a unit) point-samples its pixels from the
// canvas, converts them by its fixture kind and writes them into 300 DMX universes, which leave
// through the Art-Net node's routed output universes.
//
// Threads: the main thread owns the live records (settings, editor, HUD clicks) and publishes the
// units and the per-pixel lookup as whole immutable snapshots (PublishDotmuraUnits,
// ReInitialiseDevicePixelBufferLookup); the render task takes the snapshots once at frame start,
// so a frame never samples a half-edited unit. The switches and the mix geometry that the render
// task reads are atomics. The output buffers belong to the render task.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv {

struct ONEGLOUTPUT;

// Capacities, fixed at start-up.
constexpr int kDotlineMixes = 16;
constexpr int kPixelOutputUniverses = 300;
constexpr int kPixelUniverseSize = 512;
constexpr int kDotmuraCanvasWidth = 1920;   // W: also the largest area one mix reads
constexpr int kDotmuraCanvasHeight = 1080;  // H
constexpr int kPixelUnitSlots = 1000;
constexpr short kPixelLineDevice = 65;
constexpr short kPixelLinePanelCode = 5456;

struct PIXELUNIT_KIND;

// One placed fixture.
struct ONE_EDIT_PIXELUNIT {
    uint32_t flags = 0;      // stored, restored, exported; not interpreted
    uint16_t unitID = 0;     // slot + 1 after editing
    int32_t kind = 0;        // fixture kind id; 0 "None - Off"
    int16_t startUniverse = 0;  // 0 .. 299
    int16_t startChannel = 0;   // 0 .. 511 (shown 1-based)
    int16_t xStart = 0, yStart = 0;  // y counts up from the canvas's bottom row
    int32_t orientation = 0;    // 0 Up, 1 Right, 2 Down, 3 Left
    uint32_t colour = 0;
    uint32_t groupID = 0;
    int16_t xCount = 0, yCount = 0;
    char name[31] = {};
    char kindText[51] = {};
    int16_t boxMinX = 0, boxMinY = 0, boxMaxX = 0, boxMaxY = 0;  // from the last lookup build
    const PIXELUNIT_KIND* kindCache = nullptr;
};

// One pixel mix.
struct ONE_PIXEL_MIX {
    std::atomic<uint8_t> enable{0};
    uint32_t mixFlags = 0;
    std::atomic<int16_t> xPixOffset{0}, yPixOffset{0};  // -500 .. 500
    std::atomic<int16_t> xPosition{0}, yPosition{0};    // in the DMX preview, >= 0
    std::atomic<int16_t> readWidth{10}, readHeight{10};  // 10 .. W, 10 .. H
    std::atomic<uint32_t> texture{0};                   // W x H rectangle texture (render task)
    std::atomic<uint8_t> readDone{0};
    int16_t canvasWidth = kDotmuraCanvasWidth, canvasHeight = kDotmuraCanvasHeight;
    float scale = 0, xOffset = 0, yOffset = 0;  // placement in the composited preview
};

// One canvas pixel as read back: bytes in memory order alpha, red, green, blue.
struct ONE_BGRA_EXT_PIXEL {
    uint8_t alpha, red, green, blue;
};
static_assert(sizeof(ONE_BGRA_EXT_PIXEL) == 4);

// One lookup entry per canvas pixel, stored column by column (x * H + y).
struct DEVICE_TO_PIXEL_LOOKUP {
    uint16_t flags = 0;      // bit 1 covered by a unit, bit 0 a unit's first pixel
    uint16_t unitIndex = 0;  // the last unit that covered it
};

// The pixel-mapping state, one record (TheDarerIzuza).
struct THEPIXEL_LINES {
    std::unique_ptr<ONE_EDIT_PIXELUNIT[]> units;  // kPixelUnitSlots, main thread
    std::atomic<uint8_t> outputOn{0};
    std::atomic<int16_t> artnetSendError{0};
    char networkStatus[256] = {};
    uint32_t lastNetworkAddress = 0;
    int16_t lastReportedSendError = 0;
    uint8_t networkChanged = 0;
    int16_t currentUnit = 0;
    int16_t hudPixelSize = 2;
    uint32_t globalFlags = 0, displayFlags = 0;
    uint8_t unitEditingLocked = 1, mixEditingLocked = 1;
    uint8_t showAllUnits = 0, showFixturesOnly = 0, showFixturesList = 0;
    std::atomic<uint8_t> blackout{0};
    std::atomic<uint8_t> primaryOrBackup{1};
    std::atomic<uint8_t> displayMixOn{0};
    std::atomic<uint8_t> dmxOutputOn{0};
    int32_t vScroll = 0, hScroll = 0;
    float previewRect[4] = {}, listRect[4] = {}, dividerRect[4] = {};
    int16_t dividerPosition = 0;
    int32_t visibleColumns = 0, visibleRows = 0, zoomLevel = 0, unitClickBoxes = 0;
    std::atomic<uint8_t> screenReadOff{0};
    uint8_t flashPhase = 0;
    std::unique_ptr<ONE_PIXEL_MIX[]> mixes;  // kDotlineMixes
};
extern THEPIXEL_LINES TheDarerIzuza;

// ---- Fixture kinds ----------------------------------------------------------------------------

struct CUSTOM_PIXEL_DEF {
    int32_t index = 0;  // pixel number + 1; 0 an empty entry
    int32_t spare = 0;
    int32_t output = 0;
    int32_t xOffset = 0, yOffset = 0;
    int32_t firstPixel = 0;
    int32_t stride = 0;
};
struct CUSTOM_CHANNEL_DEF {
    int32_t index = 0;  // 1-based within the pixel's group
    int32_t flags = 0;  // bit 0 stride given
    int32_t type = 0;
    int32_t fixedValue = 0;
    int32_t stride = 0;
};

struct PIXELUNIT_KIND {
    int32_t id = 0;
    int32_t channels = 0;
    int32_t width = 0, height = 0;
    int16_t mintOffset = 0;
    int16_t directional = 0;
    int32_t mode = 0;
    const char* menuText = nullptr;
    const char* exportID = nullptr;
    int32_t orderFlag = 0;
    int32_t customPixelCount = 0;
    int32_t flags = 0;  // bit 0 from XML
    std::vector<CUSTOM_PIXEL_DEF> customPixels;
    int32_t customChannelCount = 0;
    std::vector<CUSTOM_CHANNEL_DEF> customChannels;
    int32_t channelsPerPixel = 0;
    // Texts of custom kinds live here; the pointers above point into them.
    std::shared_ptr<const std::array<std::string, 2>> customTexts;
};

constexpr int kInternalPixelUnitTypes = 28;
constexpr int kInternalGridPixelUnitTypes = 44;
constexpr int32_t kKindModeHeader = 2048;
constexpr int32_t kKindModeSizeInExport = 0x400, kKindModeBothSizes = 0x200;

// Builds the kinds table once: the built-in rows, the custom kinds of "FixtureTypes.xml" (files 50
// and 51), then the grid rows. A second call leaves it unchanged.
void LoadCustomDotmuraFixtures();
// The table (empty before LoadCustomDotmuraFixtures).
const std::vector<PIXELUNIT_KIND>& GetPixelUnitKinds();
// Changes whenever the table is built or forgotten.
uint32_t GetPixelUnitKindsVersion();
// Forgets the table (tests that build their world anew).
void ResetPixelUnitKindsForTest();

const PIXELUNIT_KIND* FindUnitType(long id);
// The unit's cached kind, refreshed when empty or stale.
const PIXELUNIT_KIND* FindDotlineUnitType(ONE_EDIT_PIXELUNIT* unit);
// The kind id of an export id (0 when none) and the kind's width and height.
int32_t FindPixelFixtureType(const char* text, int* width, int* height);
char* FindPixelFixtureExportID(const ONE_EDIT_PIXELUNIT* unit, char* out);  // out: at least 64 bytes
const char* GetPixelUnitOrientationString(int32_t orientation);
// The kind's menu text ("" for none).
const char* GetPixelUnitKindMenuText(int32_t kind);

// The luminance of one pixel, 0 .. 255.
int PixelLuminance(const ONE_BGRA_EXT_PIXEL& p);

// The mix a unit's pixels land on.
struct PixelCanvas {
    const ONE_BGRA_EXT_PIXEL* pixels = nullptr;  // W x H, pixel (x, y) at y * W + x
    int width = kDotmuraCanvasWidth, height = kDotmuraCanvasHeight;
    bool On(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    const ONE_BGRA_EXT_PIXEL& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Converts one pixel by the kind's colour mode.
void OutputUnitPixelToDMX(const ONE_EDIT_PIXELUNIT* unit, const PIXELUNIT_KIND* kind, short pixelNumber,
                          const ONE_BGRA_EXT_PIXEL* pixel);
// The sampling path of one unit.
void SampleOnePixelUnit(const ONE_EDIT_PIXELUNIT* unit, const PIXELUNIT_KIND* kind, const PixelCanvas& canvas, int master);
// Custom kinds (from XML).
void XMLPixelUnitMessages_OutputDMX(const ONE_EDIT_PIXELUNIT* unit, const PIXELUNIT_KIND* kind, const PixelCanvas& canvas);
void XMLPixelUnitMessages_CreateDeviceLookup(const ONE_EDIT_PIXELUNIT* unit, const PIXELUNIT_KIND* kind, short unitIndex,
                                             DEVICE_TO_PIXEL_LOOKUP* lookup);
// Reads the custom kinds of one file (a missing or malformed file adds none).
std::vector<PIXELUNIT_KIND> ReadCustomFixtureFile(int32_t prefsFile);

// ---- Model, lookup and frame step -------------------------------------------------------------

// What the render task samples: the units and their lookup as one whole.
struct DOTMURA_SNAPSHOT {
    std::vector<ONE_EDIT_PIXELUNIT> units;
    std::vector<uint16_t> placed;                // the slots whose unit has a kind, in slot order
    std::vector<DEVICE_TO_PIXEL_LOOKUP> lookup;  // W x H
    uint32_t generation = 0;
};
std::shared_ptr<const DOTMURA_SNAPSHOT> GetDotmuraSnapshot();

// Start-up allocation (once) and the two DMX input personalities.
void SetUpDarerIzuza();
bool GetIsDarerIzuzaAllocated();
// Once the GL contexts exist; the textures themselves are made by the frame step.
void SetUpDarerIzuzaOpenGL();
// The frame step (render task, output 0 while it is full screen).
void DoDarerIzuza(ONEGLOUTPUT* output);
void DoDarerIzuzaNewEditableUnits(ONEGLOUTPUT* output);
// The frame step's steps 4 to 6 over a canvas: clear, sample every unit, send.
void SampleAndSendDotmuraUniverses(const DOTMURA_SNAPSHOT& snapshot, const PixelCanvas& canvas, int master);

void putValueInDMXBuffer(short universe, short channel, short value);
// The frame buffer's 512 channels of a universe and its in-use flag, for writers that store many
// channels of one unit (null outside the table or before allocation). Render task.
uint8_t* GetDotmuraUniverseChannels(short universe, uint8_t** inUse);
// The output buffer of the last frame (300 x 512) and its in-use table (tests, HUD).
const uint8_t* GetDotmuraOutputBuffer();
const uint8_t* GetDotmuraUniverseInUse();
// The canvas (mix 0's read-back buffer), null before allocation.
ONE_BGRA_EXT_PIXEL* GetDotmuraCanvas();

// Rebuilds the lookup from the live units and publishes units and lookup together.
void ReInitialiseDevicePixelBufferLookup();
void InitialiseAllDeviceLookupByUnit();
// Publishes the live units (edits that change no geometry).
void PublishDotmuraUnits();
// True once after each rebuild.
bool InitialiseDevicePixelLookup();
// True once after each rebuild, for the perspective-plane FX.
bool TakeDotmuraFXRebuild();

bool GetIsDotmuraOn();
bool GetIsDotmuraDMXOutputOn();
bool GetInBlackout();
int16_t GetNumDotlineMixes();
bool GetIsDotlineMixActive(short mix);
void GetOffsetsFromImageCentre(short mix, short* xOffset, short* yOffset, short* readWidth, short* readHeight);
void SetOffsetsFromImageCentre(short mix, short xOffset, short yOffset, short readWidth, short readHeight);
int16_t GetNumDarerIzuza();
const int16_t* GetpNumDarerIzuza();
int32_t SetArtnetSendError(int32_t error);

// The master intensity that DMX input drives (255 at start).
uint16_t GetPixelLineMINT();
void SetPixelLineMINT(uint16_t value);

// Forgets every record (tests that build their world anew).
void ResetDarerIzuzaForTest();

}  // namespace orv
