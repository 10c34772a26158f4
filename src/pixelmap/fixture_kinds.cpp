// The fixture kinds table, its lookups, and the sampling and conversion rules of every kind.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/prefs.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap/pixelmap_seams.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
// Defined on x86 targets alone, so the SSSE3 code is compiled there and other targets use the
// plain copy loops. Whether the running processor has the instructions is asked separately,
// through gHaveShuffle.
#define ORV_PIXEL_SHUFFLE 1
#endif

namespace orv {

namespace {

// One row of the constant tables below, turned into a PIXELUNIT_KIND by FromBuiltIn. The rows are
// filled by position, so a new field or a changed order here means editing both tables.
struct BuiltInKind {
    // Headers and separators carry id 0 as well. Lookups stop at the first match, so id 0 finds
    // "None - Off" as long as that row stays first.
    int32_t id;
    const char* menuText;
    // Null for headers and separators, which FindPixelFixtureType then passes over when it
    // compares texts.
    const char* exportID;
    int32_t channels, width, height, mode;
    // Nonzero lets the orientation choose the direction of a line in StepsFor. With 0 the step is
    // zero, so a "One pixel RGB" unit with a count of 3 would write its start pixel three times.
    int16_t directional;
    int32_t orderFlag;
    // Offset of the channel that receives the master value, 0 meaning there is none. JTE55 has 18
    // pixels of 3 channels at offsets 0 to 53, so its master goes to 54.
    int16_t mint;
};

// The built-in kinds, before the custom ones.
constexpr BuiltInKind theInternalPixelUnitTypes[kInternalPixelUnitTypes] = {
    {0, "None - Off", "NONE", 0, 0, 0, 0, 0, 0, 0},
    {255, "Unknown", "NOTKNOWN", 0, 0, 0, 0, 0, 0, 0},
    {0, "(-", nullptr, 0, 0, 0, kKindModeHeader, 0, 0, 0},
    {512, "JTE Pixel line 54 channels", "JTE54", 54, 18, 1, 1, 1, 0, 0},
    {513, "JTE Pixel line 55 channels - with MINT", "JTE55", 55, 18, 1, 1, 1, 0, 54},
    {514, "JTE Pixel line 61 channels - full MINT", "JTE61", 61, 18, 1, 1, 1, 0, 54},
    {516, "JTE Pixel line 27 channels", "JTE27", 27, 9, 1, 1, 1, 0, 0},
    {517, "JTE Pixel line 28 channels - with MINT", "JTE28", 28, 9, 1, 1, 1, 0, 27},
    {528, "Chromabank 36 channels", "CHROMA36", 36, 12, 1, 1, 1, 0, 0},
    {544, "iColorTile", "ITILE", 432, 12, 12, 1, 1, 0, 0},
    {545, "Mood Light 2x2", "MOODLITE", 12, 2, 2, 1, 1, 0, 0},
    {368, "ColourWeb 4x4 snake", "COLWEBSN44", 48, 4, 4, 1, 1, 0, 0},
    {369, "ColourWeb 4x4 snake Double spaced", "COLWEBSN44DS", 48, 8, 8, 1, 1, 0, 0},
    {370, "ColourWeb 4x4 snake Triple spaced", "COLWEBSN44TS", 48, 12, 12, 1, 1, 0, 0},
    {371, "ColourWeb 8x8 Hi-res", "COLWEB88HR", 192, 8, 8, 7, 1, 0, 0},
    {773, "Alkaline TP81", "TP81", 48, 8, 1, 1, 1, 0, 0},
    {304, "GLec Lightframe 20 4x4", "GLF44", 64, 4, 4, 5, 1, 0, 0},
    {305, "GLec Lightframe 20 2x2", "GLF22", 16, 2, 2, 5, 1, 0, 0},
    {306, "GLec Lightframe 20 1x1", "GLF11", 4, 1, 1, 5, 1, 0, 0},
    {286, "16 Channel RGB - 16bit", "RGB16_16BIT", 32, 16, 1, 6, 1, 0, 0},
    {307, "7 x 7 snake", "SNAKE7x7", 147, 7, 7, 1, 1, 1, 0},
    {308, "5 x 10 snake", "SNAKE5x10", 150, 5, 10, 1, 1, 1, 0},
    {309, "8 x 6 snake", "SNAKE8x6", 144, 8, 6, 1, 1, 1, 0},
    {310, "SGM Palco 1x1 ", "SGM11", 8, 1, 1, 8, 1, 0, 0},
    {1024, "One pixel CMY", "CMY1", 3, 1, 1, 3, 0, 0, 0},
    {311, "Color block 1x4", "COLBLOCK1x4", 12, 4, 1, 1, 1, 0, 0},
    {0, "(-", nullptr, 0, 0, 0, 0, 0, 0, 0},
    {0, "Custom XML", nullptr, 0, 0, 0, kKindModeHeader, 0, 0, 0},
};

// The grid kinds, after the custom ones.
constexpr BuiltInKind theInternalGridPixelUnitTypes[kInternalGridPixelUnitTypes] = {
    {0, "(-", nullptr, 0, 0, 0, 0, 0, 0, 0},
    {0, "Grid", nullptr, 0, 0, 0, kKindModeHeader, 0, 0, 0},
    {256, "One pixel RGB", "RGB1", 3, 1, 1, 1, 0, 0, 0},
    {272, "2 pixel RGB", "RGB2", 6, 2, 1, 1, 1, 0, 0},
    {279, "4 pixel RGB", "RGB4", 12, 4, 1, 1, 1, 0, 0},
    {273, "5 pixel RGB", "RGB5", 15, 5, 1, 1, 1, 0, 0},
    {280, "8 pixel RGB", "RGB8", 24, 8, 1, 1, 1, 0, 0},
    {274, "10 pixel RGB", "RGB10", 30, 10, 1, 1, 1, 0, 0},
    {281, "12 pixel RGB", "RGB12", 36, 12, 1, 1, 1, 0, 0},
    {282, "16 pixel RGB", "RGB16", 48, 16, 1, 1, 1, 0, 0},
    {275, "20 pixel RGB", "RGB20", 60, 20, 1, 1, 1, 0, 0},
    {276, "30 pixel RGB", "RGB30", 90, 30, 1, 1, 1, 0, 0},
    {283, "32 pixel RGB", "RGB32", 96, 32, 1, 1, 1, 0, 0},
    {277, "50 pixel RGB", "RGB50", 150, 50, 1, 1, 1, 0, 0},
    {284, "48 pixel RGB", "RGB48", 144, 48, 1, 1, 1, 0, 0},
    {285, "96 pixel RGB", "RGB96", 288, 96, 1, 1, 1, 0, 0},
    {278, "100 pixel RGB", "RGB100", 300, 100, 1, 1, 1, 0, 0},
    {0, "(-", nullptr, 0, 0, 0, 0, 0, 0, 0},
    {257, "1 pixel Intensity", "INT1", 1, 1, 1, 2, 1, 0, 0},
    {336, "2 pixel Intensity", "INT2", 2, 2, 1, 2, 1, 0, 0},
    {343, "4 pixel Intensity", "INT4", 4, 4, 1, 2, 1, 0, 0},
    {337, "5 pixel Intensity", "INT5", 5, 5, 1, 2, 1, 0, 0},
    {344, "8 pixel Intensity", "INT8", 8, 8, 1, 2, 1, 0, 0},
    {338, "10 pixel Intensity", "INT10", 10, 10, 1, 2, 1, 0, 0},
    {345, "12 pixel Intensity", "INT12", 12, 12, 1, 2, 1, 0, 0},
    {339, "20 pixel Intensity", "INT20", 20, 20, 1, 2, 1, 0, 0},
    {340, "30 pixel Intensity", "INT30", 30, 30, 1, 2, 1, 0, 0},
    {341, "50 pixel Intensity", "INT50", 50, 50, 1, 2, 1, 0, 0},
    {342, "100 pixel Intensity", "INT100", 100, 100, 1, 2, 1, 0, 0},
    {0, "(-", nullptr, 0, 0, 0, 0, 0, 0, 0},
    {576, "2x2 grid RGB", "RGBGRID2x2", 12, 2, 2, 1, 1, 0, 0},
    {577, "3x3 grid RGB", "RGBGRID3x3", 27, 3, 3, 1, 1, 0, 0},
    {580, "4x4 grid RGB", "RGBGRID4x4", 48, 4, 4, 1, 1, 0, 0},
    {578, "6x6 grid RGB", "RGBGRID6x6", 108, 6, 6, 1, 1, 0, 0},
    {581, "8x8 grid RGB", "RGBGRID8x8", 192, 8, 8, 1, 1, 0, 0},
    {579, "12x12 grid RGB", "RGBGRID12x12", 432, 12, 12, 1, 1, 0, 0},
    {608, "16x5 grid RGB", "RGBGRID16x5", 240, 16, 5, 1, 1, 0, 0},
    {609, "16x10 grid RGB", "RGBGRID16x10", 480, 16, 10, 1, 1, 0, 0},
    {0, "(-", nullptr, 0, 0, 0, 0, 0, 0, 0},
    {768, "2x2 grid Int", "INTGRID2x2", 4, 2, 2, 2, 1, 0, 0},
    {769, "4x4 grid Int", "INTGRID4x4", 16, 4, 4, 2, 1, 0, 0},
    {770, "5x5 grid Int", "INTGRID5x5", 12, 5, 5, 2, 1, 0, 0},
    {771, "6x6 grid Int", "INTGRID6x6", 36, 6, 6, 2, 1, 0, 0},
    {772, "10x10 grid Int", "INTGRID10x10", 100, 10, 10, 2, 1, 0, 0},
};

// Fields not copied here keep the defaults of PIXELUNIT_KIND. The custom channel and pixel lists
// therefore stay empty, and a built-in kind is converted by its mode.
PIXELUNIT_KIND FromBuiltIn(const BuiltInKind& b) {
    PIXELUNIT_KIND k;
    k.id = b.id;
    k.channels = b.channels;
    k.width = b.width;
    k.height = b.height;
    k.mintOffset = b.mint;
    k.directional = b.directional;
    k.mode = b.mode;
    k.menuText = b.menuText;
    k.exportID = b.exportID;
    k.orderFlag = b.orderFlag;
    return k;
}

// FindUnitType and the units' kindCache hand out pointers into this vector, so adding, removing or
// moving elements after the build would leave them dangling.
std::vector<PIXELUNIT_KIND> gKinds;
bool gKindsBuilt = false;
// Taken for building and clearing the table. The lookups read gKinds without it, so the table has
// to be loaded before they run and must not be reset while they do.
std::mutex gKindsLock;
// Goes up by one on each build and each reset, so a caller that remembers the number can tell that
// the table has changed.
std::atomic<uint32_t> gKindsVersion{0};

// 4 x 4 snake offsets, by orientation (Up, Right, Down, Left), for pixel numbers 0 .. 15.
constexpr int8_t kSnake44[4][16][2] = {
    {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {1, 2}, {1, 1}, {1, 0},
     {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {3, 0}},
    {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {2, 2}, {1, 2}, {0, 2},
     {0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 0}, {2, 0}, {1, 0}, {0, 0}},
    {{0, 0}, {0, -1}, {0, -2}, {0, -3}, {-1, -3}, {-1, -2}, {-1, -1}, {-1, 0},
     {-2, 0}, {-2, -1}, {-2, -2}, {-2, -3}, {-3, -3}, {-3, -2}, {-3, -1}, {-3, 0}},
    {{0, -3}, {-1, -3}, {-2, -3}, {-3, -3}, {-3, -2}, {-2, -2}, {-1, -2}, {0, -2},
     {0, -1}, {-1, -1}, {-2, -1}, {-3, -1}, {-3, 0}, {-2, 0}, {-1, 0}, {0, 0}},
};

// Pixel step and row step of directional kinds, by orientation.
struct Steps {
    int dx, dy, rx, ry;
};
// A line of a directional kind runs towards +y, +x, -y or -x for orientations 0 to 3. A null kind,
// a kind without direction or another orientation gives zero steps, which keeps a line on its
// start pixel.
Steps StepsFor(const PIXELUNIT_KIND* kind, int32_t orientation) {
    if (!kind || !kind->directional) return {0, 0, 0, 0};
    switch (orientation) {
    case 0: return {0, 1, 1, 0};
    case 1: return {1, 0, 0, 1};
    case 2: return {0, -1, -1, 0};
    case 3: return {-1, 0, 0, -1};
    default: return {0, 0, 0, 0};
    }
}

// Pixel counts beyond the canvas's longer side mean nothing; bounding them keeps a damaged
// setting from making a frame's loops unbounded.
int Bounded(int count) { return std::clamp(count, 0, kDotmuraCanvasWidth); }

// Stores a unit's channel values as putValueInDMXBuffer does (channels outside 0..511 and
// universes outside the table are dropped), holding the unit's universe for all its writes.
class UnitWriter {
public:
    // The universe is looked up once here and not for each channel. When it lies outside the table
    // channels_ is null, and the writes that follow do nothing.
    explicit UnitWriter(const ONE_EDIT_PIXELUNIT* u)
        : channels_(GetDotmuraUniverseChannels(u->startUniverse, &inUse_)), start_(u->startChannel) {}
    void operator()(int offset, int value) {
        // Added as long so that a large offset cannot overflow before the range check.
        const long channel = static_cast<long>(start_) + offset;
        if (!channels_ || channel < 0 || channel >= kPixelUniverseSize) return;
        // Keeps the low 8 bits and does not clamp: 256 would be stored as 0. Callers bring values
        // into 0..255 themselves. The universe is marked in use only once a value has really been
        // stored.
        channels_[channel] = static_cast<uint8_t>(value & 0xFF);
        *inUse_ = 1;
    }

private:
    // Must stay declared before channels_. Members are initialised in this order, and the call
    // that sets channels_ also fills inUse_; declared later, this nullptr would overwrite the
    // pointer just received.
    uint8_t* inUse_ = nullptr;
    uint8_t* channels_;
    int start_;
};

// The unit's channels from its start channel when all `count` of them lie in its universe
// (nullptr otherwise, or when the universe is outside the table): the whole unit can then be
// written without checking each channel.
uint8_t* WholeUnitChannels(const ONE_EDIT_PIXELUNIT* u, long count, uint8_t** inUse) {
    // With 512 channels in a universe, a start of 500 and a count of 12 just fits (500 + 12 =
    // 512), while a start of 501 gives nullptr. The caller then writes channel by channel and the
    // overhang is dropped. Marking the universe as used is left to the caller.
    if (u->startChannel < 0 || count <= 0 || u->startChannel + count > kPixelUniverseSize) return nullptr;
    uint8_t* channels = GetDotmuraUniverseChannels(u->startUniverse, inUse);
    return channels ? channels + u->startChannel : nullptr;
}

#ifdef ORV_PIXEL_SHUFFLE
// Neighbouring pixels (the rows of most grids and lines) four at a time: one 16-byte load, one
// byte shuffle that keeps red, green and blue, one store. Each store but the last reaches 4 bytes
// past its 12, which the next store overwrites, so `count` pixels write exactly 3 * `count` bytes.
// Runs that follow one another in the output (a grid's rows) go as one call: `runs` runs of
// `length` pixels, run r starting `runStep` pixels after run r - 1, pixels `step` (1 or -1) apart.
const bool gHaveShuffle = [] {
    // This runs during static initialisation, possibly before the runtime has collected the
    // processor's features, so they are collected explicitly before the query.
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();

// The target attribute permits SSSE3 in this function alone, while the rest of the file is built
// for the base processor. Callers must test gHaveShuffle first, or an older processor stops on an
// illegal instruction. Step must be 1 or -1, and the pixels of the runs must lie on the canvas.
__attribute__((target("ssse3"))) void CopyRGBRunsShuffled(const ONE_BGRA_EXT_PIXEL* first, std::ptrdiff_t step,
                                                           std::ptrdiff_t runStep, int runs, int length, uint8_t* out) {
    // A pixel's bytes in memory: alpha, red, green, blue. Going backwards, the four pixels of a
    // load come in the opposite order.
    const __m128i forward = _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    // A backward load starts three pixels before the current one, so the current pixel sits in
    // bytes 12 to 15 and its red in byte 13. Index -1 makes the shuffle write a zero byte.
    const __m128i backward = _mm_setr_epi8(13, 14, 15, 9, 10, 11, 5, 6, 7, 1, 2, 3, -1, -1, -1, -1);
    const __m128i pick = step > 0 ? forward : backward;
    const std::ptrdiff_t back = step > 0 ? 0 : -3;  // where a backward load of four starts
    // End of the whole output and not of one run: spare bytes written past a run are overwritten
    // by the next run, so only the final bytes need care.
    uint8_t* const end = out + 3L * runs * length;
    for (int r = 0; r < runs; ++r, first += runStep) {
        int i = 0;
        for (; i + 4 <= length; i += 4, out += 12) {
            const __m128i v = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i * step + back)), pick);
            // For 8 pixels the output is 24 bytes. The first store covers 0 to 15 and fits; the
            // second would cover 12 to 27, so it is split into 8 and 4 bytes and ends exactly at
            // 24.
            if (out + 16 <= end) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
                const uint32_t high = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
                std::memcpy(out + 8, &high, 4);
            }
        }
        // The one to three pixels left when the length is not a multiple of four. A run of 18
        // takes four loads and then two single pixels.
        for (; i < length; ++i, out += 3) {
            const ONE_BGRA_EXT_PIXEL& p = first[i * step];
            out[0] = p.red;
            out[1] = p.green;
            out[2] = p.blue;
        }
    }
}
#endif

