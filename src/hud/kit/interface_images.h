// The interface image table: every picture and font of the HUD by its 16-bit index, loaded once
// at render start-up from the resources folder's "finished elements" (image files by their row's
// name), fonts rendered as character grids, glyph atlases with their ".fnt" text, movie volumes.
// A row that could not be loaded keeps texture name 0 and size 0: drawing it shows nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

constexpr int16_t kInterfaceImageCount = 124;
constexpr uint32_t kInterfaceImageAdditive = 0x1;  // fonts: smoothed glyphs, text drawn additively
constexpr uint32_t kImageSpriteTable = 0x2000;
constexpr uint32_t kImageMadeOnDemand = 0x4000;

// Where a row comes from.
enum : int32_t {
    kImageKindResource = 0,   // a resource of the application's resource file (none on this system)
    kImageKindFile = 1,       // an image file, rectangle texture
    kImageKindGrid = 2,       // a character grid rendered from a font of the font table
    kImageKindVolume = 4,     // 32 frames of a movie stacked into a 64 x 64 x 32 texture
    kImageKindFile2D = 5,     // an image file, 2-D texture
    kImageKindGlyphFont = 6,  // an image file plus its ".fnt" glyph table
    kImageKindPicture = 8     // a picture made on demand for vector drawing, no texture
};

constexpr int32_t kGlyphTableCapacity = 2000;
struct BM_GLYPH {
    int16_t id = 0, x = 0, y = 0, width = 0, height = 0, xOffset = 0, yOffset = 0, xAdvance = 0;
};
struct BM_GLYPH_TABLE {
    int32_t capacity = kGlyphTableCapacity;
    int32_t reserved = 0;
    int32_t lineHeight = 0, base = 0, scaleWidth = 0, scaleHeight = 0;
    std::array<BM_GLYPH, kGlyphTableCapacity> glyphs{};
};

constexpr int32_t kSpriteTableCapacity = 30;
struct SPRITE_ENTRY {
    std::string name;
    int32_t reserved = 0;
    int32_t a = 0, b = 0, c = 0, d = 0;
};
struct SPRITE_TABLE {
    int32_t reserved = 0;
    int32_t count = 0;
    std::array<SPRITE_ENTRY, kSpriteTableCapacity> entries{};
};

struct ONEGL_IMAGE_TEXTURE {
    int32_t kind = kImageKindFile;
    uint32_t flags = 0;
    const char* name = "";
    int16_t font = 0;
    int16_t baselineOffset = 0;
    int16_t cellWidth = 0, cellHeight = 0, columns = 0, rows = 0;
    int16_t firstChar = 0, endChar = 0;
    std::array<float, 304> advances{};
    std::vector<uint8_t> pixels;  // BGRA, top row first (kept with the texture)
    uint32_t texture = 0;         // 0 while not loaded
    int16_t width = 0, height = 0;
    uint32_t target = 0;
    std::unique_ptr<BM_GLYPH_TABLE> glyphTable;
    std::unique_ptr<SPRITE_TABLE> spriteTable;
};

// The row of `index`; any index outside 0 to 123 gives row 0.
ONEGL_IMAGE_TEXTURE& GetGLImageTexture(int16_t index);
// The texture of a loaded row and its size (outputs that are null are skipped); 0 for an index
// past 123 or a row not loaded, outputs untouched.
uint32_t GetTextureIDAndTextureSizeForImage(uint32_t index, int16_t* width, int16_t* height);

// A new texture of `target` (linear filtering) from packed BGRA pixels, top row first, whatever
// unpacking another upload left set; no texture is bound afterwards.
uint32_t MakePackedBGRATexture(uint32_t target, int32_t width, int32_t height, const uint8_t* bgra);
// Packed BGRA pixels (top row first) into the bound texture of `target`, whatever unpacking another
// upload left set: the whole level as a new RGBA8 image (`whole`), or the rectangle at (x, y).
void UploadPackedBGRA(uint32_t target, int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bgra,
                      bool whole);

// The 3-D texture of a loaded movie volume (rows 28 to 31: 64 x 64 x 32); 0 for any other row.
uint32_t GetInterfaceImage3DTexture(int32_t image);

// Loads rows 0 to 123 in order with a GL context current, showing "Load Images %d - " for each.
// Files come from `folder` (empty: the resources folder's "finished elements").
void LoadGraphicsImages();
void LoadGraphicsImagesFrom(const std::string& folder);
// Drops every row's texture and tables (tests that build their world anew; context current).
void UnloadGraphicsImages();

// One ".fnt" text line into the table: "common ..." fills the header, "char id=..." the entry
// of its id when 0 <= id < 2000; anything else is ignored.
void ParseBMFontLine(std::string_view line, BM_GLYPH_TABLE* table);
// One sprite line "name:b:a:c:d" into the next entry while fewer than 30 are filled; a line of any
// other number of fields is ignored.
void ParseSpriteLine(std::string_view line, SPRITE_TABLE* table);
// Reads a text file line by line (lines of at most 1024 bytes; a longer line ends the reading).
bool ReadInterfaceTextLines(const std::string& path, void (*line)(std::string_view, void*), void* context);

// The cell of a character grid for a font of `pointSize`: size + 5 by size + 8.
struct GRID_CELL {
    int16_t width, height;
};
constexpr GRID_CELL GridCellForPointSize(int16_t pointSize) {
    return GRID_CELL{static_cast<int16_t>(pointSize + 5), static_cast<int16_t>(pointSize + 8)};
}

}  // namespace orv
