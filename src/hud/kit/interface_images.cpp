/*
 * Fills a table of interface images from picture files, movies and fonts and makes a GL texture
 * for each. LoadGraphicsImagesFrom runs in two passes: first the file rows are read and decoded on
 * several threads without GL, then the calling thread walks the table in order, draws the
 * character grids and uploads everything in the engine's context. An atomic counter gives each row
 * to one worker, so the rows need no lock. Lookups go by row number and answer 0 while a row has
 * no texture. Unloading empties the rows but keeps their descriptions, so the table can be loaded
 * again.
 */
#include "hud/kit/interface_images.h"

#include "hud/kit/gl_drawing.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "core/folders.h"
#include "core/logs.h"
#include "core/textcodec.h"
#include "platform/gl/gl.h"
#include "platform/media/media.h"
#include "platform/toolbox/toolbox.h"
#include "shell/fonts.h"
#include "shell/startup.h"

namespace orv {
namespace {

// The rows that differ from an image file with flags 0: kind, flags, font, baseline offset.
struct IMAGE_ROW {
    const char* name;
    int32_t kind = kImageKindFile;
    uint32_t flags = 0;
    int16_t font = 0, baseline = 0;
};

IMAGE_ROW Grid(const char* name, int16_t font, int16_t baseline, uint32_t flags) {
    return IMAGE_ROW{name, kImageKindGrid, flags, font, baseline};
}

// A name's position is its image number, which the row lists below and the lookups by index rely
// on; a name put in the middle would shift all the numbers after it.
std::array<IMAGE_ROW, kInterfaceImageCount> MakeRows() {
    constexpr const char* kNames[kInterfaceImageCount] = {
        "playbackHUD250108.tif", "arialUNMS65_arabicBody.png", "arialUNMS65_hiraganaBody.png", "uv_map_ref.png",
        "uv_tracking_map_ref.png", "screen select button.tif", "screen select button on.tif",
        "tzscreen select button.tif", "tzscreen select button on.tif", "meter bar.tif", "dotmuraraster.tif",
        "grad.psd", "filepostext.psd", "gltitlebar.psd", "fader.tif", "roundknob.tif", "onelayer.tif",
        "select bg hud.tif", "select bg hud2.tiff", "dotmura.tif", "OrvaneTZID.tif", "button1off.psd",
        "button1on.psd", "menuicon.psd", "inpointicon.psd", "outpointicon.psd", "ledicon.tif",
        "yellowledicon.tif", "cube slice test 1.mov", "cone slice 180408.mov", "tube slice 180408.mov",
        "sphere slice 180408.mov", "layerbuttonoff.psd", "layerbuttonon.psd", "resize.tif", "roundicon.tiff",
        "resize_topright.tif", "scrollup.tif", "scrolldown.tif", "scrollleft.tif", "scrollright.tif",
        "zoomi_16.tif", "zoomo_16.tif", "xhair2_16.tif", "cancl_32.tif", "up_32.tif", "tick_check.tif",
        "tick_check_off.tif", "about_edit.tif", "splitresize.psd", "touchbuttonup.psd", "touchbuttondown.psd",
        "dotmura fixture bg sel.tif", "dotmura fixture bg desel.tif", "layerselecthudbg.tif",
        "presetbuttonbg.tif", "HUD1 Keys 080406.tif", "HUD2 Keys 080406.tif", "lock_32.psd", "ulock_32.psd",
        "video input button tests.tiff", "onoff button tests.tiff", "onoff blue button tests.tiff",
        "tab buttons.tiff", "select buttons1.tiff", "menu item.tiff", "menu item2.tiff", "pull down arrow.tiff",
        "loop.png", "volume.png", "apps_32.png", "check01.png", "playbutton0108.png",
        "playbackwardsbutton0108.png", "rewindbutton0108.png", "stopbutton0108.png", "quarnlake090308.png",
        "3pixflatbevel080110.png", "mixopt_h1.png", "black_lozenge220910.png", "imagebound230910.png",
        "slider bg 200110.png", "marker 210110.png", "redButton.png", "blueButton.png", "blueButtonSL.png",
        "grayButton.png", "grayButtonSmall.png", "backButton.png", "helv6", "helv6", "helv9", "helv 9 ital",
        "helv 9 ital", "helv 9 bold", "geneva 9", "geneva 9 bold", "monaco 9", "helv 12", "helv 12 smooth",
        "geneva 12", "helv 12 bold", "futura 12", "futura 14", "futura 12 bold", "futura 14 bold", "courier 24",
        "courier 36", "courier 36", "helv 36", "helv 36", "futura 36", "futura 36 bold", "helv9", "Arial 36",
        "arial50_orange100813fnt.png", "courier12_white100813fnt.png", "donorTextCustom1fnt.png",
        "Quillmere Coins.png", "customTextBoldfnt.png", "customTextItalicfnt.png", "customTextBodyfnt.png",
        "orvtz logo only 050514", "orvtz panel bg only 050514"};
    std::array<IMAGE_ROW, kInterfaceImageCount> rows{};
    // At this point each row is a plain image file with flags 0; the lines below change only the
    // exceptions.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].name = kNames[i];
    for (int i : {1, 2, 115, 116, 117, 119, 120, 121}) rows[static_cast<size_t>(i)].kind = kImageKindGlyphFont;
    for (int i = 28; i <= 31; ++i) rows[static_cast<size_t>(i)].kind = kImageKindVolume;
    rows[58].flags = rows[59].flags = 0x2;
    rows[71].kind = kImageKindFile2D;
    // This kind, like that of rows 122 and 123 below, is one the loader makes no texture for.
    rows[76].kind = kImageKindResource;
    rows[118].flags = kImageSpriteTable;
    for (int i : {122, 123}) rows[static_cast<size_t>(i)].kind = kImageKindPicture, rows[static_cast<size_t>(i)].flags = kImageMadeOnDemand;
    struct GRID {
        int16_t row, font, baseline;
        uint32_t flags;
    };
    // Rows may share a font and differ in flags only: 89 and 90 both use font 12, and 89 alone has
    // 0x1.
    constexpr GRID kGrids[] = {{89, 12, 1, 0x1},  {90, 12, 1, 0},   {91, 16, 2, 0},    {92, 17, 2, 0},
                               {93, 17, 2, 0x1},  {94, 18, 2, 0},   {95, 31, 2, 0},    {96, 32, 2, 0},
                               {97, 46, 2, 0},    {98, 23, 3, 0},   {99, 23, 3, 0x1},  {100, 35, 2, 0},
                               {101, 19, 3, 0x1}, {102, 68, 4, 0x1}, {103, 69, 4, 0x1}, {104, 73, 4, 0x1},
                               {105, 74, 4, 0x1}, {106, 61, 8, 0},  {107, 62, 10, 0},  {108, 62, 10, 0x1},
                               {109, 26, 10, 0x1}, {110, 27, 10, 0x1}, {111, 71, 10, 0x1}, {112, 76, 10, 0x1},
                               {113, 16, 2, 0},   {114, 106, 10, 0x1}};
    // Replaces the whole row, so a flag or kind set for it earlier would be lost.
    for (const GRID& g : kGrids) rows[static_cast<size_t>(g.row)] = Grid(kNames[g.row], g.font, g.baseline, g.flags);
    return rows;
}

std::array<ONEGL_IMAGE_TEXTURE, kInterfaceImageCount>& Table() {
    // Built on the first call. The language lets one thread run the initialiser while others wait,
    // and later calls return the same array.
    static std::array<ONEGL_IMAGE_TEXTURE, kInterfaceImageCount> table = [] {
        std::array<ONEGL_IMAGE_TEXTURE, kInterfaceImageCount> t;
        const auto rows = MakeRows();
        for (size_t i = 0; i < t.size(); ++i) {
            t[i].kind = rows[i].kind;
            t[i].flags = rows[i].flags;
            t[i].name = rows[i].name;
            t[i].font = rows[i].font;
            t[i].baselineOffset = rows[i].baseline;
        }
        return t;
    }();
    return table;
}

// The texture from the row's BGRA pixels (top row first).
void GLImageSetUpTexture(ONEGL_IMAGE_TEXTURE& row) {
    // A row that has a texture is left alone, so loading twice without an unload makes no second
    // texture. Empty pixels mean that the reading failed.
    if (row.texture != 0 || row.pixels.empty() || row.width <= 0 || row.height <= 0) return;
    GLint limit = 0;
    glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB, &limit);
    if (limit > 0 && (row.width > limit || row.height > limit)) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Interface image %s: %d x %d is past the GL size limit %d", row.name,
                   row.width, row.height, limit);
        // Without a texture the row must not offer a size either, so both are set to 0 and the
        // texture stays 0.
        row.width = row.height = 0;
        return;
    }
    // Rectangle textures are addressed in texels and 2-D ones from 0 to 1, so code that draws the
    // row has to go by the target stored in it.
    const GLenum target = row.kind == kImageKindFile2D ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE_ARB;
    const uint32_t name = MakePackedBGRATexture(target, row.width, row.height, row.pixels.data());
    // The pixels stay in the row after the upload; UnloadGraphicsImages empties them.
    row.texture = name;
    row.target = target;
}