// Red, green and blue of `count` pixels, `step` pixels apart on the canvas, to three channels each.
// Four pixels at a time go out as one 8-byte and one 4-byte store: storing each pixel's three
// bytes alone costs twice as much, mostly in stores waiting on the canvas loads beside them.
void CopyRGBRun(const ONE_BGRA_EXT_PIXEL* first, std::ptrdiff_t step, int count, uint8_t* out) {
#ifdef ORV_PIXEL_SHUFFLE
    // A step of one canvas row (a vertical line) or of zero cannot use the shuffle, because its
    // pixels are not neighbours in memory; those go through the loops below.
    if ((step == 1 || step == -1) && gHaveShuffle) return CopyRGBRunsShuffled(first, step, 0, 1, count, out);
#endif
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // A pixel loaded as one word holds alpha in its low byte, then red, green and blue.
        for (; i + 4 <= count; i += 4) {
            // memcpy reads the pixels as words without breaking aliasing or alignment rules.
            uint32_t p0, p1, p2, p3;
            std::memcpy(&p0, first + i * step, 4);
            std::memcpy(&p1, first + (i + 1) * step, 4);
            std::memcpy(&p2, first + (i + 2) * step, 4);
            std::memcpy(&p3, first + (i + 3) * step, 4);
            // Shifting right by 8 drops alpha and leaves three colour bytes. Two pixels fill 48
            // bits, and the third has room for just its red and green; its blue falls off the top
            // and is supplied by the next line.
            const uint64_t low = uint64_t{p0 >> 8} | (uint64_t{p1 >> 8} << 24) | (uint64_t{p2 >> 8} << 48);
            // The third pixel's blue goes into the low byte. Shifting the fourth pixel right and
            // left again clears its alpha, which would otherwise mix with that blue.
            const uint32_t high = (p2 >> 24) | ((p3 >> 8) << 8);
            std::memcpy(out + 3 * i, &low, 8);
            std::memcpy(out + 3 * i + 8, &high, 4);
        }
    }
    // Takes the last one to three pixels, or the whole run on a big-endian machine, where the word
    // layout above does not hold.
    for (; i < count; ++i) {
        const ONE_BGRA_EXT_PIXEL& p = first[i * step];
        out[3 * i] = p.red;
        out[3 * i + 1] = p.green;
        out[3 * i + 2] = p.blue;
    }
}