// One slice is 64 x 64 x 4 = 16384 bytes and the volume 32 of them, 524288 bytes;
// GLImageSetUpTexture3D accepts no other length.
constexpr int kVolumeSide = 64, kVolumeSlices = 32;

// The 3-D texture of a movie volume: the 64 x 2048 buffer read as 32 slices of 64 rows.
void GLImageSetUpTexture3D(ONEGL_IMAGE_TEXTURE& row) {
    if (row.texture != 0 || row.pixels.size() != static_cast<size_t>(kVolumeSide) * kVolumeSide * kVolumeSlices * 4)
        return;
    GLuint name = 0;
    glGenTextures(1, &name);
    glEnable(GL_TEXTURE_3D);
    glBindTexture(GL_TEXTURE_3D, name);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // The upload reads the current unpack state, so the settings for tightly packed slices are
    // made between a push and a pop that brings the former ones back.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
    // With an unpack buffer bound, GL would take the pixel pointer as an offset into that buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, kVolumeSide, kVolumeSide, kVolumeSlices, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 row.pixels.data());
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_3D, 0);
    glDisable(GL_TEXTURE_3D);
    row.texture = name;
    row.target = GL_TEXTURE_3D;
}

// Up to 32 frames of a movie, each scaled to 64 x 64, stacked top to bottom in a 64 x 2048 BGRA
// buffer; slices past the movie's last frame stay transparent black. False when the file has no
// decodable picture.
bool ReadMovieVolume(const std::string& path, ONEGL_IMAGE_TEXTURE& row) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::string error;
    auto file = platform::MediaFile::Open(path, &error);
    if (!file) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Interface image %s not loaded: %s", row.name, error.c_str());
        return false;
    }
    const size_t slice = static_cast<size_t>(kVolumeSide) * kVolumeSide * 4;
    for (const platform::MediaTrackInfo& track : file->tracks()) {
        // The first video track that can be decoded is the one used: a failure in it ends the
        // search and no later track is tried.
        if (track.kind != platform::MediaTrackKind::Video || !track.canDecode) continue;
        std::vector<int64_t> times;
        if (!file->ScanPresentationTimes(track.index, kVolumeSlices, &times) || times.empty()) break;
        // All 32 slices are cleared first, so a movie of 20 frames leaves slices 20 to 31 at zero.
        row.pixels.assign(slice * kVolumeSlices, 0);
        int frames = 0;
        for (int64_t pts : times) {
            platform::DecodedPicture picture;
            // A frame that fails ends the reading but keeps those before it; the movie is refused
            // only when there are none.
            if (!file->DecodeFrameAt(track.index, pts, &picture, 1) || !picture.valid()) break;
            // The counter rises only after a conversion has succeeded, so the slices fill without
            // gaps: frame 3 goes to byte 3 x 16384 = 49152.
            if (!picture.ConvertTo(platform::PixelLayout::BGRA32, row.pixels.data() + slice * static_cast<size_t>(frames),
                                   kVolumeSide * 4, kVolumeSide, kVolumeSide))
                break;
            if (++frames == kVolumeSlices) break;
        }
        if (frames == 0) break;
        // The height is that of the stacked buffer, 2048, and not the 64 rows of one slice.
        row.width = kVolumeSide, row.height = static_cast<int16_t>(kVolumeSide * kVolumeSlices);
        return true;
    }
    row.pixels.clear();
    printToLog(kLogWrite, kLogStartup, 0, 0, "Interface image %s not loaded: no frames in the movie", row.name);
    return false;
}

// Whether a texel of an aliased glyph is lit, from the smoothed rendering's coverage of the pixel
// and of its four neighbours. More than half covered is lit; so is a pixel that is the crest of a
// stroke across it (no neighbour on either side in one direction covers more, one covers less),
// when it is covered at least a fifth. A thin stroke that falls between two pixel rows or columns
// covers each less than half: a plain cut at one half drops it ("e" reads "c", "0" reads "C").
bool AliasedTexel(int v, int left, int right, int up, int down) {
    if (v >= 128) return true;
    if (v < 48) return false;
    // Ties count as a crest as long as one side is lower: a stroke split evenly, 100 and 100 with
    // 0 beyond, lights both columns. Inside an even area, where all four neighbours are also 100,
    // nothing is lower and the pixel stays dark.
    const bool acrossColumns = v >= left && v >= right && (v > left || v > right);
    const bool acrossRows = v >= up && v >= down && (v > up || v > down);
    return acrossColumns || acrossRows;
}

// The character grid of the row's font: 16 by 16 cells of size + 5 by size + 8, character c in
// column c mod 16 and row c / 16 with its baseline at the cell's bottom, white on transparent.
void CreateCharacterGrid(ONEGL_IMAGE_TEXTURE& row, int16_t font) {
    short family = 0, size = 0, style = 0;
    GetFontDInfo(font, &family, &size, &style);
    // Keeps the cell size from being worked out from a size of 0 or less.
    if (size <= 0) size = 9;
    // A face that is not installed is drawn, and measured, in the system's sans face.
    if (!family) family = platform::FindFontFamily("Sans");
    const GRID_CELL cell = GridCellForPointSize(size);
    row.cellWidth = cell.width, row.cellHeight = cell.height;
    row.columns = 16, row.rows = 16;
    // endChar is one past the last character: 32 to 254 are drawn and measured, 223 in all, which
    // is the length of the arrays of advances below.
    row.firstChar = 32, row.endChar = 255;
    // Cells of 14 by 17, for example, make a picture of 224 by 272.
    row.width = static_cast<int16_t>(16 * cell.width);
    row.height = static_cast<int16_t>(16 * cell.height);
    // White glyphs on black; each pixel's brightness becomes the alpha of a white texel (aliased
    // fonts: whole texels, see AliasedTexel).
    platform::Port port(row.width, row.height);
    // The ground has to be black, since brightness is read back as coverage.
    port.FillRect(platform::MakeRect(0, 0, row.width, row.height), 0x000000);
    cairo_t* cr = port.BeginVector();
    platform::draw::SetSourceRGBA(cr, 1, 1, 1, 1);
    const std::string face = family ? platform::FontFamilyFace(family) : std::string("Sans");
    for (int c = 32; c < 255; ++c) {
        // Character 65 goes to column 1 of row 4. Rows 0 and 1 stay empty, as codes below 32 are
        // not drawn.
        const int column = c % 16, gridRow = c / 16;
        // The codes are Mac Roman, so those from 128 up must be converted before drawing: 0x8E is
        // an e with an acute accent.
        const std::string text = MacRomanToUtf8(std::string(1, static_cast<char>(c)));
        platform::DrawTextAt(cr, face, size, style, column * cell.width, gridRow * cell.height, text);
    }
    port.EndVector();
    // Advances of the whole table in one go.
    std::array<char32_t, 223> chars{};
    std::array<int16_t, 223> widths{};
    for (size_t i = 0; i < chars.size(); ++i) chars[i] = MacRomanToCodePoint(static_cast<unsigned char>(32 + i));
    // Without a family there is nothing to measure, so each character advances by a full cell.
    if (family) platform::MeasureCharWidths(family, size, style, chars.data(), chars.size(), widths.data());
    else widths.fill(cell.width);
    // Entry i belongs to character 32 + i, so the advance of character 65 is entry 33.
    for (size_t i = 0; i < widths.size(); ++i) row.advances[i] = widths[i];
    // Decides between two renderings of the same glyphs: coverage taken straight as alpha, or
    // every texel cut to 0 or 255.
    const bool smooth = row.flags & kInterfaceImageAdditive;
    const auto lum = [&](int x, int y) -> int {
        // Pixels outside the picture count as unlit, so AliasedTexel can ask for the neighbours of
        // an edge pixel.
        if (x < 0 || y < 0 || x >= row.width || y >= row.height) return 0;
        const unsigned char* p = port.Data() + static_cast<size_t>(y) * port.Stride() + static_cast<size_t>(x) * 4;
        return std::max({p[0], p[1], p[2]});
    };
    row.pixels.resize(static_cast<size_t>(row.width) * row.height * 4);
    for (int y = 0; y < row.height; ++y)
        for (int x = 0; x < row.width; ++x) {
            uint8_t* texel = row.pixels.data() + (static_cast<size_t>(y) * row.width + x) * 4;
            // Premultiplied, as a picture drawn with alpha is: additive text adds nothing outside the glyphs.
            const int v = lum(x, y);
            const uint8_t alpha = smooth ? static_cast<uint8_t>(v)
                                         : (AliasedTexel(v, lum(x - 1, y), lum(x + 1, y), lum(x, y - 1), lum(x, y + 1)) ? 255 : 0);
            texel[0] = texel[1] = texel[2] = texel[3] = alpha;
        }
}