// A grid unit's pixels in the order they are numbered: `runs` runs of `length` pixels, run r
// starting at (x + r * rdx, y + r * rdy), each pixel (pdx, pdy) from the one before.
struct GridWalk {
    int x, y, runs, length, rdx, rdy, pdx, pdy;
};
// Must number pixels exactly as the visit loops at the end of SampleOnePixelUnit do, or a grid
// would change its channel order when it touches the canvas edge. With counts 4 and 2, orientation
// 0 makes two runs of four pixels towards +y, so the grid covers 2 columns and 4 rows; orientation
// 1 covers 4 columns and 2 rows, starting with the row of highest y.
GridWalk GridWalkFor(const ONE_EDIT_PIXELUNIT* u, int xc, int yc) {
    const int x = u->xStart, y = u->yStart;
    switch (u->orientation) {
    case 1: return {x, y + yc - 1, yc, xc, 0, -1, 1, 0};
    case 2: return {x, y, yc, xc, -1, 0, 0, -1};
    case 3: return {x, y - (yc - 1), yc, xc, 0, 1, -1, 0};
    default: return {x, y, yc, xc, 1, 0, 0, 1};
    }
}

// The grid written straight from the canvas, for the colour modes of fixed channel counts, when
// every pixel lies on the canvas and every channel in the unit's universe: the same values the
// pixel-by-pixel path writes. False when the unit needs that path.
bool SampleWholeGrid(const ONE_EDIT_PIXELUNIT* u, const PIXELUNIT_KIND* k, const PixelCanvas& canvas, int xc, int yc) {
    // Custom channel lists override the mode in OutputUnitPixelToDMX, so they cannot be written by
    // mode here.
    if (!k->customChannels.empty()) return false;
    int perPixel = 0;
    switch (k->mode) {
    case 1:
        // A nonzero stride puts the three colours into separate blocks, which the interleaved copy
        // cannot produce.
        if (!k->customPixels.empty() && k->customPixels[0].stride != 0) return false;
        perPixel = 3;
        break;
    case 2: perPixel = 1; break;
    case 3: perPixel = 3; break;
    case 5:
    case 257: perPixel = 4; break;
    default: return false;
    }
    if (xc <= 0 || yc <= 0) return false;
    const GridWalk g = GridWalkFor(u, xc, yc);
    const int lastX = g.x + (g.runs - 1) * g.rdx + (g.length - 1) * g.pdx;
    const int lastY = g.y + (g.runs - 1) * g.rdy + (g.length - 1) * g.pdy;
    // Runs and pixels move along the axes, so the first and last pixel are opposite corners of a
    // rectangle. If both are on the canvas, everything between them is too.
    if (!canvas.On(g.x, g.y) || !canvas.On(lastX, lastY)) return false;
    uint8_t* inUse = nullptr;
    uint8_t* out = WholeUnitChannels(u, static_cast<long>(perPixel) * xc * yc, &inUse);
    if (!out) return false;
    // Distance in memory between two consecutive pixels: 1 or -1 along a row, the canvas width or
    // its negative along a column.
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(g.pdy) * canvas.width + g.pdx;
#ifdef ORV_PIXEL_SHUFFLE
    // Rows of RGB pixels: the whole grid in one pass.
    if (k->mode == 1 && g.pdy == 0 && gHaveShuffle) {
        // Each run fills length * 3 channels with no gap, so the rows can be sent as one call
        // although they start a whole canvas row apart.
        CopyRGBRunsShuffled(&canvas.At(g.x, g.y), step, static_cast<std::ptrdiff_t>(g.rdy) * canvas.width + g.rdx, g.runs,
                            g.length, out);
        *inUse = 1;
        return true;
    }
#endif
    for (int r = 0; r < g.runs; ++r, out += perPixel * g.length) {
        const ONE_BGRA_EXT_PIXEL* first = &canvas.At(g.x + r * g.rdx, g.y + r * g.rdy);
        switch (k->mode) {
        case 1: CopyRGBRun(first, step, g.length, out); break;
        case 2:
            for (int i = 0; i < g.length; ++i) out[i] = static_cast<uint8_t>(PixelLuminance(first[i * step]));
            break;
        case 3:
            for (int i = 0; i < g.length; ++i) {
                const ONE_BGRA_EXT_PIXEL& p = first[i * step];
                out[3 * i] = static_cast<uint8_t>(255 - p.red);
                out[3 * i + 1] = static_cast<uint8_t>(255 - p.green);
                out[3 * i + 2] = static_cast<uint8_t>(255 - p.blue);
            }
            break;
        default:  // 5 and 257
            for (int i = 0; i < g.length; ++i) {
                const ONE_BGRA_EXT_PIXEL& p = first[i * step];
                uint8_t* o = out + 4 * i;
                // Both modes use four channels per pixel. Mode 5 puts a constant 255 before the
                // colour, mode 257 a constant 0 after it.
                if (k->mode == 5) o[0] = 255, o[1] = p.red, o[2] = p.green, o[3] = p.blue;
                else o[0] = p.red, o[1] = p.green, o[2] = p.blue, o[3] = 0;
            }
            break;
        }
    }
    *inUse = 1;
    return true;
}

// Kinds sampled as a single line of xCount pixels with three channels each; yCount plays no part.
// Id 1 is the one FindPixelFixtureType gives for an "RGB" text that matches no table entry.
bool IsRGBLine(int32_t id) {
    return id == 1 || id == 256 || (id >= 272 && id <= 285) || (id >= 512 && id <= 514) || id == 516 || id == 517 ||
           id == 528;
}
bool IsIntensityLine(int32_t id) { return id == 257 || (id >= 336 && id <= 345); }

// The unit's name selects the adjustment: it must start with a number from 1 to 20, and "3 left"
// uses index 2. Without such a number, or when the service has no entry, the pixel's green passes
// through unchanged. Pixel 0 takes the first gain and offset, pixel 1 the second, and higher
// pixels none.
int MovementValue(const ONE_EDIT_PIXELUNIT* unit, short pixelNumber, int green) {
    char* end = nullptr;
    long a = std::strtol(unit->name, &end, 10);
    int32_t gain[2] = {0, 0}, offset[2] = {0, 0};
    if (end == unit->name || a < 1 || a > 20 ||
        !PixelMapServices().GetMLFixtureAdjust(static_cast<int16_t>(a - 1), &gain[0], &offset[0], &gain[1], &offset[1]))
        return green;
    int32_t g = pixelNumber <= 1 ? gain[pixelNumber] : 0;
    int32_t o = pixelNumber <= 1 ? offset[pixelNumber] : 0;
    double scale = 1.0;
    // Gain 0 means no scaling. Gains 1 to 128 run from a factor of 2.0 down to 0.1; gains above
    // 128 reverse the movement, from nearly -2.0 at 129 to -0.1 at 255.
    if (g > 0 && g <= 128) scale = 2.0 + (g - 1) * (0.1 - 2.0) / 127.0;
    else if (g > 128) scale = -2.0 + (g - 128) * (-0.1 + 2.0) / 127.0;
    // An offset of 0 means none. Other values are centred on 127, so 1 shifts by -126, 127 by
    // nothing and 255 by 128.
    double off = o != 0 ? -127.0 + o * 255.0 / 255.0 : 0.0;
    // Scaling is about the middle value 128, so that a gain changes the range and not the centre.
    // Gain 1, no offset and green 150 give 128 + 22 * 2 = 172.
    double v = off + 128.0 + (green - 128) * scale;
    return std::clamp(static_cast<int>(v), 0, 255);
}