// An image file's first picture as BGRA.
bool ReadImageFile(const std::string& path, ONEGL_IMAGE_TEXTURE& row) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::string error;
    auto file = platform::MediaFile::Open(path, &error);
    if (!file) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Interface image %s not loaded: %s", row.name, error.c_str());
        return false;
    }
    for (const platform::MediaTrackInfo& track : file->tracks()) {
        if (track.kind != platform::MediaTrackKind::Video || !track.canDecode) continue;
        int64_t pts = 0, duration = 0;
        file->FirstSample(track.index, &pts, &duration);
        platform::DecodedPicture picture;
        if (!file->DecodeFrameAt(track.index, pts, &picture, 1) || !picture.valid()) break;
        const int w = picture.width(), h = picture.height();
        // The row keeps its size in 16-bit fields, so a picture wider or higher than 32767 cannot
        // be described and is refused.
        if (w <= 0 || h <= 0 || w > 32767 || h > 32767) break;
        row.pixels.resize(static_cast<size_t>(w) * h * 4);
        // Rows are packed at w x 4 bytes with no padding, which is the layout UploadPackedBGRA
        // reads.
        if (!picture.ConvertTo(platform::PixelLayout::BGRA32, row.pixels.data(), w * 4, w, h)) break;
        row.width = static_cast<int16_t>(w), row.height = static_cast<int16_t>(h);
        return true;
    }
    // Also reached when a conversion failed after the buffer was sized, so no half-filled picture
    // is left for the upload.
    row.pixels.clear();
    printToLog(kLogWrite, kLogStartup, 0, 0, "Interface image %s not loaded: no picture in the file", row.name);
    return false;
}