void CustomChannels(const ONE_EDIT_PIXELUNIT* u, const PIXELUNIT_KIND* k, int n, const ONE_BGRA_EXT_PIXEL& p) {
    UnitWriter Put(u);
    const int mint = GetPixelLineMINT();
    for (const CUSTOM_CHANNEL_DEF& c : k->customChannels) {
        if (c.type == 0 && c.index == 0) continue;
        // Exactly one of the two is set by the switch: value for a single channel, wide for a
        // 16-bit level over two channels.
        int value = -1, wide = -1;
        switch (c.type) {
        case 1: value = c.fixedValue; break;
        case 2: value = mint; break;
        case 10: value = p.red; break;
        case 11: value = p.green; break;
        case 12: value = p.blue; break;
        case 13: value = 255 - p.red; break;
        case 14: value = 255 - p.green; break;
        case 15: value = 255 - p.blue; break;
        case 16: value = PixelLuminance(p); break;
        // Times 257 repeats the byte in both halves, so 255 becomes 65535 and full level is
        // reached exactly.
        case 20: wide = p.red * 257; break;
        case 21: wide = p.green * 257; break;
        case 22: wide = p.blue * 257; break;
        // The master scales the 16-bit level. Master 127 and red 200 give 128 * 200 = 25600, sent
        // as 100 and 0. A master of 0 is handled apart, since the plus one would otherwise leave a
        // faint level.
        case 30: wide = mint >= 1 ? (mint + 1) * p.red : 0; break;
        case 31: wide = mint >= 1 ? (mint + 1) * p.green : 0; break;
        case 32: wide = mint >= 1 ? (mint + 1) * p.blue : 0; break;
        default: continue;
        }
        // With flag 1 a colour's values for successive pixels lie side by side, starting at
        // stride. Otherwise they are interleaved and index counts from 1: index 2 with 4 channels
        // per pixel puts pixel 3 at 1 + 12 = 13.
        const long channel = (c.flags & 1) ? static_cast<long>(n) + c.stride
                                           : static_cast<long>(c.index - 1) + static_cast<long>(n) * k->channelsPerPixel;
        const int at = static_cast<int>(std::clamp(channel, -1L, 32767L));
        if (wide >= 0) {
            // The high byte goes first, the low byte in the channel after it.
            Put(at, (wide >> 8) & 0xFF);
            Put(at + 1, wide & 0xFF);
        } else {
            Put(at, value);
        }
    }
}

}  // namespace

// ---- The table ---------------------------------------------------------------------------------

void LoadCustomDotmuraFixtures() {
    // Repeated calls are harmless: the first one builds the table and later ones return at once. A
    // call arriving during the build waits for it.
    std::lock_guard<std::mutex> lock(gKindsLock);
    if (gKindsBuilt) return;
    // Built aside and moved in at the end, so gKinds never holds a half-filled table.
    std::vector<PIXELUNIT_KIND> kinds;
    // The order decides which entry wins for a repeated id or export text, as lookups take the
    // first: internal kinds, then the two custom files, then the grid kinds.
    for (const BuiltInKind& b : theInternalPixelUnitTypes) kinds.push_back(FromBuiltIn(b));
    for (int32_t file : {kPrefsFixtureTypes, kPrefsFixtureTypesExternal})
        for (PIXELUNIT_KIND& k : ReadCustomFixtureFile(file)) kinds.push_back(std::move(k));
    for (const BuiltInKind& b : theInternalGridPixelUnitTypes) kinds.push_back(FromBuiltIn(b));
    gKinds = std::move(kinds);
    gKindsBuilt = true;
    gKindsVersion.fetch_add(1);
}

const std::vector<PIXELUNIT_KIND>& GetPixelUnitKinds() { return gKinds; }

uint32_t GetPixelUnitKindsVersion() { return gKindsVersion.load(); }

void ResetPixelUnitKindsForTest() {
    std::lock_guard<std::mutex> lock(gKindsLock);
    gKinds.clear();
    gKindsBuilt = false;
    // The entries are gone, so the cached pointers of the editor's units are cleared below before
    // anything can follow them.
    gKindsVersion.fetch_add(1);
    if (TheDarerIzuza.units)
        for (int i = 0; i < kPixelUnitSlots; ++i) TheDarerIzuza.units[i].kindCache = nullptr;
}

const PIXELUNIT_KIND* FindUnitType(long id) {
    for (const PIXELUNIT_KIND& k : gKinds)
        if (k.id == id) return &k;
    // An id not in the table answers the "Unknown" entry, whose id differs from the one asked for.
    // Null comes back when the table has no such entry, as before it is loaded.
    for (const PIXELUNIT_KIND& k : gKinds)
        if (k.id == 255) return &k;
    return nullptr;
}

const PIXELUNIT_KIND* FindDotlineUnitType(ONE_EDIT_PIXELUNIT* unit) {
    if (!unit) return nullptr;
    // Comparing ids notices a changed kind without anyone clearing the cache. A unit whose kind is
    // not in the table caches the "Unknown" entry, whose id 255 does not match, so it is looked up
    // again on every call.
    if (!unit->kindCache || unit->kindCache->id != unit->kind) unit->kindCache = FindUnitType(unit->kind);
    return unit->kindCache;
}

int32_t FindPixelFixtureType(const char* text, int* width, int* height) {
    if (!text) return 0;
    // The exact text wins over the patterns below, so "RGB100" finds its own entry before a
    // two-digit pattern could read it as 10.
    for (const PIXELUNIT_KIND& k : gKinds) {
        if (k.exportID && std::strcmp(k.exportID, text) == 0) {
            if (width) *width = k.width;
            if (height) *height = k.height;
            return k.id;
        }
    }
    int a = 0, b = 0;
    int32_t id = 0;
    // Sizes without an entry get a general id with the size read from the text: "RGB7" gives id 1,
    // width 7, height 1, and "RGBGRID3x4" gives id 3, width 3, height 4. Both numbers must be read
    // for a grid. On a result of 0, width and height are left untouched.
    if (std::sscanf(text, "RGBGRID%2dx%2d", &a, &b) == 2) id = 3;
    else if (std::sscanf(text, "RGB%2d", &a) == 1) id = 1, b = 1;
    else if (std::sscanf(text, "INTGRID%2dx%2d", &a, &b) == 2) id = 4;
    else if (std::sscanf(text, "INT%2d", &a) == 1) id = 2, b = 1;
    if (id == 0) return 0;
    if (width) *width = a;
    if (height) *height = b;
    return id;
}