// Cuts the name at its first dot and not its last: "arial50_orange100813fnt.png" with ".fnt" gives
// "arial50_orange100813fnt.fnt".
std::string CompanionFile(const std::string& folder, const char* name, const char* extension) {
    std::string base(name);
    const size_t dot = base.find('.');
    if (dot != std::string::npos) base.resize(dot);
    return folder + "/" + base + extension;
}

// The rows whose picture comes from a file: read and decoded without GL, so on any thread.
bool IsFileRow(const ONEGL_IMAGE_TEXTURE& row) {
    return row.kind == kImageKindFile || row.kind == kImageKindFile2D || row.kind == kImageKindGlyphFont ||
           row.kind == kImageKindVolume;
}

// A file row's tables and picture into the row (no GL); true when it has a picture to upload.
bool ReadFileRow(ONEGL_IMAGE_TEXTURE& row, const std::string& folder) {
    switch (row.kind) {
        case kImageKindFile:
        case kImageKindFile2D:
        case kImageKindGlyphFont:
            if (row.kind == kImageKindGlyphFont) {
                // A fresh table on each load, so no glyphs of an earlier one remain. If the .fnt
                // file cannot be opened the table stays as constructed; the answer depends on the
                // picture alone.
                row.glyphTable = std::make_unique<BM_GLYPH_TABLE>();
                ReadInterfaceTextLines(
                    CompanionFile(folder, row.name, ".fnt"),
                    [](std::string_view l, void* t) { ParseBMFontLine(l, static_cast<BM_GLYPH_TABLE*>(t)); },
                    row.glyphTable.get());
            }
            if (row.flags & kImageSpriteTable) {
                // Handled like the glyph table: a missing .txt file does not keep the picture from
                // loading.
                row.spriteTable = std::make_unique<SPRITE_TABLE>();
                ReadInterfaceTextLines(
                    CompanionFile(folder, row.name, ".txt"),
                    [](std::string_view l, void* t) { ParseSpriteLine(l, static_cast<SPRITE_TABLE*>(t)); },
                    row.spriteTable.get());
            }
            return ReadImageFile(folder + "/" + row.name, row);
        case kImageKindVolume:
            return ReadMovieVolume(folder + "/" + row.name, row);
        default:
            return false;
    }
}