// The buffer must hold at least 64 bytes. An id missing from the table gives "NONE", because the
// search here is exact and does not fall back to "Unknown" as FindUnitType does.
char* FindPixelFixtureExportID(const ONE_EDIT_PIXELUNIT* unit, char* out) {
    if (!out) return out;
    std::strcpy(out, "NONE");
    if (!unit) return out;
    const PIXELUNIT_KIND* kind = nullptr;
    for (const PIXELUNIT_KIND& k : gKinds)
        if (k.id == unit->kind) {
            kind = &k;
            break;
        }
    // A custom kind without an export id is written as "NONE": an import skips that line.
    if (!kind || !kind->exportID) return out;
    if (kind->mode & kKindModeSizeInExport) {
        // The precision of 40 leaves room for the sizes: 40 characters, two numbers of up to 11
        // and the "x" make 63, plus the terminator.
        if (kind->mode & kKindModeBothSizes)
            std::snprintf(out, 64, "%.40s%dx%d", kind->exportID, unit->xCount, unit->yCount);
        else
            std::snprintf(out, 64, "%.40s%d", kind->exportID, unit->xCount);
    } else {
        std::snprintf(out, 64, "%.60s", kind->exportID);
    }
    return out;
}

const char* GetPixelUnitOrientationString(int32_t orientation) {
    static constexpr const char* kTexts[4] = {"Up", "Right", "Down", "Left"};
    return orientation >= 0 && orientation < 4 ? kTexts[orientation] : "***";
}

const char* GetPixelUnitKindMenuText(int32_t kind) {
    const PIXELUNIT_KIND* k = FindUnitType(kind);
    return k && k->menuText ? k->menuText : "";
}

int PixelLuminance(const ONE_BGRA_EXT_PIXEL& p) {
    // The weights add up to 1 and the fraction is cut off: red 200, green 100 and blue 51 give 60
    // + 60 + 5.1, so 125.
    double l = 0.3 * p.red + 0.6 * p.green + 0.1 * p.blue;
    return static_cast<int>(std::min(l, 255.0));
}

// ---- Conversion and sampling -------------------------------------------------------------------

void OutputUnitPixelToDMX(const ONE_EDIT_PIXELUNIT* u, const PIXELUNIT_KIND* k, short pixelNumber,
                          const ONE_BGRA_EXT_PIXEL* pixel) {
    if (!u || !k || !pixel) return;
    const ONE_BGRA_EXT_PIXEL& p = *pixel;
    const int n = pixelNumber;
    UnitWriter Put(u);
    // A kind with custom channels is converted by them whatever its own mode says.
    const int32_t mode = k->customChannels.empty() ? k->mode : 256;
    switch (mode) {
    case 1:
        if (!k->customPixels.empty() && k->customPixels[0].stride != 0) {
            const int stride = k->customPixels[0].stride;
            // The colours lie in three blocks: with a stride of 64, pixel 5 goes to offsets 5, 69
            // and 133.
            Put(n, p.red);
            Put(stride + n, p.green);
            Put(2 * stride + n, p.blue);
        } else {
            Put(3 * n, p.red);
            Put(3 * n + 1, p.green);
            Put(3 * n + 2, p.blue);
        }
        break;
    case 2: Put(n, PixelLuminance(p)); break;
    case 3:
        Put(3 * n, 255 - p.red);
        Put(3 * n + 1, 255 - p.green);
        Put(3 * n + 2, 255 - p.blue);
        break;
    case 5:
        Put(4 * n, 255);
        Put(4 * n + 1, p.red);
        Put(4 * n + 2, p.green);
        Put(4 * n + 3, p.blue);
        break;
    case 6: {
        // Five bits per colour are packed into 15, low byte first: red lowest, green split over
        // both bytes, blue above it. Red 255, green 128 and blue 64 become 31, 16 and 8, sent as
        // 31 and 34.
        const int r = p.red / 8, g = p.green / 8, b = p.blue / 8;
        Put(2 * n, (g % 8) * 32 + r);
        Put(2 * n + 1, b * 4 + g / 8);
        break;
    }
    case 8: {
        const int values[8] = {255, 255, p.red, p.green, p.blue, 0, 0, 128};
        for (int i = 0; i < 8; ++i) Put(8 * n + i, values[i]);
        break;
    }
    case 256: CustomChannels(u, k, n, p); break;
    case 257:
        Put(4 * n, p.red);
        Put(4 * n + 1, p.green);
        Put(4 * n + 2, p.blue);
        Put(4 * n + 3, 0);
        break;
    case 304:
    case 305: Put(n, MovementValue(u, pixelNumber, p.green)); break;
    case 273:
        // No DMX level: the pixel's luminance goes to the balloon display store.
        PixelMapServices().PutInZPABallonStore(
            0, pixelNumber, static_cast<float>(std::min(0.3 * p.red + 0.6 * p.green + 0.1 * p.blue, 255.0) / 255.0));
        break;
    default: break;  // 0, 7 and modes without a conversion write nothing
    }
}