// Makes the row's texture in the current context; a file row's picture must have been read
// (`read` tells whether it was); a character grid is drawn here.
void OrvaneIIIDrawImageResource(ONEGL_IMAGE_TEXTURE& row, bool read) {
    switch (row.kind) {
        case kImageKindFile:
        case kImageKindFile2D:
        case kImageKindGlyphFont:
            if (read) GLImageSetUpTexture(row);
            break;
        case kImageKindGrid:
            // The grid leaves its pixels and size in the row, which the upload on the next line
            // needs.
            CreateCharacterGrid(row, row.font);
            GLImageSetUpTexture(row);
            break;
        case kImageKindVolume:
            if (read) GLImageSetUpTexture3D(row);
            break;
        default:  // resources and on-demand pictures are not made here
            break;
    }
}

// Reads and decodes every file row on a few threads at once: decoding is most of the time the
// pictures take at start-up, and on a busy machine more threads get more of it. Answers, per
// row, whether it has a picture.
std::vector<uint8_t> ReadFileRows(const std::string& folder) {
    // Bytes and not bools: a vector of bool packs its entries into shared words, and threads
    // writing neighbouring answers would then race.
    std::vector<uint8_t> read(static_cast<size_t>(kInterfaceImageCount), 0);
    std::atomic<int> next{0};
    auto work = [&] {
        // Each number is handed out once, so no two threads touch the same row. A thread stops
        // when it draws a number past the last row.
        for (int i; (i = next.fetch_add(1)) < kInterfaceImageCount;) {
            ONEGL_IMAGE_TEXTURE& row = Table()[static_cast<size_t>(i)];
            if (IsFileRow(row)) read[static_cast<size_t>(i)] = ReadFileRow(row, folder) ? 1 : 0;
        }
    };
    // hardware_concurrency may answer 0 when the count is unknown; the clamp makes that one
    // thread.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does a share itself: with 4 threads, 3 are started
    // here.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    // The workers use `read`, `next` and `folder` by reference, so all must finish before this
    // function returns. Joining also makes the rows they filled visible to the caller.
    for (std::thread& t : pool) t.join();
    return read;
}

// Takes the number after the first occurrence of the key: "lineHeight=" in "lineHeight=65 base=51"
// gives 65. A missing key and a key without digits both give 0; `found` tells these from a stored
// 0, but it is only ever set to true, so the caller must start it at false.
int32_t ScanInt(std::string_view line, const char* key, bool* found) {
    const size_t at = line.find(key);
    if (at == std::string_view::npos) return 0;
    // Copied into a string because strtol needs a terminating zero, which a string_view does not
    // promise. Sixteen characters hold any 32-bit number.
    const std::string value(line.substr(at + std::strlen(key), 16));
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str()) return 0;
    if (found) *found = true;
    return static_cast<int32_t>(v);
}

}  // namespace