// The unit's id is tested before the kind's flags and mode, so the special layouts come first and
// the grid at the end serves what is left. Pixels off the canvas are skipped without renumbering
// the rest, and their channels keep their previous values.
void SampleOnePixelUnit(const ONE_EDIT_PIXELUNIT* u, const PIXELUNIT_KIND* k, const PixelCanvas& canvas, int master) {
    if (!u || !k || u->kind == 0 || !canvas.pixels) return;
    UnitWriter Put(u);
    const int x = u->xStart, y = u->yStart;
    const int xc = Bounded(u->xCount), yc = Bounded(u->yCount);
    const Steps s = StepsFor(k, u->orientation);
    const int32_t id = u->kind;
    if (IsRGBLine(id)) {
        uint8_t* inUse = nullptr;
        uint8_t* out = nullptr;
        // A line is straight, so when both ends are on the canvas the pixels between them are too,
        // and the whole run can be copied.
        if (xc > 0 && canvas.On(x, y) && canvas.On(x + (xc - 1) * s.dx, y + (xc - 1) * s.dy))
            out = WholeUnitChannels(u, 3L * xc, &inUse);
        if (out) {
            CopyRGBRun(&canvas.At(x, y), static_cast<std::ptrdiff_t>(s.dy) * canvas.width + s.dx, xc, out);
            *inUse = 1;
        }
        // Runs when the copy above was not possible, and then checks each pixel and channel by
        // itself.
        for (int i = 0; i < xc && !out; ++i) {
            const int px = x + i * s.dx, py = y + i * s.dy;
            if (!canvas.On(px, py)) continue;
            const ONE_BGRA_EXT_PIXEL& p = canvas.At(px, py);
            Put(3 * i, p.red);
            Put(3 * i + 1, p.green);
            Put(3 * i + 2, p.blue);
        }
        // Written after the pixels, so the master wins if a larger count makes the pixel channels
        // reach this offset.
        if (k->mintOffset != 0) Put(k->mintOffset, master);
        if (id == 514) {
            for (int c = 54; c <= 59; ++c) Put(c, 0);
            Put(60, 255);
        }
        return;
    }
    if (IsIntensityLine(id)) {
        for (int i = 0; i < xc; ++i) {
            const int px = x + i * s.dx, py = y + i * s.dy;
            if (canvas.On(px, py)) Put(i, PixelLuminance(canvas.At(px, py)));
        }
        return;
    }
    if (id >= 307 && id <= 309) {
        for (int r = 0; r < yc; ++r) {
            for (int c = 0; c < xc; ++c) {
                const int n = r * xc + c;
                // Odd rows are numbered backwards so that the line continues where the last row
                // ended. In a 7 x 7 unit with orientation 1, pixel 6 is at (6, 0) and pixel 7 at
                // (6, 1).
                const int z = (r % 2 == 0) ? c : xc - 1 - c;
                // The same position counted from the other end, for the orientations that mirror
                // the row.
                const int z2 = xc - 1 - z;
                int ox = 0, oy = 0;
                switch (u->orientation) {
                case 0: ox = yc - 1 - r, oy = z; break;
                case 1: ox = z, oy = r; break;
                case 2: ox = r, oy = z2; break;
                case 3: ox = z2, oy = yc - 1 - r; break;
                default: continue;
                }
                if (!canvas.On(x + ox, y + oy)) continue;
                const ONE_BGRA_EXT_PIXEL& p = canvas.At(x + ox, y + oy);
                Put(3 * n, p.red);
                Put(3 * n + 1, p.green);
                Put(3 * n + 2, p.blue);
            }
        }
        return;
    }
    if (id >= 368 && id <= 370) {
        // The orientation is an index into kSnake44 below, so values outside 0..3 must leave
        // first.
        if (u->orientation < 0 || u->orientation > 3) return;
        // Ids 368, 369 and 370 give a spacing of 1, 2 and 3 canvas pixels between neighbours.
        const int spacing = id - 367;
        for (int n = 0; n < 16; ++n) {
            int px = x + spacing * kSnake44[u->orientation][n][0];
            int py = y + spacing * kSnake44[u->orientation][n][1];
            // Moves the pixels to the far edge of their cells in this orientation. With spacing 3
            // the rows are y + 2, 5, 8 and 11 instead of y + 0, 3, 6 and 9.
            if (u->orientation == 1) py += spacing - 1;
            if (!canvas.On(px, py)) continue;
            const ONE_BGRA_EXT_PIXEL& p = canvas.At(px, py);
            Put(3 * n, p.red);
            Put(3 * n + 1, p.green);
            Put(3 * n + 2, p.blue);
        }
        return;
    }
    if (id == 773) {
        for (int i = 0; i < xc; ++i) {
            const int px = x + i * s.dx, py = y + i * s.dy;
            if (!canvas.On(px, py)) continue;
            const ONE_BGRA_EXT_PIXEL& p = canvas.At(px, py);
            // Six channels per pixel with the colour in the second to fourth; the other three are
            // held at 0.
            const int values[6] = {0, p.red, p.green, p.blue, 0, 0};
            for (int c = 0; c < 6; ++c) Put(6 * i + c, values[c]);
        }
        return;
    }
    if (k->flags & 1) {
        XMLPixelUnitMessages_OutputDMX(u, k, canvas);
        return;
    }
    // Every other kind: the grid, visited in the orientation's order.
    if (SampleWholeGrid(u, k, canvas, xc, yc)) return;
    int n = 0;
    auto visit = [&](int px, int py) {
        if (canvas.On(px, py)) OutputUnitPixelToDMX(u, k, static_cast<short>(n), &canvas.At(px, py));
        // Counted for pixels off the canvas too, so a unit hanging over the edge keeps its visible
        // pixels on their own channels.
        ++n;
    };
    // The same order as GridWalkFor; a change to one has to be made in the other.
    switch (u->orientation) {
    case 1:
        for (int a = yc - 1; a >= 0; --a)
            for (int b = 0; b < xc; ++b) visit(x + b, y + a);
        break;
    case 2:
        for (int a = 0; a < yc; ++a)
            for (int b = 0; b < xc; ++b) visit(x - a, y - b);
        break;
    case 3:
        for (int a = -(yc - 1); a <= 0; ++a)
            for (int b = 0; b < xc; ++b) visit(x - b, y + a);
        break;
    default:
        for (int a = 0; a < yc; ++a)
            for (int b = 0; b < xc; ++b) visit(x + a, y + b);
        break;
    }
}

}  // namespace orv