// The texture must already be bound to `target`. With `whole` the image is allocated at width by
// height and x and y are not used; otherwise the rectangle at (x, y) of an existing image is
// replaced. The caller's unpack state is put back at the end.
void UploadPackedBGRA(uint32_t target, int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bgra,
                      bool whole) {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    GLint unpackBuffer = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    // While a buffer is bound here GL would read `bgra` as an offset into it, so it is unbound for
    // the upload and bound again afterwards.
    if (unpackBuffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (whole) glTexImage2D(target, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    else glTexSubImage2D(target, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    if (unpackBuffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    glPopClientAttrib();
}

uint32_t MakePackedBGRATexture(uint32_t target, int32_t width, int32_t height, const uint8_t* bgra) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    // The default minifying filter of a 2-D texture expects mipmaps; with only level 0 uploaded
    // the texture would be incomplete without this line.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    UploadPackedBGRA(target, 0, 0, width, height, bgra, true);
    // Leaves nothing bound to the target, so a caller that had a texture there must bind it again.
    glBindTexture(target, 0);
    return name;
}

ONEGL_IMAGE_TEXTURE& GetGLImageTexture(int16_t index) {
    // An index out of range gets row 0, so the reference is valid for any argument, but the caller
    // cannot tell the two apart.
    if (index < 0 || index >= kInterfaceImageCount) index = 0;
    return Table()[static_cast<size_t>(index)];
}

uint32_t GetTextureIDAndTextureSizeForImage(uint32_t index, int16_t* width, int16_t* height) {
    // The index is unsigned, so a negative number converted to it becomes very large and is
    // refused here too.
    if (index >= static_cast<uint32_t>(kInterfaceImageCount)) return 0;
    const ONEGL_IMAGE_TEXTURE& row = Table()[index];
    // `width` and `height` are left unwritten in this case, so the result has to be checked before
    // they are used.
    if (row.texture == 0) return 0;
    if (width) *width = row.width;
    if (height) *height = row.height;
    return row.texture;
}

uint32_t GetInterfaceImage3DTexture(int32_t image) {
    if (image < 0 || image >= kInterfaceImageCount) return 0;
    const ONEGL_IMAGE_TEXTURE& row = Table()[static_cast<size_t>(image)];
    // Rows with a flat texture answer 0, so a caller never binds one of them as a 3-D texture.
    return row.target == GL_TEXTURE_3D ? row.texture : 0;
}

void LoadGraphicsImagesFrom(const std::string& folder) {
    DropKeptHudTexts(false);
    char text[64];
    // The progress message is drawn by a toolkit window, which may make its own context current:
    // each image goes into the context the engine made current, shared with the outputs.
    const platform::GlCurrentSaved engineContext;
    ShellToolkit().WaitMessage(3, "Read Images - ");
    engineContext.Restore();
    LogStartupStep("interface images: read the files");
    // Returns only when all files are decoded; from here on a single thread uses the table.
    const std::vector<uint8_t> read = ReadFileRows(folder);
    LogStartupStep("interface images: textures and character grids");
    for (int16_t i = 0; i < kInterfaceImageCount; ++i) {
        std::snprintf(text, sizeof text, "Load Images %d - ", i);
        ShellToolkit().WaitMessage(3, text);
        engineContext.Restore();
        OrvaneIIIDrawImageResource(Table()[static_cast<size_t>(i)], read[static_cast<size_t>(i)] != 0);
    }
    ShellToolkit().WaitMessage(3, "Loaded Images - ");
    engineContext.Restore();
    int loaded = 0;
    // Counts the rows with a texture. The loop makes none for rows 76, 122 and 123, so a count
    // below the total is normal.
    for (const ONEGL_IMAGE_TEXTURE& row : Table()) loaded += row.texture != 0;
    printToLog(kLogWrite, kLogStartup, 0, 0, "Interface images: %d of %d loaded from %s", loaded, kInterfaceImageCount,
               folder.c_str());
}

void LoadGraphicsImages() { LoadGraphicsImagesFrom(ResourcesFolder() + "/finished elements"); }

void UnloadGraphicsImages() {
    DropKeptHudTexts(true);
    for (ONEGL_IMAGE_TEXTURE& row : Table()) {
        // Needs a current context that holds these textures or shares them.
        if (row.texture) glDeleteTextures(1, &row.texture);
        // Must go back to 0: GLImageSetUpTexture skips a row with a texture, so an old name left
        // here would block the next load.
        row.texture = 0;
        row.target = 0;
        row.width = row.height = 0;
        row.pixels.clear();
        row.glyphTable.reset();
        row.spriteTable.reset();
    }
}

// Takes one line of a BMFont text file. The "common" line gives the measures of the whole font, a
// "char id" line one glyph, and other lines are ignored.
void ParseBMFontLine(std::string_view line, BM_GLYPH_TABLE* table) {
    if (!table) return;
    if (line.substr(0, 6) == "common") {
        table->lineHeight = ScanInt(line, "lineHeight=", nullptr);
        table->base = ScanInt(line, "base=", nullptr);
        table->scaleWidth = ScanInt(line, "scaleW=", nullptr);
        table->scaleHeight = ScanInt(line, "scaleH=", nullptr);
        return;
    }
    // Compares seven characters, so the "chars count=" line is not taken for a glyph.
    if (line.substr(0, 7) != "char id") return;
    bool found = false;
    const int32_t id = ScanInt(line, "char id=", &found);
    // A glyph whose id lies outside the table is dropped, as the id is used directly as the index.
    if (!found || id < 0 || id >= table->capacity) return;
    // The blank at the start of each key ties it to the beginning of a name, so it cannot match
    // the tail of a longer one. A field that is missing gives 0.
    auto v = [&](const char* key) { return static_cast<int16_t>(ScanInt(line, key, nullptr)); };
    table->glyphs[static_cast<size_t>(id)] = BM_GLYPH{static_cast<int16_t>(id), v(" x="), v(" y="), v(" width="),
                                                      v(" height="), v(" xoffset="), v(" yoffset="), v(" xadvance=")};
}

// One line is a name and four numbers parted by colons. Lines with more or fewer fields are
// ignored, and so are lines that come after the table is full.
void ParseSpriteLine(std::string_view line, SPRITE_TABLE* table) {
    if (!table || table->count >= kSpriteTableCapacity) return;
    std::vector<std::string> tokens;
    size_t at = 0;
    // Collects up to 6 fields although 5 are wanted, so that a line with too many shows up in the
    // count below and is refused.
    while (at <= line.size() && tokens.size() < 6) {
        // Skips a run of separators at once, so "a::1" has two fields and not an empty one between
        // them.
        const size_t start = line.find_first_not_of(":\r\n", at);
        if (start == std::string_view::npos) break;
        // At the end of the line no separator is found and the search answers npos; the minimum
        // turns that into the line's length.
        const size_t end = std::min(line.find_first_of(":\r\n", start), line.size());
        tokens.emplace_back(line.substr(start, end - start));
        at = end;
    }
    if (tokens.size() != 5) return;
    auto number = [](const std::string& t) { return static_cast<int32_t>(std::strtol(t.c_str(), nullptr, 10)); };
    SPRITE_ENTRY& e = table->entries[static_cast<size_t>(table->count++)];
    e.name = tokens[0];
    // The second and third fields change places: "name:10:20:30:40" gives a = 20, b = 10, c = 30
    // and d = 40.
    e.a = number(tokens[2]);
    e.b = number(tokens[1]);
    e.c = number(tokens[3]);
    e.d = number(tokens[4]);
}

// Hands each line to `line` together with `context`, empty lines included. False means only that
// the file could not be opened.
bool ReadInterfaceTextLines(const std::string& path, void (*line)(std::string_view, void*), void* context) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text;
    while (std::getline(in, text)) {
        // Lines before the long one have already been handed on and stay in effect, so the answer
        // is still true.
        if (text.size() >= 1024) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "%s: a line past 1024 bytes ends the reading", path.c_str());
            return true;
        }
        // getline removes the line feed only, and in binary mode the carriage return of a Windows
        // line end would stay in the text.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        line(text, context);
    }
    return true;
}

}  // namespace orv
